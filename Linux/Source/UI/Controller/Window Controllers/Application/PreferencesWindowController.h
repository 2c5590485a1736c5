// The preferences window: an application-modal window of tabs in which the user sets the application-wide
// options. Every control is loaded from its owner as the window is shown and stored back only by OK, inside one
// preferences batch; Cancel (the close box, Escape and Ctrl+W too) writes nothing and puts the hosted panes and
// the column configurators back as they were stored. A stored value of the wrong type, out of its control's range
// or missing is shown as its default, and so written back by OK. The processing sample rate is stored only when
// the user chose an item of its pop-up during this showing (or when the stored value was not a number), so a rate
// the pop-up cannot show is kept. OK stays disabled while no column of the search windows is searched.
// One controller for the program's life; main thread only.

#pragma once

#include "CPreferences.h"
#include "MenuValidator.h"
#include "OutlineViewDataSource.h"

#include <memory>

class CMediaAssetProcessSettings;
class CMetadataItemViewInfoConfigurator;
class CMetadataItemViewInfoConfigurators;
class CMetadataItemViewInfos;
class MediaAssetProcessSettingsViewController;
class NamingOptionsViewController;
class QCheckBox;
class QComboBox;
class QFOutlineView;
class QFWindow;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;
class SplitAudioFileExtensionSetsViewController;

class PreferencesWindowController : public MenuValidator, public OutlineViewDataSourceDelegate {
public:
    static constexpr const char* kStringsTable = "PreferencesWindow";
    static constexpr const char* kNibName = "SRNPreferencesWindow";
    static constexpr const char* kCloseWindowAction = "closeWindow";
    static constexpr int kUserColumnCount = 30;
    // The sample-rate pop-up's items, in order; the last one is "no fixed rate".
    static constexpr int kSampleRateItemCount = 7;
    static constexpr float kNoFixedSampleRate = -20.0F;
    // The read-ahead slider's range, in milliseconds.
    static constexpr int kReadAheadMinimum = 50;
    static constexpr int kReadAheadMaximum = 2000;
    // The column identifiers of both column outlines.
    static constexpr const char* kNameColumn = "metadataID";
    static constexpr const char* kDisplayedColumn = "displayed";
    static constexpr const char* kSearchedColumn = "searched";

    PreferencesWindowController();
    ~PreferencesWindowController() override;
    PreferencesWindowController(const PreferencesWindowController&) = delete;
    PreferencesWindowController& operator=(const PreferencesWindowController&) = delete;

    // Centres the window, shows it and runs it application-modally; closes it when the run ends.
    void runModal();
    // Loads every control from its owner and shows the window.
    void showWindow();
    // OK: stores everything, tells the rest of the program and ends the modal run. Nothing while OK is disabled.
    void closeWindowAndSaveChanges();
    // Cancel: drops every edit and ends the modal run.
    void closeWindow();
    void generalPlaybackReadAheadBufferSizeSliderChanged();
    // The close item gets the window's title for it; no other item is the window's.
    bool validateMenuItem(QAction& item) override;

    // The transfers between a UInt32 preference and a control: a box is on for 1 and stores 1 or 0; a pop-up's
    // item index is the value, a value past its items showing the default.
    static void setCheckBoxValueFromPref(QCheckBox& checkBox, const SUInt32Pref& pref);
    static void setPrefValueFromCheckBox(const SUInt32Pref& pref, const QCheckBox& checkBox);
    static void setPopUpButtonValueFromPref(QComboBox& popUpButton, const SUInt32Pref& pref);
    static void setPrefValueFromPopUpButton(const SUInt32Pref& pref, const QComboBox& popUpButton);

