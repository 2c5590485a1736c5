/*
 * Reads and writes AIFF and AIFF-C files. Identifying and opening both walk the chunks into an
 * SAIFFParse: identifying turns it into track info, markers and loops, while opening takes only
 * the audio range and the codec's data. Writing first lays down the header chunks with their sizes
 * at 0 and notes where they start, then the codec appends audio, and completion patches the frame
 * count and sizes and appends the markup and tag chunks. The file type announces itself to the
 * registry during static initialisation.
 */
#include "CAIFFMediaFile.h"

#include "ByteLayout.h"
#include "CAIFFMediaFileSettings.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CChunkWalker.h"
#include "CData.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadataChunks.h"
#include "CMediaFileRegistry.h"
#include "CMetadataObject.h"
#include "ID3Tag.h"
#include "MediaFileSampleTimes.h"
#include "SMediaFileAudioBytes.h"
#include "MediaFormatSettingsUI.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;
using Host::getBigEndian16;
using Host::getBigEndian32;
using Host::getFourCharCode;

constexpr Host::EByteOrder kBigEndian = Host::EByteOrder::kBigEndian;
constexpr UInt32 kAIFCVersion1 = 0xA2805140;
// With the three dots added this makes 255, the most a name's count byte can hold.
constexpr UInt32 kMarkerNameMaximumLength = 252;

// The constant initialiser is in place before any dynamic initialisation, so a function stored by
// another file's static start-up is not overwritten. It is atomic because imports may read it from
// worker threads.
std::atomic<CAIFFMediaFile::DefaultMarkerNameProc> sDefaultMarkerNameProc{nullptr};

// MARK: Sample rates

// The 80-bit extended number read whole, so that rates stored with a fraction keep it; outside 1 Hz to
// 4,294,967,295 Hz (crafted exponents among them) the file is refused.
bool sReadSampleRate(const UInt8* bytes, Float32& sampleRate)
{
    Float64 rate = Host::getExtended80(bytes);
    // Written as a negation so that a NaN, which fails every comparison, is refused too.
    if (!(rate >= 1.0) || (rate > 4294967295.0))
        return false;
    sampleRate = (Float32) rate;
    return true;
}

// Normalised (top mantissa bit set), so that every reader sees the rate: rates from 32768 Hz keep their 16-bit
// head, lower ones are shifted up into it.
void sPutSampleRate(UInt8* bytes, Float64 sampleRate)
{
    // The half makes the later cut to an integer round to the nearest. The exponent 16398 is the
    // format's bias of 16383 plus 15, which fits a head whose top bit stands for 32768. So 44100
    // is stored as exponent 16398 with head 44100.
    Float64 rate = sampleRate + 0.5;
    UInt32 exponent = 16398;
    // 96000 is halved once to 48000, with exponent 16399.
    while (rate > 65535.0) {
        rate /= 2.0;
        exponent++;
    }
    UInt32 head = (UInt32) rate;
    // 8000 is doubled three times to 64000, with exponent 16395. The test for 0 keeps a rate below
    // 0.5 from looping forever.
    while ((head != 0) && (head < 0x8000)) {
        head <<= 1;
        exponent--;
    }
    Host::putBigEndian16(bytes, (UInt16) exponent);
    Host::putBigEndian16(bytes + 2, (UInt16) head);
    std::fill(bytes + 4, bytes + 10, 0);
}

// MARK: Channel layouts

constexpr UInt32 kLayoutTagUseChannelDescriptions = 0;
constexpr UInt32 kLayoutTagUseChannelBitmap = 0x10000;
// This number and the next are compared with the upper 16 bits of a tag, while the two constants
// above are compared with the whole tag.
constexpr UInt32 kLayoutTagDiscreteInOrder = 147;
constexpr UInt32 kLayoutTagUnknown = 0xFFFF;

// Pairs a channel map code, whose low byte is the channel count, with the upper half of a layout
// tag.
struct SChannelLayout {
    UInt16 mChannelMap;
    // 0: given by the descriptions.
    UInt32 mTagNumber;
};

// Used in both directions, so a code and a tag number other than 0 must each occur once. An entry
// with the number 0 needs its labels in sGetDescriptionLayouts, or the lookup with at() throws
// while writing.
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

// Each list has as many labels as the low byte of its code says. Reading needs the same labels in
// the same order to find the code.
const std::map<UInt16, std::vector<UInt32>>& sGetDescriptionLayouts()
{
    static const std::map<UInt16, std::vector<UInt32>> sLayouts = {
        {0x0202, {5, 6}}, {0x0307, {1, 3, 2, 5, 9, 6, 4}}, {0x0608, {1, 7, 3, 8, 2, 5, 6, 4}}};
    return sLayouts;
}

