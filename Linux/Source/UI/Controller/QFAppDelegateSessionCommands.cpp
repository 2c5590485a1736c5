// The delegate's session commands and the ways in that start work without a window of their own: new search and
// convert windows, the open-session and open-with panels and their filter, the Open Recent menu, the program's
// services, and rapid conversions with the runs that exist only for them.

#include "QFAppDelegate.h"
#include "QFAppDelegateInternals.h"

#include "Audio Convert/AudioConvertWindowController.h"
#include "CAudioConvertSession.h"
#include "CAudioEditSession.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "COpenWithApplicationsRegistry.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "FilePanels.h"
#include "StringsTable.h"

#include <QAction>
#include <QMenu>

#include <filesystem>

namespace {

// The extension of the desktop's application entries.
const char* const kApplicationEntryExtension = ".desktop";

CString sGetString(const std::string& key)
{
    return StringsTable::get(QFAppDelegate::kStringsTable).getString(CString(key.c_str()));
}

// Copied into a std::string while the temporaries of this expression still live, so the caller
// gets text of its own and no pointer into them.
std::string sGetText(const std::string& key)
{
    return std::string(sGetString(key).getCString().getBytes());
}

bool sIsFolder(const std::string& path)
{
    std::error_code error;
    // The overload with an error code does not throw: a path that is missing or can't be read
    // simply counts as no folder.
    return std::filesystem::is_directory(path, error);
}

// Judged by the extension alone, without opening the file. The panel's filter can thus ask it for
// each entry cheaply, and whether the document is readable shows only when it is opened.
bool sIsSessionDocument(const std::string& path)
{
    CString extension = sGetPathExtension(path);
    return CSearchSession::isSessionFileExtension(extension) || CAudioEditSession::isSessionFileExtension(extension) ||
           CAudioConvertSession::isSessionFileExtension(extension);
}

bool sIsApplicationEntry(const std::string& path)
{
    // Unlike sGetPathExtension, the standard library returns the extension with its dot, which is
    // why the constant has one too. The comparison is case-sensitive: "player.desktop" passes,
    // "player.DESKTOP" does not.
    return std::filesystem::path(path).extension() == kApplicationEntryExtension;
}

// A menu title shows "&" as the mark of its shortcut letter: a name's own is doubled.
QString sMenuTitle(const CString& name)
{
    // "Drums & Bass" becomes "Drums && Bass", which the menu shows with one "&".
    return QString::fromUtf8(name.getCString().getBytes()).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The settings a rapid conversion of the action runs with; false, reported, when the request gives none.
bool sGetRapidConvertSettings(UInt32 action, const TOptional<CData>& parameterData,
                              CMediaAssetProcessSettings& settings)
{
    // The parameter is a property list here and a preset's name in the next case; every other
    // action ignores it. On a false return the caller's settings are left as they came in.
    if (action == QFAppDelegate::kActionRapidConvertGivenSettings) {
        CDictionaryX dictionary;
        // Read quietly: the request's own error is the one report of a bad request.
        if (!parameterData.hasValue() || !CDictionaryX::readPropertyListDictionary(*parameterData, dictionary)) {
            LogErrorCode(kParameterError, CString("reading rapid-convert settings"));
            return false;
        }
        settings = CMediaAssetProcessSettings(dictionary);
        return true;
    }
    if (action == QFAppDelegate::kActionRapidConvertPreset) {
        // The bytes are taken with their explicit size, as raw data need not end in a zero.
        CString name = parameterData.hasValue()
                ? CString((const char*) parameterData->getBytePtr(), (SInt32) parameterData->getSize())
                : CString();
        // Missing data is tested again so that it never turns into a search for a preset with an
        // empty name.
        CMediaAssetProcessSettingsPreset* preset =
                parameterData.hasValue() ? CMediaAssetProcessSettingsPreset::findPresetByName(name) : nullptr;
        if (preset == nullptr) {
            LogErrorCode(kParameterError, CString("finding preset ") + name);
            return false;
        }
        settings = *preset;
        return true;
    }
    // Reached by the stored-settings and the show-settings actions alike: both begin from the
    // preferences, and startRapidConvert alone tells them apart.
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&settings);
    return true;
}

} // namespace

