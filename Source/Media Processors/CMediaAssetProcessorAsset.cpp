/*
 * Prepares one asset for conversion: completes its output format from the source, finds its
 * destination folder, decides whether its channels go to separate files, and adds its output items
 * to the run's list. The steps hand their results on through the record's fields. The format step
 * fills mOutputTrack, whose channel count the split step uses, and the destination steps settle
 * mDestFolder. The split step sets mBaseName and mSplitExtensionSet, and building the items reads
 * all four, so it comes last. A source is either a set of files or a CD track, and that choice,
 * made in the constructor, selects the default format, the base name and the reader that delivers
 * the audio.
 */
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
#include "CAudioCDReaderInputUnit.h"
#include "CProcessingServices.h"
#include "CSplitAudioFileRegistry.h"
#include "CVorbisAudioCodec.h"
#include "SMediaFormatSettingsUIInfo.h"

#include <algorithm>
#include <filesystem>

namespace {

// At 1, the default, a format the codec cannot write is changed to one it can; at any other value
// the asset is refused with kProcessorFormatNotSupportedError.
const SUInt32Pref kAutoBoundOutputFormatPref("converterAutoBoundOutputFormat", 1);

CString sGetTimeText(const CTimeInfo& time)
{
    return time.getTimeString(
            CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0));
}

// The depth that "unchanged" keeps. A Vorbis stream stores none: the 32 bits of its description are its
// decoder's floating-point samples, and 24 bits already keep all that the stream holds.
UInt8 sGetSourceBits(const CMediaAsset& asset)
{
    constexpr UInt8 kLossyBits = 24;
    return (asset.getAudioCodecTypeID(0) == CVorbisAudioCodec::kCodecID) ? kLossyBits : asset.getAudioBitDepth(0);
}

// The endings of output file k: the type's extensions, or the channel's split names by the naming mode.
TPtrArray<CString*> sGetEndings(const CSplitAudioFileExtensionSet* splitSet, UInt32 index,
                                const TPtrArray<CString*>& writeExtensions, UInt32 splitNamingMode)
{
    TPtrArray<CString*> endings(true);
    // Without a split set the index plays no part: there is one ending per extension of the type.
    if (splitSet == nullptr) {
        for (CString* extension : writeExtensions)
            endings.add(new CString(CString::mPeriod + *extension));
        return endings;
    }

    CString channel = CSplitAudioFileRegistry::getExtensionAtIndex(*splitSet, index);
    // For a channel named L and the extension wav, mode 0 gives ".L", mode 1 gives ".L.wav" and
    // any other mode gives "_L.wav". Mode 0 drops the type's extensions, so it yields one ending
    // however many there are.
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
    // The overload with an error code is used so that a missing folder gives an empty path here
    // instead of an exception.
    std::filesystem::path path = std::filesystem::canonical(folder.getPath().getCString().getBytes(), error);
    return error ? std::filesystem::path() : path;
}

// Compares whole path components, not characters, so /out/ab is not inside /out/a, while a path
// equal to top counts as inside. Links and ".." are not followed here, so both paths must come
// from sGetResolvedPath. An unresolved, hence empty, path counts as outside.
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
    // The record makes its own file objects from the asset's; connectInput later gives this list
    // to the file reader.
    TPtrArray<CFileX*> files = asset->getFiles();
    for (CFileX* file : files)
        mSourceFiles.add(new CFileX(*file));
    // An asset without any file media info is taken for a CD track, and the track and index
    // numbers are read in that case alone. They are cut to 8 bits.
    mIsCDTrack = asset->getFileMediaInfoCount() == 0;
    if (mIsCDTrack) {
        mCDTrackNumber = (UInt8) asset->getUInt16('DBtr');
        mCDIndexNumber = (UInt8) asset->getUInt16('DBin');
    }
}

