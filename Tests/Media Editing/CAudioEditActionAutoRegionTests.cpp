/*
 * Checks the regions that the auto-region action finds in a file of three tone bursts. The stage
 * builds the file with sox and inserts its samples into an edit session, so sox and python3 must
 * be installed. The action's regions are compared with those of the output unit fed directly with
 * the same samples and settings, and for the entire content also with burst onsets measured by a
 * separate script. Settings reach the action through a preference, which has to be stored before
 * the action starts.
 */
#include "CAudioDataInputUnit.h"
#include "CAudioEditSession.h"
#include "CAutoRegionOutputUnit.h"
#include "CAutoRegionSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionary.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "CPreferences.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "STemporaryFolder.h"
#include "../Media Processors/TestMPUs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace EditHarness;

namespace {

using SSpans = std::vector<std::pair<UInt64, UInt64>>;

const SPref kAutoRegionSettingsPref("autoRegionSettings");
constexpr UInt64 kRate = 44100;

// Where a level above a tenth starts after at least 0.1 s without one, by python3 reading the file itself.
std::vector<UInt64> sBurstOnsets(const std::string& path)
{
    // Looks at the first channel of 16-bit samples; 3276 is a tenth of full scale and 4410 frames
    // are 0.1 s at 44100. The 440 Hz tone passes the level about every 50 frames, so a burst
    // prints one onset. The far negative start of `last` lets the first loud frame count as an
    // onset.
    const char* kScript = "import sys, wave, struct\n"
                          "w = wave.open(sys.argv[1])\n"
                          "n, c = w.getnframes(), w.getnchannels()\n"
                          "v = struct.unpack('<%dh' % (n * c), w.readframes(n))\n"
                          "last = -10**9\n"
                          "for i in range(n):\n"
                          "    if abs(v[i * c]) > 3276:\n"
                          "        if i - last > 4410: print(i)\n"
                          "        last = i\n";
    std::string output;
    EXPECT_EQ(sRunProgram({"python3", "-c", kScript, path}, &output), 0);
    std::vector<UInt64> onsets;
    std::istringstream lines(output);
    // Ends at the first failed read. If the script failed the list is empty, which the caller's
    // check of its size catches.
    for (UInt64 onset = 0; lines >> onset;)
        onsets.push_back(onset);
    return onsets;
}

struct SAutoRegionStage : SEditSessionStage {
    // 10 s of stereo with 1 s tone bursts at 1, 4 and 7 s, made by sox.
    SAutoRegionStage()
    {
        std::string silence1 = mFolder.mPath + "/s1.wav", silence2 = mFolder.mPath + "/s2.wav",
                    tone = mFolder.mPath + "/t.wav";
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", silence1, "trim", "0", "1"}), 0);
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", silence2, "trim", "0", "2"}), 0);
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "440",
                               "vol", "0.5"}), 0);
        // The parts are joined in this order: 1 + 1 + 2 + 1 + 2 + 1 + 2 = 10 s, with the tones
        // starting at 1, 4 and 7 s.
        EXPECT_EQ(sRunProgram({"sox", silence1, tone, silence2, tone, silence2, tone, silence2, mPath}), 0);
        std::string raw;
        // Reads the finished file back as raw 32-bit floats, so the session and the direct run get
        // the same samples as the file the script measures.
        EXPECT_EQ(sRunProgram({"sox", mPath, "-t", "f32", "-"}, &raw), 0);
        mSamples.resize(raw.size() / 4);
        std::memcpy(mSamples.data(), raw.data(), mSamples.size() * 4);
        // Two channels of 441000 frames, 882000 values.
        EXPECT_EQ(mSamples.size(), 2 * 10 * kRate);
        EXPECT_EQ(sInsertFrames(file(), mSamples, 0), kNoError);
        // Clears what an earlier test may have stored, so a test that stores nothing starts
        // without the preference; the destructor does the same for later tests.
        CPreferences::remove(kAutoRegionSettingsPref);
    }
    ~SAutoRegionStage() { CPreferences::remove(kAutoRegionSettingsPref); }

    void storeSettings(bool displayResults)
    {
        // Changes mSettings itself, so the action and directRegions work from equal settings.
        mSettings.mDisplayResults = displayResults;
        CPreferences::set(kAutoRegionSettingsPref, mSettings.getAsCDictionary());
    }

    // What the unit finds in the samples from the frame on, fed to it directly.
    SSpans directRegions(UInt64 fromFrame)
    {
        // Works on a copy, because mSettings is later compared with the stored preference and must
        // not take on the sample rate set here.
        CAutoRegionSettings settings = mSettings;
        settings.setSampleRate((Float32) kRate);
        CAudioTrackMediaInfo format(nullptr);
        CMPUSupport::setAudioFormat(format, 'fPCM', 32, (Float32) kRate, 2, true);
        // The samples are interleaved, so the offset is twice the frame; the size is in bytes.
        CData data(mSamples.data() + 2 * fromFrame, (UInt32) ((mSamples.size() - 2 * fromFrame) * 4));
        TPtrArray<CRegion*> regions(true);
        TPtrArray<CFade*> fades(true);
        // The start time makes the unit report positions in the whole file although its input
        // begins at fromFrame. The unit is declared after the objects whose addresses it receives,
        // so it is destroyed before them.
        CAutoRegionOutputUnit unit(&settings, &regions, &fades,
                                   CTimeInfo(CTimeInfo::kFormatSamples, fromFrame, (Float32) kRate));
        unit.setAudioTrackInFormat(0, format);
        unit.setAudioTrackInSource(0, new CAudioDataInputUnit(&format, &data), 0);
        // Running out of input is the normal end of this run, not a failure.
        EXPECT_EQ(sRunToEnd(unit), kEndOfDataError);
        return sSpans(regions);
    }
    static SSpans sSpans(const TPtrArray<CRegion*>& regions)
    {
        SSpans spans;
        for (const CRegion* region : regions)
            spans.push_back({region->mStartTime.getSampleCount(), region->mDuration.getSampleCount()});
        return spans;
    }
    SSpans sessionRegions() { return sSpans(mSession->getMediaFileMetadata()->getRegions()); }

    // Declared before mPath, whose initialiser reads the folder's path.
    STemporaryFolder mFolder{"autoregion"};
    std::string mPath = mFolder.mPath + "/x.wav";
    std::vector<Float32> mSamples;
    CAutoRegionSettings mSettings;
};

} // namespace

