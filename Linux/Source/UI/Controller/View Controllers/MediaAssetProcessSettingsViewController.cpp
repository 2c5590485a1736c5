/*
 * Builds the tabbed pane for the processing settings and keeps its controls in step with one
 * borrowed CMediaAssetProcessSettings. The connected handlers follow a common path: read the
 * controls of a tab into the settings, refresh the pane with updateUI and send the listener an
 * item that tells what kind of thing changed. The format chooser, the pipeline list and the
 * metadata outline are given the addresses of parts of the settings and report back through
 * listener methods. Option windows are run modally and write to the settings only when confirmed.
 * The constructor builds everything without settings, so setup must come before the pane can edit
 * anything.
 */
#include "MediaAssetProcessSettingsViewController.h"

#include "CDictionaryX.h"
#include "CEvent.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileRegistry.h"
#include "CQFMetadataRegistry.h"
#include "ExportLoopsSettingsWindow.h"
#include "ExportRegionsSettingsWindow.h"
#include "ExportSpecifiedPortionSettingsWindow.h"
#include "ExtendAudioToKeepTailsSettingsWindow.h"
#include "FilePanels.h"
#include "ForceSampleRateSettingsWindow.h"
#include "LayoutViews.h"
#include "NormalizeSettingsWindow.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "QFMetadataOutlineView.h"
#include "QFSplitView.h"
#include "SettingsControlGroups.h"
#include "SettingsPanePopUps.h"
#include "StringsTable.h"
#include "WindowAdditions.h"
#include "WidgetNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using WidgetNames::named;

namespace {

// The dithering pop-up's items, by index.
const UInt32 kDitheringOptions[] = {0, 'POW1', 'POW2', 'POW3'};

// getUISettings writes under these keys and setUISettings reads them, so changing one of the
// strings cuts off display states stored earlier.
const CString sTabSelectedKey("tabSelected");
const CString sFileFormatUIHelperKey("fileFormatUIHelper");
const CString sMetadataOutlineViewKey("metadataOutlineView");

// The metadata outline's value sources: the file formats' families, with the libraries' (option) too.
constexpr UInt32 kMetadataFileFamilies = 17;
// Used when setup gets kOptionLibraryMetadata.
constexpr UInt32 kMetadataFileAndLibraryFamilies = 145;
// The metadata options of produced metadata.
constexpr UInt32 kProduceMetadata = 3;
// The plug-in store takes drags and edits on double-click.
constexpr UInt64 kPluginStoreOptions = 3;
// Each plug-in list as it is made.
constexpr QSize kPluginListSize(200, 220);

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(
            CString(MediaAssetProcessSettingsViewController::kStringsTable), CString(key)));
}

// Like the helpers below, it makes the widget without a parent; adding it to a page's layout gives
// it to the page, which then owns it.
QCheckBox* sCheckBox(const char* titleKey, const char* name)
{
    return named(new QCheckBox(sLocalized(titleKey)), name);
}

QPushButton* sButton(const char* titleKey, const char* name)
{
    return named(new QPushButton(sLocalized(titleKey)), name);
}

// The order of itemKeys fixes the item indexes, which the audio tab uses as stored values or as
// positions in a table. The width follows 20 characters and not the longest item.
QComboBox* sPopUp(const char* name, std::initializer_list<const char*> itemKeys = {})
{
    auto* popUp = named(new QComboBox(), name);
    popUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    popUp->setMinimumContentsLength(20);
    for (const char* key : itemKeys)
        popUp->addItem(sLocalized(key));
    return popUp;
}

// Radio buttons of a matrix: ids are rows. They are laid out by the caller.
QButtonGroup* sMatrix(QWidget* owner, const char* name, std::initializer_list<const char*> rowKeys)
{
    auto* matrix = new QButtonGroup(owner);
    matrix->setObjectName(QString::fromLatin1(name));
    int row = 0;
    for (const char* key : rowKeys) {
        auto* button = new QRadioButton(sLocalized(key));
        // The name ends in the row number, counted from 0: in the portion matrix the regions
        // button becomes "portionExportSelectionMatrixRow2".
        button->setObjectName(QStringLiteral("%1Row%2").arg(QString::fromLatin1(name)).arg(row));
        matrix->addButton(button, row++);
    }
    return matrix;
}

CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

QLabel* sLabel(const char* titleKey)
{
    return new QLabel(sLocalized(titleKey));
}

} // namespace

// The bridge and the path control hold the pane weakly through this.
struct MediaAssetProcessSettingsViewController::SBridgeTarget
        : SettingsPanePopUps::TBridgeTarget<MediaAssetProcessSettingsViewController> {
    using TBridgeTarget::TBridgeTarget;
};