CMediaAssetProcessorAsset::~CMediaAssetProcessorAsset()
{
    // The unit was given a bare pointer to mAutoRegionSettings. This body runs before the members
    // are destroyed, so the settings still exist while the unit goes.
    delete mAutoRegionUnit;
}

// Starts from the format in the settings and replaces each value that means "unchanged" with the
// source's, then fits the result to the codec. It must run before boundCodecSettings and
// setupSplitFiles, which read the track it leaves.
SError CMediaAssetProcessorAsset::setupOutputFormat(const CMediaAssetProcessSettings& settings,
                                                    const CMediaFileWriteInfo& writeInfo)
{
    mOutputFormat = settings.mFileMediaInfo;
    // The track belongs to mOutputFormat, so it is fetched again after each assignment to the
    // format. It stays null for a format without audio, and the later methods test for that.
    mOutputTrack = (mOutputFormat.getAudioTrackMediaInfoCount() > 0) ?
            mOutputFormat.getAudioTrackMediaInfoAtIndex(0) : nullptr;
    if (mOutputTrack == nullptr)
        return kNoError;

    // A CD track has no file to describe it: its source is the disc's audio, 16-bit stereo at 44100 Hz.
    if (mOutputTrack->getBitDepth() == 0)
        mOutputTrack->setBitDepth(mIsCDTrack ? 16 : sGetSourceBits(*mAsset));
    // mOutputSampleRate holds the rate resolved against the source, before any forced rate is
    // applied. A forced rate replaces the track's rate below but not this one, so the two can
    // differ from here on.
    mOutputSampleRate = CAudioTrackMediaInfo::sResolveSampleRate(mOutputTrack->getSampleRate(false),
                                                                 mIsCDTrack ? 44100.0f : mAsset->getAudioSampleRate(0));
    // Forcing touches the output format with option 1 only; with another option the track gets the
    // resolved rate even though forcing is enabled.
    bool forcesOutputRate = settings.mForceSampleRateEnabled && (settings.mForceSampleRateOption == 1);
    mOutputTrack->setSampleRate(forcesOutputRate ?
            CAudioTrackMediaInfo::sResolveSampleRate(settings.mForceSampleRateSampleRate, mOutputSampleRate) :
            mOutputSampleRate);
    // Zero channels means those of the source; a CD track has no channel map to ask for and gets
    // 2.
    if (mOutputTrack->getChannels() == 0)
        mOutputTrack->setChannels(mIsCDTrack ? 2 : mAsset->getAudioChannelMap(-1));

    // The lookup goes through the file type's write info, so a codec that this type has no
    // encoding settings for ends here, before its limits are looked at.
    const CAudioCodecEncodingSettings* encoding =
            CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(writeInfo, mOutputTrack->getCodecTypeID());
    if (encoding == nullptr)
        return kProcessorFormatNotSupportedError;
    // makeLegal edits the track in place, so its values may now differ from those settled above.
    // That is why boundCodecSettings has to follow and not precede this step.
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
    // Bounding may have moved the track's rate, so without forcing the record takes that rate
    // over. With forcing, the rate resolved from the source is kept.
    if (!forceSampleRateEnabled)
        mOutputSampleRate = mOutputTrack->getSampleRate(false);
    if (mOutputTrack->getCodecSettings().isEmpty())
        return;

    // The codec's own settings may depend on the format just bounded (a bit rate on the channels, say).
    std::unique_ptr<CAudioCodecEncodingSettings> encoding(
            CAudioCodecRegistry::createAudioCodecEncodingSettings(mOutputTrack->getCodecTypeID()));
    if ((encoding == nullptr) || (encoding->mSettingsProc == nullptr))
        return;
    // The info points at the record's own format and track, so the codec's procedure works on what
    // the items will be written with.
    SMediaFormatSettingsUIInfo info{&mOutputFormat, mOutputTrack};
    encoding->mSettingsProc(&info, SMediaFormatSettingsUIInfo::kModeBoundToFormat);
}

