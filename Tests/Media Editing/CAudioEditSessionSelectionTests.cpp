/*
 * Drives an edit session through its public selection calls and reads the outcome back as sample
 * counts from the session's display settings. A test builds a stage, whose constructor fills the
 * session's working file with constant audio, then types times, sets ranges or picks markers and
 * regions. The expected values rest on one rule: a selection is a start and a duration, while the
 * end shown or typed is the last selected sample, so end = start + duration - 1. Anchors from
 * typed fields live in the session, so independent cases need a new stage.
 */
#include "CAudioDisplaySettings.h"
#include "CAudioEditSession.h"
#include "CMediaFileMetadata.h"
#include "SEditHarness.h"

#include <gtest/gtest.h>

using namespace EditHarness;

namespace {

constexpr Float32 kRate = 44100.0f;

// The rate is fixed at kRate, so these times fit only a working file that still runs at 44.1 kHz.
CTimeInfo sSamples(UInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, kRate);
}

// A session whose working file holds the seconds of silence-free audio, with times shown as samples.
struct SSelectionStage {
    explicit SSelectionStage(UInt64 seconds = 60, UInt16 channels = 2)
    {
        CEditMediaFile& file = *mSession.getAudioEditActionContext()->mEditMediaFile;
        // The channel count has to be settled before any audio goes in, because the number of
        // floats inserted below depends on it.
        if (channels != file.getChannels())
            file.setChannels(channels);
        // The vector holds interleaved samples: 60 seconds of stereo are 60 * 44100 * 2 = 5292000
        // floats, or 2646000 frames. With 0 seconds the file stays empty.
        if (seconds > 0)
            EXPECT_EQ(sInsertFrames(file, std::vector<Float32>(seconds * 44100 * channels, 0.5f), 0), kNoError);
        // Under these units a typed "1000" is read as sample 1000, which the tests with plain
        // numbers depend on.
        mSession.setHorizontalUnits(4);
    }

    CAudioDisplaySettings& settings() { return *mSession.getAudioDisplaySettings(); }
    UInt64 start() { return settings().mSelectionStartTime.getSampleCount(); }
    UInt64 duration() { return settings().mSelectionDuration.getSampleCount(); }
    // A count of 0xFFFF with an empty bitmap selects every channel the file has; the session
    // replaces both by real values, such as 6 and 0x3F.
    void select(UInt64 start, UInt64 duration) { mSession.setSelection(sSamples(start), sSamples(duration), 0xFFFF, 0); }

    CAudioEditSession mSession;
};

} // namespace

TEST(CAudioEditSessionSelectionTests, ATypedEndAloneSelectsOneSample)
{
    SSelectionStage stage;
    // Replaces the stage's sample units, so that the text is read as a clock time: 2 s * 44100 =
    // 88200.
    stage.mSession.setHorizontalUnits(2);
    stage.mSession.setSelectionEndFromString(CString("0:00:02.000"));
    EXPECT_EQ(stage.start(), 88200u);
    EXPECT_EQ(stage.duration(), 1u);
    EXPECT_EQ(stage.settings().mPlayHeadCurrentTime.getSampleCount(), 88200u);
}

// When a field is typed, the field typed just before it stays fixed and the third one is
// recomputed. After a duration of 100, an end of 2000 gives the start 2000 - 100 + 1 = 1901; a
// start of 1950 then keeps that end and leaves 2000 - 1950 + 1 = 51 samples.
TEST(CAudioEditSessionSelectionTests, TypedFieldsKeepTheirAnchors)
{
    struct SStep {
        char mField;
        UInt64 mValue;
        UInt64 mStart;
        UInt64 mDuration;
    };
    struct SCase {
        const char* mName;
        std::vector<SStep> mSteps;
    };
    // One past the last sample, so the highest sample that can be selected is end - 1.
    const UInt64 end = 60 * 44100;
    const SCase cases[] = {
            {"start then end keeps the start", {{'s', 1000, 1000, 1}, {'e', 1999, 1000, 1000}}},
            {"an end before the start selects one sample at the end", {{'s', 1000, 1000, 1}, {'e', 500, 500, 1}}},
            {"a duration anchored at the start stops at the end of the file",
             {{'s', end - 100, end - 100, 1}, {'d', 500, end - 100, 100}}},
            {"a start anchored at the end keeps the last sample",
             {{'d', 100, 0, 100}, {'e', 2000, 1901, 100}, {'s', 1950, 1950, 51}}},
            {"a start after that sample leaves one sample",
             {{'d', 100, 0, 100}, {'e', 2000, 1901, 100}, {'s', 2500, 2500, 1}}},
            {"a start past the end lands on the last sample", {{'s', end + 10, end - 1, 1}}},
            {"start, duration, then end keeps the duration",
             {{'s', 1000, 1000, 1}, {'d', 100, 1000, 100}, {'e', 3000, 2901, 100}}},
            {"an unanchored duration longer than the file is cut", {{'d', end + 5, 0, end}}},
    };
    for (const SCase& testCase : cases) {
        // A new session per case, as anchors left by an earlier case would change the result.
        SSelectionStage stage;
        for (const SStep& step : testCase.mSteps) {
            CString text(std::to_string(step.mValue).c_str());
            if (step.mField == 's')
                stage.mSession.setSelectionStartFromString(text);
            else if (step.mField == 'e')
                stage.mSession.setSelectionEndFromString(text);
            else
                stage.mSession.setSelectionDurationFromString(text);
            // Checked after each step and not only at the end, so a wrong intermediate anchor is
            // reported with its case and field.
            EXPECT_EQ(stage.start(), step.mStart) << testCase.mName << " " << step.mField;
            EXPECT_EQ(stage.duration(), step.mDuration) << testCase.mName << " " << step.mField;
        }
    }
}

