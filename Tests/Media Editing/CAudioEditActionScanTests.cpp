/*
 * Checks auto trim and find peak against sox and short python3 scripts that read the generated
 * file themselves; only the zero crossings are asked of the file object. STrimStage supplies a
 * file with a loud middle and quiet ends, sLoudEnds finds that middle, and the tests derive the
 * expected cuts from it. Auto trim takes its settings from a preference, so a test stores them,
 * scripts the sheet's answer and then starts the action. Find peak asks nothing and delivers its
 * result as the selection.
 */
#include "CAudioEditActionReshape.h"
#include "CAutoTrimSettings.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "CPreferences.h"
#include "SSoxWitness.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace SoxWitness;

namespace {

const SPref kAutoTrimSettingsPref("autoTrimSettings");

// Quiet noise of +-0.01 to 3 s, a tone to 5 s, quiet to 8 s, in stereo: or quiet throughout.
void sMakeTrimFile(const std::string& folder, const std::string& path, bool withTone)
{
    std::string quiet = folder + "/q.wav", tone = folder + "/t.wav";
    // The -R option keeps sox's random numbers the same from run to run, so the noise is
    // repeatable.
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", quiet, "synth", "3",
                           "whitenoise", "vol", "0.01"}), 0);
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "440",
                           "vol", "0.5"}), 0);
    // Given several inputs, sox joins them in order: 3 + 2 + 3 seconds with the tone, or the same
    // 3 seconds of noise three times without it.
    ASSERT_EQ(sRunProgram({"sox", quiet, withTone ? tone : quiet, quiet, path}), 0);
}

// python3 over the file itself: the first and last frame with a sample of magnitude at least a tenth.
std::pair<UInt64, UInt64> sLoudEnds(const std::string& path)
{
    // Reads the samples as 16-bit little-endian, the format generated above. Without a loud frame
    // loud[0] raises an error and python3 exits with a failure, so this suits only files with the
    // tone.
    const char* kScript = "import sys, wave, struct\n"
                          "w = wave.open(sys.argv[1])\n"
                          "n, c = w.getnframes(), w.getnchannels()\n"
                          "v = struct.unpack('<%dh' % (n * c), w.readframes(n))\n"
                          "loud = [i for i in range(n) if any(abs(v[i * c + k]) / 32768.0 >= 0.1 for k in range(c))]\n"
                          "print(loud[0], loud[-1])\n";
    std::string output;
    EXPECT_EQ(sRunProgram({"python3", "-c", kScript, path}, &output), 0);
    std::istringstream words(output);
    std::pair<UInt64, UInt64> ends{0, 0};
    words >> ends.first >> ends.second;
    return ends;
}

// python3's first frame of the largest magnitude over the channels of the bitmap, from the start frame on.
UInt64 sPeakFrame(const std::string& path, UInt64 bitmap, UInt64 start, UInt64 length)
{
    // Bit k of the bitmap admits channel k, so 2 reads just the second channel and 3 both of a
    // stereo file. Of equal maxima index returns the first, and adding s turns the offset into a
    // frame of the whole file. The bitmap has to name an existing channel and the length has to be
    // above zero, since max fails on an empty sequence.
    const char* kScript = "import sys, wave, struct\n"
                          "w = wave.open(sys.argv[1])\n"
                          "n, c = w.getnframes(), w.getnchannels()\n"
                          "b, s, l = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
                          "v = struct.unpack('<%dh' % (n * c), w.readframes(n))\n"
                          "m = [max(abs(v[i * c + k]) for k in range(c) if (b >> k) & 1) for i in range(s, s + l)]\n"
                          "print(s + m.index(max(m)))\n";
    std::string output;
    EXPECT_EQ(sRunProgram({"python3", "-c", kScript, path, std::to_string(bitmap), std::to_string(start),
                           std::to_string(length)}, &output), 0);
    return std::stoull(output);
}