// Connects the asset's audio to a unit that looks for regions, and leaves the unit in
// mAutoRegionUnit for the caller to run. Nothing is read to the end here.
SError CMediaAssetProcessorAsset::buildAutoRegionChain(const CMediaAssetProcessSettings& settings)
{
    Float32 sampleRate = mAsset->getAudioSampleRate(0);
    // The record needs its own settings object because the sample rate set on it is this asset's,
    // while the run's settings are shared and constant.
    mAutoRegionSettings = std::make_unique<CAutoRegionSettings>(settings.mExportRegionsSettings.mAutoRegionSettings);
    mAutoRegionSettings->setSampleRate(sampleRate);
    CMediaFileMetadata& markup = mAsset->getMediaFileMetadata();
    delete mAutoRegionUnit;
    // The unit gets the addresses of the asset's editable region and fade lists. buildOutputItems
    // takes its regions from the same metadata, so regions found by the unit become items only if
    // it has run before.
    mAutoRegionUnit = new CAutoRegionOutputUnit(mAutoRegionSettings.get(), &markup.getEditableRegions(),
                                                &markup.getEditableFades(), CTimeInfo(0.0f));
    // Depth, channels and rate are the source's, not those of the output format, so the search
    // does not depend on what is being written.
    SError error = connectInput(mAutoRegionUnit, 0, mAsset->getAudioBitDepth(0), mAsset->getAudioChannelCount(-1),
                                sampleRate, 0.0f, 0.0f, nullptr);
    if (error != kNoError) {
        delete mAutoRegionUnit;
        // Cleared so that the destructor does not delete the unit a second time.
        mAutoRegionUnit = nullptr;
    }
    return error;
}

SError CMediaAssetProcessorAsset::setupDestination(const CMediaAssetProcessSettings& settings)
{
    // Option 0 writes into the folder of the asset's own library and returns without testing that
    // it exists. Any other option takes the chosen folder, which must already exist, as it is not
    // created here.
    if (settings.mDestFolderOption == 0) {
        mDestFolder = mAsset->getMediaAssetLibrary()->getFolder();
        return kNoError;
    }

    mDestFolder = settings.mDestFolder;
    return mDestFolder.doesExist() ? kNoError : kFolderXDoesNotExistError;
}

// Repeats the asset's library hierarchy below the chosen folder and moves mDestFolder down to the
// deepest level. For an asset in library Live inside library Music, the destination /out becomes
// /out/Music/Live. It needs the mDestFolder that setupDestination set.
SError CMediaAssetProcessorAsset::retainStructure(const CMediaAssetProcessSettings& settings)
{
    if ((settings.mDestFolderOption != 1) || !settings.mRetainStructure)
        return kNoError;

    TPtrArray<CMediaAssetLibrary*> chain;
    // The walk goes from the asset's library up to the root; inserting at the front turns it
    // round, so that each parent folder is made before its children.
    for (CMediaAssetLibrary* library = mAsset->getMediaAssetLibrary(); library != nullptr;
            library = library->getParent())
        chain.insertAtIndex(library, 0);
    // Resolved once, before mDestFolder starts to move, so that every level is measured against
    // the folder the user chose and not against the level above it.
    std::filesystem::path top = sGetResolvedPath(mDestFolder);
    for (CMediaAssetLibrary* library : chain) {
        // A library without a folder here adds no level.
        CString name = library->getFolder().getName();
        if (name.isEmpty())
            continue;
        CFolderX folder(mDestFolder, COutputFileName::make(name, CString::mEmpty, false));
        if (!folder.doesExist())
            folder.create();
        // A failed creation shows up in this test. The level is then left out, and the next one is
        // made in the last folder that was reached.
        if (!folder.doesExist())
            continue;
        // A folder met on the way may be a link to anywhere: nothing is written through it.
        if (!sIsInside(sGetResolvedPath(folder), top)) {
            // On this error mDestFolder names the folder that led outside, so the caller must not
            // write to it.
            mDestFolder = folder;
            return kProcessorOutsideDestinationError;
        }
        mDestFolder = folder;
    }
    return kNoError;
}

