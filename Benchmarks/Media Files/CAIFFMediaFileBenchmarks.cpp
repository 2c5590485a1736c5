// What an AIFF costs to read and to write: 48 kHz 24-bit stereo identified and read by the AIFF reader in
// 16384-byte blocks, and a WAVE read by the WAVE reader, its samples turned to big-endian in the loop and written
// as an AIFF. The inputs are SONARIUM_AIFF_BENCH_INPUT (an AIFF) and SONARIUM_AIFF_BENCH_WAVE (a WAVE) when set
// (the comparison script makes them), else files made here: ten minutes, or one second in a smoke run.

#include "BenchmarkSupport.h"
#include "CAIFFMediaFile.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CURLCFImplementation.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "MediaFileBenchmarkSupport.h"
#include "SMPUReadRequest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UInt32 kBlockSize = 16384;
constexpr UInt32 kFrameSize = 6;
constexpr UInt32 kSampleRate = 48000;

void sStartUp()
{
    CMediaFileBenchmarkSupport::startUp("AIFF Benchmark Log.txt");
}

CFileX sFileAt(const std::string& path)
{
    return CMediaFileBenchmarkSupport::fileAt(path);
}

std::string sTemporaryPath(const char* name)
{
    return CMediaFileBenchmarkSupport::temporaryPath(name);
}

std::unique_ptr<CFileMediaInfo> sStereoInfo(UInt32 fileTypeID)
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID(fileTypeID);
    CAudioTrackMediaInfo& track = *info->addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(24);
    track.setChannels(2);
    track.setSampleRate((Float32) kSampleRate);
    return info;
}

std::unique_ptr<CMediaFile> sCreateWriter(UInt32 fileTypeID, const CFileX& output)
{
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID(fileTypeID), output, *sStereoInfo(fileTypeID)));
    if ((writer != nullptr) && (writer->prepareForWrite() != kNoError))
        writer.reset();
    return writer;
}

const std::string& sWAVEPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_AIFF_BENCH_WAVE");
        if (given != nullptr)
            return std::string(given);
        sStartUp();
        std::string path = sTemporaryPath("CAIFFMediaFileBenchmarks.wav");
        std::unique_ptr<CMediaFile> writer = sCreateWriter('WAVE', sFileAt(path));
        std::vector<UInt8> second(kFrameSize * kSampleRate);
        for (size_t index = 0; index < second.size(); index++)
            second[index] = (UInt8) (index * 31);
        CAudioData block(second.data(), (UInt32) second.size(), (UInt32) second.size(), kSampleRate, kSampleRate);
        for (SInt64 count = 0; count < CBenchmarkSupport::size(600, 1); count++)
            writer->writeAudioData(0, block);
        UInt32 nameIndex = 0;
        writer->completeWriting(nameIndex);
        return path;
    }();
    return sPath;
}

// Reads the WAVE through its reader and writes its samples as an AIFF, turning each to big-endian in the loop;
// the bytes written.
UInt64 sWriteAIFF(const std::string& wavePath, const CFileX& output)
{
    CFileX input = sFileAt(wavePath);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!CMediaFileRegistry::canIDFile(input, info, markup))
        return 0;
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(input, info));
    std::unique_ptr<CMediaFile> writer = sCreateWriter('AIFF', output);
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError) || (writer == nullptr))
        return 0;
    // Larger blocks than the reader's: the pipeline hands the writer whole buffers of its own.
    CAudioData block(4 * kBlockSize / kFrameSize * kFrameSize);
    UInt64 total = 0;
    while ((reader->readAudioData(0, block, SMPUReadRequest::getDefault()) == kNoError) &&
           (block.getUsedByteCount() != 0)) {
        UInt8* bytes = static_cast<UInt8*>(block.getBytes());
        for (UInt32 index = 0; index + 2 < block.getUsedByteCount(); index += 3)
            std::swap(bytes[index], bytes[index + 2]);
        if (writer->writeAudioData(0, block) != kNoError)
            return 0;
        total += block.getUsedByteCount();
    }
    UInt32 nameIndex = 0;
    return (writer->completeWriting(nameIndex) == kNoError) ? total : 0;
}

const std::string& sAIFFPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_AIFF_BENCH_INPUT");
        if (given != nullptr)
            return std::string(given);
        sStartUp();
        std::string path = sTemporaryPath("CAIFFMediaFileBenchmarks.aif");
        sWriteAIFF(sWAVEPath(), sFileAt(path));
        return path;
    }();
    return sPath;
}

void sAIFFRead(benchmark::State& state)
{
    sStartUp();
    CFileX file = sFileAt(sAIFFPath());
    for (auto _ : state) {
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        if (!CAIFFMediaFile::sIdentify(file, info, markup)) {
            state.SkipWithError("not identified");
            return;
        }
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        if (reader->prepareForRead() != kNoError) {
            state.SkipWithError("not prepared");
            return;
        }
        UInt64 total = CMediaFileBenchmarkSupport::readAllAudio(*reader, kBlockSize);
        benchmark::DoNotOptimize(total);
        state.SetBytesProcessed(state.bytes_processed() + (SInt64) total);
    }
}

void sAIFFWrite(benchmark::State& state)
{
    sStartUp();
    CFileX output = sFileAt(sTemporaryPath("CAIFFMediaFileBenchmarks out.aif"));
    for (auto _ : state) {
        UInt64 total = sWriteAIFF(sWAVEPath(), output);
        if (total == 0) {
            state.SkipWithError("not written");
            return;
        }
        state.SetBytesProcessed(state.bytes_processed() + (SInt64) total);
    }
}

}

BENCHMARK(sAIFFRead)->Unit(benchmark::kMillisecond);
BENCHMARK(sAIFFWrite)->Unit(benchmark::kMillisecond);
