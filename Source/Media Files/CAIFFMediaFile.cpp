#include "CAIFFMediaFile.h"

#include "CAIFFMediaFileSettings.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadataChunks.h"
#include "CMediaFileRegistry.h"
#include "CMetadataObject.h"
#include "ID3Tag.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;

constexpr UInt64 kMaximumWholeChunkSize = 16 * 1024 * 1024;
constexpr UInt32 kAIFCVersion1 = 0xA2805140;
constexpr UInt32 kMarkerNameMaximumLength = 252;

std::atomic<CAIFFMediaFile::DefaultMarkerNameProc> sDefaultMarkerNameProc{nullptr};

// MARK: Bytes

// Big-endian numbers; bytes past the eighth are zero.
UInt32 sGet(const UInt8* bytes, UInt32 byteCount)
{
    return (UInt32) CMediaFileBytes::getBigEndian(bytes, byteCount);
}

void sPut(SBytes& bytes, UInt64 value, UInt32 byteCount)
{
    for (SInt32 index = (SInt32) byteCount - 1; index >= 0; index--)
        bytes.push_back((index < 8) ? (UInt8) (value >> (8 * index)) : 0);
}

// ID, big-endian size, body and a pad byte after an odd body.
SBytes sMakeChunk(UInt32 code, const SBytes& body)
{
    SBytes chunk;
    sPut(chunk, code, 4);
    sPut(chunk, body.size(), 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    if ((body.size() & 1) != 0)
        chunk.push_back(0);
    return chunk;
}

CTimeInfo sSamples(UInt64 count, Float32 sampleRate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, sampleRate);
}

UInt64 sSampleCountAt(const CTimeInfo& time, Float32 sampleRate)
{
    CTimeInfo copy = time;
    copy.setSampleRate(sampleRate);
    return copy.getSampleCount();
}

// MARK: Sample rates

// The 80-bit extended number read whole, so that rates stored with a fraction keep it; outside 1 Hz to
// 4,294,967,295 Hz (crafted exponents among them) the file is refused.
bool sReadSampleRate(const UInt8* bytes, Float32& sampleRate)
{
    UInt32 exponent = sGet(bytes, 2);
    UInt64 mantissa = ((UInt64) sGet(bytes + 2, 4) << 32) | sGet(bytes + 6, 4);
    Float64 rate = std::ldexp((Float64) mantissa, (int) exponent - 16446);
    if (!(rate >= 1.0) || (rate > 4294967295.0))
        return false;
    sampleRate = (Float32) rate;
    return true;
}

// Normalised (top mantissa bit set), so that every reader sees the rate: rates from 32768 Hz keep their 16-bit
// head, lower ones are shifted up into it.
void sPutSampleRate(SBytes& bytes, Float64 sampleRate)
{
    Float64 rate = sampleRate + 0.5;
    UInt32 exponent = 16398;
    while (rate > 65535.0) {
        rate /= 2.0;
        exponent++;
    }
    UInt32 head = (UInt32) rate;
    while ((head != 0) && (head < 0x8000)) {
        head <<= 1;
        exponent--;
    }
    sPut(bytes, exponent, 2);
    sPut(bytes, head, 2);
    sPut(bytes, 0, 6);
}

// MARK: Channel layouts

constexpr UInt32 kLayoutTagUseChannelDescriptions = 0;
constexpr UInt32 kLayoutTagUseChannelBitmap = 0x10000;
constexpr UInt32 kLayoutTagDiscreteInOrder = 147;
constexpr UInt32 kLayoutTagUnknown = 0xFFFF;

struct SChannelLayout {
    UInt16 mChannelMap;
    // 0: given by the descriptions.
    UInt32 mTagNumber;
};