// Sets the base name that the outputs are named by and decides on splitting. Option 1 splits every
// asset; option 2 splits when the source looks split itself, having several files or one mono file
// whose name carries a channel suffix. A CD track has neither files nor suffix, so option 2 leaves
// it whole.
SError CMediaAssetProcessorAsset::setupSplitFiles(const CMediaAssetProcessSettings& settings)
{
    UInt32 fileCount = mAsset->getFileMediaInfoCount();
    CString suffix;
    if (mIsCDTrack)
        mBaseName = mAsset->getString('DBdt');
    else {
        // The suffix is asked for only where the file can be one channel of a set. A single stereo
        // file under option 2 passes null, suffix stays empty and the asset is not split.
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

    // The output's channel count decides, since one file is written per output channel: a stereo
    // source bounded to mono needs a set for 1 channel. A count without a default set is an error.
    UInt16 channels = (mOutputTrack != nullptr) ? mOutputTrack->getChannelCount() : mAsset->getAudioChannelCount(-1);
    mSplitExtensionSet = CSplitAudioFileRegistry::getDefaultExtensionSet(channels);
    return (mSplitExtensionSet != nullptr) ? kNoError : kProcessorNoSplitFileSetError;
}

// One source file lends its name to every output, so a stereo file split in two returns that name
// for index 0 and 1. With two files, index 2 falls through to mBaseName, as does a CD track, which
// makes setupSplitFiles a precondition in those cases.
CString CMediaAssetProcessorAsset::getSourceFileName(UInt32 index) const
{
    if (index < mSourceFiles.getCount())
        return mSourceFiles[index]->getName();
    if (mSourceFiles.getCount() == 1)
        return mSourceFiles[0]->getName();
    return mBaseName;
}

namespace {

// Bundles what stays the same for every item of one buildOutputItems call. It holds references, so
// it must not outlive that call.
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
    // The output track's channel count comes first, as in setupSplitFiles; the count of the set
    // stands in when the format has no audio track.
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
    // A portion longer than the asset becomes the whole asset in each of the cases below, with the
    // start left at 0. This also keeps length - duration from going below zero.
    bool isLonger = portion.mDuration > length;
    switch (portion.mOptions & kOptionBitsMask) {
        case CExportSpecifiedPortionSettings::kFromStart:
            if (isLonger)
                duration = length;
            else {
                start = portion.mStart;
                // A portion that would run past the end is moved back, not shortened: 20 s from 50
                // s in a 60 s asset becomes 20 s from 40 s.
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
        // Any other option takes the portion from the very beginning of the asset and ignores
        // mStart.
        default:
            if (isLonger)
                duration = length;
            break;
    }
}

// How the items of regions or of loops are named: "Region" or "Loop", by number or by name, the original name first
// when asked.
struct SMarkerNaming {
    const char* mKind;
    bool mByNumber;
    bool mIncludeOriginalFilename;
    const CString& mOriginalFilenameDelimiter;
    const CString& mText;
};

// One item per region or loop: the marker's span, named by its label.
template <typename TMarker>
void sAddMarkerItems(CMediaAssetProcessorAsset& record, const SOutputNaming& naming, const SMarkerNaming& markerNaming,
                     const TPtrArray<TMarker*>& markers, bool analyze, TPtrArray<CMediaAssetProcessorItem*>& items,
                     CTimeInfo& workTotal)
{
    CString fileNames = record.mAsset->getFilenamesAsString();
    // The file name is this prefix, the marker text and the label in turn. With base name Song,
    // delimiter "-", text "Part " and label 2 it is "Song-Part 2"; without the original name it is
    // "Part 2".
    CString baseName = markerNaming.mIncludeOriginalFilename ?
            record.mBaseName + markerNaming.mOriginalFilenameDelimiter : CString();
    // The caller has already counted the asset's full length, which is taken back here before each
    // marker adds its own. A 60 s asset with regions of 10 s and 15 s thus contributes 25 s, and
    // one without markers contributes nothing and gets no item.
    workTotal -= record.mAsset->getDuration();
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        const TMarker& marker = *markers[index];
        auto* item = new CMediaAssetProcessorItem(&record);
        item->mStart = marker.mStartTime;
        item->mDuration = marker.mDuration;
        workTotal += item->mDuration;
        item->mAnalyze = analyze;
        // Numbers are positions in the marker list, counted from 1. Labels by name are not made
        // unique here, so two markers with the same name ask for the same output name.
        CString label = markerNaming.mByNumber ? CString(index + 1) : marker.mName;
        item->mName = fileNames + CString(", ") + CString(markerNaming.mKind) + CString(": ") + label;
        // The run's naming option has no influence on markers: their name is composed here and
        // passed as the base name, with a fixed option and no source file name.
        sAddOutputs(*item, naming, 1, false, baseName + markerNaming.mText + label);
        items.add(item);
    }
}

// Leaves the work total alone, because the item is as long as the asset that was already counted.
CMediaAssetProcessorItem* sMakeWholeItem(CMediaAssetProcessorAsset& record, const CMediaAssetProcessSettings& settings,
                                         const SOutputNaming& naming)
{
    CMediaAsset& asset = *record.mAsset;
    auto* item = new CMediaAssetProcessorItem(&record);
    if (!record.mIsCDTrack)
        item->mDuration = asset.getDuration();
    // Levels already stored with the asset are used as they are unless an analysis was asked for;
    // they hold for the asset as a whole, which is exactly this item's span.
    if (record.mNeedsAnalysis)
        item->mAnalyze = 1;
    else {
        item->mPeakLevel = asset.getAudioPeakValue(0);
        item->mRMSLevel = asset.getAudioRMSValue(0);
    }
    item->mName = asset.getFilenamesAsString();
    sAddOutputs(*item, naming, settings.mNamingOption, true, record.mBaseName);
    return item;
}

// The portion cut to the asset, with its own fades; the work total trades the asset's length for the portion's.
CMediaAssetProcessorItem* sMakePortionItem(CMediaAssetProcessorAsset& record,
                                           const CMediaAssetProcessSettings& settings, const SOutputNaming& naming,
                                           CTimeInfo& workTotal)
{
    const CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
    const CTimeInfo& length = record.mAsset->getDuration();
    auto* item = new CMediaAssetProcessorItem(&record);
    sPlacePortion(portion, length, item->mStart, item->mDuration);
    workTotal -= length;
    workTotal += item->mDuration;
    // A fade of zero length is left out, and one longer than the portion is cut to it. Its
    // position is on the asset's time line, hence mStart and not 0.
    if (portion.mDoFadeIn && (portion.mFadeInDur.getSecondCount() > 0.0f))
        item->addFade(portion.mFadeInType, item->mStart,
                      (portion.mFadeInDur < item->mDuration) ? portion.mFadeInDur : item->mDuration);
    if (portion.mDoFadeOut && (portion.mFadeOutDur.getSecondCount() > 0.0f)) {
        // The fade ends with the portion. For a portion of 20 s from 40 s, a fade of 5 s starts at
        // 55 s, and one of 30 s is cut to 20 s and starts at 40 s.
        CTimeInfo fade = (portion.mFadeOutDur < item->mDuration) ? portion.mFadeOutDur : item->mDuration;
        item->addFade(portion.mFadeOutType, item->mStart + item->mDuration - fade, fade);
    }
    // The asset's stored levels describe its whole length, so a portion has to be measured itself
    // whenever normalizing is on.
    item->mAnalyze = settings.mNormalizeEnabled;
    item->mName = record.mAsset->getFilenamesAsString() + CString(", Start: ") + sGetTimeText(item->mStart) +
            CString(", Duration: ") + sGetTimeText(item->mDuration);
    sAddOutputs(*item, naming, settings.mNamingOption, true, record.mBaseName);
    return item;
}

} // namespace

