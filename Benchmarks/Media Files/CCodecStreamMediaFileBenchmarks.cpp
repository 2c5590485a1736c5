// What FLAC and Ogg Vorbis cost to write and to read: a WAVE read by our WAVE reader in 16384-byte blocks and
// written as FLAC level 5 or as Vorbis q5 (the samples made float in the loop), and those files decoded again in
// 16384-byte blocks (FLAC to its integer samples, Vorbis to 16-bit little-endian). The inputs are
// SONARIUM_STREAM_BENCH_WAVE16 (44.1 kHz 16-bit stereo) and SONARIUM_STREAM_BENCH_WAVE24 (96 kHz 24-bit stereo)
// when set (the comparison script makes them), else files made here: ten minutes, or one second in a smoke run.
// The files decoded are SONARIUM_STREAM_BENCH_FLAC16, _OGG16, _FLAC24 and _OGG24 when set (the script gives
// the reference encoders' files, which the reference decoders read too), else our own encodings of the inputs.

#include "BenchmarkSupport.h"
#include "CAudioCodec.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CFLACAudioCodec.h"
#include "CFile.h"
#include "CFileMediaInfo.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CURLCFImplementation.h"
#include "CVorbisAudioCodec.h"
#include "SMPUReadRequest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kBlockSize = 16384;

struct SInput {
    const char* mVariable;
    const char* mFLACVariable;
    const char* mVorbisVariable;
    const char* mName;
    UInt32 mBits;
    UInt32 mSampleRate;
};

// Indexed by the benchmarks' argument.
constexpr SInput kInputs[] = {
    {"SONARIUM_STREAM_BENCH_WAVE16", "SONARIUM_STREAM_BENCH_FLAC16", "SONARIUM_STREAM_BENCH_OGG16",
            "CCodecStreamMediaFileBenchmarks 16", 16, 44100},
    {"SONARIUM_STREAM_BENCH_WAVE24", "SONARIUM_STREAM_BENCH_FLAC24", "SONARIUM_STREAM_BENCH_OGG24",
            "CCodecStreamMediaFileBenchmarks 24", 24, 96000},
};

// The log lines of start-up and of every written file go to a log file, off the results on standard output.
void sStartUp()
{
    static const bool sIsStarted = [] {
        CLogServices::setLogFile(CLogFile(CFile(CFolder::getTemporaryFolder().getFilesystemPath().getPathByAppendingComponent(
                CString("Stream Benchmark Log.txt")))));
        CMediaFileRegistry::startUp();
        return true;
    }();
    (void) sIsStarted;
}

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

std::string sTemporaryPath(const std::string& name)
{
    return CBenchmarkSupport::temporaryFolder() + "/" + name;
}

void sPut(FILE* file, UInt32 value, UInt32 count)
{
    for (UInt32 index = 0; index < count; index++)
        std::fputc((int) ((value >> (8 * index)) & 0xFF), file);
}

// Stereo sines with a little noise, so that the encoders have work like that of real sound.
std::string sMakeWAVE(const SInput& input)
{
    std::string path = sTemporaryPath(std::string(input.mName) + ".wav");
    UInt32 bytesPerSample = input.mBits / 8;
    UInt64 frames = (UInt64) input.mSampleRate * CBenchmarkSupport::size(600, 1);
    UInt32 dataSize = (UInt32) (frames * 2 * bytesPerSample);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite("RIFF", 1, 4, file);
    sPut(file, 36 + dataSize, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    sPut(file, 16, 4);
    sPut(file, 1, 2);
    sPut(file, 2, 2);
    sPut(file, input.mSampleRate, 4);
    sPut(file, input.mSampleRate * 2 * bytesPerSample, 4);
    sPut(file, 2 * bytesPerSample, 2);
    sPut(file, input.mBits, 2);
    std::fwrite("data", 1, 4, file);
    sPut(file, dataSize, 4);
    UInt32 noise = 1;
    Float64 scale = std::ldexp(0.5, (int) input.mBits - 1);
    for (UInt64 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < 2; channel++) {
            noise = noise * 1664525u + 1013904223u;
            Float64 time = (Float64) frame / input.mSampleRate;
            Float64 value = std::sin(2 * M_PI * (330.0 + 110.0 * channel) * time) +
                            0.05 * ((Float64) (noise >> 8) / (1 << 24) - 0.5);
            sPut(file, (UInt32) (SInt32) std::lround(value * scale), bytesPerSample);
        }
    std::fclose(file);
    return path;
}

const std::string& sWAVEPath(UInt32 index)
{
    static std::string sPaths[2];
    if (sPaths[index].empty()) {
        const char* given = std::getenv(kInputs[index].mVariable);
        sPaths[index] = (given != nullptr) ? std::string(given) : sMakeWAVE(kInputs[index]);
    }
    return sPaths[index];
}

std::unique_ptr<CMediaFile> sOpenReader(const std::string& path, UInt32 formIndex)
{
    CFileX file = sFileAt(path);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!CMediaFileRegistry::canIDFile(file, info, markup))
        return nullptr;
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
        return nullptr;
    reader->setDecodingAudioTrackMediaInfo(0, *reader->getDecodingAudioTrackMediaInfos(0).getItemAt(formIndex));
    return reader;
}

