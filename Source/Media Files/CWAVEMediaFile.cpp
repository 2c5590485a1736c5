#include "CWAVEMediaFile.h"

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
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
#include "MetadataTextFields.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

constexpr SError kWAVECodecNotSupportedError = makeError('WAVE', 1);

namespace {

using SBytes = std::vector<UInt8>;

constexpr UInt64 kLargeDataSize = 0xFFFF0000ULL;
constexpr UInt64 kMaximumWholeChunkSize = 16 * 1024 * 1024;
constexpr UInt32 kGSMCodecID = 0x6D730031;

// MARK: Bytes

UInt16 sGet16(const UInt8* bytes)
{
    return (UInt16) (bytes[0] | (bytes[1] << 8));
}

UInt32 sGet32(const UInt8* bytes)
{
    return (UInt32) bytes[0] | ((UInt32) bytes[1] << 8) | ((UInt32) bytes[2] << 16) | ((UInt32) bytes[3] << 24);
}

UInt64 sGet64(const UInt8* bytes)
{
    return (UInt64) sGet32(bytes) | ((UInt64) sGet32(bytes + 4) << 32);
}

UInt32 sGetCode(const UInt8* bytes)
{
    return ((UInt32) bytes[0] << 24) | ((UInt32) bytes[1] << 16) | ((UInt32) bytes[2] << 8) | (UInt32) bytes[3];
}

// Little-endian; bytes past the eighth are zero.
void sPut(SBytes& bytes, UInt64 value, UInt32 byteCount)
{
    for (UInt32 index = 0; index < byteCount; index++)
        bytes.push_back((index < 8) ? (UInt8) (value >> (8 * index)) : 0);
}

void sPutCode(SBytes& bytes, UInt32 code)
{
    for (SInt32 shift = 24; shift >= 0; shift -= 8)
        bytes.push_back((UInt8) (code >> shift));
}

void sPutBytes(SBytes& bytes, const void* data, size_t count)
{
    const UInt8* start = static_cast<const UInt8*>(data);
    bytes.insert(bytes.end(), start, start + count);
}

// Up to the first NUL; UTF-8 when valid, else ISO Latin 1 (a NUL kept would grow by one on every save).
CString sGetText(const UInt8* bytes, size_t count)
{
    return sGetTextField(bytes, count, CString::kEncodingISOLatin1);
}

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
    for (const char* character = text; (*character != 0) && (count < 32); character++) {
        if (*character == '-')
            continue;
        char digit = *character;
        UInt8 value = (UInt8) ((digit <= '9') ? digit - '0' : ((digit | 0x20) - 'a' + 10));
        guid.mBytes[count / 2] = (UInt8) ((guid.mBytes[count / 2] << 4) | value);
        count++;
    }
    if (!isTextOrder) {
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
    for (const SWave64Chunk& chunk : kWave64Chunks) {
        if ((std::memcmp(bytes, sGetGUID(chunk.mCode).mBytes, 16) == 0) ||
            (std::memcmp(bytes, sMakeGUID(chunk.mText, true).mBytes, 16) == 0))
            return chunk.mCode;
    }
    return 'JUNK';
}

const SGUID& sGetPCMSubFormat()
{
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
    UInt16 mChannelMap;
    UInt32 mMask;
};

constexpr SChannelMask kChannelMasks[] = {
    {0x0102, 0x00C}, {0x0103, 0x00B}, {0x0104, 0x10B}, {0x0105, 0x03B}, {0x0106, 0x03F},
    {0x0107, 0x13F}, {0x0108, 0x0FF}, {0x0202, 0x030}, {0x0203, 0x007}, {0x0204, 0x00F},
    {0x0205, 0x10F}, {0x0403, 0x103}, {0x0504, 0x033}, {0x0505, 0x037}, {0x0604, 0x107},
};

UInt32 sGetMaskForChannelMap(UInt16 channelMap)
{
    for (const SChannelMask& entry : kChannelMasks)
        if (entry.mChannelMap == channelMap)
            return entry.mMask;
    return 0;
}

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

bool sIsINFOID(UInt32 id)
{
    const SMetadataFamily* family = CQFMetadataRegistry::sGetShared()->getFamilyOfItem(id);
    return (family != nullptr) && (family->mFamilyID == 'INFO');
}

// MARK: Reading files

struct SLabel {
    UInt32 mCueID;
    UInt32 mSampleLength;
    UInt32 mPurpose;
    CString mText;
    bool mIsText;
};

struct SCuePoint {
    UInt32 mID;
    UInt32 mSampleOffset;
};

// What the chunk walk collects.
struct SWAVEParse {
    UInt32 mForm = 'WAVE';
    bool mIsWave64 = false;
    UInt64 mDS64DataSize = 0;
    UInt64 mDS64SampleCount = 0;
    SBytes mFormat;
    bool mHasData = false;
    UInt64 mDataStart = 0;
    UInt64 mDataSize = 0;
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

void sReadCue(const SBytes& body, SWAVEParse& parse)
{
    if (body.size() < 4)
        return;
    UInt64 count = std::min<UInt64>(sGet32(body.data()), (body.size() - 4) / 24);
    for (UInt64 index = 0; index < count; index++) {
        const UInt8* point = body.data() + 4 + (24 * index);
        // IDs are matched with the labels' as stored, so files that byte-reverse both read too.
        parse.mCuePoints.push_back({sGetCode(point), sGet32(point + 20)});
    }
}

void sReadADTL(const SBytes& body, SWAVEParse& parse)
{
    for (size_t position = 4; position + 8 <= body.size();) {
        UInt32 id = sGetCode(body.data() + position);
        UInt64 size = sGet32(body.data() + position + 4);
        // A record that does not fit ends the walk.
        if (position + 8 + size > body.size())
            break;
        const UInt8* record = body.data() + position + 8;
        if ((id == 'labl') && (size >= 4))
            parse.mLabels.push_back({sGetCode(record), 0, 0, sGetText(record + 4, size - 4), false});
        else if ((id == 'ltxt') && (size >= 20))
            parse.mLabels.push_back({sGetCode(record), sGet32(record + 4), sGetCode(record + 8),
                                     sGetText(record + 20, size - 20), true});
        position += 8 + size + (size & 1);
    }
}

void sReadINFO(const SBytes& body, SWAVEParse& parse)
{
    for (size_t position = 4; position + 8 < body.size();) {
        UInt32 id = sGetCode(body.data() + position);
        UInt64 size = sGet32(body.data() + position + 4);
        if (position + 8 + size > body.size())
            break;
        if (sIsINFOID(id))
            parse.mINFOValues.emplace_back(id, sGetText(body.data() + position + 8, size));
        position += 8 + size + (size & 1);
    }
}

void sReadSMPL(const SBytes& body, SWAVEParse& parse)
{
    if (body.size() < 36)
        return;
    UInt64 count = std::min<UInt64>(sGet32(body.data() + 28), (body.size() - 36) / 24);
    for (UInt64 index = 0; index < count; index++) {
        const UInt8* record = body.data() + 36 + (24 * index);
        auto loop = std::make_unique<CLoop>();
        UInt32 type = sGet32(record + 4);
        if (type <= 2)
            loop->mType = (type == 0) ? CLoop::kTypeForward : (type == 1) ? CLoop::kTypeForwardBackward : CLoop::kTypeBackward;
        loop->mName = CString("Loop ID ") + CString(sGet32(record));
        UInt32 start = sGet32(record + 8);
        UInt32 end = sGet32(record + 12);
        loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, start, 0.0f);
        loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, (end > start) ? end - start : 0, 0.0f);
        loop->mPlayCount = sGet32(record + 20);
        parse.mLoops.push_back(std::move(loop));
    }
}

