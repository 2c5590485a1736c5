// Runs a plug-in in its processing unit between a source of given samples and a capture sink, as a pipeline does.

#pragma once

#include "CAudioPlugin.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"
#include "CPluginAudioMPU.h"
#include "../Media Processors/TestMPUs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// The samples are copied in their memory layout, four bytes each with no conversion, so {0.5, 1.0}
// becomes 8 bytes.
inline std::vector<UInt8> sFloatBytes(const std::vector<Float32>& samples)
{
    std::vector<UInt8> bytes(samples.size() * sizeof(Float32));
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!samples.empty())
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// One block of the channels (non-interleaved, at the rate) through the plug-in's unit to the end of the source;
// what came out, per channel.
inline std::vector<std::vector<Float32>> sProcessBlock(CAudioPlugin& plugin,
                                                       const std::vector<std::vector<Float32>>& channels,
                                                       Float32 rate = 44100.0f)
{
    SMPUEvents events;
    auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats(channels)});
    auto* unit = new CPluginAudioMPU(&plugin);
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, rate, (UInt16) channels.size(), false);
    unit->setAudioTrackInFormat(0, format);
    unit->setAudioTrackOutFormat(0, format);
    unit->setAudioTrackInSource(0, source, 0);
    CTestCaptureSinkMPU sink("sink", events, (UInt32) channels.size());
    sink.setAudioTrackInSource(0, unit, 0);
    // Reaching the end of the data is the success case here. EXPECT lets the helper go on after
    // another result, so the caller still gets what was captured.
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    std::vector<std::vector<Float32>> result;
    for (UInt32 index = 0; index < channels.size(); index++)
        result.push_back(sink.getAllFloats(index));
    return result;
}

// source (one buffer per channel, or one interleaved buffer) -> plug-in unit -> sink.
struct SPluginRun {
    // The sink is sized by buffers, not channels: interleaved stereo is one buffer holding two
    // channels, while non-interleaved stereo is two buffers.
    SPluginRun(CAudioPlugin& plugin, const std::vector<std::vector<Float32>>& buffers, UInt32 channels,
               bool interleaved, Float32 rate = 44100.0f) :
        mSink("sink", mEvents, (UInt32) buffers.size())
    {
        std::vector<std::vector<UInt8>> bytes;
        for (const std::vector<Float32>& buffer : buffers)
            bytes.push_back(sFloatBytes(buffer));
        // The last argument is the bytes of one frame in one buffer: 8 for interleaved stereo, 4
        // when each channel has its own buffer.
        mSource = new CTestSamplesSourceMPU("source", mEvents, bytes, 4 * (interleaved ? channels : 1));
        mSource->mSampleRate = rate;
        mUnit = new CPluginAudioMPU(&plugin);
        CAudioTrackMediaInfo format(nullptr);
        CMPUSupport::setAudioFormat(format, 'fPCM', 32, rate, (UInt16) channels, interleaved);
        mUnit->setAudioTrackInFormat(0, format);
        mUnit->setAudioTrackOutFormat(0, format);
        mUnit->setAudioTrackInSource(0, mSource, 0);
        mSink.setAudioTrackInSource(0, mUnit, 0);
    }

    // The delivered count is recorded before the result is looked at, so the pull that ends the
    // run adds an entry too.
    SError pull()
    {
        SMPUReadInfo info, video;
        SError error = mSink.doWork(info, video);
        mDeliveredWords.push_back(info.mDeliveredFrameCount);
        return error;
    }
    // Never returns kNoError; the caller compares the result with kEndOfDataError to tell a full
    // run from a failure.
    SError runToEnd()
    {
        SError error;
        while ((error = pull()) == kNoError) {}
        return error;
    }
    // Blocks that ended in an error, such as the end of the data, are left out.
    std::vector<UInt32> getBlockFrames() const
    {
        std::vector<UInt32> frames;
        for (const STestBlock& block : mSink.mBlocks)
            if (block.mResult == kNoError)
                frames.push_back(block.mBuffers[0].mFrameCount);
        return frames;
    }

    // Must stay declared before mSink, whose constructor takes it: members are built in
    // declaration order and destroyed in reverse.
    SMPUEvents mEvents;
    CTestSamplesSourceMPU* mSource;
    CPluginAudioMPU* mUnit;
    CTestCaptureSinkMPU mSink;
    std::vector<UInt64> mDeliveredWords;
};