    // The column outlines' rows (configurators) and clicks in their box cells.
    UInt32 getAnsweredMessages() const override;
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                               const SOutlineViewDataSourceItem& item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                      const SOutlineViewDataSourceItem& item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                     const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override;
    void setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                        const SOutlineViewDataSourceItem& item, const std::string& tableColumn) override;

    QFWindow& getWindow() const;
    QTabWidget* getTabView() const { return mTabView; }
    QPushButton* getOkButton() const { return mOkButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }
    QCheckBox* getGeneralImportSpotlightCommentsCheckBox() const { return mGeneralImportSpotlightCommentsCheckBox; }
    QComboBox* getGeneralImportErrorReportingPopUpButton() const { return mGeneralImportErrorReportingPopUpButton; }
    QComboBox* getGeneralDisplayTimeReferencePopUpButton() const { return mGeneralDisplayTimeReferencePopUpButton; }
    QCheckBox* getGeneralDisplayHelpInAssetListCheckBox() const { return mGeneralDisplayHelpInAssetListCheckBox; }
    QComboBox* getGeneralEditingDoubleClickInAssetListPopUpButton() const
            { return mGeneralEditingDoubleClickInAssetListPopUpButton; }
    QComboBox* getGeneralEditingDoubleClickInOtherListsPopUpButton() const
            { return mGeneralEditingDoubleClickInOtherListsPopUpButton; }
    QSlider* getGeneralPlaybackReadAheadBufferSizeSlider() const { return mGeneralPlaybackReadAheadBufferSizeSlider; }
    QLabel* getGeneralPlaybackReadAheadBufferSizeTextField() const
            { return mGeneralPlaybackReadAheadBufferSizeTextField; }
    QCheckBox* getGeneralProcessingLogErrorsAndContinueProcessingCheckBox() const
            { return mGeneralProcessingLogErrorsAndContinueProcessingCheckBox; }
    QCheckBox* getGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox() const
            { return mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox; }
    QCheckBox* getGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox() const
            { return mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox; }
    QComboBox* getGeneralProcessingSplitFilesNamingPopUpButton() const
            { return mGeneralProcessingSplitFilesNamingPopUpButton; }
    QComboBox* getGeneralProcessingSampleRatePopUpButton() const { return mGeneralProcessingSampleRatePopUpButton; }
    QWidget* getGeneralSplitAudioFileExtensionSetsParentView() const
            { return mGeneralSplitAudioFileExtensionSetsParentView; }
    SplitAudioFileExtensionSetsViewController& getGeneralSplitAudioFileExtensionSetsViewController() const
            { return *mGeneralSplitAudioFileExtensionSetsViewController; }
    QWidget* getGeneralNamingOptionsParentView() const { return mGeneralNamingOptionsParentView; }
    NamingOptionsViewController& getGeneralNamingOptionsViewController() const
            { return *mGeneralNamingOptionsViewController; }
    // Field 1 to 30.
    QLineEdit* getDatabaseMetadataColumnTitleTextField(int number) const
            { return mDatabaseMetadataColumnTitleTextFields[number - 1]; }
    QCheckBox* getDatabaseAnalyzeAssetsCheckBox() const { return mDatabaseAnalyzeAssetsCheckBox; }
    QFOutlineView* getSearchOutlineView() const { return mSearchColumns.mOutlineView; }
    QFOutlineView* getConvertOutlineView() const { return mConvertColumns.mOutlineView; }
    QCheckBox* getConvertAnalyzeImportedAssetsCheckBox() const { return mConvertAnalyzeImportedAssetsCheckBox; }
    QCheckBox* getConvertDisplayAlertForUnsavedChangesCheckBox() const
            { return mConvertDisplayAlertForUnsavedChangesCheckBox; }
    QWidget* getRapidConvertParentView() const { return mRapidConvertParentView; }
    MediaAssetProcessSettingsViewController& getRapidConvertMediaAssetProcessSettingsViewController() const
            { return *mRapidConvertMediaAssetProcessSettingsViewController; }
    // Null before the first showing.
    CMetadataItemViewInfoConfigurators* getSearchMetadataItemViewInfoConfigurators() const
            { return mSearchColumns.mConfigurators.get(); }
    CMetadataItemViewInfoConfigurators* getConvertMetadataItemViewInfoConfigurators() const
            { return mConvertColumns.mConfigurators.get(); }