// Adds the items for the chosen kind of export: one for a whole asset or portion, one per marker
// for regions or loops. The workTotal passed in must already include this asset's duration, since
// the portion and marker cases subtract it. An unknown option adds nothing.
void CMediaAssetProcessorAsset::buildOutputItems(const CMediaAssetProcessSettings& settings,
                                                 const TPtrArray<CString*>& writeExtensions, UInt32 splitNamingMode,
                                                 UInt32 maxLength, TPtrArray<CMediaAssetProcessorItem*>& items,
                                                 CTimeInfo& workTotal)
{
    SOutputNaming naming{*this, writeExtensions, splitNamingMode, maxLength};
    const CMediaFileMetadata& markup = mAsset->getMediaFileMetadata();
    switch (settings.mExportPortionOption) {
        case kPortionWholeAsset:
            items.add(sMakeWholeItem(*this, settings, naming));
            break;
        case kPortionSpecified:
            items.add(sMakePortionItem(*this, settings, naming, workTotal));
            break;
        case kPortionRegions: {
            const CExportRegionsSettings& regions = settings.mExportRegionsSettings;
            // For regions the label mode lies four bits up in mOptions, whereas loops keep theirs
            // in the lowest bits, so the two tests are not interchangeable.
            SMarkerNaming markerNaming{"Region", ((regions.mOptions >> 4) & kOptionBitsMask) == kLabelByNumber,
                                       regions.mIncludeOriginalFilename, regions.mOriginalFilenameDelimiter,
                                       regions.mText};
            sAddMarkerItems(*this, naming, markerNaming, markup.getRegions(), settings.mNormalizeEnabled, items,
                            workTotal);
            break;
        }
        case kPortionLoops: {
            const CExportLoopsSettings& loops = settings.mExportLoopsSettings;
            SMarkerNaming markerNaming{"Loop", (loops.mOptions & kOptionBitsMask) == kLabelByNumber,
                                       loops.mIncludeOriginalFilename, loops.mOriginalFilenameDelimiter, loops.mText};
            sAddMarkerItems(*this, naming, markerNaming, markup.getLoops(), settings.mNormalizeEnabled, items,
                            workTotal);
            break;
        }
        default:
            break;
    }
}