TEST(CAudioEditActionAutoRegionTests, TheEntireContentGivesARegionPerBurst)
{
    SAutoRegionStage stage;
    stage.storeSettings(true);
    stage.mUI.script({0});
    stage.mSession->startAutoRegion(false);
    ASSERT_TRUE(stage.settle());
    SSpans regions = stage.sessionRegions();
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions, stage.directRegions(0));
    std::vector<UInt64> onsets = sBurstOnsets(stage.mPath);
    ASSERT_EQ(onsets.size(), 3u);
    // A region may begin before the measured onset, but must reach past it and end before the next
    // burst, so no two bursts share a region.
    for (size_t index = 0; index < 3; index++) {
        SCOPED_TRACE(index);
        EXPECT_LE(regions[index].first, onsets[index]);
        EXPECT_GT(regions[index].first + regions[index].second, onsets[index]);
        if (index + 1 < 3)
            EXPECT_LT(regions[index].first + regions[index].second, onsets[index + 1]);
    }
    std::vector<SEditRequest> alerts = stage.mUI.of("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mKey, "AudioEditActionAutoRegionUI.results");
    EXPECT_EQ(alerts[0].mText, "Auto Region generated 3 regions");
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFinishedKind).back().mFlags,
              (std::vector<std::string>{"EAc1", "EAc5"}));
    // The confirmed settings are remembered.
    EXPECT_TRUE(CAutoRegionSettings(CPreferences::getDictionary(kAutoRegionSettingsPref, CString::mEmpty)) ==
                stage.mSettings);
    // One undo takes back the three regions together.
    stage.mSession->undo(false);
    EXPECT_TRUE(stage.sessionRegions().empty());
}

TEST(CAudioEditActionAutoRegionTests, ASelectionIsReadAloneAndTheUnitToldWhereItStarts)
{
    SAutoRegionStage stage;
    stage.storeSettings(false);
    // Frame 154350, at 3.5 s: the burst at 1 s lies before the selection, those at 4 and 7 s
    // inside it.
    UInt64 start = 3 * kRate + kRate / 2;
    stage.mSession->setSelection(stage.samples(start), stage.samples(10 * kRate - start), 0xFFFF, 0);
    stage.mUI.script({0});
    stage.mSession->startAutoRegion(true);
    ASSERT_TRUE(stage.settle());
    SSpans regions = stage.sessionRegions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions, stage.directRegions(start));
    // Had the unit not been told the start, the first region would lie about 0.5 s from zero, far
    // below this frame.
    EXPECT_GE(regions[0].first, start);
    // The stored settings turn the results display off, so the number of regions is not announced.
    EXPECT_TRUE(stage.mUI.of("alert").empty());
}

TEST(CAudioEditActionAutoRegionTests, CancellingTheSheetChangesNothing)
{
    SAutoRegionStage stage;
    // Answer 1 cancels the sheet, where the other tests confirm with 0.
    stage.mUI.script({1});
    stage.mSession->startAutoRegion(false);
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(stage.sessionRegions().empty());
    // The stage removed the preference and this test stored none, so finding it here would mean
    // that cancelling saved the settings.
    EXPECT_FALSE(CPreferences::contains(kAutoRegionSettingsPref, CString::mEmpty));
    // Cancelling ends the action through the failed notification, with no undo state left behind.
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
}
