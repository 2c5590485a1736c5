/*
 * Drives the spot menu from one command table: the constructor makes an action per row, and the
 * action's object name leads back to its row when it is validated or performed. The owner reports
 * assets, edited file and selection through the setters; isEnabled reads them each time the menu
 * is about to show. Preference rows are written by perform and read back by isMarked, so the
 * stored preferences are the only record of those choices. Spot rows go to the delegate, which
 * starts the job.
 */
#include "RegionSpotterUIController.h"

#include "CEditMediaFile.h"
#include "CMediaAsset.h"
#include "CPreferences.h"
#include "CRegionSpotter.h"
#include "FilePanels.h"
#include "KeyMap.h"
#include "LocalizedFormat.h"
#include "RegionSpotterUIControllerDelegate.h"
#include "StringsTable.h"

#include <QMenu>


namespace {

constexpr const char* kTable = "RegionSpotterUI";
// All of an asset's files are there.
constexpr UInt32 kAvailabilityPresent = 2;
constexpr int kLogic = kRegionSpotterDestinationLogic;
constexpr int kProTools = kRegionSpotterDestinationProTools;
constexpr int kLogicMarquee = 3;
constexpr int kProToolsSingleTrack = 0;
constexpr int kProToolsMultipleMonoTracks = 1;

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

} // namespace

// One action of the menu.
struct SRegionSpotterCommand {
    // The kind decides how the other fields are read and which branch of isEnabled, isMarked and
    // perform applies, so a new kind has to be considered in all three.
    enum class EKind { kSpotList, kSpotFile, kSpotSelection, kLogicBits, kProToolsBits, kProToolsSampleRate,
                       kWillCopyFiles, kChangeFileStorageFolder };

    const char* mAction;
    EKind mKind;
    // Spot commands: the destination application; mValue is the track destination. Preferences: mValue is the
    // stored value.
    int mApp;
    // A double so that one field can hold track destinations, bit depths, flags and sample rates;
    // the whole numbers used here are exact in it.
    double mValue;
};

namespace {

using SCommand = SRegionSpotterCommand;
using EKind = SRegionSpotterCommand::EKind;

// The action name serves three purposes: key of the title in the strings table, object name of the
// menu action and argument of perform. It must therefore be unique and have an entry in the table.
// Rows that start no job have 0 as application, which the constructor relies on to tell them from
// spot commands.
const SCommand sCommands[] = {
    {"spotToLogicMarqueeMediaAssetList", EKind::kSpotList, kLogic, kLogicMarquee},
    {"spotToLogicMarqueeEditMediaFile", EKind::kSpotFile, kLogic, kLogicMarquee},
    {"spotToLogicMarqueeEditMediaFileSelection", EKind::kSpotSelection, kLogic, kLogicMarquee},
    {"spotToProToolsSingleTrackMediaAssetList", EKind::kSpotList, kProTools, kProToolsSingleTrack},
    {"spotToProToolsSingleTrackEditMediaFile", EKind::kSpotFile, kProTools, kProToolsSingleTrack},
    {"spotToProToolsSingleTrackEditMediaFileSelection", EKind::kSpotSelection, kProTools, kProToolsSingleTrack},
    {"spotToProToolsMultipleMonoTracksMediaAssetList", EKind::kSpotList, kProTools, kProToolsMultipleMonoTracks},
    {"spotToProToolsMultipleMonoTracksEditMediaFile", EKind::kSpotFile, kProTools, kProToolsMultipleMonoTracks},
    {"spotToProToolsMultipleMonoTracksEditMediaFileSelection", EKind::kSpotSelection, kProTools,
     kProToolsMultipleMonoTracks},
    {"spotToLogicSessionBits16", EKind::kLogicBits, 0, 16},
    {"spotToLogicSessionBits24", EKind::kLogicBits, 0, 24},
    {"spotToLogicSessionBits32", EKind::kLogicBits, 0, 32},
    {"spotToProToolsSessionBits16", EKind::kProToolsBits, 0, 16},
    {"spotToProToolsSessionBits24", EKind::kProToolsBits, 0, 24},
    {"spotToProToolsSessionSampleRate44100", EKind::kProToolsSampleRate, 0, 44100},
    {"spotToProToolsSessionSampleRate48000", EKind::kProToolsSampleRate, 0, 48000},
    {"spotToProToolsSessionSampleRate88200", EKind::kProToolsSampleRate, 0, 88200},
    {"spotToProToolsSessionSampleRate96000", EKind::kProToolsSampleRate, 0, 96000},
    {"spotToProToolsSessionSampleRate176400", EKind::kProToolsSampleRate, 0, 176400},
    {"spotToProToolsSessionSampleRate192000", EKind::kProToolsSampleRate, 0, 192000},
    {"spotToProToolsWillCopyFiles", EKind::kWillCopyFiles, 0, 1},
    {"spotToProToolsWillNotCopyFiles", EKind::kWillCopyFiles, 0, 0},
    {"spotToProToolsChangeFileStorageFolder", EKind::kChangeFileStorageFolder, 0, 0},
};

// The result points into the static table, so it stays valid; an unknown name gives null, which
// callers must check.
const SCommand* sFindCommand(const QString& action)
{
    for (const SCommand& command : sCommands)
        if (action == QLatin1String(command.mAction))
            return &command;
    return nullptr;
}

bool sIsAvailable(int destinationApp)
{
    return CRegionSpotter::isApplicationAvailable((UInt32) destinationApp);
}

bool sIsLongerThanZero(const CTimeInfo& duration)
{
    // A default CTimeInfo stands for zero. The comparison is strict, so an empty file or selection
    // does not count.
    return duration > CTimeInfo();
}

} // namespace

