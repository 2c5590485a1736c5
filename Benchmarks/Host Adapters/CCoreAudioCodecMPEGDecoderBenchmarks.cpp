// What MP3 reading costs: a file decoded whole by the MPEG reader through the MP3 file, and a file without a tag
// frame identified (every frame counted for its length). The inputs are SONARIUM_MP3_BENCH_DECODE_INPUT and
// SONARIUM_MP3_BENCH_OPEN_INPUT when set (the comparison script makes them), else a second written here by LAME.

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
#include "CMP3MediaFile.h"
#include "CMP3MediaFileSettings.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CURLCFImplementation.h"
#include "SMPUReadRequest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times two uses of an MP3 file: sMP3Decode identifies it, opens a reader and pulls all the audio
// through, while sMP3Open stops after identification. Both call startUp and then take their path
// from sInputPath, whose fallback writes a file through the media file registry. Identification
// fills a CFileMediaInfo, from which the reader is created or the length is read.
constexpr UInt32 kBlockSize = 16384;

// A second of a tone written by LAME at 128 kbit/s, without tags.
std::string sMakeInput()
{
    std::string path = CMediaFileBenchmarkSupport::temporaryPath("CCoreAudioCodecMPEGDecoderBenchmarks.mp3");
    CFileMediaInfo info(nullptr);
    CMP3MediaFileSettings fileSettings;
    fileSettings.mWriteID3v1Tag = false;
    fileSettings.mWriteID3v2Tag = false;
    info.setFileSettings(fileSettings.getData());
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('LAME');
    track.setBitDepth(16);
    track.setChannels(2);
    track.setSampleRate(44100.0f);
    CLAMEAudioCodecEncodingSettings settings;
    settings.mMethod = CLAMEAudioCodecEncodingSettings::kMethodConstant;
    track.setCodecSettings(sMakeLAMEAudioCodecSettingsData(settings));
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('MP3 '), CMediaFileBenchmarkSupport::fileAt(path), info));
    std::vector<SInt16> samples(2 * 44100);
    // The index runs over interleaved samples, so the right channel is one step ahead of the left
    // and each channel advances 0.062 radians a frame: 0.062 * 44100 / (2 * pi) is about 435 Hz.
    for (size_t index = 0; index < samples.size(); index++)
        samples[index] = (SInt16) (8000 * std::sin(index * 0.031));
    CAudioData block(samples.data(), 4 * 44100, 4 * 44100, 44100, 44100);
    UInt32 nameIndex = 0;
    // The chain stops at the first step that fails and its result is dropped. The path is returned
    // either way, which leaves it to sIdentify to reject a bad file.
    if (writer != nullptr)
        (void) ((writer->prepareForWrite() == kNoError) && (writer->writeAudioData(0, block) == kNoError) &&
                (writer->completeWriting(nameIndex) == kNoError));
    return path;
}

// A variable that is set wins, even when empty. Otherwise the static local makes the file on the
// first such call and later calls reuse it.
std::string sInputPath(const char* variable)
{
    const char* given = std::getenv(variable);
    if (given != nullptr)
        return std::string(given);
    static const std::string sMade = sMakeInput();
    return sMade;
}

// The file identified as MP3, or a skipped benchmark.
bool sIdentify(benchmark::State& state, const CFileX& file, CFileMediaInfo& info)
{
    CMediaFileMetadata markup;
    if (CMP3MediaFile::sIsMP3File(file, info, markup))
        return true;
    // SkipWithError does not leave a range-for loop over the state by itself, so callers must
    // return when this gives false.
    state.SkipWithError("not identified");
    return false;
}

void sMP3Decode(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("MP3 Decoder Benchmark Log.txt");
    CFileX file = CMediaFileBenchmarkSupport::fileAt(sInputPath("SONARIUM_MP3_BENCH_DECODE_INPUT"));
    for (auto _ : state) {
        // Made anew in each pass, so that nothing from the previous identification carries over.
        CFileMediaInfo info(nullptr);
        if (!sIdentify(state, file, info))
            return;
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        if (reader->prepareForRead() != kNoError) {
            state.SkipWithError("not prepared");
            return;
        }
        // Dividing by 8 turns bytes into frames of two 4-byte samples: 352800 bytes are 44100
        // frames. Assigned, not added, so the counter does not grow with the number of passes.
        state.counters["frames"] = (double) (CMediaFileBenchmarkSupport::readAllAudio(*reader, kBlockSize) / 8);
    }
}

void sMP3Open(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("MP3 Decoder Benchmark Log.txt");
    CFileX file = CMediaFileBenchmarkSupport::fileAt(sInputPath("SONARIUM_MP3_BENCH_OPEN_INPUT"));
    for (auto _ : state) {
        CFileMediaInfo info(nullptr);
        if (!sIdentify(state, file, info))
            return;
        state.counters["frames"] = (double) info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
    }
}

}

BENCHMARK(sMP3Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(sMP3Open)->Unit(benchmark::kMillisecond);
