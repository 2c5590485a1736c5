// The option window of extending the output so that the tails of effect plug-ins reach it: by the longest tail
// the chain's plug-ins report (row 0), or until the chain's output has been silent (row 1: below the threshold
// for the minimum silence, 0 to 5 seconds), whose controls only that row enables. Times are shown and read in the
// app-wide units at the rate of the output's audio track 0; the set-up gives the minimum silence that rate.
// Cancel and OK end its modal run with 1 and 0. Main thread only.

#pragma once

#include "Format Settings/FormatSettingsWindow.h"
#include "SettingsControlGroups.h"

class CMediaAssetProcessSettings;

class ExtendAudioToKeepTailsSettingsWindow : public FormatSettingsWindow {
public:
    static constexpr double kMinimumSilenceMaximum = 5.0;

    ExtendAudioToKeepTailsSettingsWindow();

    void setupUIWithSettings(CMediaAssetProcessSettings* settings);
    void collectUIToSettings(CMediaAssetProcessSettings* settings) const;
    void updateUI();

    const STimeFormat& getTimeFormat() const { return mTimeFormat; }
    QButtonGroup* getModeMatrix() const { return mModeMatrix; }
    const SLevelSliderControls& getDetectSilenceSilenceThreshold() const { return mDetectSilenceSilenceThreshold; }
    const STimeSliderControls& getDetectSilenceMinimumSilenceDuration() const
    {
        return mDetectSilenceMinimumSilenceDuration;
    }

private:
    STimeFormat mTimeFormat;
    SInt32 mStoredMode = 0;
    QButtonGroup* mModeMatrix;
    SLevelSliderControls mDetectSilenceSilenceThreshold;
    STimeSliderControls mDetectSilenceMinimumSilenceDuration;
};
