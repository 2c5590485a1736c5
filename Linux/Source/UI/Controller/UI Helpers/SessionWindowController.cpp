/*
 * Builds, places and closes one document window, and keeps its title, edited mark and stored frame
 * in step with a session. connectSession() runs first, installing the event bridge and then
 * reading an existing file; the window itself appears at the first getWindow(). Moves and resizes
 * come in through an event filter, which mIsRestoringFrame silences while the code places the
 * window itself. A close request goes through closeWindow(), perhaps an alert and a save panel,
 * and ends in doClose() or in a cancelled close. Panels and alerts answer later through callbacks,
 * so these hold the controller weakly and lock it before use.
 */
#include "SessionWindowController.h"

#include "CEvent.h"
#include "CFileX.h"
#include "CSession.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "NSAlertAdditions.h"
#include "QFWindow.h"
#include "ScreenList.h"
#include "SessionWindowControllerDelegate.h"
#include "StringsTable.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

#include <cmath>

const char* const SessionWindowController::kStringsTable = "SessionWindow";

namespace {

// These are matched against the objectName of menu actions, so a menu item must carry exactly one
// of these names to reach the controller.
const QString kCloseWindowAction = QStringLiteral("closeWindow");
const QString kSaveSessionAction = QStringLiteral("saveSession");
const QString kSaveSessionAsAction = QStringLiteral("saveSessionAs");

// Responses of the unsaved-changes alert. answerUnsavedChanges() tests for 1000 and 1002; any
// other response, 1001 included, counts as cancelling.
enum EUnsavedChangesButton { kSaveButton = 1000, kCancelButton = 1001, kDontSaveButton = 1002 };

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

CFileX sFileAt(const std::string& path)
{
    // The path's own bytes reach the file system, whatever their text.
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// The top of the screen holding the point; 0 on no screen.
double sScreenTopAt(const Host::SPoint& point)
{
    // Subtracted from a window's y before it is stored. With a screen whose top is at 1080, a
    // window at y 1300 is stored as 220; off the screens the 0 leaves y as it is.
    std::vector<Host::SRect> screens = ScreenList::getScreenFrames();
    const Host::SRect* screen = ScreenList::getScreenContaining(screens, point);
    return (screen != nullptr) ? screen->mY : 0.0;
}

// The stored distance from the top of the first screen it lies on, as a desktop position; on none, as it is.
double sFromScreenTop(double x, double distance)
{
    // The stored distance doesn't say which screen it belongs to, so each is tried in list order.
    // With x 2000 and distance 100, a screen at (0, 0) of 1920 by 1080 doesn't hold (2000, 100);
    // one beginning at (1920, 200) holds (2000, 300), so 300 is returned.
    for (const Host::SRect& screen : ScreenList::getScreenFrames()) {
        if (ScreenList::getScreenContaining({screen}, {x, screen.mY + distance}) != nullptr)
            return screen.mY + distance;
    }

    return distance;
}

} // namespace

// Tells the controller of the user's moves and resizes of its window.
class SessionWindowFrameWatcher : public QObject {
public:
    // The parent is the watched window, which therefore deletes the watcher. The controller is
    // held by plain reference, so its destructor has to remove the filter before it goes.
    SessionWindowFrameWatcher(SessionWindowController& controller, QObject* parent) :
            QObject(parent), mController(controller) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Move) && !mController.mIsRestoringFrame)
            mController.windowDidMove();
        else if ((event->type() == QEvent::Resize) && !mController.mIsRestoringFrame)
            mController.windowDidResize();
        // False lets the window go on to handle the event itself; true would swallow its moves and
        // resizes.
        return false;
    }

private:
    SessionWindowController& mController;
};

