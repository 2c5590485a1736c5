/*
 * Joins the records of an asset's media files into one record. Values set on the record itself
 * live in the base class; where it has none, the typed getters here ask the first file, so the
 * order of the files matters. Fork sizes and bit rates are summed over the files, and the duration
 * is that of the longest. Track questions go to the tracks of the first file, except that two or
 * more files count as the channels of one audio track, one channel for each file. The files are
 * owned by the internals, so adding one hands it over and copying the record copies them.
 */
#include "CMultiFileMediaInfo.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "CSmallBlocks.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"

#include <vector>

namespace {

// The constructor and getAsDictionary share these names, so a changed one would leave the data of
// saved documents unread.
const CString kMediaFileMetadataKey("mediaFileMetadata");
const CString kFileInfosKey("fileInfos");
const CString kAudioChannelMapKey("audioChannelMap");

constexpr UInt32 kDataForkSizeItemID = 'FIda';
constexpr UInt32 kResourceForkSizeItemID = 'FIrs';
// Given as a channel count when no track answers. As a number it is 65533, so a caller must
// compare with it before calculating.
constexpr UInt16 kUnknownChannels = 0xFFFD;
constexpr UInt8 kUnknownBitDepth = 253;
constexpr Float32 kUnknownSampleRate = -40.0f;
constexpr Float32 kNotMeasured = -1.0f;
constexpr Float32 kUnknownVideoValue = -1.0f;

using Files = std::vector<CFileMediaInfo*, Host::TSmallBlockAllocator<CFileMediaInfo*>>;

// Index -1 is the only track, none when there are several.
template <typename T>
T* sGetTrack(const Files& files, SInt32 index, UInt32 (CFileMediaInfo::*getCount)() const,
             T* (CFileMediaInfo::*getAtIndex)(UInt32) const)
{
    if (files.empty())
        return nullptr;

    // Only the first file is looked at; tracks of later files cannot be reached by an index.
    const CFileMediaInfo& file = *files[0];
    UInt32 count = (file.*getCount)();
    if (index == -1)
        return (count == 1) ? (file.*getAtIndex)(0) : nullptr;

    // The sign is tested before the cast, which would turn -2 into 4294967294.
    return ((index >= 0) && ((UInt32) index < count)) ? (file.*getAtIndex)((UInt32) index) : nullptr;
}

// The type of noTrack decides the type returned, and what read gives is converted to it. That is
// why callers pass typed values such as 0u or a Float32 constant: with a plain 0 a frame rate of
// 23.976 would come back as 23.
template <typename T, typename R, typename FRead> R sRead(const T* track, R noTrack, FRead read)
{
    return (track != nullptr) ? read(*track) : noTrack;
}

// The index that means the one track a record of several files makes.
bool sIsWholeIndex(SInt32 index)
{
    return (index == 0) || (index == -1);
}

// Serves every no-track caller; it is never filled, so sharing it is safe.
CAudioWaveformOverview* sGetEmptyOverview()
{
    // Built at the first call and kept until the program ends; whoever gets the pointer must not
    // delete it.
    static CAudioWaveformOverview sOverview(CDictionaryX(), 256);
    return &sOverview;
}

} // namespace

// Holds all the state the record adds to its base class. Copying is ruled out because two copies
// would delete the same files; the record's operator= copies member by member instead.
struct CMultiFileMediaInfoInternals : Host::CSmallBlockObject {
    CMultiFileMediaInfoInternals() = default;
    explicit CMultiFileMediaInfoInternals(const CDictionaryX& markup) : mMarkup(markup) {}
    ~CMultiFileMediaInfoInternals() { removeAllFiles(); }
    CMultiFileMediaInfoInternals(const CMultiFileMediaInfoInternals&) = delete;
    CMultiFileMediaInfoInternals& operator=(const CMultiFileMediaInfoInternals&) = delete;

