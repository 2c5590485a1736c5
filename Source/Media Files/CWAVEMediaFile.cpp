/*
 * Identifies, reads and writes WAVE files in the RIFF, RF64 and Wave64 forms, with their markers,
 * regions, loops and text metadata. Reading walks the chunks into an SWAVEParse: identification
 * turns that into track, markup and metadata, while opening for reading keeps just the format and
 * the range of the audio. Writing starts with a RIFF header that holds room for a larger form,
 * lets the codec append the audio, then adds the trailing chunks and patches the header once the
 * sizes are known. CWAVEMediaFileInternals carries the header positions and byte counts between
 * those steps, so prepareForWrite has to come before the audio and completeWriting after it.
 */
#include "CWAVEMediaFile.h"

#include "ByteLayout.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CChunkWalker.h"
#include "CDVIIntelIMAADPCMAudioCodec.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadataChunks.h"
#include "CMediaFileRegistry.h"
#include "CMetadataObject.h"
#include "CMetadataValueProvider.h"
#include "CQFMetadataRegistry.h"
#include "CWAVEINFOStringMetadataItem.h"
#include "CWAVEMediaFileSettings.h"
#include "ID3Tag.h"
#include "MediaFileSampleTimes.h"
#include "MetadataTextFields.h"
#include "SMediaFileAudioBytes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

constexpr SError kWAVECodecNotSupportedError = makeError('WAVE', 1);

