// Writers and the analyzer build a track's overview over every block they pass on, so building it must cost no
// more than a plain pass that finds the extremes of the same samples (the reference, measured in the same run).
// The argument is the length of the stereo 48 kHz audio in seconds; it is fed in blocks of 16384 bytes.

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioWaveformOverview.h"
#include "CDictionaryX.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

const UInt32 kSampleRate = 48000;
const UInt16 kChannelCount = 2;
const UInt32 kBlockBytes = 16384;

// Audio that moves like music: a slow sine with some noise, in the sample format of the size.
struct SAudio {
    SAudio(int64_t seconds, UInt32 sampleBytes) : mSampleBytes(sampleBytes)
    {
        UInt64 samples = (UInt64) seconds * kSampleRate * kChannelCount;
        mBytes.resize(samples * sampleBytes);
        UInt32 noise = 12345;
        for (UInt64 index = 0; index < samples; index++) {
            noise = noise * 1664525 + 1013904223;
            Float32 hiss = ((Float32) (noise >> 8) / 16777216.0f - 0.5f) * 0.1f;
            Float32 value = 0.8f * std::sin((Float32) index * 0.0005f) + hiss;
            storeSample(index, value);
        }

        // Whole frames per block.
        UInt32 frameBytes = sampleBytes * kChannelCount;
        UInt32 blockFrames = kBlockBytes / frameBytes;
        for (UInt64 offset = 0; offset < mBytes.size(); offset += (UInt64) blockFrames * frameBytes) {
            UInt32 frames = (UInt32) std::min<UInt64>(blockFrames, (mBytes.size() - offset) / frameBytes);
            mBlocks.push_back(std::make_unique<CAudioData>(mBytes.data() + offset, frames * frameBytes,
                                                            frames * frameBytes, frames, frames));
        }
    }

    void storeSample(UInt64 index, Float32 value)
    {
        UInt8* target = mBytes.data() + index * mSampleBytes;
        if (mSampleBytes == 4) {
            std::memcpy(target, &value, 4);
            return;
        }
        // Little-endian integers of the size.
        SInt32 integer = (SInt32) (value * (Float32) ((1 << (8 * mSampleBytes - 1)) - 1));
        for (UInt32 byte = 0; byte < mSampleBytes; byte++)
            target[byte] = (UInt8) (integer >> (8 * byte));
    }

    UInt32 mSampleBytes;
    std::vector<UInt8> mBytes;
    std::vector<std::unique_ptr<CAudioData>> mBlocks;
};

// The audio of the size and format, made once for a benchmark and its reference, which follow each other.
const SAudio& sAudio(int64_t seconds, UInt32 sampleBytes)
{
    return CBenchmarkSupport::lastMade<SAudio>(std::make_pair(seconds, sampleBytes),
                                               [&] { return std::make_unique<SAudio>(seconds, sampleBytes); });
}

void sOverview(benchmark::State& state, UInt32 sampleBytes)
{
    const SAudio& audio = sAudio(state.range(0), sampleBytes);
    for (auto _ : state) {
        CAudioWaveformOverview overview(CDictionaryX::mEmpty, CAudioWaveformOverview::kDefaultSamplesPerBlock);
        for (const std::unique_ptr<CAudioData>& block : audio.mBlocks)
            if (sampleBytes == 4)
                overview.addFloatSamples(*block, kChannelCount);
            else
                overview.addIntegerSamples(*block, (UInt8) (8 * sampleBytes), kChannelCount, false);
        benchmark::DoNotOptimize(overview.getBlockCount());
    }
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) audio.mBytes.size());
}

// The reference: the extremes of all samples, each read whole.
template <typename Read> void sMinMax(benchmark::State& state, UInt32 sampleBytes, Read read)
{
    const SAudio& audio = sAudio(state.range(0), sampleBytes);
    for (auto _ : state) {
        for (const std::unique_ptr<CAudioData>& block : audio.mBlocks) {
            const UInt8* bytes = static_cast<const UInt8*>(block->getBytes());
            UInt32 count = block->getUsedByteCount() / sampleBytes;
            auto minimum = read(bytes);
            auto maximum = minimum;
            for (UInt32 index = 0; index < count; index++) {
                auto value = read(bytes + index * sampleBytes);
                minimum = std::min(minimum, value);
                maximum = std::max(maximum, value);
            }
            benchmark::DoNotOptimize(minimum);
            benchmark::DoNotOptimize(maximum);
        }
    }
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) audio.mBytes.size());
}

Float32 sReadFloat(const UInt8* bytes)
{
    Float32 value;
    std::memcpy(&value, bytes, 4);
    return value;
}

SInt16 sRead16(const UInt8* bytes)
{
    SInt16 value;
    std::memcpy(&value, bytes, 2);
    return value;
}

SInt32 sRead24(const UInt8* bytes)
{
    return (SInt32) ((UInt32) bytes[0] | ((UInt32) bytes[1] << 8) | ((UInt32) (SInt8) bytes[2] << 16));
}

void sOverviewFloat(benchmark::State& state) { sOverview(state, 4); }
void sOverview16(benchmark::State& state) { sOverview(state, 2); }
void sOverview24(benchmark::State& state) { sOverview(state, 3); }
void sMinMaxFloat(benchmark::State& state) { sMinMax(state, 4, sReadFloat); }
void sMinMax16(benchmark::State& state) { sMinMax(state, 2, sRead16); }
void sMinMax24(benchmark::State& state) { sMinMax(state, 3, sRead24); }

#define OVERVIEW_BENCHMARK(function) \
    BENCHMARK(function)->ArgsProduct({CBenchmarkSupport::sizes({1, 600})})->Unit(benchmark::kMillisecond)

OVERVIEW_BENCHMARK(sOverviewFloat);
OVERVIEW_BENCHMARK(sMinMaxFloat);
OVERVIEW_BENCHMARK(sOverview16);
OVERVIEW_BENCHMARK(sMinMax16);
OVERVIEW_BENCHMARK(sOverview24);
OVERVIEW_BENCHMARK(sMinMax24);

} // namespace
