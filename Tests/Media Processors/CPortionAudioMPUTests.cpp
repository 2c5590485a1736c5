#include "CPortionAudioMPU.h"

#include "CAudioDataInputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMPUSupport.h"
#include "CPortionVideoMPU.h"
#include "ProgramRunner.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using testing::EndsWith;

namespace {

// Mono 32-bit frames whose value is their index from the given first frame: a memory source standing for a file.
struct SCountingTrack {
    SCountingTrack(UInt32 frames, Float32 rate, UInt32 firstValue = 0) : mData(frames * 4)
    {
        CMPUSupport::setAudioFormat(mFormat, 'NONE', 32, rate, 1, true);
        auto* values = static_cast<UInt32*>(mData.getMutableBytePtr());
        for (UInt32 index = 0; index < frames; index++)
            values[index] = firstValue + index;
    }

    CAudioTrackMediaInfo mFormat{nullptr};
    CData mData;
};

CPortionAudioMPU* sNewPortion(CMPU* source, const CAudioTrackMediaInfo& format, const CTimeInfo& start,
                              const CTimeInfo& duration)
{
    auto* portion = new CPortionAudioMPU(start, duration);
    portion->setAudioTrackOutFormat(0, format);
    portion->setAudioTrackInSource(0, source, 0);
    return portion;
}

std::vector<UInt32> sValues(const CTestCaptureSinkMPU& sink)
{
    std::vector<UInt32> values;
    for (const STestBlock& block : sink.mBlocks)
        for (size_t offset = 0; offset < (block.mBuffers.empty() ? 0 : block.mBuffers[0].mBytes.size()); offset += 4) {
            UInt32 value;
            std::memcpy(&value, block.mBuffers[0].mBytes.data() + offset, 4);
            values.push_back(value);
        }
    return values;
}

}

TEST(CPortionAudioMPUTests, OneSecondOnForHalfASecondDeliversExactlyItsFrames)
{
    SCountingTrack track(3 * 44100, 44100.0f);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, sNewPortion(new CAudioDataInputUnit(&track.mFormat, &track.mData), track.mFormat,
                                              CTimeInfo(1.0f), CTimeInfo(0.5f)), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    std::vector<UInt32> values = sValues(sink);
    ASSERT_EQ(values.size(), 22050u);
    EXPECT_EQ(values.front(), 44100u);
    EXPECT_EQ(values.back(), 66149u);
    EXPECT_EQ(sink.mBlocks[0].mPosition, 0u);
    EXPECT_EQ(sink.mBlocks[1].mPosition, 4096u);
    EXPECT_EQ(sink.mBlocks.back().mResult, kEndOfDataError);
}

TEST(CPortionAudioMPUTests, AfterItsEndThePortionAnswersTheEndWithoutPulling)
{
    SMPUEvents events;
    auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({std::vector<Float32>(100)})});
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, 100.0f, 1, true);
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, sNewPortion(source, format, CTimeInfo(), CTimeInfo(0.5f)), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    EXPECT_EQ(source->getPullCount(), 1u);
    EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mFrameCount, 50u);
    EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mBytes.size(), 200u);
    EXPECT_EQ(source->mRequests[0].mMode, SMPUReadRequest::kModeSeek);
}

TEST(CPortionAudioMPUTests, ADownstreamSeekCountsFromThePortionsStart)
{
    SCountingTrack track(3 * 44100, 44100.0f);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, sNewPortion(new CAudioDataInputUnit(&track.mFormat, &track.mData), track.mFormat,
                                              CTimeInfo(1.0f), CTimeInfo(0.5f)), 0);
    sink.mNextRequest = SMPUReadRequest{SMPUReadRequest::kModeSeek, CTimeInfo(0.25f)};
    SMPUReadInfo info;
    ASSERT_EQ(sink.doAudioWork(info), kNoError);
    EXPECT_EQ(sValues(sink).front(), 55125u);
    EXPECT_EQ(sink.mBlocks[0].mPosition, 11025u);
}

TEST(CPortionAudioMPUTests, AStartPastTheSourcesEndPassesTheSourcesEnd)
{
    SCountingTrack track(44100, 44100.0f);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, sNewPortion(new CAudioDataInputUnit(&track.mFormat, &track.mData), track.mFormat,
                                              CTimeInfo(2.0f), CTimeInfo(1.0f)), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    EXPECT_EQ(sink.mBlocks.size(), 1u);
}

