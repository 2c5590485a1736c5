// What the editor's working file costs on one hour of 48 kHz stereo (one minute in a smoke run, the seconds of
// SONARIUM_EDIT_FILE_BENCH_SECONDS when set): writing it with its overviews against writing the same bytes to a
// plain file, with the heap that the file then holds once scrolled through in 2,000 columns ("heap_growth_bytes";
// the overviews' records lie mapped apart, "overviewBytes"); min/max columns from the overviews against the same
// ranges read through sample windows; and cuts and pastes on the piece table against one copy of the whole sound
// in memory (a tenth of it, timed, so that the reference needs no second hour of memory).

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CChannelOverview.h"
#include "CEditMediaFile.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr UInt16 kChannels = 2;
constexpr Float32 kSampleRate = 48000.0f;
constexpr UInt32 kBlockFrames = 65536;
constexpr UInt32 kColumns = 2000;

UInt64 sHourFrames()
{
    const char* given = std::getenv("SONARIUM_EDIT_FILE_BENCH_SECONDS");
    UInt64 seconds = (given != nullptr) ? std::strtoull(given, nullptr, 10) : CBenchmarkSupport::size(3600, 60);
    return seconds * (UInt64) kSampleRate;
}

// Large blocks are mapped apart from the arena: records held there would be among them.
size_t sHeapBytes()
{
    return CBenchmarkSupport::heapBytes() + mallinfo2().hblkhd;
}

// One block of a two-tone signal that every write repeats.
const std::vector<Float32>& sBlockSamples()
{
    static const std::vector<Float32> sSamples = [] {
        std::vector<Float32> samples(kBlockFrames * kChannels);
        for (UInt32 frame = 0; frame < kBlockFrames; frame++) {
            samples[frame * kChannels] = 0.8f * std::sin((Float32) frame * 0.0571f);
            samples[(frame * kChannels) + 1] = 0.6f * std::sin((Float32) frame * 0.0123f);
        }
        return samples;
    }();
    return sSamples;
}

std::unique_ptr<CEditMediaFile> sMakeFile()
{
    CMediaFileBenchmarkSupport::startUp("CEditMediaFileBenchmarks.log");
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setChannels(kChannels);
    track->setSampleRate(kSampleRate);
    return std::make_unique<CEditMediaFile>(info);
}

// Frames in blocks of kBlockFrames to the writer.
template <typename Write> void sWriteHour(Write write)
{
    std::vector<Float32> samples = sBlockSamples();
    for (UInt64 left = sHourFrames(); left > 0;) {
        auto frames = (UInt32) std::min<UInt64>(left, kBlockFrames);
        auto bytes = (UInt32) (frames * kChannels * sizeof(Float32));
        CAudioData block(samples.data(), bytes, bytes, frames, frames);
        write(block);
        left -= frames;
    }
}

std::unique_ptr<CEditMediaFile> sMakeHour()
{
    std::unique_ptr<CEditMediaFile> file = sMakeFile();
    file->prepareForWrite();
    sWriteHour([&](const CAudioData& block) { file->writeAudioData(0, block); });
    file->insertWrittenSamples(0);
    return file;
}

// Never destroyed: its removal at exit would log after the log's calendar is gone (the temporary folder takes
// the file with it).
CEditMediaFile& sGetHour()
{
    static CEditMediaFile* sHour = sMakeHour().release();
    return *sHour;
}

void sEditFileWriteHour(benchmark::State& state)
{
    UInt64 overviewBytes = 0;
    size_t heapGrowth = 0;
    for (auto _ : state) {
        size_t heapBefore = sHeapBytes();
        std::unique_ptr<CEditMediaFile> file = sMakeFile();
        file->prepareForWrite();
        sWriteHour([&](const CAudioData& block) { file->writeAudioData(0, block); });
        file->insertWrittenSamples(0);
        state.PauseTiming();
        UInt64 framesPerColumn = sHourFrames() / kColumns;
        for (UInt32 column = 0; column < kColumns; column++) {
            Float32 min = 0.0f, max = 0.0f;
            file->getMinMaxSample(column * framesPerColumn, framesPerColumn, CEditMediaFile::kAllChannels, min, max);
            benchmark::DoNotOptimize(min);
        }
        heapGrowth = sHeapBytes() - std::min(heapBefore, sHeapBytes());
        state.ResumeTiming();
        UInt64 blocks = (sHourFrames() + kBlockFrames - 1) / kBlockFrames;
        overviewBytes = blocks * kChannels * CChannelOverview::getRecordBytes();
    }
    state.counters["overviewBytes"] = (double) overviewBytes;
    state.counters["heap_growth_bytes"] = (double) heapGrowth;
}

