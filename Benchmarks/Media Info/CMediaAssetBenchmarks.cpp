// The database holds up to a million assets and saves and loads them through their dictionary forms. This
// measures writing a library's assets to dictionaries and building them again in a second library, beside the
// same trees built and read with plain dictionaries alone, and the heap a loaded asset holds (glibc's count of
// allocated bytes and the small blocks; the file names apart, since their length is the library's own). The
// library folder is absent, so loading checks no files.

#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CString.h"
#include "CTimeInfo.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Serves both as the tracks' sample rate and as the base of their lengths: the sound at an index
// lasts one second plus that many samples.
constexpr UInt32 kRate = 48000;

// A thousand sounds share a folder by integer division: index 12345 gives "Folder 12/Sound
// 012345.wav". The same index yields the same name, so the library assets, the plain assets and
// the measurement of names alone use equal text.
CString sName(UInt32 index)
{
    return CString::make("Folder %u/Sound %06u.wav", index / 1000, index);
}

// Goes through the dictionary constructor, as a library read from a saved form would, and starts
// without assets; sAddAssets or sLoad fills it.
std::unique_ptr<CMediaAssetLibrary> sNewLibrary()
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Benchmark"));
    dictionary.setString(CString("locationPath"), CString("/nonexistent/Sonarium benchmark library"));
    return std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0);
}

// Each asset is handed the library at construction and its pointer is not kept here; sForms later
// finds the assets through getMediaAssets(). Each gets one file with one track, the shape that
// sBuildPlain repeats.
void sAddAssets(CMediaAssetLibrary& library, UInt32 count)
{
    for (UInt32 index = 0; index < count; index++) {
        auto* asset = new CMediaAsset(&library);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(sName(index));
        file->setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBitDepth(24);
        track->setSampleRate((Float32) kRate);
        track->getDuration().setSampleRate((Float32) kRate);
        // Lengths differ from asset to asset: index 5 gives 48005 samples.
        track->getDuration().setSampleCount(kRate + index);
        asset->addFileMediaInfo(file);
    }
}

// One context serves the whole pass. The vector is not reserved, so its growth counts in the
// timing of sAssetsToDictionaries, as it does in sPlainDictionariesBuilt.
std::vector<CDictionaryX> sForms(const CMediaAssetLibrary& library)
{
    CDocumentContext context;
    std::vector<CDictionaryX> forms;
    for (CMediaAsset* asset : library.getMediaAssets())
        forms.push_back(asset->getAsDictionary(context));
    return forms;
}

void sLoad(CMediaAssetLibrary& library, const std::vector<CDictionaryX>& forms)
{
    for (const CDictionaryX& form : forms)
        new CMediaAsset(&library, form, 0);
}

// MARK: The same trees with plain dictionaries

struct SPlainTrack {
    // The order of these fields matters: sPlainAssets fills them by position, so a field moved or
    // inserted here needs the same change in its initializer.
    UInt32 mCodec = 0;
    Float32 mSampleRate = 0;
    UInt8 mBitDepth = 0;
    UInt16 mChannels = 0;
    Float32 mPeak = 0;
    Float32 mRMS = 0;
    bool mBigEndian = false;
    bool mInterleaved = false;
    bool mOffsetBinary = false;
    UInt64 mSampleCount = 0;
};

// One asset flattened to a single file and a single track. sBuildPlain wraps it in the nested
// dictionaries and arrays, and sReadPlain takes it out again.
struct SPlainAsset {
    Float64 mAdded = 0;
    UInt32 mNumber = 0;
    CString mFilename;
    UInt32 mFileType = 0;
    SPlainTrack mTrack;
};

// A zero duration told in seconds: type 2 goes with a "secondCount" key, where the track's
// duration in sBuildPlain has type 0 and a "sampleCount". The file and the asset both carry one.
CDictionaryX sSeconds()
{
    CDictionaryX time;
    time.setUInt8(CString("usingType"), 2);
    time.setFloat32(CString("sampleRate"), 0);
    time.setFloat32(CString("frameRate"), 0);
    time.setFloat32(CString("secondCount"), 0);
    return time;
}

