// What the stream-shaping units cost between a memory source and a dropping sink: the mixer, the 5.1 remapper,
// a fade over the whole stream and the third dithering variant, each beside a plain copy of the same blocks from
// the same source. Ten minutes of 48 kHz audio, or one second in a smoke run.

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CChannelRemapperAudioMPU.h"
#include "CDitheringAudioMPU.h"
#include "CFadesAudioMPU.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "CMixerAudioMPU.h"
#include "../../Tests/Media Processors/TestMPUs.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

namespace {

constexpr Float32 kSampleRate = 48000.0f;

UInt64 sStreamFrames()
{
    return (UInt64) CBenchmarkSupport::size(600, 1) * (UInt64) kSampleRate;
}

// Copies a block of noise-like bytes into every buffer of each pull, as many frames as fit, until the stream's
// frames are delivered; each block carries its position.
class CMemorySourceMPU : public CAudioMPU {
public:
    CMemorySourceMPU(UInt32 bytesPerFrame, UInt64 frames) :
        CAudioMPU(0, 1), mBytesPerFrame(bytesPerFrame), mFramesLeft(frames), mPattern(65536)
    {
        for (size_t index = 0; index < mPattern.size(); index++)
            mPattern[index] = (UInt8) ((index * 2654435761u) >> 13);
        // Float samples stay finite and below full scale.
        if (bytesPerFrame == 4)
            for (size_t index = 3; index < mPattern.size(); index += 4)
                mPattern[index] = 0x3E;
    }

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override {}
    void reset() override {}
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        if (mFramesLeft == 0)
            return kEndOfDataError;
        UInt32 capacity = std::min<UInt32>(buffers.getAudioData(0)->getByteCapacity(), (UInt32) mPattern.size());
        UInt32 frames = (UInt32) std::min<UInt64>(mFramesLeft, capacity / mBytesPerFrame);
        for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
            CAudioData& buffer = *buffers.getAudioData(index);
            std::memcpy(buffer.getBytes(), mPattern.data(), frames * mBytesPerFrame);
            buffer.setUsedByteCount(frames * mBytesPerFrame);
            buffer.setFrameCount(frames);
            buffer.setPacketCount(frames);
        }
        buffers.getTimeInfo() = CMPUSupport::makeSamples(mPosition, kSampleRate);
        mPosition += frames;
        mFramesLeft -= frames;
        return kNoError;
    }

private:
    UInt32 mBytesPerFrame;
    UInt64 mFramesLeft;
    UInt64 mPosition = 0;
    std::vector<UInt8> mPattern;
};

// Runs the stream through the unit (or straight into the sink without one) once per iteration.
void sRun(benchmark::State& state, UInt32 bytesPerFrame, UInt32 sinkBuffers,
          const std::function<CMPU*()>& makeUnit)
{
    SMPUEvents events;
    for (auto _ : state) {
        CTestCountingMPU sink("sink", events, sinkBuffers);
        auto* source = new CMemorySourceMPU(bytesPerFrame, sStreamFrames());
        CMPU* unit = makeUnit ? makeUnit() : nullptr;
        if (unit != nullptr) {
            unit->setAudioTrackInSource(0, source, 0);
            sink.setAudioTrackInSource(0, unit, 0);
        } else
            sink.setAudioTrackInSource(0, source, 0);
        sRunToEnd(sink);
        benchmark::DoNotOptimize(sink.mFrameCount);
        events.clear();
    }
}

void sSetFormat(CMPU& unit, bool input, UInt32 codec, UInt8 bits, UInt16 channels, bool interleaved)
{
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, codec, bits, kSampleRate, channels, interleaved);
    if (input)
        unit.setAudioTrackInFormat(0, format);
    else
        unit.setAudioTrackOutFormat(0, format);
}

void sMixer(benchmark::State& state)
{
    sRun(state, 4, 1, [] { return new CMixerAudioMPU; });
}

void sMixerCopy(benchmark::State& state)
{
    sRun(state, 4, 2, nullptr);
}

void sRemapper(benchmark::State& state)
{
    sRun(state, 4, 6, [] {
        auto* remapper = new CChannelRemapperAudioMPU;
        sSetFormat(*remapper, false, 'fPCM', 32, 0x0406, false);
        remapper->setChannelMaps(0x0106, 0x0406);
        return remapper;
    });
}

void sRemapperCopy(benchmark::State& state)
{
    sRun(state, 4, 6, nullptr);
}

void sFades(benchmark::State& state)
{
    // One linear fade-in over the whole stream on both channels, so that every sample is scaled.
    CFade fade;
    fade.mType = CFade::kTypeLinearIn;
    fade.mStartTime = CMPUSupport::makeSamples(0, kSampleRate);
    fade.mDuration = CMPUSupport::makeSamples(sStreamFrames(), kSampleRate);
    fade.mChannelBitmap = 3;
    fade.mChannelCount = 2;
    TPtrArray<CFade*> fades(&fade);
    sRun(state, 4, 2, [&fades] {
        auto* unit = new CFadesAudioMPU(fades);
        sSetFormat(*unit, false, 'fPCM', 32, 2, false);
        return unit;
    });
}

void sFadesCopy(benchmark::State& state)
{
    sRun(state, 4, 2, nullptr);
}

void sDitherPOW3(benchmark::State& state)
{
    sRun(state, 6, 1, [] {
        auto* unit = new CDitheringAudioMPU('POW3', 24, 16, kSampleRate);
        sSetFormat(*unit, true, 'NONE', 24, 2, true);
        sSetFormat(*unit, false, 'NONE', 16, 2, true);
        return unit;
    });
}

void sDitherCopy(benchmark::State& state)
{
    sRun(state, 6, 1, nullptr);
}

}

BENCHMARK(sMixer)->Unit(benchmark::kMillisecond);
BENCHMARK(sMixerCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(sRemapper)->Unit(benchmark::kMillisecond);
BENCHMARK(sRemapperCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(sFades)->Unit(benchmark::kMillisecond);
BENCHMARK(sFadesCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(sDitherPOW3)->Unit(benchmark::kMillisecond);
BENCHMARK(sDitherCopy)->Unit(benchmark::kMillisecond);
