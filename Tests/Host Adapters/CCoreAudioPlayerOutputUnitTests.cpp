/*
 * Plays a ramp whose samples are their own frame numbers (channel 1 adds 0.25) through the output
 * unit and compares the captured samples with the frames that should have been heard. Tests on an
 * STestPlayer set a play range, start, wait for slices of 512 frames or for the end, and call
 * deleteUnit before they read the capture. The last test instead runs a unit in a child process
 * against a JACK server and judges the text the child prints.
 */
#include "CCoreAudioPlayerOutputUnit.h"

#include "CAudioOutput.h"
#include "ChildProcess.h"
#include "FatalPathExpectations.h"
#include "ProgramRunner.h"
#include "SLogRecorder.h"
#include "SPlayerFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>

namespace {

constexpr Float32 kRate = 48000.0f;

// The added 0.5 makes the cast round to the nearest frame, so 0.3 s is 14400 even if the product
// falls just short. Seconds must not be negative, as the result is unsigned.
CTimeInfo sSeconds(Float64 seconds)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, (UInt64) (seconds * kRate + 0.5), kRate);
}

// The first frame numbers of the captured channel 0 that are not silence.
std::vector<UInt64> sFrameNumbers(const std::vector<Float32>& samples)
{
    // Zeros are dropped wherever they stand, so frame 0 of the ramp is never in the list and a
    // silent stretch leaves no trace. The cast also drops fractions, which is why channel 1 and
    // scaled samples are compared directly.
    std::vector<UInt64> frames;
    for (Float32 sample : samples)
        if (sample != 0.0f)
            frames.push_back((UInt64) sample);
    return frames;
}

