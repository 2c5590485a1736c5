/*
 * Checks how CMPU units connect, share ownership, pass data on and describe themselves, using test
 * units that write what happens to them into a shared SMPUEvents list. A consumer is told its
 * source, and data is pulled the same way: a read on the last unit travels back to the reader, and
 * the result returns through the units between. Ownership follows the connections, so deleting the
 * last unit releases the units before it. Tests compare the whole event list, which fixes the
 * order of events as well as their presence.
 */
#include "CMPU.h"

#include "CAudioTrackMediaInfo.h"
#include "CVideoTrackMediaInfo.h"
#include "FatalPathExpectations.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using testing::ElementsAre;
using testing::EndsWith;

namespace {

// reader -> converter -> writer, as the processing services connect them.
struct SChain {
    // The defaults give a reader with one audio output, no video output and no blocks, which is
    // enough for tests that delete or describe the chain without pulling data.
    SChain(SMPUEvents& events, UInt64 blockCount = 0, SError finalResult = kEndOfDataError) :
        mReader(new CTestSourceMPU("reader", events, 1, 0, blockCount, finalResult)),
        mConverter(new CTestPassThroughMPU("converter", events)),
        mWriter(new CTestCountingMPU("writer", events))
    {
        // The arguments are the consumer's input, the source and the source's output. From here on
        // the converter's deletion releases the reader, and the writer's deletion releases the
        // converter.
        mConverter->setAudioTrackInSource(0, mReader, 0);
        mWriter->setAudioTrackInSource(0, mConverter, 0);
    }

    // The struct has no destructor, so a test must delete mWriter itself, exactly once. That frees
    // all three units and leaves these pointers dangling; deleting the reader or converter as well
    // would be a double free.
    CTestSourceMPU* mReader;
    CTestPassThroughMPU* mConverter;
    CTestCountingMPU* mWriter;
};

} // namespace

// MARK: Ownership

TEST(CMPUTests, DeletingTheOutputUnitFreesTheChainOnce)
{
    // Declared before the units because they write to it even while being deleted.
    SMPUEvents events;
    SChain chain(events);
    delete chain.mWriter;
    // Deletion runs from the writer up to the reader, and each unit appears once. The reader has
    // one output, so its first release is also its last.
    EXPECT_EQ(events, (SMPUEvents{"delete writer", "delete converter", "release reader fully", "delete reader"}));
}

TEST(CMPUTests, ASourceLivesUntilItsLastConsumerGoes)
{
    SMPUEvents events;
    // Two audio outputs and no video output, so the source goes away at its second release. It has
    // to come from the heap, since that last release deletes it.
    auto* source = new CTestSourceMPU("source", events, 2, 0);
    auto* first = new CTestCountingMPU("first", events);
    auto* second = new CTestCountingMPU("second", events);
    first->setAudioTrackInSource(0, source, 0);
    second->setAudioTrackInSource(0, source, 1);

    delete first;
    EXPECT_EQ(events, (SMPUEvents{"delete first"}));
    // Reading the source here is valid because one of its two outputs is still held by the second
    // consumer.
    EXPECT_FALSE(source->isFullyReleased());
    delete second;
    EXPECT_EQ(events, (SMPUEvents{"delete first", "delete second", "release source fully", "delete source"}));
}

TEST(CMPUTests, AnOwnerReleasesTheOutputItLeavesUnconnected)
{
    SMPUEvents events;
    auto* source = new CTestSourceMPU("source", events, 2, 0);
    auto* consumer = new CTestCountingMPU("consumer", events);
    consumer->setAudioTrackInSource(0, source, 1);
    // Stands in for the consumer that output 0 never gets. Without it the consumer's deletion
    // would be release one of two, and the source would leak.
    CMPU::releaseSource(source);
    EXPECT_TRUE(events.empty());

    delete consumer;
    EXPECT_EQ(events, (SMPUEvents{"delete consumer", "release source fully", "delete source"}));
}