// Empty for a code without a layout.
SBytes sMakeChannelLayout(UInt16 channelMap)
{
    Host::SPayloadBuilder layout(kBigEndian);
    for (const SChannelLayout& entry : kChannelLayouts) {
        if (entry.mChannelMap != channelMap)
            continue;
        // The code 0x0002 with the number 101 gives the tag 0x00650002. The zeros bring the body
        // to 32 bytes, the least that sReadChannelLayout accepts.
        if (entry.mTagNumber != 0)
            return layout.u32((entry.mTagNumber << 16) | (channelMap & 0xFF)).zeros(28).mBytes;
        const std::vector<UInt32>& labels = sGetDescriptionLayouts().at(channelMap);
        // Twelve bytes of head are followed by 20 for each label, so the two labels of 0x0202 make
        // 52 bytes.
        layout.u32(kLayoutTagUseChannelDescriptions).u32(0).u32((UInt32) labels.size());
        for (UInt32 label : labels)
            layout.u32(label).zeros(16);
        return layout.mBytes;
    }
    return layout.mBytes;
}

// 0 for no layout we know.
UInt16 sReadChannelLayout(const SBytes& body)
{
    if (body.size() < 32)
        return 0;
    UInt32 tag = getBigEndian32(body.data());
    if (tag == kLayoutTagUseChannelDescriptions) {
        // The stated count is cut to the descriptions that fit, so no label is read past the body:
        // 52 bytes hold (52 - 12) / 20 = 2.
        UInt64 count = std::min<UInt64>(getBigEndian32(body.data() + 8), (body.size() - 12) / 20);
        std::vector<UInt32> labels;
        for (UInt64 index = 0; index < count; index++)
            labels.push_back(getBigEndian32(body.data() + 12 + (20 * index)));
        for (const auto& [channelMap, layoutLabels] : sGetDescriptionLayouts())
            if (labels == layoutLabels)
                return channelMap;
        return 0;
    }
    if (tag == kLayoutTagUseChannelBitmap)
        return 0;
    UInt32 number = tag >> 16;
    // These two carry a channel count but no arrangement, so the result is the bare count:
    // 0x00930004 gives 4.
    if ((number == kLayoutTagDiscreteInOrder) || (number == kLayoutTagUnknown))
        return (UInt16) (tag & 0xFF);
    // Both tables become plain entry pointers here, so one loop serves them, but the end has to be
    // chosen by table. An alias is read but not written: number 102 reads as 0x0002, which goes
    // out again as 101.
    for (const auto& table : {std::begin(kChannelLayouts), std::begin(kChannelLayoutAliases)}) {
        const SChannelLayout* end = (table == std::begin(kChannelLayouts)) ? std::end(kChannelLayouts) :
                                                                             std::end(kChannelLayoutAliases);
        // Entries with the number 0 are passed over, because a tag such as 5 also has 0 in its
        // upper half and would be taken for 0x0202.
        for (const SChannelLayout* entry = table; entry != end; entry++)
            if ((entry->mTagNumber != 0) && (entry->mTagNumber == number))
                return entry->mChannelMap;
    }
    return 0;
}

// MARK: 'COMM'