void QFAppDelegate::createNewSearchSession()
{
    createSearchWindowControllerWithFileOrNil(nullptr);
}

void QFAppDelegate::createNewAudioConvertSession()
{
    // Without a file the new session starts empty, so it goes on at once to ask for its input; if
    // no controller was made, nothing follows.
    if (std::shared_ptr<AudioConvertWindowController> controller = createAudioConvertWindowControllerWithFileOrNil(
                nullptr))
        controller->importFilesFolders();
}

// Runs one modal panel whose texts come from three keys built on the prefix: "openSession" reads
// "openSessionTitle", "openSessionMessage" and "openSessionPrompt". A new caller needs all three
// in the strings table. Callers take an empty result as nothing to do.
std::vector<std::string> QFAppDelegate::runFilteredOpenPanel(UInt32 mode, const char* keyPrefix,
                                                             bool allowsMultipleSelection)
{
    // Must be set before the panel runs, since panelShouldEnableURL reads the mode from here for
    // each path. It is not put back afterwards: the last panel's mode stays until another one sets
    // its own.
    mInternals->mShouldShowFilenameMode = mode;
    std::string prefix(keyPrefix);
    SFilePanelRequest request;
    request.mTitle = sGetText(prefix + "Title");
    request.mMessage = sGetText(prefix + "Message");
    request.mPrompt = sGetText(prefix + "Prompt");
    request.mAllowsMultipleSelection = allowsMultipleSelection;
    request.mCanChooseFiles = true;
    // Session documents are files; applications may be folders, and imports take both.
    request.mCanChooseFolders = (mode != kShowFilenameModeSessions);
    request.mShouldEnablePath = [this](const std::string& path) { return panelShouldEnableURL(path); };
    return FilePanels::runModal(request, false);
}

void QFAppDelegate::openSession()
{
    std::vector<std::string> paths = runFilteredOpenPanel(kShowFilenameModeSessions, "openSession", true);
    if (!paths.empty())
        performAction(kActionNone, paths, {}, {});
}

void QFAppDelegate::addOpenWithApplication()
{
    std::vector<std::string> paths = runFilteredOpenPanel(kShowFilenameModeApplications, "addOpenWithApplication",
                                                          false);
    // front() below needs at least one path; with multiple selection off, the first is the one
    // chosen.
    if (paths.empty())
        return;
    CString path(paths.front().c_str());
    COpenWithApplicationsRegistry::addOpenWithApplication(CFolderX(CURLCFImplementation(path, true, 0)));
}

// Folders stay enabled in both filtered modes so that the user can browse into them. In the
// sessions mode that does not make them a possible choice, as runFilteredOpenPanel turns choosing
// folders off.
bool QFAppDelegate::panelShouldEnableURL(const std::string& path) const
{
    switch (mInternals->mShouldShowFilenameMode) {
        case kShowFilenameModeSessions:
            return sIsFolder(path) || sIsSessionDocument(path);
        case kShowFilenameModeApplications:
            return sIsFolder(path) || sIsApplicationEntry(path);
        default:
            return true;
    }
}

UInt32 QFAppDelegate::getShouldShowFilenameMode() const
{
    return mInternals->mShouldShowFilenameMode;
}

