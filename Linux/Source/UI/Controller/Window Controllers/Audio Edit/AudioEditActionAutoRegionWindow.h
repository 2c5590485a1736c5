// The settings sheet of automatic regions: the automatic-region controls over the action's settings, and whether
// the action shows its results once it has run. The controls follow their helper's rules; OK collects them into
// the settings and then the results box, which starts off whatever the settings hold. Reset puts default settings
// in and shows them, and keeps the sheet up.

#pragma once

#include "AudioEditActionPropertiesWindow.h"
#include "AutoRegionSettingsUIHelper.h"

class CAutoRegionSettings;
class QCheckBox;
struct SAudioEditActionAutoRegionSettingsUIInfo;

class AudioEditActionAutoRegionWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionAutoRegionUI";

    explicit AudioEditActionAutoRegionWindow(QWidget* parent = nullptr);

    // The request's settings outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionAutoRegionSettingsUIInfo& request);
    void reset();

    AutoRegionSettingsUIHelper& getAutoRegionSettingsUIHelper() { return mAutoRegionSettingsUIHelper; }
    QCheckBox* getDisplayResultsCheckBox() const { return mDisplayResultsCheckBox; }
    QPushButton* getResetButton() const { return mResetButton; }

protected:
    void writeValues() override;

private:
    void setupHelper();

    CAutoRegionSettings* mAutoRegionSettings = nullptr;
    Float32 mSampleRate = 0.0F;
    UInt32 mTimeInfoFlags = 0;
    AutoRegionSettingsUIHelper mAutoRegionSettingsUIHelper;
    QCheckBox* mDisplayResultsCheckBox;
    QPushButton* mResetButton;
};