// The chunks read whole; the others are handled by position.
bool sIsReadWhole(UInt32 code)
{
    return (code == 'fmt ') || (code == 'LIST') || (code == 'list') || (code == 'cue ') || (code == 'smpl') ||
           (code == 'r64m') || (code == 'fact') || (code == kWave64MarkerCode) ||
           CMediaFileMetadataChunks::isMetadataChunk(code);
}

bool sIsSkippedSilently(UInt32 code)
{
    // The chunks with nothing for us.
    static const UInt32 kCodes[] = {'FLLR', 'JUNK', 'junk', 'LEVL', 'SMED', 'elm1', 'elmo', 'filr', 'ovwf', 'plst', 'PAD ',
                                    'ds64'};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

void sHandleChunk(UInt32 code, const SBytes& body, UInt64 bodyStart, SWAVEParse& parse)
{
    switch (code) {
        case 'fmt ':
            parse.mFormat = body;
            break;
        case 'fact':
            if ((body.size() >= 4) && (sGet32(body.data()) != 0xFFFFFFFF))
                parse.mFactCount.setValue(sGet32(body.data()));
            break;
        case 'LIST':
        case 'list':
            if ((body.size() >= 12) && (sGetCode(body.data()) == 'adtl'))
                sReadADTL(body, parse);
            else if ((body.size() >= 12) && (sGetCode(body.data()) == 'INFO'))
                sReadINFO(body, parse);
            break;
        case 'cue ':
            sReadCue(body, parse);
            break;
        case 'smpl':
            sReadSMPL(body, parse);
            break;
        case 'r64m':
            parse.mR64M = body;
            break;
        case kWave64MarkerCode:
            parse.mWave64Markers = body;
            break;
        default:
            if (CMediaFileMetadataChunks::isMetadataChunk(code))
                parse.mMetadataChunks.add(code, body, bodyStart);
            break;
    }
}

// The byte count cut to whole blocks of the format's block align.
UInt64 sGetWholeBlocks(const SBytes& format, UInt64 count)
{
    UInt64 blockAlign = (format.size() >= 14) ? sGet16(format.data() + 12) : 0;
    return (blockAlign > 1) ? count - (count % blockAlign) : count;
}

bool sReadContainer(CMediaFileBytes& bytes, SWAVEParse& parse, UInt64& position)
{
    UInt8 header[40] = {};
    UInt64 headerSize = std::min<UInt64>(40, bytes.getSize());
    if ((headerSize < 12) || !bytes.read(0, header, headerSize))
        return false;
    UInt32 riff = sGetCode(header);
    if (((riff == 'RIFF') || (riff == 'RF64')) && (sGetCode(header + 8) == 'WAVE')) {
        position = 12;
        if (riff == 'RIFF')
            return true;
        SBytes ds64;
        if ((headerSize < 20) || (sGetCode(header + 12) != 'ds64') || (sGet32(header + 16) < 24) ||
            !bytes.read(20, 24, ds64))
            return false;
        parse.mForm = 'RF64';
        parse.mDS64DataSize = sGet64(ds64.data() + 8);
        parse.mDS64SampleCount = sGet64(ds64.data() + 16);
        UInt64 size = sGet32(header + 16);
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

bool sWalkChunks(CMediaFileBytes& bytes, SWAVEParse& parse)
{
    UInt64 position = 0;
    if (!sReadContainer(bytes, parse, position))
        return false;
    UInt64 headerSize = parse.mIsWave64 ? 24 : 8;
    while (position + headerSize <= bytes.getSize()) {
        UInt8 header[24];
        if (!bytes.read(position, header, headerSize))
            return false;
        UInt64 left = bytes.getSize() - position - headerSize;
        UInt32 code;
        // As the header gives it: Wave64 counts the header in.
        UInt64 sizeFound;
        if (parse.mIsWave64) {
            code = sGetWave64Code(header);
            sizeFound = sGet64(header + 16);
        } else {
            code = sGetCode(header);
            sizeFound = sGet32(header + 4);
            if ((parse.mForm == 'RF64') && (code == 'data') && (sizeFound == 0xFFFFFFFF))
                sizeFound = parse.mDS64DataSize;
        }
        UInt64 size = parse.mIsWave64 ? ((sizeFound >= 24) ? sizeFound - 24 : 0) : sizeFound;
        // A recorder stopped before closing leaves a data size of 0 with the audio behind it.
        size = ((code == 'data') && (size == 0)) ? sGetWholeBlocks(parse.mFormat, left) : std::min(size, left);
        UInt64 sizeUsed = parse.mIsWave64 ? size + 24 : size;
        if (sizeUsed != sizeFound)
            bytes.noteRepairedSize(code, sizeFound, sizeUsed);
        UInt64 bodyStart = position + headerSize;
        if (code == 'data') {
            parse.mHasData = true;
            parse.mDataStart = bodyStart;
            parse.mDataSize = size;
        } else if (sIsReadWhole(code)) {
            if (size > kMaximumWholeChunkSize) {
                CLogServices::logWarningText(CString("WAVE Media File - Chunk too large, skipped: ") +
                                             CString(code, CString::EOSTypeForm::kUnquoted));
            } else {
                SBytes body;
                if (!bytes.read(bodyStart, size, body))
                    return false;
                sHandleChunk(code, body, bodyStart, parse);
            }
        } else if (!sIsSkippedSilently(code)) {
            CLogServices::logMessage(CString("WAVE Media File - Unknown chunk: ") +
                                     CString(code, CString::EOSTypeForm::kUnquoted));
        }
        position = bodyStart + size;
        UInt64 padding = parse.mIsWave64 ? ((8 - (position % 8)) % 8) : (size & 1);
        if (position + padding <= bytes.getSize())
            position += padding;
    }

    return true;
}

// The track from the format chunk; false refuses the file.
bool sReadFormat(const SWAVEParse& parse, CAudioTrackMediaInfo& track)
{
    const SBytes& format = parse.mFormat;
    if (format.size() < 16)
        return false;
    UInt32 tag = sGet16(format.data());
    UInt32 channelCount = sGet16(format.data() + 2);
    UInt32 sampleRate = sGet32(format.data() + 4);
    UInt32 bytesPerSecond = sGet32(format.data() + 8);
    UInt32 bits = sGet16(format.data() + 14);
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
    if (tag == 0xFFFE) {
        if (format.size() < 40)
            return false;
        bool isFloat = std::memcmp(format.data() + 24, sGetFloatSubFormat().mBytes, 16) == 0;
        if (!isFloat && (std::memcmp(format.data() + 24, sGetPCMSubFormat().mBytes, 16) != 0))
            return false;
        UInt32 validBits = sGet16(format.data() + 18);
        if ((validBits == 0) || (validBits > 32) || (validBits > bits))
            return false;
        UInt16 channelMap = sGetChannelMapForMask(sGet32(format.data() + 20));
        // A mask of another channel count than the chunk's is not believed.
        if ((channelMap & 0xFF) == channelCount)
            channels = channelMap;
        tag = isFloat ? 3 : 1;
    }
    switch (tag) {
        case 1:
            // The layout follows the container: 20 bits in 24 are read as 24, a depth of 12 as 16.
            bits = (bits + 7) / 8 * 8;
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
            bits = 16;
            isBigEndian = true;
            break;
        case 0x11:
            codecID = CDVIIntelIMAADPCMAudioCodec::kCodecID;
            bits = 16;
            break;
        case 0x31:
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
    track.setOffsetBinary((codecID == 'NONE') && (bits == 8));
    UInt64 bitRate = (UInt64) bytesPerSecond * 8;
    track.setBitRate((UInt32) ((bitRate != 0) ? bitRate : (UInt64) sampleRate * channelCount * bits));

    return true;
}

// MARK: Markup

CTimeInfo sSamples(UInt64 count, Float32 sampleRate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, sampleRate);
}

void sReadR64M(const SBytes& body, Float32 sampleRate, CMediaFileMetadata& markup)
{
    for (size_t position = 0; position + 320 <= body.size(); position += 320) {
        const UInt8* entry = body.data() + position;
        UInt32 flags = sGet32(entry);
        if ((flags & 1) == 0)
            continue;
        const UInt8* label = entry + 28;
        size_t length = std::find(label, label + 256, 0) - label;
        auto marker = new CMarker;
        marker->mName = ((flags & 8) != 0) ? sGetText(label, length) :
                                             CString((const char*) label, (SInt32) length, CString::kEncodingASCII);
        marker->mTime = sSamples(sGet64(entry + 4), sampleRate);
        markup.addMarker(marker);
    }
}

void sReadWave64Markers(const SBytes& body, Float32 sampleRate, CMediaFileMetadata& markup)
{
    if (body.size() < 4)
        return;
    for (size_t position = 4; position + 32 <= body.size();) {
        const UInt8* entry = body.data() + position;
        UInt64 nameLength = sGet32(entry + 24);
        if (position + 32 + nameLength > body.size())
            break;
        CString name = sGetText(entry + 32, nameLength);
        UInt64 start = sGet64(entry + 8);
        UInt64 length = sGet64(entry + 16);
        if (length != 0) {
            auto region = new CRegion;
            region->mName = name;
            region->mStartTime = sSamples(start, sampleRate);
            region->mDuration = sSamples(length, sampleRate);
            markup.addRegion(region);
        } else {
            auto marker = new CMarker;
            marker->mName = name;
            marker->mTime = sSamples(start, sampleRate);
            markup.addMarker(marker);
        }
        position += 32 + nameLength;
    }
}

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
                auto region = new CRegion;
                region->mName = label.mText;
                region->mStartTime = sSamples(cue.mSampleOffset, sampleRate);
                region->mDuration = sSamples(label.mSampleLength, sampleRate);
                markup.addRegion(region);
            } else {
                auto marker = new CMarker;
                marker->mName = label.mText;
                marker->mTime = sSamples(cue.mSampleOffset, sampleRate);
                markup.addMarker(marker);
            }
            isDone = true;
            break;
        }
        if (isDone)
            continue;
        for (const SLabel& label : parse.mLabels) {
            if (!label.mIsText && (label.mCueID == cue.mID)) {
                auto marker = new CMarker;
                marker->mName = label.mText;
                marker->mTime = sSamples(cue.mSampleOffset, sampleRate);
                markup.addMarker(marker);
                break;
            }
        }
    }
}

