/*
 * Builds the copy settings pane in code and keeps its controls in step with a settings object that
 * it only borrows. A click or a pop-up choice runs settingChanged, which reads the controls into
 * the settings, shows them again through updateUI and then calls the listener. A destination takes
 * another path, from the path control or the open panel into setDestinationFolder, which stores
 * and remembers it without calling the listener. The view exists before setup binds the settings,
 * so the handlers return early until then. Callbacks that may come late reach the pane through a
 * weak pointer to mBridgeTarget, which the destructor drops.
 */
#include "MediaAssetCopierSettingsViewController.h"

#include "CData.h"
#include "CEvent.h"
#include "CMediaAssetCopierSettings.h"
#include "CNamingOptionsRegistry.h"
#include "COpenWithApplicationsRegistry.h"
#include "CPreferences.h"
#include "FilePanels.h"
#include "LayoutViews.h"
#include "PaneTexts.h"
#include "SettingsPanePopUps.h"
#include "StringsTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(
            CString(MediaAssetCopierSettingsViewController::kStringsTable), CString(key)));
}

} // namespace

// The bridge and the path control hold the pane weakly through this.
struct MediaAssetCopierSettingsViewController::SBridgeTarget
        : SettingsPanePopUps::TBridgeTarget<MediaAssetCopierSettingsViewController> {
    using TBridgeTarget::TBridgeTarget;
};

// The bridge is built from mBridgeTarget, and members are initialized in the order the class
// declares them, so mBridgeTarget must stay declared before mEventHandlerBridge.
MediaAssetCopierSettingsViewController::MediaAssetCopierSettingsViewController() :
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(mBridgeTarget))
{
    SettingsPanePopUps::registerForPopUpEvents(*mEventHandlerBridge);
    buildView();
    // updateUI only selects an application, so the list must be filled here once; later refills
    // come with the event. The naming pop-up needs no fill here, because updateUI refills it each
    // time.
    reloadOpenWithApplicationPopUpButton();
    // The path control keeps the callback, so it gets a weak pointer: a strong one would keep the
    // target alive after the destructor has let go of it, and a late path would reach a dead pane.
    std::weak_ptr<SBridgeTarget> pane = mBridgeTarget;
    mDestinationPathControl->urlUpdatedProc = [pane](const std::string& path) {
        if (std::shared_ptr<SBridgeTarget> target = pane.lock())
            target->mController.setDestinationFolder(
                    CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0)), true);
    };
}

MediaAssetCopierSettingsViewController::~MediaAssetCopierSettingsViewController()
{
    // Unregistering needs the bridge's address, so it comes before the bridge is released. The
    // target goes before the view, so a callback from the path control during deletion finds an
    // expired pointer and does nothing.
    CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    mBridgeTarget.reset();
    // mView is a QPointer: if the host's parent widget has already deleted the view, it reads null
    // and this delete does nothing. The controls are children of the view and go with it.
    delete mView.data();
}