// sox's "Pk lev dB" of the whole file.
Float64 sSoxPeakDecibels(const std::string& path)
{
    // stats reports on standard error.
    const char* kScript = "import sys, subprocess\n"
                          "r = subprocess.run(['sox', sys.argv[1], '-n', 'stats'], capture_output=True, text=True)\n"
                          "print(r.stderr)\n";
    std::string output;
    EXPECT_EQ(sRunProgram({"python3", "-c", kScript, path}, &output), 0);
    std::istringstream lines(output);
    // The label is nine characters long. After it stod skips the blanks and stops behind the first
    // number, which is the overall level; the columns of the channels follow it.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pk lev dB", 0) == 0)
            return std::stod(line.substr(9));
    // Without such a line the result is NAN, which fails an EXPECT_NEAR because comparisons with
    // it are false.
    return NAN;
}

// Switches snapping off so that cuts land on the exact frames the tests compute, and removes the
// stored settings at the end so that they do not reach the next stage.
struct STrimStage : SWitnessStage {
    explicit STrimStage(bool withTone = true) :
            SWitnessStage([withTone](const std::string& folder, const std::string& path) {
                sMakeTrimFile(folder, path, withTone);
            })
    {
        // This is a toggle and not a setter, so it relies on the session starting with snapping
        // on, which the next line verifies.
        mSession->toggleSnapToZeroCrossing();
        EXPECT_FALSE(settings().mSnapToZeroCrossingEnabled);
    }
    ~STrimStage() { CPreferences::remove(kAutoTrimSettingsPref); }

    void store(const CAutoTrimSettings& settings)
    {
        sSetDictionaryXPref(kAutoTrimSettingsPref, settings.getAsDictionary());
    }
    // The end is exclusive: = makes sox read it as a position from the start of the file, so end -
    // start frames remain.
    std::vector<Float32> soxKept(UInt64 start, UInt64 end) const
    {
        return sSoxFrames(mPath, {"trim", std::to_string(start) + "s", "=" + std::to_string(end) + "s"});
    }
};

// Half a second at 44100 frames per second, the roll at either end when a test leaves the settings
// at their defaults.
constexpr UInt64 kRoll = 22050;

} // namespace

TEST(CAudioEditActionScanTests, AutoTrimKeepsTheRollsAroundTheLoudPartAsSoxTrimsAndFadesTheNewEnds)
{
    STrimStage stage;
    CAutoTrimSettings settings;
    stage.store(settings);
    auto [first, last] = sLoudEnds(stage.mPath);
    // The tone begins at 3 s, frame 132300. A loud frame well before it would mean that the noise
    // reaches the threshold.
    ASSERT_GT(first, 3 * 44100 - 10);
    stage.mUI.script({0});
    stage.mSession->startAutoTrim();
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Auto Trim");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc1", "EAc2", "EAc5", "EAc6"}));
    // The last loud frame is itself kept, so + 1 makes the end exclusive before the roll is added.
    // Were the first loud frame 132304, the kept part would begin at 132304 - 22050 = 110254.
    UInt64 end = last + 1 + kRoll;
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), stage.soxKept(first - kRoll, end)));
    UInt64 duration = end - (first - kRoll);
    const TPtrArray<CFade*>& fades = stage.mSession->getMediaFileMetadata()->getFades();
    ASSERT_EQ(fades.getCount(), 2u);
    EXPECT_EQ(fades[0]->mType, CFade::kTypeLinearIn);
    EXPECT_EQ(sSamplesAt(fades[0]->mStartTime, 44100.0f), 0u);
    EXPECT_EQ(sSamplesAt(fades[0]->mDuration, 44100.0f), 44100u);
    EXPECT_EQ(fades[1]->mType, CFade::kTypeLinearOut);
    // Fade times count on the trimmed timeline, so the fade out ends exactly where the remaining
    // content ends.
    EXPECT_EQ(sSamplesAt(fades[1]->mStartTime, 44100.0f), duration - 44100);
    EXPECT_EQ(sSamplesAt(fades[1]->mDuration, 44100.0f), 44100u);
    EXPECT_EQ(fades[1]->mChannelBitmap, 3u);
    EXPECT_TRUE(CAutoTrimSettings(sGetDictionaryXPref(kAutoTrimSettingsPref, CString::mEmpty)) == settings);
    stage.mSession->undo(false);
    // A single undo has to bring back all 8 seconds and remove both fades.
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 8 * 44100u);
    EXPECT_EQ(stage.mSession->getMediaFileMetadata()->getFades().getCount(), 0u);
}

