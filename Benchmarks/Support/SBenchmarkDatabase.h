// A synthetic database for the benchmarks: 10 libraries, assets with one file and a 24-bit track and 20 values of
// their own (about 30 keys each, the shape of the archive benchmarks), and 20 sets that together hold every asset
// once. With distinct names each file gets a name of its own ("Take 123456 room 42.wav", a fixed random
// sequence), for benchmarks that sort by name.

#pragma once

#include "CAudioTrackMediaInfo.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CString.h"
#include "CTimeInfo.h"

#include <random>

struct SBenchmarkDatabase {
    static constexpr UInt32 kLibraries = 10;
    static constexpr UInt32 kSets = 20;
    static constexpr UInt32 kValues = 20;

    // The stored form of an asset with one file, as assets read back have it.
    static CDictionaryX assetForm()
    {
        CMediaAsset asset(nullptr);
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString("Sound.wav"));
        file->setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBitDepth(24);
        track->setSampleRate(48000.0f);
        track->setChannels(2);
        track->getDuration().setSampleRate(48000.0f);
        track->getDuration().setSampleCount(96000);
        asset.addFileMediaInfo(file);
        // One date for every run, so that the files of two builds can be compared byte for byte.
        asset.setFloat64('MAAd', 819168000.0);
        CDocumentContext context;
        return asset.getAsDictionary(context);
    }

    static void empty()
    {
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    // The assets, in the order they were made.
    static CMediaAssetArray build(UInt32 count, bool distinctNames = false)
    {
        CDictionaryX form = assetForm();
        CMediaAssetArray all;
        std::mt19937 random(62);
        for (UInt32 l = 0; l < kLibraries; l++) {
            CDictionaryX library;
            library.setString(CString("name"), CString::make("Library %u", l));
            library.setString(CString("locationPath"), CString::make("/nonexistent/Benchmark/Library %u", l));
            CMediaAssetLibrary* added = CDatabase::addMediaAssetLibrary(library, 0);
            for (UInt32 i = l; i < count; i += kLibraries) {
                auto* asset = new CMediaAsset(added, form, 0);
                for (UInt32 v = 0; v < kValues; v++)
                    if (v % 2 == 0)
                        asset->setString(('DBu' << 8) | (UInt32) ("123456789ABCDEFGHIJKLMNOPQRSTU"[v]),
                                CString::make("Value %u of asset %u", v, i));
                    else
                        asset->setUInt32(('DBu' << 8) | (UInt32) ("123456789ABCDEFGHIJKLMNOPQRSTU"[v]), i * v);
                if (distinctNames)
                    asset->getFileMediaInfoAtIndex(0)->setFilename(
                            CString::make("Take %u room %u.wav", (UInt32) (random() % 1000000), (UInt32) (random() % 100)));
                all.add(asset);
            }
        }
        for (UInt32 s = 0; s < kSets; s++) {
            CMediaAssetArray held;
            for (UInt32 i = s; i < all.getCount(); i += kSets)
                held.add(all[i]);
            CDatabase::createMediaAssetSet(CString::make("Set %u", s), nullptr, held);
        }
        return all;
    }
};
