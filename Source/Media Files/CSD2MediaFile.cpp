/*
 * Reads and writes Sound Designer II files, whose data fork is bare PCM and whose format is known
 * only from the resource fork. Identification turns the fork's string resources into a track
 * description, then adds identifier, comment, regions and OMF data. Reading limits the data fork
 * to whole frames and lets the codec pull from that range. Writing goes the other way round: the
 * old fork is removed, audio is encoded and counted, the data fork is closed, and only then is a
 * new fork built from the track and the metadata. The byte count in mInternals links the encoding
 * step to the overview resource.
 */
#include "CSD2MediaFile.h"

#include "ByteLayout.h"
#include "CAppleResourceFile.h"
#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CSD2MediaFileSettings.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMetadataObject.h"
#include "CResourceFork.h"
#include "ProToolsMetadata.h"
#include "SMediaFileAudioBytes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using SBytes = std::vector<UInt8>;

// Identification looks for this ID in each metadata type it reads, after ID 0, so resources
// written here are found again.
constexpr SInt16 kWrittenID = 1000;
// The header is one 16-bit and four 32-bit values, 2 + 16 = 18 bytes. sMakeRegionList and
// sReadRegions must agree on it.
constexpr UInt64 kRegionListHeaderSize = 18;
// A record is six 32-bit values, a name length byte and 31 name bytes: 24 + 1 + 31 = 56.
constexpr UInt64 kRegionRecordSize = 56;
constexpr UInt32 kRegionNameSize = 31;

// The format as the fork states it, filled by sReadFormat; the values may be used only when that
// returned true.
struct SFormat {
    UInt8 mBits;
    Float64 mSampleRate;
    UInt16 mChannels;
};

std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath().getCString().getBytes();
}

// The whole text as a number; false for anything else.
bool sGetUnsigned(const CString& text, UInt64 maximum, UInt64& value)
{
    std::string digits = text.getCString().getBytes();
    // Twelve digits at most keep strtoull far from overflow, so the comparison with the maximum
    // sees the real number. "0002" passes as 2, while " 2", "-2" and "2.0" are refused.
    if (digits.empty() || (digits.find_first_not_of("0123456789") != std::string::npos) || (digits.size() > 12))
        return false;
    value = std::strtoull(digits.c_str(), nullptr, 10);
    return value <= maximum;
}

bool sReadFormat(const CAppleResourceFile* fork, SFormat& format)
{
    UInt64 sampleSize = 0, channels = 0;
    std::string rate = getStringResource(fork, 'STR ', 1001).getCString().getBytes();
    char* end = nullptr;
    // end stays null for an empty text, which the test below relies on. "44100.0" is consumed up
    // to its terminator and accepted; "44100 Hz" leaves end at the space and is refused.
    format.mSampleRate = rate.empty() ? 0.0 : std::strtod(rate.c_str(), &end);
    // Eight times the sample size must be 1 to 32 bits before it is narrowed.
    if (!sGetUnsigned(getStringResource(fork, 'STR ', 1000), 4, sampleSize) || (sampleSize == 0) ||
        (end == nullptr) || (*end != 0) || !std::isfinite(format.mSampleRate) || !(format.mSampleRate > 0.0) ||
        (format.mSampleRate > 4294967295.0) || !sGetUnsigned(getStringResource(fork, 'STR ', 1002), 0xFFFF, channels) ||
        ((channels & 0xFF) == 0))
        return false;
    // With a sample size of at most 4 the product is at most 32, so the narrowing loses nothing.
    format.mBits = (UInt8) (8 * sampleSize);
    format.mChannels = (UInt16) channels;
    return true;
}

// The first of the IDs that the fork holds.
const CData* sGetResource(const CAppleResourceFile* fork, UInt32 type, std::initializer_list<SInt16> resourceIDs)
{
    // The order of the list is the priority: a resource under an earlier ID hides those under
    // later ones.
    for (SInt16 resourceID : resourceIDs)
        if (const CData* data = getResource(fork, type, resourceID))
            return data;
    return nullptr;
}