TEST(CAudioEditActionScanTests, WithSnappingAutoTrimCutsAtChannelZerosZeroCrossings)
{
    STrimStage stage;
    // The constructor of STrimStage switched snapping off, so this toggle puts it on again.
    stage.mSession->toggleSnapToZeroCrossing();
    CAutoTrimSettings settings;
    settings.mDoFadeIn = false;
    settings.mDoFadeOut = false;
    stage.store(settings);
    auto [first, last] = sLoudEnds(stage.mPath);
    // The head is looked for at or before the first loud frame and the tail at or after the last,
    // so snapping can only widen the kept part. The two assertions below check this.
    UInt64 head = stage.file().findNearestZeroCrossing(first, 0, true, false);
    UInt64 tail = stage.file().findNearestZeroCrossing(last, 0, false, true);
    ASSERT_LE(head, first);
    ASSERT_GE(tail, last);
    stage.mUI.script({0});
    stage.mSession->startAutoTrim();
    ASSERT_TRUE(stage.settle());
    // Unlike the case without snapping there is no + 1 here: the crossing found is itself the
    // exclusive end before the roll.
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), stage.soxKept(head - kRoll, tail + kRoll)));
    EXPECT_EQ(stage.mSession->getMediaFileMetadata()->getFades().getCount(), 0u);
}

TEST(CAudioEditActionScanTests, AFadeLongerThanTheTrimmedContentCoversItAndOneEndMayStay)
{
    STrimStage stage;
    CAutoTrimSettings settings;
    // Ten seconds exceed what is left once the head is cut, about 8 - 2.5 = 5.5 seconds, so the
    // fade has to shrink to the whole content.
    settings.mFadeInDur = CTimeInfo(10.0f);
    // An end that is not trimmed gets no fade either, although the default settings ask for a fade
    // out; hence the single fade below.
    settings.mDoTrimEnding = false;
    stage.store(settings);
    auto [first, last] = sLoudEnds(stage.mPath);
    stage.mUI.script({0});
    stage.mSession->startAutoTrim();
    ASSERT_TRUE(stage.settle());
    UInt64 duration = 8 * 44100 - (first - kRoll);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), duration);
    const TPtrArray<CFade*>& fades = stage.mSession->getMediaFileMetadata()->getFades();
    ASSERT_EQ(fades.getCount(), 1u);
    EXPECT_EQ(sSamplesAt(fades[0]->mDuration, 44100.0f), duration);
    EXPECT_GT(last, first);
}

TEST(CAudioEditActionScanTests, AutoTrimWithoutALoudFrameOrCancelledChangesNothing)
{
    struct SCase {
        const char* mName;
        bool mWithTone;
        UInt32 mAnswer;
        bool mHeadFails;
    };
    const SCase cases[] = {
            {"nothing loud", false, 0, false},
            {"cancelled", true, 1, false},
            {"the head's deletion fails", true, 0, true},
    };
    for (const SCase& testCase : cases) {
        STrimStage stage(testCase.mWithTone);
        // Leaves an undo entry that the failed trim must not replace. Reversed, the file with the
        // tone still has its loud part in the middle.
        stage.mSession->startReverse(false);
        ASSERT_TRUE(stage.settle());
        std::vector<Float32> before = sFrames(stage.file());
        stage.mUI.script({testCase.mAnswer});
        CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(testCase.mHeadFails);
        stage.mSession->startAutoTrim();
        ASSERT_TRUE(stage.settle()) << testCase.mName;
        CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(false);
        EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u) << testCase.mName;
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), before)) << testCase.mName;
        EXPECT_EQ(stage.mSession->getMediaFileMetadata()->getFades().getCount(), 0u) << testCase.mName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()), "Reverse Entire Content") << testCase.mName;
        // The settings are stored on confirmation, not on success: both confirmed runs keep them
        // although they fail, the cancelled one does not. This needs the previous stage's
        // destructor to have removed the key.
        EXPECT_EQ(CPreferences::contains(kAutoTrimSettingsPref, CString::mEmpty), testCase.mAnswer == 0)
                << testCase.mName;
    }
}

