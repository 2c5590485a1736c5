// Processing units for tests and benchmarks: a memory source, a source of given samples, a scripted source, a
// pass-through, a counting sink, a capture sink and an output unit with any inputs. Each writes its deletions and
// resets to a shared event list, and its description line is its name with the kind and index it was asked for.

#pragma once

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CMPU.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using SMPUEvents = std::vector<std::string>;

template <typename Base> class TRecordingMPU : public Base {
public:
    template <typename... Counts>
    TRecordingMPU(const std::string& name, SMPUEvents& events, Counts... counts) :
        Base(counts...), mName(name), mEvents(events)
    {
    }
    ~TRecordingMPU() override { mEvents.push_back("delete " + mName); }

    void reset() override { mEvents.push_back("reset " + mName); }
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override
    {
        CMPU::logIndentedLine(indent, CString((mName + " ").c_str()) + CString(kind, CString::EOSTypeForm::kQuoted) +
                                              CString(" ") + CString(index));
    }

protected:
    std::string mName;
    SMPUEvents& mEvents;
};

// An input unit: every audio pull fills each buffer and counts its bytes as 4-byte frames, until the blocks run
// out and the final result answers. Like the file readers it goes only once fully released.
class CTestSourceMPU : public TRecordingMPU<CMPU> {
public:
    CTestSourceMPU(const std::string& name, SMPUEvents& events, UInt32 audioOutCount, UInt32 videoOutCount,
                   UInt64 blockCount = 0, SError finalResult = kEndOfDataError) :
        TRecordingMPU(name, events, 0u, audioOutCount, 0u, videoOutCount),
        mBlocksLeft(blockCount), mFinalResult(finalResult)
    {
    }

    void release() override
    {
        mEvents.push_back("release " + mName + (isFullyReleased() ? " fully" : " partly"));
        if (isFullyReleased())
            delete this;
    }

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        if (mBlocksLeft == 0)
            return mFinalResult;

        mBlocksLeft--;
        for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
            CAudioData& block = *buffers.getAudioData(index);
            block.setUsedByteCount(block.getByteCapacity());
            block.setFrameCount(block.getByteCapacity() / 4);
            block.setPacketCount(block.getFrameCount());
        }
        return kNoError;
    }

    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        data.mFrameCount = 1;
        return kNoError;
    }

private:
    UInt64 mBlocksLeft;
    SError mFinalResult;
};

// An input unit over frames in memory, one byte vector per buffer of its layout: each pull copies the next frames
// that fit the caller's blocks (at most mBlockFrames), states their length in the read info at mSampleRate and
// records the request's mode; once the frames run out it answers end of data. Pull number mFailingPull (counted
// from 1) answers mFailure instead.
class CTestSamplesSourceMPU : public TRecordingMPU<CAudioMPU> {
public:
    CTestSamplesSourceMPU(const std::string& name, SMPUEvents& events, std::vector<std::vector<UInt8>> buffers,
                          UInt32 bytesPerFrame) :
        TRecordingMPU(name, events, 0u, 1u), mBuffers(std::move(buffers)), mBytesPerFrame(bytesPerFrame)
    {
    }

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        mModes.push_back(request.mMode);
        if (++mPullCount == mFailingPull)
            return mFailure;
        UInt64 left = (mBuffers[0].size() / mBytesPerFrame) - mNextFrame;
        if (left == 0)
            return kEndOfDataError;

        UInt32 frames = (UInt32) std::min<UInt64>(
                {left, mBlockFrames, buffers.getAudioData(0)->getByteCapacity() / mBytesPerFrame});
        for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
            CAudioData& block = *buffers.getAudioData(index);
            std::memcpy(block.getBytes(), mBuffers[index].data() + (mNextFrame * mBytesPerFrame),
                        frames * mBytesPerFrame);
            block.setUsedByteCount(frames * mBytesPerFrame);
            block.setFrameCount(frames);
            block.setPacketCount(frames);
        }
        mNextFrame += frames;
        info.mTime = CTimeInfo(CTimeInfo::kFormatSamples, frames, mSampleRate);
        return kNoError;
    }

    UInt32 mBlockFrames = 0xFFFFFFFF;
    UInt32 mFailingPull = 0;
    SError mFailure = kNoError;
    Float32 mSampleRate = 44100.0f;
    std::vector<SInt32> mModes;