namespace {

using SBytes = std::vector<UInt8>;
using Host::getFourCharCode;
using Host::getLittleEndian16;
using Host::getLittleEndian32;
using Host::getLittleEndian64;

constexpr Host::EByteOrder kLittleEndian = Host::EByteOrder::kLittleEndian;

// 64 KiB below 4 GiB. Audio data beyond this takes the large form even when the whole file would
// still fit a 32-bit size.
constexpr UInt64 kLargeDataSize = 0xFFFF0000ULL;
constexpr UInt32 kGSMCodecID = 0x6D730031;

// MARK: Texts

// Up to the first NUL; UTF-8 when valid, else ISO Latin 1 (a NUL kept would grow by one on every save).
CString sGetText(const UInt8* bytes, size_t count)
{
    return sGetTextField(bytes, count, CString::kEncodingISOLatin1);
}

// The bytes are those of the text alone as getData gives them; callers whose format wants a
// closing NUL add it themselves.
SBytes sGetUTF8(const CString& text)
{
    CData data = text.getData(CString::kEncodingUTF8);
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return SBytes(bytes, bytes + data.getSize());
}

// MARK: Wave64 GUIDs

struct SGUID {
    UInt8 mBytes[16];
};

// Standard order (first three fields little-endian), as every other program writes them; the text order is
// accepted when reading.
SGUID sMakeGUID(const char* text, bool isTextOrder)
{
    SGUID guid{};
    UInt32 count = 0;
    // Two hex digits fill one byte, the high one first, and hyphens are skipped without being
    // counted. Stopping at 32 digits keeps the writes within the 16 bytes.
    for (const char* character = text; (*character != 0) && (count < 32); character++) {
        if (*character == '-')
            continue;
        char digit = *character;
        // Setting bit 0x20 makes a letter lower case, so "B" and "b" both give 11.
        UInt8 value = (UInt8) ((digit <= '9') ? digit - '0' : ((digit | 0x20) - 'a' + 10));
        guid.mBytes[count / 2] = (UInt8) ((guid.mBytes[count / 2] << 4) | value);
        count++;
    }
    if (!isTextOrder) {
        // The first three fields of 4, 2 and 2 bytes are turned round; the last 8 bytes stay as in
        // the text. "66666972-912E" becomes 72 69 66 66 2E 91, so the GUID for 'RIFF' begins with
        // the letters "riff" in the file.
        std::reverse(guid.mBytes, guid.mBytes + 4);
        std::reverse(guid.mBytes + 4, guid.mBytes + 6);
        std::reverse(guid.mBytes + 6, guid.mBytes + 8);
    }
    return guid;
}

struct SWave64Chunk {
    const char* mText;
    UInt32 mCode;
};

constexpr UInt32 kWave64MarkerCode = 'W64m';

const SWave64Chunk kWave64Chunks[] = {
    {"66666972-912E-11CF-A5D6-28DB04C10000", 'RIFF'}, {"7473696C-912F-11CF-A5D6-28DB04C10000", 'LIST'},
    {"65766177-ACF3-11D3-8CD1-00C04F8EDB8A", 'WAVE'}, {"20746D66-ACF3-11D3-8CD1-00C04F8EDB8A", 'fmt '},
    {"74636166-ACF3-11D3-8CD1-00C04F8EDB8A", 'fact'}, {"61746164-ACF3-11D3-8CD1-00C04F8EDB8A", 'data'},
    {"6C76656C-ACF3-11D3-8CD1-00C04F8EDB8A", 'LEVL'}, {"6b6E756A-ACF3-11D3-8CD1-00C04f8EDB8A", 'JUNK'},
    {"74786562-ACF3-11D3-8CD1-00C04F8EDB8A", 'bext'}, {"ABF76256-392D-11D2-86C7-00C04F8EDB8A", kWave64MarkerCode},
};

const SGUID& sGetGUID(UInt32 code)
{
    // Built on the first call and kept. The lookup with at() throws for a code outside
    // kWave64Chunks, so a chunk written in the Wave64 layout must have an entry there.
    static const std::map<UInt32, SGUID> sGUIDs = [] {
        std::map<UInt32, SGUID> guids;
        for (const SWave64Chunk& chunk : kWave64Chunks)
            guids[chunk.mCode] = sMakeGUID(chunk.mText, false);
        return guids;
    }();
    return sGUIDs.at(code);
}

// 'JUNK' for a GUID we do not know.
UInt32 sGetWave64Code(const UInt8* bytes)
{
    // The table is short, so a plain search does. Either byte order of a GUID gives the same code,
    // and from there on the Wave64 chunks share the handlers of the RIFF ones.
    for (const SWave64Chunk& chunk : kWave64Chunks) {
        if ((std::memcmp(bytes, sGetGUID(chunk.mCode).mBytes, 16) == 0) ||
            (std::memcmp(bytes, sMakeGUID(chunk.mText, true).mBytes, 16) == 0))
            return chunk.mCode;
    }
    return 'JUNK';
}

// The counterpart of sGetWave64Code for writing. It writes the standard byte order and needs a
// code that kWave64Chunks lists.
void sPutWave64Code(UInt8* bytes, UInt32 code)
{
    std::memcpy(bytes, sGetGUID(code).mBytes, 16);
}

// GUID, 64-bit size with the header counted in, chunks at multiples of 8.
const SChunkLayout kWave64ChunkLayout = {kLittleEndian, 24, 8, true, EChunkPadding::kEightByteAligned, 24,
                                         sGetWave64Code, sPutWave64Code};

const SGUID& sGetPCMSubFormat()
{
    // This text is already spelled in the byte order of the file, so the text order is asked for
    // and nothing is reversed: the bytes start 01 00 00 00 00 00 10 00.
    static const SGUID sGUID = sMakeGUID("01000000-0000-1000-8000-00AA00389B71", true);
    return sGUID;
}

const SGUID& sGetFloatSubFormat()
{
    static const SGUID sGUID = sMakeGUID("03000000-0000-1000-8000-00AA00389B71", true);
    return sGUID;
}

// MARK: Channel masks

struct SChannelMask {
    // The low byte is the channel count, and the mask beside it has as many bits set: 0x0106 goes
    // with 0x03F, which has six.
    UInt16 mChannelMap;
    UInt32 mMask;
};

constexpr SChannelMask kChannelMasks[] = {
    {0x0102, 0x00C}, {0x0103, 0x00B}, {0x0104, 0x10B}, {0x0105, 0x03B}, {0x0106, 0x03F},
    {0x0107, 0x13F}, {0x0108, 0x0FF}, {0x0202, 0x030}, {0x0203, 0x007}, {0x0204, 0x00F},
    {0x0205, 0x10F}, {0x0403, 0x103}, {0x0504, 0x033}, {0x0505, 0x037}, {0x0604, 0x107},
};

// 0 means that no mask is known; sMakeFormatBody then writes the plain PCM format even when the
// settings ask for the extensible one.
UInt32 sGetMaskForChannelMap(UInt16 channelMap)
{
    for (const SChannelMask& entry : kChannelMasks)
        if (entry.mChannelMap == channelMap)
            return entry.mMask;
    return 0;
}

// 0 for a mask outside the table. Its low byte can't equal a real channel count, so sReadFormat
// then keeps the bare count as the channels.
UInt16 sGetChannelMapForMask(UInt32 mask)
{
    for (const SChannelMask& entry : kChannelMasks)
        if (entry.mMask == mask)
            return entry.mChannelMap;
    return 0;
}

// MARK: INFO

// The INFO values read and written: the items of the registered family, in registration order.
TPtrArray<const CMetadataItem*> sGetINFOItems()
{
    return CQFMetadataRegistry::sGetShared()->getItemsOfFamily('INFO', 0, CMetadataItem::kNameStylePlain);
}

// Asks the registry instead of a list of its own, so the IDs accepted in reading are those of the
// registered family.
bool sIsINFOID(UInt32 id)
{
    const SMetadataFamily* family = CQFMetadataRegistry::sGetShared()->getFamilyOfItem(id);
    return (family != nullptr) && (family->mFamilyID == 'INFO');
}

// MARK: What the walk collects

struct SLabel {
    // Ties the label to the SCuePoint of the same ID. Both are read with getFourCharCode, and the
    // comparison holds only while they are read the same way.
    UInt32 mCueID;
    // Length and purpose come from 'ltxt' records; a 'labl' record leaves both at 0.
    UInt32 mSampleLength;
    UInt32 mPurpose;
    CString mText;
    // True for 'ltxt', false for 'labl'. sReadCuePoints looks at the first kind before the second.
    bool mIsText;
};

struct SCuePoint {
    UInt32 mID;
    UInt32 mSampleOffset;
};

// Filled by the chunk walk and turned into track and markup afterwards. Chunks that need the
// sample rate are kept as raw bodies, or as loops without a rate, because they may come before the
// format chunk.
struct SWAVEParse {
    UInt32 mForm = 'WAVE';
    bool mIsWave64 = false;
    // Both 'ds64' values stay 0 unless the file is RF64. The data size stands in for a 'data'
    // chunk size of 0xFFFFFFFF.
    UInt64 mDS64DataSize = 0;
    UInt64 mDS64SampleCount = 0;
    SBytes mFormat;
    bool mHasData = false;
    UInt64 mDataStart = 0;
    UInt64 mDataSize = 0;
    // Unset when there is no usable 'fact' chunk, which is different from a count of 0.
    TOptional<UInt32> mFactCount;
    std::vector<SCuePoint> mCuePoints;
    std::vector<SLabel> mLabels;
    SBytes mR64M;
    SBytes mWave64Markers;
    std::vector<std::unique_ptr<CLoop>> mLoops;
    std::vector<std::pair<UInt32, CString>> mINFOValues;
    // Stored for the end of identification.
    CMediaFileMetadataChunks mMetadataChunks{false};
};

// The records of a 'LIST' body (after its type) or of the chunks a writer joins: ID, size, body, padding.
SBytes sMakeChunks(const std::vector<std::pair<UInt32, SBytes>>& chunks)
{
    SBytes bytes;
    for (const auto& [code, body] : chunks) {
        SBytes chunk = kRIFFChunkLayout.makeChunk(code, body);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

// Calls the reader with each record of a 'LIST' body from its type on, while leastLeft bytes are left (the header;
// 'INFO' lists want one byte of a body more); a record that does not fit ends the walk.
template <typename TRead>
void sReadListRecords(const SBytes& body, size_t leastLeft, TRead read)
{
    // Starts behind the 4-byte list type. A record of 5 bytes at position 4 has its body at 12 and
    // one pad byte, so the next record starts at 4 + 8 + 5 + 1 = 18.
    for (size_t position = 4; position + leastLeft <= body.size();) {
        UInt32 id = getFourCharCode(body.data() + position);
        UInt64 size = getLittleEndian32(body.data() + position + 4);
        // The size is held in 64 bits, so adding a 32-bit size near its maximum can't wrap round
        // and pass this test.
        if (position + 8 + size > body.size())
            break;
        read(id, body.data() + position + 8, size);
        position += 8 + size + (size & 1);
    }
}

// MARK: 'fmt '

// The track from the format chunk; false refuses the file.
bool sReadFormat(const SWAVEParse& parse, CAudioTrackMediaInfo& track)
{
    const SBytes& format = parse.mFormat;
    // The fields up to the bit depth take 16 bytes, and they are read below without further
    // checks.
    if (format.size() < 16)
        return false;
    UInt32 tag = getLittleEndian16(format.data());
    UInt32 channelCount = getLittleEndian16(format.data() + 2);
    UInt32 sampleRate = getLittleEndian32(format.data() + 4);
    UInt32 bytesPerSecond = getLittleEndian32(format.data() + 8);
    UInt32 bits = getLittleEndian16(format.data() + 14);
    // A chunk without the extension length has its depth worked out from the byte rate: 176400 /
    // 44100 / 2 gives 2 bytes, so 16 bits. The zero tests come first in the condition because both
    // values are divisors.
    if (format.size() < 18) {
        if ((sampleRate == 0) || (channelCount == 0) || (bytesPerSecond / sampleRate / channelCount == 0))
            return false;
        bits = bytesPerSecond / sampleRate / channelCount * 8;
    }
    if ((channelCount == 0) || (channelCount > 255) || (sampleRate == 0))
        return false;
    UInt16 channels = (UInt16) channelCount;
    UInt32 codecID = 0;
    bool isBigEndian = false;
    // The extensible format holds the valid bits at 18, the channel mask at 20 and the sub-format
    // GUID at 24, so it needs 40 bytes. The real tag is taken from the GUID, and the switch below
    // then treats the file like a plain PCM or float one.
    if (tag == 0xFFFE) {
        if (format.size() < 40)
            return false;
        bool isFloat = std::memcmp(format.data() + 24, sGetFloatSubFormat().mBytes, 16) == 0;
        if (!isFloat && (std::memcmp(format.data() + 24, sGetPCMSubFormat().mBytes, 16) != 0))
            return false;
        // Checked for sense but not used as the depth: with 20 valid bits in a 24-bit container
        // the track is read as 24 bits.
        UInt32 validBits = getLittleEndian16(format.data() + 18);
        if ((validBits == 0) || (validBits > 32) || (validBits > bits))
            return false;
        UInt16 channelMap = sGetChannelMapForMask(getLittleEndian32(format.data() + 20));
        // A mask of another channel count than the chunk's is not believed.
        if ((channelMap & 0xFF) == channelCount)
            channels = channelMap;
        tag = isFloat ? 3 : 1;
    }
    switch (tag) {
        case 1:
            // The layout follows the container: 20 bits in 24 are read as 24, a depth of 12 as 16.
            bits = (bits + 7) / 8 * 8;
            // Tested after the rounding, so a depth of 33, which becomes 40, is refused along with
            // 0.
            if ((bits == 0) || (bits > 32))
                return false;
            codecID = 'NONE';
            break;
        case 3:
            if (bits != 32)
                return false;
            codecID = 'fl32';
            break;
        case 6:
        case 7:
            codecID = (tag == 6) ? 'alaw' : 'ulaw';
            // The depth of the samples after decoding, not the 8 bits stored for each. The
            // big-endian flag set here is cleared again by sCreateForRead, as for every track
            // deeper than 8 bits.
            bits = 16;
            isBigEndian = true;
            break;
        case 0x11:
            codecID = CDVIIntelIMAADPCMAudioCodec::kCodecID;
            bits = 16;
            break;
        case 0x31:
            // GSM and '.mp2' tracks get this far, but sIsReadableCodec leaves them out, so
            // sCreateForRead makes no file object for them.
            codecID = kGSMCodecID;
            bits = 16;
            isBigEndian = true;
            break;
        case 0x50:
            codecID = '.mp2';
            bits = 16;
            break;
        default:
            CLogServices::logMessage(CString("WAVE Media File - Unknown data format: ") + CString(tag));
            return false;
    }
    track.setCodecTypeID(codecID);
    track.setBitDepth((UInt8) bits);
    track.setChannels(channels);
    track.setSampleRate((Float32) sampleRate);
    track.setBigEndian(isBigEndian);
    // WAVE stores 8-bit PCM unsigned with silence at 128, and deeper PCM signed.
    track.setOffsetBinary((codecID == 'NONE') && (bits == 8));
    // The byte rate of the chunk is preferred. If it is 0, the rate is worked out from the format:
    // 44100 × 2 channels × 16 bits is 1411200.
    UInt64 bitRate = (UInt64) bytesPerSecond * 8;
    track.setBitRate((UInt32) ((bitRate != 0) ? bitRate : (UInt64) sampleRate * channelCount * bits));

    return true;
}


// Builds the body of the 'fmt ' chunk without its header. For a codec it has no branch for, the
// result is empty, and prepareForWrite answers kWAVECodecNotSupportedError.
SBytes sMakeFormatBody(const CAudioTrackMediaInfo& track, bool isExtensible, UInt32 mask)
{
    UInt32 codecID = track.getCodecTypeID();
    UInt16 channelCount = (UInt16) track.getChannelCount();
    // Rounded to the nearest whole rate, since the cast alone would turn 44099.9 into 44099.
    UInt32 sampleRate = (UInt32) (track.getSampleRate(false) + 0.5f);
    UInt32 bits = track.getBitDepth();
    Host::SPayloadBuilder body(kLittleEndian);
    if (codecID == 'NONE') {
        // Without a known mask the extensible form is not used. Plain PCM takes 18 bytes,
        // including an extension length of 0, and the extensible form adds 22 for a total of 40.
        // Having the length field present makes sReadFormat take the depth from its own field.
        bool isExtensibleChunk = isExtensible && (mask != 0);
        body.u16(isExtensibleChunk ? 0xFFFE : 1).u16(channelCount).u32(sampleRate);
        // Multiplied in 64 bits before dividing by 8. 16-bit stereo at 44100 gives 176400 bytes
        // per second and a block align of 4.
        body.u32((UInt32) ((UInt64) channelCount * bits * sampleRate / 8)).u16((UInt16) ((bits / 8) * channelCount));
        body.u16((UInt16) bits).u16(isExtensibleChunk ? 22 : 0);
        if (isExtensibleChunk)
            body.u16((UInt16) bits).u32(mask).bytes(sGetPCMSubFormat().mBytes, 16);
    } else if ((codecID == 'alaw') || (codecID == 'ulaw')) {
        // One byte for each sample, so the block align equals the channel count and the depth
        // field is 8, although the track's own depth is 16.
        body.u16((codecID == 'alaw') ? 6 : 7).u16(channelCount).u32(sampleRate);
        body.u32((UInt32) ((UInt64) channelCount * sampleRate)).u16(channelCount).u16(8).u16(0);
    } else if (codecID == CDVIIntelIMAADPCMAudioCodec::kCodecID) {
        UInt32 blockAlign = CDVIIntelIMAADPCMAudioCodec::sGetBytesPerBlock(channelCount);
        UInt32 framesPerBlock = CDVIIntelIMAADPCMAudioCodec::sGetFramesPerBlock();
        body.u16(0x11).u16(channelCount).u32(sampleRate);
        // Block headers included: other programs take durations from this rate.
        body.u32((UInt32) ((UInt64) sampleRate * blockAlign / framesPerBlock)).u16((UInt16) blockAlign).u16(4);
        // Two extra bytes hold the frames of a block, which makes this body 20 bytes long.
        body.u16(2).u16((UInt16) framesPerBlock);
    }
    return body.mBytes;
}

// The byte count cut to whole blocks of the format's block align.
UInt64 sGetWholeBlocks(const SBytes& format, UInt64 count)
{
    // The block align is at byte 12 of the format. With a format that is too short, or an align of
    // 0 or 1, the count is returned as it is, which also avoids a division by 0.
    UInt64 blockAlign = (format.size() >= 14) ? getLittleEndian16(format.data() + 12) : 0;
    return (blockAlign > 1) ? count - (count % blockAlign) : count;
}

// MARK: 'cue ' and 'LIST' 'adtl'

bool sReadCue(const SBytes& body, SWAVEParse& parse)
{
    if (body.size() < 4)
        return true;
    // The stated count is limited to the records that fit. A body of 52 bytes holds (52 - 4) / 24
    // = 2 points, even if it claims 5.
    UInt64 count = std::min<UInt64>(getLittleEndian32(body.data()), (body.size() - 4) / 24);
    for (UInt64 index = 0; index < count; index++) {
        const UInt8* point = body.data() + 4 + (24 * index);
        // IDs are matched with the labels' as stored, so files that byte-reverse both read too.
        parse.mCuePoints.push_back({getFourCharCode(point), getLittleEndian32(point + 20)});
    }
    return true;
}

// A 'labl' text follows a 4-byte cue ID. An 'ltxt' text follows 20 bytes: the ID, the length, the
// purpose and 8 bytes that are not used here. Shorter records are skipped, so the subtraction for
// the text length can't go below 0.
void sReadADTL(const SBytes& body, SWAVEParse& parse)
{
    sReadListRecords(body, 8, [&parse](UInt32 id, const UInt8* record, UInt64 size) {
        if ((id == 'labl') && (size >= 4))
            parse.mLabels.push_back({getFourCharCode(record), 0, 0, sGetText(record + 4, size - 4), false});
        else if ((id == 'ltxt') && (size >= 20))
            parse.mLabels.push_back({getFourCharCode(record), getLittleEndian32(record + 4),
                                     getFourCharCode(record + 8), sGetText(record + 20, size - 20), true});
    });
}

// Time is kept in samples at the track's rate, so the rate must be known by now. The marker is
// handed to the markup and not deleted here.
void sAddMarker(CMediaFileMetadata& markup, const CString& name, UInt64 frame, Float32 sampleRate)
{
    auto marker = new CMarker;
    marker->mName = name;
    marker->mTime = sSamples(frame, sampleRate);
    markup.addMarker(marker);
}

void sAddRegion(CMediaFileMetadata& markup, const CString& name, UInt64 start, UInt64 length, Float32 sampleRate)
{
    auto region = new CRegion;
    region->mName = name;
    region->mStartTime = sSamples(start, sampleRate);
    region->mDuration = sSamples(length, sampleRate);
    markup.addRegion(region);
}

// Gives a cue point at most one region or marker. The first 'ltxt' label of its ID decides:
// purpose 'rgn ' makes a region, another purpose a marker. If there is none to use, the first
// 'labl' text names a marker. A cue point without a label gives nothing.
void sReadCuePoints(const SWAVEParse& parse, Float32 sampleRate, UInt64 duration, CMediaFileMetadata& markup)
{
    for (const SCuePoint& cue : parse.mCuePoints) {
        bool isDone = false;
        for (const SLabel& label : parse.mLabels) {
            if (!label.mIsText || (label.mCueID != cue.mID))
                continue;
            if (label.mPurpose == 'rgn ') {
                // The region of the whole file says nothing.
                if ((cue.mSampleOffset == 0) && (label.mSampleLength >= duration))
                    continue;
                sAddRegion(markup, label.mText, cue.mSampleOffset, label.mSampleLength, sampleRate);
            } else {
                sAddMarker(markup, label.mText, cue.mSampleOffset, sampleRate);
            }
            isDone = true;
            break;
        }
        if (isDone)
            continue;
        for (const SLabel& label : parse.mLabels) {
            if (!label.mIsText && (label.mCueID == cue.mID)) {
                sAddMarker(markup, label.mText, cue.mSampleOffset, sampleRate);
                break;
            }
        }
    }
}

// Makes two whole chunks: the cue points, and a 'LIST' of type 'adtl' with a 'labl' record for
// each. The pairs are joined by the ID, which counts from 1. They are in RIFF layout, so the
// result suits the 'WAVE' form and must not go into a Wave64 file.
SBytes sMakeCueChunks(const TPtrArray<CMarker*>& markers, Float32 sampleRate)
{
    Host::SPayloadBuilder cue(kLittleEndian);
    cue.u32(markers.getCount());
    std::vector<std::pair<UInt32, SBytes>> labels;
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        const CMarker& marker = *markers.getItemAt(index);
        // Each point is 24 bytes with the frame position at byte 20, where sReadCue looks for it.
        cue.u32(index + 1).u32(0).fourCharCode('data').u64(0).u32((UInt32) sSampleCountAt(marker.mTime, sampleRate));
        Host::SPayloadBuilder label(kLittleEndian);
        SBytes name = sGetUTF8(marker.mName);
        // Only an odd record is padded.
        label.u32(index + 1).bytes(name.data(), name.size()).u8(0);
        labels.emplace_back('labl', label.mBytes);
    }
    SBytes list = Host::SPayloadBuilder(kLittleEndian).fourCharCode('adtl').mBytes;
    SBytes records = sMakeChunks(labels);
    list.insert(list.end(), records.begin(), records.end());
    return sMakeChunks({{'cue ', cue.mBytes}, {'LIST', list}});
}

// MARK: 'smpl'

bool sReadSMPL(const SBytes& body, SWAVEParse& parse)
{
    if (body.size() < 36)
        return true;
    // The header takes 36 bytes and each loop 24. As with cue points, the stated count can't lead
    // beyond the body.
    UInt64 count = std::min<UInt64>(getLittleEndian32(body.data() + 28), (body.size() - 36) / 24);
    for (UInt64 index = 0; index < count; index++) {
        const UInt8* record = body.data() + 36 + (24 * index);
        auto loop = std::make_unique<CLoop>();
        UInt32 type = getLittleEndian32(record + 4);
        // Types above 2 leave the loop with the type a new CLoop has.
        if (type <= 2)
            loop->mType = (type == 0) ? CLoop::kTypeForward : (type == 1) ? CLoop::kTypeForwardBackward : CLoop::kTypeBackward;
        loop->mName = CString("Loop ID ") + CString(getLittleEndian32(record));
        UInt32 start = getLittleEndian32(record + 8);
        UInt32 end = getLittleEndian32(record + 12);
        // The rate is left at 0 because the format chunk may not have been read yet;
        // sIdentifyFromBytes sets it after the walk.
        loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, start, 0.0f);
        // The end is taken as the frame after the last: 100 to 500 is 400 frames. An end at or
        // before the start gives length 0, where a plain unsigned subtraction would wrap to a huge
        // one.
        loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, (end > start) ? end - start : 0, 0.0f);
        loop->mPlayCount = getLittleEndian32(record + 20);
        parse.mLoops.push_back(std::move(loop));
    }
    return true;
}