// The track from 'COMM'; false refuses the file.
bool sReadCommon(const SBytes& common, CAudioTrackMediaInfo& track)
{
    UInt32 channelCount = getBigEndian16(common.data());
    // Only the low byte of the depth field counts.
    UInt32 bits = getBigEndian16(common.data() + 6) & 0xFF;
    Float32 sampleRate = 0.0f;
    // More than 255 channels would not fit the low byte of a channel map, which holds the count.
    if ((channelCount == 0) || (channelCount > 255) || (bits == 0) || !sReadSampleRate(common.data() + 8, sampleRate))
        return false;
    // A body too short for a compression type is the plain AIFF form, which holds uncompressed
    // audio.
    UInt32 compression = (common.size() < 22) ? 'NONE' : getFourCharCode(common.data() + 18);
    UInt32 codecID = compression;
    bool isBigEndian = true;
    // The four uncompressed types share one codec. What tells them apart goes into the track as
    // byte order ('sowt' is little-endian) and offset binary ('raw ').
    switch (compression) {
        case 'NONE':
        case 'twos':
        case 'sowt':
        case 'raw ':
            codecID = 'NONE';
            isBigEndian = compression != 'sowt';
            // Left-justified depths (12, 20 bits) are read as the bytes their samples fill.
            bits = (bits + 7) / 8 * 8;
            // By now 12 bits have become 16 and 20 have become 24. Depths from 33 up have become
            // 40 or more and are refused.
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

// The AIFC form adds the compression type and its name, a counted MacRoman string padded to an even size.
SBytes sMakeCommonBody(const CAudioTrackMediaInfo& track, bool isAIFC)
{
    UInt32 codecID = track.getCodecTypeID();
    // Channels, frames (patched at completion), bits and rate.
    SBytes common(isAIFC ? 22 : 18, 0);
    Host::putBigEndian16(common.data(), (UInt16) track.getChannelCount());
    Host::putBigEndian16(common.data() + 6, track.getBitDepth());
    sPutSampleRate(common.data() + 8, track.getSampleRate(false));
    if (!isAIFC)
        return common;
    // Uncompressed audio gets here only at 8 bits, since prepareForWrite picks the AIFC form for
    // no other PCM depth. That is why 'NONE' can be written as 'raw '.
    Host::putFourCharCode(common.data() + 18, (codecID == 'NONE') ? 'raw ' : codecID);
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('AIFF');
    // The name registered for this file type is preferred; without one the encoder's own name is
    // used.
    const CAudioCodecEncodingSettings* settings =
            (writeInfo != nullptr) ? CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(*writeInfo, codecID) :
                                     nullptr;
    const CString& encoderName = CAudioCodecRegistry::getEncoderNameForID(codecID);
    CData name = ((settings != nullptr) ? settings->mName : encoderName).getData(CString::kEncodingMacRoman, '_');
    UInt32 nameSize = std::min<UInt32>(name.getSize(), 255);
    const UInt8* nameBytes = static_cast<const UInt8*>(name.getBytePtr());
    common.push_back((UInt8) nameSize);
    common.insert(common.end(), nameBytes, nameBytes + nameSize);
    // The count byte belongs to the padded length, so it is the even names that need a pad: 1 + 4
    // bytes become 6.
    if ((nameSize & 1) == 0)
        common.push_back(0);
    return common;
}

// MARK: 'MARK' and 'INST'

struct SMarkerEntry {
    CString mName;
    UInt64 mPosition;
};

// The ID (from 1) of the first marker at the position, appending one with the name when there is none.
UInt32 sGetMarkerID(std::vector<SMarkerEntry>& markers, UInt64 position, const CString& name)
{
    // A loop edge that falls on an existing marker shares that marker, and the name passed in is
    // dropped. The ID is the index plus one, as sMakeMarkersBody numbers the entries, so the list
    // must not be reordered once an ID has been given out.
    for (size_t index = 0; index < markers.size(); index++)
        if (markers[index].mPosition == position)
            return (UInt32) index + 1;
    markers.push_back({name, position});
    return (UInt32) markers.size();
}

// UTF-8 when the bytes are valid UTF-8 (our own files), else MacRoman (other programs').
CString sGetMarkerName(const UInt8* bytes, size_t count)
{
    if (count == 0) {
        // Loaded once, so that the test and the call use the same function. Each unnamed marker
        // makes its own call, and without a function the name stays empty.
        CAIFFMediaFile::DefaultMarkerNameProc proc = sDefaultMarkerNameProc.load();
        return (proc != nullptr) ? proc() : CString();
    }
    return CString((const char*) bytes, (SInt32) count,
                   CMediaFileBytes::isValidUTF8(bytes, count) ? CString::kEncodingUTF8 : CString::kEncodingMacRoman);
}

// Long names end in "..."; the UTF-8 bytes are cut after the last whole character within 255.
SBytes sMakeMarkerName(const CString& name)
{
    CString text = (name.getLength() >= kMarkerNameMaximumLength) ?
                           name.getSubString(0, kMarkerNameMaximumLength) + CString("...") : name;
    CData data = text.getData(CString::kEncodingUTF8);
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    size_t count = std::min<size_t>(data.getSize(), 255);
    // The byte at the cut is the first one left out. If it continues a character, the cut moves
    // back to where that character starts: with two-byte characters throughout, byte 255 is a
    // second half, so 254 bytes are kept.
    if (count < data.getSize())
        while ((count > 0) && ((bytes[count] & 0xC0) == 0x80))
            count--;
    SBytes result = {(UInt8) count};
    result.insert(result.end(), bytes, bytes + count);
    // Makes count byte and name even together, which the rounding in sReadMarkers relies on.
    if ((count & 1) == 0)
        result.push_back(0);
    return result;
}

// Marker IDs to positions, for the loops.
std::map<UInt32, UInt32> sReadMarkers(const SBytes& body, Float32 sampleRate, CMediaFileMetadata& markup)
{
    std::map<UInt32, UInt32> positions;
    if (body.size() < 2)
        return positions;
    UInt32 count = getBigEndian16(body.data());
    size_t position = 2;
    for (UInt32 index = 0; index < count; index++) {
        // A marker whose fields or name would pass the chunk ends the walk.
        if ((position + 7 > body.size()) || (position + 7 + body[position + 6] > body.size()))
            break;
        const UInt8* entry = body.data() + position;
        UInt32 nameSize = entry[6];
        UInt32 id = getBigEndian16(entry);
        UInt32 samplePosition = getBigEndian32(entry + 2);
        // When an ID occurs twice the first position stands for the loops, though both markers go
        // into the markup.
        positions.emplace(id, samplePosition);
        auto marker = new CMarker;
        marker->mName = sGetMarkerName(entry + 7, nameSize);
        marker->mTime = sSamples(samplePosition, sampleRate);
        markup.addMarker(marker);
        // The fixed fields and the name are rounded up to an even size: a name of 4 bytes takes 7
        // + 4 = 11, so 12, and one of 5 bytes takes exactly 12.
        position += (7 + nameSize + 1) & ~(size_t) 1;
    }
    return positions;
}

SBytes sMakeMarkersBody(const std::vector<SMarkerEntry>& markers)
{
    Host::SPayloadBuilder body(kBigEndian);
    body.u16((UInt16) markers.size());
    for (size_t index = 0; index < markers.size(); index++) {
        SBytes name = sMakeMarkerName(markers[index].mName);
        body.u16((UInt16) (index + 1)).u32((UInt32) markers[index].mPosition).bytes(name.data(), name.size());
    }
    return body.mBytes;
}

// The reverse of sGetPlayMode for the modes 1 and 2. Any other mode reads as no loop and would be
// written back as 0.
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
    // Eight bytes that are not read here and two loops of 6 bytes each make the 20.
    if (body.size() < 20)
        return;
    const char* kNames[] = {"Sustain Loop", "Release Loop"};
    for (UInt32 index = 0; index < 2; index++) {
        // Each loop holds its play mode, the ID of its start marker and the ID of its end marker,
        // 16 bits each.
        const UInt8* fields = body.data() + 8 + (6 * index);
        auto begin = positions.find(getBigEndian16(fields + 2));
        auto end = positions.find(getBigEndian16(fields + 4));
        // An unknown start marker counts as position 0. An unknown end, or one not after the
        // start, gives no duration, so the subtraction cannot wrap: 1000 and 5000 give 4000. Both
        // loops are added even when their type is none.
        UInt32 start = (begin != positions.end()) ? begin->second : 0;
        UInt32 duration = ((end != positions.end()) && (end->second > start)) ? end->second - start : 0;
        auto loop = new CLoop;
        loop->mName = CString(kNames[index]);
        loop->mType = sGetLoopType(getBigEndian16(fields));
        loop->mStartTime = sSamples(start, sampleRate);
        loop->mDuration = sSamples(duration, sampleRate);
        loop->mPlayCount = 0;
        markup.addLoop(loop);
    }
}

// The first two loops; a loop of no type gets play mode 0 and no markers.
SBytes sMakeInstrumentBody(const TPtrArray<CLoop*>& loops, Float32 sampleRate, std::vector<SMarkerEntry>& markers)
{
    Host::SPayloadBuilder body(kBigEndian);
    // Stand for the fields before the loops, which are not filled. The body always comes to 20
    // bytes, as sReadLoops needs.
    body.zeros(8);
    for (UInt32 index = 0; index < 2; index++) {
        const CLoop* loop = (index < loops.getCount()) ? loops.getItemAt(index) : nullptr;
        UInt32 playMode = (loop != nullptr) ? sGetPlayMode(loop->mType) : 0;
        body.u16((UInt16) playMode);
        if (playMode == 0) {
            // Fills both marker IDs at once, so that the second loop keeps its place.
            body.u32(0);
            continue;
        }
        UInt64 start = sSampleCountAt(loop->mStartTime, sampleRate);
        UInt64 end = start + sSampleCountAt(loop->mDuration, sampleRate);
        body.u16((UInt16) sGetMarkerID(markers, start, loop->mName + CString(" Begin")));
        body.u16((UInt16) sGetMarkerID(markers, end, loop->mName + CString(" End")));
    }
    return body.mBytes;
}

// MARK: Walking the chunks

struct SAIFFParse {
    // The bodies are kept as bytes until the walk is over, since the chunks may come in any order
    // and markers and loops need the sample rate from 'COMM'.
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

// sReadCommon reads the first 18 bytes without a check of its own, so a shorter body is refused
// here.
bool sTakeCommon(const SBytes& body, SAIFFParse& parse)
{
    parse.mCommon = body;
    parse.mHasCommon = true;
    return parse.mCommon.size() >= 18;
}

// Runs only when the chunk is there, so a file without one is not held to a version.
bool sTakeVersion(const SBytes& body, SAIFFParse& parse)
{
    return (body.size() >= 4) && (getBigEndian32(body.data()) == kAIFCVersion1);
}

bool sTakeSoundData(CMediaFileBytes& bytes, const SChunk& chunk, SAIFFParse& parse)
{
    // An offset past the chunk leaves no audio (the length would wrap).
    UInt8 offsets[8];
    // These 8 bytes are the offset and the block size, of which only the offset is used.
    if ((chunk.mSize >= 8) && !bytes.read(chunk.mBodyStart, offsets, 8))
        return false;
    UInt64 offset = (chunk.mSize >= 8) ? getBigEndian32(offsets) : 0;
    // A chunk of 1008 bytes with offset 0 gives 1000 bytes of audio, starting 8 bytes into the
    // body. When nothing is left after the offset mHasData stays false, and both identifying and
    // opening refuse the file.
    if ((chunk.mSize >= 8) && (offset <= chunk.mSize - 8)) {
        parse.mHasData = chunk.mSize - 8 - offset > 0;
        parse.mDataStart = chunk.mBodyStart + 8 + offset;
        parse.mDataSize = chunk.mSize - 8 - offset;
    }
    return true;
}

using SAIFFChunks = TChunkTableHandlers<SAIFFParse>;

// The production metadata chunks go to CMediaFileMetadataChunks; the chunks with neither reader nor member have
// nothing for us.
// Opening for reading takes those that can refuse the file and the codec's data.
const SAIFFChunks::SEntry kChunks[] = {
    {'COMM', sTakeCommon, nullptr, true},
    {'FVER', sTakeVersion, nullptr, true},
    {'wave', nullptr, &SAIFFParse::mCodecData, true},
    {'CHAN', nullptr, &SAIFFParse::mChannelLayout, false},
    {'MARK', nullptr, &SAIFFParse::mMarkers, false},
    {'INST', nullptr, &SAIFFParse::mInstrument, false},
    {'APPL', nullptr, nullptr, false},
    {'FLLR', nullptr, nullptr, false},
    {'elm1', nullptr, nullptr, false},
    {'elmo', nullptr, nullptr, false},
    {'ovwf', nullptr, nullptr, false},
};

bool sWalkChunks(CMediaFileBytes& bytes, SAIFFParse& parse, bool isOpening)
{
    UInt8 header[12];
    if (!bytes.read(0, header, 12) || (getFourCharCode(header) != 'FORM') ||
        ((getFourCharCode(header + 8) != 'AIFF') && (getFourCharCode(header + 8) != 'AIFC')))
        return false;
    // A writer stopped before patching its sizes leaves 'FORM' and 'SSND' at 0 with the audio behind them.
    UInt64 formSize = getBigEndian32(header + 4);
    // The 12 bytes read above prove the file is at least that long, so taking off 8 cannot wrap. A
    // size that reaches past the end of the file is cut to what is there.
    UInt64 usedSize = ((formSize == 0) || (formSize > bytes.getSize() - 8)) ? bytes.getSize() - 8 : formSize;
    if (usedSize != formSize)
        bytes.noteRepairedSize('FORM', formSize, usedSize);
    // The form's size includes the 4 bytes of its type, which have been read already. In a file of
    // 1000 bytes it is 992, so 988 bytes of chunks run from 12 to 1000.
    UInt64 left = (usedSize >= 4) ? usedSize - 4 : 0;
    CChunkWalker walker(bytes, kIFFChunkLayout, 12, 12 + left, "AIFF Media File", CString::EOSTypeForm::kQuoted);
    // Only 'SSND' may turn a size of 0 into all that is left; any other chunk is merely cut to
    // what is available.
    walker.setSizeUsedProc([](UInt32 code, UInt64 size, UInt64 available) {
        return ((code == 'SSND') && (size == 0)) ? available : std::min(size, available);
    });
    SAIFFChunks chunks(kChunks, 'SSND', sTakeSoundData, parse, isOpening);
    return walker.walk(chunks);
}

// The same codec IDs that sReadCommon gives to a track. The two must change together, or a file
// could be identified and then not be opened.
bool sIsReadableCodec(UInt32 codecID)
{
    return (codecID == 'NONE') || (codecID == 'QDM2') || (codecID == 'Qclp') || (codecID == 'alaw') ||
           (codecID == 'ima4') || (codecID == 'ulaw');
}

}

// MARK: Internals

struct CAIFFMediaFileInternals {
    explicit CAIFFMediaFileInternals(CFileX& file) : mAudio(file) {}

    SMediaFileAudioBytes mAudio;
    // Where the 'COMM' and 'SSND' chunks begin in the file, headers included. prepareForWrite sets
    // both, and completion counts its patch offsets from them.
    UInt64 mCommonPosition = 0;
    UInt64 mSoundDataPosition = 0;
};

CAIFFMediaFile::CAIFFMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CAIFFMediaFileInternals(*this))
{
}