// Column 0 holds titles, column 1 takes the spare width and column 2 holds the button; the empty
// row 5 takes the spare height. The control members are plain pointers, valid only as long as
// mView lives.
void MediaAssetCopierSettingsViewController::buildView()
{
    mView = new QWidget();
    mView->setObjectName("MediaAssetCopierSettingsView");
    auto* layout = new QGridLayout(mView);
    layout->addWidget(new QLabel(sLocalized("destinationTitle"), mView), 0, 0);
    mDestinationPathControl = new QFPathControl(mView);
    mDestinationPathControl->setObjectName("destinationPathControl");
    layout->addWidget(mDestinationPathControl, 0, 1);
    mSetDestinationButton = new QPushButton(sLocalized("setDestinationButtonTitle"), mView);
    mSetDestinationButton->setObjectName("setDestinationButton");
    layout->addWidget(mSetDestinationButton, 0, 2);
    mRetainOriginalFolderStructureCheckBox = new QCheckBox(sLocalized("retainFolderStructureTitle"), mView);
    mRetainOriginalFolderStructureCheckBox->setObjectName("retainOriginalFolderStructureCheckBox");
    layout->addWidget(mRetainOriginalFolderStructureCheckBox, 1, 1, 1, 2);
    layout->addWidget(new QLabel(sLocalized("namingTitle"), mView), 2, 0);
    mNamingOptionPopUpButton = new QComboBox(mView);
    mNamingOptionPopUpButton->setObjectName("namingOptionPopUpButton");
    // The width follows the minimum length of 24 characters instead of the longest item, so a long
    // naming option cannot widen the pane.
    mNamingOptionPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mNamingOptionPopUpButton->setMinimumContentsLength(24);
    layout->addWidget(mNamingOptionPopUpButton, 2, 1, 1, 2);
    mLimitFilenameLengthCheckBox = new QCheckBox(sLocalized("limitFilenameLengthTitle"), mView);
    mLimitFilenameLengthCheckBox->setObjectName("limitFilenameLengthCheckBox");
    layout->addWidget(mLimitFilenameLengthCheckBox, 3, 1, 1, 2);
    mOpenWithCheckBox = new QCheckBox(sLocalized("openWithTitle"), mView);
    mOpenWithCheckBox->setObjectName("openWithCheckBox");
    layout->addWidget(mOpenWithCheckBox, 4, 0);
    mOpenWithPopUpButton = new QComboBox(mView);
    mOpenWithPopUpButton->setObjectName("openWithPopUpButton");
    mOpenWithPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    mOpenWithPopUpButton->setMinimumContentsLength(24);
    layout->addWidget(mOpenWithPopUpButton, 4, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);

    // QCheckBox emits clicked for the user's clicks but not for setChecked, so updateUI can set
    // the boxes without running settingChanged again. With mView as the context the connections
    // end with the view.
    for (QCheckBox* box : {mRetainOriginalFolderStructureCheckBox, mLimitFilenameLengthCheckBox, mOpenWithCheckBox})
        QObject::connect(box, &QCheckBox::clicked, mView, [this] { settingChanged(); });
    // For the same reason this uses activated, which a change of index made by code does not emit.
    for (QComboBox* popUp : {mNamingOptionPopUpButton, mOpenWithPopUpButton})
        QObject::connect(popUp, &QComboBox::activated, mView, [this] { settingChanged(); });
    QObject::connect(mSetDestinationButton, &QPushButton::clicked, mView, [this] { setDestination(); });
}

// The settings must not be null, since they are used at once. A restored folder is assigned
// directly and not through setDestinationFolder, so restoring writes nothing back to the
// preferences.
void MediaAssetCopierSettingsViewController::setup(CMediaAssetCopierSettings* settings,
                                                   const SPref& lastDestinationPref,
                                                   const SPref& legacyLastDestinationPref)
{
    mSettings = settings;
    // Kept as an own copy, because setDestinationFolder writes to this preference long after setup
    // has returned.
    mLastDestinationPref = std::make_unique<SPref>(lastDestinationPref);
    CData bookmark = CPreferences::getData(lastDestinationPref, CString::mEmpty);
    if (!bookmark.isEmpty()) {
        CFolderX folder(CURLCFImplementation::getFilesystemURLFromBookmarkData(bookmark, false));
        // A bookmark whose folder is gone leaves the destination that the settings already had.
        if (folder.doesExist())
            mSettings->mDestFolder = folder;
    }
    // The older record counts only when there is still no existing folder. With an empty bookmark
    // and settings that already name an existing folder, the alias is not read at all.
    if (!mSettings->mDestFolder.doesExist()) {
        CData alias = CPreferences::getData(legacyLastDestinationPref, CString::mEmpty);
        if (!alias.isEmpty()) {
            CFolderX folder(CURLCFImplementation::getFilesystemURLFromAliasData(alias, false));
            if (folder.doesExist())
                mSettings->mDestFolder = folder;
        }
    }
    updateUI();
}

// Stores the folder without refreshing the controls, so a caller whose path control still shows
// the old folder must call updateUI itself. With remember false, or before setup has given a
// preference, the folder lives only in the settings.
void MediaAssetCopierSettingsViewController::setDestinationFolder(const CFolderX& folder, bool remember)
{
    if (mSettings == nullptr)
        return;

    mSettings->mDestFolder = folder;
    if (remember && (mLastDestinationPref != nullptr))
        CPreferences::set(*mLastDestinationPref, folder.getURL().getFilesystemBookmarkData());
}