// Builds from the inside out, track, then file, then asset, so that each container is complete
// before it goes into its parent.
CDictionaryX sBuildPlain(const SPlainAsset& asset)
{
    CDictionaryX track;
    track.setUInt32(CString("bitRate"), 0);
    CDictionaryX duration;
    duration.setUInt8(CString("usingType"), 0);
    duration.setFloat32(CString("sampleRate"), asset.mTrack.mSampleRate);
    duration.setFloat32(CString("frameRate"), 0);
    duration.setUInt64(CString("sampleCount"), asset.mTrack.mSampleCount);
    track.setDictionary(CString("duration"), duration);
    track.setUInt32(CString("codecTypeID"), asset.mTrack.mCodec);
    track.setFloat32(CString("sampleRate"), asset.mTrack.mSampleRate);
    track.setUInt8(CString("bitDepth"), asset.mTrack.mBitDepth);
    track.setUInt16(CString("channels"), asset.mTrack.mChannels);
    track.setFloat32(CString("peakValue"), asset.mTrack.mPeak);
    track.setFloat32(CString("RMSValue"), asset.mTrack.mRMS);
    track.setBool(CString("dataIsBigEndian"), asset.mTrack.mBigEndian);
    track.setBool(CString("dataIsInterleaved"), asset.mTrack.mInterleaved);
    track.setBool(CString("dataIsOffsetBinary"), asset.mTrack.mOffsetBinary);
    // The track and the file each sit in an array of one, and sReadPlain relies on that when it
    // takes index 0.
    CArrayX tracks;
    tracks += track;

    CDictionaryX file;
    file.setUInt32(CString("bitRate"), 0);
    file.setDictionary(CString("duration"), sSeconds());
    file.setString(CString("filename"), asset.mFilename);
    file.setUInt32(CString("fileTypeID"), asset.mFileType);
    file.setArray(CString("audioTracks"), tracks);
    CArrayX files;
    files += file;

    CDictionaryX values;
    values.setFloat64(CString("MAAd"), asset.mAdded);
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("metadataMapInfo"), values);
    dictionary.setUInt32(CString("bitRate"), 0);
    dictionary.setDictionary(CString("duration"), sSeconds());
    dictionary.setDictionary(CString("mediaFileMetadata"), CDictionaryX());
    dictionary.setArray(CString("fileInfos"), files);
    dictionary.setUInt32(CString("ID"), asset.mNumber);
    return dictionary;
}

// The keys and number types must match those of sBuildPlain. The bit rates, the file's own
// duration and the media file metadata are built but not read back.
SPlainAsset sReadPlain(const CDictionaryX& dictionary)
{
    SPlainAsset asset;
    asset.mAdded = dictionary.getDictionary(CString("metadataMapInfo")).getFloat64(CString("MAAd"), 0);
    asset.mNumber = dictionary.getUInt32(CString("ID"), 0);
    // Parsed for its cost alone: no field takes the result, so DoNotOptimize keeps the work from
    // being dropped.
    CTimeInfo duration(dictionary.getDictionary(CString("duration")));
    benchmark::DoNotOptimize(duration);
    CArrayX files = dictionary.getArray(CString("fileInfos"));
    CDictionaryX file = files.getDictionaryAtIndex(0);
    asset.mFilename = file.getString(CString("filename"), CString());
    asset.mFileType = file.getUInt32(CString("fileTypeID"), 0);
    CDictionaryX track = file.getArray(CString("audioTracks")).getDictionaryAtIndex(0);
    asset.mTrack.mCodec = track.getUInt32(CString("codecTypeID"), 0);
    asset.mTrack.mSampleRate = track.getFloat32(CString("sampleRate"), 0);
    asset.mTrack.mBitDepth = track.getUInt8(CString("bitDepth"), 0);
    asset.mTrack.mChannels = track.getUInt16(CString("channels"), 0);
    asset.mTrack.mPeak = track.getFloat32(CString("peakValue"), 0);
    asset.mTrack.mRMS = track.getFloat32(CString("RMSValue"), 0);
    asset.mTrack.mBigEndian = track.getBool(CString("dataIsBigEndian"), false);
    asset.mTrack.mInterleaved = track.getBool(CString("dataIsInterleaved"), false);
    asset.mTrack.mOffsetBinary = track.getBool(CString("dataIsOffsetBinary"), false);
    // The track's duration is parsed through CTimeInfo too, instead of reading "sampleCount"
    // directly.
    asset.mTrack.mSampleCount =
            CTimeInfo(track.getDictionary(CString("duration"))).getSampleCount();
    return asset;
}

