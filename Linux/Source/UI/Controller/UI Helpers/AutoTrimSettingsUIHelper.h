// The controls of an automatic trim, wherever its settings are edited: trimming the beginning (pre-roll, fade-in),
// the threshold, and trimming the ending (post-roll, fade-out). The owner places the controls (buildControls lays
// out the usual group), fills them from a record, and collects them back; in between the helper keeps them
// consistent and tells its listener after every change the user makes. It keeps no copy of the settings: the
// values live in the controls until collected. Inert until set up. Main thread only.

#pragma once

#include "SettingsControlGroups.h"

#include <QGroupBox>
#include <QObject>

class AutoTrimSettingsUIHelper;
struct CAutoTrimSettings;

class AutoTrimSettingsUIHelperListener {
public:
    virtual ~AutoTrimSettingsUIHelperListener() = default;

    // After every change the user makes; owners collect the settings again.
    virtual void autoTrimSettingsUIHelperSettingsUIChanged(AutoTrimSettingsUIHelper& helper) = 0;
};

class AutoTrimSettingsUIHelper : public QObject {
public:
    static constexpr double kRollMaximum = 3.0;
    static constexpr double kFadeMaximum = 5.0;

    // Not owned; any may be absent. The boxes only frame their groups.
    struct SOutlets {
        QPointer<QCheckBox> mTrimBeginningCheckBox;
        QPointer<QGroupBox> mTrimBeginningBox;
        STimeSliderControls mPreRoll;
        SFadeControls mFadeIn;
        QPointer<QGroupBox> mThresholdBox;
        SLevelSliderControls mThreshold;
        QPointer<QCheckBox> mTrimEndingCheckBox;
        QPointer<QGroupBox> mTrimEndingBox;
        STimeSliderControls mPostRoll;
        SFadeControls mFadeOut;
    };

    // The usual group in a column of three boxes, inside the parent, which gets the layout.
    static SOutlets buildControls(QWidget& parent);

    // Wires the controls' actions; set once, before the set-up.
    void setOutlets(const SOutlets& outlets);
    const SOutlets& getOutlets() const { return mOutlets; }

    AutoTrimSettingsUIHelperListener* getListener() const { return mListener; }
    // Not owned.
    void setListener(AutoTrimSettingsUIHelperListener* listener) { mListener = listener; }

    // Gives the record's durations the rate, then fills the controls; the time format is a CTimeInfo format word.
    void setupUIWithSettings(CAutoTrimSettings* settings, Float32 sampleRate, UInt32 timeInfoFlags);
    // Every control present into the record.
    void collectUIToSettings(CAutoTrimSettings* settings) const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // Enabling and texts.
    void updateUI();
    // The action of every control: updateUI, then the listener.
    void updateUI(QObject* sender);

    const STimeFormat& getTimeFormat() const { return mTimeFormat; }

private:
    bool mEnabled = false;
    STimeFormat mTimeFormat;
    AutoTrimSettingsUIHelperListener* mListener = nullptr;
    SOutlets mOutlets;
};
