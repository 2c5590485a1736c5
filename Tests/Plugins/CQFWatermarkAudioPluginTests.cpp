/*
 * Checks where the watermark sound is mixed into a stream, how loud it is, and how sounds are
 * loaded, prepared and replaced. Most tests use a sound of one constant value over a silent
 * stream, so the frames that are not 0 show exactly where the marks lie. sSound builds such
 * settings and sMarked lists those frames. Further tests load built-in sounds and files, or change
 * the plug-in while another thread pulls from it.
 */
#include "CQFWatermarkAudioPlugin.h"

#include "CAutoExtenderAudioMPUs.h"
#include "CExtendAudioForTailsSettings.h"
#include "CFileX.h"
#include "CMacOSApplication.h"
#include "FatalPathExpectations.h"
#include "PluginTestSupport.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "../Support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

constexpr Float32 kRate = 44100.0f;

// A sound of frames 16-bit mono frames of one value, as the settings carry it.
CQFWatermarkAudioPluginSettings sSound(const char* name, UInt32 frames, SInt16 value, Float32 interval = 5.0f)
{
    CQFWatermarkAudioPluginSettings settings;
    CMPUSupport::setAudioFormat(settings.mAudioTrackMediaInfo, 'NONE', 16, kRate, 1, true);
    std::vector<SInt16> samples(frames, value);
    // One 16-bit mono frame takes two bytes. A value of 8192 is a quarter of 32768, so it is mixed
    // in as 0.25 at level 1.
    settings.mAudioData = CData(samples.data(), frames * 2);
    settings.mSoundName = CString(name);
    settings.mInterval = CTimeInfo(interval);
    return settings;
}

// The indices of the frames that are not 0.
std::vector<size_t> sMarked(const std::vector<Float32>& samples)
{
    std::vector<size_t> marked;
    for (size_t index = 0; index < samples.size(); index++)
        if (samples[index] != 0.0f)
            marked.push_back(index);
    return marked;
}

std::string sTemporaryPath(const std::string& name)
{
    // The process number keeps test programs that run at the same time from using each other's
    // files.
    return (std::filesystem::temp_directory_path() / ("watermark-" + std::to_string(getpid()) + "-" + name)).string();
}

class CQFWatermarkAudioPluginTests : public testing::Test {
protected:
    // The application object is a member of the fixture, so it already exists when the registry is
    // started before each test.
    void SetUp() override { sStartMediaFileRegistry(); }
    CMacOSApplication mApplication;
};

// The same set-up, for the tests of threads.
class CQFWatermarkAudioPluginThreadsTests : public CQFWatermarkAudioPluginTests {};

} // namespace

TEST_F(CQFWatermarkAudioPluginTests, AnEmptyDictionaryLoadsTheBeep)
{
    CQFWatermarkAudioPluginSettings settings{CDictionaryX()};
    EXPECT_TRUE(settings.mIsUsingBuiltIn);
    EXPECT_EQ(std::string(settings.mSoundName.getCString().getBytes()), "WatermarkBeep.wav");
    EXPECT_GT(settings.mAudioData.getSize(), 0u);
    EXPECT_EQ(settings.mAudioTrackMediaInfo.getBitDepth(), 16);
    EXPECT_EQ(settings.mInterval.getSecondCount(), 5.0f);
    EXPECT_EQ(settings.mLevel, 1.0f);
    ASSERT_EQ(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundCount(), 5u);
    for (UInt32 index = 0; index < 5; index++) {
        CQFWatermarkAudioPluginSettings sound;
        EXPECT_TRUE(CQFWatermarkAudioPlugin::loadBuiltInWatermarkSound(
                sound, CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(index)))
                << index;
        // The bound is 88200 bytes, one second of 16-bit mono sound at 44100 Hz.
        EXPECT_LT(sound.mAudioData.getSize(), 44100u * 2u) << index;
    }
    EXPECT_EQ(std::string(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundDisplayNameAtIndex(4).getCString()
                                  .getBytes()), "Ting");
    // With five sounds the valid indices are 0 to 4, so 5 is the first one that takes the fatal
    // path.
    EXPECT_FATAL_IN(CQFWatermarkAudioPlugin::getBuiltInWatermarkSoundNameAtIndex(5),
                    "getBuiltInWatermarkSoundNameAtIndex");
}

TEST_F(CQFWatermarkAudioPluginTests, TheMarksStartOneIntervalInAndAtEveryMultiple)
{
    CQFWatermarkAudioPlugin plugin(sSound("block", 1000, 8192));
    SPluginRun run(plugin, {std::vector<Float32>(500000, 0.0f)}, 1, false);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    std::vector<size_t> marked = sMarked(run.mSink.getAllFloats(0));
    // Five seconds are 220500 frames, so marks of 1000 frames start at 220500 and 441000. Frame 0
    // gets none, and the next multiple, 661500, lies beyond the stream.
    ASSERT_EQ(marked.size(), 2000u);
    EXPECT_EQ(marked[0], 220500u);
    EXPECT_EQ(marked[999], 221499u);
    EXPECT_EQ(marked[1000], 441000u);
    EXPECT_FLOAT_EQ(run.mSink.getAllFloats(0)[220500], 0.25f);
}