// The session must not be null: the other methods and the destructor dereference it unchecked.
// Tying it to the controller is left to connectSession(), since weak_from_this() gives an empty
// pointer during construction.
SessionWindowController::SessionWindowController(const QString& nibName, std::unique_ptr<CSession> session,
        const SFloat32Pref& windowXPref, const SFloat32Pref& windowYPref, const SFloat32Pref& windowWidthPref,
        const SFloat32Pref& windowHeightPref) :
        mNibName(nibName), mSession(std::move(session)), mWindowXPref(windowXPref), mWindowYPref(windowYPref),
        mWindowWidthPref(windowWidthPref), mWindowHeightPref(windowHeightPref)
{
}

SessionWindowController::~SessionWindowController()
{
    // The session holds a plain pointer to the bridge, so it is told to forget it before the
    // bridge is destroyed.
    mSession->setEventHandler(nullptr);
    mEventHandlerBridge.reset();
    mSession.reset();
    // Dropped perhaps from inside a call of the window or one of its sheets: they go once that call is over.
    if (mWindow != nullptr) {
        // The window outlives the controller until the event loop carries out deleteLater(). The
        // filter, the close handler and the menu validator all point back here, so they are
        // detached first.
        mWindow->removeEventFilter(mFrameWatcher);
        mWindow->setShouldCloseHandler({});
        mWindow->setMenuValidator(nullptr);
        mWindow->hide();
        mWindow->deleteLater();
    }
}

void SessionWindowController::connectSession(SError* outReadSessionFromFileError)
{
    // Needs a shared_ptr that already owns the controller, which is why create() calls this after
    // make_shared. The handler is in place before the file is read, so that events raised by
    // reading can arrive.
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(weak_from_this());
    mSession->setEventHandler(mEventHandlerBridge.get());
    // A session whose file doesn't exist counts as a new document and reports kNoError.
    SError error = mSession->getFile().doesExist() ? mSession->readFromFile() : kNoError;
    if (outReadSessionFromFileError != nullptr)
        *outReadSessionFromFileError = error;
}

CSession& SessionWindowController::getSession() const
{
    return *mSession;
}

CEventHandlerBridge& SessionWindowController::getEventHandlerBridge() const
{
    // The bridge exists from connectSession() on; calling this earlier would dereference null.
    return *mEventHandlerBridge;
}

QFWindow& SessionWindowController::getWindow()
{
    if (mWindow != nullptr)
        return *mWindow;

    // mWindow must be set before updateWindowTitle() below, which returns at once while it is
    // null. buildWindow() is virtual, so this can't move into the constructor, where a subclass's
    // layout wouldn't be reached.
    mWindow = buildWindow();
    mWindow->setObjectName(mNibName);
    mWindow->setMenuValidator(this);
    // False refuses the window's own close: closeWindow() may first have to ask, and doClose()
    // later closes it past this handler. Capturing this is sound because the destructor clears the
    // handler.
    mWindow->setShouldCloseHandler([this] {
        closeWindow();
        return false;
    });
    mFrameWatcher = new SessionWindowFrameWatcher(*this, mWindow);
    mWindow->installEventFilter(mFrameWatcher);
    updateWindowTitle();

    return *mWindow;
}

QFWindow* SessionWindowController::buildWindow()
{
    // It has no parent widget to delete it, so its end depends on the controller's destructor.
    auto* window = new QFWindow(nullptr, Qt::Window);
    window->resize(800, 600);
    window->awakeFromNib();
    return window;
}