TEST(CMPUTests, AnInputUnitWithAudioAndVideoNeedsTwoReleases)
{
    SMPUEvents events;
    // Audio and video outputs count together: 1 + 1 means two releases, and the first one must
    // neither delete the source nor log anything.
    auto* source = new CTestSourceMPU("source", events, 1, 1);
    CMPU::releaseSource(source);
    EXPECT_FALSE(source->isFullyReleased());
    EXPECT_TRUE(events.empty());

    CMPU::releaseSource(source);
    EXPECT_EQ(events, (SMPUEvents{"release source fully", "delete source"}));
}

TEST(CMPUTests, AnOutputUnitReleasesItsAudioAndVideoSources)
{
    SMPUEvents events;
    auto* source = new CTestSourceMPU("source", events, 1, 1);
    CTestOutputMPU* output = new CTestOutputMPU("output", events, 1, 1);
    // One consumer holds both outputs of the same source, so its deletion has to release that
    // source twice, once per connected input.
    output->setAudioTrackInSource(0, source, 0);
    output->setVideoTrackInSource(0, source, 0);
    delete output;
    EXPECT_EQ(events, (SMPUEvents{"delete output", "release source fully", "delete source"}));
}

// MARK: Pulling

TEST(CMPUTests, PullResultsPassThroughEveryUnitUnchanged)
{
    // Covers the normal end of data and two real errors, so a unit that turned an error into an
    // end of data, or the reverse, would be caught.
    for (SError finalResult : {kEndOfDataError, makeError('MFil', 4), kParameterError}) {
        SMPUEvents events;
        // The writer lives on the stack, and its destructor at the end of each round frees the
        // reader and the units between.
        CTestCountingMPU writer("writer", events);
        sConnectThroughPassThroughs(new CTestSourceMPU("reader", events, 1, 0, 3, finalResult), writer, events);

        EXPECT_EQ(sRunToEnd(writer), finalResult);
        // Three blocks of 16384 bytes and 4096 frames, so 4 bytes per frame: 49152 bytes and 12288
        // frames in total. Blocks delivered before an error still count.
        EXPECT_EQ(writer.mByteCount, 3u * 16384);
        EXPECT_EQ(writer.mFrameCount, 3u * 4096);
    }
}

TEST(CMPUTests, UnitsAnswerOnlyTheDataTheyDeliver)
{
    SMPUEvents events;
    CTestVideoSourceMPU video("video", events);
    CTestPassThroughMPU audio("audio", events);
    CTestOutputMPU output("output", events, 1, 1);
    CAudioDataArray buffers(1, 64);
    SMPUVideoData data;
    SMPUReadInfo info;
    const SMPUReadRequest& request = SMPUReadRequest::getDefault();
    EXPECT_EQ(video.readAudioData(0, buffers, info, request), kUnimplementedError);
    EXPECT_EQ(video.readVideoData(0, data, info, request), kNoError);
    EXPECT_EQ(audio.readVideoData(0, data, info, request), kUnimplementedError);
    EXPECT_EQ(output.readAudioData(0, buffers, info, request), kUnimplementedError);
    EXPECT_EQ(output.readVideoData(0, data, info, request), kUnimplementedError);

    // Nothing is connected yet.
    EXPECT_EQ(audio.readAudioData(0, buffers, info, request), kParameterError);
    // Port 0 exists but has no source, which is an ordinary error result. A port index past the
    // count is fatal instead.
    EXPECT_EQ(output.readVideoDataFromSource(0, data, info, request), kParameterError);
}

TEST(CMPUTests, VideoPullsReachTheSource)
{
    SMPUEvents events;
    auto* source = new CTestSourceMPU("source", events, 0, 1);
    CTestOutputMPU output("output", events, 0, 1);
    output.setVideoTrackInSource(0, source, 0);
    SMPUVideoData data;
    SMPUReadInfo info;
    // A frame count of zero would be a real answer, so a fresh or cleared SMPUVideoData holds a
    // separate value for unknown.
    EXPECT_EQ(data.mFrameCount, SMPUVideoData::kFrameCountUnknown);
    EXPECT_EQ(output.readVideoDataFromSource(0, data, info, SMPUReadRequest::getDefault()), kNoError);
    EXPECT_EQ(data.mFrameCount, 1u);
    data.clear();
    EXPECT_EQ(data.mFrameCount, SMPUVideoData::kFrameCountUnknown);
    EXPECT_EQ(data.mStart + data.mDuration + data.mTimeScale, 0u);
}