TEST_F(CQFWatermarkAudioPluginTests, TheMarksStayInPlaceWithTheTailExtenders)
{
    CQFWatermarkAudioPlugin plugin(sSound("block", 1000, 8192));
    SMPUEvents events;
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, kRate, 1, false);
    // The stream is exactly two intervals long, so the second mark starts where the source ends
    // and can only be heard in the extension.
    auto* source = new CTestSamplesSourceMPU("source", events, {sFloatBytes(std::vector<Float32>(441000, 0.0f))}, 4);
    auto* head = new CAutoExtenderHeadAudioMPU;
    auto* unit = new CPluginAudioMPU(&plugin);
    CExtendAudioForTailsSettings settings;
    settings.mMode = 1;
    auto* tail = new CAutoExtenderTailAudioMPU(&settings);
    for (CMPU* each : std::vector<CMPU*>{head, unit, tail}) {
        each->setAudioTrackInFormat(0, format);
        each->setAudioTrackOutFormat(0, format);
    }
    // The chain runs from source through head, plug-in and tail to the sink, with the plug-in
    // between the two extenders so that its tail can be collected.
    head->setAudioTrackInSource(0, source, 0);
    unit->setAudioTrackInSource(0, head, 0);
    tail->setAudioTrackInSource(0, unit, 0);
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, tail, 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    std::vector<size_t> marked = sMarked(sink.getAllFloats(0));
    ASSERT_EQ(marked.size(), 2000u);
    EXPECT_EQ(marked[0], 220500u);
    EXPECT_EQ(marked[1000], 441000u);
    // The output grows by the 1000 frames of the second mark, from 441000 to 442000.
    EXPECT_EQ(sink.getAllFloats(0).size(), 442000u);
}

TEST_F(CQFWatermarkAudioPluginTests, OnlyAnotherSoundDropsThePreparedOne)
{
    // The interval of 0.05 s is 2205 frames and the sound is far longer, so once the first mark
    // has begun the stream stays covered and the last sample of a block shows the current level.
    CQFWatermarkAudioPlugin plugin(sSound("first", 44100, 8192, 0.05f));
    SPluginRun run(plugin, {std::vector<Float32>(88200, 0.0f)}, 1, false);
    ASSERT_EQ(run.pull(), kNoError);
    EXPECT_FLOAT_EQ(run.mSink.getAllFloats(0).back(), 0.25f);
    // The same sound by name and format: the prepared samples stay, at the new level.
    CQFWatermarkAudioPluginSettings louder = sSound("first", 44100, 16384, 0.05f);
    louder.mLevel = 3.0f;
    plugin.setSettings(louder);
    ASSERT_EQ(run.pull(), kNoError);
    // The prepared 0.25 times the level 3 gives 0.75. Had the new samples been taken, 0.5 times 3
    // would give 1.5.
    EXPECT_FLOAT_EQ(run.mSink.getAllFloats(0).back(), 0.75f);
    plugin.installSettings(sSound("second", 44100, 16384, 0.05f).getAsDictionary());
    ASSERT_EQ(run.pull(), kNoError);
    // Another name is enough to have the sound prepared anew, here from 16384, which gives 0.5.
    EXPECT_FLOAT_EQ(run.mSink.getAllFloats(0).back(), 0.5f);
}

TEST_F(CQFWatermarkAudioPluginTests, ABlockStartingOnAnIntervalBeginsWithTheSound)
{
    CQFWatermarkAudioPluginSettings settings = sSound("block", 10000, 8192);
    settings.mInterval = CMPUSupport::makeSamples(4096, kRate);
    CQFWatermarkAudioPlugin plugin(settings);
    SPluginRun run(plugin, {std::vector<Float32>(4096 * 3, 0.0f)}, 1, false);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    std::vector<size_t> marked = sMarked(run.mSink.getAllFloats(0));
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.front(), 4096u);
    // The sound of 10000 frames outlasts the interval of 4096, so after the first unmarked
    // interval every frame up to 12288 is covered, 8192 in all.
    EXPECT_EQ(marked.size(), 8192u);
}