// Mirrors sReadSMPL: a header of 28 + 4 + 4 = 36 bytes, then 24 for each loop. Names have no place
// in the chunk, so a loop comes back named after its ID, such as "Loop ID 1".
SBytes sMakeSMPLBody(const TPtrArray<CLoop*>& loops, Float32 sampleRate)
{
    Host::SPayloadBuilder body(kLittleEndian);
    body.zeros(28).u32(loops.getCount()).u32(0);
    for (UInt32 index = 0; index < loops.getCount(); index++) {
        const CLoop& loop = *loops.getItemAt(index);
        // Frames, as every sampler reads them, and the end as the last frame's successor.
        UInt64 start = sSampleCountAt(loop.mStartTime, sampleRate);
        UInt64 end = start + sSampleCountAt(loop.mDuration, sampleRate);
        UInt32 type = (loop.mType == CLoop::kTypeBackward) ? 2 : (loop.mType == CLoop::kTypeForwardBackward) ? 1 : 0;
        body.u32(index + 1).u32(type).u32((UInt32) start).u32((UInt32) end).u32(0).u32(loop.mPlayCount);
    }
    return body.mBytes;
}

// MARK: 'r64m'

void sReadR64M(const SBytes& body, Float32 sampleRate, CMediaFileMetadata& markup)
{
    // An entry has 320 bytes: flags at 0, frame position at 4, label at 28 with 256 bytes, and 36
    // more at the end. An incomplete last entry is ignored.
    for (size_t position = 0; position + 320 <= body.size(); position += 320) {
        const UInt8* entry = body.data() + position;
        UInt32 flags = getLittleEndian32(entry);
        // Bit 0 marks an entry in use; one without it gives no marker.
        if ((flags & 1) == 0)
            continue;
        const UInt8* label = entry + 28;
        // A label that fills its field has no NUL. The search then ends at 256 and stays inside
        // the entry.
        size_t length = std::find(label, label + 256, 0) - label;
        CString name = ((flags & 8) != 0) ? sGetText(label, length) :
                                            CString((const char*) label, (SInt32) length, CString::kEncodingASCII);
        sAddMarker(markup, name, getLittleEndian64(entry + 4), sampleRate);
    }
}