CAIFFMediaFile::~CAIFFMediaFile()
{
    delete mInternals;
}

// Null is allowed and leaves unnamed markers with an empty name. A change affects the markers read
// from then on.
void CAIFFMediaFile::setDefaultMarkerNameProc(DefaultMarkerNameProc proc)
{
    sDefaultMarkerNameProc.store(proc);
}

// MARK: Identification

bool CAIFFMediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    // A copy is opened, so the file passed in stays as it is.
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    CMediaFileBytes bytes(reader);
    return sIdentifyFromBytes(bytes, info, markup);
}

// The info is left alone until the chunks have proved usable, and loses its tracks again if the
// codec refuses them. The markup is filled only after the decoder has accepted the track, so a
// refused file adds no markers or loops.
bool CAIFFMediaFile::sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    bytes.logRepairsAs("AIFF Media File");
    SAIFFParse parse;
    if (!sWalkChunks(bytes, parse, false) || !parse.mHasCommon)
        return false;
    if (!parse.mHasData) {
        CLogServices::logWarningText(CString("AIFF Media File - Did not find any audio data in file ") +
                                     bytes.getSource().getName());
        return false;
    }
    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    // Stays null both when 'COMM' is refused and when there is no decoder for the codec, so a
    // single test below covers the two.
    std::unique_ptr<CAudioCodec> decoder;
    if (sReadCommon(parse.mCommon, track))
        decoder.reset(CAudioCodecRegistry::createDecoder(track.getCodecTypeID()));
    // Points into the parse, which therefore has to outlive the decoder's set-up.
    SMediaFileDataRange range{bytes.getSource(), parse.mDataStart, parse.mDataSize, 0, UINT64_MAX, &parse.mCodecData};
    if (decoder != nullptr)
        decoder->setDecodeCallbacks(range.getCallbacks());
    // The frame count stored in 'COMM' is not used; duration and bit rate are asked of the codec.
    if ((decoder == nullptr) ||
        (decoder->setupForDecode(track, CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate, nullptr) != kNoError)) {
        info.removeAllTrackMediaInfos();
        return false;
    }

    info.setFileTypeID('AIFF');
    // A layout of another channel count than 'COMM' says is not believed.
    UInt16 channelMap = sReadChannelLayout(parse.mChannelLayout);
    // 0x0606 replaces a bare count of 6, but beside a count of 2 it is ignored and the track keeps
    // its 2 channels.
    if ((channelMap != 0) && ((channelMap & 0xFF) == track.getChannelCount()))
        track.setChannels(channelMap);
    Float32 sampleRate = track.getSampleRate(false);
    // The markers are read first, as an argument of the call, because the loops find their
    // positions through the map of IDs that this returns.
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
    // 'COMM' is not asked for here: the track's format comes from the file info given at
    // construction.
    if (!sWalkChunks(bytes, parse, true) || !parse.mHasData)
        return kMediaFileCouldNotReadAudioTrackError;
    // Has to come before any codec is prepared, since the codec's callbacks read from this range.
    // The codec's data moves out of the parse.
    mInternals->mAudio.setRange(parse.mDataStart, parse.mDataSize, std::move(parse.mCodecData));

    return CMediaFile::prepareForRead();
}