// The format helper has to exist before buildView, because the audio tab hands it its controls.
// Events are registered for last, when the widgets and active pointers that handleEvent uses are
// in place.
MediaAssetProcessSettingsViewController::MediaAssetProcessSettingsViewController() :
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mAudioProMediaFileFormatUIHelper(std::make_unique<MediaFileFormatUIHelper>())
{
    buildView();
    mPresetsViewController->reloadPresetPopUpButton();
    // The shared methods work through these active pointers instead of naming a tab's control.
    // They must be set before reloadOpenWithApplicationPopUpButton, which dereferences two of
    // them.
    mActiveMediaFileFormatUIHelper = mAudioProMediaFileFormatUIHelper.get();
    mActiveNamingOptionPopUpButton = mPortionNamingOptionPopUpButton;
    mActiveOpenWithCheckBox = mGeneralProOpenWithCheckBox;
    mActiveOpenWithApplicationPopUpButton = mGeneralProOpenWithPopUpButton;
    reloadOpenWithApplicationPopUpButton();
    // Chosen before the signal is connected, so the starting tab is not taken for a change of the
    // display state.
    mMainTabView->setCurrentWidget(NSTabViewAdditions::tabViewItemForIdentifier(*mMainTabView, "audioPro"));
    QObject::connect(mMainTabView, &QTabWidget::currentChanged, mView, [this] { tabViewDidSelectTabViewItem(); });

    // Side by side, each list no narrower than it is made.
    mPluginsSplitView->setHorizontal(false);
    for (int position = 0; position < mPluginsSplitView->getSubviewCount(); position++)
        mPluginsSplitView->getSubviewAtPosition(position)->setMinDimension(kPluginListSize.width(), 0.0);
    mPluginsPluginsOutlineView->setupAsPluginStoreWithOptions(kPluginStoreOptions);

    // The path control keeps this callback, so it holds the pane weakly; once the destructor has
    // dropped the target, a late path is ignored.
    std::weak_ptr<SBridgeTarget> pane = mBridgeTarget;
    mGeneralProDestinationPathControl->urlUpdatedProc = [pane](const std::string& path) {
        std::shared_ptr<SBridgeTarget> target = pane.lock();
        if ((target == nullptr) || (target->mController.mSettings == nullptr))
            return;
        // A path given in the control means the chosen folder, so the destination option moves to
        // row 1 as well. It is set before setDestinationFolder, which refreshes the pane and tells
        // the listener.
        target->mController.mSettings->mDestFolderOption = 1;
        target->mController.setDestinationFolder(path);
    };
    connectActions();

    // Stays off until setSelectedMediaAssets reports exactly one asset.
    mMetadataCopyFromSelectionButton->setEnabled(false);
    mMetadataMetadataOutlineView->setShowContextualMenu(true);

    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(mBridgeTarget);
    SettingsPanePopUps::registerForPopUpEvents(*mEventHandlerBridge);
}

MediaAssetProcessSettingsViewController::~MediaAssetProcessSettingsViewController()
{
    // The bridge is unregistered while its address is still valid and then released. Dropping the
    // target next makes the weak pointers held by the path control and an open panel expire.
    CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    mBridgeTarget.reset();
    // Nothing the widgets do as they go reaches the pane.
    mAudioProMediaFileFormatUIHelper->setListener(nullptr);
    // The presets controller's widgets are children of the view, but the controller itself has no
    // parent. Ending it first cuts its connections before those widgets are deleted.
    mPresetsViewController.reset();
    // Does nothing if the host's parent widget has already deleted the view, because the QPointer
    // is null by then.
    delete mView.data();
}

void MediaAssetProcessSettingsViewController::buildView()
{
    mView = new QWidget();
    mView->setObjectName("MediaAssetProcessSettingsView");
    auto* layout = new QVBoxLayout(mView);

    mPresetsViewController = std::make_unique<MediaAssetProcessPresetsViewController>(mView);
    mPresetsViewController->setListener(this);
    mPresetsViewController->getPresetActionPopUpButton()->setText(sLocalized("presetActionButtonTitle"));
    auto* presetRow = new QHBoxLayout();
    presetRow->addWidget(sLabel("presetTitle"));
    presetRow->addWidget(mPresetsViewController->getPresetPopUpButton(), 1);
    presetRow->addWidget(mPresetsViewController->getPresetActionPopUpButton());
    layout->addLayout(presetRow);

    mMainTabView = named(new QFTabView(mView), "mainTabView");
    const char* titleKeys[] = {"generalTabTitle", "portionTabTitle", "audioTabTitle", "pluginsTabTitle",
                               "metadataTabTitle"};
    // The pages, their title keys and kTabIdentifiers are matched by position, so a new or moved
    // tab must change in all three. getUISettings stores the tab by position too, so a new order
    // also changes what a stored number selects.
    QWidget* pages[] = {buildGeneralTab(), buildPortionTab(), buildAudioTab(), buildPluginsTab(), buildMetadataTab()};
    for (size_t index = 0; index < std::size(pages); index++) {
        pages[index]->setObjectName(QString::fromLatin1(kTabIdentifiers[index]));
        mMainTabView->addTab(pages[index], sLocalized(titleKeys[index]));
    }
    layout->addWidget(mMainTabView, 1);
}

QWidget* MediaAssetProcessSettingsViewController::buildGeneralTab()
{
    auto* page = new QWidget();
    auto* layout = new QGridLayout(page);
    // The row numbers are the values of mDestFolderOption: 0 next to the source, 1 the chosen
    // folder. The rows must keep this order.
    mGeneralProDestinationMatrix = sMatrix(page, "generalProDestinationMatrix",
                                           {"destinationNextToSourceTitle", "destinationFolderTitle"});
    layout->addWidget(sLabel("destinationTitle"), 0, 0);
    layout->addWidget(mGeneralProDestinationMatrix->button(0), 0, 1, 1, 2);
    layout->addWidget(mGeneralProDestinationMatrix->button(1), 1, 1, 1, 2);
    mGeneralProDestinationPathControl = named(new QFPathControl(), "generalProDestinationPathControl");
    layout->addWidget(mGeneralProDestinationPathControl, 2, 1);
    mGeneralProDestinationSetPathButton = sButton("setDestinationButtonTitle", "generalProDestinationSetPathButton");
    layout->addWidget(mGeneralProDestinationSetPathButton, 2, 2);
    mGeneralProRetainOriginalFolderStructureCheckBox =
            sCheckBox("retainFolderStructureTitle", "generalProRetainOriginalFolderStructureCheckBox");
    layout->addWidget(mGeneralProRetainOriginalFolderStructureCheckBox, 3, 1, 1, 2);
    mGeneralProOpenWithCheckBox = sCheckBox("openWithTitle", "generalProOpenWithCheckBox");
    layout->addWidget(mGeneralProOpenWithCheckBox, 4, 0);
    mGeneralProOpenWithPopUpButton = sPopUp("generalProOpenWithPopUpButton");
    layout->addWidget(mGeneralProOpenWithPopUpButton, 4, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);
    return page;
}