SBytes sMakeR64MBody(const TPtrArray<CMarker*>& markers, Float32 sampleRate)
{
    Host::SPayloadBuilder body(kLittleEndian);
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        const CMarker& marker = *markers.getItemAt(index);
        // 9 is the bit for an entry in use plus the 8 that makes sReadR64M take the label as UTF-8
        // text.
        body.u32(9).u64(sSampleCountAt(marker.mTime, sampleRate)).zeros(16);
        SBytes label = sGetUTF8(marker.mName);
        // Brings the name to the fixed field size: a short one is filled up with zeros, a long one
        // is cut to 255 bytes and a closing NUL.
        label.resize(256, 0);
        label[255] = 0;
        body.bytes(label.data(), label.size()).zeros(36);
    }
    return body.mBytes;
}

// MARK: Wave64 markers

void sReadWave64Markers(const SBytes& body, Float32 sampleRate, CMediaFileMetadata& markup)
{
    if (body.size() < 4)
        return;
    // Starts behind the 4-byte count, which is not used: the entries are followed as far as the
    // body reaches. An entry is 32 bytes plus its name, with no padding, so a name of 5 bytes puts
    // the next one 37 bytes further on.
    for (size_t position = 4; position + 32 <= body.size();) {
        const UInt8* entry = body.data() + position;
        UInt64 nameLength = getLittleEndian32(entry + 24);
        if (position + 32 + nameLength > body.size())
            break;
        CString name = sGetText(entry + 32, nameLength);
        UInt64 start = getLittleEndian64(entry + 8);
        UInt64 length = getLittleEndian64(entry + 16);
        // The entry has no kind of its own; a length of 0 is what makes it a marker. A region of
        // length 0 therefore comes back as a marker.
        if (length != 0)
            sAddRegion(markup, name, start, length, sampleRate);
        else
            sAddMarker(markup, name, start, sampleRate);
        position += 32 + nameLength;
    }
}

// Regions come first and then markers, all as the same kind of entry, and the count at the start
// covers both. The index starts again at 0 for the markers.
SBytes sMakeWave64MarkerBody(const CMediaFileMetadata& markup, Float32 sampleRate)
{
    const TPtrArray<CRegion*>& regions = markup.getRegions();
    const TPtrArray<CMarker*>& markers = markup.getMarkers();
    Host::SPayloadBuilder body(kLittleEndian);
    body.u32(regions.getCount() + markers.getCount());
    auto addEntry = [&](UInt32 index, const CTimeInfo& start, UInt64 duration, const CString& name) {
        SBytes nameBytes = sGetUTF8(name);
        // Start at 8, length at 16, name size at 24 and name at 32, the offsets that
        // sReadWave64Markers uses.
        body.u32(index).u32(0).u64(sSampleCountAt(start, sampleRate)).u64(duration);
        body.u32((UInt32) nameBytes.size()).u32(0).bytes(nameBytes.data(), nameBytes.size());
    };
    for (UInt32 index = 0; index < regions.getCount(); index++) {
        const CRegion& region = *regions.getItemAt(index);
        addEntry(index, region.mStartTime, sSampleCountAt(region.mDuration, sampleRate), region.mName);
    }
    for (UInt32 index = 0; index < markers.getCount(); index++)
        addEntry(index, markers.getItemAt(index)->mTime, 0, markers.getItemAt(index)->mName);
    return body.mBytes;
}

// MARK: 'LIST' 'INFO'

void sReadINFO(const SBytes& body, SWAVEParse& parse)
{
    sReadListRecords(body, 9, [&parse](UInt32 id, const UInt8* value, UInt64 size) {
        if (sIsINFOID(id))
            parse.mINFOValues.emplace_back(id, sGetText(value, size));
    });
}

// Empty when no value is set.
SBytes sMakeINFOBody(const CMetadataValueProvider& metadata)
{
    std::vector<std::pair<UInt32, SBytes>> values;
    for (const CMetadataItem* item : sGetINFOItems()) {
        UInt32 id = item->getItemID();
        CString text = metadata.getString(id);
        if (text.isEmpty())
            continue;
        SBytes value = sGetUTF8(text);
        // The closing NUL is part of the value's size, so "Demo" is a record of 5 bytes. In
        // reading, sGetText stops at it.
        value.push_back(0);
        values.emplace_back(id, std::move(value));
    }
    // Without values no list is made at all. STrailingChunks::make tests for the empty body and
    // leaves the chunk out.
    if (values.empty())
        return SBytes();
    SBytes body = Host::SPayloadBuilder(kLittleEndian).fourCharCode('INFO').mBytes;
    SBytes records = sMakeChunks(values);
    body.insert(body.end(), records.begin(), records.end());
    return body;
}

// MARK: Walking the chunks

bool sTakeFact(const SBytes& body, SWAVEParse& parse)
{
    // 0xFFFFFFFF is no count: it is what an RF64 file writes here when the real one is in 'ds64'.
    if ((body.size() >= 4) && (getLittleEndian32(body.data()) != 0xFFFFFFFF))
        parse.mFactCount.setValue(getLittleEndian32(body.data()));
    return true;
}