std::vector<SPlainAsset> sPlainAssets(UInt32 count)
{
    std::vector<SPlainAsset> assets(count);
    for (UInt32 index = 0; index < count; index++) {
        SPlainAsset& asset = assets[index];
        // Float64 keeps neighbouring values apart; near 819168000 a Float32 could only step by 64,
        // and 64 assets in a row would share about one value.
        asset.mAdded = 819168000.0 + index;
        // Numbers start at 1: index 0 gets 1, index 999 gets 1000.
        asset.mNumber = index + 1;
        asset.mFilename = sName(index);
        asset.mFileType = 'WAVE';
        // By position in SPlainTrack: codec, rate, depth, channels, peak, RMS, the three flags and
        // the sample count.
        asset.mTrack = SPlainTrack{'NONE', (Float32) kRate, 24, 2, -1, -1, false, true, false, kRate + index};
    }
    return assets;
}

// MARK: Benchmarks

void sAssetsToDictionaries(benchmark::State& state)
{
    auto library = sNewLibrary();
    sAddAssets(*library, (UInt32) state.range(0));
    // The library is made once, outside the timing. The forms are a temporary, so their
    // destruction is timed with their making. back() needs at least one asset.
    for (auto _ : state)
        benchmark::DoNotOptimize(sForms(*library).back().getCount());
    state.SetItemsProcessed((int64_t) state.iterations() * state.range(0));
}
BENCHMARK(sAssetsToDictionaries)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})
        ->Unit(benchmark::kMillisecond);

// Also the heap one loaded asset holds without its name, and what the names alone take.
void sAssetsFromDictionaries(benchmark::State& state)
{
    UInt32 count = (UInt32) state.range(0);
    // Outlives the block below, whose source library is gone before the heap is first read; the
    // forms themselves are in both readings and cancel out.
    std::vector<CDictionaryX> forms;
    {
        auto library = sNewLibrary();
        sAddAssets(*library, count);
        forms = sForms(*library);
    }
    {
        // Read before the library is made, so the library's own memory is shared out among the
        // assets as well.
        size_t before = CBenchmarkSupport::heapBytes();
        auto library = sNewLibrary();
        sLoad(*library, forms);
        size_t loaded = CBenchmarkSupport::heapBytes() - before;
        std::vector<CString> names;
        // Reserved before the second reading, so that only what the strings allocate is counted
        // and not the vector's array.
        names.reserve(count);
        before = CBenchmarkSupport::heapBytes();
        for (UInt32 index = 0; index < count; index++)
            names.push_back(sName(index));
        size_t nameBytes = CBenchmarkSupport::heapBytes() - before;
        state.counters["nameBytesPerAsset"] = (double) nameBytes / count;
        // For example, 900,000 bytes loaded with 60,000 bytes of names over 1,000 assets gives 840
        // bytes each.
        state.counters["heapBytesPerAsset"] = (double) (loaded - nameBytes) / count;
    }

    for (auto _ : state) {
        auto library = sNewLibrary();
        sLoad(*library, forms);
        benchmark::DoNotOptimize(library.get());
        state.PauseTiming();
        // Destroyed while the clock is stopped; left to the end of the scope, it would go after
        // ResumeTiming and be counted as loading.
        library.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t) state.iterations() * count);
}
BENCHMARK(sAssetsFromDictionaries)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})
        ->Unit(benchmark::kMillisecond);

void sPlainDictionariesBuilt(benchmark::State& state)
{
    std::vector<SPlainAsset> assets = sPlainAssets((UInt32) state.range(0));
    for (auto _ : state) {
        // Lives inside the round, so freeing the dictionaries is timed, as it is in
        // sAssetsToDictionaries.
        std::vector<CDictionaryX> forms;
        for (const SPlainAsset& asset : assets)
            forms.push_back(sBuildPlain(asset));
        benchmark::DoNotOptimize(forms.back().getCount());
    }
    state.SetItemsProcessed((int64_t) state.iterations() * state.range(0));
}
BENCHMARK(sPlainDictionariesBuilt)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})
        ->Unit(benchmark::kMillisecond);

void sPlainDictionariesRead(benchmark::State& state)
{
    std::vector<CDictionaryX> forms;
    // The plain assets are a temporary that lasts until this loop ends; only their dictionaries
    // remain for the timed rounds.
    for (const SPlainAsset& asset : sPlainAssets((UInt32) state.range(0)))
        forms.push_back(sBuildPlain(asset));
    for (auto _ : state) {
        std::vector<SPlainAsset> assets;
        for (const CDictionaryX& form : forms)
            assets.push_back(sReadPlain(form));
        benchmark::DoNotOptimize(assets.back().mNumber);
        state.PauseTiming();
        // Destroys the assets and their names off the clock. The vector's array stays allocated
        // until the round ends, so its release is still timed.
        assets.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed((int64_t) state.iterations() * state.range(0));
}
BENCHMARK(sPlainDictionariesRead)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})
        ->Unit(benchmark::kMillisecond);

} // namespace
