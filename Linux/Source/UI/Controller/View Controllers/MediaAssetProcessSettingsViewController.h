// The processing settings pane of the search, convert, rapid-convert and preferences windows: the preset pop-up and
// its action menu above five tabs (general: destination and open-with; portion: what part of each asset goes out
// and how outputs are named; audio: the output format and the audio treatment; plug-ins: the store and the chain;
// metadata: what the outputs get). It edits the host's settings in place, control by control, and tells its
// listener after each change what kind of thing changed. It follows the naming options ('NORU') and the open-with
// applications ('OWAA') as they change. Nothing reads the settings before set-up. Main thread only.

#pragma once

#include "CEventHandlerBridge.h"
#include "CMediaAssetArray.h"
#include "MediaAssetProcessPresetsViewController.h"
#include "MediaFileFormatUIHelper.h"
#include "QFAudioPluginsOutlineView.h"
#include "QFMetadataOutlineViewListener.h"

#include <QPointer>

#include <memory>
#include <string>

class CDictionaryX;
class ExportLoopsSettingsWindow;
class ExportRegionsSettingsWindow;
class ExportSpecifiedPortionSettingsWindow;
class ExtendAudioToKeepTailsSettingsWindow;
class ForceSampleRateSettingsWindow;
class NormalizeSettingsWindow;
class CEvent;
class CFolderX;
class CMediaAssetProcessSettings;
class CQFMetadataRegistry;
class MediaAssetProcessSettingsViewController;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFMetadataOutlineView;
class QFPathControl;
class QFSplitView;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class MediaAssetProcessSettingsViewControllerListener {
public:
    virtual ~MediaAssetProcessSettingsViewControllerListener() = default;

    // After the change was stored; the item is one of the pane's kItem codes.
    virtual void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController& controller,
                                                                    UInt32 item) = 0;
};