bool sTakeList(const SBytes& body, SWAVEParse& parse)
{
    // 12 bytes are the list type and the header of one record; anything shorter can't hold a
    // record.
    if ((body.size() >= 12) && (getFourCharCode(body.data()) == 'adtl'))
        sReadADTL(body, parse);
    else if ((body.size() >= 12) && (getFourCharCode(body.data()) == 'INFO'))
        sReadINFO(body, parse);
    return true;
}

// Notes where the audio is and how long it is; the audio itself is not read. The size has already
// passed the two size procs of sWalkChunks.
bool sTakeData(CMediaFileBytes& bytes, const SChunk& chunk, SWAVEParse& parse)
{
    parse.mHasData = true;
    parse.mDataStart = chunk.mBodyStart;
    parse.mDataSize = chunk.mSize;
    return true;
}

using SWAVEChunks = TChunkTableHandlers<SWAVEParse>;

// The production metadata chunks go to CMediaFileMetadataChunks; the chunks with neither reader nor member have
// nothing for us.
const SWAVEChunks::SEntry kChunks[] = {
    {'fmt ', nullptr, &SWAVEParse::mFormat, true},
    {'fact', sTakeFact, nullptr, false},
    {'LIST', sTakeList, nullptr, false},
    {'list', sTakeList, nullptr, false},
    {'cue ', sReadCue, nullptr, false},
    {'smpl', sReadSMPL, nullptr, false},
    {'r64m', nullptr, &SWAVEParse::mR64M, false},
    {kWave64MarkerCode, nullptr, &SWAVEParse::mWave64Markers, false},
    {'FLLR', nullptr, nullptr, false},
    {'JUNK', nullptr, nullptr, false},
    {'junk', nullptr, nullptr, false},
    {'LEVL', nullptr, nullptr, false},
    {'SMED', nullptr, nullptr, false},
    {'elm1', nullptr, nullptr, false},
    {'elmo', nullptr, nullptr, false},
    {'filr', nullptr, nullptr, false},
    {'ovwf', nullptr, nullptr, false},
    {'plst', nullptr, nullptr, false},
    {'PAD ', nullptr, nullptr, false},
    {'ds64', nullptr, nullptr, false},
};

bool sReadContainer(CMediaFileBytes& bytes, SWAVEParse& parse, UInt64& position)
{
    // Room for the longest of the headers: Wave64 has a GUID of 16 bytes, a size of 8 and another
    // GUID of 16. RIFF and RF64 need the first 12, so shorter files can still pass.
    UInt8 header[40] = {};
    UInt64 headerSize = std::min<UInt64>(40, bytes.getSize());
    if ((headerSize < 12) || !bytes.read(0, header, headerSize))
        return false;
    UInt32 riff = getFourCharCode(header);
    if (((riff == 'RIFF') || (riff == 'RF64')) && (getFourCharCode(header + 8) == 'WAVE')) {
        position = 12;
        if (riff == 'RIFF')
            return true;
        SBytes ds64;
        // In RF64 the 'ds64' chunk must come first and hold at least 24 bytes: the RIFF size, the
        // data size at 8 and the frame count at 16.
        if ((headerSize < 20) || (getFourCharCode(header + 12) != 'ds64') || (getLittleEndian32(header + 16) < 24) ||
            !bytes.read(20, 24, ds64))
            return false;
        parse.mForm = 'RF64';
        parse.mDS64DataSize = getLittleEndian64(ds64.data() + 8);
        parse.mDS64SampleCount = getLittleEndian64(ds64.data() + 16);
        UInt64 size = getLittleEndian32(header + 16);
        // The first chunk behind 'ds64', whatever its length: a size of 28 leads to 48, and an odd
        // size is followed by a pad byte.
        position = 20 + size + (size & 1);
        return true;
    }
    if ((headerSize == 40) && (sGetWave64Code(header) == 'RIFF') && (sGetWave64Code(header + 24) == 'WAVE')) {
        parse.mForm = 'WV64';
        parse.mIsWave64 = true;
        position = 40;
        return true;
    }
    return false;
}

// Identification reads every chunk we know; opening for reading only the format and where the audio is.
bool sWalkChunks(CMediaFileBytes& bytes, SWAVEParse& parse, bool isOpening)
{
    UInt64 position = 0;
    if (!sReadContainer(bytes, parse, position))
        return false;
    CChunkWalker walker(bytes, parse.mIsWave64 ? kWave64ChunkLayout : kRIFFChunkLayout, position, bytes.getSize(),
                        "WAVE Media File", CString::EOSTypeForm::kUnquoted);
    // An RF64 'data' chunk has 0xFFFFFFFF as its 32-bit size. The real size must be put in before
    // the walker uses it to find the next chunk.
    if (parse.mForm == 'RF64')
        walker.setSizeFoundProc([&parse](UInt32 code, UInt64 size) {
            return ((code == 'data') && (size == 0xFFFFFFFF)) ? parse.mDS64DataSize : size;
        });
    // A recorder stopped before closing leaves a data size of 0 with the audio behind it.
    walker.setSizeUsedProc([&parse](UInt32 code, UInt64 size, UInt64 left) {
        // The block align comes from the format read so far: with 1001 bytes left and an align of
        // 4, the audio is 1000 bytes. If no format has come yet, all the bytes left are taken. Any
        // other size is cut to what the file still holds.
        return ((code == 'data') && (size == 0)) ? sGetWholeBlocks(parse.mFormat, left) : std::min(size, left);
    });
    SWAVEChunks chunks(kChunks, 'data', sTakeData, parse, isOpening);
    return walker.walk(chunks);
}

bool sIsReadableCodec(UInt32 codecID)
{
    return (codecID == 'NONE') || (codecID == 'alaw') || (codecID == 'fl32') ||
           (codecID == CDVIIntelIMAADPCMAudioCodec::kCodecID) || (codecID == 'ulaw');
}

}

// MARK: Internals

struct CWAVEMediaFileInternals {
    explicit CWAVEMediaFileInternals(CFileX& file) : mAudio(file) {}

    // The format chunk is the codec data.
    SMediaFileAudioBytes mAudio;
    CWAVEMediaFileSettings mSettings;
    // The size of the 'fmt ' body without header or padding. The Wave64 header needs it again
    // after the audio is written.
    UInt32 mFormatChunkSize = 0;
    // Where the Wave64 junk chunk behind the format goes. 0 means that the format already ends at
    // a multiple of 8 and none is needed.
    UInt64 mAlignmentBlockPosition = 0;
    // Where the 24-byte Wave64 data header is to go. It ends exactly where the RIFF data header
    // ends, so the audio starts at the same offset in both forms.
    UInt64 mReservedDataHeaderPosition = 0;
    UInt64 mDataHeaderPosition = 0;
};

CWAVEMediaFile::CWAVEMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CWAVEMediaFileInternals(*this))
{
}

CWAVEMediaFile::~CWAVEMediaFile()
{
    delete mInternals;
}

// MARK: Identification

bool CWAVEMediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    CMediaFileBytes bytes(reader);
    return sIdentifyFromBytes(bytes, info, markup);
}

