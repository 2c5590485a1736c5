// The option window of normalizing: the method (row 0 peak level, row 1 RMS level) and the target, a specific
// level (slider, with its decibel and percent texts) or the lowest, average or highest level of the converted
// assets, which disables the slider while keeping its value. Cancel and OK end its modal run with 1 and 0. Main
// thread only.

#pragma once

#include "Format Settings/FormatSettingsWindow.h"
#include "RadioButtonGroup.h"
#include "SettingsControlGroups.h"

class CMediaAssetProcessSettings;

class NormalizeSettingsWindow : public FormatSettingsWindow {
public:
    NormalizeSettingsWindow();

    void setupUIWithSettings(CMediaAssetProcessSettings* settings);
    void collectUIToSettings(CMediaAssetProcessSettings* settings) const;
    void methodChanged();
    void levelRadioButtonGroupChanged();
    void levelSpecificValueSliderChanged();

    QButtonGroup* getMethodMatrix() const { return mMethodMatrix; }
    RadioButtonGroup& getLevelRadioButtonGroup() { return mLevelRadioButtonGroup; }
    QAbstractButton* getLevelRadioButton(int index) const { return mLevelRadioButtons[index]; }
    ValueSlider* getLevelSpecificValueSlider() const { return mLevelSpecificValueSlider; }
    QLabel* getLevelSpecificValueDBTextField() const { return mLevelSpecificValueDBTextField; }
    QLabel* getLevelSpecificValuePercentTextField() const { return mLevelSpecificValuePercentTextField; }

private:
    SInt32 mStoredMethod = 1;
    QButtonGroup* mMethodMatrix;
    RadioButtonGroup mLevelRadioButtonGroup;
    std::array<QAbstractButton*, 4> mLevelRadioButtons{};
    ValueSlider* mLevelSpecificValueSlider;
    QLabel* mLevelSpecificValueDBTextField;
    QLabel* mLevelSpecificValuePercentTextField;
};