constexpr SChannelLayout kChannelLayouts[] = {
    {0x0001, 100}, {0x0002, 101}, {0x0102, 149}, {0x0103, 133}, {0x0104, 134}, {0x0105, 135}, {0x0106, 121},
    {0x0107, 125}, {0x0108, 126}, {0x0202, 0},   {0x0203, 113}, {0x0204, 136}, {0x0205, 137}, {0x0206, 122},
    {0x0207, 142}, {0x0208, 127}, {0x0302, 103}, {0x0303, 114}, {0x0304, 152}, {0x0305, 138}, {0x0306, 123},
    {0x0307, 0},   {0x0308, 128}, {0x0403, 131}, {0x0404, 153}, {0x0405, 154}, {0x0406, 124}, {0x0407, 140},
    {0x0408, 129}, {0x0503, 150}, {0x0504, 108}, {0x0505, 117}, {0x0506, 110}, {0x0507, 143}, {0x0508, 130},
    {0x0604, 115}, {0x0605, 109}, {0x0606, 141}, {0x0607, 148}, {0x0608, 0},   {0x0704, 116}, {0x0705, 119},
    {0x0708, 111}, {0x0804, 151}, {0x0805, 120}, {0x0808, 144},
};

// Further tags read as a code written with another tag.
constexpr SChannelLayout kChannelLayoutAliases[] = {{0x0002, 102}, {0x0504, 132}, {0x0506, 139}, {0x0605, 118}};

const std::map<UInt16, std::vector<UInt32>>& sGetDescriptionLayouts()
{
    static const std::map<UInt16, std::vector<UInt32>> sLayouts = {
        {0x0202, {5, 6}}, {0x0307, {1, 3, 2, 5, 9, 6, 4}}, {0x0608, {1, 7, 3, 8, 2, 5, 6, 4}}};
    return sLayouts;
}

// Empty for a code without a layout.
SBytes sMakeChannelLayout(UInt16 channelMap)
{
    SBytes layout;
    for (const SChannelLayout& entry : kChannelLayouts) {
        if (entry.mChannelMap != channelMap)
            continue;
        if (entry.mTagNumber != 0) {
            sPut(layout, (entry.mTagNumber << 16) | (channelMap & 0xFF), 4);
            sPut(layout, 0, 8);
            layout.resize(32, 0);
            return layout;
        }
        const std::vector<UInt32>& labels = sGetDescriptionLayouts().at(channelMap);
        sPut(layout, kLayoutTagUseChannelDescriptions, 4);
        sPut(layout, 0, 4);
        sPut(layout, labels.size(), 4);
        for (UInt32 label : labels) {
            sPut(layout, label, 4);
            sPut(layout, 0, 16);
        }
        return layout;
    }
    return layout;
}

// 0 for no layout we know.
UInt16 sReadChannelLayout(const SBytes& body)
{
    if (body.size() < 32)
        return 0;
    UInt32 tag = sGet(body.data(), 4);
    if (tag == kLayoutTagUseChannelDescriptions) {
        UInt64 count = std::min<UInt64>(sGet(body.data() + 8, 4), (body.size() - 12) / 20);
        std::vector<UInt32> labels;
        for (UInt64 index = 0; index < count; index++)
            labels.push_back(sGet(body.data() + 12 + (20 * index), 4));
        for (const auto& [channelMap, layoutLabels] : sGetDescriptionLayouts())
            if (labels == layoutLabels)
                return channelMap;
        return 0;
    }
    if (tag == kLayoutTagUseChannelBitmap)
        return 0;
    UInt32 number = tag >> 16;
    if ((number == kLayoutTagDiscreteInOrder) || (number == kLayoutTagUnknown))
        return (UInt16) (tag & 0xFF);
    for (const auto& table : {std::begin(kChannelLayouts), std::begin(kChannelLayoutAliases)}) {
        const SChannelLayout* end = (table == std::begin(kChannelLayouts)) ? std::end(kChannelLayouts) :
                                                                             std::end(kChannelLayoutAliases);
        for (const SChannelLayout* entry = table; entry != end; entry++)
            if ((entry->mTagNumber != 0) && (entry->mTagNumber == number))
                return entry->mChannelMap;
    }
    return 0;
}

// MARK: Reading files

// What the chunk walk collects.
struct SAIFFParse {
    SBytes mCommon;
    SBytes mChannelLayout;
    SBytes mCodecData;
    SBytes mMarkers;
    SBytes mInstrument;
    bool mHasCommon = false;
    bool mHasData = false;
    UInt64 mDataStart = 0;
    UInt64 mDataSize = 0;
    CMediaFileMetadataChunks mMetadataChunks{true};
};