bool CWAVEMediaFile::sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    bytes.logRepairsAs("WAVE Media File");
    SWAVEParse parse;
    bool isRead = sWalkChunks(bytes, parse, false);
    // Checked together after the walk, because the chunks may come in varying order. A file
    // without format or audio bytes is refused before the info is touched.
    if (!isRead || parse.mFormat.empty() || !parse.mHasData || (parse.mDataSize == 0))
        return false;
    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    if (!sReadFormat(parse, track)) {
        // A track that could not be filled in is taken out again, so a refused file leaves no
        // track behind in the info.
        info.removeAllTrackMediaInfos();
        return false;
    }

    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(track.getCodecTypeID()));
    // The range points at parse.mFormat, so the parse has to outlive the decoder's use of the
    // callbacks. It also must not have its format moved away before then.
    SMediaFileDataRange range{bytes.getSource(), parse.mDataStart, parse.mDataSize, 0, UINT64_MAX, &parse.mFormat};
    if (decoder != nullptr)
        decoder->setDecodeCallbacks(range.getCallbacks());
    if ((decoder == nullptr) ||
        (decoder->setupForDecode(track, CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate, nullptr) != kNoError)) {
        info.removeAllTrackMediaInfos();
        return false;
    }
    Float32 sampleRate = track.getSampleRate(false);
    // A padded last block: the count of 'fact' (or 'ds64') says where the audio ends.
    if (track.getCodecTypeID() == CDVIIntelIMAADPCMAudioCodec::kCodecID) {
        // The count of 'ds64' goes before that of 'fact', and it can only shorten the track. If
        // the blocks hold 1010 frames and the count says 1000, the duration becomes 1000; a count
        // of 1020 changes nothing.
        TOptional<UInt64> count;
        if (parse.mFactCount.hasValue())
            count.setValue(*parse.mFactCount);
        if ((parse.mForm == 'RF64') && (parse.mDS64SampleCount != 0))
            count.setValue(parse.mDS64SampleCount);
        if (count.hasValue() && (*count < track.getDuration().getSampleCount()))
            track.getDuration() = sSamples(*count, sampleRate);
    }

    for (std::unique_ptr<CLoop>& loop : parse.mLoops) {
        // The loops were read before the rate was certain. They get it here, before the markup
        // takes them over with release().
        loop->mStartTime.setSampleRate(sampleRate);
        loop->mDuration.setSampleRate(sampleRate);
        markup.addLoop(loop.release());
    }
    // One source of markers is used, not a mix: 'r64m' in an RF64 file, else the Wave64 marker
    // chunk if it has more than its count, else the cue points. Those need the final duration to
    // recognise a region of the whole file.
    if ((parse.mForm == 'RF64') && !parse.mR64M.empty())
        sReadR64M(parse.mR64M, sampleRate, markup);
    else if (parse.mWave64Markers.size() > 4)
        sReadWave64Markers(parse.mWave64Markers, sampleRate, markup);
    else
        sReadCuePoints(parse, sampleRate, track.getDuration().getSampleCount(), markup);

    for (const auto& [id, text] : parse.mINFOValues)
        info.setString(id, text);
    // A usable bext makes the form the broadcast one.
    if (parse.mMetadataChunks.store(track, info, markup))
        parse.mForm = (parse.mForm == 'RF64') ? 'BRF+' : (parse.mForm == 'WV64') ? 'BW64' : 'BWF ';
    info.setFileTypeID(parse.mForm);
    return true;
}

// MARK: Reading

SError CWAVEMediaFile::prepareForRead()
{
    AssertFailIf(isWriting());
    if (isWriting())
        return kParameterError;
    // The same six types that sRegister announces for reading. An info of another type is refused
    // before the file is opened.
    UInt32 form = getFileMediaInfo().getFileTypeID();
    if ((form != 'WAVE') && (form != 'BWF ') && (form != 'RF64') && (form != 'BRF+') && (form != 'WV64') &&
        (form != 'BW64'))
        return kParameterError;
    SError error = open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;

    CMediaFileBytes bytes(*this);
    // The parse made in identification is not kept, so the chunks are walked again, this time just
    // for the format and the position of the audio.
    SWAVEParse parse;
    if (!sWalkChunks(bytes, parse, true) || !parse.mHasData)
        return kMediaFileCouldNotReadAudioTrackError;
    // The format is moved out of the parse and becomes the codec's data. This must happen before
    // the track is prepared, since that call takes its callbacks from this range.
    mInternals->mAudio.setRange(parse.mDataStart, parse.mDataSize, std::move(parse.mFormat));

    return CMediaFile::prepareForRead();
}

SError CWAVEMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mAudio.mDataRange.getCallbacks());
}

// MARK: Writing

namespace {

// The chunks after the data, their bodies built once (identifiers and references count up), in the layout of
// each form.
struct STrailingChunks {
    bool mIsPCM;
    // Fixed when the chunks are collected, so the encoder has to be finished before that.
    UInt64 mFrameCount;
    Float32 mSampleRate;
    // Null when no markup is to be written. Otherwise it points into the media asset, which has to
    // stay alive until make has run.
    const CMediaFileMetadata* mMarkup;
    SBytes mBroadcastExtension;
    // Chunk codes and bodies, still without headers.
    std::vector<std::pair<UInt32, SBytes>> mMarkupChunks;
    SBytes mID3Tag;
    SBytes mINFO;

    // Changes nothing in the object, so it can be called for the RIFF form to learn the size and
    // again for the form chosen.
    SBytes make(UInt32 form) const;
};

SBytes STrailingChunks::make(UInt32 form) const
{
    const SChunkLayout& layout = (form == 'WV64') ? kWave64ChunkLayout : kRIFFChunkLayout;
    SBytes chunks;
    auto append = [&chunks](const SBytes& chunk) { chunks.insert(chunks.end(), chunk.begin(), chunk.end()); };
    if (!mIsPCM) {
        Host::SPayloadBuilder fact(kLittleEndian);
        // Wave64 has a 64-bit count. RF64 writes 0xFFFFFFFF, with the count going into 'ds64', and
        // the RIFF form limits the count to what 32 bits hold.
        if (form == 'WV64')
            fact.u64(mFrameCount);
        else
            fact.u32((form == 'RF64') ? 0xFFFFFFFF : (UInt32) std::min<UInt64>(mFrameCount, 0xFFFFFFFF));
        append(layout.makeChunk('fact', fact.mBytes));
    }
    if (!mBroadcastExtension.empty())
        append(layout.makeChunk('bext', mBroadcastExtension));
    // In Wave64 both regions and markers share a single chunk; loops and the chunks of
    // mMarkupChunks are not written in this form.
    if ((mMarkup != nullptr) && (form == 'WV64')) {
        if (!mMarkup->getRegions().isEmpty() || !mMarkup->getMarkers().isEmpty())
            append(layout.makeChunk(kWave64MarkerCode, sMakeWave64MarkerBody(*mMarkup, mSampleRate)));
    } else if (mMarkup != nullptr) {
        // These bodies get RIFF headers, which suits both forms that reach this branch.
        append(sMakeChunks(mMarkupChunks));
        if (!mMarkup->getLoops().isEmpty())
            append(layout.makeChunk('smpl', sMakeSMPLBody(mMarkup->getLoops(), mSampleRate)));
        // The plain form has cue points with 32-bit positions, the large one 'r64m' with 64-bit
        // positions.
        if (!mMarkup->getMarkers().isEmpty())
            append((form == 'WAVE') ? sMakeCueChunks(mMarkup->getMarkers(), mSampleRate) :
                                      layout.makeChunk('r64m', sMakeR64MBody(mMarkup->getMarkers(), mSampleRate)));
    }
    // The Wave64 table has no GUID for 'ID3 ', and asking for one would throw.
    if (!mID3Tag.empty() && (form != 'WV64'))
        append(layout.makeChunk('ID3 ', mID3Tag));
    if (!mINFO.empty())
        append(layout.makeChunk('LIST', mINFO));
    return chunks;
}

// Markup goes with PCM only. The 'bext' body comes first, then the markup chunks, then the tag, as their
// identifiers count up.
STrailingChunks sMakeTrailingChunks(CWAVEMediaFile& file, const CWAVEMediaFileSettings& settings)
{
    CAudioTrackMediaInfo& track = *file.getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    CMediaAsset* asset = file.getMediaAsset();
    bool isPCM = track.getCodecTypeID() == 'NONE';
    bool hasMarkup = isPCM && ((file.getWriteOptions() & CMediaFile::kWriteOptionMarkup) != 0) && (asset != nullptr);
    bool hasMetadata = ((file.getWriteOptions() & CMediaFile::kWriteOptionMetadata) != 0) &&
                       (file.getMetadata() != nullptr);
    // The values follow the order in which the members are declared, so a new member has to be
    // added in both places.
    STrailingChunks trailing{isPCM, track.getDuration().getSampleCount(), track.getSampleRate(false),
                             hasMarkup ? &asset->getMediaFileMetadata() : nullptr, {}, {}, {}, {}};

    // Stands in when the file has no metadata, so the builders below can always be given a
    // provider. It is declared before the reference that may bind to it and lives as long.
    CMetadataObject noMetadata;
    const CMetadataValueProvider& metadata = (file.getMetadata() != nullptr) ? *file.getMetadata() : noMetadata;
    Float32 sourceSampleRate = (asset != nullptr) ? asset->getAudioSampleRate(-1) : 0.0f;
    CMediaFileMetadataChunks builder(false);
    // Depends on the file type alone: a 'BWF ' file gets this chunk built even when the metadata
    // option is off.
    if (file.getFileMediaInfo().getFileTypeID() == 'BWF ')
        trailing.mBroadcastExtension =
                builder.makeBroadcastExtensionBody(metadata, sourceSampleRate, trailing.mSampleRate);
    if (trailing.mMarkup != nullptr) {
        for (UInt32 code : {'umid', 'minf', 'ovwf', 'regn', 'omfi', 'anno'}) {
            SBytes body = builder.makeMarkupBody(code, metadata, *trailing.mMarkup, true, sourceSampleRate, track);
            // A body that comes out empty gives no chunk, not a chunk of size 0.
            if (!body.empty())
                trailing.mMarkupChunks.emplace_back(code, std::move(body));
        }
    }
    if (hasMetadata) {
        // Index 0 chooses an ID3 v2.2 tag, any other index v2.3.
        CData tag = (settings.mID3TagVersionIndex != 0) ? sCreateID3v23TagData(metadata) :
                                                          sCreateID3v22TagData(metadata);
        const UInt8* bytes = static_cast<const UInt8*>(tag.getBytePtr());
        trailing.mID3Tag.assign(bytes, bytes + tag.getSize());
        trailing.mINFO = sMakeINFOBody(metadata);
    }
    return trailing;
}

// The RIFF form only while its sizes cannot wrap, else the large form of the settings.
UInt32 sChooseForm(UInt64 dataSize, UInt64 fileSize, const CWAVEMediaFileSettings& settings)
{
    // The RIFF size field leaves out its own 8 header bytes, hence the subtraction. The file size
    // includes the trailing chunks, so many markers can tip a file just under the limit into the
    // large form.
    return ((dataSize > kLargeDataSize) || (fileSize - 8 > 0xFFFFFFFFULL)) ? settings.mLargeFileFormat : 'WAVE';
}

SError sPatchRIFFHeaders(CFileX& file, const CWAVEMediaFileInternals& internals, UInt64 fileSize, UInt64 dataSize)
{
    // A file of 1000 bytes gets 992 at offset 4. The junk chunk reserved behind the RIFF header
    // stays and is skipped by readers.
    SError error = sPatchChunkBytes(file, 4, Host::SPayloadBuilder(kLittleEndian).u32((UInt32) (fileSize - 8)).mBytes);
    return (error != kNoError) ? error :
                                 sPatchChunkBytes(file, internals.mDataHeaderPosition,
                                        Host::SPayloadBuilder(kLittleEndian).fourCharCode('data').u32((UInt32) dataSize).mBytes);
}

SError sPatchRF64Headers(CFileX& file, const CWAVEMediaFileInternals& internals, UInt64 fileSize, UInt64 dataSize,
                         UInt64 frameCount)
{
    Host::SPayloadBuilder header(kLittleEndian);
    // 12 bytes of header, 8 of chunk header and 28 of 'ds64' make 48, which is just what the RIFF
    // header and the reserved junk chunk of 28 bytes take up. The 'fmt ' chunk behind them stays
    // where it is.
    header.fourCharCode('RF64').u32(0xFFFFFFFF).fourCharCode('WAVE').fourCharCode('ds64').u32(28);
    header.u64(fileSize - 8).u64(dataSize).u64(frameCount).u32(0);
    SError error = sPatchChunkBytes(file, 0, header.mBytes);
    // The 32-bit size gives way to 0xFFFFFFFF, the value that sends readers to the data size in
    // 'ds64'.
    return (error != kNoError) ? error :
                                 sPatchChunkBytes(file, internals.mDataHeaderPosition,
                                        Host::SPayloadBuilder(kLittleEndian).fourCharCode('data').u32(0xFFFFFFFF).mBytes);
}

// The reserved junk chunks of the header become the Wave64 header, its alignment block and its data header.
SError sPatchWave64Headers(CFileX& file, const CWAVEMediaFileInternals& internals, UInt64 fileSize, UInt64 dataSize)
{
    Host::SPayloadBuilder header(kLittleEndian);
    // 40 bytes of header and 24 for the format's chunk header end at 64. In the RIFF form that is
    // also where the format's body begins: 12 + 8 + 36 + 8. Wave64 sizes count their own header,
    // so the file size goes in whole and the format gets 24 more.
    header.bytes(sGetGUID('RIFF').mBytes, 16).u64(fileSize).bytes(sGetGUID('WAVE').mBytes, 16);
    header.bytes(sGetGUID('fmt ').mBytes, 16).u64(internals.mFormatChunkSize + 24);
    SError error = sPatchChunkBytes(file, 0, header.mBytes);
    if ((error == kNoError) && (internals.mAlignmentBlockPosition != 0))
        error = sPatchChunkBytes(file, internals.mAlignmentBlockPosition,
                       Host::SPayloadBuilder(kLittleEndian).bytes(sGetGUID('JUNK').mBytes, 16).u64(32).u64(0).mBytes);
    return (error != kNoError) ? error :
                                 sPatchChunkBytes(file, internals.mReservedDataHeaderPosition,
                                        Host::SPayloadBuilder(kLittleEndian)
                                                .bytes(sGetGUID('data').mBytes, 16)
                                                .u64(dataSize + 24)
                                                .mBytes);
}

}

