#include "CMediaAssetProcessorAsset.h"

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CAutoRegionOutputUnit.h"
#include "CAutoRegionSettings.h"
#include "CData.h"
#include "CFileX.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CMediaAssetProcessorItem.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "COutputFileName.h"
#include "CPreferences.h"
#include "CProcessingServices.h"
#include "CSplitAudioFileRegistry.h"
#include "SMediaFormatSettingsUIInfo.h"

#include <algorithm>
#include <filesystem>

namespace {

const SUInt32Pref kAutoBoundOutputFormatPref("converterAutoBoundOutputFormat", 1);
// The CD reader is not hosted here: a CD track has no disc record to read.
constexpr SError kNoDiscRecordError = makeError('CDMa', 2);

CString sGetTimeText(const CTimeInfo& time)
{
    return time.getTimeString(
            CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0));
}

// The endings of output file k: the type's extensions, or the channel's split names by the naming mode.
TPtrArray<CString*> sGetEndings(const CSplitAudioFileExtensionSet* splitSet, UInt32 index,
                                const TPtrArray<CString*>& writeExtensions, UInt32 splitNamingMode)
{
    TPtrArray<CString*> endings(true);
    if (splitSet == nullptr) {
        for (CString* extension : writeExtensions)
            endings.add(new CString(CString::mPeriod + *extension));
        return endings;
    }

    CString channel = CSplitAudioFileRegistry::getExtensionAtIndex(*splitSet, index);
    if (splitNamingMode == 0) {
        endings.add(new CString(CString::mPeriod + channel));
        return endings;
    }
    CString separator = (splitNamingMode == 1) ? CString::mPeriod : CString("_");
    for (CString* extension : writeExtensions)
        endings.add(new CString(separator + channel + CString::mPeriod + *extension));
    return endings;
}

// The folder's path with every link followed; empty when it cannot be resolved.
std::filesystem::path sGetResolvedPath(const CFolderX& folder)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(folder.getPath().getCString().getBytes(), error);
    return error ? std::filesystem::path() : path;
}

bool sIsInside(const std::filesystem::path& path, const std::filesystem::path& top)
{
    if (path.empty() || top.empty())
        return false;
    auto [topEnd, pathEnd] = std::mismatch(top.begin(), top.end(), path.begin(), path.end());
    return topEnd == top.end();
}

} // namespace

CMediaAssetProcessorAsset::CMediaAssetProcessorAsset(CMediaAsset* asset)
        : mHasVideo(0), mNeedsAnalysis(0), mOutputTrack(nullptr), mAsset(asset), mOutputFormat(nullptr),
          mSplitExtensionSet(nullptr), mOutputSampleRate(0.0f), mSourceFiles(true), mIsCDTrack(0),
          mCDTrackNumber(0), mCDIndexNumber(0), mAutoRegion(0), mAutoRegionUnit(nullptr)
{
    TPtrArray<CFileX*> files = asset->getFiles();
    for (CFileX* file : files)
        mSourceFiles.add(new CFileX(*file));
    mIsCDTrack = asset->getFileMediaInfoCount() == 0;
    if (mIsCDTrack) {
        mCDTrackNumber = (UInt8) asset->getUInt16('DBtr');
        mCDIndexNumber = (UInt8) asset->getUInt16('DBin');
    }
}

CMediaAssetProcessorAsset::~CMediaAssetProcessorAsset()
{
    delete mAutoRegionUnit;
}

SError CMediaAssetProcessorAsset::setupOutputFormat(const CMediaAssetProcessSettings& settings,
                                                    const CMediaFileWriteInfo& writeInfo)
{
    mOutputFormat = settings.mFileMediaInfo;
    mOutputTrack = (mOutputFormat.getAudioTrackMediaInfoCount() > 0) ?
            mOutputFormat.getAudioTrackMediaInfoAtIndex(0) : nullptr;
    if (mOutputTrack == nullptr)
        return kNoError;

    if (mOutputTrack->getBitDepth() == 0)
        mOutputTrack->setBitDepth(mAsset->getAudioBitDepth(0));
    mOutputSampleRate = CAudioTrackMediaInfo::sResolveSampleRate(mOutputTrack->getSampleRate(false),
                                                                 mAsset->getAudioSampleRate(0));
    bool forcesOutputRate = settings.mForceSampleRateEnabled && (settings.mForceSampleRateOption == 1);
    mOutputTrack->setSampleRate(forcesOutputRate ?
            CAudioTrackMediaInfo::sResolveSampleRate(settings.mForceSampleRateSampleRate, mOutputSampleRate) :
            mOutputSampleRate);
    if (mOutputTrack->getChannels() == 0)
        mOutputTrack->setChannels(mAsset->getAudioChannelMap(-1));

    const CAudioCodecEncodingSettings* encoding =
            CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(writeInfo, mOutputTrack->getCodecTypeID());
    if (encoding == nullptr)
        return kProcessorFormatNotSupportedError;
    if (CPreferences::getUInt32(kAutoBoundOutputFormatPref, CString::mEmpty) == 1)
        CAudioCodec::makeLegal(*encoding, *mOutputTrack);
    else if (!CAudioCodec::isLegal(*encoding, *mOutputTrack))
        return kProcessorFormatNotSupportedError;
    return kNoError;
}

