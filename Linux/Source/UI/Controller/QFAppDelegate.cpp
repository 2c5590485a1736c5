/*
 * Runs the application's life from launch to exit: it holds the session windows, routes files and
 * commands to importing, editing or converting, and decides when the run may end. Files and
 * processing requests that arrive before startup is complete wait in the shared internals until
 * handlePendingActions takes them. A reviewed quit closes the windows one after another, each
 * close calling back here to start the next, and ends by saving the database and leaving the main
 * loop. Deferred callbacks hold weak pointers, so a shared_ptr must own the object before
 * launching begins.
 */
#include "QFAppDelegate.h"
#include "QFAppDelegateInternals.h"

#include "AlertService.h"
#include "CApplication.h"
#include "CApplicationInfo.h"
#include "CAudioConvertSession.h"
#include "CAudioEditSession.h"
#include "CArray.h"
#include "CColorRegistry.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMetadataRegistry.h"
#include "CPreferences.h"
#include "CRecentItemsRegistry.h"
#include "CRunLoop.h"
#include "CSearchSession.h"
#include "CThreadX.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "NSAlertAdditions.h"
#include "CVSTAudioPluginFamily.h"
#include "CommandChannel.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "Audio Convert/AudioConvertWindowController.h"
#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "Audio Plugins/PluginManagerWindowController.h"
#include "CAudioPluginRegistry.h"
#include "CMediaAssetArray.h"
#include "Search/SearchWindowController.h"
#include "SessionWindowController.h"
#include "ApplicationConstants.h"
#include "Application/LogWindowController.h"
#include "Application/SplashScreenWindowController.h"
#include "CSearchMasterListCore.h"
#include "Resources.h"
#include "QFMediaAssetSetsOutlineView.h"
#include "CImageX.h"
#include "StringsTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLayout>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

const char* const QFAppDelegate::kStringsTable = "QFAppDelegate";

namespace {

// How often a quit asked for during a modal run, or an end during a database read or write, looks again.
constexpr int kTerminateRetryMilliseconds = 50;

// The reporting mode that shows reports nowhere but in the log file.
constexpr SInt32 kReportingModeLogFileOnly = 2;

// How far a new window moves from one it would cover exactly.
constexpr int kCascadeOffset = 22;

constexpr SPref kLocationURLBookmarkDataPref{kLocationURLBookmarkDataKey};

// The quit question's buttons, by index (the other one cancels the quit).
constexpr int kReviewChangesButton = 0;
constexpr int kDiscardChangesButton = 2;

// The unsaved count the quit question names, handed to the next pass.
struct STerminateQuestion {
    // Weak, as the delegate may be gone by the time the posted pass runs.
    std::weak_ptr<QFAppDelegate> mDelegate;
    UInt32 mUnsavedSessionCount;
};

// An alert, a modal dialog, a window's question or a database read or write holds the user's answer.
bool sIsModalRunUp()
{
    return (QApplication::activeModalWidget() != nullptr) || CDatabase::isReadingOrWriting();
}

// Runs the step once after the delay, or not at all if the delegate has gone. A step that is still
// blocked calls this again, which makes the wait a poll that leaves the event loop free. The step
// is a plain function pointer, so it can capture nothing and works on the delegate it is handed.
void sRetryLater(std::weak_ptr<QFAppDelegate> weakDelegate, void (*step)(QFAppDelegate& delegate))
{
    QTimer::singleShot(kTerminateRetryMilliseconds, [weakDelegate, step] {
        if (std::shared_ptr<QFAppDelegate> delegate = weakDelegate.lock())
            step(*delegate);
    });
}

// The router's log texts, by action.
const char* const kActionTexts[] = {"None", "Import to Database", "Edit", "Import to New Convert Session",
        "Import to Existing Convert Session", "Rapid Convert use stored settings", "Rapid Convert use given settings",
        "Rapid Convert use preset", "Rapid Convert show settings"};

CString sGetString(const char* key)
{
    return StringsTable::get(QFAppDelegate::kStringsTable).getString(CString(key));
}

// The frame's origin, the same before and after the platform framed the window.
QPoint sGetOrigin(SessionWindowController& controller)
{
    // QWidget::pos includes the window frame and is the same point that move() sets, so origins
    // can be compared and written back without conversion.
    return controller.getWindow().pos();
}

// The window's top left one step down and right of the point, unless that corner would leave its screen (where
// the user could no longer take the window): then it stays.
void sCascadeTopLeftFromPoint(SessionWindowController& controller, const QPoint& point)
{
    QWidget& window = controller.getWindow();
    // A point at (100, 100) gives (122, 122).
    QPoint origin = point + QPoint(kCascadeOffset, kCascadeOffset);
    QScreen* screen = window.screen();
    // Just the corner is tested: a window may still reach past the right or bottom edge. The
    // caller sees a refused step by the unchanged origin.
    if ((screen != nullptr) && !screen->availableGeometry().contains(origin))
        return;
    window.move(origin);
}

// A path's bytes as an alert shows them: those that are no printable ASCII escaped.
std::string sEscapedPath(const std::string& path)
{
    std::string escaped;
    // The byte has to be unsigned: a negative char would be widened and printed as FFFFFFE9 and
    // not as E9.
    for (unsigned char byte : path) {
        char text[8];
        // Byte 0xE9 becomes the four characters \xE9, and a letter stays itself. The backslash is
        // escaped too, so a name that really contains the text \xE9 cannot be mistaken for one
        // with that byte.
        std::snprintf(text, sizeof(text), ((byte < 0x20) || (byte >= 0x7F) || (byte == '\\')) ? "\\x%02X" : "%c",
                      byte);
        escaped += text;
    }
    return escaped;
}

// How many refused names one alert lists; the others are counted.
constexpr size_t kListedUnnameablePathsCount = 10;

// A path that is not UTF-8 has no name the program's files can be found by again: refused, all of one request with
// one alert that shows their bytes (the first ones of many, the rest counted).
void sShowUnnameablePathsAlert(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    // Chooses between the singular and the plural texts; the path list and the count are handed
    // over for both.
    bool isOne = (paths.size() == 1);
    std::string listed;
    for (size_t index = 0; index < std::min(paths.size(), kListedUnnameablePathsCount); index++)
        listed += (listed.empty() ? "" : "\n") + sEscapedPath(paths[index]);
    // With 13 refused paths the first 10 are listed and the closing line counts 3.
    if (paths.size() > kListedUnnameablePathsCount) {
        std::string more(sGetString("cannotOpenUnnameablePathsMoreText").getCString().getBytes());
        std::string::size_type at = more.find("<MORECOUNT>");
        // A translated text without the placeholder is added as it stands.
        if (at != std::string::npos)
            more.replace(at, std::strlen("<MORECOUNT>"), std::to_string(paths.size() - kListedUnnameablePathsCount));
        listed += "\n" + more;
    }
    NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(SAlertRequest::kStyleWarning,
            CString(QFAppDelegate::kStringsTable), std::string(),
            CString(isOne ? "cannotOpenUnnameablePathMessageText" : "cannotOpenUnnameablePathsMessageText"),
            CString(isOne ? "cannotOpenUnnameablePathInfoText" : "cannotOpenUnnameablePathsInfoText"),
            CString("cannotOpenUnnameablePathButtonTitles"), TOptional<CString>(),
            {{CString("<PATH>"), CString(listed.c_str())}, {CString("<COUNT>"), CString::make("%zu", paths.size())}},
            nullptr);
}

} // namespace