// Our own comments are counted MacRoman strings; other programs' may be plain UTF-8 or MacRoman.
CString sGetComment(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 size = data.getSize();
    // A counted string has a first byte equal to the number of bytes after it: 5 bytes beginning
    // with 4 hold a 4-character text. The size test keeps an empty resource from being read.
    if ((size > 0) && (bytes[0] == size - 1))
        return CString((const char*) bytes + 1, (SInt32) size - 1, CString::kEncodingMacRoman);
    return CString((const char*) bytes, (SInt32) size,
                   CMediaFileBytes::isValidUTF8(bytes, size) ? CString::kEncodingUTF8 : CString::kEncodingMacRoman);
}

// Converts the big-endian region list to the Pro Tools region records that
// sStoreProToolsRegionRecords takes, so that the regions are stored by shared code.
void sReadRegions(const CData& data, const CAudioTrackMediaInfo& track, CFileMediaInfo& info,
                  CMediaFileMetadata& markup)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt64 size = data.getSize();
    // Without this test the unsigned subtraction below would wrap for a list shorter than its
    // header.
    if (size <= kRegionListHeaderSize)
        return;
    // The count comes from the resource's size, not from the count in its header, so no record
    // reaches past the data. A size of 135 bytes gives (135 - 18) / 56 = 2 records, and the 5
    // bytes left over are ignored.
    std::vector<SProToolsRegionRecord> records((size - kRegionListHeaderSize) / kRegionRecordSize);
    for (size_t index = 0; index < records.size(); index++) {
        const UInt8* source = bytes + kRegionListHeaderSize + (index * kRegionRecordSize);
        SProToolsRegionRecord& record = records[index];
        std::memset(record.mBytes, 0, SProToolsRegionRecord::kSize);
        // The order must match the file's fields, which follow the 4-byte region number: start at
        // 4, end at 8, synch point at 12, user time stamp at 16, original time stamp at 20.
        const UInt32 kOffsets[] = {SProToolsRegionRecord::kStart, SProToolsRegionRecord::kEnd,
                                   SProToolsRegionRecord::kSynchPoint, SProToolsRegionRecord::kUserTimeStamp,
                                   SProToolsRegionRecord::kOriginalTimeStamp};
        for (UInt32 field = 0; field < 5; field++) {
            UInt64 value = Host::getBigEndian32(source + 4 + (4 * field));
            // Widens the 32-bit value to 8 little-endian bytes: 44100 (0xAC44) is stored as 44 AC
            // followed by six zeros.
            for (UInt32 byte = 0; byte < 8; byte++)
                record.mBytes[kOffsets[field] + byte] = (UInt8) (value >> (8 * byte));
        }
        // The limit keeps a false length byte from copying beyond the record, as 25 + 31 is
        // exactly its 56 bytes.
        UInt8 nameLength = std::min<UInt8>(source[24], kRegionNameSize);
        record.mBytes[SProToolsRegionRecord::kNameLength] = nameLength;
        std::memcpy(record.mBytes + SProToolsRegionRecord::kName, source + 25, nameLength);
    }
    sStoreProToolsRegionRecords(records, track, info, markup);
}

// MARK: Writing resources

SBytes sMakeOverview(CAudioTrackMediaInfo& track, UInt64 audioDataSize)
{
    CAudioWaveformOverview* overview = track.getWaveformOverview();
    // An empty result tells sSetMarkupResources to write no overview resource.
    if ((overview == nullptr) || (overview->getBlockCount() == 0))
        return SBytes();
    UInt32 samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount;
    overview->getFormatInfo(samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount);
    Host::SPayloadBuilder body(Host::EByteOrder::kBigEndian);
    // A data size beyond 32 bits is stored as the largest value instead of being wrapped to a
    // small one.
    body.u16(1).u32(14).u32(samplesPerBlock).u32((UInt32) std::min<UInt64>(audioDataSize, UINT32_MAX));
    const CData& data = overview->getData();
    return body.bytes(data.getBytePtr(), data.getSize()).mBytes;
}