bool sIsReadableCodec(UInt32 codecID)
{
    return (codecID == 'NONE') || (codecID == 'alaw') || (codecID == 'fl32') ||
           (codecID == CDVIIntelIMAADPCMAudioCodec::kCodecID) || (codecID == 'ulaw');
}

}

// MARK: Internals

struct CWAVEMediaFileInternals {
    SMediaFileDataRange mDataRange{nullptr, 0, 0, 0, UINT64_MAX, nullptr};
    SBytes mFormat;
    CWAVEMediaFileSettings mSettings;
    UInt32 mFormatChunkSize = 0;
    UInt64 mAlignmentBlockPosition = 0;
    UInt64 mReservedDataHeaderPosition = 0;
    UInt64 mDataHeaderPosition = 0;
    UInt64 mWrittenDataSize = 0;
    SError mWriteError = kNoError;
};

CWAVEMediaFile::CWAVEMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CWAVEMediaFileInternals)
{
    mInternals->mDataRange.mFile = this;
    mInternals->mDataRange.mCodecData = &mInternals->mFormat;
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
    bytes.logRepairsAs("WAVE Media File");
    SWAVEParse parse;
    bool isRead = sWalkChunks(bytes, parse);
    if (!isRead || parse.mFormat.empty() || !parse.mHasData || (parse.mDataSize == 0))
        return false;
    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    if (!sReadFormat(parse, track)) {
        info.removeAllTrackMediaInfos();
        return false;
    }

    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(track.getCodecTypeID()));
    SMediaFileDataRange range{&reader, parse.mDataStart, parse.mDataSize, 0, UINT64_MAX, &parse.mFormat};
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
        TOptional<UInt64> count;
        if (parse.mFactCount.hasValue())
            count.setValue(*parse.mFactCount);
        if ((parse.mForm == 'RF64') && (parse.mDS64SampleCount != 0))
            count.setValue(parse.mDS64SampleCount);
        if (count.hasValue() && (*count < track.getDuration().getSampleCount()))
            track.getDuration() = sSamples(*count, sampleRate);
    }

    for (std::unique_ptr<CLoop>& loop : parse.mLoops) {
        loop->mStartTime.setSampleRate(sampleRate);
        loop->mDuration.setSampleRate(sampleRate);
        markup.addLoop(loop.release());
    }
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
    UInt32 form = getFileMediaInfo().getFileTypeID();
    if ((form != 'WAVE') && (form != 'BWF ') && (form != 'RF64') && (form != 'BRF+') && (form != 'WV64') &&
        (form != 'BW64'))
        return kParameterError;
    SError error = open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;

    CMediaFileBytes bytes(*this);
    SWAVEParse parse;
    if (!sWalkChunks(bytes, parse) || !parse.mHasData)
        return kMediaFileCouldNotReadAudioTrackError;
    mInternals->mFormat = parse.mFormat;
    mInternals->mDataRange.mStart = parse.mDataStart;
    mInternals->mDataRange.mSize = parse.mDataSize;

    return CMediaFile::prepareForRead();
}

