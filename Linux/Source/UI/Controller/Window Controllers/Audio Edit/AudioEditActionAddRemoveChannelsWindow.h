// The settings sheet of adding or removing channels: a stepper of the result's channel count, 0 (channels as they
// are) to 64 (as many as a channel bitmap holds), and its description beside it. It starts at the count of the
// description's first audio track; OK gives that track the stepper's count as a plain count, with no speaker
// arrangement. A description without an audio track starts at 0 and gets nothing.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

class CFileMediaInfo;
class QSpinBox;

class AudioEditActionAddRemoveChannelsWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionAddRemoveChannelsUI";
    static constexpr int kMaximumChannels = 64;

    explicit AudioEditActionAddRemoveChannelsWindow(QWidget* parent = nullptr);

    // The description outlives the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info, CFileMediaInfo& fileMediaInfo);
    // 0 "unchanged channels", 1 "Mono", 2 "Stereo", any other count its number.
    QString getChannelsDescription(int channels) const;

    void stepperChanged();
    void updateUI();

    QSpinBox* getStepper() const { return mStepper; }
    QLabel* getChannelsTextField() const { return mChannelsTextField; }

protected:
    void writeValues() override;

private:
    CFileMediaInfo* mFileMediaInfo = nullptr;
    QSpinBox* mStepper;
    QLabel* mChannelsTextField;
};