TEST(CMPUTests, ResetReachesTheConnectedSourcesInOrder)
{
    SMPUEvents events;
    CTestOutputMPU output("output", events, 3, 1);
    // Input 1 stays unconnected to show that a reset skips the gap and still reaches input 2.
    output.setAudioTrackInSource(0, new CTestSourceMPU("audio 0", events, 1, 0), 0);
    output.setAudioTrackInSource(2, new CTestSourceMPU("audio 2", events, 1, 0), 0);
    output.setVideoTrackInSource(0, new CTestVideoSourceMPU("video 0", events), 0);
    output.resetPipeline();
    // The unit resets itself first, then its audio sources by input index, then its video source.
    EXPECT_EQ(events, (SMPUEvents{"reset output", "reset audio 0", "reset audio 2", "reset video 0"}));
}

// MARK: Ports

TEST(CMPUTests, PortsStartWithDefaultFormatsAndKeepTheChosenOnes)
{
    SMPUEvents events;
    CTestOutputMPU output("output", events, 2, 1);
    EXPECT_EQ(output.getAudioTrackInCount(), 2u);
    EXPECT_EQ(output.getAudioTrackOutCount(), 0u);
    EXPECT_EQ(output.getVideoTrackInCount(), 1u);
    EXPECT_EQ(output.getVideoTrackOutCount(), 0u);
    EXPECT_EQ(output.getAudioTrackInFormat(1)->getCodecTypeID(), (UInt32) 'fPCM');
    EXPECT_EQ(output.getVideoTrackInFormat(0)->getFrameRate(), -1.0f);
    EXPECT_EQ(output.getAudioTrackInFormats(0).getCount(), 0u);
    // Without a source the sample rate is -10. The same value comes back for output 0 although
    // this unit has no audio outputs, so this getter does not treat the index as fatal.
    EXPECT_EQ(output.getAudioTrackInSampleRate(0), -10.0f);
    EXPECT_EQ(output.getAudioTrackOutSampleRate(0), -10.0f);

    CAudioTrackMediaInfo format(nullptr);
    format.setBitDepth(24);
    output.setAudioTrackInFormat(1, format);
    EXPECT_EQ(output.getAudioTrackInFormat(1)->getBitDepth(), 24);
    // Input 0 keeps its default of 32 bits, which shows that each port holds its own format.
    EXPECT_EQ(output.getAudioTrackInFormat(0)->getBitDepth(), 32);

    CVideoTrackMediaInfo video(nullptr);
    video.setFrameRate(25.0f);
    CTestVideoSourceMPU source("source", events);
    source.setVideoTrackOutFormat(0, video);
    EXPECT_EQ(source.getVideoTrackOutFormat(0)->getFrameRate(), 25.0f);
}

TEST(CMPUTests, PortIndexesPastTheCountsAreProgrammingErrors)
{
    SMPUEvents events;
    CTestPassThroughMPU unit("unit", events);
    CAudioTrackMediaInfo audio(nullptr);
    CVideoTrackMediaInfo video(nullptr);
    CAudioDataArray buffers(1, 64);
    SMPUVideoData data;
    SMPUReadInfo info;
    const SMPUReadRequest& request = SMPUReadRequest::getDefault();
    // The unit has one audio input, one audio output and no video ports, so audio index 1 and
    // video index 0 are the first invalid ones. Each call is wrapped in a lambda to run later,
    // inside the check that expects the failure to name that method.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
            {"setAudioTrackInSource", [&] { unit.setAudioTrackInSource(1, nullptr, 0); }},
            {"setAudioTrackInFormat", [&] { unit.setAudioTrackInFormat(1, audio); }},
            {"setAudioTrackOutFormat", [&] { unit.setAudioTrackOutFormat(1, audio); }},
            {"setVideoTrackInSource", [&] { unit.setVideoTrackInSource(0, nullptr, 0); }},
            {"setVideoTrackInFormat", [&] { unit.setVideoTrackInFormat(0, video); }},
            {"setVideoTrackOutFormat", [&] { unit.setVideoTrackOutFormat(0, video); }},
            {"getAudioTrackInFormat", [&] { unit.getAudioTrackInFormat(1); }},
            {"getAudioTrackOutFormat", [&] { unit.getAudioTrackOutFormat(1); }},
            {"getVideoTrackInFormat", [&] { unit.getVideoTrackInFormat(0); }},
            {"getVideoTrackOutFormat", [&] { unit.getVideoTrackOutFormat(0); }},
            {"readAudioDataFromSource", [&] { unit.readAudioDataFromSource(1, buffers, info, request); }},
            {"readVideoDataFromSource", [&] { unit.readVideoDataFromSource(0, data, info, request); }},
    };
    for (const auto& [method, call] : cases)
        EXPECT_FATAL_IN(call(), method);
}

