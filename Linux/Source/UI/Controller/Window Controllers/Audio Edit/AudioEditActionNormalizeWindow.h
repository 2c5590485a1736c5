// The settings sheet of normalizing: the current peak and RMS levels, the method (row 0 peak, row 1 RMS) and the
// target level (a linear slider from silence to full scale), each choice written into the action's settings at
// once. An RMS target above the highest one reachable without lifting the peak past full scale (RMS over peak)
// shows in red; silence (a peak of 0) can reach only 0 and warns of nothing. Reset restores the default method and
// the current peak as the target and keeps the sheet up; OK collects nothing.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class QButtonGroup;
class ValueSlider;
struct SAudioEditActionNormalizeSettingsUIInfo;

class AudioEditActionNormalizeWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionNormalizeUI";
    static constexpr UInt32 kMethodPeak = 1;
    static constexpr UInt32 kMethodRMS = 2;

    explicit AudioEditActionNormalizeWindow(QWidget* parent = nullptr);

    // The request's target level and method outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionNormalizeSettingsUIInfo& request);

    void methodChanged();
    void targetLevelChanged();
    void reset();
    void updateUI();

    Float32 getMaximumRMS() const { return mMaximumRMS; }
    // Whether the target shows in red.
    bool isTargetLevelUnreachable() const;

    QLabel* getCurrentPeakTextField() const { return mCurrentPeakTextField; }
    QLabel* getCurrentRMSTextField() const { return mCurrentRMSTextField; }
    QButtonGroup* getMethodMatrix() const { return mMethodMatrix; }
    QLabel* getMethodRMSMessageTextField() const { return mMethodRMSMessageTextField; }
    ValueSlider* getTargetLevelSlider() const { return mTargetLevelSlider; }
    QLabel* getTargetLevelTextField() const { return mTargetLevelTextField; }
    QPushButton* getResetButton() const { return mResetButton; }

protected:
    void writeValues() override {}

private:
    QLabel* makeLabel(const char* name);
    void selectMethodRow();

    Float32 mCurrentPeak = 0.0F;
    Float32 mMaximumRMS = 0.0F;
    Float32* mValue = nullptr;
    UInt32* mMethod = nullptr;
    UInt32 mMethodDefault = kMethodPeak;
    QLabel* mCurrentPeakTextField;
    QLabel* mCurrentRMSTextField;
    QButtonGroup* mMethodMatrix = nullptr;
    QLabel* mMethodRMSMessageTextField;
    ValueSlider* mTargetLevelSlider;
    QLabel* mTargetLevelTextField;
    QPushButton* mResetButton;
};