SError CWAVEMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mDataRange.getCallbacks());
}

// MARK: Writing

namespace {

// ID, little-endian size, body and a pad byte after an odd body.
SBytes sMakeChunk(UInt32 code, const SBytes& body)
{
    SBytes chunk;
    sPutCode(chunk, code);
    sPut(chunk, body.size(), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    if ((body.size() & 1) != 0)
        chunk.push_back(0);
    return chunk;
}

// GUID, UInt64 size with the header, body, zero bytes to a multiple of 8.
SBytes sMakeWave64Chunk(UInt32 code, const SBytes& body)
{
    SBytes chunk;
    sPutBytes(chunk, sGetGUID(code).mBytes, 16);
    sPut(chunk, body.size() + 24, 8);
    chunk.insert(chunk.end(), body.begin(), body.end());
    chunk.resize((chunk.size() + 7) / 8 * 8, 0);
    return chunk;
}

SBytes sMakeFormatBody(const CAudioTrackMediaInfo& track, bool isExtensible, UInt32 mask)
{
    UInt32 codecID = track.getCodecTypeID();
    UInt32 channelCount = track.getChannelCount();
    UInt32 sampleRate = (UInt32) (track.getSampleRate(false) + 0.5f);
    UInt32 bits = track.getBitDepth();
    SBytes body;
    if (codecID == 'NONE') {
        bool isExtensibleChunk = isExtensible && (mask != 0);
        sPut(body, isExtensibleChunk ? 0xFFFE : 1, 2);
        sPut(body, channelCount, 2);
        sPut(body, sampleRate, 4);
        sPut(body, (UInt64) channelCount * bits * sampleRate / 8, 4);
        sPut(body, (bits / 8) * channelCount, 2);
        sPut(body, bits, 2);
        sPut(body, isExtensibleChunk ? 22 : 0, 2);
        if (isExtensibleChunk) {
            sPut(body, bits, 2);
            sPut(body, mask, 4);
            sPutBytes(body, sGetPCMSubFormat().mBytes, 16);
        }
    } else if ((codecID == 'alaw') || (codecID == 'ulaw')) {
        sPut(body, (codecID == 'alaw') ? 6 : 7, 2);
        sPut(body, channelCount, 2);
        sPut(body, sampleRate, 4);
        sPut(body, (UInt64) channelCount * sampleRate, 4);
        sPut(body, channelCount, 2);
        sPut(body, 8, 2);
        sPut(body, 0, 2);
    } else if (codecID == CDVIIntelIMAADPCMAudioCodec::kCodecID) {
        UInt32 blockAlign = CDVIIntelIMAADPCMAudioCodec::sGetBytesPerBlock((UInt16) channelCount);
        UInt32 framesPerBlock = CDVIIntelIMAADPCMAudioCodec::sGetFramesPerBlock();
        sPut(body, 0x11, 2);
        sPut(body, channelCount, 2);
        sPut(body, sampleRate, 4);
        // Block headers included: other programs take durations from this rate.
        sPut(body, (UInt64) sampleRate * blockAlign / framesPerBlock, 4);
        sPut(body, blockAlign, 2);
        sPut(body, 4, 2);
        sPut(body, 2, 2);
        sPut(body, framesPerBlock, 2);
    }
    return body;
}

UInt64 sSampleCountAt(const CTimeInfo& time, Float32 sampleRate)
{
    CTimeInfo copy = time;
    copy.setSampleRate(sampleRate);
    return copy.getSampleCount();
}

SBytes sMakeSMPLBody(const TPtrArray<CLoop*>& loops, Float32 sampleRate)
{
    SBytes body(28, 0);
    sPut(body, loops.getCount(), 4);
    sPut(body, 0, 4);
    for (UInt32 index = 0; index < loops.getCount(); index++) {
        const CLoop& loop = *loops.getItemAt(index);
        // Frames, as every sampler reads them, and the end as the last frame's successor.
        UInt64 start = sSampleCountAt(loop.mStartTime, sampleRate);
        UInt64 end = start + sSampleCountAt(loop.mDuration, sampleRate);
        UInt32 type = (loop.mType == CLoop::kTypeBackward) ? 2 : (loop.mType == CLoop::kTypeForwardBackward) ? 1 : 0;
        sPut(body, index + 1, 4);
        sPut(body, type, 4);
        sPut(body, start, 4);
        sPut(body, end, 4);
        sPut(body, 0, 4);
        sPut(body, loop.mPlayCount, 4);
    }
    return body;
}

SBytes sMakeCueChunks(const TPtrArray<CMarker*>& markers, Float32 sampleRate)
{
    SBytes cue;
    sPut(cue, markers.getCount(), 4);
    SBytes list;
    sPutCode(list, 'adtl');
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        const CMarker& marker = *markers.getItemAt(index);
        sPut(cue, index + 1, 4);
        sPut(cue, 0, 4);
        sPutCode(cue, 'data');
        sPut(cue, 0, 8);
        sPut(cue, sSampleCountAt(marker.mTime, sampleRate), 4);
        SBytes label;
        sPut(label, index + 1, 4);
        SBytes name = sGetUTF8(marker.mName);
        label.insert(label.end(), name.begin(), name.end());
        label.push_back(0);
        // Only an odd record is padded.
        SBytes record = sMakeChunk('labl', label);
        list.insert(list.end(), record.begin(), record.end());
    }
    SBytes chunks = sMakeChunk('cue ', cue);
    SBytes listChunk = sMakeChunk('LIST', list);
    chunks.insert(chunks.end(), listChunk.begin(), listChunk.end());
    return chunks;
}

SBytes sMakeR64MBody(const TPtrArray<CMarker*>& markers, Float32 sampleRate)
{
    SBytes body;
    for (UInt32 index = 0; index < markers.getCount(); index++) {
        const CMarker& marker = *markers.getItemAt(index);
        sPut(body, 9, 4);
        sPut(body, sSampleCountAt(marker.mTime, sampleRate), 8);
        sPut(body, 0, 16);
        SBytes label = sGetUTF8(marker.mName);
        label.resize(256, 0);
        label[255] = 0;
        body.insert(body.end(), label.begin(), label.end());
        body.resize(body.size() + 36, 0);
    }
    return body;
}

// Empty when no value is set.
SBytes sMakeINFOBody(const CMetadataValueProvider& metadata)
{
    SBytes body;
    sPutCode(body, 'INFO');
    for (const CMetadataItem* item : sGetINFOItems()) {
        UInt32 id = item->getItemID();
        CString text = metadata.getString(id);
        if (text.isEmpty())
            continue;
        SBytes value = sGetUTF8(text);
        value.push_back(0);
        SBytes chunk = sMakeChunk(id, value);
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    return (body.size() > 4) ? body : SBytes();
}

SBytes sMakeWave64MarkerBody(const CMediaFileMetadata& markup, Float32 sampleRate)
{
    const TPtrArray<CRegion*>& regions = markup.getRegions();
    const TPtrArray<CMarker*>& markers = markup.getMarkers();
    SBytes body;
    sPut(body, regions.getCount() + markers.getCount(), 4);
    auto addEntry = [&](UInt32 index, const CTimeInfo& start, UInt64 duration, const CString& name) {
        SBytes nameBytes = sGetUTF8(name);
        sPut(body, index, 4);
        sPut(body, 0, 4);
        sPut(body, sSampleCountAt(start, sampleRate), 8);
        sPut(body, duration, 8);
        sPut(body, nameBytes.size(), 4);
        sPut(body, 0, 4);
        body.insert(body.end(), nameBytes.begin(), nameBytes.end());
    };
    for (UInt32 index = 0; index < regions.getCount(); index++) {
        const CRegion& region = *regions.getItemAt(index);
        addEntry(index, region.mStartTime, sSampleCountAt(region.mDuration, sampleRate), region.mName);
    }
    for (UInt32 index = 0; index < markers.getCount(); index++)
        addEntry(index, markers.getItemAt(index)->mTime, 0, markers.getItemAt(index)->mName);
    return body;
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
    bool isWave64 = internals.mSettings.mLargeFileFormat == 'WV64';

    UInt32 mask = 0;
    if (track.getChannelCount() == 6) {
        // Six channels keep the 5.1 order of the mask, whatever the asset's: the pipeline reorders into it.
        getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->setChannels(0x0106);
        mask = sGetMaskForChannelMap(0x0106);
    } else if ((getMediaAsset() != nullptr) &&
               (track.getChannelCount() == getMediaAsset()->getAudioChannelCount(-1)))
        mask = sGetMaskForChannelMap(getMediaAsset()->getAudioChannelMap(-1));
    SBytes format = sMakeFormatBody(track, internals.mSettings.mIsExtensible, mask);
    if (format.empty()) {
        CLogServices::logErrorText(CString("WAVE Media File - Unsupported codec type ") +
                                   CString(track.getCodecTypeID(), CString::EOSTypeForm::kUnquoted));
        return kWAVECodecNotSupportedError;
    }
    internals.mFormat = format;
    internals.mFormatChunkSize = (UInt32) format.size();

    SBytes header;
    sPutCode(header, 'RIFF');
    sPut(header, 4, 4);
    sPutCode(header, 'WAVE');
    SBytes junk = sMakeChunk('JUNK', SBytes(isWave64 ? 36 : 28, 0));
    header.insert(header.end(), junk.begin(), junk.end());
    SBytes formatChunk = sMakeChunk('fmt ', format);
    header.insert(header.end(), formatChunk.begin(), formatChunk.end());
    if (isWave64) {
        // Wave64 chunks start at multiples of 8: room for a junk chunk of 8 zero bytes behind the format.
        UInt32 unaligned = (UInt32) ((8 - (format.size() % 8)) % 8);
        if (unaligned != 0) {
            internals.mAlignmentBlockPosition = header.size() + unaligned - (format.size() & 1);
            SBytes alignment = sMakeChunk('JUNK', SBytes(unaligned + 24 - (format.size() & 1), 0));
            header.insert(header.end(), alignment.begin(), alignment.end());
        }
    }
    internals.mReservedDataHeaderPosition = header.size();
    if (isWave64) {
        SBytes reserved = sMakeChunk('JUNK', SBytes(8, 0));
        header.insert(header.end(), reserved.begin(), reserved.end());
    }
    internals.mDataHeaderPosition = header.size();
    sPutCode(header, 'data');
    sPut(header, 0, 4);
    error = write(header.data(), header.size());
    if (error != kNoError)
        return error;

    getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration() = sSamples(0, track.getSampleRate(false));

    return CMediaFile::prepareForWrite();
}

SError CWAVEMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    return prepareCountedEncodingForWrite(track, codec, mInternals->mWrittenDataSize);
}

SError CWAVEMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return encodeAndUpdateOverview(codec, audioData);
}