SError CWAVEMediaFile::prepareForWrite()
{
    CWAVEMediaFileInternals& internals = *mInternals;
    const CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    logCreating("WAVE");
    SError error = open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;
    internals.mSettings = CWAVEMediaFileSettings(getFileMediaInfo().getFileSettings());
    // Decided before any audio is written. The large forms need different room at the front, and
    // the header can't grow once the audio is behind it.
    bool isWave64 = internals.mSettings.mLargeFileFormat == 'WV64';

    UInt32 mask = 0;
    if (track.getChannelCount() == 6) {
        // Six channels keep the 5.1 order of the mask, whatever the asset's: the pipeline reorders into it.
        getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->setChannels(0x0106);
        // The track is the same object the reference above names, so sMakeFormatBody sees the new
        // channels; its count is still 6.
        mask = sGetMaskForChannelMap(0x0106);
    } else if ((getMediaAsset() != nullptr) &&
               (track.getChannelCount() == getMediaAsset()->getAudioChannelCount(-1)))
        mask = sGetMaskForChannelMap(getMediaAsset()->getAudioChannelMap(-1));
    SBytes format = sMakeFormatBody(track, internals.mSettings.mIsExtensible, mask);
    // An empty body means that sMakeFormatBody doesn't know the codec. Giving up here comes before
    // the first byte is written.
    if (format.empty()) {
        CLogServices::logErrorText(CString("WAVE Media File - Unsupported codec type ") +
                                   CString(track.getCodecTypeID(), CString::EOSTypeForm::kUnquoted));
        return kWAVECodecNotSupportedError;
    }
    internals.mAudio.mCodecData = format;
    internals.mFormatChunkSize = (UInt32) format.size();

    SBytes header = Host::SPayloadBuilder(kLittleEndian).fourCharCode('RIFF').u32(4).fourCharCode('WAVE').mBytes;
    auto append = [&header](const SBytes& chunk) { header.insert(header.end(), chunk.begin(), chunk.end()); };
    // The room for the larger header. 28 bytes fit a 'ds64' body; 36 put the format's body at 64,
    // as Wave64 needs it.
    append(kRIFFChunkLayout.makeChunk('JUNK', SBytes(isWave64 ? 36 : 28, 0)));
    append(kRIFFChunkLayout.makeChunk('fmt ', format));
    if (isWave64) {
        // Wave64 chunks start at multiples of 8: room for a junk chunk of 8 zero bytes behind the format.
        UInt32 unaligned = (UInt32) ((8 - (format.size() % 8)) % 8);
        if (unaligned != 0) {
            // In the example the position is 82 + 6 = 88. The RIFF junk chunk starts at 82 with 8
            // + 30 bytes and ends at 120, just where the Wave64 one of 32 bytes starting at 88
            // ends. An odd format already has a pad byte, which is taken off here.
            internals.mAlignmentBlockPosition = header.size() + unaligned - (format.size() & 1);
            append(kRIFFChunkLayout.makeChunk('JUNK', SBytes(unaligned + 24 - (format.size() & 1), 0)));
        }
    }
    internals.mReservedDataHeaderPosition = header.size();
    if (isWave64)
        append(kRIFFChunkLayout.makeChunk('JUNK', SBytes(8, 0)));
    internals.mDataHeaderPosition = header.size();
    // The size is not known yet. Until completeWriting patches it, it is the 0 that sWalkChunks
    // reads as audio up to the end of the file.
    append(Host::SPayloadBuilder(kLittleEndian).fourCharCode('data').u32(0).mBytes);
    error = write(header.data(), header.size());
    if (error != kNoError)
        return error;

    // Starts the duration at no frames, at the track's own rate, before any audio is encoded.
    getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration() = sSamples(0, track.getSampleRate(false));

    return CMediaFile::prepareForWrite();
}

SError CWAVEMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    // Hands the byte counter to the encoding set-up. Both completeWriting methods rely on it, one
    // for the pad byte and the other for the sizes in the header.
    return prepareCountedEncodingForWrite(track, codec, mInternals->mAudio.mWrittenDataSize);
}

SError CWAVEMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return encodeAndUpdateOverview(codec, audioData);
}