// Builds the list that sReadRegions reads, so any change to the layout has to be made in both.
// Times become sample counts at the track's rate.
SBytes sMakeRegionList(const TPtrArray<CRegion*>& regions, const CAudioTrackMediaInfo& track)
{
    Host::SPayloadBuilder body(Host::EByteOrder::kBigEndian);
    body.u16(1).u32(12).u32((UInt32) kRegionRecordSize).u32(0).u32(regions.getCount() + 1);
    Float32 sampleRate = track.getSampleRate(false);
    UInt32 number = 1;
    for (const CRegion* region : regions) {
        UInt64 start = sGetProToolsSampleCount(region->mStartTime, sampleRate);
        // The end is the sum of two converted counts: start 44100 and length 22050 give end 66150.
        // The values are kept in 64 bits so that one too large for the file can be noticed below.
        UInt64 values[] = {number++, start, start + sGetProToolsSampleCount(region->mDuration, sampleRate),
                           sGetProToolsSampleCount(region->mSynchPoint, sampleRate),
                           sGetProToolsSampleCount(region->mUserTimeStamp, sampleRate),
                           sGetProToolsSampleCount(region->mOriginalTimeStamp, sampleRate)};
        bool isCut = false;
        // Values are replaced one by one, so a region with one time out of range keeps its others.
        // The flag limits the warning to one per region.
        for (UInt64 value : values) {
            isCut = isCut || (value > UINT32_MAX);
            body.u32((value > UINT32_MAX) ? 0 : (UInt32) value);
        }
        if (isCut)
            CLogServices::logWarningText(CString("SD2 Media File - Region \"") + region->mName +
                                         CString("\" has a time past the region list's range, written as 0"));
        CData name = region->mName.getData(CString::kEncodingMacRoman, '_');
        // MacRoman uses one byte per character, so cutting at 31 bytes does not split one.
        UInt32 nameSize = std::min<UInt32>(name.getSize(), kRegionNameSize);
        const UInt8* nameBytes = static_cast<const UInt8*>(name.getBytePtr());
        // The padding gives records of equal size whatever the name: 5 name bytes are followed by
        // 56 - 24 - 1 - 5 = 26 zeros.
        body.u8((UInt8) nameSize).bytes(nameBytes, nameSize).zeros(kRegionRecordSize - 24 - 1 - nameSize);
    }
    return body.mBytes;
}

CData sData(const SBytes& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

CData sMakeIdentifier(const CMetadataValueProvider& metadata)
{
    // A stored identifier of exactly 24 bytes is kept, so the file written carries the same one.
    // Otherwise a new one is made, with its first 8 bytes zero.
    CData stored = metadata.getData('umid');
    if (stored.getSize() == 24)
        return stored;
    UInt8 bytes[24] = {0};
    sMakeProToolsIdentifier(bytes + 8);
    return CData(bytes, sizeof(bytes));
}

// Adds the production metadata to a fork in memory; nothing reaches the disk here. The identifier
// is set in all cases, the other resources only when there is something to put in them.
void sSetMarkupResources(CAppleResourceFile* fork, const CMetadataValueProvider& metadata, CMediaAsset* asset,
                         CAudioTrackMediaInfo& track, UInt64 audioDataSize)
{
    setResource(fork, 'umid', kWrittenID, CString(), sMakeIdentifier(metadata));
    SBytes overview = sMakeOverview(track, audioDataSize);
    if (!overview.empty())
        setResource(fork, 'ddOV', kWrittenID, CString(), sData(overview));
    if ((asset != nullptr) && !asset->getMediaFileMetadata().getRegions().isEmpty())
        setResource(fork, 'ddRL', kWrittenID, CString(),
                    sData(sMakeRegionList(asset->getMediaFileMetadata().getRegions(), track)));
    CData omf = metadata.getData('omfi');
    if (!omf.isEmpty())
        setResource(fork, 'omfi', kWrittenID, CString(), omf);
    // 'FlPT' is the item that identification fills from the fork's comment, so it takes
    // precedence; 'anno' is used only when it is empty.
    CString comment = metadata.getString('FlPT');
    if (comment.isEmpty())
        comment = metadata.getString('anno');
    if (!comment.isEmpty())
        setStringResource(fork, 'mTDs', kWrittenID, CString(), comment);
}

// Turns a host error number, where 0 means success, into an SError that can be chained with the
// others.
SError sHostError(int32_t error)
{
    return (error == 0) ? kNoError : makePOSIXError(error);
}

}