// Rebuilds the whole submenu from the registry, so it has to run after each change of the recent
// sessions. Before setUpMainMenu has made the submenu it does nothing.
void QFAppDelegate::updateOpenRecentSessionsMenu()
{
    QMenu* menu = mInternals->mOpenRecentMenu;
    if (menu == nullptr)
        return;
    menu->clear();
    UInt32 count = CRecentItemsRegistry::getItemCount(kRecentSessionsCategory);
    for (UInt32 index = 0; index < count; index++) {
        CFileX file = CRecentItemsRegistry::getItemFileAtIndex(kRecentSessionsCategory, index);
        // Each item captures its path by value, not its index: a later change in the registry's
        // order can't make it open another document.
        std::string path(file.getURL().getFilesystemPath().getCString().getBytes());
        QAction* item = menu->addAction(sMenuTitle(file.getName()));
        // Documents in different folders can share a name; the full path tells them apart.
        item->setToolTip(QString::fromUtf8(path.c_str()));
        // Only session documents open: an entry that has become a folder or vanished gives nothing.
        QObject::connect(item, &QAction::triggered, menu, [this, path] { performAction(kActionNone, {path}, {}, {}); });
    }
    // Qt leaves the tooltips of a menu's items hidden unless this is set.
    menu->setToolTipsVisible(true);
    menu->addSeparator();
    QAction* clear = menu->addAction(sMenuTitle(sGetString("clearOpenRecentSessionsMenuItemTitle")),
                                     [this] { clearOpenRecentSessions(); });
    // This item has no object name and is not a shared one, so validateMenuItem never sees it: its
    // enabling is settled here, at each rebuild. With no entries the menu holds just this item,
    // disabled.
    clear->setEnabled(count > 0);
}

void QFAppDelegate::clearOpenRecentSessions()
{
    // The registry's change rebuilds the menu.
    CRecentItemsRegistry::clearCategory(kRecentSessionsCategory);
}

QMenu* QFAppDelegate::getOpenRecentMenu() const
{
    return mInternals->mOpenRecentMenu;
}

// This and the next four providers share one signature, so that handleServiceRequest can keep them
// in its table as member pointers. They differ only in the action passed on.
void QFAppDelegate::importToDatabase(const std::vector<std::string>& paths)
{
    performServicesRequest(kActionImportToDatabase, paths);
}

void QFAppDelegate::edit(const std::vector<std::string>& paths)
{
    performServicesRequest(kActionEdit, paths);
}

void QFAppDelegate::importToConvert(const std::vector<std::string>& paths)
{
    performServicesRequest(kActionImportToExistingConvertSession, paths);
}

void QFAppDelegate::rapidConvert(const std::vector<std::string>& paths)
{
    performServicesRequest(kActionRapidConvertStoredSettings, paths);
}

void QFAppDelegate::rapidConvertShowSettings(const std::vector<std::string>& paths)
{
    performServicesRequest(kActionRapidConvertShowSettings, paths);
}

// Names must match exactly. True means that the request was handed on, not that its work succeeded
// or has even begun: during the launch it is merely stored.
bool QFAppDelegate::handleServiceRequest(const std::string& service, const std::vector<std::string>& paths)
{
    struct SService {
        const char* mName;
        void (QFAppDelegate::*mProvider)(const std::vector<std::string>& paths);
    };
    static const SService kServices[] = {
            {"importToDatabase", &QFAppDelegate::importToDatabase},
            {"edit", &QFAppDelegate::edit},
            {"importToConvert", &QFAppDelegate::importToConvert},
            {"rapidConvert", &QFAppDelegate::rapidConvert},
            {"rapidConvertShowSettings", &QFAppDelegate::rapidConvertShowSettings},
    };
    for (const SService& entry : kServices)
        if (service == entry.mName) {
            (this->*entry.mProvider)(paths);
            return true;
        }
    CLogServices::logMessage(CString("QFAppDelegate - no service ") + CString(service.c_str()));
    return false;
}