// The end is exclusive: sRun(1, 4800) holds 4799 frames, the last one 4799.
std::vector<UInt64> sRun(UInt64 first, UInt64 end)
{
    std::vector<UInt64> frames;
    for (UInt64 frame = first; frame < end; frame++)
        frames.push_back(frame);
    return frames;
}

}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, AZeroSecondRangeEndsAtOnce)
{
    STestPlayer player(2, false, 48000);
    ASSERT_EQ(player.mSetupError, kNoError);
    player.mUnit->setPlayRange(sSeconds(0.5), sSeconds(0), false);
    ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
    EXPECT_TRUE(player.waitForEnd());
    CTimeInfo head;
    // The end is reported through the result, yet the head is filled in as well: it rests at 0.5 *
    // 48000 = 24000, both start and end of the empty range.
    EXPECT_EQ(player.mUnit->getPlaybackHead(head), kEndOfDataError);
    EXPECT_EQ(head.getSampleCount(), 24000u);
    player.deleteUnit();
    EXPECT_TRUE(sFrameNumbers(player.getCapturedChannel(0)).empty());
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, ALoopPlaysTheRangeBackToBackAndTheHeadJumpsWithTheLoopStart)
{
    STestPlayer player(2, false, 48000);
    player.mUnit->setPlayRange(sSeconds(0.2), sSeconds(0.3), false);
    player.mUnit->setLooping(true);
    ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
    // 90 slices are 46080 frames, enough for the three passes of 14400 (43200) compared below.
    player.waitForSlices(90);
    player.deleteUnit();

    std::vector<UInt64> frames = sFrameNumbers(player.getCapturedChannel(0));
    ASSERT_GE(frames.size(), 3u * 14400);
    for (size_t index = 0; index < 3u * 14400; index++)
        ASSERT_EQ(frames[index], 9600 + (index % 14400)) << index;
    std::vector<Float32> right = player.getCapturedChannel(1);
    EXPECT_EQ(right[1], 9601.25f);
    // 14400 frames are 28 slices and 64 frames: the slice that holds the loop start sets the head back.
    ASSERT_GE(player.mHeads.size(), 31u);
    for (UInt64 slice = 0; slice <= 28; slice++)
        EXPECT_EQ(player.mHeads[slice], 9600 + (512 * slice)) << slice;
    // Slice 28 holds the last 64 frames of the first pass and 448 of the second. The head still
    // goes to the loop start itself, not to 9600 + 448, and counts on from there by whole slices.
    EXPECT_EQ(player.mHeads[29], 9600u);
    EXPECT_EQ(player.mHeads[30], 9600u + 512);
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, PlayingOnceStillEndsAfterASeekBack)
{
    STestPlayer player(2, false, 48000);
    // 4800 frames are 9.375 slices, so the tenth slice of a pass carries only 192 frames. With the
    // slice that finds the end a pass takes 11, and two passes take the 22 waited for.
    player.mUnit->setPlayRange(sSeconds(0), sSeconds(0.1), false);
    ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
    player.waitForEnd();
    ASSERT_EQ(player.mUnit->beginPlaybackHeadMove(), kNoError);
    player.mUnit->setPlaybackHead(sSeconds(0), false);
    player.mUnit->finishPlaybackHeadMove();
    // Ten slices a pass (the last one short) and the one that finds the end.
    player.waitForSlices(22);
    player.deleteUnit();
    std::vector<UInt64> expected = sRun(1, 4800);
    std::vector<UInt64> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    // Frame 0 is silence by its value; every other frame is there twice and nothing more.
    EXPECT_EQ(sFrameNumbers(player.getCapturedChannel(0)), twice);
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, PlayNowAtTheRangeEndPlaysItsLastTenth)
{
    STestPlayer player(2, false, 48000);
    player.mUnit->setPlayRange(sSeconds(0), sSeconds(1), false);
    ASSERT_EQ(player.mUnit->startPlaying(true), kNoError);
    ASSERT_EQ(player.mUnit->beginPlaybackHeadMove(), kNoError);
    // At the range end there is nothing left to play, so playing now has to step back 4800 frames,
    // from 48000 to 43200.
    player.mUnit->setPlaybackHead(sSeconds(1), true);
    player.waitForSlices(9);
    player.waitForNothingToPlay();
    // Passing false must not start playback again: any frame heard after this move would break the
    // exact count below.
    player.mUnit->setPlaybackHead(sSeconds(0.5), false);
    player.deleteUnit();
    std::vector<UInt64> frames = sFrameNumbers(player.getCapturedChannel(0));
    // Only whole slices are heard: 4800 / 512 is 9.375, so the last 192 frames of the range stay
    // unplayed and the run stops before 47808.
    ASSERT_EQ(frames.size(), 9u * 512);
    EXPECT_EQ(frames, sRun(43200, 43200 + (9 * 512)));
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, GainsApplyPerChannelInBothLayoutsAndPastTheLastChannelAreIgnored)
{
    for (bool interleaved : {false, true}) {
        STestPlayer player(2, interleaved, 4800);
        player.mUnit->setPlayRange(sSeconds(0), sSeconds(0.1), false);
        player.mUnit->setChannelGain(0, 0.5f);
        player.mUnit->setChannelGain(1, 2.0f);
        // With two channels, index 2 is one past the last. The gain of 0 would silence a channel
        // if it were applied to one by mistake.
        player.mUnit->setChannelGain(2, 0.0f);
        ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
        player.waitForEnd();
        player.deleteUnit();
        std::vector<Float32> left = player.getCapturedChannel(0);
        std::vector<Float32> right = player.getCapturedChannel(1);
        ASSERT_GE(left.size(), 4800u);
        for (UInt64 frame = 0; frame < 4800; frame++) {
            // Exact comparison works because factors of 0.5 and 2 lose no bits in a float. Frame 3
            // gives 1.5 on the left and (3 + 0.25) * 2 = 6.5 on the right.
            ASSERT_EQ(left[frame], frame * 0.5f) << frame << (interleaved ? " interleaved" : "");
            ASSERT_EQ(right[frame], (frame + 0.25f) * 2.0f) << frame << (interleaved ? " interleaved" : "");
        }
    }
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, HeldSlicesAreSilenceFlaggedAsSuchAndReleaseTheBlockInPlay)
{
    STestPlayer player(1, true, 48000);
    player.mIsManual.store(true);
    player.mUnit->setPlayRange(sSeconds(0), sSeconds(1), false);
    ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
    // Both slices must be ready to render before they are forced, or one could come out without
    // its audio.
    while (!player.mUnit->canRenderSlice(1024))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    player.mForcedSlices.store(2);
    // The second slice has read its block once the head has moved past it.
    for (CTimeInfo head; (player.mUnit->getPlaybackHead(head), head.getSampleCount() < 1024);)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    player.mUnit->pause();
    // Forced after the pause, these three are the held slices; with the two played before it they
    // make the five waited for.
    player.mForcedSlices.store(3);
    player.waitForSlices(5);
    player.deleteUnit();

    std::vector<uint32_t> flags = Host::CAudioOutput::getNullSliceFlags();
    ASSERT_EQ(flags.size(), 5u);
    EXPECT_EQ(flags[0], 0u);
    EXPECT_EQ(flags[1], 0u);
    for (size_t slice = 2; slice < 5; slice++)
        EXPECT_EQ(flags[slice], (uint32_t) Host::CAudioOutput::kActionOutputIsSilence) << slice;
    std::vector<Float32> samples = player.getCapturedChannel(0);
    ASSERT_EQ(samples.size(), 5u * 512);
    for (size_t index = 1024; index < samples.size(); index++)
        ASSERT_EQ(samples[index], 0.0f) << index;
    // The second block was released by the first held slice: nothing is pending, nothing more to play.
    EXPECT_EQ(sFrameNumbers(samples), sRun(1, 1024));
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, DeletingWhilePlayingEndsCleanly)
{
    STestPlayer player(2, false, 480000);
    player.mUnit->setPlayRange(sSeconds(0), sSeconds(10), false);
    ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
    player.waitForSlices(20);
    player.deleteUnit();
    std::vector<UInt64> frames = sFrameNumbers(player.getCapturedChannel(0));
    // Frame 0 is a zero and is dropped, hence the - 1. More slices may be rendered before the
    // deletion, so the count is only a lower bound.
    ASSERT_GE(frames.size(), 20u * 512 - 1);
    EXPECT_EQ(frames.front(), 1u);
}