QFAppDelegate::QFAppDelegate() : mInternals(new QFAppDelegateInternals) {}

QFAppDelegate::~QFAppDelegate()
{
    // The connection's functor has no receiver object whose destruction would end it, so it is cut
    // by hand.
    QObject::disconnect(mInternals->mSessionEndConnection);
    // The bridge is made in finishLaunchingWithColorRegistry, together with the settings handler,
    // so its presence tells whether there is anything to undo. The handler is an unowned pointer
    // to this object and would dangle if it were left set.
    if (mInternals->mEventHandlerBridge != nullptr) {
        CEvent::unregisterHandlerFromAllEvents(mInternals->mEventHandlerBridge.get());
        QFAudioPluginsOutlineView::setSettingsHandler(nullptr);
    }
    // Comes last, since the steps above still read the connection and the bridge from it.
    delete mInternals;
}

void QFAppDelegate::applicationWillFinishLaunching()
{
    std::weak_ptr<QFAppDelegate> weakSelf = weak_from_this();
    // The channel listens while startup is still going on. Files and processing requests that come
    // in then are stored, as applicationStartupIsComplete is still false. The weak pointer lets a
    // late request find no delegate and do nothing.
    mInternals->mCommandChannel = std::make_unique<CommandChannel>(Host::CApplicationInfo::getIdentifier(),
            [weakSelf](const SCommandRequest& request) {
                if (std::shared_ptr<QFAppDelegate> self = weakSelf.lock())
                    self->handleCommandRequest(request);
            });
    mInternals->mCommandChannel->start();
    hookUpSessionEnd();
}

void QFAppDelegate::finishLaunchingWithColorRegistry(CColorRegistry* colorRegistry)
{
    // Kept as a plain pointer, so the registry has to stay valid for as long as getColorRegistry
    // may hand it out.
    mInternals->mColorRegistry = colorRegistry;
    mInternals->mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(
            std::weak_ptr<CEventHandlerBridge::CInterfaceObject>(shared_from_this()));
    // The event's class sits in the upper 32 bits and its kind in the lower 32. handleEvent
    // compares against the same combination, so the two have to be changed together.
    CEvent::registerHandler(((UInt64) CEvent::kClassCustom << 32) | CRecentItemsRegistry::kChangedEventKind,
                            mInternals->mEventHandlerBridge.get());
    // Holds until keepSessionWindowIfRead is first called, which clears it for the rest of the
    // run.
    mInternals->mExitUponCompletionOfRapidConvert = true;

    CString bundlePath(Host::CApplicationInfo::getExecutableFolder().c_str());
    if (!bundlePath.isEmpty()) {
        CLogServices::logMessage(CString("Writing out app location as ") + bundlePath);
        CPreferences::set(kLocationURLBookmarkDataPref,
                CURLCFImplementation(bundlePath, true, 0).getFilesystemBookmarkData());
    }
    CMetadataRegistry::setMultipleValuesText(CString("<multiple values>"));
    // Not owning: the lists outlive no delegate, which takes itself back as it goes.
    QFAudioPluginsOutlineView::setSettingsHandler(
            std::shared_ptr<QFAudioPluginsOutlineViewSettingsHandler>(std::shared_ptr<void>(), this));
    // The application-name text of the hosted effects, and the validator beside the executable.
    CVSTAudioPluginFamily::setUpForApplication();
    // The panel and window classes get the registry before the colour and log windows are set up
    // below.
    QFPanel::setColorRegistry(colorRegistry);
    QFWindow::setColorRegistry(colorRegistry);

    // Made without a parent widget, so the internals own it and it does not go with a session
    // window that closes.
    mInternals->mMainMenu = std::make_unique<QMenuBar>();
    setUpMainMenu();
    setUpColorAndLogWindows(colorRegistry);
    setUpCollectionImages();
    updateOpenRecentSessionsMenu();
}

