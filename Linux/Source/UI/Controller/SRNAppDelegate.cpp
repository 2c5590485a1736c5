#include "SRNAppDelegate.h"

#include "ApplicationConstants.h"
#include "CAudioConvertSession.h"
#include "CAudioEditSession.h"
#include "CAudioPluginRegistryFindPluginsThread.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDatabase.h"
#include "CFile.h"
#include "CFileX.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaAssetArray.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "CrashReporterSupport.h"
#include "Database/CDatabaseUI.h"
#include "Database/EmptyDatabaseWindowController.h"
#include "KeyMap.h"
#include "MediaAssetsColumnSettings.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "StringsTable.h"
#include "Application/TextDisplayWindowController.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

constexpr UInt32 kWindowColorGroup = 'WIND';
constexpr UInt32 kWindowBackgroundColor = 'BGCo';

struct SCommandAction {
    const char* mCommand;
    UInt32 mAction;
};

// Compared exactly, the first match wins; the two settings commands answer by their parameter.
const SCommandAction kCommandActions[] = {
        {"Edit", QFAppDelegate::kActionEdit},
        {"Import into Database", QFAppDelegate::kActionImportToDatabase},
        {"Import", QFAppDelegate::kActionImportToExistingConvertSession},
        {"Rapid Convert", QFAppDelegate::kActionRapidConvertStoredSettings},
        {"Rapid Convert Use Preset", QFAppDelegate::kActionRapidConvertPreset},
};
const char* const kSettingsCommands[] = {"Rapid Convert Use Settings", "Rapid Convert With Options"};

const char* const kEmptyDatabaseAnswerLines[5] = {"    User selected Import Folders.",
        "    User selected Import from CD.", "    User selected Import Database.",
        "    User selected Import iTunes Library.", "    User selected Skip Importing."};

QString sGetString(const char* key)
{
    return QString::fromStdString(StringsTable::get(QFAppDelegate::kStringsTable).getString(std::string(key)));
}

// The application's name as the update service knows it.
constexpr const char* kUpdateApplicationName = "Sonarium_macOS";

QAction* sFirstSeparator(const QMenu& menu)
{
    for (QAction* item : menu.actions())
        if (item->isSeparator())
            return item;
    return nullptr;
}

std::unique_ptr<CColorRegistry> sMakeColorRegistry()
{
    auto registry = std::make_unique<CColorRegistry>(CColorRegistry::mFactorySettingsPref);
    CColorSet* presets[3] = {&registry->addFactoryColorSet('Pre1'), &registry->addFactoryColorSet('Pre2'),
            &registry->addFactoryColorSet('Pre3')};
    registry->addColorGroup(kWindowColorGroup, 0).addColorID(kWindowBackgroundColor);
    for (CColorSet* preset : presets)
        preset->setColor(kWindowColorGroup, kWindowBackgroundColor,
                CColor(CColor::kKindRGB, 0.5656F, 0.5656F, 0.5656F, 1.0F));
    CAudioWaveformChannelGUIElement::registerColors(registry.get(), 1, *presets[0], *presets[1], *presets[2]);
    QFAudioWaveformOverviewView::setColorRegistry(registry.get());
    QFAudioWaveformView::setColorRegistry(registry.get());
    return registry;
}

} // namespace

SRNAppDelegate::SRNAppDelegate() = default;

void SRNAppDelegate::registerSessionFileExtensions()
{
    CAudioConvertSession::setSessionFileExtension(CString(SApplicationConstants::kConvertSessionFileExtension));
    CAudioEditSession::sFileExtension = CString(SApplicationConstants::kEditSessionFileExtension);
    CSearchSession::setSessionFileExtension(CString(SApplicationConstants::kSearchSessionFileExtension));
    for (const char* extension : SApplicationConstants::kLegacyConvertSessionFileExtensions)
        CAudioConvertSession::addLegacySessionFileExtension(CString(extension));
    for (const char* extension : SApplicationConstants::kLegacyEditSessionFileExtensions)
        CAudioEditSession::addLegacySessionFileExtension(CString(extension));
    for (const char* extension : SApplicationConstants::kLegacySearchSessionFileExtensions)
        CSearchSession::addLegacySessionFileExtension(CString(extension));
    CRecentItemsRegistry::registerCategory(kRecentSessionsCategory, CString::mEmpty);
}