QWidget* MediaAssetProcessSettingsViewController::buildPortionTab()
{
    auto* page = new QWidget();
    auto* layout = new QGridLayout(page);
    // The rows are the values of mExportPortionOption: 0 entire, 1 specified portion, 2 regions, 3
    // loops. updatePortionUI tests these numbers, so the order here is part of the stored
    // settings.
    mPortionExportSelectionMatrix = sMatrix(page, "portionExportSelectionMatrix",
            {"exportEntireTitle", "exportSpecifiedPortionTitle", "exportRegionsTitle", "exportLoopsTitle"});
    layout->addWidget(sLabel("exportTitle"), 0, 0);
    for (int row = 0; row < 4; row++)
        layout->addWidget(mPortionExportSelectionMatrix->button(row), row, 1);
    mPortionExportSpecifiedPortionSettingsButton =
            sButton("optionsButtonTitle", "portionExportSpecifiedPortionSettingsButton");
    mPortionExportRegionsSettingsButton = sButton("optionsButtonTitle", "portionExportRegionsSettingsButton");
    mPortionExportLoopsSettingsButton = sButton("optionsButtonTitle", "portionExportLoopsSettingsButton");
    // The options buttons stand beside rows 1 to 3, the choices they belong to; exporting the
    // entire file has no options.
    layout->addWidget(mPortionExportSpecifiedPortionSettingsButton, 1, 2);
    layout->addWidget(mPortionExportRegionsSettingsButton, 2, 2);
    layout->addWidget(mPortionExportLoopsSettingsButton, 3, 2);
    layout->addWidget(sLabel("namingTitle"), 4, 0);
    mPortionNamingOptionPopUpButton = sPopUp("portionNamingOptionPopUpButton");
    layout->addWidget(mPortionNamingOptionPopUpButton, 4, 1, 1, 2);
    mPortionLimitFilenameLengthCheckBox =
            sCheckBox("limitFilenameLengthTitle", "portionLimitFilenameLengthCheckBox");
    layout->addWidget(mPortionLimitFilenameLengthCheckBox, 5, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);
    return page;
}

QWidget* MediaAssetProcessSettingsViewController::buildAudioTab()
{
    auto* page = new QWidget();
    auto* layout = new QGridLayout(page);
    // The format controls are handed to the helper, which runs them; the pane keeps no members for
    // them and hears of changes as the helper's listener.
    MediaFileFormatUIHelper& chooser = *mAudioProMediaFileFormatUIHelper;
    const char* chooserKeys[] = {"fileTypeTitle", "codecTitle", "bitDepthTitle", "sampleRateTitle", "channelsTitle"};
    const char* chooserNames[] = {"audioProFileTypePopUpButton", "audioProCodecPopUpButton",
                                  "audioProBitDepthPopUpButton", "audioProSampleRatePopUpButton",
                                  "audioProChannelsPopUpButton"};
    // Filled by row, so the setters below depend on the order of the two arrays above: index 0 is
    // the file type and index 3 the sample rate.
    PopUpButton* chooserPopUps[5];
    for (int row = 0; row < 5; row++) {
        chooserPopUps[row] = named(new PopUpButton(), chooserNames[row]);
        layout->addWidget(sLabel(chooserKeys[row]), row, 0);
        layout->addWidget(chooserPopUps[row], row, 1);
    }
    chooser.setFileTypePopUpButton(chooserPopUps[0]);
    chooser.setCodecPopUpButton(chooserPopUps[1]);
    chooser.setBitDepthPopUpButton(chooserPopUps[2]);
    chooser.setSampleRatePopUpButton(chooserPopUps[3]);
    chooser.setChannelsPopUpButton(chooserPopUps[4]);
    QPushButton* fileTypeSettings = sButton("settingsButtonTitle", "audioProFileTypeSettingsButton");
    QPushButton* codecSettings = sButton("settingsButtonTitle", "audioProCodecSettingsButton");
    auto* note = named(new QLabel(), "audioProSampleRateTextField");
    layout->addWidget(fileTypeSettings, 0, 2);
    layout->addWidget(codecSettings, 1, 2);
    layout->addWidget(note, 3, 2);
    chooser.setFileTypeSettingsButton(fileTypeSettings);
    chooser.setCodecSettingsButton(codecSettings);
    chooser.setSampleRateTextField(note);
    chooser.setListener(this);

    layout->addWidget(sLabel("fileLayoutTitle"), 5, 0);
    // The item index is stored as mSplitAudioFileOption: 0 interleaved, 1 split, 2 as the source.
    // updateAudioUI tests for 1 and shows 0 while video is kept, so new items belong at the end.
    mAudioProFormatPopUpButton = sPopUp("audioProFormatPopUpButton",
            {"fileLayoutInterleaved", "fileLayoutSplit", "fileLayoutAsSource"});
    layout->addWidget(mAudioProFormatPopUpButton, 5, 1);
    // The treatment stands beside the format, so that the page is only as tall as the format's rows.
    constexpr int kTreatmentColumn = 4;
    mAudioProNormalizeCheckBox = sCheckBox("normalizeTitle", "audioProNormalizeCheckBox");
    mAudioProNormalizeSettingsButton = sButton("optionsButtonTitle", "audioProNormalizeSettingsButton");
    layout->addWidget(mAudioProNormalizeCheckBox, 0, kTreatmentColumn, 1, 2);
    layout->addWidget(mAudioProNormalizeSettingsButton, 0, kTreatmentColumn + 2);
    mAudioProRetainVideoTracksCheckBox = sCheckBox("retainVideoTracksTitle", "audioProRetainVideoTracksCheckBox");
    layout->addWidget(mAudioProRetainVideoTracksCheckBox, 1, kTreatmentColumn, 1, 2);
    mAudioProForceSampleRateCheckBox = sCheckBox("forceSampleRateTitle", "audioProForceSampleRateCheckBox");
    mAudioProForceSampleRateSettingsButton = sButton("optionsButtonTitle", "audioProForceSampleRateSettingsButton");
    layout->addWidget(mAudioProForceSampleRateCheckBox, 2, kTreatmentColumn, 1, 2);
    layout->addWidget(mAudioProForceSampleRateSettingsButton, 2, kTreatmentColumn + 2);
    mAudioProDitheringTitleTextField = named(sLabel("ditheringTitle"), "audioProDitheringTitleTextField");
    layout->addWidget(mAudioProDitheringTitleTextField, 3, kTreatmentColumn);
    // These items must match kDitheringOptions one for one, since the index is the only link
    // between them.
    mAudioProDitheringPopUpButton = sPopUp("audioProDitheringPopUpButton",
            {"ditheringNone", "ditheringPOW1", "ditheringPOW2", "ditheringPOW3"});
    layout->addWidget(mAudioProDitheringPopUpButton, 3, kTreatmentColumn + 1, 1, 2);
    // Column 3 holds no widget and serves as the gap between the format and the treatment.
    layout->setColumnMinimumWidth(kTreatmentColumn - 1, 12);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(kTreatmentColumn + 1, 1);
    layout->setRowStretch(6, 1);
    return page;
}

