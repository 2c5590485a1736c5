// The asset database is an archive: writing it streams every record, and opening it decodes every text once and
// the rest on access. A synthetic database of assets with about 30 keys each, written and then read record by
// record, through the archive and through the in-memory writer and the platform's reader. Counters: the list's
// size and the process's peak resident memory after the run.

#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileX.h"
#include "CNumber.h"
#include "CReadArchive.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "CWriteArchive.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sys/resource.h>

namespace {

const char* sCategories[] = {"Ambience", "Foley", "Vehicles", "Weapons", "Weather", "Animals", "Crowds", "Music"};

void sFillAsset(CDocumentContext& context, CDictionaryX& asset, UInt32 index)
{
    asset.setString(CString("name"), CString::make("Asset %u.wav", index));
    asset.setString(CString("path"), CString::make("/Volumes/Library/Sounds/Folder %u/Asset %u.wav", index / 100,
            index));
    asset.setString(CString("category"), CString(sCategories[index % 8]));
    asset.setString(CString("subcategory"), CString(sCategories[(index / 8) % 8]));
    asset.setString(CString("description"), CString::make("Recording %u, close perspective, take %u", index,
            index % 7));
    asset.setString(CString("format"), CString((index % 3 == 0) ? "WAVE" : "AIFF"));
    asset.setString(CString("library"), CString("Field Recordings"));
    asset.setString(CString("designer"), CString::make("Designer %u", index % 40));
    asset.setString(CString("keywords"), CString::make("door wood creak %u", index % 500));
    asset.setString(CString("microphone"), CString("MS pair"));
    asset.setFloat64(CString("duration"), 1.5 + index % 300);
    asset.setFloat64(CString("created"), 700000000.0 + index);
    asset.setFloat64(CString("modified"), 700000500.0 + index);
    asset.setFloat32(CString("peak"), -0.5f - (Float32) (index % 20));
    asset.setFloat32(CString("loudness"), -23.0f + (Float32) (index % 5));
    asset.setUInt32(CString("sampleRate"), (index % 2 == 0) ? 48000 : 96000);
    asset.setUInt16(CString("channels"), (UInt16) (1 + index % 2));
    asset.setUInt16(CString("bits"), 24);
    asset.setUInt64(CString("size"), 1000000 + 37ULL * index);
    asset.setUInt32(CString("rating"), index % 5);
    asset.setSInt32(CString("timecode"), (SInt32) index * 10);
    asset.setBool(CString("isLooped"), index % 4 == 0);
    asset.setBool(CString("isMissing"), false);
    asset.setBool(CString("hasMarkers"), true);
    asset.setData(CString("overview"), CData((UInt32) 64));
    asset.setData(CString("bookmark"), CData((UInt32) 24));
    asset.setUInt32(CString("color"), 0xFF0000FF);
    asset.setSInt64(CString("identifier"), 5000000000LL + index);
    CArrayX markers = context.createArray();
    for (UInt32 i = 0; i < 4; i++)
        markers += CNumber((UInt32) (index + i * 1000));
    asset.setArray(CString("markers"), markers);
    CArrayX tags = context.createArray();
    tags += CString(sCategories[index % 8]);
    tags += CString("library");
    asset.setArray(CString("tags"), tags);
}

void sWriteDatabase(CDocumentContext& context, UInt32 assetCount)
{
    CArrayX assets = context.createArray();
    for (UInt32 i = 0; i < assetCount; i++) {
        CDictionaryX asset = context.createDictionary();
        sFillAsset(context, asset, i);
        assets += asset;
    }
    context.getRootDictionary()->setArray(CString("assets"), assets);
    context.getRootDictionary()->setUInt32(CString("version"), 7);
}

// Reads every key of every record, as loading the database does.
UInt64 sReadDatabase(const CDictionaryX& root)
{
    UInt64 checksum = 0;
    CArrayX assets = root.getArray(CString("assets"));
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        CDictionaryX asset = assets.getDictionaryAtIndex(i);
        for (const CString& key : asset.getKeys()) {
            switch (asset.getValueType(key)) {
                case 0: checksum += asset.getBool(key, false);                                break;
                case 1: checksum += asset.getArray(key).getCount();                           break;
                case 2: checksum += asset.getData(key).getSize();                             break;
                case 4: checksum += (UInt64) asset.getNumber(key, CNumber::getZero()).getSInt64(); break;
                case 5: checksum += asset.getString(key, CString::mEmpty).getLength();        break;
                default:                                                                      break;
            }
        }
    }

    return checksum;
}

void sSetCounters(benchmark::State& state, UInt64 size)
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["bytes"] = (double) size;
    state.counters["peak RSS MiB"] = (double) usage.ru_maxrss / 1024.0;
}

void sArchiveThroughFile(benchmark::State& state)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / "Benchmark Asset Database.qfdb";
    CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
    UInt64 checksum = 0;
    for (auto _ : state) {
        {
            CWriteArchive archive(file, 0, 3);
            archive.open();
            CDocumentContext context(archive);
            sWriteDatabase(context, (UInt32) state.range(0));
            archive.close();
        }
        CReadArchive archive(file);
        archive.open();
        checksum += sReadDatabase(*archive.getRootDictionary());
    }
    benchmark::DoNotOptimize(checksum);
    sSetCounters(state, std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void sInMemoryWriter(benchmark::State& state)
{
    UInt64 checksum = 0, size = 0;
    for (auto _ : state) {
        CData list;
        {
            CDocumentContext context;
            sWriteDatabase(context, (UInt32) state.range(0));
            list = context.getRootDictionary()->getBinaryPropertyListData();
        }
        size = list.getSize();
        checksum += sReadDatabase(CDictionaryX(list));
    }
    benchmark::DoNotOptimize(checksum);
    sSetCounters(state, size);
}

} // namespace

// Separate runs of the program give separate peaks: pass --benchmark_filter to measure one at a time.
BENCHMARK(sArchiveThroughFile)->Arg(CBenchmarkSupport::size(100000, 1000))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(sInMemoryWriter)->Arg(CBenchmarkSupport::size(100000, 1000))->Iterations(1)->Unit(benchmark::kMillisecond);
