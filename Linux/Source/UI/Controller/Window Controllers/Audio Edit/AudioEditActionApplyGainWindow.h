// The settings sheet of applying gain: a slider in decibels (-80 to +20, a tenth of a decibel a step) over the
// gain's decibel and percent fields. Every change goes into the action's gain at once, unbounded by the slider:
// the decibel field reads a text with "%" as a percentage, the percent field reads percent, and a text that is no
// number (or none that is finite) reads as what the level parser gives for no number, 0 dB or 0%. Reset puts the
// default gain back and keeps the sheet up; OK collects nothing, and Cancel leaves the gain as it was last set.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class ValueSlider;
struct SAudioEditActionApplyGainSettingsUIInfo;

class AudioEditActionApplyGainWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionApplyGainUI";
    static constexpr double kMinimumDecibels = -80.0;
    static constexpr double kMaximumDecibels = 20.0;

    explicit AudioEditActionApplyGainWindow(QWidget* parent = nullptr);

    // The request's gains outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionApplyGainSettingsUIInfo& request);
    // A level text read against full scale; never a level that is not finite.
    static Float32 sParseLevel(const QString& text);

    void sliderChanged();
    void dbChanged();
    void percentChanged();
    void reset();
    void updateUI();

    ValueSlider* getSlider() const { return mSlider; }
    QLineEdit* getDBTextField() const { return mDBTextField; }
    QLineEdit* getPercentTextField() const { return mPercentTextField; }
    QPushButton* getResetButton() const { return mResetButton; }

protected:
    void writeValues() override {}

private:
    void setGain(Float32 gain);

    Float32* mCurrentGain = nullptr;
    const Float32* mDefaultGain = nullptr;
    ValueSlider* mSlider;
    QLineEdit* mDBTextField;
    QLineEdit* mPercentTextField;
    QPushButton* mResetButton;
};