QWidget* MediaAssetProcessSettingsViewController::buildPluginsTab()
{
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    mPluginsSplitView = named(new QFSplitView(), "pluginsSplitView");
    mPluginsPluginsOutlineView = named(new QFAudioPluginsOutlineView(), "pluginsPluginsOutlineView");
    mPluginsPipelineOutlineView = named(new QFAudioPluginsOutlineView(), "pluginsPipelineOutlineView");
    // Only the pipeline list reports to the pane, since it edits the settings; the store is only a
    // source of plug-ins.
    mPluginsPipelineOutlineView->setListener(this);
    // The order sets the positions in the split view: the store first, the pipeline second.
    for (QFAudioPluginsOutlineView* outline : {mPluginsPluginsOutlineView, mPluginsPipelineOutlineView}) {
        outline->setGeometry(QRect(QPoint(0, 0), kPluginListSize));
        mPluginsSplitView->addSubview(outline);
    }
    layout->addWidget(mPluginsSplitView, 1);
    auto* row = new QHBoxLayout();
    mPluginsExtendAudioToKeepTailsCheckBox =
            sCheckBox("extendAudioToKeepTailsTitle", "pluginsExtendAudioToKeepTailsCheckBox");
    mPluginsExtendAudioToKeepTailsSettingsButton =
            sButton("optionsButtonTitle", "pluginsExtendAudioToKeepTailsSettingsButton");
    mPluginsClearPipelineButton = sButton("clearPipelineTitle", "pluginsClearPipelineButton");
    row->addWidget(mPluginsExtendAudioToKeepTailsCheckBox);
    row->addWidget(mPluginsExtendAudioToKeepTailsSettingsButton);
    row->addStretch(1);
    row->addWidget(mPluginsClearPipelineButton);
    layout->addLayout(row);
    return page;
}

QWidget* MediaAssetProcessSettingsViewController::buildMetadataTab()
{
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout();
    mMetadataProduceMetadataCheckBox = sCheckBox("produceMetadataTitle", "metadataProduceMetadataCheckBox");
    mMetadataCopyFromSelectionButton = sButton("copyFromSelectionTitle", "metadataCopyFromSelectionButton");
    row->addWidget(mMetadataProduceMetadataCheckBox);
    row->addStretch(1);
    row->addWidget(mMetadataCopyFromSelectionButton);
    layout->addLayout(row);
    mMetadataMetadataOutlineView = named(new QFMetadataOutlineView(), "metadataMetadataOutlineView");
    mMetadataMetadataOutlineView->setListener(this);
    layout->addWidget(mMetadataMetadataOutlineView, 1);
    return page;
}

// Pairs controls with handlers in tables, one for each kind of signal. A new control needs its
// entry here, or using it changes nothing.
void MediaAssetProcessSettingsViewController::connectActions()
{
    using Self = MediaAssetProcessSettingsViewController;
    using Action = void (Self::*)();
    // Nothing reads the settings before set-up.
    auto action = [this](Action method) {
        // This check is what lets the handlers use mSettings without testing it: a click before
        // setup ends here. A handler called by another way must be sure of the settings itself.
        // The method pointer is captured by value because the lambda outlives this call.
        return [this, method] {
            if (mSettings != nullptr)
                (this->*method)();
        };
    };
    const std::pair<QAbstractButton*, Action> clicks[] = {
            {mGeneralProRetainOriginalFolderStructureCheckBox, &Self::generalProSettingChanged},
            {mGeneralProOpenWithCheckBox, &Self::generalProSettingChanged},
            {mGeneralProDestinationSetPathButton, &Self::generalProSetDestination},
            {mPortionLimitFilenameLengthCheckBox, &Self::portionSettingChanged},
            {mPortionExportSpecifiedPortionSettingsButton, &Self::portionExportSpecifiedPortionSettings},
            {mPortionExportRegionsSettingsButton, &Self::portionExportRegionsSettings},
            {mPortionExportLoopsSettingsButton, &Self::portionExportLoopsSettings},
            {mAudioProNormalizeCheckBox, &Self::audioProSettingChanged},
            {mAudioProNormalizeSettingsButton, &Self::audioProNormalizeSettings},
            {mAudioProRetainVideoTracksCheckBox, &Self::audioProSettingChanged},
            {mAudioProForceSampleRateCheckBox, &Self::audioProSettingChanged},
            {mAudioProForceSampleRateSettingsButton, &Self::audioProForceSampleRateSettings},
            {mPluginsExtendAudioToKeepTailsCheckBox, &Self::pluginsSettingChanged},
            {mPluginsExtendAudioToKeepTailsSettingsButton, &Self::pluginsExtendAudioToKeepTailsSettings},
            {mPluginsClearPipelineButton, &Self::pluginsClearPipeline},
            {mMetadataProduceMetadataCheckBox, &Self::metadataSettingChanged},
            {mMetadataCopyFromSelectionButton, &Self::metadataCopyFromSelection}};
    // clicked, and activated and idClicked below, are not emitted when code sets a state or an
    // index, so updateUI does not start the handlers again. The connections end with mView.
    for (const auto& [button, method] : clicks)
        QObject::connect(button, &QAbstractButton::clicked, mView, action(method));
    const std::pair<QComboBox*, Action> choices[] = {
            {mGeneralProOpenWithPopUpButton, &Self::generalProSettingChanged},
            {mPortionNamingOptionPopUpButton, &Self::portionSettingChanged},
            {mAudioProFormatPopUpButton, &Self::audioProSettingChanged},
            {mAudioProDitheringPopUpButton, &Self::audioProSettingChanged}};
    for (const auto& [popUp, method] : choices)
        QObject::connect(popUp, &QComboBox::activated, mView, action(method));
    const std::pair<QButtonGroup*, Action> matrices[] = {
            {mGeneralProDestinationMatrix, &Self::generalProSettingChanged},
            {mPortionExportSelectionMatrix, &Self::portionSettingChanged}};
    for (const auto& [matrix, method] : matrices)
        QObject::connect(matrix, &QButtonGroup::idClicked, mView, action(method));
}