// False when there is no application object or the address could not be opened; the menu commands
// that call this drop the answer.
bool QFAppDelegate::openWebPage(const char* address)
{
    CMacOSApplication* application = CMacOSApplication::getApplication();
    return (application != nullptr) &&
           (application->openFileInDefaultApplication(CURLCFImplementation(CString(address))) == kNoError);
}

void QFAppDelegate::goToHelpCenter()
{
    (void) openWebPage(gMakerSupportSiteAddress);
}

void QFAppDelegate::goToQuillfenOnline()
{
    (void) openWebPage(gMakerWebSiteAddress);
}

void QFAppDelegate::sendFeedbackToQuillfen()
{
    CLogServices::logMessage(CString("Unable to send feedback to Quillfen..."));
}

bool QFAppDelegate::applicationStartupIsComplete() const
{
    return mInternals->mApplicationStartupComplete;
}

void QFAppDelegate::setApplicationStartupIsComplete(bool isComplete)
{
    mInternals->mApplicationStartupComplete = isComplete;
}

// While the splash is up, a request without files opens no empty window.
bool QFAppDelegate::applicationShouldOpenUntitledFile() const
{
    return mInternals->mApplicationStartupComplete;
}

void QFAppDelegate::showSplashScreenWithActions(std::vector<std::unique_ptr<CThreadX>> actions)
{
    auto splash = SplashScreenWindowController::splashScreenWindowControllerWithWindowNibName("SplashScreenWindow");
    splash->setMinimumDisplayTime(3.0);
    CMacOSApplication* application = CMacOSApplication::getApplication();
    splash->setCopyrightText(application->getCopyright());
    splash->setVersionText(application->getApplicationVersion().mText);
    // Each action's ownership passes to the splash, and all are added before it shows and runs.
    for (std::unique_ptr<CThreadX>& action : actions)
        splash->addAction(std::move(action));
    splash->show();
    splash->runModal();
}

void QFAppDelegate::applicationOpenFiles(const std::vector<std::string>& paths, UInt32 modifierFlags)
{
    // The request is stored even when it can be handled at once, so that early and late requests
    // take the same way through handlePendingActions.
    mInternals->mOpenFilesModifierFlags = modifierFlags;
    mInternals->mOpenFilesURLsArray = paths;
    // Before startup is complete the paths stay stored, and the flag tells readers of
    // getMinimizeSplashScreenDelay that work is waiting.
    if (mInternals->mApplicationStartupComplete)
        handlePendingActions();
    else
        mInternals->mMinimizeSplashScreenDelay = true;
}

void QFAppDelegate::handleInitiateProcessing(const CString& command, const TOptional<CString>& parameterString,
        const TOptional<CData>& parameterData, const std::vector<std::string>& paths)
{
    CLogServices::logMessage(CString("Finder CM Event"));
    // A parameter that is not given leaves the stored one alone; handlePendingActions clears both
    // when it takes the request.
    if (parameterString.hasValue())
        mInternals->mInitiateProcessingParameterString = parameterString;
    if (parameterData.hasValue())
        mInternals->mInitiateProcessingParameterData = parameterData;
    // The action is settled now, from the stored parameters, and not when the request is carried
    // out.
    mInternals->mInitiateProcessingFilesAction = filesActionForInitiateProcessingCommandString(command,
            mInternals->mInitiateProcessingParameterString, mInternals->mInitiateProcessingParameterData);
    mInternals->mInitiateProcessingURLsArray = paths;
    // A flag of its own, since a processing request may come without paths. For opened files the
    // list itself tells: an empty one means nothing is waiting.
    mInternals->mHasInitiateProcessingRequest = true;
    if (mInternals->mApplicationStartupComplete)
        handlePendingActions();
    else
        mInternals->mMinimizeSplashScreenDelay = true;
}

// Takes the first that applies: a processing command, a service, bare paths, and last a request
// with nothing in it. That last kind, such as a second start of the program, brings a window
// forward or opens an untitled one if there is none. A request with both a command and paths is
// therefore processing, not opening.
void QFAppDelegate::handleCommandRequest(const SCommandRequest& request)
{
    auto optionalString = [](const std::optional<std::string>& text) {
        return text.has_value() ? TOptional<CString>(CString(text->c_str(), (SInt32) text->size())) : TOptional<CString>();
    };
    if (request.mCommand.has_value()) {
        TOptional<CData> data = request.mParameterData.has_value()
                ? TOptional<CData>(CData(request.mParameterData->data(), (UInt32) request.mParameterData->size()))
                : TOptional<CData>();
        // The dereference holds because the command was tested just above; the two parameters may
        // be empty and are passed on as such.
        handleInitiateProcessing(*optionalString(request.mCommand), optionalString(request.mParameterText), data,
                request.mPaths);
    } else if (request.mService.has_value())
        handleServiceRequest(*request.mService, request.mPaths);
    else if (!request.mPaths.empty())
        applicationOpenFiles(request.mPaths, 0);
    else if (!mInternals->mSessionWindowControllersArray.empty()) {
        // The array is in the order of opening, so this is the newest window still open and not
        // necessarily the last one used.
        QWidget& window = mInternals->mSessionWindowControllersArray.back()->getWindow();
        window.raise();
        window.activateWindow();
    } else if (applicationShouldOpenUntitledFile())
        applicationOpenUntitledFile();
}