// The chunks read whole; the others are handled by position.
bool sIsReadWhole(UInt32 code)
{
    return (code == 'COMM') || (code == 'CHAN') || (code == 'FVER') || (code == 'wave') || (code == 'MARK') ||
           (code == 'INST') || CMediaFileMetadataChunks::isMetadataChunk(code);
}

bool sIsSkippedSilently(UInt32 code)
{
    // Chunks with nothing for us.
    static const UInt32 kCodes[] = {'APPL', 'FLLR', 'elm1', 'elmo', 'ovwf'};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// False refuses the file.
bool sHandleChunk(UInt32 code, SBytes& body, UInt64 bodyStart, SAIFFParse& parse)
{
    switch (code) {
        case 'COMM':
            parse.mCommon.swap(body);
            parse.mHasCommon = true;
            return parse.mCommon.size() >= 18;
        case 'FVER':
            return (body.size() >= 4) && (sGet(body.data(), 4) == kAIFCVersion1);
        case 'CHAN':
            parse.mChannelLayout.swap(body);
            return true;
        case 'wave':
            parse.mCodecData.swap(body);
            return true;
        case 'MARK':
            parse.mMarkers.swap(body);
            return true;
        case 'INST':
            parse.mInstrument.swap(body);
            return true;
        default:
            parse.mMetadataChunks.add(code, body, bodyStart);
            return true;
    }
}

bool sWalkChunks(CMediaFileBytes& bytes, SAIFFParse& parse)
{
    UInt8 header[12];
    if (!bytes.read(0, header, 12) || (sGet(header, 4) != 'FORM') ||
        ((sGet(header + 8, 4) != 'AIFF') && (sGet(header + 8, 4) != 'AIFC')))
        return false;
    UInt64 formSize = sGet(header + 4, 4);
    if (formSize > bytes.getSize() - 8)
        bytes.noteRepairedSize('FORM', formSize, bytes.getSize() - 8);
    UInt64 left = std::min<UInt64>(bytes.getSize() - 12, (formSize >= 4) ? formSize - 4 : 0);
    UInt64 position = 12;
    while (left > 8) {
        UInt8 chunkHeader[8];
        if (!bytes.read(position, chunkHeader, 8))
            return false;
        UInt32 code = sGet(chunkHeader, 4);
        UInt64 sizeFound = sGet(chunkHeader + 4, 4);
        UInt64 size = std::min<UInt64>(sizeFound, left - 8);
        if (size != sizeFound)
            bytes.noteRepairedSize(code, sizeFound, size);
        left -= size + 8;
        UInt64 bodyStart = position + 8;
        if (code == 'SSND') {
            // An offset past the chunk leaves no audio (the length would wrap).
            UInt8 offsets[8];
            if ((size >= 8) && !bytes.read(bodyStart, offsets, 8))
                return false;
            UInt64 offset = (size >= 8) ? sGet(offsets, 4) : 0;
            if ((size >= 8) && (offset <= size - 8)) {
                parse.mHasData = size - 8 - offset > 0;
                parse.mDataStart = bodyStart + 8 + offset;
                parse.mDataSize = size - 8 - offset;
            }
        } else if (sIsReadWhole(code)) {
            if (size > kMaximumWholeChunkSize) {
                CLogServices::logWarningText(CString("AIFF Media File - Chunk too large, skipped: ") +
                                             CString(code, CString::EOSTypeForm::kQuoted));
            } else {
                SBytes body(size);
                if (!bytes.read(bodyStart, body.data(), size) || !sHandleChunk(code, body, bodyStart, parse))
                    return false;
            }
        } else if (!sIsSkippedSilently(code)) {
            CLogServices::logMessage(CString("AIFF Media File - Unknown chunk: ") +
                                     CString(code, CString::EOSTypeForm::kQuoted));
        }
        position = bodyStart + size;
        if ((left > 0) && ((size & 1) != 0)) {
            position++;
            left--;
        }
    }
    return true;
}

// The track from 'COMM'; false refuses the file.
bool sReadCommon(const SBytes& common, CAudioTrackMediaInfo& track)
{
    UInt32 channelCount = sGet(common.data(), 2);
    UInt32 bits = sGet(common.data() + 6, 2) & 0xFF;
    Float32 sampleRate = 0.0f;
    if ((channelCount == 0) || (channelCount > 255) || (bits == 0) || !sReadSampleRate(common.data() + 8, sampleRate))
        return false;
    UInt32 compression = (common.size() < 22) ? 'NONE' : sGet(common.data() + 18, 4);
    UInt32 codecID = compression;
    bool isBigEndian = true;
    switch (compression) {
        case 'NONE':
        case 'twos':
        case 'sowt':
        case 'raw ':
            codecID = 'NONE';
            isBigEndian = compression != 'sowt';
            // Left-justified depths (12, 20 bits) are read as the bytes their samples fill.
            bits = (bits + 7) / 8 * 8;
            if (bits > 32)
                return false;
            break;
        case 'Qclp':
        case 'QDM2':
        case 'alaw':
        case 'ulaw':
        case 'ima4':
            break;
        default:
            return false;
    }
    track.setCodecTypeID(codecID);
    track.setBitDepth((UInt8) bits);
    track.setChannels((UInt16) channelCount);
    track.setSampleRate(sampleRate);
    track.setBigEndian(isBigEndian);
    track.setOffsetBinary(compression == 'raw ');
    return true;
}

// MARK: Markers and loops

// UTF-8 when the bytes are valid UTF-8 (our own files), else MacRoman (other programs').
CString sGetMarkerName(const UInt8* bytes, size_t count)
{
    if (count == 0) {
        CAIFFMediaFile::DefaultMarkerNameProc proc = sDefaultMarkerNameProc.load();
        return (proc != nullptr) ? proc() : CString();
    }
    return CString((const char*) bytes, (SInt32) count,
                   CMediaFileBytes::isValidUTF8(bytes, count) ? CString::kEncodingUTF8 : CString::kEncodingMacRoman);
}

// Marker IDs to positions, for the loops.
std::map<UInt32, UInt32> sReadMarkers(const SBytes& body, Float32 sampleRate, CMediaFileMetadata& markup)
{
    std::map<UInt32, UInt32> positions;
    if (body.size() < 2)
        return positions;
    UInt32 count = sGet(body.data(), 2);
    size_t position = 2;
    for (UInt32 index = 0; index < count; index++) {
        // A marker whose fields or name would pass the chunk ends the walk.
        if ((position + 7 > body.size()) || (position + 7 + body[position + 6] > body.size()))
            break;
        const UInt8* entry = body.data() + position;
        UInt32 nameSize = entry[6];
        UInt32 id = sGet(entry, 2);
        UInt32 samplePosition = sGet(entry + 2, 4);
        positions.emplace(id, samplePosition);
        auto marker = new CMarker;
        marker->mName = sGetMarkerName(entry + 7, nameSize);
        marker->mTime = sSamples(samplePosition, sampleRate);
        markup.addMarker(marker);
        position += (7 + nameSize + 1) & ~(size_t) 1;
    }
    return positions;
}

SInt32 sGetLoopType(UInt32 playMode)
{
    return (playMode == 1) ? CLoop::kTypeForward : (playMode == 2) ? CLoop::kTypeForwardBackward : CLoop::kTypeNone;
}

UInt32 sGetPlayMode(SInt32 loopType)
{
    return (loopType == CLoop::kTypeForward) ? 1 : (loopType == CLoop::kTypeForwardBackward) ? 2 : 0;
}

void sReadLoops(const SBytes& body, const std::map<UInt32, UInt32>& positions, Float32 sampleRate,
                CMediaFileMetadata& markup)
{
    if (body.size() < 20)
        return;
    const char* kNames[] = {"Sustain Loop", "Release Loop"};
    for (UInt32 index = 0; index < 2; index++) {
        const UInt8* fields = body.data() + 8 + (6 * index);
        auto begin = positions.find(sGet(fields + 2, 2));
        auto end = positions.find(sGet(fields + 4, 2));
        UInt32 start = (begin != positions.end()) ? begin->second : 0;
        UInt32 duration = ((end != positions.end()) && (end->second > start)) ? end->second - start : 0;
        auto loop = new CLoop;
        loop->mName = CString(kNames[index]);
        loop->mType = sGetLoopType(sGet(fields, 2));
        loop->mStartTime = sSamples(start, sampleRate);
        loop->mDuration = sSamples(duration, sampleRate);
        loop->mPlayCount = 0;
        markup.addLoop(loop);
    }
}

struct SMarkerEntry {
    CString mName;
    UInt64 mPosition;
};

// The ID (from 1) of the first marker at the position, appending one with the name when there is none.
UInt32 sGetMarkerID(std::vector<SMarkerEntry>& markers, UInt64 position, const CString& name)
{
    for (size_t index = 0; index < markers.size(); index++)
        if (markers[index].mPosition == position)
            return (UInt32) index + 1;
    markers.push_back({name, position});
    return (UInt32) markers.size();
}

// The first two loops; a loop of no type gets play mode 0 and no markers.
SBytes sMakeInstrumentBody(const TPtrArray<CLoop*>& loops, Float32 sampleRate, std::vector<SMarkerEntry>& markers)
{
    SBytes body(8, 0);
    for (UInt32 index = 0; index < 2; index++) {
        const CLoop* loop = (index < loops.getCount()) ? loops.getItemAt(index) : nullptr;
        UInt32 playMode = (loop != nullptr) ? sGetPlayMode(loop->mType) : 0;
        sPut(body, playMode, 2);
        if (playMode == 0) {
            sPut(body, 0, 4);
            continue;
        }
        UInt64 start = sSampleCountAt(loop->mStartTime, sampleRate);
        UInt64 end = start + sSampleCountAt(loop->mDuration, sampleRate);
        sPut(body, sGetMarkerID(markers, start, loop->mName + CString(" Begin")), 2);
        sPut(body, sGetMarkerID(markers, end, loop->mName + CString(" End")), 2);
    }
    return body;
}

// Long names end in "..."; the UTF-8 bytes are cut after the last whole character within 255.
SBytes sMakeMarkerName(const CString& name)
{
    CString text = (name.getLength() >= kMarkerNameMaximumLength) ?
                           name.getSubString(0, kMarkerNameMaximumLength) + CString("...") : name;
    CData data = text.getData(CString::kEncodingUTF8);
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    size_t count = std::min<size_t>(data.getSize(), 255);
    if (count < data.getSize())
        while ((count > 0) && ((bytes[count] & 0xC0) == 0x80))
            count--;
    SBytes result = {(UInt8) count};
    result.insert(result.end(), bytes, bytes + count);
    if ((count & 1) == 0)
        result.push_back(0);
    return result;
}

SBytes sMakeMarkersBody(const std::vector<SMarkerEntry>& markers)
{
    SBytes body;
    sPut(body, markers.size(), 2);
    for (size_t index = 0; index < markers.size(); index++) {
        sPut(body, index + 1, 2);
        sPut(body, markers[index].mPosition, 4);
        SBytes name = sMakeMarkerName(markers[index].mName);
        body.insert(body.end(), name.begin(), name.end());
    }
    return body;
}

bool sIsReadableCodec(UInt32 codecID)
{
    return (codecID == 'NONE') || (codecID == 'QDM2') || (codecID == 'Qclp') || (codecID == 'alaw') ||
           (codecID == 'ima4') || (codecID == 'ulaw');
}

}