// Puts the right reader in front of the destination, so that callers need not know whether the
// audio comes from files or a disc. For a CD track videoDestination is not used.
SError CMediaAssetProcessorAsset::connectInput(CMPU* destination, UInt32 destinationInput, UInt8 bits,
                                               UInt16 channels, Float32 sampleRate, Float32 sourceSampleRate,
                                               Float32 destinationSampleRate, CMPU* videoDestination)
{
    if (mIsCDTrack) {
        auto* reader = new CAudioCDReaderInputUnit;
        SError error = reader->setup(mCDTrackNumber, mCDIndexNumber);
        // The reader is connected only once its track is set up; the first error of the two steps
        // is the one returned.
        if (error == kNoError)
            error = CProcessingServices::connectAudioMPUs(reader, 0, destination, destinationInput, bits, channels,
                                                          sampleRate, sourceSampleRate, destinationSampleRate);
        // After a failure the reader is still this method's to delete; after a success it stays
        // connected to the destination and must not be deleted here.
        if (error != kNoError)
            delete reader;
        return error;
    }

    // The record's own file list goes along, so the reader is given those files and not just the
    // asset.
    return CProcessingServices::createFileReaderInputUnit(mAsset, 0, destination, destinationInput, bits, channels,
                                                          sampleRate, sourceSampleRate, destinationSampleRate, 0,
                                                          videoDestination, 0, &mSourceFiles);
}