bool QFAppDelegate::hasPendingActions() const
{
    // The same two conditions that handlePendingActions tests, in the same order; a new kind of
    // request has to be added to both.
    return !mInternals->mOpenFilesURLsArray.empty() || mInternals->mHasInitiateProcessingRequest;
}

const std::vector<std::string>& QFAppDelegate::getOpenFilesPaths() const
{
    return mInternals->mOpenFilesURLsArray;
}

UInt32 QFAppDelegate::getOpenFilesModifierFlags() const
{
    return mInternals->mOpenFilesModifierFlags;
}

UInt32 QFAppDelegate::getInitiateProcessingFilesAction() const
{
    return mInternals->mInitiateProcessingFilesAction;
}

const TOptional<CString>& QFAppDelegate::getInitiateProcessingParameterString() const
{
    return mInternals->mInitiateProcessingParameterString;
}

const TOptional<CData>& QFAppDelegate::getInitiateProcessingParameterData() const
{
    return mInternals->mInitiateProcessingParameterData;
}

const std::vector<std::string>& QFAppDelegate::getInitiateProcessingPaths() const
{
    return mInternals->mInitiateProcessingURLsArray;
}

bool QFAppDelegate::getMinimizeSplashScreenDelay() const
{
    return mInternals->mMinimizeSplashScreenDelay;
}

std::shared_ptr<SearchWindowController> QFAppDelegate::createSearchWindowControllerWithFileOrNil(const CFileX* file)
{
    // Without a file the session starts as a new, empty one.
    CSearchSession* session = (file != nullptr) ? new CSearchSession(*file) : new CSearchSession;
    SError error = kNoError;
    std::shared_ptr<SearchWindowController> controller =
            SearchWindowController::searchWindowControllerWithWindowNibName("SearchWindow", session, &error);
    if (controller != nullptr)
        controller->setDelegate(this);
    // After a failed read null is returned even if a controller was made. It was not added to the
    // kept windows, so this function's reference is not passed on.
    return keepSessionWindowIfRead(controller, error) ? controller : nullptr;
}

bool QFAppDelegate::keepSessionWindowIfRead(const std::shared_ptr<SessionWindowController>& controller,
                                            SError readError)
{
    // Cleared before the result is looked at, so an attempt that fails to read counts as well.
    mInternals->mExitUponCompletionOfRapidConvert = false;
    // The alert is modal to the whole application, as there is no window of the session to attach
    // it to.
    if ((readError != kNoError) || (controller == nullptr)) {
        SAlertRequest request;
        request.mStyle = SAlertRequest::kStyleCritical;
        request.mMessageText = CErrorRegistry::getMessage(readError);
        request.mButtonTitles.push_back(sGetString("readErrorButtonTitle"));
        AlertService::getCurrent().runAppModal(request);
        return false;
    }

    showAndKeepSessionWindow(controller);
    return true;
}

// The menu is installed before the window shows and its shared items are validated after. The
// delegate is set first, so a callback that comes while the window is being shown already has a
// receiver.
void QFAppDelegate::showAndKeepSessionWindow(const std::shared_ptr<SessionWindowController>& controller)
{
    controller->setDelegate(this);
    installMainMenu(controller->getWindow());
    // From here the array keeps the controller alive; sessionWindowControllerClose later finds it
    // here and takes it out.
    mInternals->mSessionWindowControllersArray.push_back(controller);
    controller->showWindow();
    validateSharedItemsOfWindowMenus(controller->getWindow());
}

bool QFAppDelegate::haveASearchWindowController() const
{
    return std::any_of(mInternals->mSessionWindowControllersArray.begin(),
            mInternals->mSessionWindowControllersArray.end(), [](const auto& controller) {
                return dynamic_cast<SearchWindowController*>(controller.get()) != nullptr;
            });
}


const std::vector<std::shared_ptr<SessionWindowController>>& QFAppDelegate::getSessionWindowControllers() const
{
    return mInternals->mSessionWindowControllersArray;
}

bool QFAppDelegate::getExitUponCompletionOfRapidConvert() const
{
    return mInternals->mExitUponCompletionOfRapidConvert;
}

// Moves a new window until it lies exactly on no other one. With windows at (100, 100) and (122,
// 122), one that opens at (100, 100) goes to (122, 122) first and then to (144, 144). Windows that
// merely overlap are left alone, as just equal origins count.
void QFAppDelegate::sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController& controller)
{
    QPoint origin = sGetOrigin(controller);
    for (bool isCovering = true; isCovering;) {
        isCovering = false;
        for (const std::shared_ptr<SessionWindowController>& other : mInternals->mSessionWindowControllersArray) {
            // The window itself is skipped, or it would be found covering its own origin.
            if ((other.get() == &controller) || !other->isWindowLoaded() || (sGetOrigin(*other) != origin))
                continue;
            sCascadeTopLeftFromPoint(controller, sGetOrigin(*other));
            QPoint moved = sGetOrigin(controller);
            // The step was refused because its corner would leave the screen. Without this return
            // the same pair would be found again and the loop would not end.
            if (moved == origin)
                return;
            origin = moved;
            // The new spot may be taken by a window the scan has already passed, so the scan
            // starts again from the first one.
            isCovering = true;
            break;
        }
    }
}