void SessionWindowController::showWindow()
{
    QFWindow& window = getWindow();
    // Stored positions are those of the outer frame but sizes those of the client area. The
    // margins convert between the two.
    QMargins margins = WindowPlacement::getFrameMargins(window);
    std::vector<QRect> areas = WindowPlacement::getAvailableAreas();
    QSize laidOutSize = window.size();
    QSize size = areas.empty() ? laidOutSize : WindowPlacement::getDefaultSize(laidOutSize, areas.front(), margins);
    // A NaN stands for nothing stored. For the sizes, the comparisons below are false for NaN and
    // the default size stays; the positions are tested with isnan. With a laid-out width of 800, a
    // stored 1000 is taken, while 700 or NaN leaves the default.
    Float32 storedX = CPreferences::getFloat32(mWindowXPref, CString());
    Float32 storedY = CPreferences::getFloat32(mWindowYPref, CString());
    Float32 storedWidth = CPreferences::getFloat32(mWindowWidthPref, CString());
    Float32 storedHeight = CPreferences::getFloat32(mWindowHeightPref, CString());
    // A stored size never shrinks the window below its laid-out one.
    size.setWidth((storedWidth >= laidOutSize.width()) ? (int) storedWidth : size.width());
    size.setHeight((storedHeight >= laidOutSize.height()) ? (int) storedHeight : size.height());
    QRect defaultFrame = areas.empty() ? QRect(window.pos(), size.grownBy(margins)) :
                                         WindowPlacement::getCentredFrame(size, areas.front(), margins);
    double x = std::isnan(storedX) ? defaultFrame.x() : storedX;
    // x has to be settled first, as it helps to decide which screen the stored distance is
    // measured from.
    double y = std::isnan(storedY) ? defaultFrame.y() : sFromScreenTop(x, storedY);
    // Kept where a screen shows it, title bar and all; a frame no screen shows opens as a first one does.
    QRect frame = WindowPlacement::fitFrame(
            QRect(QPoint((int) std::floor(x), (int) std::floor(y)), size.grownBy(margins)), areas, defaultFrame);

    // resize() and move() can deliver events at once. Without the flag the watcher would store the
    // restored frame as if the user had chosen it.
    mIsRestoringFrame = true;
    window.resize(frame.size().shrunkBy(margins));
    // Placed by its frame, even where that is where it was: the platform must not place it again.
    window.move(frame.topLeft());
    // Read back from the window rather than copied from frame: it pairs the outer origin with the
    // client size, the two values that windowDidMove() and windowDidResize() compare.
    mKnownFrame = QRect(window.pos(), window.size());
    mIsRestoringFrame = false;
    if (mDelegate != nullptr)
        mDelegate->sessionWindowControllerAdjustWindowOriginIfNecessary(*this);
    finalizeSubviewSetup();
    mIsRestoringFrame = true;
    // Read again because the delegate or finalizeSubviewSetup() may have changed the frame. Events
    // sent during show() are dropped by the flag, and later ones that report this same frame match
    // mKnownFrame.
    mKnownFrame = QRect(window.pos(), window.size());
    window.show();
    mIsRestoringFrame = false;
}

void SessionWindowController::windowDidMove()
{
    QPoint origin = mWindow->pos();
    if (origin == mKnownFrame.topLeft())
        return;
    mKnownFrame.moveTopLeft(origin);
    // x is stored as a desktop coordinate and y relative to its screen's top, which
    // sFromScreenTop() undoes when the window is next shown.
    CPreferences::set(mWindowXPref, (Float32) origin.x());
    CPreferences::set(mWindowYPref, (Float32) (origin.y() - sScreenTopAt({(double) origin.x(), (double) origin.y()})));
}

void SessionWindowController::windowDidResize()
{
    QSize size = mWindow->size();
    if (size == mKnownFrame.size())
        return;
    // Changes the size and keeps the origin, so a move reported separately is still recognised.
    mKnownFrame.setSize(size);
    CPreferences::set(mWindowWidthPref, (Float32) size.width());
    CPreferences::set(mWindowHeightPref, (Float32) size.height());
}

void SessionWindowController::updateWindowTitle()
{
    if (mWindow == nullptr)
        return;
    // The edited mark's place is the end; a "[*]" of the name itself is doubled, which Qt shows as it is.
    QString name = sQString(mSession->getName());
    // Qt takes a single "[*]" as the place of the edited mark, so a session called "a[*]b" becomes
    // "a[*][*]b[*]".
    mWindow->setWindowTitle(name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) + QStringLiteral("[*]"));
    CFileX file = mSession->getFile();
    if (file.doesExist())
        mWindow->setWindowFilePath(sQString(file.getURL().getFilesystemPath()));
}