    void removeAllFiles()
    {
        // The member is emptied before the first file is deleted, so anything that asks the record
        // for its files meanwhile finds none instead of a deleted one.
        Files files;
        files.swap(mFiles);
        for (CFileMediaInfo* file : files)
            delete file;
    }

    CMediaFileMetadata mMarkup;
    // Kept as a member only because getDuration returns a reference. It is worked out anew at each
    // call, so assignment does not copy it.
    CTimeInfo mDuration;
    // Owned. An asset has one file or a few: a vector of them takes one small block where an array would take
    // three.
    Files mFiles;
    // 0 means that no layout was set. It counts only with two or more files; a single file's track
    // answers for itself.
    UInt16 mAudioChannelMap = 0;
};

CMultiFileMediaInfo::CMultiFileMediaInfo() : mInternals(new CMultiFileMediaInfoInternals)
{
}

CMultiFileMediaInfo::CMultiFileMediaInfo(const CDictionaryX& dictionary, UInt32 loadFlags) :
        CMediaInfo(dictionary),
        mInternals(new CMultiFileMediaInfoInternals(dictionary.getDictionary(kMediaFileMetadataKey)))
{
    CArrayX files = dictionary.getArray(kFileInfosKey);
    // An array of another type is passed over, which leaves the record without files.
    if (files.getItemType() == CArrayX::kItemTypeDictionary)
        for (UInt32 i = 0; i < files.getCount(); i++) {
            CDictionaryX fileDictionary = files.getDictionaryAtIndex(i);
            // Older documents kept the markup in the first file's form.
            if (i == 0)
                mInternals->mMarkup.addElementsFromDictionary(fileDictionary);
            // The file gets its parent while the parent is still being constructed. The base class
            // and the internals are complete by then, so this loop must stay in the body.
            auto* file = new CFileMediaInfo(this, fileDictionary, loadFlags);
            file->setFileSettings(CData());
            mInternals->mFiles.push_back(file);
        }

    // A split asset's layout would otherwise fall back to a plain channel count at every load.
    if (getFileMediaInfoCount() != 1)
        mInternals->mAudioChannelMap = dictionary.getUInt16(kAudioChannelMapKey, 0);
}

// The files are deleted here, while the base class part of their parent still exists.
CMultiFileMediaInfo::~CMultiFileMediaInfo()
{
    delete mInternals;
}

// Later files are not asked: an item that only the second file holds counts as absent, in line
// with the getters, which fall back to the first file alone.
bool CMultiFileMediaInfo::hasValue(UInt32 itemID) const
{
    return CMediaInfo::hasValue(itemID) ||
            (!mInternals->mFiles.empty() && mInternals->mFiles[0]->hasValue(itemID));
}

CData CMultiFileMediaInfo::getData(UInt32 itemID) const
{
    // Null when the record has a value of its own and also when there are no files; the base class
    // answers in both cases. The number getters below take the same path.
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getData(itemID) : CMediaInfo::getData(itemID);
}

CDictionaryX CMultiFileMediaInfo::getDictionary(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getDictionary(itemID) : CMediaInfo::getDictionary(itemID);
}

Float32 CMultiFileMediaInfo::getFloat32(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getFloat32(itemID) : CMediaInfo::getFloat32(itemID);
}

Float64 CMultiFileMediaInfo::getFloat64(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getFloat64(itemID) : CMediaInfo::getFloat64(itemID);
}

SInt8 CMultiFileMediaInfo::getSInt8(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getSInt8(itemID) : CMediaInfo::getSInt8(itemID);
}

SInt16 CMultiFileMediaInfo::getSInt16(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getSInt16(itemID) : CMediaInfo::getSInt16(itemID);
}

SInt32 CMultiFileMediaInfo::getSInt32(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getSInt32(itemID) : CMediaInfo::getSInt32(itemID);
}

SInt64 CMultiFileMediaInfo::getSInt64(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getSInt64(itemID) : CMediaInfo::getSInt64(itemID);
}

UInt8 CMultiFileMediaInfo::getUInt8(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getUInt8(itemID) : CMediaInfo::getUInt8(itemID);
}