private:
    std::vector<std::vector<UInt8>> mBuffers;
    UInt32 mBytesPerFrame;
    UInt64 mNextFrame = 0;
    UInt32 mPullCount = 0;
};

class CTestVideoSourceMPU : public TRecordingMPU<CVideoMPU> {
public:
    CTestVideoSourceMPU(const std::string& name, SMPUEvents& events) : TRecordingMPU(name, events, 0u, 1u) {}

    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        return kNoError;
    }
};

class CTestPassThroughMPU : public TRecordingMPU<CAudioMPU> {
public:
    CTestPassThroughMPU(const std::string& name, SMPUEvents& events) : TRecordingMPU(name, events, 1u, 1u) {}

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        return readAudioDataFromSource(0, buffers, info, request);
    }
};

// Pulls input 0 into buffers sharing 16384 bytes (one by default) per pass and counts what the first receives.
class CTestCountingMPU : public TRecordingMPU<CAudioOutputUnitMPU> {
public:
    CTestCountingMPU(const std::string& name, SMPUEvents& events, UInt32 bufferCount = 1) :
        TRecordingMPU(name, events, 1u), mBuffers(bufferCount, 16384)
    {
    }

    SError doAudioWork(SMPUReadInfo& info) override
    {
        SError error = readAudioDataFromSource(0, mBuffers, info, SMPUReadRequest::getDefault());
        if (error == kNoError) {
            mByteCount += mBuffers.getAudioData(0)->getUsedByteCount();
            mFrameCount += mBuffers.getAudioData(0)->getFrameCount();
        }
        return error;
    }

    UInt64 mByteCount = 0;
    UInt64 mFrameCount = 0;

private:
    CAudioDataArray mBuffers;
};

// Connects the counting unit behind three pass-throughs behind the source.
inline void sConnectThroughPassThroughs(CMPU* source, CTestCountingMPU& output, SMPUEvents& events)
{
    CMPU* upstream = source;
    for (const char* name : {"first", "second", "third"}) {
        auto* passThrough = new CTestPassThroughMPU(name, events);
        passThrough->setAudioTrackInSource(0, upstream, 0);
        upstream = passThrough;
    }
    output.setAudioTrackInSource(0, upstream, 0);
}

// Runs the output unit until it answers something other than 0.
inline SError sRunToEnd(COutputUnitMPU& output)
{
    SMPUReadInfo audioInfo, videoInfo;
    SError error;
    while ((error = output.doWork(audioInfo, videoInfo)) == kNoError) {}
    return error;
}

class CTestOutputMPU : public TRecordingMPU<COutputUnitMPU> {
public:
    CTestOutputMPU(const std::string& name, SMPUEvents& events, UInt32 audioInCount, UInt32 videoInCount) :
        TRecordingMPU(name, events, audioInCount, videoInCount)
    {
    }

    SError doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo) override { return kNoError; }
};

// One block of a script or of a capture: the used bytes of each buffer with its counts, and the block's position
// in samples.
struct STestBlock {
    struct SBuffer {
        std::vector<UInt8> mBytes;
        UInt32 mFrameCount = 0;
        UInt32 mPacketCount = 0;
    };

    std::vector<SBuffer> mBuffers;
    UInt64 mPosition = 0;
    SError mResult = kNoError;

    // One buffer per channel of Float32 samples (or one interleaved buffer of frames x channels samples).
    static STestBlock sFloats(const std::vector<std::vector<Float32>>& buffers, UInt64 position = 0,
                              UInt32 channelsPerBuffer = 1)
    {
        STestBlock block;
        block.mPosition = position;
        for (const std::vector<Float32>& samples : buffers) {
            SBuffer buffer;
            buffer.mBytes.resize(samples.size() * sizeof(Float32));
            std::memcpy(buffer.mBytes.data(), samples.data(), buffer.mBytes.size());
            buffer.mFrameCount = buffer.mPacketCount = (UInt32) samples.size() / channelsPerBuffer;
            block.mBuffers.push_back(buffer);
        }
        return block;
    }

    std::vector<Float32> getFloats(UInt32 buffer) const
    {
        std::vector<Float32> samples(mBuffers[buffer].mBytes.size() / sizeof(Float32));
        std::memcpy(samples.data(), mBuffers[buffer].mBytes.data(), samples.size() * sizeof(Float32));
        return samples;
    }
};

