#include "QFAppDelegate.h"

#include "AlertService.h"
#include "CApplicationInfo.h"
#include "CColorRegistry.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMetadataRegistry.h"
#include "CPreferences.h"
#include "CSearchSession.h"
#include "CThreadX.h"
#include "CURLCFImplementation.h"
#include "CVSTAudioPluginFamily.h"
#include "QFPanel.h"
#include "QFWindow.h"
#if __has_include("Search/SearchWindowController.h")
#include "Search/SearchWindowController.h"
#define HAS_SEARCH 1
#endif
#include "SessionWindowController.h"
#include "Application/SplashScreenWindowController.h"
#include "StringsTable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

const char* const QFAppDelegate::kStringsTable = "QFAppDelegate";

namespace {

// How far a new window moves from one it would cover exactly.
constexpr int kCascadeOffset = 22;

constexpr SPref kLocationURLBookmarkDataPref{kLocationURLBookmarkDataKey};

CString sGetString(const char* key)
{
    return StringsTable::get(QFAppDelegate::kStringsTable).getString(CString(key));
}

QPoint sGetOrigin(SessionWindowController& controller)
{
    return controller.getWindow().geometry().topLeft();
}

// The window's top left one step down and right of the point, unless that leaves its screen: then it stays.
void sCascadeTopLeftFromPoint(SessionWindowController& controller, const QPoint& point)
{
    QWidget& window = controller.getWindow();
    QPoint origin = point + QPoint(kCascadeOffset, kCascadeOffset);
    QScreen* screen = window.screen();
    if ((screen != nullptr) && !screen->availableGeometry().contains(QRect(origin, window.size())))
        return;
    window.move(window.pos() + (origin - window.geometry().topLeft()));
}

} // namespace

struct QFAppDelegateInternals {
    bool mMinimizeSplashScreenDelay = false;
    bool mApplicationShouldTerminate = false;
    bool mApplicationStartupComplete = false;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::vector<std::shared_ptr<SessionWindowController>> mSessionWindowControllersArray;
    bool mExitUponCompletionOfRapidConvert = false;
    std::vector<std::string> mOpenFilesURLsArray;
    UInt32 mOpenFilesModifierFlags = 0;
    bool mHasInitiateProcessingRequest = false;
    UInt32 mInitiateProcessingFilesAction = 0;
    TOptional<CString> mInitiateProcessingParameterString;
    TOptional<CData> mInitiateProcessingParameterData;
    std::vector<std::string> mInitiateProcessingURLsArray;
    CColorRegistry* mColorRegistry = nullptr;
    std::shared_ptr<LogWindowController> mLogWindowController;
};

QFAppDelegate::QFAppDelegate() : mInternals(new QFAppDelegateInternals) {}

QFAppDelegate::~QFAppDelegate()
{
    delete mInternals;
}

void QFAppDelegate::applicationWillFinishLaunching() {}

void QFAppDelegate::finishLaunchingWithColorRegistry(CColorRegistry* colorRegistry)
{
    mInternals->mColorRegistry = colorRegistry;
    mInternals->mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(
            std::weak_ptr<CEventHandlerBridge::CInterfaceObject>(shared_from_this()));
    mInternals->mExitUponCompletionOfRapidConvert = true;

    CString bundlePath(Host::CApplicationInfo::getExecutableFolder().c_str());
    if (!bundlePath.isEmpty()) {
        CLogServices::logMessage(CString("Writing out app location as ") + bundlePath);
        CPreferences::set(kLocationURLBookmarkDataPref,
                CURLCFImplementation(bundlePath, true, 0).getFilesystemBookmarkData());
    }
    CMetadataRegistry::setMultipleValuesText(CString("<multiple values>"));
    // The application-name text of the hosted effects, and the validator beside the executable.
    CVSTAudioPluginFamily::setUpForApplication();
    QFPanel::setColorRegistry(colorRegistry);
    QFWindow::setColorRegistry(colorRegistry);
}

bool QFAppDelegate::applicationStartupIsComplete() const
{
    return mInternals->mApplicationStartupComplete;
}

void QFAppDelegate::setApplicationStartupIsComplete(bool isComplete)
{
    mInternals->mApplicationStartupComplete = isComplete;
}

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
    for (std::unique_ptr<CThreadX>& action : actions)
        splash->addAction(std::move(action));
    splash->show();
    splash->runModal();
}

void QFAppDelegate::applicationOpenFiles(const std::vector<std::string>& paths, UInt32 modifierFlags)
{
    mInternals->mOpenFilesModifierFlags = modifierFlags;
    mInternals->mOpenFilesURLsArray = paths;
    if (!mInternals->mApplicationStartupComplete)
        mInternals->mMinimizeSplashScreenDelay = true;
}