void QFAppDelegate::sessionWindowControllerClose(SessionWindowController& controller)
{
    std::vector<std::shared_ptr<SessionWindowController>>& controllers = mInternals->mSessionWindowControllersArray;
    // Kept alive until this call returns: the window may still be inside its own close.
    std::shared_ptr<SessionWindowController> closing;
    // A controller that is not in the list is tolerated: nothing is erased, and the quit logic
    // below still runs.
    auto found = std::find_if(controllers.begin(), controllers.end(),
            [&controller](const auto& kept) { return kept.get() == &controller; });
    if (found != controllers.end()) {
        closing = *found;
        controllers.erase(found);
    }
    // During a review the closed window makes way for the next one. When no quit is under way,
    // closing the last window starts one, though not while the splash is up. In the waiting state
    // nothing is done, as the retry timer will start the quit itself, and in the ending state the
    // end is already decided.
    if (mInternals->mTerminateState == ETerminateState::kReviewing)
        applicationShouldTerminateProcessNextItem();
    else if ((mInternals->mTerminateState == ETerminateState::kIdle) && controllers.empty() &&
             mInternals->mApplicationStartupComplete)
        applicationShouldTerminate();
}

void QFAppDelegate::sessionWindowControllerCancelledClose(SessionWindowController&)
{
    // One cancelled window cancels the whole quit; windows that were closed earlier in the review
    // stay closed.
    if (mInternals->mTerminateState == ETerminateState::kReviewing)
        replyToApplicationShouldTerminate(false);
}

// Decides how a quit goes on. kNow means the end has been set going, kLater that it depends on a
// retry or on the review, and kCancel that this request was dropped. The final outcome is not in
// the return value but in mTerminateState: kIdle after a cancelled quit, kEnding after an accepted
// one.
QFAppDelegate::ETerminateReply QFAppDelegate::applicationShouldTerminate()
{
    // One quit at a time: a second request would otherwise ask the question twice or close windows
    // out of turn. kCancel answers this request alone, and the running quit goes on.
    if (mInternals->mTerminateState != ETerminateState::kIdle) {
        CLogServices::logMessage(CString("QFAppDelegate - a quit is already under way: the request is dropped"));
        return ETerminateReply::kCancel;
    }
    // The splash's work cannot be reviewed: the run ends as it stands.
    if (!mInternals->mApplicationStartupComplete) {
        replyToApplicationShouldTerminate(true);
        return ETerminateReply::kNow;
    }
    // The user is answering something else: the quit starts once that is over.
    if (sIsModalRunUp()) {
        // The state leaves kIdle during the wait, so requests that come meanwhile are dropped and
        // do not start timers of their own.
        mInternals->mTerminateState = ETerminateState::kWaitingForModalRun;
        sRetryLater(weak_from_this(), [](QFAppDelegate& delegate) {
            // Has to be idle again, or the call that follows would drop itself as a second quit.
            // Both happen in one callback, so the loop in applicationShouldTerminateForSessionEnd
            // does not see the idle state in between.
            delegate.mInternals->mTerminateState = ETerminateState::kIdle;
            delegate.applicationShouldTerminate();
        });
        return ETerminateReply::kLater;
    }

    // Set before any window closes, since sessionWindowControllerClose goes on to the next window
    // in this state alone.
    mInternals->mTerminateState = ETerminateState::kReviewing;
    UInt32 unsavedSessionCount = unsavedSessionWindowCount();
    // With nothing to save the windows are not closed one by one. A modified database is enough to
    // take the longer way, even with no unsaved window.
    if ((unsavedSessionCount == 0) && !CDatabase::isModified()) {
        replyToApplicationShouldTerminate(true);
        return ETerminateReply::kNow;
    }
    // On the next pass, also inside a nested loop: the request's own caller (a menu, a signal) returns first.
    Host::CRunLoop::getMain().post(
            [](void* userData) {
                // Takes back the ownership given up by the new below, so the question is freed
                // even if the delegate has gone.
                std::unique_ptr<STerminateQuestion> question(static_cast<STerminateQuestion*>(userData));
                if (std::shared_ptr<QFAppDelegate> delegate = question->mDelegate.lock())
                    delegate->applicationShouldTerminateTimerProc(question->mUnsavedSessionCount);
            },
            new STerminateQuestion{weak_from_this(), unsavedSessionCount});
    return ETerminateReply::kLater;
}

void QFAppDelegate::applicationShouldTerminateTimerProc(UInt32 unsavedSessionCount)
{
    // With no or one unsaved window there is no general question, and the review starts directly:
    // the window's own close deals with its changes.
    int button = kReviewChangesButton;
    if (unsavedSessionCount >= 2)
        button = NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
                SAlertRequest::kStyleInformational, CString(kStringsTable), std::string(),
                CString("applicationShouldTerminateMessageText"), CString("applicationShouldTerminateInfoText"),
                CString("applicationShouldTerminateButtonTitles"), TOptional<CString>(),
                {{CString("<SESSIONCOUNT>"), CString::make("%u", unsavedSessionCount)}}, nullptr);
    // Button 0 reviews. Button 2 makes the comparison below true and ends the run, while button 1
    // makes it false and returns the state to idle.
    if (button == kReviewChangesButton)
        applicationShouldTerminateProcessNextItem();
    else
        // Discarding ends with the windows' changes lost, yet the database's imports and edits kept.
        replyToApplicationShouldTerminate(button == kDiscardChangesButton);
}

