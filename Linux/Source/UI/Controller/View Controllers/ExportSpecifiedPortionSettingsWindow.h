// The option window of exporting a time portion of each asset: the portion's length, where it lies (from the
// beginning, from a start time, at the end) and its fades. Times are shown and read in the app-wide units at the
// rate of the output's audio track 0. The set-up gives the settings' times that rate (a time kept in samples is
// rescaled, so its length stays within one sample), even when the run is then cancelled; the rest is written
// only by collecting. Cancel and OK end its modal run with 1 and 0. Main thread only.

#pragma once

#include "CTimeInfo.h"
#include "Format Settings/FormatSettingsWindow.h"
#include "SettingsControlGroups.h"

class CMediaAssetProcessSettings;

class ExportSpecifiedPortionSettingsWindow : public FormatSettingsWindow {
public:
    static constexpr double kFadeMaximum = 5.0;

    ExportSpecifiedPortionSettingsWindow();

    void setupUIWithSettings(CMediaAssetProcessSettings* settings);
    void collectUIToSettings(CMediaAssetProcessSettings* settings) const;
    void updateUI();
    // The typed time, read at the window's rate and shown again in the units' own form.
    void durationTimeChanged();
    void portionStartTimeChanged();

    const STimeFormat& getTimeFormat() const { return mTimeFormat; }
    QLineEdit* getDurationTextField() const { return mDurationTextField; }
    // Row r is portion choice r + 1.
    QButtonGroup* getPortionMatrix() const { return mPortionMatrix; }
    QLabel* getPortionMiddleStartTitleTextField() const { return mPortionMiddleStartTitleTextField; }
    QLineEdit* getPortionMiddleStartTextField() const { return mPortionMiddleStartTextField; }
    const SFadeControls& getFadeIn() const { return mFadeIn; }
    const SFadeControls& getFadeOut() const { return mFadeOut; }

private:
    STimeFormat mTimeFormat;
    // What the two time fields show: the set-up's values until a text is typed, so that an untouched field
    // collects its time exactly.
    CTimeInfo mDuration;
    CTimeInfo mStart;
    QLineEdit* mDurationTextField;
    QButtonGroup* mPortionMatrix;
    QLabel* mPortionMiddleStartTitleTextField;
    QLineEdit* mPortionMiddleStartTextField;
    SFadeControls mFadeIn;
    SFadeControls mFadeOut;
};