// A source that delivers its script block by block into the buffers it is given (as many as both have), sets
// each block's position, then answers the final result to every later pull. It records each request. With
// mLends it lends the script's bytes where the puller takes loans and they fit, and counts the blocks lent.
class CTestScriptedSourceMPU : public TRecordingMPU<CAudioMPU> {
public:
    CTestScriptedSourceMPU(const std::string& name, SMPUEvents& events, std::vector<STestBlock> script,
                           SError finalResult = kEndOfDataError, Float32 sampleRate = 44100.0f) :
        TRecordingMPU(name, events, 0u, 1u),
        mScript(std::move(script)), mFinalResult(finalResult), mSampleRate(sampleRate)
    {
    }

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        mRequests.push_back(request);
        if (mPullCount >= mScript.size())
            return mFinalResult;

        const STestBlock& block = mScript[mPullCount++];
        for (UInt32 index = 0; (index < buffers.getAudioDataCount()) && (index < block.mBuffers.size()); index++) {
            const STestBlock::SBuffer& from = block.mBuffers[index];
            CAudioData& to = *buffers.getAudioData(index);
            if (mLends && buffers.takesLoans() && (from.mBytes.size() <= to.getByteCapacity())) {
                to.lend(const_cast<UInt8*>(from.mBytes.data()), (UInt32) from.mBytes.size(), from.mPacketCount,
                        from.mFrameCount);
                mLentCount++;
                continue;
            }
            to.setByteCapacity((UInt32) from.mBytes.size(), false);
            if (!from.mBytes.empty())
                std::memcpy(to.getBytes(), from.mBytes.data(), from.mBytes.size());
            to.setUsedByteCount((UInt32) from.mBytes.size());
            to.setFrameCount(from.mFrameCount);
            to.setPacketCount(from.mPacketCount);
        }
        buffers.getTimeInfo() = CTimeInfo(CTimeInfo::kFormatSamples, block.mPosition, mSampleRate);
        return kNoError;
    }

    size_t getPullCount() const { return mRequests.size(); }

    std::vector<SMPUReadRequest> mRequests;
    bool mLends = false;
    size_t mLentCount = 0;

private:
    std::vector<STestBlock> mScript;
    size_t mPullCount = 0;
    SError mFinalResult;
    Float32 mSampleRate;
};

// Pulls input 0 into its own block of bufferCount buffers per pass and records every pull, also the failing
// ones. The next request is the default unless a test sets one (it is used once).
class CTestCaptureSinkMPU : public TRecordingMPU<CAudioOutputUnitMPU> {
public:
    CTestCaptureSinkMPU(const std::string& name, SMPUEvents& events, UInt32 bufferCount = 1,
                        UInt32 totalBytes = 16384) :
        TRecordingMPU(name, events, 1u), mBuffers(bufferCount, totalBytes)
    {
    }

    SError doAudioWork(SMPUReadInfo& info) override
    {
        SMPUReadRequest request = mNextRequest.value_or(SMPUReadRequest::getDefault());
        mNextRequest.reset();
        STestBlock block;
        block.mResult = readAudioDataFromSource(0, mBuffers, info, request);
        if (block.mResult == kNoError) {
            for (UInt32 index = 0; index < mBuffers.getAudioDataCount(); index++) {
                const CAudioData& from = *mBuffers.getAudioData(index);
                const auto* bytes = static_cast<const UInt8*>(from.getBytes());
                block.mBuffers.push_back({std::vector<UInt8>(bytes, bytes + from.getUsedByteCount()),
                                          from.getFrameCount(), from.getPacketCount()});
            }
            const CTimeInfo& position = mBuffers.getTimeInfo();
            block.mPosition = (position.getType() == CTimeInfo::kTypeSamples) ? position.getSampleCount() : 0;
        }
        mBlocks.push_back(block);
        return block.mResult;
    }

    // The frames of one buffer over all captured blocks, as Float32 samples.
    std::vector<Float32> getAllFloats(UInt32 buffer = 0) const
    {
        std::vector<Float32> all;
        for (const STestBlock& block : mBlocks)
            if (block.mResult == kNoError) {
                std::vector<Float32> samples = block.getFloats(buffer);
                all.insert(all.end(), samples.begin(), samples.end());
            }
        return all;
    }

    std::vector<STestBlock> mBlocks;
    std::optional<SMPUReadRequest> mNextRequest;
    CAudioDataArray mBuffers;
};