// Little-endian integer samples to float, as the pipeline's converter would hand them to the Vorbis encoder.
void sToFloat(const CAudioData& block, UInt32 bits, std::vector<Float32>& floats)
{
    UInt32 bytesPerSample = bits / 8;
    UInt32 count = block.getUsedByteCount() / bytesPerSample;
    floats.resize(count);
    const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
    Float32 scale = 1.0f / (Float32) (1u << (bits - 1));
    for (UInt32 index = 0; index < count; index++, bytes += bytesPerSample) {
        UInt32 value = 0;
        for (UInt32 byte = 0; byte < bytesPerSample; byte++)
            value |= (UInt32) bytes[byte] << (8 * byte);
        floats[index] = (Float32) ((SInt32) (value << (32 - bits)) >> (32 - bits)) * scale;
    }
}

// Reads the WAVE and writes it as the file type and codec; the written file's size, or 0 on failure.
UInt64 sConvert(UInt32 index, UInt32 fileTypeID, UInt32 codecID, const std::string& outputPath)
{
    sStartUp();
    std::unique_ptr<CMediaFile> reader = sOpenReader(sWAVEPath(index), 0);
    if (reader == nullptr)
        return 0;
    const SInput& input = kInputs[index];
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID(codecID);
    track.setBitDepth((UInt8) input.mBits);
    track.setChannels(2);
    track.setSampleRate((Float32) input.mSampleRate);
    CFileX output = sFileAt(outputPath);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID(fileTypeID), output, info));
    if ((writer == nullptr) || (writer->prepareForWrite() != kNoError))
        return 0;

    CAudioData block(kBlockSize);
    std::vector<Float32> floats;
    for (;;) {
        SError error = reader->readAudioData(0, block, SMPUReadRequest::getDefault());
        if (error == kEndOfDataError)
            break;
        if (error != kNoError)
            return 0;
        if (codecID == CVorbisAudioCodec::kCodecID) {
            sToFloat(block, input.mBits, floats);
            UInt32 frames = (UInt32) floats.size() / 2;
            CAudioData floatBlock(floats.data(), frames * 8, frames * 8, frames, frames);
            error = writer->writeAudioData(0, floatBlock);
        } else
            error = writer->writeAudioData(0, block);
        if (error != kNoError)
            return 0;
    }
    UInt32 nameIndex = 0;
    return (writer->completeWriting(nameIndex) == kNoError) ? output.getSize() : 0;
}

std::string sOutputPath(UInt32 index, const char* extension)
{
    return sTemporaryPath(std::string(kInputs[index].mName) + " out." + extension);
}

// The encoded file a read benchmark decodes: the given one, or our encoding made once.
const std::string& sEncodedPath(UInt32 index, bool isVorbis)
{
    static std::string sPaths[2][2];
    std::string& path = sPaths[index][isVorbis ? 1 : 0];
    if (path.empty()) {
        const char* given = std::getenv(isVorbis ? kInputs[index].mVorbisVariable : kInputs[index].mFLACVariable);
        if (given != nullptr)
            path = given;
        else {
            path = sTemporaryPath(std::string(kInputs[index].mName) + (isVorbis ? " in.ogg" : " in.flac"));
            sConvert(index, isVorbis ? 'OGG ' : 'FLAC', isVorbis ? 'Vorb' : 'FLAC', path);
        }
    }
    return path;
}

void sWrite(benchmark::State& state, UInt32 fileTypeID, UInt32 codecID, const char* extension)
{
    UInt32 index = (UInt32) state.range(0);
    sWAVEPath(index);
    UInt64 size = 0;
    for (auto _ : state) {
        size = sConvert(index, fileTypeID, codecID, sOutputPath(index, extension));
        if (size == 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
    }
    state.counters["bytes"] = (double) size;
}

void sRead(benchmark::State& state, bool isVorbis)
{
    sStartUp();
    UInt32 index = (UInt32) state.range(0);
    const std::string& path = sEncodedPath(index, isVorbis);
    UInt64 total = 0;
    for (auto _ : state) {
        // Vorbis as 16-bit little-endian integers, the form its command-line decoder writes.
        std::unique_ptr<CMediaFile> reader = sOpenReader(path, isVorbis ? 3 : 0);
        if (reader == nullptr) {
            state.SkipWithError("the file is not read");
            return;
        }
        CAudioData block(kBlockSize);
        total = 0;
        while (reader->readAudioData(0, block, SMPUReadRequest::getDefault()) == kNoError)
            total += block.getUsedByteCount();
        benchmark::DoNotOptimize(total);
    }
    state.counters["bytes"] = (double) total;
}

void sFLACWrite(benchmark::State& state)
{
    sWrite(state, 'FLAC', 'FLAC', "flac");
}

void sVorbisWrite(benchmark::State& state)
{
    sWrite(state, 'OGG ', 'Vorb', "ogg");
}

void sFLACRead(benchmark::State& state)
{
    sRead(state, false);
}

void sVorbisRead(benchmark::State& state)
{
    sRead(state, true);
}

} // namespace

BENCHMARK(sFLACWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sVorbisWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sFLACRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sVorbisRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