void CMediaAssetProcessorAsset::boundCodecSettings(bool forceSampleRateEnabled)
{
    if (mOutputTrack == nullptr)
        return;
    if (!forceSampleRateEnabled)
        mOutputSampleRate = mOutputTrack->getSampleRate(false);
    if (mOutputTrack->getCodecSettings().isEmpty())
        return;

    // The codec's own settings may depend on the format just bounded (a bit rate on the channels, say).
    std::unique_ptr<CAudioCodecEncodingSettings> encoding(
            CAudioCodecRegistry::createAudioCodecEncodingSettings(mOutputTrack->getCodecTypeID()));
    if ((encoding == nullptr) || (encoding->mSettingsUIProc == nullptr))
        return;
    SMediaFormatSettingsUIInfo info{&mOutputFormat, mOutputTrack};
    encoding->mSettingsUIProc(&info, SMediaFormatSettingsUIInfo::kModeBoundToFormat);
}

SError CMediaAssetProcessorAsset::buildAutoRegionChain(const CMediaAssetProcessSettings& settings)
{
    Float32 sampleRate = mAsset->getAudioSampleRate(0);
    mAutoRegionSettings = std::make_unique<CAutoRegionSettings>(settings.mExportRegionsSettings.mAutoRegionSettings);
    mAutoRegionSettings->setSampleRate(sampleRate);
    CMediaFileMetadata& markup = mAsset->getMediaFileMetadata();
    delete mAutoRegionUnit;
    mAutoRegionUnit = new CAutoRegionOutputUnit(mAutoRegionSettings.get(), &markup.getEditableRegions(),
                                                &markup.getEditableFades(), CTimeInfo(0.0f));
    SError error = connectInput(mAutoRegionUnit, 0, mAsset->getAudioBitDepth(0), mAsset->getAudioChannelCount(-1),
                                sampleRate, 0.0f, 0.0f, nullptr);
    if (error != kNoError) {
        delete mAutoRegionUnit;
        mAutoRegionUnit = nullptr;
    }
    return error;
}

SError CMediaAssetProcessorAsset::setupDestination(const CMediaAssetProcessSettings& settings)
{
    if (settings.mDestFolderOption == 0) {
        mDestFolder = mAsset->getMediaAssetLibrary()->getFolder();
        return kNoError;
    }

    mDestFolder = settings.mDestFolder;
    return mDestFolder.doesExist() ? kNoError : kFolderXDoesNotExistError;
}

SError CMediaAssetProcessorAsset::retainStructure(const CMediaAssetProcessSettings& settings)
{
    if ((settings.mDestFolderOption != 1) || !settings.mRetainStructure)
        return kNoError;

    TPtrArray<CMediaAssetLibrary*> chain;
    for (CMediaAssetLibrary* library = mAsset->getMediaAssetLibrary(); library != nullptr;
            library = library->getParent())
        chain.insertAtIndex(library, 0);
    std::filesystem::path top = sGetResolvedPath(mDestFolder);
    for (CMediaAssetLibrary* library : chain) {
        // A library without a folder here adds no level.
        CString name = library->getFolder().getName();
        if (name.isEmpty())
            continue;
        CFolderX folder(mDestFolder, COutputFileName::make(name, CString::mEmpty, false));
        if (!folder.doesExist())
            folder.create();
        if (!folder.doesExist())
            continue;
        // A folder met on the way may be a link to anywhere: nothing is written through it.
        if (!sIsInside(sGetResolvedPath(folder), top)) {
            mDestFolder = folder;
            return kProcessorOutsideDestinationError;
        }
        mDestFolder = folder;
    }
    return kNoError;
}