void QFAppDelegate::handleInitiateProcessing(const CString& command, const TOptional<CString>& parameterString,
        const TOptional<CData>& parameterData, const std::vector<std::string>& paths)
{
    CLogServices::logMessage(CString("Finder CM Event"));
    if (parameterString.hasValue())
        mInternals->mInitiateProcessingParameterString = parameterString;
    if (parameterData.hasValue())
        mInternals->mInitiateProcessingParameterData = parameterData;
    mInternals->mInitiateProcessingFilesAction = filesActionForInitiateProcessingCommandString(command,
            mInternals->mInitiateProcessingParameterString, mInternals->mInitiateProcessingParameterData);
    mInternals->mInitiateProcessingURLsArray = paths;
    mInternals->mHasInitiateProcessingRequest = true;
    if (!mInternals->mApplicationStartupComplete)
        mInternals->mMinimizeSplashScreenDelay = true;
}

bool QFAppDelegate::hasPendingActions() const
{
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

#ifdef HAS_SEARCH
std::shared_ptr<SearchWindowController> QFAppDelegate::createSearchWindowControllerWithFileOrNil(const CFileX* file)
{
    CSearchSession* session = (file != nullptr) ? new CSearchSession(*file) : new CSearchSession;
    SError error = kNoError;
    std::shared_ptr<SearchWindowController> controller =
            SearchWindowController::searchWindowControllerWithWindowNibName("SearchWindow", session, &error);
    mInternals->mExitUponCompletionOfRapidConvert = false;
    if (error != kNoError) {
        SAlertRequest request;
        request.mStyle = SAlertRequest::kStyleCritical;
        request.mMessageText = CErrorRegistry::getMessage(error);
        request.mButtonTitles.push_back(sGetString("readErrorButtonTitle"));
        AlertService::getCurrent().runAppModal(request);
        return nullptr;
    }

    controller->setDelegate(this);
    mInternals->mSessionWindowControllersArray.push_back(controller);
    controller->showWindow();
    return controller;
}

bool QFAppDelegate::haveASearchWindowController() const
{
    return std::any_of(mInternals->mSessionWindowControllersArray.begin(),
            mInternals->mSessionWindowControllersArray.end(), [](const auto& controller) {
                return dynamic_cast<SearchWindowController*>(controller.get()) != nullptr;
            });
}

#else
std::shared_ptr<SearchWindowController> QFAppDelegate::createSearchWindowControllerWithFileOrNil(const CFileX* file) { mInternals->mExitUponCompletionOfRapidConvert = false; return nullptr; }
bool QFAppDelegate::haveASearchWindowController() const { return false; }
#endif

const std::vector<std::shared_ptr<SessionWindowController>>& QFAppDelegate::getSessionWindowControllers() const
{
    return mInternals->mSessionWindowControllersArray;
}

bool QFAppDelegate::getExitUponCompletionOfRapidConvert() const
{
    return mInternals->mExitUponCompletionOfRapidConvert;
}

void QFAppDelegate::sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController& controller)
{
    QPoint origin = sGetOrigin(controller);
    for (bool isCovering = true; isCovering;) {
        isCovering = false;
        for (const std::shared_ptr<SessionWindowController>& other : mInternals->mSessionWindowControllersArray) {
            if ((other.get() == &controller) || !other->isWindowLoaded() || (sGetOrigin(*other) != origin))
                continue;
            sCascadeTopLeftFromPoint(controller, sGetOrigin(*other));
            QPoint moved = sGetOrigin(controller);
            if (moved == origin)
                return;
            origin = moved;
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
    auto found = std::find_if(controllers.begin(), controllers.end(),
            [&controller](const auto& kept) { return kept.get() == &controller; });
    if (found != controllers.end()) {
        closing = *found;
        controllers.erase(found);
    }
    if (controllers.empty() && mInternals->mApplicationStartupComplete && !mInternals->mApplicationShouldTerminate)
        terminate();
}

void QFAppDelegate::terminate()
{
    if (mInternals->mApplicationShouldTerminate)
        return;

    mInternals->mApplicationShouldTerminate = true;
    CDatabase::stopBackgroundAnalysis();
    CDatabase::saveIfModified();
    quitMainLoop();
}

bool QFAppDelegate::applicationShouldTerminate() const
{
    return mInternals->mApplicationShouldTerminate;
}

void QFAppDelegate::quitMainLoop()
{
    QCoreApplication::quit();
}

SError QFAppDelegate::handleEvent(const CEvent* event)
{
    return CEvent::kNotHandledError;
}

LogWindowController* QFAppDelegate::getLogWindowController() const
{
    return mInternals->mLogWindowController.get();
}

CColorRegistry* QFAppDelegate::getColorRegistry() const
{
    return mInternals->mColorRegistry;
}