SError CWAVEMediaFile::addDataHoleForTesting(UInt64 byteCount)
{
    return mInternals->mAudio.addDataHole(*this, byteCount);
}

SError CWAVEMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    // Finishing may still produce bytes, so whether the data size is odd can't be tested before
    // this call.
    SError error = codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
    if ((error != kNoError) || ((mInternals->mAudio.mWrittenDataSize & 1) == 0))
        return error;
    // RIFF chunks start at even offsets. The audio itself starts at one, so an odd number of bytes
    // needs one more behind it.
    UInt8 pad = 0;
    return write(&pad, 1);
}

SError CWAVEMediaFile::completeWriting(UInt32& nameIndex)
{
    // Runs before the sizes and the position are taken below, since these must describe the
    // finished audio.
    SError error = CMediaFile::completeWriting(nameIndex);
    if (error != kNoError)
        return error;

    CWAVEMediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    UInt64 dataSize = internals.mAudio.mWrittenDataSize;
    UInt64 frameCount = track.getDuration().getSampleCount();
    // Guards the division for a file without frames. 176400 bytes over 44100 frames at 44100 Hz
    // give 32 bits a frame and a rate of 1411200.
    if (frameCount != 0)
        track.setBitRate((UInt32) (track.getSampleRate(false) * ((Float64) dataSize * 8 / frameCount)));
    STrailingChunks trailing = sMakeTrailingChunks(*this, internals.mSettings);

    UInt64 dataEnd = getPos();
    // Made for the plain form first, because the choice of the form depends on the size of these
    // chunks. If a large form is chosen, they are made again in its layout from the same bodies.
    SBytes chunks = trailing.make('WAVE');
    UInt32 form = sChooseForm(dataSize, dataEnd + chunks.size(), internals.mSettings);
    if (form != 'WAVE') {
        if ((form == 'WV64') && (internals.mSettings.mExtensionIndex != CWAVEMediaFileSettings::kExtensionCustom))
            nameIndex = 1;
        chunks = trailing.make(form);
    }
    if ((form == 'WV64') && ((dataEnd % 8) != 0)) {
        // Chunks after the data start at multiples of 8.
        SBytes pad(8 - (dataEnd % 8), 0);
        chunks.insert(chunks.begin(), pad.begin(), pad.end());
    }
    error = chunks.empty() ? kNoError : write(chunks.data(), chunks.size());
    if (error != kNoError)
        return error;

    // Taken after the trailing chunks, since the headers state the size of the whole file. The
    // patches below overwrite bytes in place and don't lengthen it.
    UInt64 fileSize = getPos();
    if (form == 'WAVE')
        error = sPatchRIFFHeaders(*this, internals, fileSize, dataSize);
    else if (form == 'RF64')
        error = sPatchRF64Headers(*this, internals, fileSize, dataSize, frameCount);
    else if (form == 'WV64')
        error = sPatchWave64Headers(*this, internals, fileSize, dataSize);
    if (error != kNoError)
        return error;

    return close();
}

// MARK: Registration

namespace {

CMediaFile* sCreateForRead(const CFileX& file, const CFileMediaInfo& info)
{
    // Formats can be identified and still be refused here: sIsReadableCodec lists fewer codecs
    // than sReadFormat knows.
    if ((info.getAudioTrackMediaInfoCount() == 0) ||
        !sIsReadableCodec(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()))
        return nullptr;
    auto mediaFile = new CWAVEMediaFile(file, info);
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    // Sets the sample form for reading in the new file's own info: signed and little-endian above
    // 8 bits. 8-bit PCM keeps the offset binary set by sReadFormat.
    if (track.getBitDepth() > 8) {
        track.setOffsetBinary(false);
        track.setBigEndian(false);
    }
    return mediaFile;
}

CMediaFile* sCreateForWrite(const CFileX& file, const CFileMediaInfo& info)
{
    if (info.getAudioTrackMediaInfoCount() == 0)
        return nullptr;
    UInt32 codecID = info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();
    // The codecs sMakeFormatBody has a branch for. 32-bit float can be read but is not written.
    if ((codecID != 'NONE') && (codecID != 'alaw') && (codecID != 'ulaw') &&
        (codecID != CDVIIntelIMAADPCMAudioCodec::kCodecID))
        return nullptr;
    auto mediaFile = new CWAVEMediaFile(file, info);
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    bool isEightBit = track.getBitDepth() == 8;
    // Deeper PCM is written little-endian, as WAVE stores it. Compressed tracks are flagged
    // big-endian, as sReadFormat does for A-law and µ-law; for single bytes the order makes no
    // difference.
    track.setBigEndian((codecID != 'NONE') || isEightBit);
    if (codecID == 'NONE')
        track.setOffsetBinary(isEightBit);
    return mediaFile;
}

void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    TArray<CString> names = CWAVEMediaFileSettings(fileSettings).getExtensions();
    // Each name is a new string, and the array that receives it is the only thing left holding it.
    for (UInt32 index = 0; index < names.getCount(); index++)
        extensions.add(new CString(names[index]));
}

// Used for both writable types, so plain and broadcast files offer the same codecs and PCM
// choices.
void sAddCodecs(CMediaFileWriteInfo* writeInfo)
{
    writeInfo->mSupportsForcedSampleRate = true;
    CAudioCodecEncodingSettings* pcm = CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
    if (pcm != nullptr) {
        pcm->mAllowsUnchangedSampleRate = true;
        pcm->mAllowsOtherSampleRate = true;
        pcm->mAllowsPullUpPullDownSampleRates = true;
        pcm->mAllowsHighSampleRates = true;
        pcm->mAllowsUnchangedBits = true;
        pcm->mAllowsUnchangedChannels = true;
        CAudioCodec::addStandardSampleRates(*pcm, true);
        CAudioCodec::addStandardBits(*pcm);
        CAudioCodec::addMonoStereoChannelMaps(*pcm);
        // The low byte is the channel count and the high byte the arrangement; values such as 3 or
        // 10 are bare counts without one.
        for (UInt16 channelMap : {0x0102, 0x0202, 3, 0x0203, 0x0403, 4, 0x0104, 0x0204, 0x0504, 0x0604, 5, 0x0105,
                                  0x0205, 0x0505, 6, 0x0106, 7, 0x0107, 8, 0x0108, 9, 10})
            CAudioCodec::addChannelMap(*pcm, channelMap);
    }
    // The casts give all three entries one type, which the braced list of a range-based loop
    // needs.
    for (UInt32 codecID : {(UInt32) 'alaw', (UInt32) CDVIIntelIMAADPCMAudioCodec::kCodecID, (UInt32) 'ulaw'})
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, codecID, false);
}

void sRegister()
{
    CErrorRegistry::registerMessage(kWAVECodecNotSupportedError, CString("WAVE file codec not supported"));
    CMediaFileIDInfo* idInfo =
            CMediaFileRegistry::registerIDMediaFile(CString("WAVE / BWAVE"), 2, CWAVEMediaFile::sIdentify);
    for (const char* extension : {"wav", "wave", "bwave", "bwf", "w64"})
        CMediaFileRegistry::addIDExtension(idInfo, CString(extension));
    // Every form that sIdentifyFromBytes can set needs an entry here and in the check of
    // prepareForRead.
    const std::pair<UInt32, const char*> kReadTypes[] = {{'WAVE', "WAVE"},   {'BWF ', "Broadcast WAVE"},
                                                         {'RF64', "RF64"},   {'BRF+', "Broadcast RF64"},
                                                         {'WV64', "WAVE64"}, {'BW64', "Broadcast WAVE64"}};
    for (const auto& [typeID, name] : kReadTypes)
        CMediaFileRegistry::registerReadMediaFile(typeID, CString(name), sCreateForRead);
    // Just two types can be chosen for writing. RF64 and Wave64 are not offered on their own:
    // completeWriting turns to them when a file grows too large for the RIFF form.
    sAddCodecs(CMediaFileRegistry::registerWriteMediaFile('WAVE', CString("WAVE"), sGetExtensions, sCreateForWrite,
                                                          nullptr));
    sAddCodecs(CMediaFileRegistry::registerWriteMediaFile('BWF ', CString("Broadcast WAVE"), sGetExtensions,
                                                          sCreateForWrite, nullptr));
    // The INFO values are read and written by way of the registered family. Without this call the
    // family's items would be missing from the registry and its values would be passed over.
    sRegisterWAVEInfoMetadata();
}

// Initialising this constant at start-up is what hands sRegister to the registry; the comma
// expression makes the value true whatever the call returns.
const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('WAVE', sRegister, nullptr), true);

}