SError CMediaAssetProcessorAsset::setupSplitFiles(const CMediaAssetProcessSettings& settings)
{
    UInt32 fileCount = mAsset->getFileMediaInfoCount();
    CString suffix;
    if (mIsCDTrack)
        mBaseName = mAsset->getString('DBdt');
    else {
        bool wantsSuffix = (fileCount > 1) ||
                ((settings.mSplitAudioFileOption == 2) && (mAsset->getAudioChannelCount(-1) == 1));
        CString extension;
        CMediaFileRegistry::separateFilename(getSourceFileName(0), &mBaseName, &extension,
                                             wantsSuffix ? &suffix : nullptr, -1);
    }

    bool split = (settings.mSplitAudioFileOption == 1) ||
            ((settings.mSplitAudioFileOption == 2) && ((fileCount > 1) || !suffix.isEmpty()));
    mSplitExtensionSet = nullptr;
    if (!split)
        return kNoError;

    UInt16 channels = (mOutputTrack != nullptr) ? mOutputTrack->getChannelCount() : mAsset->getAudioChannelCount(-1);
    mSplitExtensionSet = CSplitAudioFileRegistry::getDefaultExtensionSet(channels);
    return (mSplitExtensionSet != nullptr) ? kNoError : kProcessorNoSplitFileSetError;
}

CString CMediaAssetProcessorAsset::getSourceFileName(UInt32 index) const
{
    if (index < mSourceFiles.getCount())
        return mSourceFiles[index]->getName();
    if (mSourceFiles.getCount() == 1)
        return mSourceFiles[0]->getName();
    return mBaseName;
}

