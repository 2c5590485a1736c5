// The edit actions' settings sheets and the export's regions sheet, each set up over a request a user would meet
// (a 48 kHz stereo take, its measured levels, three regions) and rendered with every named control inside it.

#include "Audio Edit/AudioEditActionAddRemoveChannelsWindow.h"
#include "Audio Edit/AudioEditActionApplyGainWindow.h"
#include "Audio Edit/AudioEditActionAutoRegionWindow.h"
#include "Audio Edit/AudioEditActionAutoTrimWindow.h"
#include "Audio Edit/AudioEditActionChangeSampleRateWindow.h"
#include "Audio Edit/AudioEditActionExportRegionsWindow.h"
#include "Audio Edit/AudioEditActionInsertSilenceWindow.h"
#include "Audio Edit/AudioEditActionNormalizeWindow.h"
#include "Audio Edit/AudioEditActionRemoveDCOffsetWindow.h"

#include "CArray.h"
#include "CAudioEditActionUI.h"
#include "CAutoRegionSettings.h"
#include "CAutoTrimSettings.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "CTimeInfo.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"
#include "../../UI Helpers/SChooserHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The rate for all times and media descriptions here, so 48000 samples make exactly one second.
constexpr Float32 kRate = 48000.0F;
constexpr UInt32 kSecondsFormat = CTimeInfo::kFormatHoursMinutesSeconds;

// Takes the list by value and extends that copy with the buttons common to the sheets. A sheet
// without a reset button passes false, since a name listed here must be found in the window.
std::vector<const char*> sWithButtons(std::vector<const char*> names, bool hasReset)
{
    names.insert(names.end(), {"okButton", "cancelButton"});
    if (hasReset)
        names.push_back("resetButton");
    return names;
}

class AudioEditActionSettingsSheetsPictureTests : public testing::Test {
protected:
    // Runs before each test's body, so the media start-up is done by the time a test makes media
    // descriptions and windows.
    AudioEditActionSettingsSheetsPictureTests() { CMediaStartUp::run(); }

    SInstalledColorRegistry mColors;
    SPictureTest mPicture{"edit action sheets"};
    // The braces zero the members, so no sheet starts from leftover values. The windows of a test
    // share this one object.
    SAudioEditActionUIInfo mInfo{};
};

} // namespace

TEST_F(AudioEditActionSettingsSheetsPictureTests, TheLevelAndTimeSheetsRender)
{
    // Passed by address, so the values are declared before the window and outlive it: locals are
    // destroyed in reverse order.
    Float32 gain = 0.5F;
    Float32 defaultGain = 1.0F;
    AudioEditActionApplyGainWindow gainWindow;
    gainWindow.setupWithAudioEditActionUIInfo(&mInfo, {nullptr, &gain, &defaultGain, nullptr});
    mPicture.renderShown(gainWindow, "apply gain",
                         sWithButtons({"slider", "dbTextField", "percentTextField"}, true));

    // The target and the method are passed by address as values the sheet works on, while the two
    // measured levels, 0.5 and 0.1, go in as plain numbers.
    Float32 target = 0.9F;
    UInt32 method = 2;
    AudioEditActionNormalizeWindow normalizeWindow;
    normalizeWindow.setupWithAudioEditActionUIInfo(&mInfo, {nullptr, 0.5F, 0.1F, &target, &method, 1, nullptr});
    mPicture.renderShown(normalizeWindow, "normalize",
                         sWithButtons({"currentPeakTextField", "currentRMSTextField", "methodView",
                                       "methodRMSMessageTextField", "targetLevelSlider", "targetLevelTextField"},
                                      true));

    // A negative offset, so the picture shows the sheet with a minus sign in its value and the
    // slider away from 0.
    Float32 offset = -0.25F;
    AudioEditActionRemoveDCOffsetWindow offsetWindow;
    offsetWindow.setupWithAudioEditActionUIInfo(&mInfo, {nullptr, &offset, 0.0F, nullptr});
    mPicture.renderShown(offsetWindow, "remove DC offset", sWithButtons({"slider", "textField"}, true));

    // Exactly one second, so the field has a round value to show in the hours, minutes and seconds
    // format.
    CTimeInfo duration = CTimeInfo::samples(48000, kRate);
    CTimeInfo defaultDuration = duration;
    AudioEditActionInsertSilenceWindow silenceWindow;
    silenceWindow.setupWithAudioEditActionUIInfo(&mInfo,
                                                 {nullptr, &duration, &defaultDuration, kSecondsFormat, nullptr});
    mPicture.renderShown(silenceWindow, "insert silence", sWithButtons({"textField"}, true));
}