void MediaAssetCopierSettingsViewController::setDestination()
{
    if (mSettings == nullptr)
        return;

    SFilePanelRequest request = SettingsPanePopUps::makeDestinationPanelRequest(kStringsTable, mSettings->mDestFolder);
    // The pane may be gone by the time the panel is answered, so the callback holds it weakly.
    std::weak_ptr<SBridgeTarget> pane = mBridgeTarget;
    FilePanels::getCurrent().beginOpenPanel(request, mView->window(),
            [pane](bool isOK, const std::vector<std::string>& paths) {
                std::shared_ptr<SBridgeTarget> target = pane.lock();
                // A cancelled panel or an empty list of paths leaves both the settings and the
                // preference alone.
                if ((target == nullptr) || !isOK || paths.empty())
                    return;
                target->mController.setDestinationFolder(
                        CFolderX(CURLCFImplementation(CString(paths.front().c_str()), true, 0)), true);
                target->mController.updateUI();
            });
}

// Reads all five controls whichever of them was used, so one handler serves them all. The
// destination is left out because it has its own path through setDestinationFolder.
void MediaAssetCopierSettingsViewController::settingChanged()
{
    if (mSettings == nullptr)
        return;

    mSettings->mRetainStructure = mRetainOriginalFolderStructureCheckBox->isChecked();
    mSettings->mNamingOption = SettingsPanePopUps::getSelectedNamingOption(*mNamingOptionPopUpButton,
                                                                           mSettings->mNamingOption);
    mSettings->mLimitFilenameLength = mLimitFilenameLengthCheckBox->isChecked();
    mSettings->mOpenWithEnabled = mOpenWithCheckBox->isChecked();
    mSettings->mOpenWithApp = SettingsPanePopUps::getSelectedOpenWithApplication(*mOpenWithPopUpButton,
                                                                                 mSettings->mOpenWithApp);
    // The controls are refreshed before the listener is called, so it finds the pane and the
    // settings in agreement.
    updateUI();
    if (mListener != nullptr)
        mListener->mediaAssetCopierSettingsViewController(*this);
}

// Pushes the settings into the controls and must be called after the settings are changed from
// outside. It does not refill the open-with list, only selects in it.
void MediaAssetCopierSettingsViewController::updateUI()
{
    if (mSettings == nullptr)
        return;

    mDestinationPathControl->setPath(mSettings->mDestFolder.getPath().getCString().getBytes());
    mRetainOriginalFolderStructureCheckBox->setChecked(mSettings->mRetainStructure);
    mLimitFilenameLengthCheckBox->setChecked(mSettings->mLimitFilenameLength);
    mOpenWithCheckBox->setChecked(mSettings->mOpenWithEnabled);
    updateNamingOptionPopUpButton();
    SettingsPanePopUps::selectOpenWithApplication(*mOpenWithPopUpButton, mSettings->mOpenWithApp);
}

// Can run before setup, because naming events are listened for from the constructor on; option 0
// stands in until there are settings.
void MediaAssetCopierSettingsViewController::updateNamingOptionPopUpButton()
{
    SettingsPanePopUps::reloadNamingOptionPopUp(*mNamingOptionPopUpButton, kStringsTable,
                                                (mSettings != nullptr) ? mSettings->mNamingOption : 0);
}

CString MediaAssetCopierSettingsViewController::getOpenWithApplicationTitle(const CFolderX& application)
{
    return SettingsPanePopUps::getOpenWithApplicationTitle(application);
}

void MediaAssetCopierSettingsViewController::reloadOpenWithApplicationPopUpButton()
{
    SettingsPanePopUps::reloadOpenWithApplicationPopUp(*mOpenWithPopUpButton, *mOpenWithCheckBox, kStringsTable);
}

// Returns 0 for the two events it handles and kNotHandledError for others, so the sender can tell
// them apart.
SError MediaAssetCopierSettingsViewController::handleEvent(const CEvent& event)
{
    switch (event.getClassAndKind()) {
        case SettingsPanePopUps::kNamingOptionsChangedEvent:
            updateNamingOptionPopUpButton();
            return 0;
        case SettingsPanePopUps::kOpenWithApplicationAddedEvent:
            reloadOpenWithApplicationPopUpButton();
            // The list has just gained an application to choose, so both controls are enabled
            // outright.
            mOpenWithCheckBox->setEnabled(true);
            mOpenWithPopUpButton->setEnabled(true);
            return 0;
        default:
            return CEvent::kNotHandledError;
    }
}
