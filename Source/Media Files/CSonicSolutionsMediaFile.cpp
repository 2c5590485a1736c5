/*
 * Reads the PCM audio of AIFF-structured files as the Sonic Solutions type and registers two time
 * items for its metadata. Identification walks the chunks and fills a track, yet answers false
 * whatever it finds. Reading does not use that walk: it searches the chunks again for the sound
 * data, stores the position and size in the internals, and hands the codec callbacks on that
 * range. The type is registered for reading only.
 */
#include "CSonicSolutionsMediaFile.h"

#include "ByteLayout.h"
#include "CAudioCodec.h"
#include "CAudioTrackMediaInfo.h"
#include "CChunkWalker.h"
#include "CLogServices.h"
#include "CMediaFileBytes.h"
#include "CMediaFileRegistry.h"
#include "CQFMetadataRegistry.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "CTimeInfo.h"
#include "MetadataFamilyNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;
using Host::getBigEndian16;
using Host::getBigEndian32;
using Host::getFourCharCode;

// The sizes include the 8-byte chunk header. Here 18 bytes follow it: channels 2, frames 4, bits 2
// and the 10-byte sample rate.
constexpr UInt32 kMinimumCommonChunkSize = 26;
constexpr UInt32 kMinimumApplicationChunkSize = 12;
// The chunk header, then the 4-byte offset and the 4-byte block size that precede the samples.
constexpr UInt32 kSoundDataHeaderSize = 16;

bool sIsForm(const UInt8* header)
{
    // Bytes 4 to 7 hold the form's size and are not compared. The caller must supply 12 bytes.
    return (getFourCharCode(header) == 'FORM') && (getFourCharCode(header + 8) == 'AIFF');
}

// The 16 top mantissa bits scaled by the exponent, in double so that a crafted exponent neither overflows nor
// becomes the rate 0; outside 1 Hz to 4,294,967,295 Hz it is no rate.
bool sGetSampleRate(const UInt8* extended, Float32& sampleRate)
{
    // 16398 is the exponent bias 16383 plus 15, as the 16 mantissa bits are taken as an integer.
    // For 44100 Hz the words are 0x400E (16398) and 0xAC44 (44100), giving 44100 x 2^0. A set sign
    // bit makes the power at least 16370, so the result is infinity or 0 and is refused below.
    Float64 rate = std::ldexp((Float64) getBigEndian16(extended + 2), (int) getBigEndian16(extended) - 16398);
    if (!(rate >= 1.0) || (rate > 4294967295.0))
        return false;
    sampleRate = (Float32) rate;
    return true;
}

// From the whole chunk, header included; false when it is too short or its rate is no rate.
bool sReadCommon(const SBytes& chunk, CAudioTrackMediaInfo& track)
{
    Float32 sampleRate = 0.0f;
    // The size test must come first, as it covers the rate at offset 16 and the fields read below.
    if ((chunk.size() < kMinimumCommonChunkSize) || !sGetSampleRate(chunk.data() + 16, sampleRate))
        return false;
    UInt32 channels = getBigEndian16(chunk.data() + 8);
    UInt32 frames = getBigEndian32(chunk.data() + 10);
    UInt32 bits = getBigEndian16(chunk.data() + 14);
    track.setCodecTypeID('NONE');
    track.setBitDepth((UInt8) bits);
    track.setChannels((UInt16) channels);
    track.setSampleRate(sampleRate);
    // Multiplied as doubles and limited before the conversion, because channels and bits of up to
    // 65535 could exceed 32 bits.
    track.setBitRate((UInt32) std::min<Float64>((Float64) sampleRate * channels * bits, 4294967295.0));
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, frames, sampleRate);
    return true;
}

// One chunk of the identify walk; false ends the walk.
bool sWalkChunk(CMediaFileBytes& bytes, UInt64 position, UInt32 code, UInt64 size, CAudioTrackMediaInfo& track)
{
    SBytes chunk;
    // position is that of the chunk's header while size counts the body alone, hence the 8 added
    // to the reads. A common or application chunk that is unreadable or too short ends the walk;
    // sound data is passed over without being read.
    switch (code) {
        case 'COMM':
            return bytes.read(position, size + 8, chunk) && sReadCommon(chunk, track);
        case 'APPL':
            return bytes.read(position, size + 8, chunk) && (chunk.size() >= kMinimumApplicationChunkSize);
        case 'SSND':
        case 'AESD':
            return true;
        default:
            CLogServices::logMessage(CString("Sonic Solutions Media File - Unknown chunk: ") +
                                     CString(code, CString::EOSTypeForm::kUnquoted));
            return true;
    }
}

} // namespace

// Finds the first 'SSND' chunk and returns where its samples begin and how many bytes there are.
// start and size are set only on success; a missing, unreadable or inconsistent chunk gives the
// error.
SError CSonicSolutionsMediaFile::sFindSoundData(CMediaFileBytes& bytes, UInt64& start, UInt64& size)
{
    // Starts behind the 12-byte form header. Each step moves at least 8 bytes in 64-bit
    // arithmetic, so a chunk size of 0 or near 2^32 cannot stall or wrap the search.
    for (UInt64 position = 12; position + 8 <= bytes.getSize();) {
        UInt8 header[kSoundDataHeaderSize];
        if (!bytes.read(position, header, 8))
            break;
        UInt64 chunkSize = getBigEndian32(header + 4);
        if (getFourCharCode(header) == 'SSND') {
            if (!bytes.read(position, header, kSoundDataHeaderSize))
                break;
            UInt64 offset = getBigEndian32(header + 8);
            // The chunk's size includes the offset and block size fields, 8 bytes. Without this
            // test the subtraction below could wrap to a huge size.
            if (offset + 8 > chunkSize)
                break;
            // A chunk at 54 with size 4008 and offset 0 has its samples at 54 + 16 = 70 and 4008 -
            // 8 = 4000 bytes of them.
            start = position + kSoundDataHeaderSize + offset;
            // A chunk cut short by the file's end gives the audio that is there.
            size = std::min<UInt64>(chunkSize - offset - 8, bytes.getSize() - std::min(start, bytes.getSize()));
            return kNoError;
        }
        // IFF chunks are padded to an even length that their size does not count: a body of 5
        // bytes moves on by 8 + 5 + 1 = 14.
        position += 8 + chunkSize + (chunkSize & 1);
    }

    return kMediaFileCouldNotReadAudioTrackError;
}

