// What reading and copying a WAVE file costs: a 48 kHz 24-bit stereo file identified, opened and read by
// readAudioData in 16384-byte blocks, and the same read written to a new WAVE file. The input is
// SONARIUM_WAVE_BENCH_INPUT when set (the comparison script makes it with sox), else a file made here with our
// own writer: ten minutes, or one second in a smoke run. Opening for reading after identification is timed on a
// file with 10 MiB of metadata chunks before its audio, which the opening passes over.

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CChunkWalker.h"
#include "CFileMediaInfo.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "MediaFileBenchmarkSupport.h"
#include "SMPUReadRequest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kBlockSize = 16384;
constexpr UInt32 kSampleRate = 48000;

std::unique_ptr<CFileMediaInfo> sMakeInfo()
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(24);
    track->setChannels(2);
    track->setSampleRate(kSampleRate);
    return info;
}

// Copies the audio of one reading file into a writing one, block by block; the frames moved.
UInt64 sMove(CMediaFile& reader, CMediaFile* writer)
{
    CAudioData block(kBlockSize);
    UInt64 frames = 0;
    for (SError error = reader.readAudioData(0, block, SMPUReadRequest::getDefault()); error == kNoError;
         error = reader.readAudioData(0, block, SMPUReadRequest::getDefault())) {
        frames += block.getFrameCount();
        if (writer != nullptr)
            writer->writeAudioData(0, block);
    }
    return frames;
}

std::unique_ptr<CMediaFile> sCreateWriter(const std::string& path)
{
    std::unique_ptr<CFileMediaInfo> info = sMakeInfo();
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('WAVE'), CMediaFileBenchmarkSupport::fileAt(path), *info));
    writer->prepareForWrite();
    return writer;
}

std::string sInputPath()
{
    // The log goes to a file, as in the application, and keeps the program's output for the results.
    CMediaFileBenchmarkSupport::startUp("CWAVEMediaFileBenchmarks.log");
    const char* given = std::getenv("SONARIUM_WAVE_BENCH_INPUT");
    if (given != nullptr)
        return given;

    std::string path = CMediaFileBenchmarkSupport::temporaryPath("CWAVEMediaFileBenchmarks.wav");
    std::unique_ptr<CMediaFile> writer = sCreateWriter(path);
    std::vector<UInt8> second((size_t) kSampleRate * 6);
    for (size_t index = 0; index < second.size(); index++)
        second[index] = (UInt8) (index * 31);
    CAudioData block(second.data(), (UInt32) second.size(), (UInt32) second.size(), kSampleRate, kSampleRate);
    for (int64_t count = CBenchmarkSupport::size(600, 1); count > 0; count--)
        writer->writeAudioData(0, block);
    UInt32 nameIndex = 0;
    writer->completeWriting(nameIndex);
    return path;
}

const std::string& sGetInputPath()
{
    static const std::string sPath = sInputPath();
    return sPath;
}

std::unique_ptr<CMediaFile> sOpenReader()
{
    return CMediaFileBenchmarkSupport::openReader(sGetInputPath());
}

void sWAVERead(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<CMediaFile> reader = sOpenReader();
        benchmark::DoNotOptimize(sMove(*reader, nullptr));
    }
}

void sWAVECopy(benchmark::State& state)
{
    // Beside the input, where the reference writes its copy too.
    const std::string& input = sGetInputPath();
    std::string output = input.substr(0, input.rfind('/') + 1) + "CWAVEMediaFileBenchmarks copy.wav";
    for (auto _ : state) {
        std::unique_ptr<CMediaFile> reader = sOpenReader();
        std::unique_ptr<CMediaFile> writer = sCreateWriter(output);
        benchmark::DoNotOptimize(sMove(*reader, writer.get()));
        UInt32 nameIndex = 0;
        writer->completeWriting(nameIndex);
    }
}

// One second of the format, behind 10 MiB of 'bext' and 'umid' bodies.
std::string sMakeMetadataFirstFile()
{
    CMediaFileBenchmarkSupport::startUp("CWAVEMediaFileBenchmarks.log");
    Host::SPayloadBuilder format(Host::EByteOrder::kLittleEndian);
    format.u16(1).u16(2).u32(kSampleRate).u32(kSampleRate * 6).u16(6).u16(24);
    std::vector<UInt8> body = {'W', 'A', 'V', 'E'};
    for (const std::vector<UInt8>& chunk :
         {kRIFFChunkLayout.makeChunk('fmt ', format.mBytes), kRIFFChunkLayout.makeChunk('bext', std::vector<UInt8>(5 << 20)),
          kRIFFChunkLayout.makeChunk('umid', std::vector<UInt8>(5 << 20)),
          kRIFFChunkLayout.makeChunk('data', std::vector<UInt8>((size_t) kSampleRate * 6))})
        body.insert(body.end(), chunk.begin(), chunk.end());
    std::vector<UInt8> file = kRIFFChunkLayout.makeChunk('RIFF', body);
    std::string path = CMediaFileBenchmarkSupport::temporaryPath("CWAVEMediaFileBenchmarks metadata first.wav");
    std::ofstream(path, std::ios::binary).write((const char*) file.data(), (std::streamsize) file.size());
    return path;
}

void sWAVEOpenAfterIdentification(benchmark::State& state)
{
    CFileX file = CMediaFileBenchmarkSupport::fileAt(sMakeMetadataFirstFile());
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!CMediaFileRegistry::canIDFile(file, info, markup)) {
        state.SkipWithError("not identified");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        benchmark::DoNotOptimize(reader->prepareForRead());
    }
}

}

BENCHMARK(sWAVEOpenAfterIdentification)->Unit(benchmark::kMicrosecond);
BENCHMARK(sWAVERead)->Unit(benchmark::kMillisecond);
BENCHMARK(sWAVECopy)->Unit(benchmark::kMillisecond);