// MARK: Internals

struct CAIFFMediaFileInternals {
    SBytes mCodecData;
    SMediaFileDataRange mDataRange{nullptr, 0, 0, 0, UINT64_MAX, nullptr};
    UInt64 mWrittenDataSize = 0;
    UInt64 mCommonPosition = 0;
    UInt64 mSoundDataPosition = 0;
};

CAIFFMediaFile::CAIFFMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CAIFFMediaFileInternals)
{
    mInternals->mDataRange.mFile = this;
    mInternals->mDataRange.mCodecData = &mInternals->mCodecData;
}

CAIFFMediaFile::~CAIFFMediaFile()
{
    delete mInternals;
}

void CAIFFMediaFile::setDefaultMarkerNameProc(DefaultMarkerNameProc proc)
{
    sDefaultMarkerNameProc.store(proc);
}

// MARK: Identification

bool CAIFFMediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    CMediaFileBytes bytes(reader);
    bytes.logRepairsAs("AIFF Media File");
    SAIFFParse parse;
    if (!sWalkChunks(bytes, parse) || !parse.mHasCommon)
        return false;
    if (!parse.mHasData) {
        CLogServices::logWarningText(CString("AIFF Media File - Did not find any audio data in file ") +
                                     file.getName());
        return false;
    }
    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    std::unique_ptr<CAudioCodec> decoder;
    if (sReadCommon(parse.mCommon, track))
        decoder.reset(CAudioCodecRegistry::createDecoder(track.getCodecTypeID()));
    SMediaFileDataRange range{&reader, parse.mDataStart, parse.mDataSize, 0, UINT64_MAX, &parse.mCodecData};
    if (decoder != nullptr)
        decoder->setDecodeCallbacks(range.getCallbacks());
    if ((decoder == nullptr) ||
        (decoder->setupForDecode(track, CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate, nullptr) != kNoError)) {
        info.removeAllTrackMediaInfos();
        return false;
    }

    info.setFileTypeID('AIFF');
    // A layout of another channel count than 'COMM' says is not believed.
    UInt16 channelMap = sReadChannelLayout(parse.mChannelLayout);
    if ((channelMap != 0) && ((channelMap & 0xFF) == track.getChannelCount()))
        track.setChannels(channelMap);
    Float32 sampleRate = track.getSampleRate(false);
    sReadLoops(parse.mInstrument, sReadMarkers(parse.mMarkers, sampleRate, markup), sampleRate, markup);
    parse.mMetadataChunks.store(track, info, markup);
    return true;
}

