/*
 * Gathers metadata chunk bodies during a reader's walk, turns them into media information and
 * markup in one later pass, and builds such bodies for writers. Adding a chunk only keeps its
 * bytes, swapped where needed; the interpretation waits for store, which works through the kinds
 * in its own order whatever their order in the file. The byte order given at construction governs
 * both directions.
 */
#include "CMediaFileMetadataChunks.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CBroadcastExtensionMetadataItems.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "CSoundminerMetadataItems.h"
#include "ID3Tag.h"
#include "MetadataTextFields.h"
#include "ProToolsMetadata.h"
#include "SUniversalTime.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

using SBytes = std::vector<UInt8>;

Host::EByteOrder sByteOrder(bool isBigEndian)
{
    return isBigEndian ? Host::EByteOrder::kBigEndian : Host::EByteOrder::kLittleEndian;
}

CData sData(const SBytes& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

SBytes sBytes(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return SBytes(bytes, bytes + data.getSize());
}

// Stored values keep their numbers big-endian.
SBytes sSwapped(SBytes body, std::initializer_list<size_t> offsets)
{
    // Each offset names an eight-byte number, so the body must reach offset + 8. The callers in
    // add check the length first, for instance 16 bytes for offsets 0 and 8.
    for (size_t offset : offsets)
        std::reverse(body.begin() + offset, body.begin() + offset + 8);
    return body;
}

CString sGetFirstText(const CMetadataValueProvider& metadata, std::initializer_list<UInt32> itemIDs)
{
    // The order of the IDs is their rank: an item that is present but empty gives way to the next.
    for (UInt32 itemID : itemIDs) {
        CString text = metadata.getString(itemID);
        if (!text.isEmpty())
            return text;
    }
    return CString();
}

SBytes sMakeCreationTime(bool isBigEndian)
{
    // 100-ns units since 1601-01-01, 400 Gregorian years before the clock's epoch.
    constexpr Float64 kSecondsFrom1601 = 146097.0 * 86400.0;
    Host::SPayloadBuilder body(sByteOrder(isBigEndian));
    // The time and a zero make two eight-byte numbers, the 16 bytes that add expects of a
    // little-endian 'minf'. A clock at 0 gives 12622780800 seconds, stored as 126227808000000000.
    return body.u64((UInt64) ((SUniversalTime::getCurrent() + kSecondsFrom1601) * 10000000.0)).u64(0).mBytes;
}

SBytes sMakeOverview(CAudioTrackMediaInfo& track, bool isBigEndian)
{
    CAudioWaveformOverview* overview = track.getWaveformOverview();
    if ((overview == nullptr) || (overview->getBlockCount() == 0))
        return SBytes();
    UInt32 samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount;
    overview->getFormatInfo(samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount);
    Host::SPayloadBuilder body(sByteOrder(isBigEndian));
    SBytes data = sBytes(overview->getData());
    // The leading 1 is not part of the size that follows. That size covers the six numbers of the
    // loop, 24 bytes including itself, and the data: 1000 bytes of data store 1024 in a body of
    // 1028 bytes.
    body.u32(1);
    for (UInt32 value : {(UInt32) data.size() + 24, 1U, samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount})
        body.u32(value);
    return body.bytes(data.data(), data.size()).mBytes;
}

bool sHasTimeStamps(const CMetadataValueProvider& metadata)
{
    return metadata.hasValue('PTUt') || metadata.hasValue('PTUT') || metadata.hasValue('PTOt') ||
           metadata.hasValue('PTOT');
}

} // namespace

// The plain byte members hold one body each, so a later chunk of the same kind replaces the
// earlier one. The vectors keep every accepted chunk in file order.
struct CMediaFileMetadataChunksInternals {
    bool mIsBigEndian;
    SBytes mBroadcastExtension;
    SBytes mRegions;
    std::vector<std::pair<SBytes, UInt64>> mID3Tags;
    SBytes mComment;
    std::vector<std::pair<UInt32, SBytes>> mDataValues;
    std::vector<SBytes> mSoundminerChunks;
};

CMediaFileMetadataChunks::CMediaFileMetadataChunks(bool isBigEndian) :
        mInternals(new CMediaFileMetadataChunksInternals{isBigEndian, {}, {}, {}, {}, {}, {}})
{
}

CMediaFileMetadataChunks::~CMediaFileMetadataChunks()
{
    delete mInternals;
}