RegionSpotterUIController::RegionSpotterUIController(QWidget* window) : mWindow(window), mMenu(new QMenu())
{
    mMenu->setTitle(sQString(StringsTable::getLocalizedString(CString(kTable), CString("spotMenuTitle"))));
    for (const SCommand& command : sCommands) {
        QAction* action = mMenu->addAction(
                sQString(StringsTable::getLocalizedString(CString(kTable), CString(command.mAction))));
        action->setObjectName(QLatin1String(command.mAction));
        // Only the rows that store a value get a check mark. Spot rows drop out because their
        // application is 1 or 2, and the folder row has application 0 and so must be excluded by
        // its kind.
        action->setCheckable((command.mKind != EKind::kChangeFileStorageFolder) && (command.mApp == 0));
        const char* name = command.mAction;
        // The captured name is a literal from the static table, so it outlives the loop. The menu
        // is the connection's context and belongs to the controller, so the connection ends with
        // it.
        QObject::connect(action, &QAction::triggered, mMenu.get(), [this, name] { perform(name); });
    }
    // Qt toggles a checkable action when it is chosen, even if its value was already the stored
    // one. Validating before each showing sets the marks from the preferences again: with 24 bits
    // stored, choosing 24 once more still shows it checked next time.
    QObject::connect(mMenu.get(), &QMenu::aboutToShow, mMenu.get(), [this] {
        for (QAction* action : mMenu->actions())
            action->setEnabled(validateMenuItem(*action));
    });
}

// Defined here because the header only declares QMenu, and deleting it through the unique_ptr
// needs the complete type.
RegionSpotterUIController::~RegionSpotterUIController() = default;

void RegionSpotterUIController::setMediaAssets(const CMediaAssetArray& mediaAssets)
{
    mMediaAssets = mediaAssets;
}

void RegionSpotterUIController::setEditMediaFileSelectionDuration(const CTimeInfo& duration, UInt16 channelCount)
{
    mEditMediaFileSelectionDuration = duration;
    mEditMediaFileSelectionChannelCount = channelCount;
}

