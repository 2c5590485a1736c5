// The common base of the document windows: one window tied to one session document. It owns the session and the
// event bridge through which the session's events reach it, reads the session's file when made, restores and
// remembers the window's frame in four preferences, keeps the title, represented file and edited mark in step with
// the session, and runs the save, save-as and close-with-unsaved-changes dialogues. Subclasses lay out the window
// (buildWindow), write the document (saveAndReturnSuccess) and add their menu actions.
//
// Made with create(), which puts the controller in a shared_ptr (the bridge holds it weakly). The window is built on
// first use; a controller whose document could not be read is dropped by its maker before that, so nothing is
// shown or written. X and Y are the outer frame's (title bar included), Y stored as the distance from the top of
// the window's screen; the width and the height are the client area's. A first window takes its size from the
// screen's free area; a restored one is kept inside it. Main thread only.

#pragma once

#include "CEventHandlerBridge.h"
#include "CPreferences.h"
#include "MenuValidator.h"

#include <QRect>
#include <QString>

#include <memory>

class CSession;
class QAction;
class QFWindow;
class QMenu;
class QObject;
class SessionWindowControllerDelegate;
struct SFilePanelRequest;

class SessionWindowController : public CEventHandlerBridge::CInterfaceObject, public MenuValidator,
                                public std::enable_shared_from_this<SessionWindowController> {
public:
    // The strings table of the base's texts.
    static const char* const kStringsTable;

    // Makes the controller of the subclass and ties it to its session: T's constructor takes the arguments.
    template <typename T, typename... Arguments>
    static std::shared_ptr<T> create(SError* outReadSessionFromFileError, Arguments&&... arguments)
    {
        auto controller = std::make_shared<T>(std::forward<Arguments>(arguments)...);
        controller->connectSession(outReadSessionFromFileError);
        return controller;
    }

    SessionWindowController(const QString& nibName, std::unique_ptr<CSession> session,
                            const SFloat32Pref& windowXPref, const SFloat32Pref& windowYPref,
                            const SFloat32Pref& windowWidthPref, const SFloat32Pref& windowHeightPref);
    ~SessionWindowController() override;

    CSession& getSession() const;
    CEventHandlerBridge& getEventHandlerBridge() const;
    SessionWindowControllerDelegate* getDelegate() const { return mDelegate; }
    // Not owned.
    void setDelegate(SessionWindowControllerDelegate* delegate) { mDelegate = delegate; }
    const QString& getNibName() const { return mNibName; }

    // Built on first use.
    QFWindow& getWindow();
    bool isWindowLoaded() const { return mWindow != nullptr; }
    // Restores the frame from the preferences, lets the delegate adjust it, finishes the views, shows the window.
    void showWindow();

    // Menu commands, by the actions' names.
    void saveSession();
    void saveSessionAs();
    void closeWindow();
    // Runs the action of that name; false for one the controller does not know.
    virtual bool performAction(const QString& action);
    // Menu items whose objectName is one of the controller's actions run it when triggered.
    void connectMenu(QMenu& menu);

    bool validateMenuItem(QAction& item) override;
    virtual bool respondsToAction(const QString& action) const;
    virtual bool isActionEnabled(const QString& action, QAction& menuItem);
    virtual void updateMenuItem(QAction& menuItem, int tag);
    virtual void updateMenu(QMenu& menu, int superMenuItemTag) {}

    // "Ses1" sets or clears the edited mark; any other event is not handled.
    SError handleEvent(const CEvent* event) override;

    // The save panel of the save dialogues.
    virtual SFilePanelRequest savePanel() const;
    // [the session's modified flag]
    virtual bool needToSaveSession();
    void updateWindowTitle();

protected:
    // Lays the window out; the base's is an empty document window of 800 by 600.
    virtual QFWindow* buildWindow();
    // Writes the session to its file [no].
    virtual bool saveAndReturnSuccess();
    // Called by showWindow after the frame was restored, before the window shows [nothing].
    virtual void finalizeSubviewSetup() {}
    // While the closing dialogue is open [nothing].
    virtual void pauseActivity() {}
    virtual void resumeActivity() {}
    // Closes the window and tells the delegate.
    virtual void doClose();

    void windowDidMove();
    void windowDidResize();

private:
    friend class SessionWindowFrameWatcher;

    void connectSession(SError* outReadSessionFromFileError);
    void answerUnsavedChanges(int modalResponse);
    void tellCancelledClose();
    // The chosen path with the session's extension when it has none.
    std::string withExtension(const std::string& path) const;

    QString mNibName;
    std::unique_ptr<CSession> mSession;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    SFloat32Pref mWindowXPref;
    SFloat32Pref mWindowYPref;
    SFloat32Pref mWindowWidthPref;
    SFloat32Pref mWindowHeightPref;
    SessionWindowControllerDelegate* mDelegate = nullptr;
    QFWindow* mWindow = nullptr;
    QObject* mFrameWatcher = nullptr;
    bool mIsRestoringFrame = false;
    // The origin (outer frame) and size last restored or stored: the platform's echo of them is no move of the
    // user's.
    QRect mKnownFrame;
};