bool CMediaFileMetadataChunks::isMetadataChunk(UInt32 code)
{
    // Keep this list in step with the switch in add, which drops any code it does not know. 'ovwf'
    // is built by makeMarkupBody but is not taken in here.
    static const UInt32 kCodes[] = {'bext', 'BEXT', 'ID3 ', 'id3 ', 'regn', 'umid', 'minf', 'omfi', 'ANNO', 'anno',
            'SNDM'};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

void CMediaFileMetadataChunks::add(UInt32 code, const std::vector<UInt8>& body, UInt64 bodyStart)
{
    CMediaFileMetadataChunksInternals& internals = *mInternals;
    switch (code) {
        case 'bext':
        case 'BEXT':
            internals.mBroadcastExtension = body;
            break;
        case 'regn':
            internals.mRegions = body;
            break;
        case 'ID3 ':
        case 'id3 ':
            internals.mID3Tags.emplace_back(body, bodyStart);
            break;
        case 'ANNO':
        case 'anno':
            internals.mComment = body;
            break;
        case 'umid':
            // Big-endian bodies already have the stored form and are kept at any length; only the
            // swap reaches for fixed offsets and so needs the length test.
            if (internals.mIsBigEndian)
                internals.mDataValues.emplace_back(code, body);
            else if (body.size() >= SProToolsUMIDRecord::kSize)
                internals.mDataValues.emplace_back(code, sSwapped(body, {SProToolsUMIDRecord::kValue}));
            break;
        case 'minf':
            if (internals.mIsBigEndian)
                internals.mDataValues.emplace_back(code, body);
            else if (body.size() >= 16)
                internals.mDataValues.emplace_back(code, sSwapped(body, {0, 8}));
            break;
        case 'omfi':
            internals.mDataValues.emplace_back(code, body);
            break;
        case 'SNDM':
            internals.mSoundminerChunks.push_back(body);
            break;
        default:
            break;
    }
}

bool CMediaFileMetadataChunks::store(const CAudioTrackMediaInfo& track, CFileMediaInfo& info,
        CMediaFileMetadata& markup) const
{
    const CMediaFileMetadataChunksInternals& internals = *mInternals;
    // All the steps from here on write into the same info, so their order matters wherever two of
    // them set the same item.
    for (const auto& [tag, offset] : internals.mID3Tags)
        sParseID3v2TagData(sData(tag), info, offset);
    // Bytes that form valid UTF-8 are taken as such, and only others fall back to the container's
    // usual encoding. A lone 0x8E is not valid UTF-8 and becomes an e with acute accent in a
    // big-endian file, as 0xE9 does in a little-endian one.
    if (!internals.mComment.empty()) {
        // Not the placeholder of undecodable text, which would spread into every converted file.
        CString comment((const char*) internals.mComment.data(), (SInt32) internals.mComment.size(),
                sIsValidUTF8(internals.mComment.data(), internals.mComment.size()) ? CString::kEncodingUTF8 :
                internals.mIsBigEndian ? CString::kEncodingMacRoman : CString::kEncodingISOLatin1);
        if (!comment.isEmpty())
            info.setString('FlPT', comment);
    }
    for (const auto& [itemID, value] : internals.mDataValues)
        info.setData(itemID, sData(value));
    for (const SBytes& chunk : internals.mSoundminerChunks)
        sReadSoundminerChunk(sData(chunk), info);
    // A body longer than the fixed part still counts; only its first kSize bytes are read.
    bool hasBroadcastExtension = internals.mBroadcastExtension.size() >= SBroadcastExtensionChunk::kSize;
    if (hasBroadcastExtension) {
        SBroadcastExtensionChunk chunk;
        std::memcpy(chunk.mBytes, internals.mBroadcastExtension.data(), SBroadcastExtensionChunk::kSize);
        // The reader below is given big-endian numbers. The swap works on the local copy, so the
        // kept body stays as it was and store can be called again.
        if (!internals.mIsBigEndian)
            chunk.swapNumbers();
        sReadBroadcastExtensionChunk(info, track, CData(chunk.mBytes, SBroadcastExtensionChunk::kSize));
    }
    // Called even when no 'regn' chunk was added, then with a size of 0.
    sReadProToolsRegionChunk(internals.mRegions.data(), internals.mRegions.size(), track, info, markup);

    return hasBroadcastExtension;
}

std::vector<UInt8> CMediaFileMetadataChunks::makeBroadcastExtensionBody(const CMetadataValueProvider& metadata,
        Float32 sourceSampleRate, Float32 sampleRate) const
{
    CString description = metadata.getString('FlPT');
    SBroadcastExtensionChunk chunk;
    sCreateBroadcastExtensionChunk(chunk, metadata, description.isEmpty() ? metadata.getString('anno') : description,
            sourceSampleRate, sampleRate);
    // The opposite test to the one in store: a newly created chunk goes into a little-endian file
    // as it is and is swapped for a big-endian one.
    if (mInternals->mIsBigEndian)
        chunk.swapNumbers();

    return SBytes(chunk.mBytes, chunk.mBytes + SBroadcastExtensionChunk::kSize);
}

std::vector<UInt8> CMediaFileMetadataChunks::makeMarkupBody(UInt32 code, const CMetadataValueProvider& metadata,
        const CMediaFileMetadata& markup, bool withWholeFileEntry, Float32 sourceSampleRate,
        CAudioTrackMediaInfo& track) const
{
    bool isBigEndian = mInternals->mIsBigEndian;
    switch (code) {
        case 'umid': {
            SProToolsUMIDRecord record;
            sMakeProToolsUMIDRecord(record, metadata);
            if (isBigEndian)
                record.swapNumbers();
            return SBytes(record.mBytes, record.mBytes + SProToolsUMIDRecord::kSize);
        }
        case 'minf':
            // Takes the moment of writing; a 'minf' value carried in the metadata is not used.
            return sMakeCreationTime(isBigEndian);
        case 'ovwf':
            return sMakeOverview(track, isBigEndian);
        case 'regn':
            // Time stamps in the metadata bring in the whole-file entry even when the caller did
            // not ask for it. The body is empty only when there is neither such an entry nor a
            // region.
            withWholeFileEntry = withWholeFileEntry || sHasTimeStamps(metadata);
            if (!withWholeFileEntry && markup.getRegions().isEmpty())
                return SBytes();
            return sMakeProToolsRegionChunk(markup, metadata, withWholeFileEntry, sourceSampleRate, track,
                    isBigEndian);
        case 'omfi':
            return sBytes(metadata.getData('omfi'));
        case 'anno':
            // Written as UTF-8 in both containers, which store recognises before it tries the
            // container's own encoding.
            return sBytes(sGetFirstText(metadata, {'FlPT', 'BEDe', 'anno'}).getData(CString::kEncodingUTF8));
        default:
            return SBytes();
    }
}