void MediaAssetProcessSettingsViewController::setup(CMediaAssetProcessSettings* settings,
                                                    const CQFMetadataRegistry* metadataRegistry, UInt32 options)
{
    // The settings must not be null and must stay at the same address while the pane is in use:
    // the pane keeps the pointer, and the format helper, the pipeline list and the metadata
    // outline receive addresses inside the object.
    mSettings = settings;
    mPresetsViewController->setup(settings);
    mActiveMediaFileFormatUIHelper->setupWithFileMediaInfo(&mSettings->mFileMediaInfo, true, true, true, true);
    mPluginsPipelineOutlineView->setupWithPipelinePluginArray(&mSettings->mAudioPipeline.mArray);
    mPluginsExtendAudioToKeepTailsCheckBox->setChecked(mSettings->mExtendAudioForTails);
    mMetadataMetadataOutlineView->setMetadataRegistry(metadataRegistry);
    // The option decides only whether the button is seen; whether it can be pressed depends on the
    // selection and is set in setSelectedMediaAssets.
    mMetadataCopyFromSelectionButton->setVisible((options & kOptionCopyFromSelection) != 0);
    mMetadataMetadataOutlineView->setMetadataSource(&mSettings->mMetadataSource);
    mMetadataMetadataOutlineView->setMetadataItemsCategories(
            ((options & kOptionLibraryMetadata) != 0) ? kMetadataFileAndLibraryFamilies : kMetadataFileFamilies);
    updateUI();
}

void MediaAssetProcessSettingsViewController::setSelectedMediaAssets(const CMediaAssetArray& selectedMediaAssets,
                                                                     const CMediaAssetArray& playbackMediaAssets)
{
    // Copying needs one definite source, so the button is off for no asset and also for two or
    // more.
    mMetadataCopyFromSelectionButton->setEnabled(selectedMediaAssets.getCount() == 1);
    mMetadataMetadataOutlineView->setMediaAssets(selectedMediaAssets);
    // The plug-in lists get the assets for playback, not the selection that the metadata outline
    // shows.
    mPluginsPluginsOutlineView->setMediaAssets(&playbackMediaAssets);
    mPluginsPipelineOutlineView->setMediaAssets(&playbackMediaAssets);
}

CDictionaryX MediaAssetProcessSettingsViewController::getUISettings() const
{
    CDictionaryX settings;
    // Tabs are stored counting from 1: the third tab has index 2 and is stored as 3. setUISettings
    // takes the 1 off again.
    settings.setSInt32(sTabSelectedKey, mMainTabView->currentIndex() + 1);
    settings.setDictionary(sFileFormatUIHelperKey, mActiveMediaFileFormatUIHelper->getUISettings());
    settings.setDictionary(sMetadataOutlineViewKey, mMetadataMetadataOutlineView->UISettings());
    return settings;
}

void MediaAssetProcessSettingsViewController::setUISettings(const CDictionaryX& settings)
{
    // A stored tab that is no number, or no tab here, leaves the current one.
    if (settings.getValueType(sTabSelectedKey) == CDictionaryImplementation::kValueTypeNumber) {
        SInt64 tab = settings.getSInt64(sTabSelectedKey, 0);
        // The range is tested on the 64-bit value before it is narrowed to int, so a huge stored
        // number cannot wrap round to a real tab. With five tabs, 1 to 5 are accepted and 0 and 6
        // are ignored. Moving to another tab emits currentChanged, so the listener is told of a
        // display change during a restore as well.
        if ((tab >= 1) && (tab <= mMainTabView->count()))
            mMainTabView->setCurrentIndex((int) tab - 1);
    }
    mActiveMediaFileFormatUIHelper->setUISettings(settings.getDictionary(sFileFormatUIHelperKey));
    mMetadataMetadataOutlineView->setUISettings(settings.getDictionary(sMetadataOutlineViewKey));
}

// The one way to refresh the whole pane. The three update methods it calls use mSettings without a
// check and rely on the test here, so they should not be called on their own before setup.
void MediaAssetProcessSettingsViewController::updateUI()
{
    if (mSettings == nullptr)
        return;

    mPresetsViewController->updatePresetPopUpButtonSelection();
    updateGeneralUI();
    updatePortionUI();
    updateAudioUI();
    // An empty pipeline has nothing to clear. Changes to the pipeline therefore have to end in
    // updateUI for the button to follow.
    mPluginsClearPipelineButton->setEnabled(!mSettings->mAudioPipeline.mArray.isEmpty());
    mPluginsExtendAudioToKeepTailsCheckBox->setChecked(mSettings->mExtendAudioForTails);
    mPluginsExtendAudioToKeepTailsSettingsButton->setEnabled(mSettings->mExtendAudioForTails);
    // Options other than 0 show as ticked. A stored 1 appears ticked; after the user unticks and
    // ticks the box it is kProduceMetadata, which is 3.
    mMetadataProduceMetadataCheckBox->setChecked(mSettings->mMetadataOptions != 0);
}