UInt16 CMultiFileMediaInfo::getUInt16(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getUInt16(itemID) : CMediaInfo::getUInt16(itemID);
}

UInt32 CMultiFileMediaInfo::getUInt32(UInt32 itemID) const
{
    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getUInt32(itemID) : CMediaInfo::getUInt32(itemID);
}

UInt64 CMultiFileMediaInfo::getUInt64(UInt32 itemID) const
{
    // Comes before the fallback, so the sum is given even if the record has its own value for the
    // item: files of 3000 and 5000 bytes give 8000, and no files give 0. The other typed getters
    // do not add up.
    if ((itemID == kDataForkSizeItemID) || (itemID == kResourceForkSizeItemID)) {
        UInt64 sum = 0;
        for (const CFileMediaInfo* file : mInternals->mFiles)
            sum += file->getUInt64(itemID);
        return sum;
    }

    const CFileMediaInfo* file = getFallbackFile(itemID);
    return (file != nullptr) ? file->getUInt64(itemID) : CMediaInfo::getUInt64(itemID);
}

CString CMultiFileMediaInfo::getString(UInt32 itemID) const
{
    // The record's own value, else the first file's: texts are read for every cell of a list.
    CString text = CString::mEmpty;
    // Once findString reports a value, its text is returned even if it is empty, without asking
    // the file.
    if (CMediaInfo::findString(itemID, text) || mInternals->mFiles.empty())
        return text;
    return mInternals->mFiles[0]->getString(itemID);
}

CMultiFileMediaInfo* CMultiFileMediaInfo::copy() const
{
    // Starts empty and goes through operator=, so the copy gets files of its own with itself as
    // their parent.
    auto* copy = new CMultiFileMediaInfo;
    *copy = *this;
    return copy;
}

void CMultiFileMediaInfo::removeValue(UInt32 itemID)
{
    // The item must go from the files too, or the first one's value would show again through the
    // fallback. The later files are included because getAsDictionary writes them all.
    CMediaInfo::removeValue(itemID);
    for (CFileMediaInfo* file : mInternals->mFiles)
        file->removeValue(itemID);
}

CDictionaryX CMultiFileMediaInfo::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaInfo::getAsDictionary(documentContext);
    dictionary.setDictionary(kMediaFileMetadataKey, mInternals->mMarkup.getAsDictionary(documentContext));
    if (!mInternals->mFiles.empty()) {
        CArrayX files = documentContext.createArray();
        // The order is kept, since after loading the first file is again the one that answers for
        // the record.
        for (const CFileMediaInfo* file : mInternals->mFiles)
            files += file->getAsDictionary(documentContext);
        dictionary.setArray(kFileInfosKey, files);
    }
    // Written whatever the number of files, but the constructor takes it back only when there is
    // not exactly one. Leaving out 0 loses nothing, as 0 is also the default when reading.
    if (mInternals->mAudioChannelMap != 0)
        dictionary.setUInt16(kAudioChannelMapKey, mInternals->mAudioChannelMap);

    return dictionary;
}

// The files are taken as parts that play together, so their rates add up: two files of 700 give
// 1400. Without files the result is 0.
UInt32 CMultiFileMediaInfo::getBitRate() const
{
    UInt32 bitRate = 0;
    for (const CFileMediaInfo* file : mInternals->mFiles)
        bitRate += file->getBitRate();

    return bitRate;
}

// Starts over at every call, so that the answer follows files removed or replaced.
CTimeInfo& CMultiFileMediaInfo::getDuration()
{
    // The result refers to this member, so the next call changes what an earlier caller still
    // refers to; one who needs the value longer must copy it.
    CTimeInfo& duration = mInternals->mDuration;
    duration = CTimeInfo();
    for (CFileMediaInfo* file : mInternals->mFiles) {
        const CTimeInfo& fileDuration = file->getDuration();
        // Only a longer file replaces the one found, so the first wins a tie: of 10, 12 and 12
        // seconds the second file's duration is returned. Without files it stays a fresh
        // CTimeInfo.
        if (fileDuration.getSecondCount() > duration.getSecondCount())
            duration = fileDuration;
    }

    return duration;
}