TEST(CAudioEditActionScanTests, FindPeakSelectsPythonsFirstLargestSampleAtSoxsPeakLevel)
{
    SWitnessStage stage;
    UInt64 peak = sPeakFrame(stage.mPath, 3, 0, kFrames);
    stage.mSession->setViewWindow(stage.samples(0), stage.samples(kFrames));
    stage.mSession->startFindPeak(false);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Find Peak in Entire Content");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.lastFlags(), std::vector<std::string>{"EAc6"});
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 44100.0f), peak);
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionDuration, 44100.0f), 1u);
    std::vector<Float32> frames = sFrames(stage.file());
    // The two channels are interleaved, so frame n sits at 2n and 2n + 1. The larger magnitude of
    // the two is the one to compare with sox's level.
    Float32 magnitude = std::max(std::fabs(frames[2 * peak]), std::fabs(frames[2 * peak + 1]));
    EXPECT_NEAR(20.0 * std::log10(magnitude), sSoxPeakDecibels(stage.mPath), 0.01);
    // The peak was in view: the view stays.
    EXPECT_EQ(sSamplesAt(stage.settings().mViewWindowStartTime, 44100.0f), 0u);
}

TEST(CAudioEditActionScanTests, FindPeakOnOneSelectedChannelIgnoresTheOthersAndBringsThePeakIntoView)
{
    SWitnessStage stage;
    // Bitmap 2 leaves only the second channel, so a larger sample in the first cannot set the
    // expected frame.
    UInt64 peak = sPeakFrame(stage.mPath, 2, kRangeStart, kRangeLength);
    stage.select(kRangeStart, kRangeLength, 1, 2);
    // This view covers 300000 to 344100, past the end of the selected range at 220500, so the peak
    // is certain to lie outside it.
    stage.mSession->setViewWindow(stage.samples(300000), stage.samples(44100));
    stage.mSession->startFindPeak(true);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Find Peak");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 44100.0f), peak);
    // The view is centred on the peak and keeps its length of 44100. The range starts at 88200, so
    // the subtraction cannot fall below zero.
    EXPECT_EQ(sSamplesAt(stage.settings().mViewWindowStartTime, 44100.0f), peak - 22050);
    EXPECT_EQ(sSamplesAt(stage.settings().mViewWindowDuration, 44100.0f), 44100u);
}

TEST(CAudioEditActionScanTests, FindPeakOnARangeOfSilenceSelectsItsFirstSample)
{
    SWitnessStage stage(2, "20");
    // Replacing two seconds by silence of equal length keeps the file at 20 seconds and leaves a
    // range of exact zeros. Both calls go to the file directly and not through a session action.
    ASSERT_EQ(stage.file().deleteSamples(441000, 88200), kNoError);
    ASSERT_EQ(stage.file().insertSilence(441000, 88200), kNoError);
    stage.select(441000, 88200);
    stage.mSession->setViewWindow(stage.samples(400000), stage.samples(200000));
    stage.mSession->startFindPeak(true);
    ASSERT_TRUE(stage.settle());
    // All samples in the range are equal, so the earliest has to win. It lies inside the view of
    // 400000 to 600000, which therefore stays where it is.
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 44100.0f), 441000u);
    EXPECT_EQ(sSamplesAt(stage.settings().mViewWindowStartTime, 44100.0f), 400000u);
}

TEST(CAudioEditActionScanTests, APreRollLongerThanTheQuietHeadTrimsNothingThere)
{
    STrimStage stage;
    CAutoTrimSettings settings;
    // The tone starts at about 3 s, so a roll of five seconds would begin before the file does;
    // the cut is held at its start and removes nothing.
    settings.mPreRollDur = CTimeInfo(5.0f);
    settings.mDoTrimEnding = false;
    settings.mDoFadeIn = false;
    stage.store(settings);
    std::vector<Float32> before = sFrames(stage.file());
    stage.mUI.script({0});
    stage.mSession->startAutoTrim();
    ASSERT_TRUE(stage.settle());
    // Having nothing to cut counts as finished, whereas a file without a loud frame makes the
    // action fail.
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFinishedKind).size(), 1u);
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), before));
    EXPECT_EQ(stage.mSession->getMediaFileMetadata()->getFades().getCount(), 0u);
}