class MediaAssetProcessSettingsViewController : public MediaFileFormatUIHelperListener,
                                                public QFAudioPluginsOutlineViewListener,
                                                public QFMetadataOutlineViewListener,
                                                public MediaAssetProcessPresetsViewControllerListener {
public:
    static constexpr const char* kStringsTable = "MediaAssetProcessSettingsView";
    // What a listener message says changed.
    enum : UInt32 {
        // Only what the pane shows (the tab, the metadata outline's sorting and opened categories).
        kItemDisplayState = 0,
        kItemSettings = 1,
        // Anything the audio a conversion makes depends on: format, chain, normalizing, forced rate, tails.
        kItemAudioChain = 2,
    };
    // Set-up options.
    enum : UInt32 {
        kOptionCopyFromSelection = 1,
        // The external libraries' tag families join the metadata tab.
        kOptionLibraryMetadata = 2,
    };
    // The tabs, by their identifiers (their pages' object names), in this order.
    static constexpr const char* kTabIdentifiers[] = {"general", "portion", "audioPro", "plugins", "metadata"};

    // Builds the view (owned by the controller; its host places it) and listens for the two events.
    MediaAssetProcessSettingsViewController();
    ~MediaAssetProcessSettingsViewController() override;
    MediaAssetProcessSettingsViewController(const MediaAssetProcessSettingsViewController&) = delete;
    MediaAssetProcessSettingsViewController& operator=(const MediaAssetProcessSettingsViewController&) = delete;

    QWidget* getView() const { return mView; }

    // The settings and the registry must outlive the pane's binding to them; set-up again rebinds everything.
    void setup(CMediaAssetProcessSettings* settings, const CQFMetadataRegistry* metadataRegistry, UInt32 options);
    // The host's selection (for copying metadata from) and the assets its playback would use (plug-in previews).
    void setSelectedMediaAssets(const CMediaAssetArray& selectedMediaAssets,
                                const CMediaAssetArray& playbackMediaAssets);
    // "tabSelected" (the tab's index + 1), "fileFormatUIHelper" and "metadataOutlineView".
    CDictionaryX getUISettings() const;
    void setUISettings(const CDictionaryX& settings);
    // Every control from the settings; the host calls it after replacing the settings' contents.
    void updateUI();

    MediaAssetProcessSettingsViewControllerListener* getListener() const { return mListener; }
    // Not retained.
    void setListener(MediaAssetProcessSettingsViewControllerListener* listener) { mListener = listener; }

    // The controls' actions: each reads its controls into the settings, shows them again and tells the listener.
    void generalProSettingChanged();
    // An open panel for the destination folder, as a sheet on the pane's window.
    void generalProSetDestination();
    void portionSettingChanged();
    void audioProSettingChanged();
    void pluginsSettingChanged();
    void pluginsClearPipeline();
    // Each runs its option window modally; OK writes it into the settings and tells the listener (no redisplay:
    // what the windows edit shows nowhere in the pane), Cancel changes nothing.
    void portionExportSpecifiedPortionSettings();
    void portionExportRegionsSettings();
    void portionExportLoopsSettings();
    void audioProNormalizeSettings();
    void audioProForceSampleRateSettings();
    void pluginsExtendAudioToKeepTailsSettings();
    void metadataSettingChanged();
    void metadataCopyFromSelection();

    void reloadOpenWithApplicationPopUpButton();
    void updateNamingOptionPopUpButton();
    SError handleEvent(const CEvent& event);
    void tabViewDidSelectTabViewItem();

    // MediaFileFormatUIHelperListener
    void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper& helper) override;
    // QFAudioPluginsOutlineViewListener
    void QFAudioPluginsOutlineViewPiplelinePluginArrayUpdated(QFAudioPluginsOutlineView& outline) override;
    // QFMetadataOutlineViewListener
    void QFMetadataOutlineViewUIUpdated(QFMetadataOutlineView& outline) override;
    void QFMetadataOutlineViewMetadataUpdated(QFMetadataOutlineView& outline) override;
    // MediaAssetProcessPresetsViewControllerListener
    void mediaAssetProcessPresetsViewControllerPresetChosen(
            MediaAssetProcessPresetsViewController& controller) override;

    MediaAssetProcessPresetsViewController& getPresetsViewController() const { return *mPresetsViewController; }
    QTabWidget* getMainTabView() const { return mMainTabView; }

    QButtonGroup* getGeneralProDestinationMatrix() const { return mGeneralProDestinationMatrix; }
    QFPathControl* getGeneralProDestinationPathControl() const { return mGeneralProDestinationPathControl; }
    QPushButton* getGeneralProDestinationSetPathButton() const { return mGeneralProDestinationSetPathButton; }
    QCheckBox* getGeneralProRetainOriginalFolderStructureCheckBox() const
    {
        return mGeneralProRetainOriginalFolderStructureCheckBox;
    }
    QCheckBox* getGeneralProOpenWithCheckBox() const { return mGeneralProOpenWithCheckBox; }
    QComboBox* getGeneralProOpenWithPopUpButton() const { return mGeneralProOpenWithPopUpButton; }

    QButtonGroup* getPortionExportSelectionMatrix() const { return mPortionExportSelectionMatrix; }
    QPushButton* getPortionExportSpecifiedPortionSettingsButton() const
    {
        return mPortionExportSpecifiedPortionSettingsButton;
    }
    QPushButton* getPortionExportRegionsSettingsButton() const { return mPortionExportRegionsSettingsButton; }
    QPushButton* getPortionExportLoopsSettingsButton() const { return mPortionExportLoopsSettingsButton; }
    QComboBox* getPortionNamingOptionPopUpButton() const { return mPortionNamingOptionPopUpButton; }
    QCheckBox* getPortionLimitFilenameLengthCheckBox() const { return mPortionLimitFilenameLengthCheckBox; }

    MediaFileFormatUIHelper& getAudioProMediaFileFormatUIHelper() const { return *mAudioProMediaFileFormatUIHelper; }
    QComboBox* getAudioProFormatPopUpButton() const { return mAudioProFormatPopUpButton; }
    QCheckBox* getAudioProNormalizeCheckBox() const { return mAudioProNormalizeCheckBox; }
    QPushButton* getAudioProNormalizeSettingsButton() const { return mAudioProNormalizeSettingsButton; }
    QCheckBox* getAudioProRetainVideoTracksCheckBox() const { return mAudioProRetainVideoTracksCheckBox; }
    QCheckBox* getAudioProForceSampleRateCheckBox() const { return mAudioProForceSampleRateCheckBox; }
    QPushButton* getAudioProForceSampleRateSettingsButton() const { return mAudioProForceSampleRateSettingsButton; }
    QComboBox* getAudioProDitheringPopUpButton() const { return mAudioProDitheringPopUpButton; }

    QFSplitView* getPluginsSplitView() const { return mPluginsSplitView; }
    QFAudioPluginsOutlineView* getPluginsPluginsOutlineView() const { return mPluginsPluginsOutlineView; }
    QFAudioPluginsOutlineView* getPluginsPipelineOutlineView() const { return mPluginsPipelineOutlineView; }
    QPushButton* getPluginsClearPipelineButton() const { return mPluginsClearPipelineButton; }
    QCheckBox* getPluginsExtendAudioToKeepTailsCheckBox() const { return mPluginsExtendAudioToKeepTailsCheckBox; }
    QPushButton* getPluginsExtendAudioToKeepTailsSettingsButton() const
    {
        return mPluginsExtendAudioToKeepTailsSettingsButton;
    }

    QCheckBox* getMetadataProduceMetadataCheckBox() const { return mMetadataProduceMetadataCheckBox; }
    QPushButton* getMetadataCopyFromSelectionButton() const { return mMetadataCopyFromSelectionButton; }
    QFMetadataOutlineView* getMetadataMetadataOutlineView() const { return mMetadataMetadataOutlineView; }

