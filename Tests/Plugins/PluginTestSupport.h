// Runs a plug-in in its processing unit between a source of given samples and a capture sink, as a pipeline does.

#pragma once

#include "CAudioPlugin.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"
#include "CPluginAudioMPU.h"
#include "../Media Processors/TestMPUs.h"

#include <cstring>
#include <memory>
#include <vector>

inline std::vector<UInt8> sFloatBytes(const std::vector<Float32>& samples)
{
    std::vector<UInt8> bytes(samples.size() * sizeof(Float32));
    if (!samples.empty())
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// source (one buffer per channel, or one interleaved buffer) -> plug-in unit -> sink.
struct SPluginRun {
    SPluginRun(CAudioPlugin& plugin, const std::vector<std::vector<Float32>>& buffers, UInt32 channels,
               bool interleaved, Float32 rate = 44100.0f) :
        mSink("sink", mEvents, (UInt32) buffers.size())
    {
        std::vector<std::vector<UInt8>> bytes;
        for (const std::vector<Float32>& buffer : buffers)
            bytes.push_back(sFloatBytes(buffer));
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

    SError pull()
    {
        SMPUReadInfo info, video;
        SError error = mSink.doWork(info, video);
        mDeliveredWords.push_back(info.mDeliveredFrameCount);
        return error;
    }
    SError runToEnd()
    {
        SError error;
        while ((error = pull()) == kNoError) {}
        return error;
    }
    std::vector<UInt32> getBlockFrames() const
    {
        std::vector<UInt32> frames;
        for (const STestBlock& block : mSink.mBlocks)
            if (block.mResult == kNoError)
                frames.push_back(block.mBuffers[0].mFrameCount);
        return frames;
    }

    SMPUEvents mEvents;
    CTestSamplesSourceMPU* mSource;
    CPluginAudioMPU* mUnit;
    CTestCaptureSinkMPU mSink;
    std::vector<UInt64> mDeliveredWords;
};