void QFAppDelegate::applicationShouldTerminateProcessNextItem()
{
    // Its close comes back through sessionWindowControllerClose or sessionWindowControllerCancelledClose.
    if (!mInternals->mSessionWindowControllersArray.empty()) {
        // A reference of its own keeps the controller alive during closeWindow, as the close may
        // erase it from the array before the call returns.
        std::shared_ptr<SessionWindowController> first = mInternals->mSessionWindowControllersArray.front();
        // One window per call. Its close removes it from the array and calls this method again, so
        // the next window is then at the front. With two windows the third call finds the array
        // empty and ends the run.
        first->closeWindow();
        return;
    }
    replyToApplicationShouldTerminate(true);
}

void QFAppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!shouldTerminate) {
        // Lets a later request start a new quit; in any other state it would be dropped.
        mInternals->mTerminateState = ETerminateState::kIdle;
        return;
    }
    // Set before the end begins: windows that close from now on start neither a review nor another
    // quit, and a session end that waits in its loop reads this as consent.
    mInternals->mTerminateState = ETerminateState::kEnding;
    endRun();
}

void QFAppDelegate::endRun()
{
    // A request may come while a save or read waits in its nested loop: a second one may not start then, so the
    // end comes once it is done.
    if (CDatabase::isReadingOrWriting()) {
        // endRun is called again directly, not the whole quit: the decision stands and the state
        // stays kEnding while the database is busy.
        sRetryLater(weak_from_this(), [](QFAppDelegate& delegate) { delegate.endRun(); });
        return;
    }
    // Nobody is there to answer from here on (a job stopped as its window goes reports it): reports go to the log
    // file alone, and no alert holds up the end.
    gErrorReportingMode = kReportingModeLogFileOnly;
    // The order counts: the analysis is stopped first, then the changes are saved, and the loop is
    // left last, because the run is over once it returns.
    CDatabase::stopBackgroundAnalysis();
    CDatabase::saveIfModified();
    quitMainLoop();
}

bool QFAppDelegate::isTerminating() const
{
    // A quit that still waits for a modal run does not count, since its review has not begun.
    return (mInternals->mTerminateState == ETerminateState::kReviewing) ||
           (mInternals->mTerminateState == ETerminateState::kEnding);
}

// Answers the desktop's question whether the session may end; false makes the caller cancel it.
// With interaction allowed the full quit runs, questions included. Without it nothing may be
// asked, so unsaved windows alone decide.
bool QFAppDelegate::applicationShouldTerminateForSessionEnd(bool allowsInteraction)
{
    // The session may end the process whatever the answer: the database's changes are kept first.
    if (!CDatabase::isReadingOrWriting())
        CDatabase::saveIfModified();
    if (allowsInteraction) {
        // The session manager waits for the answer: the quit runs to it here.
        applicationShouldTerminate();
        QEventLoop loop;
        // The quit's retries, its question and the windows' closes all arrive as events, so the
        // loop has to process them while it waits. It sleeps between events and ends once the quit
        // is cancelled or decided. If a quit was already under way the request above was dropped,
        // and the loop waits for the outcome of that one.
        while ((mInternals->mTerminateState == ETerminateState::kWaitingForModalRun) ||
               (mInternals->mTerminateState == ETerminateState::kReviewing))
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        // A cancelled quit has gone back to kIdle, which gives false.
        return mInternals->mTerminateState == ETerminateState::kEnding;
    }
    if (unsavedSessionWindowCount() == 0)
        return true;
    CLogServices::logMessage(CString("QFAppDelegate - the desktop session's end is cancelled: unsaved windows"));
    return false;
}

UInt32 QFAppDelegate::unsavedSessionWindowCount() const
{
    return (UInt32) std::count_if(mInternals->mSessionWindowControllersArray.begin(),
            mInternals->mSessionWindowControllersArray.end(),
            [](const auto& controller) { return controller->needToSaveSession(); });
}

void QFAppDelegate::hookUpSessionEnd()
{
    // Without a GUI application object there is no session signal to connect to.
    if (qGuiApp == nullptr)
        return;
    std::weak_ptr<QFAppDelegate> weakSelf = weak_from_this();
    // The connection is kept so that the destructor can cut it. The answer has to be ready before
    // the handler returns, as the manager is a reference lent for this signal; that is why the
    // interactive quit is waited for in a nested loop.
    mInternals->mSessionEndConnection = QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest,
            [weakSelf](QSessionManager& manager) {
                std::shared_ptr<QFAppDelegate> self = weakSelf.lock();
                if ((self != nullptr) && !self->applicationShouldTerminateForSessionEnd(manager.allowsInteraction()))
                    manager.cancel();
            });
}

void QFAppDelegate::quitMainLoop()
{
    // Not quit(): that first asks every window to close, and a changed session's question would then hold up an
    // end that is already decided.
    QCoreApplication::exit(0);
}

bool QFAppDelegate::QFAudioPluginsOutlineViewPiplelinePluginArray(QFAudioPluginsOutlineView&, CAudioPlugin& plugin,
                                                                  CMediaAssetArray* mediaAssets)
{
    // A null list is passed on as an empty one, since the settings window takes a list by value or
    // reference and not a pointer.
    return AudioPluginSettingsWindowController::audioPluginSettingsWindowController()->showSettingsForPlugin(
            plugin, (mediaAssets != nullptr) ? *mediaAssets : CMediaAssetArray());
}

