// A library of up to a million assets holds a file record and a track record for each, and the database reads
// and writes them through their dictionary forms. This measures making such records, writing and reading them
// back, and the heap a read-back record holds (glibc's count of allocated bytes and the small blocks; the file
// names apart, since their length is the library's own).

#include "BenchmarkSupport.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CString.h"
#include "CTimeInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

CString sName(UInt32 index, bool withName)
{
    return withName ? CString::make("Library/Rain %06u.wav", index) : CString();
}

std::unique_ptr<CFileMediaInfo> sMakeRecord(UInt32 index, bool withName)
{
    auto file = std::make_unique<CFileMediaInfo>(nullptr);
    file->setFilename(sName(index, withName));
    file->setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(24);
    track->setSampleRate(48000.0f);
    track->getDuration().setSampleRate(48000.0f);
    track->getDuration().setSampleCount(48000 + index);
    return file;
}

std::vector<CDictionaryX> sForms(UInt32 count, bool withNames)
{
    CDocumentContext context;
    std::vector<CDictionaryX> forms;
    forms.reserve(count);
    for (UInt32 index = 0; index < count; index++)
        forms.push_back(sMakeRecord(index, withNames)->getAsDictionary(context));
    return forms;
}

std::vector<std::unique_ptr<CFileMediaInfo>> sReadBack(const std::vector<CDictionaryX>& forms)
{
    std::vector<std::unique_ptr<CFileMediaInfo>> records;
    records.reserve(forms.size());
    for (const CDictionaryX& form : forms)
        records.push_back(std::make_unique<CFileMediaInfo>(nullptr, form, 0));
    return records;
}

// Bytes the read-back records hold (each track with its empty overview) without names, and what the names alone
// take.
void sMeasureHeap(benchmark::State& state, UInt32 count)
{
    std::vector<CDictionaryX> forms = sForms(count, false);
    std::vector<std::unique_ptr<CFileMediaInfo>> records;
    records.reserve(count);
    size_t before = CBenchmarkSupport::heapBytes();
    for (const CDictionaryX& form : forms)
        records.push_back(std::make_unique<CFileMediaInfo>(nullptr, form, 0));
    state.counters["heapBytesPerRecord"] = (double) (CBenchmarkSupport::heapBytes() - before) / count;

    std::vector<CString> names;
    names.reserve(count);
    before = CBenchmarkSupport::heapBytes();
    for (UInt32 index = 0; index < count; index++)
        names.push_back(sName(index, true));
    state.counters["nameBytesPerRecord"] = (double) (CBenchmarkSupport::heapBytes() - before) / count;
}

void sFileRecords(benchmark::State& state)
{
    UInt32 count = (UInt32) state.range(0);
    sMeasureHeap(state, count);
    for (auto _ : state) {
        std::vector<std::unique_ptr<CFileMediaInfo>> records = sReadBack(sForms(count, true));
        benchmark::DoNotOptimize(records.back()->getDuration().getSampleCount());
    }
    state.SetItemsProcessed((int64_t) state.iterations() * count);
}
BENCHMARK(sFileRecords)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->Unit(benchmark::kMillisecond);

} // namespace