// Takes ownership: the caller must not delete the file afterwards or add it to a second record, as
// both would delete it. The first file added becomes the one that answers for the record.
void CMultiFileMediaInfo::addFileMediaInfo(CFileMediaInfo* fileMediaInfo)
{
    AssertNotNil(fileMediaInfo);

    fileMediaInfo->setParent(this);
    mInternals->mFiles.push_back(fileMediaInfo);
}

CMultiFileMediaInfo& CMultiFileMediaInfo::operator=(const CMultiFileMediaInfo& other)
{
    // Without this test a self-assignment would delete the very files it is about to copy.
    if (this == &other)
        return *this;

    removeAllFileMediaInfos();
    for (const CFileMediaInfo* otherFile : other.mInternals->mFiles) {
        // Each file is made anew with this record as its parent. Copying the pointers would leave
        // two records owning the same files.
        auto* file = new CFileMediaInfo(this);
        *file = *otherFile;
        mInternals->mFiles.push_back(file);
    }
    mInternals->mMarkup = other.mInternals->mMarkup;
    // Copies of a split asset keep its speaker layout.
    mInternals->mAudioChannelMap = other.mInternals->mAudioChannelMap;
    CMediaInfo::operator=(other);

    return *this;
}

// Files are compared by position, so the same files in another order make a different record. The
// counts are compared first, which keeps the index within both vectors.
bool CMultiFileMediaInfo::operator==(const CMultiFileMediaInfo& other) const
{
    UInt32 count = getFileMediaInfoCount();
    if (count != other.getFileMediaInfoCount())
        return false;
    for (UInt32 i = 0; i < count; i++)
        if (!(*mInternals->mFiles[i] == *other.mInternals->mFiles[i]))
            return false;

    return CMediaInfo::operator==(other);
}

UInt32 CMultiFileMediaInfo::getFileMediaInfoCount() const
{
    return (UInt32) mInternals->mFiles.size();
}

// The file stays owned by the record; the pointer ends with removeAllFileMediaInfos, an assignment
// to the record or its destruction.
CFileMediaInfo* CMultiFileMediaInfo::getFileMediaInfoAtIndex(UInt32 index) const
{
    AssertFailIf(index >= getFileMediaInfoCount());

    return mInternals->mFiles[index];
}

// Only the files go. The markup and the channel map stay, so a layout set before also applies to
// two or more files added later.
void CMultiFileMediaInfo::removeAllFileMediaInfos()
{
    mInternals->removeAllFiles();
}

CMediaFileMetadata& CMultiFileMediaInfo::getMediaFileMetadata()
{
    return mInternals->mMarkup;
}

const CMediaFileMetadata& CMultiFileMediaInfo::getMediaFileMetadata() const
{
    return mInternals->mMarkup;
}

CString CMultiFileMediaInfo::getFilenamesAsString() const
{
    if (mInternals->mFiles.empty())
        return CString("**needs to be ripped from CD**");
    // The common case shares the name rather than copying it (a list sorts a million of them).
    if (mInternals->mFiles.size() == 1)
        return mInternals->mFiles.front()->getFilename();

    CString names;
    // The separator depends on the text so far, not on the position: a.wav and b.wav give "a.wav,
    // b.wav", and an empty first name leaves no comma in front.
    for (const CFileMediaInfo* file : mInternals->mFiles)
        names += names.isEmpty() ? file->getFilename() : CString(", ") + file->getFilename();

    return names;
}

// MARK: Audio

namespace {

// For an asset split into several files, the codec, bit depth, sample rate and levels are
// therefore those of the first file.
CAudioTrackMediaInfo* sGetAudioTrack(const Files& files, SInt32 index)
{
    return sGetTrack(files, index, &CFileMediaInfo::getAudioTrackMediaInfoCount,
            &CFileMediaInfo::getAudioTrackMediaInfoAtIndex);
}

CVideoTrackMediaInfo* sGetVideoTrack(const Files& files, SInt32 index)
{
    return sGetTrack(files, index, &CFileMediaInfo::getVideoTrackMediaInfoCount,
            &CFileMediaInfo::getVideoTrackMediaInfoAtIndex);
}

} // namespace