private:
    class CPreferencesWindow;

    // One window kind's columns: the rows and the data source are made on the first showing and kept.
    struct SColumnOutline {
        explicit SColumnOutline(CMetadataItemViewInfos* (*columnSettings)());
        ~SColumnOutline();

        CMetadataItemViewInfos* (*mColumnSettings)();
        QFOutlineView* mOutlineView = nullptr;
        std::unique_ptr<CMetadataItemViewInfoConfigurators> mConfigurators;
        std::unique_ptr<OutlineViewDataSource> mDataSource;
    };

    void buildWindow();
    QWidget* buildGeneralTab();
    QWidget* buildDatabaseTab();
    QWidget* buildColumnsTab(SColumnOutline& columns, const char* name, QWidget* below);
    QWidget* buildRapidConvertTab();

    void loadSampleRate();
    void storeSampleRate();
    void loadColumnOutline(SColumnOutline& columns);
    static void storeColumnOutline(SColumnOutline& columns);
    static void revertColumnOutline(SColumnOutline& columns);
    void applyClick(OutlineViewDataSource& dataSource, CMetadataItemViewInfoConfigurator& row, bool isOn,
                    const std::string& tableColumn);
    void searchedColumnsDidChange();
    void embedHostedViews();
    void notifyPreferencesChanged();

    std::unique_ptr<CMediaAssetProcessSettings> mRapidConvertSettings;
    SColumnOutline mSearchColumns;
    SColumnOutline mConvertColumns;
    std::unique_ptr<SplitAudioFileExtensionSetsViewController> mGeneralSplitAudioFileExtensionSetsViewController;
    std::unique_ptr<NamingOptionsViewController> mGeneralNamingOptionsViewController;
    std::unique_ptr<MediaAssetProcessSettingsViewController> mRapidConvertMediaAssetProcessSettingsViewController;
    // The user picked a sample-rate item in this showing.
    bool mIsSampleRateChosen = false;

    CPreferencesWindow* mWindow = nullptr;
    QTabWidget* mTabView = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QCheckBox* mGeneralImportSpotlightCommentsCheckBox = nullptr;
    QComboBox* mGeneralImportErrorReportingPopUpButton = nullptr;
    QComboBox* mGeneralDisplayTimeReferencePopUpButton = nullptr;
    QCheckBox* mGeneralDisplayHelpInAssetListCheckBox = nullptr;
    QComboBox* mGeneralEditingDoubleClickInAssetListPopUpButton = nullptr;
    QComboBox* mGeneralEditingDoubleClickInOtherListsPopUpButton = nullptr;
    QSlider* mGeneralPlaybackReadAheadBufferSizeSlider = nullptr;
    QLabel* mGeneralPlaybackReadAheadBufferSizeTextField = nullptr;
    QCheckBox* mGeneralProcessingLogErrorsAndContinueProcessingCheckBox = nullptr;
    QCheckBox* mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox = nullptr;
    QCheckBox* mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox = nullptr;
    QComboBox* mGeneralProcessingSplitFilesNamingPopUpButton = nullptr;
    QComboBox* mGeneralProcessingSampleRatePopUpButton = nullptr;
    QWidget* mGeneralSplitAudioFileExtensionSetsParentView = nullptr;
    QWidget* mGeneralNamingOptionsParentView = nullptr;
    QLineEdit* mDatabaseMetadataColumnTitleTextFields[kUserColumnCount] = {};
    QCheckBox* mDatabaseAnalyzeAssetsCheckBox = nullptr;
    QCheckBox* mConvertAnalyzeImportedAssetsCheckBox = nullptr;
    QCheckBox* mConvertDisplayAlertForUnsavedChangesCheckBox = nullptr;
    QWidget* mRapidConvertParentView = nullptr;
};

class SRNPreferencesWindowController : public PreferencesWindowController {
};
