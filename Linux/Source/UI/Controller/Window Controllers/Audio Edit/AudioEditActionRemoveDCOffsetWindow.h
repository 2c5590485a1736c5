// The settings sheet of removing a DC offset: a slider from -1 to +1 and the offset's field, three decimals with
// its sign ("+0.500", " 0.000", "-0.250"). Each change goes into the action's offset at once; a typed offset is
// kept as typed, beyond the slider's range too, and a text that is no finite number reads as 0. Reset puts the
// request's reset value back and keeps the sheet up; OK collects nothing.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class ValueSlider;
struct SAudioEditActionRemoveDCOffsetSettingsUIInfo;

class AudioEditActionRemoveDCOffsetWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionRemoveDCOffsetUI";

    explicit AudioEditActionRemoveDCOffsetWindow(QWidget* parent = nullptr);

    // The request's offset outlives the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionRemoveDCOffsetSettingsUIInfo& request);
    // The text's leading decimal number; 0 for none and for one that is not finite.
    static Float32 sOffsetForText(const QString& text);

    void sliderChanged();
    void textFieldChanged();
    void reset();
    void updateUI();

    ValueSlider* getSlider() const { return mSlider; }
    QLineEdit* getTextField() const { return mTextField; }
    QPushButton* getResetButton() const { return mResetButton; }

protected:
    void writeValues() override {}

private:
    void setOffset(Float32 offset);

    Float32* mValue = nullptr;
    Float32 mValueDefault = 0.0F;
    ValueSlider* mSlider;
    QLineEdit* mTextField;
    QPushButton* mResetButton;
};