// MARK: Reading

SError CAIFFMediaFile::prepareForRead()
{
    SError error = openForRead();
    if (error != kNoError)
        return error;

    CMediaFileBytes bytes(*this);
    SAIFFParse parse;
    if (!sWalkChunks(bytes, parse) || !parse.mHasData)
        return kMediaFileCouldNotReadAudioTrackError;
    mInternals->mCodecData = parse.mCodecData;
    mInternals->mDataRange.mStart = parse.mDataStart;
    mInternals->mDataRange.mSize = parse.mDataSize;

    return CMediaFile::prepareForRead();
}

SError CAIFFMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mDataRange.getCallbacks());
}

// MARK: Writing

SError CAIFFMediaFile::prepareForWrite()
{
    CAIFFMediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    UInt32 codecID = track.getCodecTypeID();
    const CString& encoderName = CAudioCodecRegistry::getEncoderNameForID(codecID);
    logCreating("AIFF");
    SError error = open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;

    bool isAIFC = (codecID != 'NONE') || (track.getBitDepth() == 8);
    SBytes header;
    sPut(header, 'FORM', 4);
    sPut(header, 0, 4);
    sPut(header, isAIFC ? 'AIFC' : 'AIFF', 4);
    if (isAIFC) {
        SBytes version;
        sPut(version, kAIFCVersion1, 4);
        SBytes chunk = sMakeChunk('FVER', version);
        header.insert(header.end(), chunk.begin(), chunk.end());
    }

    internals.mCommonPosition = header.size();
    SBytes common;
    sPut(common, track.getChannelCount(), 2);
    sPut(common, 0, 4);
    sPut(common, track.getBitDepth(), 2);
    sPutSampleRate(common, track.getSampleRate(false));
    if (isAIFC) {
        sPut(common, (codecID == 'NONE') ? 'raw ' : codecID, 4);
        const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('AIFF');
        const CAudioCodecEncodingSettings* settings =
                (writeInfo != nullptr) ? CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(*writeInfo, codecID) :
                                         nullptr;
        CData name = ((settings != nullptr) ? settings->mName : encoderName).getData(CString::kEncodingMacRoman, '_');
        UInt32 nameSize = std::min<UInt32>(name.getSize(), 255);
        common.push_back((UInt8) nameSize);
        const UInt8* nameBytes = static_cast<const UInt8*>(name.getBytePtr());
        common.insert(common.end(), nameBytes, nameBytes + nameSize);
        if ((nameSize & 1) == 0)
            common.push_back(0);
    }
    SBytes chunk = sMakeChunk('COMM', common);
    header.insert(header.end(), chunk.begin(), chunk.end());

    CMediaAsset* asset = getMediaAsset();
    if ((asset != nullptr) && (track.getChannelCount() == asset->getAudioChannelCount(-1))) {
        SBytes layout = sMakeChannelLayout(asset->getAudioChannelMap(-1));
        if (!layout.empty()) {
            chunk = sMakeChunk('CHAN', layout);
            header.insert(header.end(), chunk.begin(), chunk.end());
        }
    }

    internals.mSoundDataPosition = header.size();
    sPut(header, 'SSND', 4);
    sPut(header, 0, 12);
    error = write(header.data(), header.size());
    if (error != kNoError)
        return error;

    track.getDuration() = sSamples(0, track.getSampleRate(false));

    return CMediaFile::prepareForWrite();
}

