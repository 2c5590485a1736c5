/*
 * Drives the output unit through its setup, playback, scrubbing, logging and fatal-precondition
 * paths against a movie layer that does nothing. Each playback test sets the unit up with a movie
 * before starting it, and timer events are handed straight to the unit's handler, so no test waits
 * for real time.
 */
#include "CQuicktimeMoviePlayerOutputUnit.h"

#include "CEvent.h"
#include "CEventHandler.h"
#include "COneShotTimer.h"
#include "CQuickTimeMovie.h"
#include "FatalPathExpectations.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

TEST(CQuicktimeMoviePlayerOutputUnitTests, TheInertMovieLayerAnswersTimeZeroAndNotFinished)
{
    // The unit is given the movie's address, so the movie is declared first and destroyed last.
    CQuickTimeMovie movie;
    CQuicktimeMoviePlayerOutputUnit unit;
    ASSERT_EQ(unit.setup(&movie, false), kNoError);
    ASSERT_EQ(unit.startPlaying(true), kNoError);
    // Starts at five seconds so that the zero frames read back must have been written by
    // continuePlaying().
    CTimeInfo time(5.0f);
    EXPECT_EQ(unit.continuePlaying(time), kNoError);
    EXPECT_EQ(time.getType(), CTimeInfo::kTypeFrames);
    EXPECT_EQ(time.getFrameCount(), 0u);
    EXPECT_EQ(time.getFrameRate(), 0.0f);
    EXPECT_EQ(unit.setPlaybackHead(CTimeInfo(1.0f), true), kNoError);
    EXPECT_TRUE(unit.isScrubTimerRunning());
    unit.setGain(0.5f);
    unit.pause();
    unit.resume();
}

TEST(CQuicktimeMoviePlayerOutputUnitTests, TheScrubTimersEventWhileNotHeldOnlyRemovesTheTimer)
{
    CQuickTimeMovie movie;
    CQuicktimeMoviePlayerOutputUnit unit;
    unit.setup(&movie, true);
    unit.startPlaying(false);
    EXPECT_EQ(unit.setPlaybackHead(CTimeInfo(0.5f), false), kNoError);
    EXPECT_FALSE(unit.isScrubTimerRunning());
    unit.setPlaybackHead(CTimeInfo(0.5f), true);
    ASSERT_TRUE(unit.isScrubTimerRunning());
    // Delivers the fire event by hand; with the scrub not held, the handler removes the timer and
    // still answers kNoError.
    EXPECT_EQ(unit.getEventHandler().handleEvent(CEvent(CEvent::kClassCustom, COneShotTimer::kFireKind)), kNoError);
    EXPECT_FALSE(unit.isScrubTimerRunning());
    EXPECT_EQ(unit.getEventHandler().handleEvent(CEvent(CEvent::kClassCustom, 'Tim2')), CEvent::kNotHandledError);
}

TEST(CQuicktimeMoviePlayerOutputUnitTests, WithoutInputsItLogsItsOwnLine)
{
    CQuicktimeMoviePlayerOutputUnit unit;
    SLogRecorder recorder;
    unit.logPipeline();
    std::vector<std::string> messages = SLogRecorder::getMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].ends_with(" \tQuicktime Movie Player Output Unit")) << messages[0];
    SMPUReadInfo audio, video;
    EXPECT_EQ(unit.doWork(audio, video), kUnimplementedError);
}

TEST(CQuicktimeMoviePlayerOutputUnitTests, ANullMovieIsABrokenPrecondition)
{
    CQuicktimeMoviePlayerOutputUnit unit;
    EXPECT_FATAL_IN(unit.setup(nullptr, false), "setup");
    // This unit never got a movie, so starting it is fatal too.
    EXPECT_FATAL_IN(unit.startPlaying(false), "startPlaying");
}