TEST(CCoreAudioPlayerOutputUnitTests, LogsItsLineUnderItsPipeline)
{
    STestPlayer player(2, false, 4800);
    // Recording starts after the player is set up, so only the lines of logPipeline count towards
    // the three.
    SLogRecorder recorder;
    player.mUnit->logPipeline();
    std::vector<std::string> messages = SLogRecorder::getMessages();
    const char* expected[] = {" \tAudio Pipeline 1:", " \t\tRamp Source", " \t\tCore Audio Player Output Unit"};
    ASSERT_EQ(messages.size(), 3u);
    for (size_t index = 0; index < 3; index++)
        EXPECT_TRUE(messages[index].ends_with(expected[index])) << messages[index];
}

TEST(CCoreAudioPlayerOutputUnitTests, AcceptsTheDevicesFormatAndRefusesAnother)
{
    // The device rate differs from kRate, so the offered format has to follow the device and
    // cannot be a fixed one.
    STestPlayer player(2, false, 4800, 1 << 20, 44100.0);
    TPtrArray<CAudioTrackMediaInfo*> formats = player.mUnit->getAudioTrackInFormats(0);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getCodecTypeID(), (UInt32) 'fPCM');
    EXPECT_EQ(formats[0]->getBitDepth(), 32);
    EXPECT_EQ(formats[0]->getSampleRate(false), 44100.0f);
    EXPECT_EQ(formats[0]->getChannelCount(), 2u);
    EXPECT_FALSE(formats[0]->isInterleaved());

    CAudioTrackMediaInfo other(nullptr);
    other.setCodecTypeID('NONE');
    other.setBitDepth(16);
    other.setSampleRate(44100.0f);
    other.setChannels(2);
    other.setInterleaved(true);
    SLogRecorder recorder;
    player.mUnit->setAudioTrackInFormat(0, other);
    EXPECT_EQ(SLogRecorder::countErrors("setting output unit input format"), 1u);
    // Setting the format returns no error to the caller: the refusal is logged once and comes back
    // as the result of the next start.
    EXPECT_EQ(player.mUnit->startPlaying(false), makeOSStatusError('fmt?'));
}

