// The application's window: sheets open() it, dialogs exec() it, windows show() it (a document window passes
// Qt::Window and puts its QMenuBar in its layout). Its background is the colour registry's window background
// colour, followed at once when the user changes it; key presses go to its chain of keyboard input handlers; its
// window controller takes part in menu validation; and its close box asks its close handler first.
//
// setColorRegistry must come before the first window: making one earlier is a programming error (fatal path).
// Main thread only.

#pragma once

#include "NotificationObserver.h"

#include <QDialog>

#include <functional>

class CColorRegistry;
class ColorView;
class KeyboardInputHandler;
class MenuValidator;
class QMenu;

class QFWindow : public QDialog, public NotificationObserver {
public:
    static void setColorRegistry(CColorRegistry* registry);
    // The fatal path when none was set.
    static CColorRegistry& getColorRegistry();

    explicit QFWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Dialog);
    ~QFWindow() override;

    ColorView* getColorView() const { return mColorView; }
    // The end of building the window's contents: puts the colour view behind every control. A window built
    // without it never shows the colour view.
    void awakeFromNib();

    // The window controller (not owned); none at first.
    void setMenuValidator(MenuValidator* validator) { mMenuValidator = validator; }
    // The controller's yes, else the window's own answer.
    bool validateMenuItem(QAction& item);
    // Enables every action of the menu by validateMenuItem, each time before it shows, but for the application's
    // items a window's menu took in (marked with the property below), which every window shares and the
    // application keeps enabled.
    void validateMenuBeforeShowing(QMenu& menu);
    static constexpr const char* kApplicationMenuItemProperty = "applicationMenuItem";

    // Handlers are never removed; the window holds the last one added, each handler its predecessor. Not owned:
    // they live as long as the window.
    void addKeyboardInputHandler(KeyboardInputHandler* handler);
    KeyboardInputHandler* getKeyboardInputHandlerFirstResponder() const { return mFirstResponder; }

    // Asked when the user closes the window (close box, Escape of a window without handlers); false keeps it open.
    void setShouldCloseHandler(std::function<bool()> handler) { mShouldCloseHandler = std::move(handler); }
    // Closes without asking.
    void closeWithoutAsking();

    void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) override;

    void reject() override;

protected:
    // The actions a plain window enables itself ("performClose").
    virtual bool validateOwnMenuItem(const QAction& item) const;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ColorView* mColorView;
    MenuValidator* mMenuValidator = nullptr;
    KeyboardInputHandler* mFirstResponder = nullptr;
    std::function<bool()> mShouldCloseHandler;
    bool mIsClosingWithoutAsking = false;
};