SError CAIFFMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    return prepareCountedEncodingForWrite(track, codec, mInternals->mWrittenDataSize);
}

SError CAIFFMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return encodeAndUpdateOverview(codec, audioData);
}

SError CAIFFMediaFile::addDataHoleForTesting(UInt64 byteCount)
{
    SError error = setPos(CFileX::kPositionFromCurrent, byteCount);
    if (error == kNoError)
        mInternals->mWrittenDataSize += byteCount;
    return error;
}

SError CAIFFMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    SError error = codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
    if (error != kNoError)
        return error;
    if ((mInternals->mWrittenDataSize & 1) != 0) {
        UInt8 pad = 0;
        error = write(&pad, 1);
        if (error != kNoError)
            return error;
    }
    UInt64 end = getPos();
    SBytes frameCount;
    sPut(frameCount, codec.getEncodingParameter(), 4);
    error = setPos(CFileX::kPositionFromStart, mInternals->mCommonPosition + 10);
    error = (error != kNoError) ? error : write(frameCount.data(), 4);
    return (error != kNoError) ? error : setPos(CFileX::kPositionFromStart, end);
}

SError CAIFFMediaFile::completeWriting(UInt32& nameIndex)
{
    SError error = CMediaFile::completeWriting(nameIndex);
    if (error != kNoError)
        return error;

    CAIFFMediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    Float32 sampleRate = track.getSampleRate(false);
    UInt64 frameCount = track.getDuration().getSampleCount();
    if (frameCount != 0)
        track.setBitRate((UInt32) (sampleRate * (Float64) (8 * internals.mWrittenDataSize / frameCount)));

    UInt64 end = getPos();
    SBytes soundSize;
    sPut(soundSize, (internals.mWrittenDataSize + 8) & 0xFFFFFFFF, 4);
    error = setPos(CFileX::kPositionFromStart, internals.mSoundDataPosition + 4);
    error = (error != kNoError) ? error : write(soundSize.data(), 4);
    error = (error != kNoError) ? error : setPos(CFileX::kPositionFromStart, end);
    if (error != kNoError)
        return error;

    CMediaAsset* asset = getMediaAsset();
    CMetadataObject noMetadata;
    const CMetadataValueProvider& metadata = (getMetadata() != nullptr) ? *getMetadata() : noMetadata;
    if (((getWriteOptions() & kWriteOptionMarkup) != 0) && (asset != nullptr)) {
        const CMediaFileMetadata& markup = asset->getMediaFileMetadata();
        std::vector<SMarkerEntry> markers;
        for (const CMarker* marker : markup.getMarkers())
            markers.push_back({marker->mName, sSampleCountAt(marker->mTime, sampleRate)});
        CMediaFileMetadataChunks builder(true);
        Float32 sourceSampleRate = asset->getAudioSampleRate(-1);
        SBytes chunks = sMakeChunk('bext', builder.makeBroadcastExtensionBody(metadata, sourceSampleRate, sampleRate));
        for (UInt32 code : {'umid', 'minf', 'ovwf', 'regn', 'omfi', 'anno'}) {
            SBytes body = builder.makeMarkupBody(code, metadata, markup, false, sourceSampleRate, track);
            if (!body.empty()) {
                SBytes chunk = sMakeChunk(code, body);
                chunks.insert(chunks.end(), chunk.begin(), chunk.end());
            }
        }
        if (!markup.getLoops().isEmpty()) {
            SBytes chunk = sMakeChunk('INST', sMakeInstrumentBody(markup.getLoops(), sampleRate, markers));
            chunks.insert(chunks.end(), chunk.begin(), chunk.end());
        }
        if (!markers.empty()) {
            SBytes chunk = sMakeChunk('MARK', sMakeMarkersBody(markers));
            chunks.insert(chunks.end(), chunk.begin(), chunk.end());
        }
        error = chunks.empty() ? kNoError : write(chunks.data(), chunks.size());
        if (error != kNoError)
            return error;
    }
    if (((getWriteOptions() & kWriteOptionMetadata) != 0) && (getMetadata() != nullptr)) {
        CAIFFMediaFileSettings settings(getFileMediaInfo().getFileSettings());
        CData tag = (settings.mTagVersion != 0) ? sCreateID3v23TagData(metadata) :
                                                  sCreateID3v22TagData(metadata);
        const UInt8* bytes = static_cast<const UInt8*>(tag.getBytePtr());
        SBytes chunk = sMakeChunk('ID3 ', SBytes(bytes, bytes + tag.getSize()));
        error = write(chunk.data(), chunk.size());
        if (error != kNoError)
            return error;
    }

    UInt64 fileSize = getPos();
    if (fileSize > 0xFFFFFFFFULL) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("completing writing"));
        return kMediaFileExceedsMaximumSizeError;
    }
    SBytes formSize;
    sPut(formSize, fileSize - 8, 4);
    error = setPos(CFileX::kPositionFromStart, 4);
    error = (error != kNoError) ? error : write(formSize.data(), 4);
    return (error != kNoError) ? error : close();
}

