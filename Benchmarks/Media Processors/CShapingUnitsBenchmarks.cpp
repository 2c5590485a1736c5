// What the stream-shaping units cost between a memory source and a dropping sink: the mixer, the 5.1 remapper,
// a fade over the whole stream and the third dithering variant, each beside a plain copy of the same blocks from
// the same source (into the sink's own buffers), and the dithering's error feedback alone. Ten minutes of 48 kHz
// audio, or one second in a smoke run.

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

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr Float32 kSampleRate = 48000.0f;

UInt64 sStreamFrames()
{
    return (UInt64) CBenchmarkSupport::size(600, 1) * (UInt64) kSampleRate;
}

// Copies noise-like bytes, a stretch of their own for each buffer, into the buffers of each pull, as many frames
// as fit, until the stream's frames are delivered, or lends them where the puller takes loans; each block carries
// its position.
class CMemorySourceMPU : public CAudioMPU {
public:
    CMemorySourceMPU(UInt32 bytesPerFrame, UInt64 frames) :
        CAudioMPU(0, 1), mBytesPerFrame(bytesPerFrame), mFramesLeft(frames), mPattern(kPatternBytes)
    {
        auto* pattern = static_cast<UInt8*>(mPattern.getBytes());
        for (size_t index = 0; index < kPatternBytes; index++)
            pattern[index] = (UInt8) ((index * 2654435761u) >> 13);
        // Float samples stay finite and below full scale.
        if (bytesPerFrame == 4)
            for (size_t index = 3; index < kPatternBytes; index += 4)
                pattern[index] = 0x3E;
    }

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override {}
    void reset() override {}
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        if (mFramesLeft == 0)
            return kEndOfDataError;
        UInt32 count = buffers.getAudioDataCount();
        UInt32 capacity = std::min<UInt32>(buffers.getAudioData(0)->getByteCapacity(), kPatternBytes / count - 64);
        UInt32 frames = (UInt32) std::min<UInt64>(mFramesLeft, capacity / mBytesPerFrame);
        UInt32 bytes = frames * mBytesPerFrame;
        // Each stretch starts on a cache line, as a block's own buffer does.
        UInt32 stride = (bytes + 63) & ~63u;
        for (UInt32 index = 0; index < count; index++) {
            CAudioData& buffer = *buffers.getAudioData(index);
            UInt8* samples = static_cast<UInt8*>(mPattern.getBytes()) + index * stride;
            if (buffers.takesLoans()) {
                buffer.lend(samples, bytes, frames, frames);
                continue;
            }
            std::memcpy(buffer.getBytes(), samples, bytes);
            buffer.setUsedByteCount(bytes);
            buffer.setFrameCount(frames);
            buffer.setPacketCount(frames);
        }
        buffers.getTimeInfo() = CMPUSupport::makeSamples(mPosition, kSampleRate);
        mPosition += frames;
        mFramesLeft -= frames;
        return kNoError;
    }

private:
    static constexpr UInt32 kPatternBytes = 65536;

    UInt32 mBytesPerFrame;
    UInt64 mFramesLeft;
    UInt64 mPosition = 0;
    // In a block of its own, as a unit keeps samples.
    CAudioData mPattern;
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

// The third variant's error feedback alone, on the stream's frames of two channels: each sample's filtered error
// waits on the one before through the same operations in the same order (the noise sums, the floor, the nine
// terms), with samples and noise already in memory and nothing written. Its time is the least any form of the
// unit that keeps its results can take.
__attribute__((target_clones("avx2", "default"))) Float64 sRunDitherChain(const std::vector<Float64>& samples,
                                                                           const std::vector<Float64>& noise,
                                                                           UInt64 frames)
{
    static constexpr Float64 h[9] = {2.202739, -3.209792, 3.970114, -4.403745, 3.667517, -2.65633, 1.644083,
                                     -0.767123, 0.117737};
    Float64 past[2][8] = {}, filtered[2] = {};
    size_t mask = samples.size() / 2 - 1;
    for (UInt64 frame = 0; frame < frames; frame++)
        for (UInt32 lane = 0; lane < 2; lane++) {
            size_t at = 2 * (frame & mask) + lane;
            Float64 w = samples[at] - filtered[lane];
            Float64 y = std::floor(noise[2 * at] + w + noise[2 * at + 1] + 0.5);
            Float64 q = y - w;
            Float64 f = h[0] * q;
            for (UInt32 index = 1; index < 9; index++)
                f += h[index] * past[lane][index - 1];
            for (UInt32 index = 7; index > 0; index--)
                past[lane][index] = past[lane][index - 1];
            past[lane][0] = q;
            filtered[lane] = f;
        }
    return filtered[0] + filtered[1];
}

void sDitherChain(benchmark::State& state)
{
    constexpr size_t kFrames = 4096;
    std::vector<Float64> samples(2 * kFrames), noise(4 * kFrames);
    UInt64 seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (Float64) (seed >> 33) / 2147483647.0 - 0.5;
    };
    for (Float64& sample : samples)
        sample = next() * 60000.0;
    for (Float64& value : noise)
        value = next();
    for (auto _ : state)
        benchmark::DoNotOptimize(sRunDitherChain(samples, noise, sStreamFrames()));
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
BENCHMARK(sDitherChain)->Unit(benchmark::kMillisecond);