// MARK: Internals

CSD2MediaFile::CSD2MediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new SMediaFileAudioBytes(*this))
{
}

CSD2MediaFile::~CSD2MediaFile()
{
    delete mInternals;
}

// MARK: Identification

bool CSD2MediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CAppleResourceFile* fork = nullptr;
    SError error = openResourceFork(fork, file.getURL().getFilesystemPath());
    // Takes over the handle after the open call has set it, so the fork is closed on both outcomes
    // below. unique_ptr does not call its deleter for a null handle.
    std::unique_ptr<CAppleResourceFile, void (*)(CAppleResourceFile*)> closer(
            fork, [](CAppleResourceFile* handle) { closeResourceFork(handle); });
    return (error == kNoError) && sIdentifyFromFork(*fork, file.getSize(), info, markup);
}

bool CSD2MediaFile::sIdentifyFromFork(const CAppleResourceFile& resources, UInt64 dataForkSize, CFileMediaInfo& info,
                                      CMediaFileMetadata& markup)
{
    const CAppleResourceFile* fork = &resources;
    SFormat format;
    // The format is checked before info is touched, so a file that is not SD2 leaves info as it
    // was.
    if (!sReadFormat(fork, format))
        return false;

    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(format.mBits);
    track.setChannels(format.mChannels);
    track.setSampleRate((Float32) format.mSampleRate);
    track.setBigEndian(true);
    track.setOffsetBinary(false);
    // Cannot be 0 if the channel count is the code's low byte, which sReadFormat refuses when 0,
    // as it does a sample size of 0. The division below depends on that.
    UInt64 frameSize = (UInt64) track.getChannelCount() * (format.mBits / 8);
    // The integer division drops a partial frame: 1,000,002 bytes of 16-bit stereo are 250,000
    // frames of 4 bytes.
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, dataForkSize / frameSize, (Float32) format.mSampleRate);
    // Computed in floating point and limited before the conversion, since a high rate with many
    // channels can exceed 32 bits. Stereo of 16 bits at 44100 Hz gives 1,411,200.
    track.setBitRate((UInt32) std::min<Float64>(format.mSampleRate * (Float64) (frameSize * 8), UINT32_MAX));
    info.setFileTypeID('Sd2f');

    const CData* identifier = sGetResource(fork, 'umid', {0, 1000});
    // Shorter identifiers are ignored; longer ones are passed on whole.
    if ((identifier != nullptr) && (identifier->getSize() >= 24))
        info.setData('umid', *identifier);
    const CData* comment = sGetResource(fork, 'mTDs', {0, 999, 1000});
    if ((comment != nullptr) && !comment->isEmpty())
        info.setString('FlPT', sGetComment(*comment));
    // Regions come after the track's rate and duration are set, because the track is passed along
    // with them.
    if (const CData* regions = sGetResource(fork, 'ddRL', {0, 1000}))
        sReadRegions(*regions, track, info, markup);
    if (const CData* omf = sGetResource(fork, 'omfi', {0, 1000}))
        info.setData('omfi', *omf);
    return true;
}

// MARK: Reading

SError CSD2MediaFile::prepareForRead()
{
    AssertFailIf(isWriting());
    if (isWriting())
        return kParameterError;
    SError error = open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;
    const CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    UInt64 frameSize = (UInt64) track.getChannelCount() * (track.getBitDepth() / 8);
    // Tested here again because the remainder below would otherwise divide by 0; a bit depth under
    // 8 also ends here.
    if (frameSize == 0)
        return kMediaFileCouldNotReadAudioTrackError;
    UInt64 size = getSize();
    // Sets the range whose callbacks the codec is given. A size of 1,000,002 with 4-byte frames
    // leaves a remainder of 2, so 1,000,000 bytes are offered.
    mInternals->setRange(0, size - (size % frameSize));

    return CMediaFile::prepareForRead();
}