void sPlainWriteHour(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("CEditMediaFileBenchmarks.log");
    for (auto _ : state) {
        CFileX file(*CFolderX::getPrivateTemporaryFolder(), CString("plain hour"), 0);
        file.open(CFileX::kOpenModeReadWriteNew);
        sWriteHour([&](const CAudioData& block) { file.write(block.getBytes(), block.getUsedByteCount()); });
        file.close();
        file.remove();
    }
}

// The columns of one stretch: the frames each column covers.
struct SColumns {
    UInt64 mStart;
    UInt64 mFramesPerColumn;
};

SColumns sGetColumns(const CEditMediaFile& file, bool wholeHour)
{
    UInt64 duration = file.getDuration().getSampleCount();
    return wholeHour ? SColumns{0, duration / kColumns} : SColumns{duration / 2, 16};
}

void sOverviewColumns(benchmark::State& state)
{
    CEditMediaFile& file = sGetHour();
    SColumns columns = sGetColumns(file, state.range(0) != 0);
    for (auto _ : state)
        for (UInt32 column = 0; column < kColumns; column++) {
            Float32 min = 0.0f, max = 0.0f;
            file.getMinMaxSample(columns.mStart + (column * columns.mFramesPerColumn), columns.mFramesPerColumn,
                                 CEditMediaFile::kAllChannels, min, max);
            benchmark::DoNotOptimize(min);
            benchmark::DoNotOptimize(max);
        }
}

void sWindowColumns(benchmark::State& state)
{
    CEditMediaFile& file = sGetHour();
    SColumns columns = sGetColumns(file, state.range(0) != 0);
    for (auto _ : state)
        for (UInt32 column = 0; column < kColumns; column++) {
            Float32 min = std::numeric_limits<Float32>::infinity(), max = -min;
            UInt64 position = columns.mStart + (column * columns.mFramesPerColumn);
            for (UInt64 left = columns.mFramesPerColumn; left > 0;) {
                bool isSilence = false;
                const Float32* frames = nullptr;
                UInt64 count = 0;
                file.getSamplePointer(position, isSilence, frames, count);
                count = std::min(count, left);
                for (UInt64 sample = 0; sample < count * kChannels; sample++) {
                    min = std::min(min, frames[sample]);
                    max = std::max(max, frames[sample]);
                }
                position += count;
                left -= count;
            }
            benchmark::DoNotOptimize(min);
            benchmark::DoNotOptimize(max);
        }
}

// 500 cuts of up to a second and 500 pastes of a tenth of a second, at random places; the hour is put back
// between rounds.
void sCutsAndPastes(benchmark::State& state)
{
    CEditMediaFile& file = sGetHour();
    SEditMediaFileState original;
    file.saveState(original);
    std::mt19937 random(1000);
    std::vector<Float32> clip(sBlockSamples().begin(), sBlockSamples().begin() + (4800 * kChannels));
    auto clipBytes = (UInt32) (clip.size() * sizeof(Float32));
    CAudioData block(clip.data(), clipBytes, clipBytes, 4800, 4800);
    for (auto _ : state) {
        for (UInt32 edit = 0; edit < 1000; edit++) {
            UInt64 duration = file.getDuration().getSampleCount();
            UInt64 position = std::uniform_int_distribution<UInt64>(0, duration - 1)(random);
            if ((edit % 2) == 0)
                file.deleteSamples(position, std::uniform_int_distribution<UInt64>(1, 48000)(random));
            else {
                file.prepareForWrite();
                file.writeAudioData(0, block);
                file.insertWrittenSamples(position);
            }
        }
        state.PauseTiming();
        file.restoreState(original);
        state.ResumeTiming();
    }
}

void sCopyTenthOfSound(benchmark::State& state)
{
    size_t bytes = sHourFrames() / 10 * kChannels * sizeof(Float32);
    std::vector<UInt8> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

}

BENCHMARK(sEditFileWriteHour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(sPlainWriteHour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(sOverviewColumns)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(sWindowColumns)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(sCutsAndPastes)->Unit(benchmark::kMillisecond);
BENCHMARK(sCopyTenthOfSound)->Unit(benchmark::kMillisecond);
