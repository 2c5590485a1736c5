// A player unit on the null device in its test mode: a source of 32-bit float frames whose sample of frame k,
// channel c is k + c / 4 (so every frame says where it came from, also after seeks), the unit connected to it in
// the device's format, and a gate that lets a slice play only when the unit has something for it, recording the
// play head before every slice it lets through.

#pragma once

#include "CAudioConverter.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioOutput.h"
#include "CAudioTrackMediaInfo.h"
#include "CCoreAudioPlayerOutputUnit.h"
#include "SEnvironmentScope.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class CRampSourceMPU : public CAudioMPU {
public:
    CRampSourceMPU(UInt32 channels, bool interleaved, UInt64 frames, Float32 rate) :
        CAudioMPU(0, 1), mChannels(channels), mInterleaved(interleaved), mFrames(frames), mRate(rate)
    {
    }

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        if (request.mMode == SMPUReadRequest::kModeSeek)
            mNext = request.mTime.getSampleCount();
        if (mNext >= mFrames)
            return kEndOfDataError;
        UInt32 perFrame = mInterleaved ? mChannels : 1;
        UInt32 frames = (UInt32) std::min<UInt64>(mFrames - mNext,
                                                  buffers.getAudioData(0)->getByteCapacity() / (4 * perFrame));
        for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
            CAudioData& block = *buffers.getAudioData(index);
            Float32* samples = static_cast<Float32*>(block.getBytes());
            for (UInt32 frame = 0; frame < frames; frame++)
                for (UInt32 channel = 0; channel < perFrame; channel++)
                    samples[(frame * perFrame) + channel] =
                            (Float32) (mNext + frame) + ((Float32) (mInterleaved ? channel : index) / 4);
            block.setUsedByteCount(frames * 4 * perFrame);
            block.setFrameCount(frames);
            block.setPacketCount(frames);
        }
        mNext += frames;
        info.mTime = CTimeInfo(CTimeInfo::kFormatSamples, frames, mRate);
        return kNoError;
    }
    void reset() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override
    {
        logIndentedLine(indent, CString("Ramp Source"));
    }

private:
    UInt32 mChannels;
    bool mInterleaved;
    UInt64 mFrames;
    Float32 mRate;
    UInt64 mNext = 0;
};

inline Host::SAudioStreamBasicDescription sMakeDeviceFormat(UInt32 channels, bool interleaved, Float64 rate)
{
    using Host::CAudioConverter;
    UInt32 flags = CAudioConverter::kFormatFlagIsFloat | CAudioConverter::kFormatFlagIsPacked |
                   (interleaved ? 0 : (UInt32) CAudioConverter::kFormatFlagIsNonInterleaved);
    UInt32 bytesPerFrame = 4 * (interleaved ? channels : 1);
    return {rate, CAudioConverter::kFormatLinearPCM, flags, bytesPerFrame, 1, bytesPerFrame, channels, 32, 0};
}

struct STestPlayer {
    static constexpr UInt32 kSliceFrames = 512;

    // A gate that opens only when the test says so (heldGate) or when the unit has something for the slice.
    // A gate of the test's own calls sGate with the player.
    STestPlayer(UInt32 channels, bool interleaved, UInt64 sourceFrames, UInt32 captureFrames = 1 << 20,
                Float64 rate = 48000.0, bool (*gate)(void*) = &sGate) :
        mEnvironment({{"SONARIUM_AUDIO_OUTPUT", "null"}}), mChannels(channels)
    {
        mHeads.reserve(1 << 16);
        Host::CAudioOutput::SNullTestMode mode = {sMakeDeviceFormat(channels, interleaved, rate), gate, this,
                                                  captureFrames};
        Host::CAudioOutput::setNullTestMode(&mode);
        mUnit = new CCoreAudioPlayerOutputUnit();
        mSetupError = mUnit->setup(CTimeInfo(CTimeInfo::kFormatSamples, sourceFrames, (Float32) rate));
        mUnit->setAudioTrackInSource(0, new CRampSourceMPU(channels, interleaved, sourceFrames, (Float32) rate), 0);
        mUnit->setAudioTrackInFormat(0, *mUnit->getAudioTrackInFormats(0)[0]);
        mUnitReady.store(true);
    }
    ~STestPlayer()
    {
        deleteUnit();
        Host::CAudioOutput::setNullTestMode(nullptr);
    }

    void deleteUnit()
    {
        mUnitReady.store(false);
        delete mUnit;
        mUnit = nullptr;
    }

    static bool sGate(void* context)
    {
        STestPlayer& player = *static_cast<STestPlayer*>(context);
        if (!player.mUnitReady.load())
            return false;
        UInt32 forced = player.mForcedSlices.load();
        bool open = (forced > 0) ? player.mForcedSlices.compare_exchange_strong(forced, forced - 1)
                                 : !player.mIsManual.load() && player.mUnit->canRenderSlice(kSliceFrames);
        if (open) {
            CTimeInfo head;
            player.mUnit->getPlaybackHead(head);
            if (player.mHeads.size() < player.mHeads.capacity())
                player.mHeads.push_back(head.getSampleCount());
            player.mSliceCount.fetch_add(1);
        }
        return open;
    }

    // Waits until the gate has let the slices through (a watchdog ends a test that never gets there).
    void waitForSlices(UInt32 count) const
    {
        while (mSliceCount.load() < count)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Waits until the unit has nothing more for a slice: the last slice let through has been played.
    void waitForNothingToPlay() const
    {
        while (mUnit->canRenderSlice(kSliceFrames))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool waitForEnd() const
    {
        CTimeInfo head;
        while (mUnit->getPlaybackHead(head) != kEndOfDataError)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return true;
    }

    // Channel c of every captured frame, once the unit is gone.
    std::vector<Float32> getCapturedChannel(UInt32 channel) const
    {
        std::vector<Float32> capture = Host::CAudioOutput::getNullCapture();
        std::vector<Float32> samples;
        for (size_t index = channel; index < capture.size(); index += mChannels)
            samples.push_back(capture[index]);
        return samples;
    }

    SEnvironmentScope mEnvironment;
    UInt32 mChannels;
    CCoreAudioPlayerOutputUnit* mUnit = nullptr;
    SError mSetupError = kNoError;
    std::atomic<bool> mUnitReady{false};
    // Slices the gate lets through whatever the unit holds; when manual, it lets through only those.
    std::atomic<bool> mIsManual{false};
    std::atomic<UInt32> mForcedSlices{0};
    std::atomic<UInt32> mSliceCount{0};
    // Written by the device thread; read once the unit is gone.
    std::vector<UInt64> mHeads;
};