bool RegionSpotterUIController::didHandleKeyDown(const SKeyEvent& event)
{
    if ((event.mCharactersIgnoringModifiers != "s") && (event.mCharactersIgnoringModifiers != "S"))
        return false;
    // The key is still reported as handled without a delegate, so it does not travel on to mean
    // something else.
    if (mDelegate == nullptr)
        return true;
    // Logic wins when both applications are available; Option matters only on the Pro Tools
    // branch.
    if (sIsAvailable(kLogic)) {
        mDelegate->regionSpotterUIControllerStartMediaAssetListRegionSpotter(*this, kLogic, kLogicMarquee);
    } else if (sIsAvailable(kProTools)) {
        bool isOption = (event.mModifierFlags & KeyMap::kOptionKeyMask) != 0;
        mDelegate->regionSpotterUIControllerStartMediaAssetListRegionSpotter(
                *this, kProTools, isOption ? kProToolsMultipleMonoTracks : kProToolsSingleTrack);
    }
    return true;
}

bool RegionSpotterUIController::validateMenuItem(QAction& item)
{
    const SCommand* command = sFindCommand(item.objectName());
    // An action that has no row in the table is reported as disabled.
    if (command == nullptr)
        return false;
    // Of the two copy items, the one with value 0 shows the storage folder in its title. The
    // folder is ensured before its path is read, and the title is rebuilt at each validation, so a
    // folder chosen since the last showing appears.
    if ((command->mKind == EKind::kWillCopyFiles) && (command->mValue == 0)) {
        CRegionSpotter::ensureProToolsFileStorageFolder();
        CString path = CPreferences::getString(CRegionSpotter::getProToolsFileStorageFolderPathPref(), CString::mEmpty);
        item.setText(sQString(LocalizedFormat::format(
                StringsTable::getLocalizedString(CString(kTable), CString("proToolsFileStorageFolderPrefix")),
                {path})));
    }
    if (item.isCheckable())
        item.setChecked(isMarked(*command));
    return isEnabled(*command);
}

bool RegionSpotterUIController::isEnabled(const SCommand& command) const
{
    // Meaningful for spot rows only, where the value is a track destination. Logic rows carry 3,
    // so the channel conditions below never restrict them.
    bool isMultipleMono = command.mValue == kProToolsMultipleMonoTracks;
    switch (command.mKind) {
        case EKind::kSpotList: {
            if (!sIsAvailable(command.mApp) || (mMediaAssets.getCount() == 0))
                return false;
            UInt32 channels = 0;
            // A single asset with missing files disables the command for the whole list. Channels
            // are added up over the assets, so two mono assets give 1 + 1 = 2 and allow multiple
            // mono tracks, while one mono asset does not.
            for (CMediaAsset* asset : mMediaAssets) {
                if (asset->getAvailability() != kAvailabilityPresent)
                    return false;
                channels += asset->getAudioChannelCount(0);
            }
            // The Logic marquee takes exactly one asset; Pro Tools takes one or more.
            if (command.mApp == kLogic)
                return mMediaAssets.getCount() == 1;
            return !isMultipleMono || (channels > 1);
        }
        case EKind::kSpotFile:
            // The null test must stay ahead of the duration and channel calls, since there is no
            // file outside the editor.
            return sIsAvailable(command.mApp) && (mEditMediaFile != nullptr) &&
                    sIsLongerThanZero(mEditMediaFile->getDuration()) &&
                    (!isMultipleMono || (mEditMediaFile->getChannels() > 1));
        case EKind::kSpotSelection:
            // Until the owner reports a selection the duration is the default zero, which keeps
            // these commands disabled.
            return sIsAvailable(command.mApp) && sIsLongerThanZero(mEditMediaFileSelectionDuration) &&
                    (!isMultipleMono || (mEditMediaFileSelectionChannelCount > 1));
        default:
            return true;
    }
}