// Relies on the range that the other prepareForRead has set.
SError CAIFFMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return prepareDecodingForRead(track, codec, mInternals->mAudio.mDataRange.getCallbacks());
}

// MARK: Writing

namespace {

// The production chunks and the markers and loops, when the markup is written.
SBytes sMakeMarkupChunks(CAIFFMediaFile& file, CAudioTrackMediaInfo& track)
{
    CMediaAsset* asset = file.getMediaAsset();
    if (((file.getWriteOptions() & CMediaFile::kWriteOptionMarkup) == 0) || (asset == nullptr))
        return SBytes();
    // Takes the place of missing metadata, so that the markup chunks can be built without it.
    CMetadataObject noMetadata;
    const CMetadataValueProvider& metadata = (file.getMetadata() != nullptr) ? *file.getMetadata() : noMetadata;
    const CMediaFileMetadata& markup = asset->getMediaFileMetadata();
    Float32 sampleRate = track.getSampleRate(false);
    std::vector<SMarkerEntry> markers;
    // The user's markers go in first and so get the IDs from 1 up; markers that loops need are
    // added behind them.
    for (const CMarker* marker : markup.getMarkers())
        markers.push_back({marker->mName, sSampleCountAt(marker->mTime, sampleRate)});
    CMediaFileMetadataChunks builder(true);
    Float32 sourceSampleRate = asset->getAudioSampleRate(-1);
    // Written whenever the markup is, whereas the chunks in the loop below are left out when they
    // have no body.
    SBytes chunks = kIFFChunkLayout.makeChunk('bext', builder.makeBroadcastExtensionBody(metadata, sourceSampleRate,
                                                                                         sampleRate));
    auto append = [&chunks](UInt32 code, const SBytes& body) {
        SBytes chunk = kIFFChunkLayout.makeChunk(code, body);
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    };
    for (UInt32 code : {'umid', 'minf', 'ovwf', 'regn', 'omfi', 'anno'}) {
        SBytes body = builder.makeMarkupBody(code, metadata, markup, false, sourceSampleRate, track);
        if (!body.empty())
            append(code, body);
    }
    // The loops name their markers first.
    if (!markup.getLoops().isEmpty())
        append('INST', sMakeInstrumentBody(markup.getLoops(), sampleRate, markers));
    if (!markers.empty())
        append('MARK', sMakeMarkersBody(markers));
    return chunks;
}

// The 'ID3 ' chunk, when the metadata is written.
SBytes sMakeTagChunk(CAIFFMediaFile& file)
{
    if (((file.getWriteOptions() & CMediaFile::kWriteOptionMetadata) == 0) || (file.getMetadata() == nullptr))
        return SBytes();
    CAIFFMediaFileSettings settings(file.getFileMediaInfo().getFileSettings());
    const CMetadataValueProvider& metadata = *file.getMetadata();
    // A tag version of 0 in the settings gives ID3v2.2, anything else ID3v2.3.
    CData tag = (settings.mTagVersion != 0) ? sCreateID3v23TagData(metadata) : sCreateID3v22TagData(metadata);
    const UInt8* bytes = static_cast<const UInt8*>(tag.getBytePtr());
    return kIFFChunkLayout.makeChunk('ID3 ', SBytes(bytes, bytes + tag.getSize()));
}

// The order the channels are written in: the track's own arrangement, into which the pipeline puts them, else (a
// bare count, which nothing reorders into) the attached asset's for as many channels; 0 for none known.
UInt16 sGetFedChannelMap(const CAudioTrackMediaInfo& track, CMediaAsset* asset)
{
    // A value above 0xFF has an arrangement in its upper byte. For a bare 6, the asset's map is
    // taken only if the asset has 6 channels too; the 0 returned otherwise matches no layout, so
    // no 'CHAN' chunk is written.
    if (track.getChannels() > 0xFF)
        return track.getChannels();
    bool isAssetOrder = (asset != nullptr) && (track.getChannelCount() == asset->getAudioChannelCount(-1));
    return isAssetOrder ? asset->getAudioChannelMap(-1) : 0;
}

// A 32-bit field patched, the file left where it stood.
SError sPatchField(CFileX& file, UInt64 position, UInt32 value)
{
    // Later chunks are written at the current position, so it has to return to the end after the
    // patch.
    UInt64 end = file.getPos();
    SError error = sPatchChunkBytes(file, position, Host::SPayloadBuilder(kBigEndian).u32(value).mBytes);
    return (error != kNoError) ? error : file.setPos(CFileX::kPositionFromStart, end);
}

}

