// What a conversion job keeps of one asset that passed preflight: the output format resolved against the asset,
// the destination folder, the split-file set, the base name of the outputs and the source files. The steps here
// work the destination, the names and the output items out; nothing is written or removed by them.
//
// Errors: a chosen destination that does not exist gives 'Fold' 1, a channel count without a split-file set
// 'CONV' 6, an output format the codec cannot write (when formats are not bounded) 'CONV' 3, a retained folder
// outside the destination 'CONV' 8.

#pragma once

#include "CArray.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CString.h"

#include <memory>

class CAudioTrackMediaInfo;
class CAutoRegionOutputUnit;
class CAutoRegionSettings;
class CFileX;
class CMediaAsset;
class CMediaAssetProcessSettings;
class CMPU;
class CSplitAudioFileExtensionSet;
struct CMediaAssetProcessorItem;
struct CMediaFileWriteInfo;

constexpr SError kProcessorFormatNotSupportedError = makeError('CONV', 3);
constexpr SError kProcessorNoSplitFileSetError = makeError('CONV', 6);
constexpr SError kProcessorOutsideDestinationError = makeError('CONV', 8);

// The settings' "exportPortionOption": which part of each asset becomes output items.
enum : SInt32 { kPortionWholeAsset = 0, kPortionSpecified = 1, kPortionRegions = 2, kPortionLoops = 3 };
// The low four bits of the regions' options: which regions are exported.
enum : UInt32 { kRegionsOwn = 1, kRegionsMadeWhenNone = 2, kRegionsAlwaysMade = 3 };
// The label bits of the region and loop options that name outputs by the number from 1 (else by the name).
constexpr UInt32 kLabelByNumber = 1;
constexpr UInt32 kOptionBitsMask = 0xF;

struct CMediaAssetProcessorAsset {
    // The source files are the asset's files in its library's folder.
    explicit CMediaAssetProcessorAsset(CMediaAsset* asset);
    CMediaAssetProcessorAsset(const CMediaAssetProcessorAsset&) = delete;
    CMediaAssetProcessorAsset& operator=(const CMediaAssetProcessorAsset&) = delete;
    ~CMediaAssetProcessorAsset();

    SError setupOutputFormat(const CMediaAssetProcessSettings& settings, const CMediaFileWriteInfo& writeInfo);
    void boundCodecSettings(bool forceSampleRateEnabled);
    // The auto-region unit, fed by the asset's input at the asset's own format, finds regions and fades into the
    // asset's markup while the job steps it; a failed connection deletes it.
    SError buildAutoRegionChain(const CMediaAssetProcessSettings& settings);
    SError setupDestination(const CMediaAssetProcessSettings& settings);
    // Mirrors the libraries from the top one down to the asset's below the destination, top-down, each folder
    // name cleaned as an output name. A folder that resolves outside the destination stops the walk with 'CONV' 8
    // and is the destination folder then, for the message.
    SError retainStructure(const CMediaAssetProcessSettings& settings);
    SError setupSplitFiles(const CMediaAssetProcessSettings& settings);
    // Appends the asset's items, each with its outputs named; the work total trades the asset's length for the
    // items' durations.
    void buildOutputItems(const CMediaAssetProcessSettings& settings, const TPtrArray<CString*>& writeExtensions,
                          UInt32 splitNamingMode, UInt32 maxLength, TPtrArray<CMediaAssetProcessorItem*>& items,
                          CTimeInfo& workTotal);
    // The readers of the source files, connected ahead of the destination.
    SError connectInput(CMPU* destination, UInt32 destinationInput, UInt8 bits, UInt16 channels,
                        Float32 sampleRate, Float32 sourceSampleRate, Float32 destinationSampleRate,
                        CMPU* videoDestination);
    // The source file name for output file k of an item.
    CString getSourceFileName(UInt32 index) const;

    UInt8 mHasVideo;
    UInt8 mNeedsAnalysis;
    CAudioTrackMediaInfo* mOutputTrack;
    CMediaAsset* mAsset;
    CFileMediaInfo mOutputFormat;
    CFolderX mDestFolder;
    const CSplitAudioFileExtensionSet* mSplitExtensionSet;
    CString mBaseName;
    Float32 mOutputSampleRate;
    TPtrArray<CFileX*> mSourceFiles;
    UInt8 mIsCDTrack;
    UInt8 mCDTrackNumber;
    UInt8 mCDIndexNumber;
    UInt8 mAutoRegion;
    CAutoRegionOutputUnit* mAutoRegionUnit;
    // The unit's settings, timed at the asset's rate; they outlive the unit.
    std::unique_ptr<CAutoRegionSettings> mAutoRegionSettings;
};