private:
    struct SBridgeTarget;

    void buildView();
    QWidget* buildGeneralTab();
    QWidget* buildPortionTab();
    QWidget* buildAudioTab();
    QWidget* buildPluginsTab();
    QWidget* buildMetadataTab();
    void updateGeneralUI();
    void updatePortionUI();
    void updateAudioUI();
    void connectActions();
    template <typename TWindow> void runOptionWindow(std::unique_ptr<TWindow>& window, UInt32 item);
    void setDestinationFolder(const std::string& path);
    void sendItemChanged(UInt32 item);

    CMediaAssetProcessSettings* mSettings = nullptr;
    MediaAssetProcessSettingsViewControllerListener* mListener = nullptr;
    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    QPointer<QWidget> mView;
    std::unique_ptr<MediaAssetProcessPresetsViewController> mPresetsViewController;
    QTabWidget* mMainTabView = nullptr;

    QButtonGroup* mGeneralProDestinationMatrix = nullptr;
    QFPathControl* mGeneralProDestinationPathControl = nullptr;
    QPushButton* mGeneralProDestinationSetPathButton = nullptr;
    QCheckBox* mGeneralProRetainOriginalFolderStructureCheckBox = nullptr;
    QCheckBox* mGeneralProOpenWithCheckBox = nullptr;
    QComboBox* mGeneralProOpenWithPopUpButton = nullptr;

    QButtonGroup* mPortionExportSelectionMatrix = nullptr;
    QPushButton* mPortionExportSpecifiedPortionSettingsButton = nullptr;
    QPushButton* mPortionExportRegionsSettingsButton = nullptr;
    QPushButton* mPortionExportLoopsSettingsButton = nullptr;
    QComboBox* mPortionNamingOptionPopUpButton = nullptr;
    QCheckBox* mPortionLimitFilenameLengthCheckBox = nullptr;

    std::unique_ptr<MediaFileFormatUIHelper> mAudioProMediaFileFormatUIHelper;
    QComboBox* mAudioProFormatPopUpButton = nullptr;
    QCheckBox* mAudioProNormalizeCheckBox = nullptr;
    QPushButton* mAudioProNormalizeSettingsButton = nullptr;
    QCheckBox* mAudioProRetainVideoTracksCheckBox = nullptr;
    QCheckBox* mAudioProForceSampleRateCheckBox = nullptr;
    QPushButton* mAudioProForceSampleRateSettingsButton = nullptr;
    QLabel* mAudioProDitheringTitleTextField = nullptr;
    QComboBox* mAudioProDitheringPopUpButton = nullptr;

    QFSplitView* mPluginsSplitView = nullptr;
    QFAudioPluginsOutlineView* mPluginsPluginsOutlineView = nullptr;
    QFAudioPluginsOutlineView* mPluginsPipelineOutlineView = nullptr;
    QPushButton* mPluginsClearPipelineButton = nullptr;
    QCheckBox* mPluginsExtendAudioToKeepTailsCheckBox = nullptr;
    QPushButton* mPluginsExtendAudioToKeepTailsSettingsButton = nullptr;

    QCheckBox* mMetadataProduceMetadataCheckBox = nullptr;
    QPushButton* mMetadataCopyFromSelectionButton = nullptr;
    QFMetadataOutlineView* mMetadataMetadataOutlineView = nullptr;

    // The option windows, made on first use.
    std::unique_ptr<ExportSpecifiedPortionSettingsWindow> mExportSpecifiedPortionSettingsWindow;
    std::unique_ptr<ExportRegionsSettingsWindow> mExportRegionsSettingsWindow;
    std::unique_ptr<ExportLoopsSettingsWindow> mExportLoopsSettingsWindow;
    std::unique_ptr<NormalizeSettingsWindow> mNormalizeSettingsWindow;
    std::unique_ptr<ForceSampleRateSettingsWindow> mForceSampleRateSettingsWindow;
    std::unique_ptr<ExtendAudioToKeepTailsSettingsWindow> mExtendAudioToKeepTailsSettingsWindow;

    // The controls the pop-up builders and the events work on.
    MediaFileFormatUIHelper* mActiveMediaFileFormatUIHelper = nullptr;
    QComboBox* mActiveNamingOptionPopUpButton = nullptr;
    QCheckBox* mActiveOpenWithCheckBox = nullptr;
    QComboBox* mActiveOpenWithApplicationPopUpButton = nullptr;
};