// MARK: Pipeline description

TEST(CMPUTests, ThePipelineLogRunsFromTheReaderDown)
{
    SMPUEvents events;
    SChain chain(events);
    SLogRecorder recorder;
    chain.mWriter->logPipeline();
    // The call starts at the writer, but the lines begin with the reader. Pipelines are numbered
    // from 1 in the heading and from 0 at the end of the unit lines. EndsWith leaves room for
    // whatever the log puts in front.
    EXPECT_THAT(recorder.getMessages(),
                ElementsAre(EndsWith(" \tAudio Pipeline 1:"), EndsWith(" \t\treader 'CAMI' 0"),
                            EndsWith(" \t\tconverter 'CAMI' 0"), EndsWith(" \t\twriter 'CAMI' 0")));
    delete chain.mWriter;
}

// The heading and the lines of the pipeline in one message; a pipeline logged on its own afterwards is lines again.
TEST(CMPUTests, AProcessChainIsOneMessage)
{
    SMPUEvents events;
    SChain chain(events);
    SLogRecorder recorder;
    chain.mWriter->logProcessChain(CString("Chain:"));
    chain.mWriter->logPipeline();
    // Five messages in all: one for the whole chain, with its lines joined by line breaks and none
    // at the end, then four from the separate call.
    EXPECT_THAT(recorder.getMessages(),
                ElementsAre(EndsWith(" Chain:\n\tAudio Pipeline 1:\n\t\treader 'CAMI' 0\n\t\tconverter 'CAMI' 0\n"
                                     "\t\twriter 'CAMI' 0"),
                            EndsWith(" \tAudio Pipeline 1:"), EndsWith(" \t\treader 'CAMI' 0"),
                            EndsWith(" \t\tconverter 'CAMI' 0"), EndsWith(" \t\twriter 'CAMI' 0")));
    delete chain.mWriter;
}

TEST(CMPUTests, UnconnectedInputsAndVideoInputsAreDescribed)
{
    SMPUEvents events;
    CTestOutputMPU output("output", events, 2, 1);
    // Goes to input 1 and uses the reader's output 0. The log prints the reader with 1, so the
    // number on a unit line follows the pipeline, not the source's output.
    output.setAudioTrackInSource(1, new CTestSourceMPU("reader", events, 1, 0), 0);
    output.setVideoTrackInSource(0, new CTestVideoSourceMPU("movie", events), 0);
    SLogRecorder recorder;
    output.logPipeline();
    // An input without a source still gets its heading and a placeholder line. Audio pipelines
    // come before video, and the output unit shows 'CAMI' in the first kind and 'CVMI' in the
    // second.
    EXPECT_THAT(recorder.getMessages(),
                ElementsAre(EndsWith(" \tAudio Pipeline 1:"), EndsWith(" \t\tUnconnected"),
                            EndsWith(" \t\toutput 'CAMI' 0"), EndsWith(" \tAudio Pipeline 2:"),
                            EndsWith(" \t\treader 'CAMI' 1"), EndsWith(" \t\toutput 'CAMI' 1"),
                            EndsWith(" \tVideo Pipeline 1:"), EndsWith(" \t\tmovie 'CVMI' 0"),
                            EndsWith(" \t\toutput 'CVMI' 0")));
}
