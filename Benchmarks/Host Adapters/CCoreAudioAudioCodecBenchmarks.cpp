// What converting to a compressed format costs in the codec alone: 44.1 kHz 16-bit stereo held in memory,
// encoded to Apple Lossless, AAC at 256 kbit/s and IMA ADPCM in blocks of 4096 frames, packets kept in memory.
// The audio is the data of SONARIUM_CODEC_BENCH_INPUT (a 16-bit stereo WAVE the comparison script makes), else a
// tone and noise made here: ten minutes, or one second in a smoke run.

#include "BenchmarkSupport.h"
#include "CAACAudioCodecEncodingSettings.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr UInt32 kBlockFrames = 4096;
constexpr UInt32 kSampleRate = 44100;

// The samples of a WAVE file's 'data' chunk; empty when the file has none.
std::vector<SInt16> sReadWAVE(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (size_t offset = 12; offset + 8 <= bytes.size();) {
        UInt32 size;
        std::memcpy(&size, &bytes[offset + 4], 4);
        if (std::memcmp(&bytes[offset], "data", 4) == 0) {
            size = (UInt32) std::min<size_t>(size, bytes.size() - offset - 8);
            std::vector<SInt16> samples(size / 2);
            std::memcpy(samples.data(), &bytes[offset + 8], samples.size() * 2);
            return samples;
        }
        offset += 8 + size + (size & 1);
    }
    return {};
}

const std::vector<SInt16>& sGetInput()
{
    static const std::vector<SInt16> sSamples = [] {
        const char* path = std::getenv("SONARIUM_CODEC_BENCH_INPUT");
        if (path != nullptr)
            return sReadWAVE(path);

        UInt64 frames = (UInt64) CBenchmarkSupport::size(600, 1) * kSampleRate;
        std::vector<SInt16> samples(frames * 2);
        UInt32 noise = 1;
        for (UInt64 frame = 0; frame < frames; frame++)
            for (UInt32 channel = 0; channel < 2; channel++) {
                noise = (noise * 1103515245) + 12345;
                double tone = 8000.0 * std::sin(2.0 * 3.14159265358979 * (440.0 * (channel + 1)) * frame / kSampleRate);
                samples[(frame * 2) + channel] = (SInt16) (tone + (SInt16) (noise >> 16) / 16);
            }
        return samples;
    }();
    return sSamples;
}

struct SCountingSink {
    UInt64 mBytes = 0;

    static SError sWrite(void* userData, const CAudioData& audioData)
    {
        static_cast<SCountingSink*>(userData)->mBytes += audioData.getUsedByteCount();
        return kNoError;
    }
};

// The whole input through one encoder of the codec; the input in the encoder's own form is made beforehand.
void sEncode(benchmark::State& state, UInt32 codecID, const CData& settings)
{
    const std::vector<SInt16>& input = sGetInput();
    CAudioTrackMediaInfo output(nullptr);
    output.setCodecTypeID(codecID);
    output.setBitDepth(16);
    output.setChannels(2);
    output.setSampleRate((Float32) kSampleRate);
    std::unique_ptr<CAudioCodec> probe(CAudioCodecRegistry::createEncoder(codecID));
    const CAudioTrackMediaInfo& form = *probe->getEncodingAudioTrackMediaInfos(output)[0];
    bool isFloat = form.getCodecTypeID() == 'fPCM';
    std::vector<float> floats;
    if (isFloat)
        for (SInt16 sample : input)
            floats.push_back(sample / 32768.0f);
    UInt8* bytes = isFloat ? (UInt8*) floats.data() : (UInt8*) input.data();
    UInt32 frameSize = isFloat ? 8 : 4;
    UInt32 frames = (UInt32) (input.size() / 2);

    for (auto _ : state) {
        std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createEncoder(codecID));
        SCountingSink sink;
        codec->setEncodeCallbacks({nullptr, nullptr, nullptr, SCountingSink::sWrite, nullptr, &sink});
        codec->setEncodingAudioTrackMediaInfo(form);
        codec->setEncodingSettings(settings);
        CTimeInfo duration(CTimeInfo::kFormatSamples, 0, (Float32) kSampleRate);
        for (UInt32 done = 0; done < frames; done += kBlockFrames) {
            UInt32 count = std::min(kBlockFrames, frames - done);
            CAudioData block(bytes + ((size_t) done * frameSize), count * frameSize, count * frameSize, count, count);
            if (codec->encode(block, duration) != kNoError)
                state.SkipWithError("encoding failed");
        }
        if (codec->finishEncode(duration) != kNoError)
            state.SkipWithError("finishing failed");
        benchmark::DoNotOptimize(sink.mBytes);
    }
}

void sEncodeAppleLossless(benchmark::State& state)
{
    sEncode(state, 'alac', CData());
}

void sEncodeAAC256(benchmark::State& state)
{
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 0;
    settings.mBitRate = 256000;
    sEncode(state, 'mp4a', sMakeAACLCAudioCodecSettingsData(settings));
}

void sEncodeIMAADPCM(benchmark::State& state)
{
    sEncode(state, 'ima4', CData());
}

}

BENCHMARK(sEncodeAppleLossless)->Unit(benchmark::kMillisecond);
BENCHMARK(sEncodeAAC256)->Unit(benchmark::kMillisecond);
BENCHMARK(sEncodeIMAADPCM)->Unit(benchmark::kMillisecond);