UInt32 CMultiFileMediaInfo::getAudioCodecTypeID(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), 0u,
            [](const CAudioTrackMediaInfo& track) { return track.getCodecTypeID(); });
}

// Without a track the number is 253 while the text form is empty, so a caller that shows the
// number has to test it first.
UInt8 CMultiFileMediaInfo::getAudioBitDepth(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), kUnknownBitDepth,
            [](const CAudioTrackMediaInfo& track) { return track.getBitDepth(); });
}

CString CMultiFileMediaInfo::getAudioBitDepthAsString(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getBitDepthAsString(false); });
}

Float32 CMultiFileMediaInfo::getAudioSampleRate(SInt32 index) const
{
    // The value for no track is negative, so it cannot be mistaken for a real rate.
    return sRead(sGetAudioTrack(mInternals->mFiles, index), kUnknownSampleRate,
            [](const CAudioTrackMediaInfo& track) { return track.getSampleRate(false); });
}

CString CMultiFileMediaInfo::getAudioSampleRateAsString(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getSampleRateAsString(true); });
}

Float32 CMultiFileMediaInfo::getAudioPeakValue(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), kNotMeasured,
            [](const CAudioTrackMediaInfo& track) { return track.getPeakValue(); });
}

Float32 CMultiFileMediaInfo::getAudioRMSValue(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), kNotMeasured,
            [](const CAudioTrackMediaInfo& track) { return track.getRMSValue(); });
}

CString CMultiFileMediaInfo::getAudioPeakValueAsPercentString(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getPeakValueAsPercentString(); });
}

CString CMultiFileMediaInfo::getAudioPeakValueAsDecibelString(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getPeakValueAsDecibelString(); });
}

CString CMultiFileMediaInfo::getAudioRMSValueAsPercentString(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getRMSValueAsPercentString(); });
}

CString CMultiFileMediaInfo::getAudioRMSValueAsDecibelString(SInt32 index) const
{
    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getRMSValueAsDecibelString(); });
}

// A missing track gives the shared empty overview instead of null, so callers need no separate
// case for it.
CAudioWaveformOverview* CMultiFileMediaInfo::getAudioWaveformOverview(SInt32 index) const
{
    CAudioTrackMediaInfo* track = sGetAudioTrack(mInternals->mFiles, index);
    return (track != nullptr) ? track->getWaveformOverview() : sGetEmptyOverview();
}

UInt16 CMultiFileMediaInfo::getAudioChannelCount(SInt32 index) const
{
    UInt32 fileCount = getFileMediaInfoCount();
    // With several files their number is the channel count, and the tracks are not asked. Two
    // files give 2 for index 0 or -1, and 65533 for index 1. With no file at all, the track
    // look-up below finds nothing and also gives 65533.
    if (fileCount >= 2)
        return sIsWholeIndex(index) ? (UInt16) fileCount : kUnknownChannels;

    return sRead(sGetAudioTrack(mInternals->mFiles, index), kUnknownChannels,
            [](const CAudioTrackMediaInfo& track) { return track.getChannelCount(); });
}

CString CMultiFileMediaInfo::getAudioChannelsAsString(SInt32 index) const
{
    UInt32 fileCount = getFileMediaInfoCount();
    // The cases must match those of getAudioChannelCount, so that number and text agree: where
    // that gives 65533, this gives an empty text.
    if (fileCount >= 2)
        return sIsWholeIndex(index) ? CAudioTrackMediaInfo::sGetChannelsAsString((UInt16) fileCount, true) : CString();

    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getChannelsAsString(true); });
}