SError CAIFFMediaFile::prepareForWrite()
{
    CAIFFMediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    logCreating("AIFF");
    SError error = open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;

    // Plain AIFF has no field for a compression type. Encoded audio needs one, and so does 8-bit
    // PCM, which is written as offset binary.
    bool isAIFC = (track.getCodecTypeID() != 'NONE') || (track.getBitDepth() == 8);
    // The form's size stays 0 until the very end, a state that sWalkChunks can still read.
    SBytes header = Host::SPayloadBuilder(kBigEndian).fourCharCode('FORM').u32(0).fourCharCode(isAIFC ? 'AIFC' : 'AIFF').mBytes;
    auto append = [&header](UInt32 code, const SBytes& body) {
        SBytes chunk = kIFFChunkLayout.makeChunk(code, body);
        header.insert(header.end(), chunk.begin(), chunk.end());
    };
    if (isAIFC)
        append('FVER', Host::SPayloadBuilder(kBigEndian).u32(kAIFCVersion1).mBytes);
    // The header is built in memory and written in one go at the start of the file, so its length
    // so far is the chunk's file position: 12 for AIFF, and 24 for AIFC after the 12 bytes of
    // 'FVER'.
    internals.mCommonPosition = header.size();
    append('COMM', sMakeCommonBody(track, isAIFC));
    SBytes layout = sMakeChannelLayout(sGetFedChannelMap(track, getMediaAsset()));
    if (!layout.empty())
        append('CHAN', layout);
    // Taken before the 16 bytes of the chunk's start are added, so completion finds the size field
    // 4 bytes further on. The audio follows directly, so no chunk may be added after this one
    // here.
    internals.mSoundDataPosition = header.size();
    // Size, offset and block size are patched or stay 0.
    SBytes soundData = Host::SPayloadBuilder(kBigEndian).fourCharCode('SSND').zeros(12).mBytes;
    header.insert(header.end(), soundData.begin(), soundData.end());
    error = write(header.data(), header.size());
    if (error != kNoError)
        return error;

    // The length starts at no samples; finishEncode receives this duration, and the bit rate is
    // later worked out from it.
    track.getDuration() = sSamples(0, track.getSampleRate(false));

    return CMediaFile::prepareForWrite();
}