bool RegionSpotterUIController::isMarked(const SCommand& command) const
{
    switch (command.mKind) {
        case EKind::kLogicBits:
            return CPreferences::getUInt32(CRegionSpotter::kLogicBitsPref, CString::mEmpty) == command.mValue;
        case EKind::kProToolsBits:
            return CPreferences::getUInt32(CRegionSpotter::kProToolsBitsPref, CString::mEmpty) == command.mValue;
        case EKind::kProToolsSampleRate:
            // The preference is a Float32, so the row's value is narrowed before comparing. The
            // rates are whole numbers small enough for a Float32 to hold exactly, so equality
            // works.
            return CPreferences::getFloat32(CRegionSpotter::kProToolsSampleRatePref, CString::mEmpty) ==
                    (Float32) command.mValue;
        // The rows with 1 and 0 form a pair: a stored 1 marks the first, a stored 0 the second.
        case EKind::kWillCopyFiles:
            return CPreferences::getUInt32(CRegionSpotter::kProToolsWillCopyFilesPref, CString::mEmpty) ==
                    command.mValue;
        default:
            return false;
    }
}

void RegionSpotterUIController::perform(const char* action)
{
    const SCommand* command = sFindCommand(QLatin1String(action));
    if (command == nullptr)
        return;
    // Serves the integer kinds; the sample rate takes mValue directly because its preference is
    // stored as a Float32.
    auto value = (UInt32) command->mValue;
    switch (command->mKind) {
        case EKind::kSpotList:
            if (mDelegate != nullptr)
                mDelegate->regionSpotterUIControllerStartMediaAssetListRegionSpotter(*this, command->mApp, (int) value);
            break;
        case EKind::kSpotFile:
            if (mDelegate != nullptr)
                mDelegate->regionSpotterUIControllerStartEditMediaFileRegionSpotter(*this, command->mApp, (int) value);
            break;
        case EKind::kSpotSelection:
            if (mDelegate != nullptr)
                mDelegate->regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(*this, command->mApp,
                                                                                             (int) value);
            break;
        case EKind::kLogicBits:
            CPreferences::set(CRegionSpotter::kLogicBitsPref, value);
            break;
        case EKind::kProToolsBits:
            CPreferences::set(CRegionSpotter::kProToolsBitsPref, value);
            break;
        case EKind::kProToolsSampleRate:
            CPreferences::set(CRegionSpotter::kProToolsSampleRatePref, (Float32) command->mValue);
            break;
        case EKind::kWillCopyFiles:
            CPreferences::set(CRegionSpotter::kProToolsWillCopyFilesPref, value);
            break;
        case EKind::kChangeFileStorageFolder:
            changeFileStorageFolder();
            break;
    }
}

void RegionSpotterUIController::changeFileStorageFolder()
{
    // Returns a std::string of its own, because the bytes belong to a temporary CString that is
    // gone after the statement.
    auto text = [](const char* key) {
        return std::string(StringsTable::getLocalizedString(CString(kTable), CString(key)).getCString().getBytes());
    };
    SFilePanelRequest request;
    request.mTitle = text("proToolsSelectNewFileStorageFolderMessage");
    request.mPrompt = text("proToolsSelectNewFileStorageFolderButtonText");
    request.mCanChooseFolders = true;
    request.mAllowsMultipleSelection = true;
    if (mWindow == nullptr)
        return;
    // The callback captures nothing, so it does not depend on the controller still existing when
    // the panel closes. Cancelling or an empty result leaves the preference as it was; otherwise
    // the first path is stored, and the next validation shows it in the menu.
    FilePanels::getCurrent().beginOpenPanel(request, mWindow, [](bool isOK, const std::vector<std::string>& paths) {
        if (isOK && !paths.empty())
            CPreferences::set(CRegionSpotter::getProToolsFileStorageFolderPathPref(), CString(paths.front().c_str()));
    });
}
