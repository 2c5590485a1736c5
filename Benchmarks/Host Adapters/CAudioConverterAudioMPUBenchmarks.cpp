// What a rate conversion costs in the converter unit alone: 44.1 kHz 24-bit stereo held in memory, converted to
// 48 kHz 24-bit at the quality the unit sets for differing rates, pulled in blocks of 16384 bytes. The audio is
// SONARIUM_CONVERTER_BENCH_INPUT (raw 24-bit little-endian stereo that the comparison script makes), else a tone
// and noise made here: ten minutes, or one second in a smoke run.

#include "BenchmarkSupport.h"
#include "CAudioConverterAudioMPU.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "../../Tests/Media Processors/TestMPUs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr UInt32 kFrameBytes = 6;

const std::vector<UInt8>& sGetInput()
{
    static const std::vector<UInt8> sBytes = [] {
        const char* path = std::getenv("SONARIUM_CONVERTER_BENCH_INPUT");
        if (path != nullptr) {
            std::ifstream file(path, std::ios::binary);
            return std::vector<UInt8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        }

        UInt64 frames = (UInt64) CBenchmarkSupport::size(600, 1) * 44100;
        std::vector<UInt8> bytes;
        bytes.reserve(frames * kFrameBytes);
        UInt32 noise = 1;
        for (UInt64 frame = 0; frame < frames; frame++)
            for (UInt32 channel = 0; channel < 2; channel++) {
                noise = (noise * 1103515245) + 12345;
                double tone = 2000000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * (channel + 1) * frame / 44100.0);
                SInt32 sample = (SInt32) tone + ((SInt32) (noise >> 8) & 0xFFFF) - 0x8000;
                for (UInt32 shift : {0u, 8u, 16u})
                    bytes.push_back((UInt8) (sample >> shift));
            }
        return bytes;
    }();
    return sBytes;
}

void sSetFormat(CAudioTrackMediaInfo& info, Float32 rate)
{
    info.setCodecTypeID('NONE');
    info.setBitDepth(24);
    info.setChannels(2);
    info.setSampleRate(rate);
}

void sConvert44100To48000(benchmark::State& state)
{
    const std::vector<UInt8>& input = sGetInput();
    CAudioTrackMediaInfo from(nullptr), to(nullptr);
    sSetFormat(from, 44100.0f);
    sSetFormat(to, 48000.0f);
    SMPUEvents events;
    for (auto _ : state) {
        state.PauseTiming();
        events.clear();
        CAudioConverterAudioMPU unit;
        if (unit.setup(from, to) != kNoError)
            state.SkipWithError("no converter");
        unit.setAudioTrackInSource(0, new CTestSamplesSourceMPU("source", events, {input}, kFrameBytes), 0);
        CAudioDataArray buffers(1, 16384);
        SMPUReadInfo info;
        state.ResumeTiming();
        UInt64 frames = 0;
        SError error;
        while ((error = unit.readAudioData(0, buffers, info, SMPUReadRequest::getDefault())) == kNoError)
            frames += buffers.getAudioData(0)->getFrameCount();
        if (error != kEndOfDataError)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(frames);
    }
}

}

BENCHMARK(sConvert44100To48000)->Unit(benchmark::kMillisecond);