SRNAppDelegate::~SRNAppDelegate()
{
    // The views draw with the registry the launch made; it goes with the delegate.
    if (mColorRegistry == nullptr)
        return;
    QFAudioWaveformOverviewView::setColorRegistry(nullptr);
    QFAudioWaveformView::setColorRegistry(nullptr);
    CAudioWaveformChannelGUIElement::forgetColorRegistry(mColorRegistry.get());
}

void SRNAppDelegate::applicationDidFinishLaunching()
{
    // Every crash report carries this run's log: there is always one by now.
    if (!CLogServices::getLogFile().hasValue())
        CLogServices::logFatalError(kAssertFailedError, __FILE__, __func__, __LINE__);
    CrashReporterSupport::setupWithDSN(CString::mEmpty,
            CLogServices::getLogFile()->getFile().getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX));

    mColorRegistry = sMakeColorRegistry();
    finishLaunchingWithColorRegistry(mColorRegistry.get());
    registerSessionFileExtensions();
    if (!showLicenseAgreement()) {
        quitMainLoop();
        return;
    }
    startupCompletion();
}

void SRNAppDelegate::startupCompletion()
{
    // Before any window asks for its columns or searches them.
    sSetupMetadata();
    std::vector<std::unique_ptr<CThreadX>> actions;
    actions.push_back(std::make_unique<CAudioPluginRegistryFindPluginsThread>(CThreadX::kFlagPostEvents, nullptr));
    actions.push_back(std::make_unique<CDatabaseStartLoadingLocalDatabaseThread>());
    showSplashScreenWithActions(std::move(actions));
    // A signal that ended the run ends the splash too; nothing more is shown then.
    if (isTerminating())
        return;
    setupCheckForUpdateWithApplicationName(CString(kUpdateApplicationName));
    showPluginManager();
    startupInstallFinderContextualMenuPlugin();

    if (CDatabase::getMediaAssetLibraryCount() == 0) {
        CLogServices::logMessage(CString("Displaying what to do dialog..."));
        unsigned int answer = runEmptyDatabasePrompt();
        if (isTerminating())
            return;
        actOnEmptyDatabaseAnswer(answer);
    }
    makeAboutWindowController();
    setApplicationStartupIsComplete(true);
    if (!handlePendingActions())
        createSearchWindowControllerWithFileOrNil(nullptr);
    CDatabaseUI::setup();
}

unsigned int SRNAppDelegate::runEmptyDatabasePrompt()
{
    return EmptyDatabaseWindowController::showEmptyDatabaseWindowControllerWithWindowNibName(
            QStringLiteral("EmptyDatabaseWindow"));
}

bool SRNAppDelegate::showLicenseAgreement()
{
    return TextDisplayWindowController::showLicenseAgreement();
}

void SRNAppDelegate::actOnEmptyDatabaseAnswer(unsigned int answer)
{
    unsigned int choice = std::min(answer, (unsigned int) EmptyDatabaseWindowController::kSkipImport);
    CLogServices::logMessage(CString(kEmptyDatabaseAnswerLines[choice]));
    switch (choice) {
        case EmptyDatabaseWindowController::kImportFolders:
            databaseImportFoldersFiles();
            break;
        case EmptyDatabaseWindowController::kImportFromCD:
            databaseImportFromCD();
            break;
        case EmptyDatabaseWindowController::kImportDatabase:
            databaseImportDatabase();
            break;
        case EmptyDatabaseWindowController::kImportITunesLibrary:
            databaseImportITunesLibrary();
            break;
        default:
            break;
    }
}

void SRNAppDelegate::databaseImportFromCD()
{
    CFileX file = gUntitledFile;
    if (!CDatabaseUI::askForCDTextFile(file))
        return;
    if (!CDatabase::importCDMetadataFile(file))
        return;
    if (!haveASearchWindowController())
        createSearchWindowControllerWithFileOrNil(nullptr);
    if (CDatabase::getMediaAssets().getCount() != 0)
        databaseContinueRippingFromCD();
}