void QFAppDelegate::showPluginManagerWindow()
{
    PluginManagerWindowController::showPluginManagerWindowControllerWithWindowNibName(
            QString::fromLatin1(PluginManagerWindowController::kWindowNibName));
}

void QFAppDelegate::showPluginManager()
{
    // Asks the window system for the keys held at this moment. The state remembered from the last
    // input event could be out of date when no key event has reached the program yet.
    bool isAltHeld = (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
    // Without a newly validated plug-in the manager stays closed unless Alt is held;
    // showPluginManagerWindow opens it without this condition.
    if (gNewAudioPluginValidated || isAltHeld)
        PluginManagerWindowController::showPluginManagerWindowControllerWithWindowNibName(
                QString::fromLatin1(PluginManagerWindowController::kWindowNibName));
}

SError QFAppDelegate::handleEvent(const CEvent* event)
{
    // The test has to match the combination registered at launch; anything else is reported as not
    // handled.
    if ((event->getClassAndKind() !=
         (((UInt64) CEvent::kClassCustom << 32) | CRecentItemsRegistry::kChangedEventKind)))
        return CEvent::kNotHandledError;
    // Starts as all categories, so an event that brings no category of its own leads to a refresh
    // and not to a stale menu.
    OSType category = CRecentItemsRegistry::kAllCategories;
    event->getParameter(CRecentItemsRegistry::kCategoryParameter, 'magn', sizeof(category), &category);
    if ((category == kRecentSessionsCategory) || (category == CRecentItemsRegistry::kAllCategories))
        updateOpenRecentSessionsMenu();
    return kNoError;
}

void QFAppDelegate::showPreferencesWindow()
{
    // Made on first use and kept for later ones, so getPreferencesWindowController returns null
    // until the preferences have been shown once.
    if (mInternals->mPreferencesWindowController == nullptr)
        mInternals->mPreferencesWindowController = std::make_unique<SRNPreferencesWindowController>();
    mInternals->mPreferencesWindowController->runModal();
}

PreferencesWindowController* QFAppDelegate::getPreferencesWindowController() const
{
    return mInternals->mPreferencesWindowController.get();
}

ColorWindowController* QFAppDelegate::getColorWindowController() const
{
    return mInternals->mColorWindowController.get();
}

LogWindowController* QFAppDelegate::getLogWindowController() const
{
    return mInternals->mLogWindowController.get();
}

QMenuBar* QFAppDelegate::getMainMenu() const
{
    return mInternals->mMainMenu.get();
}

CommandChannel* QFAppDelegate::getCommandChannel() const
{
    return mInternals->mCommandChannel.get();
}

CColorRegistry* QFAppDelegate::getColorRegistry() const
{
    return mInternals->mColorRegistry;
}

// The master list's row images and the sets outlines'; a missing one stays empty, its failure logged.
void QFAppDelegate::setUpCollectionImages()
{
    // Pairs each image's file name with the setter that receives it. The name is used without
    // folder and extension: "Bin" is looked up as "Images/Bin.png".
    const std::pair<const char*, void (*)(const CImageX&)> images[] = {
            {"NormalSet", &CSearchMasterListCore::setSetImage},
            {"SmartSet", &CSearchMasterListCore::setSmartSetImage},
            {"Bin", &CSearchMasterListCore::setBinImage},
            {"RecentSearch", &CSearchMasterListCore::setRecentSearchImage}};
    for (const auto& [name, setImage] : images) {
        // Fresh for each image, so one failure does not make the images after it look missing too.
        SError error = kNoError;
        std::string path = Resources::getPath(std::string("Images/") + name + ".png", &error);
        if (error != kNoError) {
            LogErrorCode(error, CString("loading the image ") + CString(name));
            continue;
        }
        setImage(CImageX(CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0),
                         CImageX::kImageTypeFromExtension));
    }
    // The outline view takes a QImage and not a CImageX, so the same picture is loaded a second
    // time. When it cannot be loaded, the view's image is left as it was.
    QImage setImage = Resources::getImage("NormalSet", nullptr);
    if (!setImage.isNull())
        QFMediaAssetSetsOutlineView::setMediaAssetSetImage(setImage);
}

void QFAppDelegate::makeAboutWindowController()
{
    mInternals->mAboutWindowController = std::make_unique<AboutWindowController>(gMakerWebSiteAddress);
}

// Null until makeAboutWindowController has run.
AboutWindowController* QFAppDelegate::getAboutWindowController() const
{
    return mInternals->mAboutWindowController.get();
}

void QFAppDelegate::databaseImportFoldersFiles()
{
    std::vector<std::string> paths = runFilteredOpenPanel(kShowFilenameModeAll, "databaseImportFilesFolders", true);
    // An empty list, as after a cancelled panel, starts nothing. Otherwise the choice takes the
    // same way as files opened from outside, with its checks for missing items and unusable names.
    if (!paths.empty())
        performAction(kActionImportToDatabase, paths, {}, {});
}