// The counter handed over here is what completion uses for the pad byte, the size of 'SSND' and
// the bit rate.
SError CAIFFMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    return prepareCountedEncodingForWrite(track, codec, mInternals->mAudio.mWrittenDataSize);
}

SError CAIFFMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return encodeAndUpdateOverview(codec, audioData);
}

SError CAIFFMediaFile::addDataHoleForTesting(UInt64 byteCount)
{
    return mInternals->mAudio.addDataHole(*this, byteCount);
}

SError CAIFFMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    // Comes before the test for an odd size, so that bytes the codec still writes are counted.
    SError error = codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
    if (error != kNoError)
        return error;
    if ((mInternals->mAudio.mWrittenDataSize & 1) != 0) {
        // The pad goes straight to the file and is not counted: 1001 bytes of audio give 'SSND' a
        // size of 1009, and the next chunk still starts at an even position.
        UInt8 pad = 0;
        error = write(&pad, 1);
        if (error != kNoError)
            return error;
    }
    // The frame count of 'COMM', after its channel count.
    return sPatchField(*this, mInternals->mCommonPosition + 10, (UInt32) codec.getEncodingParameter());
}

SError CAIFFMediaFile::completeWriting(UInt32& nameIndex)
{
    SError error = CMediaFile::completeWriting(nameIndex);
    if (error != kNoError)
        return error;

    CAIFFMediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    UInt64 dataSize = internals.mAudio.mWrittenDataSize;
    UInt64 frameCount = track.getDuration().getSampleCount();
    // Without frames there is nothing to divide by. For 16-bit stereo at 44100 Hz a frame has 32
    // bits, which gives 1411200.
    if (frameCount != 0)
        track.setBitRate((UInt32) (track.getSampleRate(false) * (Float64) (8 * dataSize / frameCount)));
    // The 8 bytes are the chunk's offset and block size fields. The mask only matters for more
    // than 32 bits of size, and then the test of the whole file's size fails below.
    error = sPatchField(*this, internals.mSoundDataPosition + 4, (UInt32) ((dataSize + 8) & 0xFFFFFFFF));
    if (error != kNoError)
        return error;

    // Both sets are built before either is written. They land behind the audio because each patch
    // has put the position back.
    for (const SBytes& chunks : {sMakeMarkupChunks(*this, track), sMakeTagChunk(*this)}) {
        error = chunks.empty() ? kNoError : write(chunks.data(), chunks.size());
        if (error != kNoError)
            return error;
    }

    // The last write ended at the end of the file, so the position is the file's size.
    UInt64 fileSize = getPos();
    if (fileSize > 0xFFFFFFFFULL) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("completing writing"));
        return kMediaFileExceedsMaximumSizeError;
    }
    // The form's size leaves out its own first 8 bytes. The position need not be put back, as the
    // file is closed next.
    error = sPatchChunkBytes(*this, 4, Host::SPayloadBuilder(kBigEndian).u32((UInt32) (fileSize - 8)).mBytes);
    return (error != kNoError) ? error : close();
}