// MARK: Registration

namespace {

CMediaFile* sCreateForRead(const CFileX& file, const CFileMediaInfo& info)
{
    if ((info.getAudioTrackMediaInfoCount() == 0) ||
        !sIsReadableCodec(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()))
        return nullptr;
    return new CAIFFMediaFile(file, info);
}

CMediaFile* sCreateForWrite(const CFileX& file, const CFileMediaInfo& info)
{
    if (info.getAudioTrackMediaInfoCount() == 0)
        return nullptr;
    UInt32 codecID = info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();
    if ((codecID != 'NONE') && (codecID != 'Qclp') && (codecID != 'alaw') && (codecID != 'ima4') &&
        (codecID != 'ulaw'))
        return nullptr;
    auto mediaFile = new CAIFFMediaFile(file, info);
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    track.setBigEndian(true);
    if (codecID == 'NONE')
        track.setOffsetBinary(track.getBitDepth() == 8);
    return mediaFile;
}

void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(CAIFFMediaFileSettings(fileSettings).getExtension()));
}

void sRegister()
{
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("AIFF"), 2, CAIFFMediaFile::sIdentify);
    CMediaFileRegistry::addIDExtension(idInfo, CString("aif"));
    CMediaFileRegistry::addIDExtension(idInfo, CString("aiff"));
    CMediaFileRegistry::registerReadMediaFile('AIFF', CString("AIFF"), sCreateForRead);
    CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::registerWriteMediaFile('AIFF', CString("AIFF"), sGetExtensions, sCreateForWrite, nullptr);
    writeInfo->mCanForceSampleRate = true;
    CAudioCodecEncodingSettings* pcm = CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
    if (pcm != nullptr)
        CAudioCodec::addAllPCMChoices(*pcm);
    for (UInt32 codecID : {(UInt32) 'alaw', (UInt32) 'ima4', (UInt32) 'ulaw'})
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, codecID, false);
}

const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('AIFF', sRegister, nullptr), true);

}
