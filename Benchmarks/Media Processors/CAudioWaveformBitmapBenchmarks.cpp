// An asset pane redraws a track's waveform from its stored overview at every scroll and zoom, so a redraw of a
// long track must cost little more than reading the overview's pairs once: the reference is a bare min/max loop
// over the same pairs, cut into the same columns, in the same program. The argument is the track's length in
// minutes of 48 kHz stereo (256 frames per pair), drawn into a 2000 x 200 bitmap.

#include "BenchmarkSupport.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformBitmap.h"
#include "CAudioWaveformOverview.h"
#include "CColor.h"
#include "CData.h"
#include "CDictionaryX.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const UInt32 kSampleRate = 48000;
const UInt32 kSamplesPerBlock = 256;
const SInt32 kWidth = 2000;
const SInt32 kHeight = 200;

UInt64 sFrames(int64_t minutes)
{
    return (UInt64) minutes * 60 * kSampleRate;
}

// Pairs that move like music: a slow swell with some noise.
CData sPairs(UInt32 blockCount)
{
    CData pairs(blockCount * 2);
    auto* bytes = static_cast<SInt8*>(pairs.getMutableBytePtr());
    UInt32 noise = 12345;
    for (UInt32 block = 0; block < blockCount; block++) {
        noise = noise * 1664525 + 1013904223;
        auto level = (SInt32) (100.0 * std::fabs(std::sin(block * 0.0001)) + (noise >> 28));
        bytes[block * 2] = (SInt8) -std::min(level, 127);
        bytes[block * 2 + 1] = (SInt8) std::min(level, 127);
    }
    return pairs;
}

std::unique_ptr<CAudioTrackMediaInfo> sMakeTrack(int64_t minutes)
{
    auto blockCount = (UInt32) (sFrames(minutes) / kSamplesPerBlock);
    CDictionaryX form;
    form.setUInt32(CString("samplesPerBlock"), kSamplesPerBlock);
    form.setUInt32(CString("numBlocks"), blockCount);
    form.setData(CString("data"), sPairs(blockCount));
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setSampleRate((Float32) kSampleRate);
    track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, sFrames(minutes), (Float32) kSampleRate);
    track->setWaveformOverview(CAudioWaveformOverview(form, kSamplesPerBlock));
    return track;
}

void sRedraw(benchmark::State& state)
{
    std::unique_ptr<CAudioTrackMediaInfo> track = sMakeTrack(state.range(0));
    CAudioWaveformBitmap bitmap(TSize<SInt32>(kWidth, kHeight), CColor(), *CColor::getNamedColor(CString("lime")),
                                track.get());
    UInt64 frames = sFrames(state.range(0));
    for (auto _ : state) {
        bitmap.setDisplaySamples(0, frames);
        benchmark::DoNotOptimize(bitmap.getPixelData().getBytePtr());
    }
    state.counters["pairs"] = (double) (frames / kSamplesPerBlock);
}

// The physical limit: each column's extremes over its pairs, nothing drawn.
void sMinMaxPairs(benchmark::State& state)
{
    UInt64 frames = sFrames(state.range(0));
    auto blockCount = (UInt32) (frames / kSamplesPerBlock);
    CData data = sPairs(blockCount);
    const auto* pairs = static_cast<const SInt8*>(data.getBytePtr());
    Float64 blocksPerColumn = (Float64) blockCount / kWidth;
    for (auto _ : state) {
        for (SInt32 x = 0; x < kWidth; x++) {
            auto first = (UInt32) (x * blocksPerColumn);
            auto last = std::min((UInt32) ((x + 1) * blocksPerColumn), blockCount - 1);
            SInt8 lowest = pairs[first * 2], highest = pairs[first * 2 + 1];
            for (UInt32 block = first + 1; block <= last; block++) {
                lowest = std::min(lowest, pairs[block * 2]);
                highest = std::max(highest, pairs[block * 2 + 1]);
            }
            benchmark::DoNotOptimize(lowest);
            benchmark::DoNotOptimize(highest);
        }
    }
    state.counters["pairs"] = (double) blockCount;
}

BENCHMARK(sRedraw)->Arg(CBenchmarkSupport::size(120, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(sMinMaxPairs)->Arg(CBenchmarkSupport::size(120, 1))->Unit(benchmark::kMillisecond);

} // namespace