TEST_F(AudioEditActionSettingsSheetsPictureTests, TheFormatAndScanSheetsRender)
{
    // Each of the three sheets gets a description of its own, so a change made by one could not
    // show up in the next picture. This sheet and the two after it take the description directly,
    // with no request around it.
    auto channelsInfo = SChooserHost::sMakeInfo('WAVE', 'NONE', kRate, 24, 2);
    AudioEditActionAddRemoveChannelsWindow channelsWindow;
    channelsWindow.setupWithAudioEditActionUIInfo(&mInfo, *channelsInfo);
    mPicture.renderShown(channelsWindow, "add or remove channels",
                         sWithButtons({"stepper", "channelsTextField"}, false));

    auto rateInfo = SChooserHost::sMakeInfo('WAVE', 'NONE', kRate, 24, 2);
    AudioEditActionChangeSampleRateWindow rateWindow;
    rateWindow.setupWithAudioEditActionUIInfo(&mInfo, *rateInfo);
    mPicture.renderShown(rateWindow, "change sample rate",
                         sWithButtons({"sampleRatePopUpButton", "sampleRateTextField"}, false));
    // Lists the same control names as the sample rate sheet but is a window class of its own, so
    // it gets its own picture.
    auto resampleInfo = SChooserHost::sMakeInfo('WAVE', 'NONE', kRate, 24, 2);
    AudioEditActionResampleWindow resampleWindow;
    resampleWindow.setupWithAudioEditActionUIInfo(&mInfo, *resampleInfo);
    mPicture.renderShown(resampleWindow, "resample",
                         sWithButtons({"sampleRatePopUpButton", "sampleRateTextField"}, false));

    // Settings as their constructor leaves them, so the picture shows the sheet with its starting
    // values.
    CAutoRegionSettings regionSettings;
    AudioEditActionAutoRegionWindow regionWindow;
    regionWindow.setupWithAudioEditActionUIInfo(&mInfo, {nullptr, &regionSettings, kRate, kSecondsFormat, nullptr});
    mPicture.renderShown(regionWindow, "automatic regions",
                         sWithButtons({"autoRegionSettings", "autoRegionTimingBox", "regionNamingBox",
                                       "displayResultsCheckBox"},
                                      true));

    CAutoTrimSettings trimSettings;
    AudioEditActionAutoTrimWindow trimWindow;
    trimWindow.setupWithAudioEditActionUIInfo(&mInfo, {nullptr, &trimSettings, kRate, kSecondsFormat, nullptr});
    mPicture.renderShown(trimWindow, "automatic trim", sWithButtons({"autoTrimSettings"}, true));
}

TEST_F(AudioEditActionSettingsSheetsPictureTests, TheRegionsSheetRenders)
{
    CMediaFileMetadata markup;
    const char* const names[] = {"take 1", "take 2 (breath)", "outro"};
    // Regions start at 0, 96000 and 192000 samples and last 48000, which is one second of region
    // followed by one second of gap. They do not overlap.
    for (UInt64 index = 0; index < 3; index++) {
        auto* region = new CRegion();
        region->mName = CString(names[index]);
        region->mStartTime = CTimeInfo::samples(index * 96000, kRate);
        region->mDuration = CTimeInfo::samples(48000, kRate);
        // Leaves out the middle region, so the table is drawn with both included and excluded
        // rows.
        region->mIncludeInExport = index != 1;
        markup.addRegion(region);
    }
    // Declared after the markup it is given, so the window is destroyed first and does not outlive
    // the regions it lists.
    AudioEditActionExportRegionsWindow regionsWindow;
    regionsWindow.setupWithAudioEditActionUIInfo(&mInfo, {nullptr, nullptr, nullptr, &markup, nullptr});
    mPicture.renderShown(regionsWindow, "export regions", sWithButtons({"tableView"}, false));
}