SError CWAVEMediaFile::addDataHoleForTesting(UInt64 byteCount)
{
    SError error = setPos(CFileX::kPositionFromCurrent, byteCount);
    if (error == kNoError)
        mInternals->mWrittenDataSize += byteCount;
    return error;
}

SError CWAVEMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    SError error = codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
    if ((error != kNoError) || ((mInternals->mWrittenDataSize & 1) == 0))
        return error;
    UInt8 pad = 0;
    return write(&pad, 1);
}

SError CWAVEMediaFile::completeWriting(UInt32& nameIndex)
{
    SError error = CMediaFile::completeWriting(nameIndex);
    if (error != kNoError)
        return error;

    CWAVEMediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    Float32 sampleRate = track.getSampleRate(false);
    UInt64 frameCount = track.getDuration().getSampleCount();
    UInt64 dataSize = internals.mWrittenDataSize;
    if (frameCount != 0)
        track.setBitRate((UInt32) (sampleRate * ((Float64) dataSize * 8 / frameCount)));
    bool isPCM = track.getCodecTypeID() == 'NONE';
    bool hasMarkup = isPCM && ((getWriteOptions() & kWriteOptionMarkup) != 0) && (getMediaAsset() != nullptr);
    const CMediaFileMetadata* markup = hasMarkup ? &getMediaAsset()->getMediaFileMetadata() : nullptr;

    CMetadataObject noMetadata;
    const CMetadataValueProvider& metadata = (getMetadata() != nullptr) ? *getMetadata() : noMetadata;
    Float32 sourceSampleRate = (getMediaAsset() != nullptr) ? getMediaAsset()->getAudioSampleRate(-1) : 0.0f;
    // Each built once: identifiers and references count up.
    CMediaFileMetadataChunks builder(false);
    SBytes broadcastExtension;
    if (getFileMediaInfo().getFileTypeID() == 'BWF ')
        broadcastExtension = builder.makeBroadcastExtensionBody(metadata, sourceSampleRate, sampleRate);
    std::vector<std::pair<UInt32, SBytes>> markupChunks;
    if (markup != nullptr) {
        for (UInt32 code : {'umid', 'minf', 'ovwf', 'regn', 'omfi', 'anno'}) {
            SBytes body = builder.makeMarkupBody(code, metadata, *markup, true, sourceSampleRate, track);
            if (!body.empty())
                markupChunks.emplace_back(code, std::move(body));
        }
    }
    SBytes id3Tag;
    if (((getWriteOptions() & kWriteOptionMetadata) != 0) && (getMetadata() != nullptr)) {
        CData tag = (internals.mSettings.mID3TagVersionIndex != 0) ? sCreateID3v23TagData(metadata) :
                                                                      sCreateID3v22TagData(metadata);
        const UInt8* bytes = static_cast<const UInt8*>(tag.getBytePtr());
        id3Tag.assign(bytes, bytes + tag.getSize());
    }

    // The chunks of each form after the data; the RIFF form is chosen only when its size cannot wrap.
    auto trailingChunks = [&](UInt32 form) {
        SBytes chunks;
        auto append = [&](const SBytes& chunk) { chunks.insert(chunks.end(), chunk.begin(), chunk.end()); };
        if (!isPCM) {
            SBytes fact;
            sPut(fact, (form == 'WAVE') ? std::min<UInt64>(frameCount, 0xFFFFFFFF) : frameCount,
                 (form == 'WV64') ? 8 : 4);
            if (form == 'RF64')
                fact = SBytes(4, 0xFF);
            append((form == 'WV64') ? sMakeWave64Chunk('fact', fact) : sMakeChunk('fact', fact));
        }
        if (!broadcastExtension.empty())
            append((form == 'WV64') ? sMakeWave64Chunk('bext', broadcastExtension) :
                                      sMakeChunk('bext', broadcastExtension));
        if ((markup != nullptr) && (form == 'WV64')) {
            if (!markup->getRegions().isEmpty() || !markup->getMarkers().isEmpty())
                append(sMakeWave64Chunk(kWave64MarkerCode, sMakeWave64MarkerBody(*markup, sampleRate)));
        } else if (markup != nullptr) {
            for (const auto& [code, body] : markupChunks)
                append(sMakeChunk(code, body));
            if (!markup->getLoops().isEmpty())
                append(sMakeChunk('smpl', sMakeSMPLBody(markup->getLoops(), sampleRate)));
            if (!markup->getMarkers().isEmpty())
                append((form == 'WAVE') ? sMakeCueChunks(markup->getMarkers(), sampleRate) :
                                          sMakeChunk('r64m', sMakeR64MBody(markup->getMarkers(), sampleRate)));
        }
        SBytes info = (((getWriteOptions() & kWriteOptionMetadata) != 0) && (getMetadata() != nullptr)) ?
                              sMakeINFOBody(*getMetadata()) : SBytes();
        if (!id3Tag.empty() && (form != 'WV64'))
            append(sMakeChunk('ID3 ', id3Tag));
        if (!info.empty())
            append((form == 'WV64') ? sMakeWave64Chunk('LIST', info) : sMakeChunk('LIST', info));
        return chunks;
    };

    UInt64 dataEnd = getPos();
    UInt32 form = 'WAVE';
    SBytes chunks = trailingChunks(form);
    if ((dataSize > kLargeDataSize) || (dataEnd + chunks.size() - 8 > 0xFFFFFFFFULL)) {
        form = internals.mSettings.mLargeFileFormat;
        if ((form == 'WV64') && (internals.mSettings.mExtensionIndex != CWAVEMediaFileSettings::kExtensionCustom))
            nameIndex = 1;
        chunks = trailingChunks(form);
    }
    if ((form == 'WV64') && ((dataEnd % 8) != 0)) {
        // Chunks after the data start at multiples of 8.
        SBytes pad(8 - (dataEnd % 8), 0);
        chunks.insert(chunks.begin(), pad.begin(), pad.end());
    }
    error = chunks.empty() ? kNoError : write(chunks.data(), chunks.size());
    if (error != kNoError)
        return error;

    UInt64 fileSize = getPos();
    auto patch = [&](UInt64 position, const SBytes& bytes) {
        SError patchError = setPos(CFileX::kPositionFromStart, position);
        return (patchError != kNoError) ? patchError : write(bytes.data(), bytes.size());
    };
    SBytes bytes;
    if (form == 'WAVE') {
        sPut(bytes, fileSize - 8, 4);
        error = patch(4, bytes);
        bytes.clear();
        sPutCode(bytes, 'data');
        sPut(bytes, dataSize, 4);
        error = (error != kNoError) ? error : patch(internals.mDataHeaderPosition, bytes);
    } else if (form == 'RF64') {
        sPutCode(bytes, 'RF64');
        sPut(bytes, 0xFFFFFFFF, 4);
        sPutCode(bytes, 'WAVE');
        sPutCode(bytes, 'ds64');
        sPut(bytes, 28, 4);
        sPut(bytes, fileSize - 8, 8);
        sPut(bytes, dataSize, 8);
        sPut(bytes, frameCount, 8);
        sPut(bytes, 0, 4);
        error = patch(0, bytes);
        bytes.clear();
        sPutCode(bytes, 'data');
        sPut(bytes, 0xFFFFFFFF, 4);
        error = (error != kNoError) ? error : patch(internals.mDataHeaderPosition, bytes);
    } else if (form == 'WV64') {
        sPutBytes(bytes, sGetGUID('RIFF').mBytes, 16);
        sPut(bytes, fileSize, 8);
        sPutBytes(bytes, sGetGUID('WAVE').mBytes, 16);
        sPutBytes(bytes, sGetGUID('fmt ').mBytes, 16);
        sPut(bytes, internals.mFormatChunkSize + 24, 8);
        error = patch(0, bytes);
        if ((error == kNoError) && (internals.mAlignmentBlockPosition != 0)) {
            bytes.clear();
            sPutBytes(bytes, sGetGUID('JUNK').mBytes, 16);
            sPut(bytes, 32, 8);
            sPut(bytes, 0, 8);
            error = patch(internals.mAlignmentBlockPosition, bytes);
        }
        bytes.clear();
        sPutBytes(bytes, sGetGUID('data').mBytes, 16);
        sPut(bytes, dataSize + 24, 8);
        error = (error != kNoError) ? error : patch(internals.mReservedDataHeaderPosition, bytes);
    }
    if (error != kNoError)
        return error;

    return close();
}

