// The log window: the warnings and errors the reporting procedures hand to it, as scrolling plain text. It is not
// modal and starts hidden; a menu item shows and hides it, and each report shows it. The view follows new lines
// while the user is at the bottom (or when the first line that overflows brings the scroller) and otherwise stays
// where the user scrolled. The text only grows, until clear(); nothing of it is stored. Main thread only.

#pragma once

#include "MenuValidator.h"

class CString;
class QFWindow;
class QPlainTextEdit;
class QString;
class QWidget;

class LogWindowController : public MenuValidator {
public:
    static constexpr const char* kStringsTable = "LogWindow";
    static constexpr const char* kToggleAction = "toggleLogWindowShowHide";

    // Becomes the shared log window (the last one made wins) until it goes.
    explicit LogWindowController(const QString& nibName);
    ~LogWindowController() override;
    LogWindowController(const LogWindowController&) = delete;
    LogWindowController& operator=(const LogWindowController&) = delete;

    static LogWindowController* getShared();

    QFWindow& getWindow() const { return *mWindow; }
    QPlainTextEdit& getTextView() const { return *mTextView; }

    // In the main menu (a menu bar, or a menu, whose items are the top-level menus) finds the menu of that
    // title and in it the item of that title, which then shows and hides the window; validated once now and
    // each time its menu opens. Nothing happens when either is missing.
    void setupMenuItemWithTitle(const QString& itemTitle, const QString& menuTitle, QWidget& mainMenu);
    void toggleLogWindowShowHide();
    // The show or hide title for the toggle item (true); false for any other item.
    bool validateMenuItem(QAction& item) override;

    void clear();
    // One line: the text and a line feed.
    void addMessage(const CString& text);

private:
    QFWindow* mWindow;
    QPlainTextEdit* mTextView;
};

// The reporting procedures' entries: the prefix of the kind and the text as one line of the shared log window,
// which is then shown. Nothing without a shared window.
void sAddWarningToLogWindow(const CString& text);
void sAddErrorToLogWindow(const CString& text);