// Carries out one waiting request per call, opened files before a processing request. If both
// wait, the second needs another call. False means that nothing was waiting or that the action was
// unknown.
bool QFAppDelegate::handlePendingActions()
{
    if (!mInternals->mOpenFilesURLsArray.empty()) {
        std::vector<std::string> paths;
        // The list is emptied before the work starts: an alert during it runs a nested event loop,
        // in which a new request may arrive. That one must neither be lost by a later clearing nor
        // find the old paths still waiting.
        paths.swap(mInternals->mOpenFilesURLsArray);
        return performAction(filesActionForOpenFilesModifierFlags(mInternals->mOpenFilesModifierFlags), paths, {},
                             {});
    }
    if (!mInternals->mHasInitiateProcessingRequest)
        return false;
    // Cleared before the work for the same reason as the list of opened files.
    mInternals->mHasInitiateProcessingRequest = false;
    std::vector<std::string> paths;
    paths.swap(mInternals->mInitiateProcessingURLsArray);
    // Copied out and then reset, so that the next request, which may come without parameters, does
    // not inherit these.
    TOptional<CString> parameterString = mInternals->mInitiateProcessingParameterString;
    TOptional<CData> parameterData = mInternals->mInitiateProcessingParameterData;
    mInternals->mInitiateProcessingParameterString = TOptional<CString>();
    mInternals->mInitiateProcessingParameterData = TOptional<CData>();
    return performAction(mInternals->mInitiateProcessingFilesAction, paths, parameterString, parameterData);
}

// Sorts the paths into folders and files and hands them to the action. Items that no longer exist
// are skipped, names that cannot be represented are refused, and session documents are opened at
// once, whatever the action. Just the remaining items reach the switch.
bool QFAppDelegate::performAction(UInt32 action, const std::vector<std::string>& paths, const TOptional<CString>&,
                                  const TOptional<CData>& parameterData,
                                  AudioConvertWindowController* audioConvertWindowController)
{
    // The table of log texts doubles as the range check: it has nine entries, so 0 to 8 pass and 9
    // is refused. A new action needs its text at the matching index, or it is turned away here.
    if (action >= std::size(kActionTexts)) {
        CLogServices::logMessage(CString("QFAppDelegate - performAction unknown action"));
        return false;
    }
    CLogServices::logMessage(CString("QFAppDelegate - performAction: ") + CString(kActionTexts[action]));

    TPtrArray<CFolderX*> folders(true);
    TPtrArray<CFileX*> files(true);
    std::vector<std::string> unnameablePaths;
    for (const std::string& path : paths) {
        // One look at the item tells both whether it is there and what it is.
        std::error_code error;
        // The overload with an error code does not throw, so an item that vanished since the
        // request is passed over and the rest still go through.
        std::filesystem::file_status status = std::filesystem::status(path, error);
        if (!std::filesystem::exists(status))
            continue;
        CString text(path.c_str());
        // The path is turned into a string and back, and the bytes are compared. A difference
        // means that the string no longer names the same file, so the item is put aside for the
        // alert.
        if (std::strcmp(text.getCString().getBytes(), path.c_str()) != 0) {
            unnameablePaths.push_back(path);
            continue;
        }
        if (std::filesystem::is_directory(status)) {
            folders.add(new CFolderX(CURLCFImplementation(text, true, 0)));
            continue;
        }
        // Held by a unique_ptr until its use is known: a session document is opened and the object
        // freed here, while any other file is released into the array.
        auto file = std::make_unique<CFileX>(CURLCFImplementation(text, false, 0), path);
        if (!openSessionDocument(*file, path))
            files.add(file.release());
    }
    // Shown after the sorting, so that one alert covers the whole request, and before the action
    // starts on the usable items.
    sShowUnnameablePathsAlert(unnameablePaths);
    // Still true: a request made up of session documents, refused names or vanished items has been
    // dealt with. The return also keeps an empty request from opening a convert window.
    if ((folders.getCount() == 0) && (files.getCount() == 0))
        return true;

    switch (action) {
        case kActionImportToDatabase:
            CDatabase::importFoldersAndFiles(folders, files);
            break;
        case kActionEdit:
            // Each file gets an edit window of its own; folders are ignored by this action.
            for (UInt32 index = 0; index < files.getCount(); index++)
                createAudioEditWindowControllerWithFileOrNil(files.getItemAt(index), false);
            break;
        case kActionImportToNewConvertSession:
        case kActionImportToExistingConvertSession:
            // With no controller to import into, the collected items are dropped and the request
            // still counts as handled.
            if (std::shared_ptr<AudioConvertWindowController> controller =
                        audioConvertWindowControllerForAction(action, audioConvertWindowController)) {
                CAudioConvertSession& session = controller->getAudioConvertSession();
                // Folders and files are both added before the import starts, so one import covers
                // them all.
                session.addFolders(folders);
                session.addFiles(files);
                session.startImport();
            }
            break;
        case kActionRapidConvertStoredSettings:
        case kActionRapidConvertGivenSettings:
        case kActionRapidConvertPreset:
        case kActionRapidConvertShowSettings:
            // The four kinds of rapid conversion share one start, which gets the action to tell
            // them apart. The parameter data is used by this branch alone.
            startRapidConvert(action, folders, files, parameterData);
            break;
        default:
            break;
    }
    return true;
}

void QFAppDelegate::searchWindowControllerReceivedURLs(SearchWindowController&, const QList<QUrl>& urls)
{
    std::vector<std::string> paths;
    // Addresses that are not local files, such as a link dragged from a browser, are left out. If
    // none is left, performAction gets an empty list and returns before it imports anything.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    performAction(kActionImportToDatabase, paths, {}, {});
}

void QFAppDelegate::databaseImportDatabase()
{
    CDatabase::importDatabase();
}

void QFAppDelegate::databaseImportITunesLibrary()
{
    CDatabase::importITunesLibrary();
}