namespace {

struct SOutputNaming {
    const CMediaAssetProcessorAsset& mRecord;
    const TPtrArray<CString*>& mWriteExtensions;
    UInt32 mSplitNamingMode;
    UInt32 mMaxLength;
};

// One output per file of the item: one file, or one per channel of the split set.
void sAddOutputs(CMediaAssetProcessorItem& item, const SOutputNaming& naming, SInt32 namingOption,
                 bool namesBySource, const CString& baseName)
{
    const CMediaAssetProcessorAsset& record = naming.mRecord;
    item.mOutputs.setFolder(record.mDestFolder);
    UInt32 fileCount = 1;
    if (record.mSplitExtensionSet != nullptr)
        fileCount = (record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannelCount() :
                CSplitAudioFileRegistry::getChannelCount(*record.mSplitExtensionSet);
    for (UInt32 index = 0; index < fileCount; index++) {
        TPtrArray<CString*> endings =
                sGetEndings(record.mSplitExtensionSet, index, naming.mWriteExtensions, naming.mSplitNamingMode);
        CMediaAssetProcessor::createFileWriterFileInfo(&item, namingOption,
                                                       namesBySource ? record.getSourceFileName(index) : CString(),
                                                       baseName, endings, index, fileCount, naming.mMaxLength);
    }
}

// Start and duration of the portion within an asset of the length.
void sPlacePortion(const CExportSpecifiedPortionSettings& portion, const CTimeInfo& length, CTimeInfo& start,
                   CTimeInfo& duration)
{
    start = CTimeInfo(0.0f);
    duration = portion.mDuration;
    bool isLonger = portion.mDuration > length;
    switch (portion.mOptions & 0xF) {
        case CExportSpecifiedPortionSettings::kFromStart:
            if (isLonger)
                duration = length;
            else {
                start = portion.mStart;
                if (start + duration > length)
                    start = length - duration;
            }
            break;
        case CExportSpecifiedPortionSettings::kAtEnd:
            if (isLonger)
                duration = length;
            else
                start = length - duration;
            break;
        default:
            if (isLonger)
                duration = length;
            break;
    }
}

CString sGetLabel(bool byNumber, UInt32 index, const CString& name)
{
    return byNumber ? CString(index + 1) : name;
}

} // namespace

void CMediaAssetProcessorAsset::buildOutputItems(const CMediaAssetProcessSettings& settings,
                                                 const TPtrArray<CString*>& writeExtensions, UInt32 splitNamingMode,
                                                 UInt32 maxLength, TPtrArray<CMediaAssetProcessorItem*>& items,
                                                 CTimeInfo& workTotal)
{
    SOutputNaming naming{*this, writeExtensions, splitNamingMode, maxLength};
    CTimeInfo length = mAsset->getDuration();
    CString fileNames = mAsset->getFilenamesAsString();
    const CMediaFileMetadata& markup = mAsset->getMediaFileMetadata();

    switch (settings.mExportPortionOption) {
        case 0: {
            auto* item = new CMediaAssetProcessorItem(this);
            if (!mIsCDTrack)
                item->mDuration = length;
            if (mNeedsAnalysis)
                item->mAnalyze = 1;
            else {
                item->mPeakLevel = mAsset->getAudioPeakValue(0);
                item->mRMSLevel = mAsset->getAudioRMSValue(0);
            }
            item->mName = fileNames;
            sAddOutputs(*item, naming, settings.mNamingOption, true, mBaseName);
            items.add(item);
            break;
        }
        case 1: {
            const CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
            auto* item = new CMediaAssetProcessorItem(this);
            sPlacePortion(portion, length, item->mStart, item->mDuration);
            workTotal -= length;
            workTotal += item->mDuration;
            if (portion.mDoFadeIn && (portion.mFadeInDur.getSecondCount() > 0.0f))
                item->addFade(portion.mFadeInType, item->mStart,
                              (portion.mFadeInDur < item->mDuration) ? portion.mFadeInDur : item->mDuration);
            if (portion.mDoFadeOut && (portion.mFadeOutDur.getSecondCount() > 0.0f)) {
                CTimeInfo fade = (portion.mFadeOutDur < item->mDuration) ? portion.mFadeOutDur : item->mDuration;
                item->addFade(portion.mFadeOutType, item->mStart + item->mDuration - fade, fade);
            }
            item->mAnalyze = settings.mNormalizeEnabled;
            item->mName = fileNames + CString(", Start: ") + sGetTimeText(item->mStart) + CString(", Duration: ") +
                    sGetTimeText(item->mDuration);
            sAddOutputs(*item, naming, settings.mNamingOption, true, mBaseName);
            items.add(item);
            break;
        }
        case 2: {
            const CExportRegionsSettings& regions = settings.mExportRegionsSettings;
            workTotal -= length;
            for (UInt32 index = 0; index < markup.getRegions().getCount(); index++) {
                const CRegion& region = *markup.getRegions()[index];
                auto* item = new CMediaAssetProcessorItem(this);
                item->mStart = region.mStartTime;
                item->mDuration = region.mDuration;
                workTotal += item->mDuration;
                item->mAnalyze = settings.mNormalizeEnabled;
                CString label = sGetLabel(((regions.mOptions >> 4) & 0xF) == 1, index, region.mName);
                item->mName = fileNames + CString(", Region: ") + label;
                CString baseName = regions.mIncludeOriginalFilename ?
                        mBaseName + regions.mOriginalFilenameDelimiter : CString();
                sAddOutputs(*item, naming, 1, false, baseName + regions.mText + label);
                items.add(item);
            }
            break;
        }
        case 3: {
            const CExportLoopsSettings& loops = settings.mExportLoopsSettings;
            workTotal -= length;
            for (UInt32 index = 0; index < markup.getLoops().getCount(); index++) {
                const CLoop& loop = *markup.getLoops()[index];
                auto* item = new CMediaAssetProcessorItem(this);
                item->mStart = loop.mStartTime;
                item->mDuration = loop.mDuration;
                workTotal += item->mDuration;
                item->mAnalyze = settings.mNormalizeEnabled;
                CString label = sGetLabel((loops.mOptions & 0xF) == 1, index, loop.mName);
                item->mName = fileNames + CString(", Loop: ") + label;
                CString baseName = loops.mIncludeOriginalFilename ?
                        mBaseName + loops.mOriginalFilenameDelimiter : CString();
                sAddOutputs(*item, naming, 1, false, baseName + loops.mText + label);
                items.add(item);
            }
            break;
        }
        default:
            break;
    }
}

SError CMediaAssetProcessorAsset::connectInput(CMPU* destination, UInt32 destinationInput, UInt8 bits,
                                               UInt16 channels, Float32 sampleRate, Float32 sourceSampleRate,
                                               Float32 destinationSampleRate, CMPU* videoDestination)
{
    if (mIsCDTrack)
        return kNoDiscRecordError;

    return CProcessingServices::createFileReaderInputUnit(mAsset, 0, destination, destinationInput, bits, channels,
                                                          sampleRate, sourceSampleRate, destinationSampleRate, 0,
                                                          videoDestination, 0, &mSourceFiles);
}