UInt16 CMultiFileMediaInfo::getAudioChannelMap(SInt32 index) const
{
    UInt32 fileCount = getFileMediaInfoCount();
    if (fileCount >= 2) {
        if (mInternals->mAudioChannelMap != 0)
            return mInternals->mAudioChannelMap;
        // With no layout set, the number of files stands in for it, so two files give 2.
        // getAudioChannelMapName has no name for this case and returns an empty text.
        return sIsWholeIndex(index) ? (UInt16) fileCount : 0;
    }

    return sRead(sGetAudioTrack(mInternals->mFiles, index), (UInt16) 0,
            [](const CAudioTrackMediaInfo& track) { return track.getChannels(); });
}

CString CMultiFileMediaInfo::getAudioChannelMapName(SInt32 index) const
{
    if (getFileMediaInfoCount() >= 2)
        return (sIsWholeIndex(index) && (mInternals->mAudioChannelMap != 0)) ?
                CAudioTrackMediaInfo::sGetChannelMapName(mInternals->mAudioChannelMap) : CString();

    return sRead(sGetAudioTrack(mInternals->mFiles, index), CString(),
            [](const CAudioTrackMediaInfo& track) { return track.getChannelMapName(); });
}

// Meant for a record of several files, or one whose files are still to be added. With exactly one
// file the assertion fails, since the getters would ask the track and not look at this value.
void CMultiFileMediaInfo::setAudioChannelMap(UInt32 index, UInt16 channelMap)
{
    AssertFailIf((index != 0) || (getFileMediaInfoCount() == 1));

    mInternals->mAudioChannelMap = channelMap;
}

// MARK: Video

UInt32 CMultiFileMediaInfo::getVideoCodecTypeID(SInt32 index) const
{
    // Video has no case for several files as the audio channels do: the first file's tracks
    // answer, whatever the number of files.
    return sRead(sGetVideoTrack(mInternals->mFiles, index), 0u,
            [](const CVideoTrackMediaInfo& track) { return track.getCodecTypeID(); });
}

Float32 CMultiFileMediaInfo::getVideoFrameWidth(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), kUnknownVideoValue,
            [](const CVideoTrackMediaInfo& track) { return track.getFrameWidth(); });
}

Float32 CMultiFileMediaInfo::getVideoFrameHeight(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), kUnknownVideoValue,
            [](const CVideoTrackMediaInfo& track) { return track.getFrameHeight(); });
}

CString CMultiFileMediaInfo::getVideoFrameWidthAsString(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), CString(),
            [](const CVideoTrackMediaInfo& track) { return track.getFrameWidthAsString(true); });
}

CString CMultiFileMediaInfo::getVideoFrameHeightAsString(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), CString(),
            [](const CVideoTrackMediaInfo& track) { return track.getFrameHeightAsString(true); });
}

CString CMultiFileMediaInfo::getVideoFrameSizeAsString(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), CString(),
            [](const CVideoTrackMediaInfo& track) { return track.getFrameSizeAsString(false); });
}

// Gives -1 not only without video but also when index -1 meets two video tracks, since neither is
// then the only one; index 0 reads the first of them.
Float32 CMultiFileMediaInfo::getVideoFrameRate(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), kUnknownVideoValue,
            [](const CVideoTrackMediaInfo& track) { return track.getFrameRate(); });
}

CString CMultiFileMediaInfo::getVideoFrameRateAsString(SInt32 index) const
{
    return sRead(sGetVideoTrack(mInternals->mFiles, index), CString(),
            [](const CVideoTrackMediaInfo& track) { return track.getFrameRateAsString(false); });
}

// The base class's hasValue is named on purpose: the override here also asks the first file, so
// with it an item held only by that file would never fall back. The test ignores the type, so a
// text stored on the record keeps a number getter from asking the file.
const CFileMediaInfo* CMultiFileMediaInfo::getFallbackFile(UInt32 itemID) const
{
    return (!mInternals->mFiles.empty() && !CMediaInfo::hasValue(itemID)) ? mInternals->mFiles[0] : nullptr;
}