TEST_F(CQFWatermarkAudioPluginTests, TooShortIntervalsBecomeTheMinimumOnEveryRoute)
{
    CQFWatermarkAudioPlugin plugin(sSound("block", 10, 100));
    // Settings arrive here as a record and below through a dictionary, and both routes must raise
    // the interval to 0.01 s.
    plugin.setSettings(sSound("block", 10, 100, 0.001f));
    EXPECT_FLOAT_EQ(plugin.getPluginSettings().mInterval.getSecondCount(), 0.01f);
    CQFWatermarkAudioPluginSettings zero = sSound("block", 10, 100, 0.0005f);
    plugin.installSettings(zero.getAsDictionary());
    EXPECT_FLOAT_EQ(plugin.getPluginSettings().mInterval.getSecondCount(), 0.01f);
}

TEST_F(CQFWatermarkAudioPluginTests, NothingIsMixedAtLevelZeroOrWithAnIntervalOfNoSamples)
{
    CQFWatermarkAudioPluginSettings quiet = sSound("block", 1000, 8192, 0.1f);
    quiet.mLevel = 0.0f;
    CQFWatermarkAudioPlugin silent(quiet);
    SPluginRun run(silent, {std::vector<Float32>(20000, 0.25f)}, 1, false);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    // The input is 0.25 rather than 0, so the comparison also shows that level 0 scales only the
    // sound and not the stream.
    EXPECT_EQ(run.mSink.getAllFloats(0), std::vector<Float32>(20000, 0.25f));

    // 0.01 s at 10 Hz rounds to no sample at all.
    CQFWatermarkAudioPlugin tiny(sSound("block", 10, 8192, 0.01f));
    // The interval is already the smallest allowed, so raising it cannot help at such a low rate;
    // the stream must pass unchanged and the run must still end.
    SPluginRun slow(tiny, {std::vector<Float32>(100, 0.25f)}, 1, false, 10.0f);
    EXPECT_EQ(slow.runToEnd(), kEndOfDataError);
    EXPECT_EQ(slow.mSink.getAllFloats(0), std::vector<Float32>(100, 0.25f));
}

TEST_F(CQFWatermarkAudioPluginTests, SoundFilesAreKeptAtMost44100HzAndNonAudioFilesGiveNothing)
{
    std::string path = sTemporaryPath("high.wav");
    // The source file is half a second of 24-bit stereo at 96000 Hz, made by the sox program,
    // which this test therefore needs.
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "96000", "-b", "24", "-c", "2", path, "synth", "0.5", "sine", "440"}),
              0);
    CQFWatermarkAudioPluginSettings settings;
    CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
    ASSERT_TRUE(CQFWatermarkAudioPlugin::loadWatermarkSoundFromFile(settings, file));
    EXPECT_FALSE(settings.mIsUsingBuiltIn);
    EXPECT_EQ(settings.mAudioTrackMediaInfo.getSampleRate(false), 44100.0f);
    EXPECT_EQ(settings.mAudioTrackMediaInfo.getChannelCount(), 2);
    // Half a second at 44100 Hz is 22050 frames, each with two channels of two bytes. The 64 bytes
    // of tolerance leave 16 frames for the rate conversion.
    EXPECT_NEAR((double) settings.mAudioData.getSize(), 22050.0 * 4.0, 64.0);
    std::filesystem::remove(path);

    // The name ends in .wav although the content is text, so the content has to decide.
    std::string text = sTemporaryPath("text.wav");
    FILE* stream = fopen(text.c_str(), "w");
    fputs("not a sound at all", stream);
    fclose(stream);
    CFileX notAudio(CURLCFImplementation(CString(text.c_str()), false, 0), 0);
    EXPECT_FALSE(CQFWatermarkAudioPlugin::loadWatermarkSoundFromFile(settings, notAudio));
    // The settings still held the sound loaded above; a failed load must empty them rather than
    // leave the old data.
    EXPECT_EQ(settings.mAudioData.getSize(), 0u);
    std::filesystem::remove(text);
}

TEST_F(CQFWatermarkAudioPluginThreadsTests, ResetAndNewSettingsDuringAPreviewPullAreSafe)
{
    CQFWatermarkAudioPlugin plugin(sSound("first", 4410, 8192, 0.05f));
    SPluginRun run(plugin, {std::vector<Float32>(441000, 0.0f)}, 1, false);
    run.mSource->mBlockFrames = 512;
    std::atomic<bool> done{false};
    std::thread puller([&] {
        while (run.pull() == kNoError) {}
        done = true;
    });
    for (UInt32 round = 0; !done; round++) {
        plugin.reset();
        // The plug-in starts with "first" and round 0 installs "second", so every round brings
        // another sound and drops the prepared samples while the puller may be using them.
        plugin.installSettings(sSound((round % 2) ? "first" : "second", 4410, 8192, 0.05f).getAsDictionary());
    }
    puller.join();
    // The puller stops at any result other than kNoError, so the last block must show that it was
    // the end of the data and not a failure.
    EXPECT_EQ(run.mSink.mBlocks.back().mResult, kEndOfDataError);
}