TEST(CAudioEditSessionSelectionTests, SelectionTextsShowTheLastSelectedSample)
{
    SSelectionStage stage;
    CString start, end, duration;
    stage.select(0, 100);
    stage.mSession.getSelectionTimeStrings(start, end, duration);
    EXPECT_EQ(sText(start), "0");
    EXPECT_EQ(sText(end), "99");
    EXPECT_EQ(sText(duration), "100");
    // A selection of zero length has no last sample, so all three texts are empty; the joined
    // string below is empty only if each part is.
    stage.select(10, 0);
    stage.mSession.getSelectionTimeStrings(start, end, duration);
    EXPECT_EQ(sText(start) + sText(end) + sText(duration), "");
    EXPECT_EQ(sText(stage.mSession.getDurationString()), "2646000");
    EXPECT_FALSE(stage.mSession.getSampleRateString().isEmpty());
}

TEST(CAudioEditSessionSelectionTests, AllChannelsOfASixChannelFile)
{
    SSelectionStage stage(1, 6);
    stage.select(0, 10);
    EXPECT_EQ(stage.settings().mSelectionChannelCount, 6);
    EXPECT_EQ(stage.settings().mSelectionChannelBitmap, 0x3Fu);
    // Bitmap 4 is bit 2, the third channel alone.
    stage.mSession.setSelection(sSamples(5), sSamples(1), 1, 4);
    EXPECT_EQ(stage.settings().mSelectionChannelBitmap, 4u);
    // Selecting everything widens the time range but leaves the channel choice alone; only the
    // reset below returns to all six channels.
    stage.mSession.selectAll();
    EXPECT_EQ(stage.start(), 0u);
    EXPECT_EQ(stage.duration(), 44100u);
    EXPECT_EQ(stage.settings().mSelectionChannelBitmap, 4u);
    stage.mSession.resetSelection();
    EXPECT_EQ(stage.duration(), 0u);
    EXPECT_EQ(stage.settings().mSelectionChannelBitmap, 0x3Fu);
}

TEST(CAudioEditSessionSelectionTests, SelectingAnItemCentresTheView)
{
    struct SCase {
        double mStart;
        double mView;
        double mViewStart;
    };
    // The view starts at the region's middle minus half the view, held between 0 and the file's
    // end minus the view. For 10.0 and 4.0 that is 10.5 - 2 = 8.5; 59.0 would give 57.5 and is cut
    // to 60 - 4 = 56; a view of 90 s exceeds the file and starts at 0.
    const SCase cases[] = {{10.0, 4.0, 8.5}, {0.5, 4.0, 0.0}, {59.0, 4.0, 56.0}, {10.0, 90.0, 0.0}};
    for (const SCase& testCase : cases) {
        SSelectionStage stage;
        stage.mSession.setViewWindow(sSamples(0), sSamples((UInt64) (testCase.mView * 44100)));
        CRegion region;
        region.mStartTime = sSamples((UInt64) (testCase.mStart * 44100));
        region.mDuration = sSamples(44100);
        stage.mSession.setSelectionToRegion(region);
        EXPECT_EQ(stage.settings().mViewWindowStartTime.getSampleCount(), (UInt64) (testCase.mViewStart * 44100))
                << testCase.mStart << " " << testCase.mView;
        EXPECT_EQ(stage.settings().mPlayHeadCurrentTime.getSampleCount(), region.mStartTime.getSampleCount());
        EXPECT_EQ(stage.duration(), 44100u);
    }
}

TEST(CAudioEditSessionSelectionTests, TheSpanBetweenTwoMarkers)
{
    SSelectionStage stage;
    CMarker first, second;
    first.mTime = sSamples(1000);
    second.mTime = sSamples(5000);
    // The second marker's own sample stays outside: 5000 - 1000 = 4000 samples, the last one being
    // 4999.
    stage.mSession.setSelectionBetweenMarkers(first, second);
    EXPECT_EQ(stage.start(), 1000u);
    EXPECT_EQ(stage.duration(), 4000u);
}