void MediaAssetProcessSettingsViewController::updateGeneralUI()
{
    SettingsControls::selectRow(mGeneralProDestinationMatrix, mSettings->mDestFolderOption);
    mGeneralProDestinationPathControl->setPath(mSettings->mDestFolder.getPath().getCString().getBytes());
    // The folder button and the folder structure box only apply to a chosen folder. The path and
    // the tick are still shown when row 0 is selected, so nothing seems lost when the user
    // switches back.
    bool isChosenFolder = mSettings->mDestFolderOption == 1;
    mGeneralProDestinationSetPathButton->setEnabled(isChosenFolder);
    mGeneralProRetainOriginalFolderStructureCheckBox->setEnabled(isChosenFolder);
    mGeneralProRetainOriginalFolderStructureCheckBox->setChecked(mSettings->mRetainStructure);
    mActiveOpenWithCheckBox->setChecked(mSettings->mOpenWithEnabled);
    SettingsPanePopUps::selectOpenWithApplication(*mActiveOpenWithApplicationPopUpButton, mSettings->mOpenWithApp);
}

void MediaAssetProcessSettingsViewController::updatePortionUI()
{
    // Only the options button of the selected row is enabled. With 2, the regions button is on,
    // the other two are off and the naming pop-up is off.
    SInt32 portion = mSettings->mExportPortionOption;
    SettingsControls::selectRow(mPortionExportSelectionMatrix, portion);
    mPortionExportSpecifiedPortionSettingsButton->setEnabled(portion == 1);
    mPortionExportRegionsSettingsButton->setEnabled(portion == 2);
    mPortionExportLoopsSettingsButton->setEnabled(portion == 3);
    // Regions and loops are named by their own options.
    mActiveNamingOptionPopUpButton->setEnabled((portion == 0) || (portion == 1));
    // Refills the pop-up and passes it the stored option, so a changed list and a changed setting
    // are both shown.
    updateNamingOptionPopUpButton();
    mPortionLimitFilenameLengthCheckBox->setChecked(mSettings->mLimitFilenameLength);
}

void MediaAssetProcessSettingsViewController::updateAudioUI()
{
    // Video goes out in one interleaved file.
    if (mSettings->mRetainVideoTracks) {
        // Only the display goes to 0; mSplitAudioFileOption keeps its value, so the user's layout
        // comes back when video is no longer kept. audioProSettingChanged relies on the pop-up
        // being disabled here.
        mAudioProFormatPopUpButton->setCurrentIndex(0);
        mAudioProFormatPopUpButton->setEnabled(false);
    } else {
        mAudioProFormatPopUpButton->setCurrentIndex(mSettings->mSplitAudioFileOption);
        mAudioProFormatPopUpButton->setEnabled(true);
    }
    mAudioProNormalizeCheckBox->setChecked(mSettings->mNormalizeEnabled);
    mAudioProNormalizeSettingsButton->setEnabled(mSettings->mNormalizeEnabled);

    const CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::getWriteFileInfoForID(mSettings->mFileMediaInfo.getFileTypeID());
    mAudioProRetainVideoTracksCheckBox->setChecked(mSettings->mRetainVideoTracks);
    // The two controls limit each other: keeping video locks the layout, and the split layout, 1,
    // locks the video box. With layout 2 and a type that has a video codec the box is enabled. A
    // type without write information disables it, and the null test must come first because the
    // count takes a reference.
    mAudioProRetainVideoTracksCheckBox->setEnabled((writeInfo != nullptr) && (mSettings->mSplitAudioFileOption != 1) &&
                                                   (CMediaFileRegistry::getVideoCodecInfoCount(*writeInfo) > 0));
    bool canForceSampleRate = (writeInfo != nullptr) && writeInfo->mSupportsForcedSampleRate;
    mAudioProForceSampleRateCheckBox->setChecked(mSettings->mForceSampleRateEnabled);
    mAudioProForceSampleRateCheckBox->setEnabled(canForceSampleRate);
    // The options need both a type that supports a forced rate and the ticked box.
    mAudioProForceSampleRateSettingsButton->setEnabled(canForceSampleRate && mSettings->mForceSampleRateEnabled);

    // Turns the stored code into an item index by its place in the table: 0 gives item 0 and
    // 'POW2' gives item 2.
    const UInt32* dithering = std::find(std::begin(kDitheringOptions), std::end(kDitheringOptions),
                                        mSettings->mDitheringOption);
    // A stored code that is not in the table leaves the pop-up as it is, since the end position
    // would be an index past the last item.
    if (dithering != std::end(kDitheringOptions))
        mAudioProDitheringPopUpButton->setCurrentIndex((int) (dithering - std::begin(kDitheringOptions)));
}

void MediaAssetProcessSettingsViewController::generalProSettingChanged()
{
    // A row the matrix lacks is kept as stored.
    mSettings->mDestFolderOption =
            SettingsControls::getSelectedRow(mGeneralProDestinationMatrix, mSettings->mDestFolderOption);
    // An empty path means that the control has no folder to give, so the stored folder is kept.
    if (!mGeneralProDestinationPathControl->getPath().empty())
        mSettings->mDestFolder = sFolder(mGeneralProDestinationPathControl->getPath());
    mSettings->mRetainStructure = mGeneralProRetainOriginalFolderStructureCheckBox->isChecked();
    mSettings->mOpenWithEnabled = mActiveOpenWithCheckBox->isChecked();
    mSettings->mOpenWithApp = SettingsPanePopUps::getSelectedOpenWithApplication(
            *mActiveOpenWithApplicationPopUpButton, mSettings->mOpenWithApp);
    // Refreshing comes before telling the listener, so it finds controls such as the folder button
    // already enabled or disabled to match the new choice.
    updateUI();
    sendItemChanged(kItemSettings);
}

