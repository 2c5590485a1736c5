// What MP3 writing costs: a 16-bit stereo WAVE read by the WAVE reader and written by the MP3 writer through LAME,
// at variable bit rate quality 2 (LAME's older routine) and at a constant 128 kbit/s. The input is
// SONARIUM_MP3_BENCH_INPUT when set (the comparison script makes it), else one second made here.

#include "BenchmarkSupport.h"
#include "MediaFileBenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFile.h"
#include "CFileMediaInfo.h"
#include "CFolder.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CURLCFImplementation.h"
#include "SMPUReadRequest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pipeline hands the writer blocks of this size.
constexpr UInt32 kBlockSize = 65536;

// A second of a tone as a 16-bit stereo WAVE, for runs without the script.
const std::string& sInputPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_MP3_BENCH_INPUT");
        if (given != nullptr)
            return std::string(given);
        std::string path = CMediaFileBenchmarkSupport::temporaryPath("CMP3MediaFileBenchmarks.wav");
        std::vector<SInt16> samples(2 * 44100);
        for (size_t index = 0; index < samples.size(); index++)
            samples[index] = (SInt16) (8000 * std::sin(index * 0.031));
        UInt32 size = (UInt32) samples.size() * 2;
        UInt8 header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1,
                            0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
        for (int index = 0; index < 4; index++) {
            header[4 + index] = (UInt8) ((size + 36) >> (8 * index));
            header[40 + index] = (UInt8) (size >> (8 * index));
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(header, 1, sizeof(header), file);
        std::fwrite(samples.data(), 1, size, file);
        std::fclose(file);
        return path;
    }();
    return sPath;
}

// Reads the WAVE and writes it as an MP3 with the settings; the frames written, 0 on failure.
UInt64 sEncode(const CLAMEAudioCodecEncodingSettings& settings, const CFileX& output)
{
    CFileX input = CMediaFileBenchmarkSupport::fileAt(sInputPath());
    CFileMediaInfo inputInfo(nullptr);
    CMediaFileMetadata markup;
    if (!CMediaFileRegistry::canIDFile(input, inputInfo, markup))
        return 0;
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(input, inputInfo));
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
        return 0;

    const CAudioTrackMediaInfo& source = *inputInfo.getAudioTrackMediaInfoAtIndex(0);
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('LAME');
    track.setBitDepth(16);
    track.setChannels(source.getChannels());
    track.setSampleRate(source.getSampleRate(false));
    track.setCodecSettings(sMakeLAMEAudioCodecSettingsData(settings));
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('MP3 '), output, info));
    if ((writer == nullptr) || (writer->prepareForWrite() != kNoError))
        return 0;
    CAudioData block(kBlockSize);
    UInt64 frames = 0;
    for (;;) {
        block.setUsedByteCount(0);
        if ((reader->readAudioData(0, block, SMPUReadRequest::getDefault()) != kNoError) ||
            (block.getFrameCount() == 0))
            break;
        if (writer->writeAudioData(0, block) != kNoError)
            return 0;
        frames += block.getFrameCount();
    }
    UInt32 nameIndex = 0;
    return (writer->completeWriting(nameIndex) == kNoError) ? frames : 0;
}

void sRun(benchmark::State& state, const CLAMEAudioCodecEncodingSettings& settings, const char* name)
{
    CMediaFileBenchmarkSupport::startUp("MP3 Benchmark Log.txt");
    CFileX output = CMediaFileBenchmarkSupport::fileAt(CMediaFileBenchmarkSupport::temporaryPath(name));
    for (auto _ : state) {
        UInt64 frames = sEncode(settings, output);
        if (frames == 0) {
            state.SkipWithError("not written");
            return;
        }
        state.counters["frames"] = (double) frames;
    }
}

void sMP3WriteVBR2(benchmark::State& state)
{
    CLAMEAudioCodecEncodingSettings settings;
    settings.mMethod = CLAMEAudioCodecEncodingSettings::kMethodVariable;
    settings.mQuality = 2;
    sRun(state, settings, "CMP3MediaFileBenchmarks V2.mp3");
}

// LAME's own default quality for a constant rate, as lame -b 128 runs it.
void sMP3WriteCBR128(benchmark::State& state)
{
    CLAMEAudioCodecEncodingSettings settings;
    settings.mMethod = CLAMEAudioCodecEncodingSettings::kMethodConstant;
    settings.mBitRate = 128;
    settings.mQuality = 3;
    sRun(state, settings, "CMP3MediaFileBenchmarks CBR.mp3");
}

}

BENCHMARK(sMP3WriteVBR2)->Unit(benchmark::kMillisecond);
BENCHMARK(sMP3WriteCBR128)->Unit(benchmark::kMillisecond);