// Three hours in: Float32 seconds could not tell these frames apart, sample counts do.
TEST(CPortionAudioMPUTests, AFarPortionDeliversExactlyItsFrames)
{
    constexpr UInt64 kStart = 518400000;
    SCountingTrack track(100000, 48000.0f, (UInt32) kStart);
    SMPUEvents events;
    // The source holds the frames from kStart on; seeks are taken relative to that.
    struct CShiftedSource : public CAudioDataInputUnit {
        using CAudioDataInputUnit::CAudioDataInputUnit;
        SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                             const SMPUReadRequest& request) override
        {
            SMPUReadRequest shifted = request;
            if (request.mMode == SMPUReadRequest::kModeSeek)
                shifted.mTime = CMPUSupport::makeSamples(CMPUSupport::getSampleCount(request.mTime, 48000.0f) - kStart,
                                                         48000.0f);
            return CAudioDataInputUnit::readAudioData(output, buffers, info, shifted);
        }
    };
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, sNewPortion(new CShiftedSource(&track.mFormat, &track.mData), track.mFormat,
                                              CMPUSupport::makeSamples(kStart, 48000.0f),
                                              CMPUSupport::makeSamples(24000, 48000.0f)), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    std::vector<UInt32> values = sValues(sink);
    ASSERT_EQ(values.size(), 24000u);
    EXPECT_EQ(values.front(), (UInt32) kStart);
    EXPECT_EQ(values.back(), (UInt32) kStart + 23999);
}

TEST(CPortionAudioMPUTests, TheCutEqualsSoxTrim)
{
    if (sRunProgram({"sox", "--version"}) != 0)
        GTEST_SKIP() << "sox is not installed";

    const char* folder = std::getenv("TMPDIR");
    std::string base = std::string((folder != nullptr) ? folder : "/tmp") + "/CPortionAudioMPUTests-" +
                       std::to_string(getpid());
    std::string input = base + "-in.wav", output = base + "-out.wav";
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", input, "synth", "2", "whitenoise"}),
              0);
    ASSERT_EQ(sRunProgram({"sox", input, output, "trim", "1.0", "0.5"}), 0);
    std::string raw, expected;
    ASSERT_EQ(sRunProgram({"sox", input, "-t", "raw", "-"}, &raw), 0);
    ASSERT_EQ(sRunProgram({"sox", output, "-t", "raw", "-"}, &expected), 0);
    std::remove(input.c_str());
    std::remove(output.c_str());

    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'NONE', 16, 44100.0f, 1, true);
    CData data(raw.data(), (UInt32) raw.size());
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, sNewPortion(new CAudioDataInputUnit(&format, &data), format, CTimeInfo(1.0f),
                                              CTimeInfo(0.5f)), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    std::string cut;
    for (const STestBlock& block : sink.mBlocks)
        if (block.mResult == kNoError)
            cut.append((const char*) block.mBuffers[0].mBytes.data(), block.mBuffers[0].mBytes.size());
    EXPECT_EQ(cut.size(), 44100u);
    EXPECT_TRUE(cut == expected);
}

TEST(CPortionVideoMPUTests, ThePortionCountsFramesAndLogsThem)
{
    SLogRecorder recorder;
    CPortionVideoMPU portion(CTimeInfo(CTimeInfo::kFormatFrames, 25, 25.0f),
                             CTimeInfo(CTimeInfo::kFormatFrames, 25, 25.0f));
    portion.logInstance(CMPU::kKindVideo, 0, 0);
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    EXPECT_THAT(SLogRecorder::getMessages().back(), EndsWith(" Portion Video MPU (Frames 25 to 50)"));
}

TEST(CPortionVideoMPUTests, TheSourceMayDeliverAtMostTheFramesLeft)
{
    SMPUEvents events;
    auto* source = new CTestVideoSourceMPU("source", events);
    auto* portion = new CPortionVideoMPU(CTimeInfo(CTimeInfo::kFormatFrames, 25, 25.0f),
                                         CTimeInfo(CTimeInfo::kFormatFrames, 25, 25.0f));
    portion->setVideoTrackInSource(0, source, 0);
    SMPUVideoData data;
    SMPUReadInfo info;
    ASSERT_EQ(portion->readVideoData(0, data, info, SMPUReadRequest::getDefault()), kNoError);
    EXPECT_EQ(data.mFrameCount, 25u);
    EXPECT_EQ(portion->readVideoData(0, data, info, SMPUReadRequest::getDefault()), kEndOfDataError);
    delete portion;
}
