// What a conversion pays for its pipeline: raw 48 kHz 24-bit stereo PCM decoded by the uncompressed codec over
// file callbacks, pulled in 16384-byte blocks through three pass-through units into a counting output unit, beside
// a plain read(2) loop over the same file. The input is SONARIUM_CMPU_BENCH_INPUT when set (the comparison script
// makes it), else a file made here: ten minutes, or one second in a smoke run.

#include "BenchmarkSupport.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileX.h"
#include "../../Tests/Media Processors/TestMPUs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kBlockSize = 16384;
constexpr UInt32 kFrameSize = 6;
constexpr UInt32 kSampleRate = 48000;

std::string sInputPath()
{
    const char* given = std::getenv("SONARIUM_CMPU_BENCH_INPUT");
    if (given != nullptr)
        return given;

    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string((folder != nullptr) ? folder : "/tmp") + "/CMPUBenchmarks.raw";
    UInt64 frames = (UInt64) CBenchmarkSupport::size(600, 1) * kSampleRate;
    std::vector<UInt8> block(kFrameSize * kSampleRate);
    for (size_t index = 0; index < block.size(); index++)
        block[index] = (UInt8) (index * 31);
    FILE* file = std::fopen(path.c_str(), "wb");
    for (UInt64 written = 0; written < frames; written += kSampleRate)
        std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);

    return path;
}

const std::string& sGetInputPath()
{
    static const std::string sPath = sInputPath();
    return sPath;
}

// The encoded bytes of the track: the whole file, through a file object. The position is kept here, as a media
// file keeps it, so that reading costs one system call per block.
struct SFileCodecStream {
    explicit SFileCodecStream(CFileX& file) : mFile(file), mSize(file.getSize()) {}

    SAudioCodecDecodeCallbacks getCallbacks() { return {sGetSize, nullptr, nullptr, sSeek, sGetPosition, sRead, this}; }

    static SFileCodecStream& sStream(void* userData) { return *static_cast<SFileCodecStream*>(userData); }
    static UInt64 sGetSize(void* userData) { return sStream(userData).mSize; }
    static UInt64 sGetPosition(void* userData) { return sStream(userData).mPosition; }
    static SError sSeek(void* userData, SInt32 whence, SInt64 offset)
    {
        SFileCodecStream& stream = sStream(userData);
        SInt64 base = (whence == 0) ? 0 : (whence == 1) ? (SInt64) stream.mPosition : (SInt64) stream.mSize;
        UInt64 target = (UInt64) ((whence == 2) ? (base - offset) : (base + offset));
        SError error = stream.mFile.setPos(CFileX::kPositionFromStart, target);
        if (error == kNoError)
            stream.mPosition = target;
        return error;
    }
    static SError sRead(void* userData, CAudioData& audioData)
    {
        SFileCodecStream& stream = sStream(userData);
        UInt64 count = std::min<UInt64>(audioData.getByteCapacity(), stream.mSize - stream.mPosition);
        if (count == 0)
            return kEndOfDataError;
        SError error = stream.mFile.readData(audioData.getBytes(), count);
        if (error != kNoError)
            return error;
        audioData.setUsedByteCount((UInt32) count);
        stream.mPosition += count;
        return kNoError;
    }

    CFileX& mFile;
    UInt64 mSize;
    UInt64 mPosition = 0;
};

// The reader's part: each pull decodes one block.
class CCodecReaderMPU : public CAudioMPU {
public:
    explicit CCodecReaderMPU(CAudioCodec* codec) : CAudioMPU(0, 1), mCodec(codec) {}

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        CAudioData& block = *buffers.getAudioData(0);
        SError error = mCodec->decode(block, request);
        info.mTime.setSampleCount(block.getFrameCount());
        return error;
    }
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override {}
    void reset() override {}

private:
    std::unique_ptr<CAudioCodec> mCodec;
};

std::unique_ptr<CAudioCodec> sMakeDecoder(SFileCodecStream& stream)
{
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder('NONE'));
    CAudioTrackMediaInfo track(nullptr);
    track.setCodecTypeID('NONE');
    track.setBitDepth(24);
    track.setChannels(2);
    track.setSampleRate(kSampleRate);
    codec->setDecodeCallbacks(stream.getCallbacks());
    codec->setupForDecode(track, CAudioCodec::kInfoDuration, nullptr);
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(track)[0]);
    return codec;
}

void sPCMPipeline(benchmark::State& state)
{
    const std::string& path = sGetInputPath();
    CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
    SMPUEvents events;
    for (auto _ : state) {
        file.open(CFileX::kOpenModeReadLocked);
        SFileCodecStream stream(file);
        CTestCountingMPU writer("writer", events);
        sConnectThroughPassThroughs(new CCodecReaderMPU(sMakeDecoder(stream).release()), writer, events);
        sRunToEnd(writer);
        file.close();
        state.SetBytesProcessed(state.bytes_processed() + (int64_t) writer.mByteCount);
        events.clear();
    }
}

void sReadLoop(benchmark::State& state)
{
    const std::string& path = sGetInputPath();
    size_t blockSize = kBlockSize / kFrameSize * kFrameSize;
    for (auto _ : state)
        state.SetBytesProcessed(state.bytes_processed() + CBenchmarkSupport::readFileInBlocks(path.c_str(), blockSize));
}

}

BENCHMARK(sPCMPipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(sReadLoop)->Unit(benchmark::kMillisecond);