// MARK: Registration

namespace {

// Null means that this reader does not take the track.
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
    // 'QDM2' is missing although sIsReadableCodec has it: such files can be read but not written.
    if ((codecID != 'NONE') && (codecID != 'Qclp') && (codecID != 'alaw') && (codecID != 'ima4') &&
        (codecID != 'ulaw'))
        return nullptr;
    auto mediaFile = new CAIFFMediaFile(file, info);
    // The new file's own info is changed, as the one passed in is const.
    CAudioTrackMediaInfo& track = *mediaFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    track.setBigEndian(true);
    // Goes with prepareForWrite, which writes 8-bit PCM as 'raw '. At other depths the flag is
    // cleared, since the samples are signed.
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
            CMediaFileRegistry::registerWriteMediaFile('AIFF', CString("AIFF"), sGetExtensions, sCreateForWrite,
                                                       sAIFFMediaFileSettingsProc);
    writeInfo->mSupportsForcedSampleRate = true;
    CAudioCodecEncodingSettings* pcm = CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'NONE', true);
    if (pcm != nullptr)
        CAudioCodec::addAllPCMChoices(*pcm);
    // These are offered beside PCM as choices for encoding. sCreateForWrite has to accept each
    // codec listed here, or choosing it would create no file.
    for (UInt32 codecID : {(UInt32) 'alaw', (UInt32) 'ima4', (UInt32) 'ulaw'})
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, codecID, false);
}

// Hands sRegister to the registry under 'AIFF', the same ID that identification puts into the file
// info and that the read and write entries use.
const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('AIFF', sRegister, nullptr), true);

}