// The state kept between preparing and decoding. mDataRange is completed by the constructor and
// gets its start and size in prepareForRead.
struct CSonicSolutionsMediaFileInternals {
    SBytes mCodecData;
    SMediaFileDataRange mDataRange{nullptr, 0, 0, 0, UINT64_MAX, nullptr};
};

CSonicSolutionsMediaFile::CSonicSolutionsMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CSonicSolutionsMediaFileInternals)
{
    // The range keeps plain pointers to the file and to the buffer beside it, so it must not
    // outlive either; the destructor deletes range and buffer together.
    mInternals->mDataRange.mFile = this;
    mInternals->mDataRange.mCodecData = &mInternals->mCodecData;
}

CSonicSolutionsMediaFile::~CSonicSolutionsMediaFile()
{
    delete mInternals;
}

bool CSonicSolutionsMediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    CMediaFileBytes bytes(reader);
    return sIdentifyFromBytes(bytes, info, markup);
}

bool CSonicSolutionsMediaFile::sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info,
                                                  CMediaFileMetadata& markup)
{
    UInt8 header[12];
    if (!bytes.read(0, header, 12) || !sIsForm(header))
        return false;

    UInt64 formSize = getBigEndian32(header + 4);
    // The form's size counts the 4 bytes of 'AIFF', already read. A size of 1000 in a file of 1008
    // bytes leaves 996, so the walk ends at 12 + 996 = 1008. Sizes under 4 give 0, and a size
    // beyond the file is cut to what is there.
    UInt64 left = std::min<UInt64>((formSize >= 4) ? formSize - 4 : 0, bytes.getSize() - 12);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    CChunkWalker walker(bytes, kIFFChunkLayout, 12, 12 + left, "Sonic Solutions Media File",
                        CString::EOSTypeForm::kUnquoted);
    for (SChunk chunk; walker.next(chunk);)
        if (!sWalkChunk(bytes, chunk.mBodyStart - 8, chunk.mCode, chunk.mSize, track))
            break;

    // Nothing sets these files apart from other AIFF files: the AIFF reader takes them.
    return false;
}

SError CSonicSolutionsMediaFile::prepareForRead()
{
    SError error = openForRead();
    if (error != kNoError)
        return error;

    CMediaFileBytes bytes(*this);
    UInt8 header[12];
    if (!bytes.read(0, header, 12))
        return kMediaFileCouldNotReadAudioTrackError;
    SMediaFileDataRange& range = mInternals->mDataRange;
    // Writes straight into the range whose callbacks the codec is given, so this has to succeed
    // before the base class continues.
    error = sFindSoundData(bytes, range.mStart, range.mSize);
    if (error != kNoError)
        return error;
    error = setPos(CFileX::kPositionFromStart, range.mStart);
    if (error != kNoError)
        return error;

    return CMediaFile::prepareForRead();
}

SError CSonicSolutionsMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mDataRange.getCallbacks());
}

namespace {

CMediaFile* sCreateForRead(const CFileX& file, const CFileMediaInfo& info)
{
    // Declines files without a track or with a codec other than PCM by returning null.
    if ((info.getAudioTrackMediaInfoCount() == 0) || (info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() != 'NONE'))
        return nullptr;
    return new CSonicSolutionsMediaFile(file, info);
}

// Registers one editable time item kept under two IDs, one for seconds and one for a sample count.
// Both of its names are looked up by the seconds ID.
void sRegisterItem(CQFMetadataRegistry& registry, UInt32 secondsItemID, UInt32 sampleCountItemID)
{
    registry.registerItem(CSonicSolutionsMediaFile::kFileTypeID,
            CQFUniversalTimeIntervalMetadataItem(secondsItemID, sampleCountItemID,
                    sGetSonicSolutionsItemName(secondsItemID, false), sGetSonicSolutionsItemName(secondsItemID, true),
                    CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable));
}

void sRegister()
{
    CMediaFileRegistry::registerIDMediaFile(CString("Sonic Solutions"), 0, CSonicSolutionsMediaFile::sIdentify);
    CMediaFileRegistry::registerReadMediaFile(CSonicSolutionsMediaFile::kFileTypeID, CString("Sonic Solutions"),
                                              sCreateForRead);
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    // The family uses the same file type ID under which sRegisterItem enters the items.
    registry.registerFamily(CSonicSolutionsMediaFile::kFileTypeID, sGetSonicSolutionsFamilyName(),
                            CMetadataRegistry::kFamilyMaskFileFormatTags);
    sRegisterItem(registry, 'SSDO', 'SSDo');
    sRegisterItem(registry, 'SSRO', 'SSRo');
}

// Evaluated during static initialisation for the sake of the call; the value is true whatever the
// call returns.
const bool sIsAnnounced =
        (CMediaFileRegistry::registerFileType(CSonicSolutionsMediaFile::kFileTypeID, sRegister, nullptr), true);

} // namespace
