// The option window of exporting one file per region: where the regions come from (the assets' own, or automatic
// regions, whose controls are enabled for every source row but 0), how the outputs are named (the original file
// name and a delimiter, a text, the region's number or name), and the automatic regions' settings. The set-up
// gives the automatic regions' times the output's rate, even when the run is then cancelled. A stored row that a
// matrix lacks selects no row and is collected unchanged. Cancel and OK end its modal run with 1 and 0. Main
// thread only.

#pragma once

#include "AutoRegionSettingsUIHelper.h"
#include "Format Settings/FormatSettingsWindow.h"

class CMediaAssetProcessSettings;

class ExportRegionsSettingsWindow : public FormatSettingsWindow {
public:
    ExportRegionsSettingsWindow();

    void setupUIWithSettings(CMediaAssetProcessSettings* settings);
    void collectUIToSettings(CMediaAssetProcessSettings* settings) const;
    void exportOptionsChanged();
    void includeOriginalFilenameChanged();

    // Rows 0 to 3: the region source of the engine (0 and 1 the assets' own regions).
    QButtonGroup* getExportOptionsMatrix() const { return mExportOptionsMatrix; }
    QCheckBox* getIncludeOriginalFilenameCheckBox() const { return mIncludeOriginalFilenameCheckBox; }
    QLineEdit* getIncludeOriginalFilenameDelimiterTextField() const { return mIncludeOriginalFilenameDelimiterTextField; }
    QLineEdit* getTextTextField() const { return mTextTextField; }
    // Row 1 numbers the outputs, row 2 names them by their regions.
    QButtonGroup* getRegionNamingMatrix() const { return mRegionNamingMatrix; }
    QLabel* getAutoRegionSettingsTitleTextField() const { return mAutoRegionSettingsTitleTextField; }
    AutoRegionSettingsUIHelper& getAutoRegionSettingsUIHelper() { return mAutoRegionSettingsUIHelper; }

private:
    // The rows the matrices had at the set-up, for rows they lack.
    UInt32 mStoredOptions = 0;
    QButtonGroup* mExportOptionsMatrix;
    QCheckBox* mIncludeOriginalFilenameCheckBox;
    QLineEdit* mIncludeOriginalFilenameDelimiterTextField;
    QLineEdit* mTextTextField;
    QButtonGroup* mRegionNamingMatrix;
    QLabel* mAutoRegionSettingsTitleTextField;
    AutoRegionSettingsUIHelper mAutoRegionSettingsUIHelper;
};