void MediaAssetProcessSettingsViewController::generalProSetDestination()
{
    SFilePanelRequest request = SettingsPanePopUps::makeDestinationPanelRequest(kStringsTable, mSettings->mDestFolder);
    // Held weakly, because the pane can be gone when the user answers the panel.
    std::weak_ptr<SBridgeTarget> pane = mBridgeTarget;
    FilePanels::getCurrent().beginOpenPanel(request, mView->window(),
            [pane](bool isOK, const std::vector<std::string>& paths) {
                std::shared_ptr<SBridgeTarget> target = pane.lock();
                // A cancelled panel changes nothing and tells nobody. The destination option needs
                // no change here, because the button that opens the panel is enabled only when the
                // option is already 1.
                if ((target != nullptr) && isOK && !paths.empty() && (target->mController.mSettings != nullptr))
                    target->mController.setDestinationFolder(paths.front());
            });
}

// Uses mSettings unchecked; both callers test it first. It also refreshes and notifies, so they
// have no more to do after it.
void MediaAssetProcessSettingsViewController::setDestinationFolder(const std::string& path)
{
    mSettings->mDestFolder = sFolder(path);
    updateUI();
    sendItemChanged(kItemSettings);
}

void MediaAssetProcessSettingsViewController::portionSettingChanged()
{
    mSettings->mExportPortionOption =
            SettingsControls::getSelectedRow(mPortionExportSelectionMatrix, mSettings->mExportPortionOption);
    // The naming option is read through the active pop-up and the stored value is handed over with
    // it, in the same way as in updateNamingOptionPopUpButton.
    mSettings->mNamingOption = SettingsPanePopUps::getSelectedNamingOption(*mActiveNamingOptionPopUpButton,
                                                                           mSettings->mNamingOption);
    mSettings->mLimitFilenameLength = mPortionLimitFilenameLengthCheckBox->isChecked();
    updateUI();
    sendItemChanged(kItemSettings);
}

// Shared by the six option commands below, which differ only in the window they keep and the item
// they report. TWindow must have a default constructor, setupUIWithSettings and
// collectUIToSettings, and runModalAndReturnClickedButtonTag must accept it.
template <typename TWindow>
void MediaAssetProcessSettingsViewController::runOptionWindow(std::unique_ptr<TWindow>& window, UInt32 item)
{
    // Made on first use and kept: each run fills it from the settings again.
    if (window == nullptr)
        window = std::make_unique<TWindow>();
    window->setupUIWithSettings(mSettings);
    // Waits until the window is closed. Unless it was confirmed, the settings stay untouched and
    // no change is sent.
    if (NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(*window) !=
        NSWindowControllerAdditions::kConfirmed)
        return;
    // Only here do the window's values reach the settings, so what the user tried before
    // cancelling leaves no trace.
    window->collectUIToSettings(mSettings);
    sendItemChanged(item);
}

// The three portion commands report kItemSettings, since they decide what is exported and not how
// the audio is processed.
void MediaAssetProcessSettingsViewController::portionExportSpecifiedPortionSettings()
{
    runOptionWindow(mExportSpecifiedPortionSettingsWindow, kItemSettings);
}

void MediaAssetProcessSettingsViewController::portionExportRegionsSettings()
{
    runOptionWindow(mExportRegionsSettingsWindow, kItemSettings);
}

void MediaAssetProcessSettingsViewController::portionExportLoopsSettings()
{
    runOptionWindow(mExportLoopsSettingsWindow, kItemSettings);
}

// This command and the two after it report kItemAudioChain instead, which tells the listener that
// the processing of the audio itself has changed.
void MediaAssetProcessSettingsViewController::audioProNormalizeSettings()
{
    runOptionWindow(mNormalizeSettingsWindow, kItemAudioChain);
}

void MediaAssetProcessSettingsViewController::audioProForceSampleRateSettings()
{
    runOptionWindow(mForceSampleRateSettingsWindow, kItemAudioChain);
}

void MediaAssetProcessSettingsViewController::pluginsExtendAudioToKeepTailsSettings()
{
    runOptionWindow(mExtendAudioToKeepTailsSettingsWindow, kItemAudioChain);
}

void MediaAssetProcessSettingsViewController::audioProSettingChanged()
{
    // While video is kept the pop-up shows one interleaved file without it being the setting.
    if (mAudioProFormatPopUpButton->isEnabled() && (mAudioProFormatPopUpButton->currentIndex() >= 0))
        mSettings->mSplitAudioFileOption = mAudioProFormatPopUpButton->currentIndex();
    // The layout was read above, before the video box, while the pop-up is still in the state that
    // the last updateUI left. With layout 2 stored, ticking video first saves 2 and then shows 0,
    // disabled. Unticking it finds the pop-up still disabled and skips the 0, and updateUI shows 2
    // again. Refreshing the pop-up before that read would break this.
    mSettings->mNormalizeEnabled = mAudioProNormalizeCheckBox->isChecked();
    mSettings->mRetainVideoTracks = mAudioProRetainVideoTracksCheckBox->isChecked();
    mSettings->mForceSampleRateEnabled = mAudioProForceSampleRateCheckBox->isChecked();
    // The index is -1 when nothing is selected, so both ends are tested before it is used in the
    // table; otherwise the stored option stays.
    int dithering = mAudioProDitheringPopUpButton->currentIndex();
    if ((dithering >= 0) && ((size_t) dithering < std::size(kDitheringOptions)))
        mSettings->mDitheringOption = kDitheringOptions[dithering];
    updateUI();
    sendItemChanged(kItemSettings);
}

void MediaAssetProcessSettingsViewController::pluginsSettingChanged()
{
    // updateUI then enables or disables the options button to match the tick.
    mSettings->mExtendAudioForTails = mPluginsExtendAudioToKeepTailsCheckBox->isChecked();
    updateUI();
    sendItemChanged(kItemAudioChain);
}

