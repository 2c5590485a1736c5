// The asset database is an archive: writing it streams every record, and opening it checks the list and decodes
// each value when it is asked for. A synthetic database of assets with about 30 keys each (constant keys, as the
// settings and records of the system have), written to a file, then opened and read key by key, and the same
// through the in-memory writer and the platform's reader. Counters: the list's size and the process's peak
// resident memory after the run (run one benchmark per process to see its own peak). CArchive.bench.py compares
// the first two with python3's plistlib on the same records.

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
#include <sys/wait.h>
#include <unistd.h>

namespace {

const CString kName("name"), kPath("path"), kCategory("category"), kSubcategory("subcategory"),
        kDescription("description"), kFormat("format"), kLibrary("library"), kDesigner("designer"),
        kKeywords("keywords"), kMicrophone("microphone"), kDuration("duration"), kCreated("created"),
        kModified("modified"), kPeak("peak"), kLoudness("loudness"), kSampleRate("sampleRate"),
        kChannels("channels"), kBits("bits"), kSize("size"), kRating("rating"), kTimecode("timecode"),
        kIsLooped("isLooped"), kIsMissing("isMissing"), kHasMarkers("hasMarkers"), kOverview("overview"),
        kBookmark("bookmark"), kColor("color"), kIdentifier("identifier"), kMarkers("markers"), kTags("tags"),
        kAssets("assets"), kVersion("version");

const char* sCategories[] = {"Ambience", "Foley", "Vehicles", "Weapons", "Weather", "Animals", "Crowds", "Music"};

void sFillAsset(CDocumentContext& context, CDictionaryX& asset, UInt32 index)
{
    asset.setString(kName, CString::make("Asset %u.wav", index));
    asset.setString(kPath, CString::make("/Volumes/Library/Sounds/Folder %u/Asset %u.wav", index / 100,
            index));
    asset.setString(kCategory, CString(sCategories[index % 8]));
    asset.setString(kSubcategory, CString(sCategories[(index / 8) % 8]));
    asset.setString(kDescription, CString::make("Recording %u, close perspective, take %u", index,
            index % 7));
    asset.setString(kFormat, CString((index % 3 == 0) ? "WAVE" : "AIFF"));
    asset.setString(kLibrary, CString("Field Recordings"));
    asset.setString(kDesigner, CString::make("Designer %u", index % 40));
    asset.setString(kKeywords, CString::make("door wood creak %u", index % 500));
    asset.setString(kMicrophone, CString("MS pair"));
    asset.setFloat64(kDuration, 1.5 + index % 300);
    asset.setFloat64(kCreated, 700000000.0 + index);
    asset.setFloat64(kModified, 700000500.0 + index);
    asset.setFloat32(kPeak, -0.5f - (Float32) (index % 20));
    asset.setFloat32(kLoudness, -23.0f + (Float32) (index % 5));
    asset.setUInt32(kSampleRate, (index % 2 == 0) ? 48000 : 96000);
    asset.setUInt16(kChannels, (UInt16) (1 + index % 2));
    asset.setUInt16(kBits, 24);
    asset.setUInt64(kSize, 1000000 + 37ULL * index);
    asset.setUInt32(kRating, index % 5);
    asset.setSInt32(kTimecode, (SInt32) index * 10);
    asset.setBool(kIsLooped, index % 4 == 0);
    asset.setBool(kIsMissing, false);
    asset.setBool(kHasMarkers, true);
    asset.setData(kOverview, CData((UInt32) 64));
    asset.setData(kBookmark, CData((UInt32) 24));
    asset.setUInt32(kColor, 0xFF0000FF);
    asset.setSInt64(kIdentifier, 5000000000LL + index);
    CArrayX markers = context.createArray();
    for (UInt32 i = 0; i < 4; i++)
        markers += CNumber((UInt32) (index + i * 1000));
    asset.setArray(kMarkers, markers);
    CArrayX tags = context.createArray();
    tags += CString(sCategories[index % 8]);
    tags += CString("library");
    asset.setArray(kTags, tags);
}

void sWriteDatabase(CDocumentContext& context, UInt32 assetCount)
{
    CArrayX assets = context.createArray();
    for (UInt32 i = 0; i < assetCount; i++) {
        CDictionaryX asset = context.createDictionary();
        sFillAsset(context, asset, i);
        assets += asset;
    }
    context.getRootDictionary()->setArray(kAssets, assets);
    context.getRootDictionary()->setUInt32(kVersion, 7);
}

struct SReadContext {
    const CDictionaryX& mAsset;
    UInt64 mChecksum;
};

void sReadValue(const CString& key, void* context)
{
    SReadContext& read = *static_cast<SReadContext*>(context);
    const CDictionaryX& asset = read.mAsset;
    switch (asset.getValueType(key)) {
        case 0: read.mChecksum += asset.getBool(key, false);                                   break;
        case 1: read.mChecksum += asset.getArray(key).getCount();                              break;
        case 2: read.mChecksum += asset.getData(key).getSize();                                break;
        case 4: read.mChecksum += (UInt64) asset.getNumber(key, CNumber::getZero()).getSInt64(); break;
        case 5: read.mChecksum += asset.getString(key, CString::mEmpty).getLength();           break;
        default:                                                                               break;
    }
}

// Reads every key of every record, as loading the database does.
UInt64 sReadDatabase(const CDictionaryX& root)
{
    UInt64 checksum = 0;
    CArrayX assets = root.getArray(kAssets);
    for (UInt32 i = 0; i < assets.getCount(); i++) {
        CDictionaryX asset = assets.getDictionaryAtIndex(i);
        SReadContext read = {asset, 0};
        asset.applyToKeys(sReadValue, &read);
        checksum += read.mChecksum;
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

std::filesystem::path sDatabasePath(int64_t assetCount)
{
    return std::filesystem::path(CBenchmarkSupport::temporaryFolder()) /
            ("Benchmark Asset Database " + std::to_string(assetCount) + ".qfdb");
}

CFileX sFile(const std::filesystem::path& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

// The database as it is saved: 4-byte object references.
void sWriteArchive(const std::filesystem::path& path, UInt32 assetCount)
{
    CWriteArchive archive(sFile(path), 0, 3);
    archive.open();
    CDocumentContext context(archive);
    sWriteDatabase(context, assetCount);
    archive.close();
}

void sArchiveWrite(benchmark::State& state)
{
    std::filesystem::path path = sDatabasePath(state.range(0));
    for (auto _ : state)
        sWriteArchive(path, (UInt32) state.range(0));
    sSetCounters(state, std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void sArchiveRead(benchmark::State& state)
{
    // Written by a child process, so that the peak counted is the reading's own.
    std::filesystem::path path = sDatabasePath(state.range(0));
    pid_t child = fork();
    if (child == 0) {
        sWriteArchive(path, (UInt32) state.range(0));
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    UInt64 checksum = 0;
    for (auto _ : state) {
        CReadArchive archive(sFile(path));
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
BENCHMARK(sArchiveWrite)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000, 1000000})})->Iterations(1)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(sArchiveRead)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000, 1000000})})->Iterations(1)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(sInMemoryWriter)->Arg(CBenchmarkSupport::size(100000, 1000))->Iterations(1)->Unit(benchmark::kMillisecond);