// MARK: Registration

namespace {

CMediaFile* sCreateForRead(const CFileX& file, const CFileMediaInfo& info)
{
    if ((info.getAudioTrackMediaInfoCount() == 0) ||
        !sIsReadableCodec(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()))
        return nullptr;
    auto mediaFile = new CWAVEMediaFile(file, info);
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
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
    if ((codecID != 'NONE') && (codecID != 'alaw') && (codecID != 'ulaw') &&
        (codecID != CDVIIntelIMAADPCMAudioCodec::kCodecID))
        return nullptr;
    auto mediaFile = new CWAVEMediaFile(file, info);
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    bool isEightBit = track.getBitDepth() == 8;
    track.setBigEndian((codecID != 'NONE') || isEightBit);
    if (codecID == 'NONE')
        track.setOffsetBinary(isEightBit);
    return mediaFile;
}

void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    TArray<CString> names = CWAVEMediaFileSettings(fileSettings).getExtensions();
    for (UInt32 index = 0; index < names.getCount(); index++)
        extensions.add(new CString(names[index]));
}

void sAddCodecs(CMediaFileWriteInfo* writeInfo)
{
    writeInfo->mCanForceSampleRate = true;
    CAudioCodecEncodingSettings* pcm = CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
    if (pcm != nullptr) {
        pcm->mAllowsUnchangedSampleRate = true;
        pcm->mAllowsOtherSampleRates = true;
        pcm->mAllowsPullUpPullDownSampleRates = true;
        pcm->mAllowsExtendedSampleRates = true;
        pcm->mAllowsUnchangedBits = true;
        pcm->mAllowsUnchangedChannels = true;
        CAudioCodec::addStandardSampleRates(*pcm, true);
        CAudioCodec::addStandardBits(*pcm);
        CAudioCodec::addMonoStereoChannelMaps(*pcm);
        for (UInt16 channelMap : {0x0102, 0x0202, 3, 0x0203, 0x0403, 4, 0x0104, 0x0204, 0x0504, 0x0604, 5, 0x0105,
                                  0x0205, 0x0505, 6, 0x0106, 7, 0x0107, 8, 0x0108, 9, 10})
            CAudioCodec::addChannelMap(*pcm, channelMap);
    }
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
    const std::pair<UInt32, const char*> kReadTypes[] = {{'WAVE', "WAVE"},   {'BWF ', "Broadcast WAVE"},
                                                         {'RF64', "RF64"},   {'BRF+', "Broadcast RF64"},
                                                         {'WV64', "WAVE64"}, {'BW64', "Broadcast WAVE64"}};
    for (const auto& [typeID, name] : kReadTypes)
        CMediaFileRegistry::registerReadMediaFile(typeID, CString(name), sCreateForRead);
    sAddCodecs(CMediaFileRegistry::registerWriteMediaFile('WAVE', CString("WAVE"), sGetExtensions, sCreateForWrite,
                                                          nullptr));
    sAddCodecs(CMediaFileRegistry::registerWriteMediaFile('BWF ', CString("Broadcast WAVE"), sGetExtensions,
                                                          sCreateForWrite, nullptr));
    sRegisterWAVEInfoMetadata();
}

const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('WAVE', sRegister, nullptr), true);

}