TEST(CCoreAudioPlayerOutputUnitTests, WithoutAnyDeviceSetupIsABrokenPrecondition)
{
    CCoreAudioPlayerOutputUnit unit;
    Host::CAudioOutput::setDevicesRemoved(true);
    EXPECT_FATAL_IN(unit.setup(sSeconds(1)), "setup");
    // The removal is static state shared by the whole process; later tests need their device back.
    Host::CAudioOutput::setDevicesRemoved(false);
}

TEST(CCoreAudioPlayerOutputUnitThreadsTests, PlaysToTheEndOnARealStreamOfJACKsDummyDevice)
{
    std::string server = "sonarium-player-" + std::to_string(getpid());
    // JACK clients find their server by JACK_DEFAULT_SERVER. With the process ID in the name,
    // jack_wait and the child reach this jackd and not another one running on the machine.
    SEnvironmentScope environment({{"JACK_DEFAULT_SERVER", server.c_str()}, {"SONARIUM_AUDIO_OUTPUT", nullptr}});
    const char* arguments[] = {"jackd", "-n", server.c_str(), "--no-realtime", "-d", "dummy", "-r", "48000", "-p",
                               "256", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t jackd = 0;
    int spawned = posix_spawnp(&jackd, "jackd", &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "jackd (package jackd2) is needed";
    ASSERT_EQ(sRunProgram({"jack_wait", "-w", "-t", "20"}), 0);

    // Expectations that fail in a child would not reach this process, so the child prints its
    // findings for the parent to compare. The environment change near its end stays in the child
    // too.
    SChildResult result = sRunInChild([] {
        Host::CAudioOutput* output = nullptr;
        Host::CAudioOutput::create(Host::CAudioOutput::kKindDefault, &output);
        bool opened = (output != nullptr) && (output->initialize() == 0);
        Host::SAudioStreamBasicDescription format = opened ? output->getOutputFormat() : Host::SAudioStreamBasicDescription{};
        // The leading newline lets the parent search for a whole line, even when a library has
        // printed something before it.
        std::printf("\ndevice %s %.0f %u\n", opened ? output->getDeviceName().c_str() : "none", format.mSampleRate,
                    format.mChannelsPerFrame);
        delete output;

        CCoreAudioPlayerOutputUnit unit;
        unit.setup(sSeconds(1));
        unit.setAudioTrackInSource(0, new CRampSourceMPU(2, false, 48000, kRate), 0);
        unit.setAudioTrackInFormat(0, *unit.getAudioTrackInFormats(0)[0]);
        unit.setPlayRange(sSeconds(0), sSeconds(1), false);
        SError started = unit.startPlaying(false);
        // Every head seen lies on a slice boundary of the device's 256 frames, up to the end.
        bool onSlices = true;
        CTimeInfo head;
        while ((started == kNoError) && (unit.getPlaybackHead(head) != kEndOfDataError)) {
            // 48000 / 256 is 187.5, so the end of the range is not on a slice boundary and needs
            // its own case.
            onSlices = onSlices && (((head.getSampleCount() % 256) == 0) || (head.getSampleCount() == 48000));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        std::printf("played %d %llu %d\n", started == kNoError, (unsigned long long) head.getSampleCount(), onSlices);

        setenv("SONARIUM_AUDIO_OUTPUT", "null", 1);
        // Cleared first, so that a pointer left from the deleted output cannot pass for a new one.
        output = nullptr;
        Host::CAudioOutput::create(Host::CAudioOutput::kKindDefault, &output);
        std::printf("default with null %d\n", output != nullptr);
        std::fflush(stdout);
    });
    kill(jackd, SIGTERM);
    // Waiting after the signal reaps jackd, so no zombie process stays behind.
    waitpid(jackd, nullptr, 0);

    EXPECT_NE(result.mOutput.find("\ndevice system 48000 2\n"), std::string::npos) << result.mOutput;
    EXPECT_NE(result.mOutput.find("\nplayed 1 48000 1\n"), std::string::npos) << result.mOutput;
    EXPECT_NE(result.mOutput.find("\ndefault with null 0\n"), std::string::npos) << result.mOutput;
}