void SRNAppDelegate::databaseContinueRippingFromCD()
{
    CDatabaseUI::continueCDRipping();
}

void SRNAppDelegate::setUpMainMenu()
{
    QFAppDelegate::setUpMainMenu();
    setUpCDMenuItems();
    setUpHelpMenuItems();
}

// Beside the other imports, before the database's metadata import and export.
void SRNAppDelegate::setUpCDMenuItems()
{
    QMenu* menu = getDatabaseMenu();
    QAction* separator = sFirstSeparator(*menu);
    addCommandMenuItem(*menu, separator, "databaseImportFromCD:", sGetString("databaseImportFromCDMenuItemTitle"),
                       [this] { databaseImportFromCD(); });
    addCommandMenuItem(*menu, separator, "databaseContinueRippingFromCD:",
                       sGetString("databaseContinueRippingFromCDMenuItemTitle"),
                       [this] { databaseContinueRippingFromCD(); });
}

// The product's pages first, above the maker's.
void SRNAppDelegate::setUpHelpMenuItems()
{
    QMenu* menu = getHelpMenu();
    QAction* first = menu->actions().value(0);
    addCommandMenuItem(*menu, first, "viewUsersGuide:", sGetString("viewUsersGuideMenuItemTitle"),
                       [this] { viewUsersGuide(); });
    addCommandMenuItem(*menu, first, "viewWhatsNew:", sGetString("viewWhatsNewMenuItemTitle"),
                       [this] { viewWhatsNew(); });
    menu->insertSeparator(first);
}

bool SRNAppDelegate::validateMenuItem(QAction& item)
{
    if (item.objectName() == QLatin1String("databaseContinueRippingFromCD:"))
        return CDatabase::getMediaAssets().getCount() != 0;
    return QFAppDelegate::validateMenuItem(item);
}

void SRNAppDelegate::menuNeedsUpdate(QMenu& menu)
{
    if (&menu == getApplicationMenu())
        updateCheckForUpdateMenuItems();
    else
        QFAppDelegate::menuNeedsUpdate(menu);
}

void SRNAppDelegate::viewUsersGuide()
{
    (void) openWebPage(gUsersGuideAddress);
}

void SRNAppDelegate::viewWhatsNew()
{
    (void) openWebPage(gWhatsNewAddress);
}

bool SRNAppDelegate::applicationOpenUntitledFile()
{
    if (!applicationStartupIsComplete())
        return false;

    createSearchWindowControllerWithFileOrNil(nullptr);
    return true;
}

UInt32 SRNAppDelegate::filesActionForOpenFilesModifierFlags(UInt32 modifierFlags) const
{
    bool option = (modifierFlags & KeyMap::kOptionKeyMask) != 0;
    bool command = (modifierFlags & KeyMap::kCommandKeyMask) != 0;
    if (command)
        return option ? kActionRapidConvertShowSettings : kActionRapidConvertStoredSettings;

    return option ? kActionImportToNewConvertSession : kActionImportToExistingConvertSession;
}

UInt32 SRNAppDelegate::filesActionForInitiateProcessingCommandString(const CString& command,
        const TOptional<CString>& parameterString, const TOptional<CData>& parameterData) const
{
    std::string text(command.getCString());
    for (const SCommandAction& entry : kCommandActions)
        if (text == entry.mCommand)
            return entry.mAction;
    for (const char* settingsCommand : kSettingsCommands)
        if (text == settingsCommand)
            return (parameterString.hasValue() || parameterData.hasValue()) ? kActionRapidConvertGivenSettings
                                                                            : kActionRapidConvertShowSettings;

    return kActionNone;
}

namespace {

// The product's icon in the reporting alerts, from before the program's entry on.
const bool sIsAlertIconNameSet = [] {
    sSetAlertIconName(CString("SRN.png"));
    return true;
}();

} // namespace