TEST(CAudioEditSessionSelectionTests, RegionsStepByStartTimeAndWrap)
{
    // The unsorted round adds the same regions as 300, 100, 200 and expects the same answers, so
    // stepping must go by start time and not by position in the list.
    for (bool sorted : {true, false}) {
        SSelectionStage stage;
        CMediaFileMetadata& metadata = *stage.mSession.getMediaFileMetadata();
        std::vector<UInt64> starts = sorted ? std::vector<UInt64>{100, 200, 300} : std::vector<UInt64>{300, 100, 200};
        for (UInt64 start : starts) {
            auto* region = new CRegion;
            region->mStartTime = sSamples(start);
            region->mDuration = sSamples(10);
            metadata.addRegion(region);
        }
        // Maps a missing region to 0, a start that no region here has, so an unexpected null fails
        // the comparison instead of crashing.
        auto startOf = [](CRegion* region) { return (region == nullptr) ? 0 : region->mStartTime.getSampleCount(); };
        stage.select(150, 0);
        EXPECT_EQ(startOf(stage.mSession.getNextRegion()), 200u) << sorted;
        EXPECT_EQ(startOf(stage.mSession.getPreviousRegion()), 100u) << sorted;
        // Past the last region, the next one wraps to 100. From 50, before the first region, the
        // previous one wraps to 300.
        stage.select(350, 0);
        EXPECT_EQ(startOf(stage.mSession.getNextRegion()), 100u) << sorted;
        EXPECT_EQ(startOf(stage.mSession.getPreviousRegion()), 300u) << sorted;
        stage.select(50, 0);
        EXPECT_EQ(startOf(stage.mSession.getPreviousRegion()), 300u) << sorted;
        // With regions hidden there is nothing to step to, although the metadata still holds three
        // of them.
        stage.mSession.toggleDisplayRegions();
        EXPECT_EQ(stage.mSession.getNextRegion(), nullptr);
        EXPECT_EQ(stage.mSession.getPreviousRegion(), nullptr);
    }
    SSelectionStage empty;
    EXPECT_EQ(empty.mSession.getNextRegion(), nullptr);
}

TEST(CAudioEditSessionSelectionTests, PlaybackFromTheEndStartsAtZero)
{
    SSelectionStage stage(1);
    // Sample 44100 is the end of this one-second file, where nothing is left to play, so preparing
    // moves the play head to 0. A position inside the file, like 100 below, is kept.
    stage.select(44100, 0);
    stage.mSession.prepareForPlayback();
    EXPECT_EQ(stage.settings().mPlayHeadCurrentTime.getSampleCount(), 0u);
    stage.select(100, 0);
    stage.mSession.prepareForPlayback();
    EXPECT_EQ(stage.settings().mPlayHeadCurrentTime.getSampleCount(), 100u);
    CEditMediaFile& file = *stage.mSession.getAudioEditActionContext()->mEditMediaFile;
    // Both start values differ from the expected ones, so the checks pass only if the call writes
    // both.
    UInt64 start = 1, length = 0;
    file.getReadRange(start, length);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 44100u);
}

// An empty file has no last sample to clamp to, so typed times, a region longer than the file and
// playback must all come out at 0.
TEST(CAudioEditSessionSelectionTests, AnEmptyFileTakesTypedTimesWithoutHarm)
{
    SSelectionStage stage(0);
    stage.mSession.setSelectionStartFromString(CString("100"));
    EXPECT_EQ(stage.start(), 0u);
    stage.mSession.setSelectionEndFromString(CString("100"));
    stage.mSession.setSelectionDurationFromString(CString("100"));
    EXPECT_EQ(stage.duration(), 0u);
    CRegion region;
    region.mStartTime = sSamples(0);
    region.mDuration = sSamples(10);
    stage.mSession.setSelectionToRegion(region);
    EXPECT_EQ(stage.settings().mViewWindowStartTime.getSampleCount(), 0u);
    stage.mSession.prepareForPlayback();
    EXPECT_EQ(stage.settings().mPlayHeadCurrentTime.getSampleCount(), 0u);
}

TEST(CAudioEditSessionSelectionTests, UnitsAndSwitches)
{
    // The block runs in a child process, which keeps its changes to shared settings away from the
    // other tests. A newly built settings object picks up the vertical units but not the
    // horizontal ones; a default that was already 7 is let through. Each failed check sets its own
    // bit in the exit code, so 5 means that the horizontal units and the switches failed.
    EXPECT_EXIT({
        SSelectionStage stage(0);
        SInt32 before = stage.settings().mHUnits;
        stage.mSession.setHorizontalUnits(7);
        bool sessionOnly = (CAudioDisplaySettings().mHUnits != 7) || (before == 7);
        stage.mSession.setVerticalUnits(3);
        bool vertical = CAudioDisplaySettings().mVUnits == 3;
        stage.mSession.toggleDisplayFades();
        stage.mSession.toggleDisplayLoops();
        stage.mSession.toggleSnapToZeroCrossing();
        bool toggled = !stage.settings().mDisplayFades && !stage.settings().mDisplayLoops &&
                !stage.settings().mSnapToZeroCrossingEnabled && stage.settings().mSnapToGridEnabled;
        _exit((sessionOnly ? 0 : 1) | (vertical ? 0 : 2) | (toggled ? 0 : 4));
    }, testing::ExitedWithCode(0), "");
}
