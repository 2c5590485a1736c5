// The complete description of one conversion: output format, destination and naming, which part of each asset
// is exported, normalizing, dithering, a forced rate, the plug-in chain, tails, metadata and video. A plain value:
// copies never share plug-ins (each copy holds duplicates), and the only borrowed member is the open-with
// application, an entry of the open-with registry.
//
// The dictionary form is the one stored form of processing settings (documents, presets, last-used settings, the
// CD rip format). Reading never fails: a missing key, a value of another kind or an empty nested dictionary gives
// the member's default, a destination that does not resolve to an existing folder gives the default one
// (CFolderX), and a plug-in that cannot be made becomes a stand-in that keeps its family, name and settings, so
// writing stores them back unchanged. A document asks isReadable first, so as not to open with settings that
// lost what it stored.

#pragma once

#include "CAutoRegionSettings.h"
#include "CExtendAudioForTailsSettings.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMetadataSource.h"
#include "CTimeInfo.h"

class CAudioPlugin;
class CDocumentContext;

struct CExportSpecifiedPortionSettings {
    // Placement of the portion: the row of the portion choice plus one.
    enum : UInt32 { kFromBeginning = 1, kFromStart = 2, kAtEnd = 3 };

    CExportSpecifiedPortionSettings();
    explicit CExportSpecifiedPortionSettings(const CDictionaryX& dictionary);
    CDictionaryX getAsDictionary() const;
    // Times by their second counts.
    bool operator==(const CExportSpecifiedPortionSettings& other) const;

    bool mDoFadeIn;
    bool mDoFadeOut;
    UInt32 mFadeInType;
    UInt32 mFadeOutType;
    CTimeInfo mDuration;
    CTimeInfo mFadeInDur;
    CTimeInfo mFadeOutDur;
    CTimeInfo mStart;
    UInt32 mOptions;
};

struct CExportRegionsSettings {
    CExportRegionsSettings();
    explicit CExportRegionsSettings(const CDictionaryX& dictionary);
    static bool isReadable(const CDictionaryX& dictionary);
    CDictionaryX getAsDictionary() const;
    bool operator==(const CExportRegionsSettings& other) const;

    bool mIncludeOriginalFilename;
    CAutoRegionSettings mAutoRegionSettings;
    CString mOriginalFilenameDelimiter;
    CString mText;
    // Bits 0-3: 1 the asset's regions, 2 regions made first when it has none, 3 always made first; bits 4-7: 1
    // names outputs by the region's number, any other value by its name.
    UInt32 mOptions;
};

struct CExportLoopsSettings {
    CExportLoopsSettings();
    explicit CExportLoopsSettings(const CDictionaryX& dictionary);
    CDictionaryX getAsDictionary() const;
    bool operator==(const CExportLoopsSettings& other) const;

    bool mIncludeOriginalFilename;
    CString mOriginalFilenameDelimiter;
    CString mText;
    // Bits 0-3: 1 names outputs by the loop's number, any other value by its name.
    UInt32 mOptions;
};

struct CNormalizeSettings {
    CNormalizeSettings();
    explicit CNormalizeSettings(const CDictionaryX& dictionary);
    CDictionaryX getAsDictionary() const;
    // Two NaN targets are unequal.
    bool operator==(const CNormalizeSettings& other) const;
    static Float32 getMaximumTargetLevel() { return 1.0f; }

    // 1 by peak, any other value by RMS.
    SInt32 mMethod;
    // 0 the target level; 1, 2, 3 the lowest, average and highest level measured among the job's assets.
    SInt32 mSource;
    Float32 mTargetLevel;
};

// The ordered chain of plug-ins, which it owns; a copy holds duplicates.
struct CAudioPluginPipeline {
    CAudioPluginPipeline();
    explicit CAudioPluginPipeline(const CDictionaryX& dictionary);
    CAudioPluginPipeline(const CAudioPluginPipeline& other);
    CAudioPluginPipeline& operator=(const CAudioPluginPipeline& other);
    ~CAudioPluginPipeline();
    CDictionaryX getAsDictionary() const;
    // The same families and names in the same order; settings are not compared.
    bool operator==(const CAudioPluginPipeline& other) const;

    TPtrArray<CAudioPlugin*> mArray;
};

class CMediaAssetProcessSettings {
public:
    // The summary items.
    enum : UInt32 {
        kSummaryDestination = 0, kSummaryFolderStructure, kSummaryNaming, kSummaryNameLength, kSummaryOpenWith,
        kSummaryExportPortion, kSummaryAudioFormat, kSummaryNormalize, kSummaryVideo, kSummaryDithering,
        kSummaryForcedSampleRate, kSummaryPlugins, kSummaryMetadata,
    };

    CMediaAssetProcessSettings();
    explicit CMediaAssetProcessSettings(const CDictionaryX& dictionary);
    // Whether the dictionary reads without dropping a value of the wrong kind (the region names).
    static bool isReadable(const CDictionaryX& dictionary);
    CMediaAssetProcessSettings(const CMediaAssetProcessSettings& other);
    ~CMediaAssetProcessSettings();

    CMediaAssetProcessSettings& operator=(const CMediaAssetProcessSettings& other);
    bool operator==(const CMediaAssetProcessSettings& other) const;
    bool operator!=(const CMediaAssetProcessSettings& other) const { return !(*this == other); }

    // Keys in a fixed order; no "audioPipeline" for an empty chain.
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const;
    // One line for one aspect; empty for an item past the table.
    CString getSummaryText(UInt32 item) const;
    // Whether a job could write now: into the asset's library folder, or into a chosen folder that exists.
    bool hasUsableDestination() const;

    CFileMediaInfo mFileMediaInfo;
    // 0 the asset's library folder, any other value mDestFolder.
    SInt32 mDestFolderOption;
    CFolderX mDestFolder;
    bool mRetainStructure;
    bool mLimitFilenameLength;
    // 1 change the extension, 2 add one, 3 keep the name, 4 and above naming option n - 4 of the registry.
    SInt32 mNamingOption;
    bool mOpenWithEnabled;
    CFolderX* mOpenWithApp;
    // 0 everything, 1 a portion, 2 the regions, 3 the loops.
    SInt32 mExportPortionOption;
    CExportSpecifiedPortionSettings mExportSpecifiedPortionSettings;
    CExportRegionsSettings mExportRegionsSettings;
    CExportLoopsSettings mExportLoopsSettings;
    bool mNormalizeEnabled;
    CNormalizeSettings mNormalizeSettings;
    // 0 interleaved, 1 split, 2 as the source.
    SInt32 mSplitAudioFileOption;
    CMetadataSource mMetadataSource;
    UInt32 mMetadataOptions;
    bool mRetainVideoTracks;
    // 0 none, else 'POW1', 'POW2' or 'POW3'.
    UInt32 mDitheringOption;
    bool mForceSampleRateEnabled;
    // 0 the source is read as if it had the rate, any other value the output is written at it.
    SInt32 mForceSampleRateOption;
    Float32 mForceSampleRateSampleRate;
    bool mExtendAudioForTails;
    CExtendAudioForTailsSettings mExtendAudioForTailsSettings;
    CAudioPluginPipeline mAudioPipeline;
};
