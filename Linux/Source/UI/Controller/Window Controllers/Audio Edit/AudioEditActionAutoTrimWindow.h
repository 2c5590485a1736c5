// The settings sheet of an automatic trim: the trim controls over the action's settings, following their helper's
// rules. OK collects them into the settings; Reset puts default settings in (both ends trimmed with their fades,
// threshold 0.1) and shows them, and keeps the sheet up.

#pragma once

#include "AudioEditActionPropertiesWindow.h"
#include "AutoTrimSettingsUIHelper.h"

struct CAutoTrimSettings;
struct SAudioEditActionAutoTrimSettingsUIInfo;

class AudioEditActionAutoTrimWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionAutoTrimUI";

    explicit AudioEditActionAutoTrimWindow(QWidget* parent = nullptr);

    // The request's settings outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionAutoTrimSettingsUIInfo& request);
    void reset();

    AutoTrimSettingsUIHelper& getAutoTrimSettingsUIHelper() { return mAutoTrimSettingsUIHelper; }
    QPushButton* getResetButton() const { return mResetButton; }

protected:
    void writeValues() override;

private:
    void setupHelper();

    CAutoTrimSettings* mAutoTrimSettings = nullptr;
    Float32 mSampleRate = 0.0F;
    UInt32 mTimeInfoFlags = 0;
    AutoTrimSettingsUIHelper mAutoTrimSettingsUIHelper;
    QPushButton* mResetButton;
};