SError SessionWindowController::handleEvent(const CEvent* event)
{
    // The event's class sits in the upper 32 bits and its kind in the lower, so one comparison
    // tests both.
    if (event->getClassAndKind() != (((UInt64) CEvent::kClassCustom << 32) | CSession::kDirtyChangedEventKind))
        return CEvent::kNotHandledError;
    // Starts at 0, so the mark is cleared if no value is written. Exactly 1 sets it.
    UInt32 value = 0;
    event->getParameter(CSession::kDirtyParameter, 'magn', sizeof(value), &value);
    getWindow().setWindowModified(value == 1);

    return kNoError;
}

bool SessionWindowController::respondsToAction(const QString& action) const
{
    // A subclass with more actions has to extend this together with isActionEnabled() and
    // performAction(): validateMenuItem() and connectMenu() pass over names refused here.
    return (action == kCloseWindowAction) || (action == kSaveSessionAction) || (action == kSaveSessionAsAction);
}

bool SessionWindowController::validateMenuItem(QAction& item)
{
    if (!respondsToAction(item.objectName()))
        return false;

    return isActionEnabled(item.objectName(), item);
}

bool SessionWindowController::isActionEnabled(const QString& action, QAction& menuItem)
{
    // Validation also writes the item's text, so the title comes from the strings table each time
    // the item is validated.
    if (action == kCloseWindowAction) {
        menuItem.setText(sQString(StringsTable::get(kStringsTable).getString(CString("closeWindowMenuItemTitle"))));
        return true;
    }
    if (action == kSaveSessionAction)
        return mSession->isDirty();

    return action == kSaveSessionAsAction;
}

void SessionWindowController::updateMenuItem(QAction& menuItem, int tag)
{
    menuItem.setEnabled(false);
}

bool SessionWindowController::performAction(const QString& action)
{
    // closeWindow() may end with the delegate dropping the controller, so no member is read after
    // this chain.
    if (action == kCloseWindowAction)
        closeWindow();
    else if (action == kSaveSessionAction)
        saveSession();
    else if (action == kSaveSessionAsAction)
        saveSessionAs();
    else
        return false;

    return true;
}

void SessionWindowController::connectMenu(QMenu& menu)
{
    getWindow().validateMenuBeforeShowing(menu);
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    // Covers the actions directly in the menu at this moment, not those of submenus or added
    // later. Calling it twice for a menu would connect its items twice and run each command twice.
    for (QAction* action : menu.actions()) {
        if (!respondsToAction(action->objectName()))
            continue;
        // The window is the context object, so the connection ends with it. The window can outlive
        // the controller for a while, hence the weak pointer.
        QObject::connect(action, &QAction::triggered, &getWindow(), [weakThis, action] {
            if (std::shared_ptr<SessionWindowController> controller = weakThis.lock())
                controller->performAction(action->objectName());
        });
    }
}

bool SessionWindowController::saveAndReturnSuccess()
{
    // Callers take false as a failed save: the title isn't refreshed and the window stays open.
    return false;
}

bool SessionWindowController::needToSaveSession()
{
    return mSession->isDirty();
}

SFilePanelRequest SessionWindowController::savePanel() const
{
    SFilePanelRequest request;
    request.mCanCreateFolders = true;
    request.mNameFieldValue = mSession->getFileName().getCString().getBytes();
    request.mAllowedExtensions = {mSession->getFileExtension().getCString().getBytes()};

    return request;
}