SError CSD2MediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mDataRange.getCallbacks());
}

// MARK: Writing

SError CSD2MediaFile::prepareForWrite()
{
    logCreating("SD2");
    // A fork left by a removed file of this name would lend the new one its regions.
    SError error = sHostError(Host::CResourceFork::remove(sPathOf(*this)));
    // The file is opened only if the old fork could be removed; otherwise the first error is
    // returned.
    error = (error != kNoError) ? error : open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;

    return CMediaFile::prepareForWrite();
}

SError CSD2MediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    // mWrittenDataSize receives the count of encoded bytes, which completeWriting later puts into
    // the overview resource.
    return prepareCountedEncodingForWrite(track, codec, mInternals->mWrittenDataSize);
}

SError CSD2MediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return encodeAndUpdateOverview(codec, audioData);
}

SError CSD2MediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    return codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

SError CSD2MediaFile::completeWriting(UInt32& nameIndex)
{
    // The data fork is completed and closed before any resource is made, and an error in either
    // step returns without writing the fork.
    SError error = CMediaFile::completeWriting(nameIndex);
    error = (error != kNoError) ? error : close();
    if (error != kNoError)
        return error;

    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    CAppleResourceFile fork(getURL().getFilesystemPath());
    // The size is written in bytes, as sReadFormat expects: 24 bits become "3". These three
    // strings are written whatever the options, because identification fails without them.
    setStringResource(&fork, 'STR ', 1000, CString("sample-size"), CString((UInt32) ((track.getBitDepth() / 8) & 31)));
    setStringResource(&fork, 'STR ', 1001, CString("sample-rate"), CString((Float64) track.getSampleRate(false), 0, 6));
    setStringResource(&fork, 'STR ', 1002, CString("channels"), CString((UInt32) track.getChannelCount()));
    if ((getWriteOptions() & kWriteOptionMarkup) != 0) {
        // An empty object takes the place of missing metadata, so the identifier, overview and
        // regions are still written.
        CMetadataObject noMetadata;
        sSetMarkupResources(&fork, (getMetadata() != nullptr) ? *getMetadata() : noMetadata, getMediaAsset(), track,
                            mInternals->mWrittenDataSize);
    }
    return writeResourceFork(&fork);
}

// MARK: Registration

namespace {

CMediaFile* sCreateForRead(const CFileX& file, const CFileMediaInfo& info)
{
    return new CSD2MediaFile(file, info);
}

CMediaFile* sCreateForWrite(const CFileX& file, const CFileMediaInfo& info)
{
    // Only PCM can be stored, so a missing track or another codec yields null.
    if ((info.getAudioTrackMediaInfoCount() == 0) || (info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() != 'NONE'))
        return nullptr;
    auto mediaFile = new CSD2MediaFile(file, info);
    // Changes the new file's own track info, as the caller's is const. The data fork has no field
    // for byte order or sign, so the samples must be big-endian and signed.
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    track.setBigEndian(true);
    track.setOffsetBinary(false);
    return mediaFile;
}

void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(CSD2MediaFileSettings(fileSettings).getExtension()));
}

void sRegister()
{
    CString name("Sound Designer II");
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(name, 1, CSD2MediaFile::sIdentify);
    CMediaFileRegistry::addIDExtension(idInfo, CString("sd2"));
    // The ID must equal the file type that sIdentifyFromFork sets, so that identified files lead
    // to this reader.
    CMediaFileRegistry::registerReadMediaFile('Sd2f', name, sCreateForRead);
    CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::registerWriteMediaFile('Sd2f', name, sGetExtensions, sCreateForWrite, nullptr);
    writeInfo->mSupportsForcedSampleRate = true;
    CAudioCodecEncodingSettings* pcm = CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
    if (pcm != nullptr)
        CAudioCodec::addAllPCMChoices(*pcm);
}

// Initialising this constant makes the registration call; the comma operator turns its result into
// true.
const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('Sd2f', sRegister, nullptr), true);

}