// Once startup is complete the action runs at once; before that it is kept for later. There is
// room for one request: "edit" followed by "rapidConvert" during the launch leaves only the
// conversion and its paths.
void QFAppDelegate::performServicesRequest(UInt32 action, const std::vector<std::string>& paths)
{
    if (mInternals->mApplicationStartupComplete) {
        performAction(action, paths, {}, {});
        return;
    }
    // Stored as a command request; its parameters stay as an earlier command left them.
    mInternals->mInitiateProcessingFilesAction = action;
    mInternals->mInitiateProcessingURLsArray = paths;
    mInternals->mHasInitiateProcessingRequest = true;
    mInternals->mMinimizeSplashScreenDelay = true;
}

void QFAppDelegate::startRapidConvert(UInt32 action, const TPtrArray<CFolderX*>& folders,
                                      const TPtrArray<CFileX*>& files, const TOptional<CData>& parameterData)
{
    CMediaAssetProcessSettings settings;
    // Settled before a controller exists, so a bad request leaves no window and no entry in the
    // array.
    if (!sGetRapidConvertSettings(action, parameterData, settings)) {
        // A run started for this request alone has nothing more to do.
        endRapidConvertOnlyRunIfDone();
        return;
    }
    std::shared_ptr<AudioRapidConvertWindowController> controller = AudioRapidConvertWindowController::create();
    controller->setDelegate(this);
    // Added before start(): the array keeps the controller alive after this method returns, and a
    // conversion that ends early is already there for audioRapidConvertWindowControllerFinished to
    // remove.
    mInternals->mRapidConvertWindowControllersArray.push_back(controller);
    controller->addFolders(folders);
    controller->addFiles(files);
    controller->setMediaAssetProcessSettings(&settings);
    controller->setPresentSettingsToUser(action == kActionRapidConvertShowSettings);
    // A delegate without the program's application object (a test's) has nothing to bring forward.
    if (CMacOSApplication* application = CMacOSApplication::getApplication())
        application->activate(0);
    // Comes last, when folders, files, settings and the choice to show them are all in place.
    controller->start();
}

void QFAppDelegate::audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController& controller)
{
    std::vector<std::shared_ptr<AudioRapidConvertWindowController>>& controllers =
            mInternals->mRapidConvertWindowControllersArray;
    // Matched by address. The array's reference may be the last one, so the controller must not be
    // used after this line.
    std::erase_if(controllers, [&controller](const auto& kept) { return kept.get() == &controller; });
    CLogServices::logMessage(CString("QFAppDelegate - a rapid conversion ended"));
    endRapidConvertOnlyRunIfDone();
}

// Quits a run that was started for rapid conversions alone, once none is left. With two under way,
// the first to finish leaves one entry and nothing happens; the second empties the array and the
// quit is posted.
void QFAppDelegate::endRapidConvertOnlyRunIfDone()
{
    if (!mInternals->mExitUponCompletionOfRapidConvert || !mInternals->mRapidConvertWindowControllersArray.empty())
        return;
    // On the next pass: the finished controller's own call returns first.
    Host::CRunLoop::getMain().post(
            [](void* userData) {
                // Takes over the heap-allocated weak pointer, so it is freed on return whether or
                // not the delegate still exists. It travels as user data because the callback is a
                // plain function and can capture nothing.
                std::unique_ptr<std::weak_ptr<QFAppDelegate>> weakSelf(
                        static_cast<std::weak_ptr<QFAppDelegate>*>(userData));
                // A weak pointer, so that the queued call does not prolong the delegate's life. If
                // the delegate is gone, or was never owned by a shared pointer, nothing happens;
                // otherwise the quit takes the same way as the Quit command.
                if (std::shared_ptr<QFAppDelegate> self = weakSelf->lock())
                    self->applicationShouldTerminate();
            },
            new std::weak_ptr<QFAppDelegate>(weak_from_this()));
}

// The live array, not a copy: it changes as conversions start and finish, so don't hold iterators
// into it across either.
const std::vector<std::shared_ptr<AudioRapidConvertWindowController>>&
QFAppDelegate::getRapidConvertWindowControllers() const
{
    return mInternals->mRapidConvertWindowControllersArray;
}