std::string SessionWindowController::withExtension(const std::string& path) const
{
    // Just the last component is examined, so a dot in a folder's name doesn't count. Without a
    // slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    // A dot counts if something stands on both sides of it. With the extension "ext", "Mix.v2" is
    // kept, "Mix" and "Mix." both become "Mix.ext", and ".mix" becomes ".mix.ext".
    if ((dot != std::string::npos) && (dot != 0) && (dot + 1 < name.size()))
        return path;

    return path + (name.empty() || (name.back() != '.') ? "." : "") + mSession->getFileExtension().getCString().getBytes();
}

void SessionWindowController::saveSession()
{
    // A file that has been removed since the last save also leads to the panel.
    if (mSession->getFile().doesExist())
        saveAndReturnSuccess();
    else
        saveSessionAs();
}

void SessionWindowController::saveSessionAs()
{
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    FilePanels::getCurrent().beginSavePanel(savePanel(), &getWindow(),
            [weakThis](bool isOK, const std::vector<std::string>& paths) {
                // The locked pointer keeps the controller alive to the end of the callback, even
                // if something in it drops the last other owner.
                std::shared_ptr<SessionWindowController> controller = weakThis.lock();
                if ((controller == nullptr) || !isOK)
                    return;
                // The file is set before saving, because saveAndReturnSuccess() takes no path and
                // writes to the session's own file.
                controller->mSession->setFile(sFileAt(controller->withExtension(paths.front())));
                if (controller->saveAndReturnSuccess())
                    controller->updateWindowTitle();
            });
}

void SessionWindowController::closeWindow()
{
    // Comes before the question, so activity is already paused while the alert is open; cancelling
    // calls resumeActivity().
    pauseActivity();
    if (!needToSaveSession()) {
        doClose();
        return;
    }

    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    // The alert returns at once and its answer comes through the callback, so nothing may follow
    // this call that relies on the choice.
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleWarning,
            CString(kStringsTable), std::string(), CString("askSaveChangesMessageText"),
            CString("askSaveChangesInfoText"), CString("askSaveChangesButtonTitles"), TOptional<CString>(),
            {{CString("<SESSIONNAME>"), mSession->getName()}}, &getWindow(), [weakThis](int response, bool) {
                if (std::shared_ptr<SessionWindowController> controller = weakThis.lock())
                    controller->answerUnsavedChanges(response);
            });
}

void SessionWindowController::answerUnsavedChanges(int modalResponse)
{
    if (modalResponse == kDontSaveButton) {
        doClose();
    } else if (modalResponse != kSaveButton) {
        tellCancelledClose();
        resumeActivity();
    } else if (mSession->getFile().doesExist()) {
        // A failed save leaves the window open; the subclass reported it.
        if (saveAndReturnSuccess())
            doClose();
    } else {
        std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
        // A new document needs a name first, so the close waits for a second dialogue. Dismissing
        // that one cancels the close just as the alert's cancel does.
        FilePanels::getCurrent().beginSavePanel(savePanel(), &getWindow(),
                [weakThis](bool isOK, const std::vector<std::string>& paths) {
                    std::shared_ptr<SessionWindowController> controller = weakThis.lock();
                    if (controller == nullptr)
                        return;
                    if (!isOK) {
                        controller->tellCancelledClose();
                        controller->resumeActivity();
                        return;
                    }
                    // The name as chosen: closing adds no extension.
                    controller->mSession->setFile(sFileAt(paths.front()));
                    if (controller->saveAndReturnSuccess())
                        controller->doClose();
                    else
                        controller->tellCancelledClose();
                });
    }
}

void SessionWindowController::tellCancelledClose()
{
    if (mDelegate != nullptr)
        mDelegate->sessionWindowControllerCancelledClose(*this);
}

void SessionWindowController::doClose()
{
    // A plain close would run the handler set in getWindow(), which calls closeWindow() and would
    // ask again.
    if (mWindow != nullptr)
        mWindow->closeWithoutAsking();
    // The delegate may drop the controller: nothing of it is touched after this.
    if (mDelegate != nullptr)
        mDelegate->sessionWindowControllerClose(*this);
}