void MediaAssetProcessSettingsViewController::pluginsClearPipeline()
{
    // The array is emptied directly in the settings, without the list taking part, so
    // pipelineUpdated has to tell the list that its content is gone.
    mSettings->mAudioPipeline.mArray.removeAll();
    mPluginsPipelineOutlineView->pipelineUpdated();
    updateUI();
    sendItemChanged(kItemAudioChain);
}

void MediaAssetProcessSettingsViewController::metadataSettingChanged()
{
    // The box stands for the whole option value: ticked stores kProduceMetadata, and unticked
    // stores 0, which updateUI shows as off.
    mSettings->mMetadataOptions = mMetadataProduceMetadataCheckBox->isChecked() ? kProduceMetadata : 0;
    sendItemChanged(kItemSettings);
    updateUI();
}

void MediaAssetProcessSettingsViewController::metadataCopyFromSelection()
{
    // The outline answers through QFMetadataOutlineViewMetadataUpdated.
    mMetadataMetadataOutlineView->setMetadataItemsFromMediaAsset();
}

void MediaAssetProcessSettingsViewController::reloadOpenWithApplicationPopUpButton()
{
    SettingsPanePopUps::reloadOpenWithApplicationPopUp(*mActiveOpenWithApplicationPopUpButton,
                                                       *mActiveOpenWithCheckBox, kStringsTable);
}

// A naming event can arrive as soon as the constructor has registered, before setup, and then
// option 0 is used.
void MediaAssetProcessSettingsViewController::updateNamingOptionPopUpButton()
{
    SettingsPanePopUps::reloadNamingOptionPopUp(*mActiveNamingOptionPopUpButton, kStringsTable,
                                                (mSettings != nullptr) ? mSettings->mNamingOption : 0);
}

// Answers the same two events as the copy settings pane and returns kNotHandledError for others.
// It works through the active pointers, so those must be set before events are registered for.
SError MediaAssetProcessSettingsViewController::handleEvent(const CEvent& event)
{
    switch (event.getClassAndKind()) {
        case SettingsPanePopUps::kNamingOptionsChangedEvent:
            updateNamingOptionPopUpButton();
            return 0;
        case SettingsPanePopUps::kOpenWithApplicationAddedEvent:
            reloadOpenWithApplicationPopUpButton();
            // An application has just been added to the list, so the box and the pop-up are both
            // enabled whatever their state was.
            mActiveOpenWithCheckBox->setEnabled(true);
            mActiveOpenWithApplicationPopUpButton->setEnabled(true);
            mPresetsViewController->updatePresetPopUpButtonSelection();
            return 0;
        default:
            return CEvent::kNotHandledError;
    }
}

// A change of tab alters no setting, so it is reported as display state; the listener can then
// save it through getUISettings.
void MediaAssetProcessSettingsViewController::tabViewDidSelectTabViewItem()
{
    sendItemChanged(kItemDisplayState);
}

// The helper writes the new type straight into mFileMediaInfo, whose address it got in setup, so
// the settings already hold it here.
void MediaAssetProcessSettingsViewController::mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper&)
{
    // What the new type cannot do is switched off.
    const CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::getWriteFileInfoForID(mSettings->mFileMediaInfo.getFileTypeID());
    // Unlike updateAudioUI, which only disables the box, this clears the stored flag, so returning
    // to a type with video does not bring the tick back. A type without write information loses
    // both this and the forced sample rate.
    if ((writeInfo == nullptr) || (CMediaFileRegistry::getVideoCodecInfoCount(*writeInfo) == 0))
        mSettings->mRetainVideoTracks = false;
    if ((writeInfo == nullptr) || !writeInfo->mSupportsForcedSampleRate)
        mSettings->mForceSampleRateEnabled = false;
    // Has to come after the flags are cleared, so that the boxes show their new values and the
    // layout pop-up is unlocked when video is no longer kept.
    updateUI();
    sendItemChanged(kItemAudioChain);
}

// The list edits the array inside the settings itself, so nothing is read back; the refresh brings
// the clear button and the preset selection up to date.
void MediaAssetProcessSettingsViewController::QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(
        QFAudioPluginsOutlineView&)
{
    updateUI();
    sendItemChanged(kItemAudioChain);
}

// Concerns only how the outline is shown, which getUISettings includes, so the settings are not
// refreshed.
void MediaAssetProcessSettingsViewController::QFMetadataOutlineViewUIUpdated(QFMetadataOutlineView&)
{
    sendItemChanged(kItemDisplayState);
}

void MediaAssetProcessSettingsViewController::QFMetadataOutlineViewMetadataUpdated(QFMetadataOutlineView&)
{
    // updateUI starts with the preset pop-up's selection.
    updateUI();
    sendItemChanged(kItemSettings);
}

// The presets controller has overwritten the settings in place by now. updateUI covers the plain
// controls, but the parts that work on addresses inside the settings have to be told separately
// that what they point at has changed.
void MediaAssetProcessSettingsViewController::mediaAssetProcessPresetsViewControllerPresetChosen(
        MediaAssetProcessPresetsViewController&)
{
    updateUI();
    mActiveMediaFileFormatUIHelper->informFileMediaInfoChanged();
    // The address is the same as in setup; it is passed again so that the list takes up the
    // replaced plug-ins, as the metadata outline does with its source in the next line.
    mPluginsPipelineOutlineView->setupWithPipelinePluginArray(&mSettings->mAudioPipeline.mArray);
    mMetadataMetadataOutlineView->setMetadataSource(&mSettings->mMetadataSource);
    // A preset replaces the general settings and the audio chain at once, so both items are sent,
    // after the controls show the new values.
    sendItemChanged(kItemSettings);
    sendItemChanged(kItemAudioChain);
}

// The one place where the listener is called, and it may be missing. The item tells which kind of
// change it was: the settings, the audio chain or only the display state.
void MediaAssetProcessSettingsViewController::sendItemChanged(UInt32 item)
{
    if (mListener != nullptr)
        mListener->mediaAssetProcessSettingsViewControllerItemChanged(*this, item);
}
