/*
 * Reads and writes MPEG-4 audio files of AAC or Apple Lossless. One parse of the atom tree serves
 * both identifying, which fills a media info, and decoding, which builds per-track cookies and
 * packet tables that the codec reaches through callbacks. When writing, encoded packets go to a
 * hidden file first, because the movie in front of the audio can be built only when all packet
 * sizes are known. Completing then writes file type, movie and audio header, puts the real chunk
 * offsets in and copies the packets behind them.
 */
#include "CMP4MediaFile.h"

#include "Assertions.h"
#include "CAtom.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CByteSource.h"
#include "CData.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMP4MediaFileSettings.h"
#include "CMediaFileRegistry.h"
#include "CMediaFileWritingStop.h"
#include "CMetadataAtomContainer.h"
#include "CMetadataValueProvider.h"
#include "MP4Atoms.h"
#include "SUniversalTime.h"
#include "MediaFormatSettingsUI.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

// What one sound track's decoder reads through.
struct SMP4SoundTrack {
    // The decoder's cookie: for AAC the bare ES descriptor, for Apple Lossless the 'alac' atom
    // with a 'frma' atom before it and an empty one behind.
    CData mCodecData;
    // The edit list's media time: frames the decoder drops, not the track's.
    UInt32 mFramesToDrop = 0;
    // One record per sample with its frames, bytes and file offset. The frame counts already have
    // the edit's dropped frames taken off.
    TPtrArray<SAudioPacketLocationInfo*> mPackets{true};
    // The tracks' bytes, and where the decoder reads next.
    const CByteSource* mSource = nullptr;
    UInt64 mPosition = 0;
};

struct CMP4SoundTracksInternals {
    // Held by pointer so that a track keeps its address while the vector grows; setUpDecoding
    // hands that address to the codec.
    std::vector<std::unique_ptr<SMP4SoundTrack>> mTracks;
    // The one source all tracks point at, so it has to live as long as they do.
    TOptional<CByteSource> mSource;
};

// State of one file in either direction: the tracks belong to reading, the other members are
// filled between prepareForWrite and completeWriting.
struct CMP4MediaFileInternals {
    explicit CMP4MediaFileInternals(CMP4MediaFile& owner) : mOwner(owner) {}

    CMP4MediaFile& mOwner;
    CMP4SoundTracks mTracks;
    // Writing: the encoder's cookie, the hidden file of its packets and one record per block.
    CData mCodecData;
    // Opened by prepareForWrite, filled by sWritePackets, read back by copyEncodedAudio and reset
    // by completeWriting.
    std::unique_ptr<CFileX> mTempFile;
    // One record per block the encoder wrote, one chunk of the file.
    std::vector<SAudioPacketsInfo> mWrittenPackets;
    // Bytes that reached the hidden file, which is how many copyEncodedAudio takes from it.
    UInt64 mEncodedSize = 0;
    // Frames the encoder puts before the input. For AAC, buildMovie adds them to the media's
    // length and names them in the edit list, from which reading drops them again.
    UInt32 mEncoderDelay = 0;
};

namespace {

using STracks = std::vector<std::unique_ptr<SMP4SoundTrack>>;

constexpr UInt32 kAACFramesPerPacket = 1024;
// Seconds from 1904-01-01 to 2001-01-01.
constexpr Float64 kMP4TimeOffset = 3061152000.0;
// The audio's copy behind the movie asks between pieces of this size whether to stop: a file of gigabytes takes
// seconds to copy, and a stopped job must not wait for it.
constexpr UInt64 kCopyPieceSize = 1 << 20;

// Indexed by the four-bit frequency index of an AAC configuration; anything above 12 must be
// refused before the lookup.
const UInt32 kSampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000,
                                 7350};

// MARK: Reading

// An atom's payload in host order; null bytes when it is missing or cannot be loaded.
CData sData(const Host::SPayloadBuilder& payload)
{
    return CData(payload.mBytes.data(), (UInt32) payload.mBytes.size());
}

// The header of the sample entry's 'esds' atom, before the ES descriptor.
struct SMP4esdsAtomHeader {
    static constexpr UInt32 kSize = 12;

    UInt32 mSize;
    UInt32 mType;
    UInt32 mVersionAndFlags;

    static SMP4esdsAtomHeader read(const UInt8* bytes)
    {
        return {Host::getBigEndian32(bytes), Host::getFourCharCode(bytes + 4), Host::getBigEndian32(bytes + 8)};
    }
    CData make() const
    {
        return sData(Host::SPayloadBuilder(Host::EByteOrder::kBigEndian).u32(mSize).fourCharCode(mType)
                             .u32(mVersionAndFlags));
    }
};

// A view of an atom's payload, which it does not own. The getters check nothing, so has must come
// first; it fails for null bytes whatever the size asked for.
struct SPayload {
    const UInt8* mBytes = nullptr;
    UInt64 mSize = 0;

    bool has(UInt64 size) const { return (mBytes != nullptr) && (mSize >= size); }
    UInt16 u16(UInt64 offset) const { return (UInt16) Host::getUnsigned(mBytes + offset, 2, kMP4SwappedByteOrder); }
    UInt32 u32(UInt64 offset) const { return (UInt32) Host::getUnsigned(mBytes + offset, 4, kMP4SwappedByteOrder); }
    UInt64 u64(UInt64 offset) const { return Host::getUnsigned(mBytes + offset, 8, kMP4SwappedByteOrder); }
};

CAtomContainer* sFindContainer(const CAtomContainer& parent, OSType type)
{
    // An atom of the right type that was parsed as plain data gives null too, so the cast is made
    // for real containers alone.
    CAtom* atom = parent.findAtom(type);
    return ((atom != nullptr) && atom->isContainer()) ? static_cast<CAtomContainer*>(atom) : nullptr;
}

SPayload sGetPayload(CAtom* atom)
{
    if ((atom == nullptr) || atom->isContainer())
        return {};
    // The swap procedure has to be in place before the data is asked for, since the getters of
    // SPayload expect the swapped order.
    atom->setSwapProc(sGetMP4SwapProc(atom->getType()));
    const auto* bytes = static_cast<const UInt8*>(atom->getData());

    // Null bytes always come with a size of 0, so a reader that looks at the size alone fails as
    // well.
    return {bytes, (bytes != nullptr) ? atom->getDataSize() : 0};
}

SPayload sGetPayload(const CAtomContainer& parent, OSType type)
{
    return sGetPayload(parent.findAtom(type));
}

// What the tracks need from the movie around them. The tree and 'moov' are borrowed from
// sReadMP4Atoms and end with it, so nothing that outlives the parse may keep this.
struct SMovie {
    UInt32 mTimescale = 0;
    Float64 mSeconds = 0.0;
    UInt64 mFileSize = 0;
    // Where the fragments are, when the movie has them.
    const CAtomTree* mTree = nullptr;
    const CAtomContainer* mMoov = nullptr;

    // Gives 0 while no timescale is known, which keeps a missing or empty movie header from
    // dividing by zero.
    Float64 getSeconds(UInt64 duration) const { return (mTimescale != 0) ? (Float64) duration / mTimescale : 0.0; }
};

void sReadMovieHeader(const CAtomContainer& moov, SMovie& movie)
{
    SPayload mvhd = sGetPayload(moov, 'mvhd');
    // Version 1 has 64-bit times, which moves the timescale from byte 12 to 20 and the duration
    // from 16 to 24. A header too short for its version leaves both values 0.
    if (mvhd.has(112) && (mvhd.mBytes[0] == 1)) {
        movie.mTimescale = mvhd.u32(20);
        movie.mSeconds = movie.getSeconds(mvhd.u64(24));
    } else if (mvhd.has(100) && (mvhd.mBytes[0] == 0)) {
        movie.mTimescale = mvhd.u32(12);
        movie.mSeconds = movie.getSeconds(mvhd.u32(16));
    }
}

// The sample tables of a track, checked against their payloads.
struct SSampleTables {
    SPayload mSTTS;
    SPayload mSTSC;
    SPayload mSTSZ;
    SPayload mChunkOffsets;
    bool mIs64Bit = false;
    UInt64 mSampleCount = 0;
    UInt64 mFrameCount = 0;

    // Every packet of a uniform size must fit in the file, which bounds the table a file can ask for.
    bool read(const CAtomContainer& stbl, UInt64 fileSize)
    {
        mSTTS = sGetPayload(stbl, 'stts');
        mSTSC = sGetPayload(stbl, 'stsc');
        mSTSZ = sGetPayload(stbl, 'stsz');
        mChunkOffsets = sGetPayload(stbl, 'stco');
        // The 64-bit table is looked up when 'stco' gives no bytes. If that is absent too, the
        // null payload fails in fits.
        if (mChunkOffsets.mBytes == nullptr) {
            mChunkOffsets = sGetPayload(stbl, 'co64');
            mIs64Bit = true;
        }
        // Checking the entry counts against the payload sizes here is what lets the loops below
        // and addPackets index the tables without further checks.
        if (!fits(mSTTS, 8, 8) || !fits(mSTSC, 8, 12) || !fits(mChunkOffsets, 8, mIs64Bit ? 8 : 4) ||
            !mSTSZ.has(12))
            return false;
        // Each 'stts' entry is a sample count and the frames per sample: the entries (2, 1024) and
        // (1, 500) add up to 3 samples and 2548 frames.
        for (UInt32 index = 0; index < mSTTS.u32(4); index++) {
            mSampleCount += mSTTS.u32(8 + (8 * (UInt64) index));
            mFrameCount += (UInt64) mSTTS.u32(8 + (8 * (UInt64) index)) * mSTTS.u32(12 + (8 * (UInt64) index));
        }
        UInt64 sizes = mSTSZ.u32(8);
        // A uniform size has no table whose length could be checked, so the count is held against
        // the file: samples of 4 bytes in a file of 1000 may number 250 at most. Dividing avoids a
        // product that could overflow.
        bool sizesFit = (mSTSZ.u32(4) != 0) ? (mSampleCount <= fileSize / mSTSZ.u32(4))
                                            : (12 + (4 * sizes) <= mSTSZ.mSize);
        // More sizes than described samples are accepted, fewer are not, since addPackets looks up
        // a size for each sample that 'stts' describes.
        if (!sizesFit || (sizes < mSampleCount))
            return false;
        // Samples need at least one chunk to lie in and one entry that says how many a chunk
        // holds. A track without samples passes, as a fragmented movie has them elsewhere.
        if ((mSampleCount != 0) && ((mSTSC.u32(4) == 0) || (mChunkOffsets.u32(4) == 0)))
            return false;
        // First chunks count from 1 and must rise strictly. addPackets moves to the next entry on
        // an exact match alone, so an entry out of order would never be reached and would block
        // those behind it.
        UInt32 previous = 0;
        for (UInt32 index = 0; index < mSTSC.u32(4); index++) {
            UInt32 firstChunk = mSTSC.u32(8 + (12 * (UInt64) index));
            if (firstChunk <= previous)
                return false;
            previous = firstChunk;
        }
        return true;
    }

    static bool fits(const SPayload& payload, UInt64 start, UInt64 entrySize)
    {
        // The count at byte 4 may be read only after has. The product is taken in 64 bits, where a
        // 32-bit count times a small entry size cannot wrap.
        return payload.has(start) && (start + (entrySize * payload.u32(4)) <= payload.mSize);
    }

    UInt64 getChunkOffset(UInt32 chunk) const
    {
        return mIs64Bit ? mChunkOffsets.u64(8 + (8 * (UInt64) chunk))
                        : mChunkOffsets.u32(8 + (4 * (UInt64) chunk));
    }

    // The chunks in order, samples of a chunk one after another; samples past the last chunk keep its offset.
    void addPackets(TPtrArray<SAudioPacketLocationInfo*>& packets) const
    {
        // With chunks at 100 and 500, 'stsc' entries of 2 samples from chunk 1 and 1 sample from
        // chunk 2, and sizes 10, 20 and 30, the samples land at 100, 110 and 500.
        UInt32 chunkCount = mChunkOffsets.u32(4);
        UInt32 stscCount = mSTSC.u32(4);
        UInt32 uniformSize = mSTSZ.u32(4);
        UInt32 chunk = 0;
        UInt64 offset = (chunkCount != 0) ? getChunkOffset(0) : 0;
        UInt32 samplesPerChunk = (stscCount != 0) ? mSTSC.u32(12) : 0;
        UInt32 stscIndex = 0;
        UInt32 samplesInChunk = 0;
        UInt64 sampleNumber = 0;
        for (UInt32 entry = 0; entry < mSTTS.u32(4); entry++) {
            UInt32 count = mSTTS.u32(8 + (8 * (UInt64) entry));
            UInt32 delta = mSTTS.u32(12 + (8 * (UInt64) entry));
            for (UInt32 sample = 0; sample < count; sample++, sampleNumber++) {
                UInt32 size = (uniformSize != 0) ? uniformSize : mSTSZ.u32(12 + (4 * sampleNumber));
                packets.add(new SAudioPacketLocationInfo{delta, size, offset});
                // The offset moves by the sample's size only inside a chunk; after a chunk's last
                // sample the next chunk's own offset replaces it.
                if (++samplesInChunk < samplesPerChunk) {
                    offset += size;
                    continue;
                }
                chunk++;
                // Once the chunks are used up, neither the offset nor samplesInChunk is touched,
                // so each further sample comes through here again and no offset past the table is
                // read.
                if (chunk >= chunkCount)
                    continue;
                offset = getChunkOffset(chunk);
                samplesInChunk = 0;
                // The chunk variable counts from 0 and the table from 1, hence the + 1. An entry
                // holds for all chunks until the next entry's first one.
                if ((stscIndex + 1 < stscCount) && (mSTSC.u32(8 + (12 * (UInt64) (stscIndex + 1))) == chunk + 1)) {
                    stscIndex++;
                    samplesPerChunk = mSTSC.u32(12 + (12 * (UInt64) stscIndex));
                }
            }
        }
    }
};

// The media time of the first edit, when the media starts later than the presentation.
UInt64 sGetEditStart(const CAtomContainer& trak)
{
    // A missing edit list, one without entries or one too short for its version means that no
    // frames are dropped.
    CAtomContainer* edts = sFindContainer(trak, 'edts');
    SPayload elst = (edts != nullptr) ? sGetPayload(*edts, 'elst') : SPayload();
    if (!elst.has(8) || (elst.u32(4) == 0))
        return 0;
    // Version 1 stores the media time as 64 bits at byte 16. A negative time, as an empty edit has
    // it with -1, becomes 0.
    if (elst.mBytes[0] == 1)
        return elst.has(28) ? (UInt64) std::max<SInt64>((SInt64) elst.u64(16), 0) : 0;

    // Version 0 has the same field as 32 bits at byte 12. The cast to a signed type must come
    // before the comparison, or -1 would count as 4294967295 frames.
    return elst.has(20) ? (UInt64) std::max<SInt32>((SInt32) elst.u32(12), 0) : 0;
}

// Big-endian fields of a payload as stored, each checked against what is left; and the lengths of MPEG-4
// descriptors: up to four bytes of seven bits, continued while the top bit is set.
struct SFieldReader {
    // mPosition never passes mSize, so the subtractions in the checks cannot wrap. When byte,
    // skip, u32 or u64 fails, the position and the caller's value stay as they were. Null bytes
    // are fine with a size of 0.
    const UInt8* mBytes;
    UInt64 mSize;
    UInt64 mPosition = 0;

    bool byte(UInt8& value)
    {
        if (mPosition >= mSize)
            return false;
        value = mBytes[mPosition++];
        return true;
    }
    bool skip(UInt64 count)
    {
        if (count > mSize - mPosition)
            return false;
        mPosition += count;
        return true;
    }
    bool u32(UInt32& value)
    {
        if (4 > mSize - mPosition)
            return false;
        value = Host::getBigEndian32(mBytes + mPosition);
        mPosition += 4;
        return true;
    }
    bool u64(UInt64& value)
    {
        UInt32 high = 0;
        UInt32 low = 0;
        // Checking for all 8 bytes first means that the two halves cannot fail and that no half is
        // consumed alone.
        if (8 > mSize - mPosition)
            return false;
        u32(high);
        u32(low);
        value = ((UInt64) high << 32) | low;
        return true;
    }
    // A descriptor of the tag and its length, which must fit in what follows.
    bool descriptor(UInt8 tag, UInt32& length)
    {
        UInt8 value = 0;
        if (!byte(value) || (value != tag))
            return false;
        length = 0;
        // The bytes 0x81 0x00 give (1 << 7) | 0 = 128. A fourth byte that still has its top bit
        // set is refused, so a length has at most 28 bits.
        for (UInt32 index = 0; index < 4; index++) {
            if (!byte(value))
                return false;
            length = (length << 7) | (value & 0x7F);
            if ((value & 0x80) == 0)
                return length <= mSize - mPosition;
        }
        return false;
    }
};

struct SAACConfiguration {
    UInt32 mCodecTypeID = 0;
    UInt32 mSampleRate = 0;
    UInt16 mChannelMap = 0;
    UInt32 mBitRate = 0;
};

bool sExamineESDescriptor(const UInt8* bytes, UInt64 size, UInt16 channelCount, SAACConfiguration& configuration)
{
    // Walks the nested descriptors in their fixed order: tag 3, inside it tag 4 with object type
    // 0x40 and an audio stream type, then tag 5 with the decoder's configuration, and tag 6 after
    // that. The first mismatch ends the walk.
    SFieldReader reader{bytes, size};
    UInt32 length = 0;
    UInt8 objectType = 0;
    UInt8 streamType = 0;
    UInt32 maximumBitRate = 0;
    UInt32 averageBitRate = 0;
    // The ES flags are taken as 0: no dependency, URL or OCR fields before the configuration.
    if (!reader.descriptor(3, length) || !reader.skip(3) || !reader.descriptor(4, length) ||
        !reader.byte(objectType) || (objectType != 0x40) || !reader.byte(streamType) ||
        ((streamType & 0xFC) != 0x14) || !reader.skip(3) || !reader.u32(maximumBitRate) ||
        !reader.u32(averageBitRate) || !reader.descriptor(5, length) || (length < 2))
        return false;
    // The pointer is taken before skip moves past the configuration; the two bytes read through it
    // are covered by the length check above.
    const UInt8* info = bytes + reader.mPosition;
    UInt8 next = 0;
    if (!reader.skip(length) || !reader.byte(next) || (next != 6))
        return false;

    // Five bits of object type, four of frequency index and four of channel configuration lie
    // across two bytes. 0x12 0x10 gives 2, 4 and 2: AAC-LC at 44100 Hz with two channels.
    UInt32 audioObjectType = info[0] >> 3;
    UInt32 frequencyIndex = ((info[0] & 7) << 1) | (info[1] >> 7);
    UInt32 channelConfiguration = (info[1] >> 3) & 15;
    static const UInt16 kChannelMaps[8] = {0, 1, 2, 0x0303, 0x0704, 0x0805, 0x0406, 0x0208};
    // This bounds both table lookups below. It also refuses index 15, which stands for a rate
    // written out in the configuration.
    if (((audioObjectType != 2) && (audioObjectType != 23)) || (frequencyIndex > 12) || (channelConfiguration > 7))
        return false;
    configuration.mCodecTypeID = (audioObjectType == 2) ? 'mp4a' : 'aacl';
    configuration.mSampleRate = kSampleRates[frequencyIndex];
    // Configuration 0 names no layout, so the channel count of the sample entry is used.
    configuration.mChannelMap = (channelConfiguration == 0) ? channelCount : kChannelMaps[channelConfiguration];
    // An average of 0 means that none is stated, and the maximum stands in for it.
    configuration.mBitRate = (averageBitRate != 0) ? averageBitRate : maximumBitRate;
    return true;
}

// Reads one track's sample entry for either purpose: mInfo is null when decoding is prepared,
// mTrack when the file is identified. The checks do not depend on which is set, so both passes
// accept the same tracks in the same order.
struct STrackReading {
    const SMovie& mMovie;
    CFileMediaInfo* mInfo;
    SMP4SoundTrack* mTrack;
    Float64 mTrackSeconds = 0.0;
    UInt64 mFrameCount = 0;

    void setDuration(CAudioTrackMediaInfo& track) const
    {
        // Takes the track's rate, so the callers set the sample rate first. Frames counted from
        // the tables win; without them the track header's seconds are used, and the movie header's
        // after that.
        Float32 sampleRate = track.getSampleRate(false);
        if (mFrameCount != 0)
            track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, mFrameCount, sampleRate);
        else
            track.getDuration() = CTimeInfo((Float32) ((mTrackSeconds > 0.0) ? mTrackSeconds : mMovie.mSeconds));
        track.getDuration().setSampleRate(sampleRate);
    }

    // Apple Lossless: the configuration's depth and rate; the cookie is the sample entry's 'alac' atom between a
    // 'frma' atom and an empty one.
    bool readALAC(const SPayload& stsd)
    {
        // The sample entry's own fields end at byte 44, and the nested 'alac' atom needs 36 bytes:
        // 8 of header, 4 of version and flags and 24 of configuration.
        if (!stsd.has(80))
            return false;
        // From byte 44 on the payload is read as stored, big-endian, unlike the entry's fields
        // before it, which go through the getters of SPayload.
        UInt32 childSize = Host::getBigEndian32(stsd.mBytes + 44);
        // A track without a rate has no duration and cannot be played.
        if ((Host::getBigEndian32(stsd.mBytes + 48) != 'alac') || (childSize < 36) || (childSize > stsd.mSize - 44) ||
            (Host::getBigEndian32(stsd.mBytes + 76) == 0))
            return false;
        if (mTrack != nullptr) {
            const UInt8 frma[12] = {0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c'};
            const UInt8 terminator[8] = {0, 0, 0, 8, 0, 0, 0, 0};
            mTrack->mCodecData.appendBytes(frma, sizeof(frma));
            mTrack->mCodecData.appendBytes(stsd.mBytes + 44, childSize);
            mTrack->mCodecData.appendBytes(terminator, sizeof(terminator));
        }
        if (mInfo == nullptr)
            return true;
        CAudioTrackMediaInfo& track = *mInfo->addAudioTrackMediaInfo();
        track.setCodecTypeID('alac');
        // Byte 61 is the depth and byte 76 the rate inside the configuration, which starts at 44 +
        // 12 = 56. The rate here can exceed what the sample entry's 16-bit field holds.
        track.setBitDepth(stsd.mBytes[61]);
        track.setSampleRate((Float32) Host::getBigEndian32(stsd.mBytes + 76));
        track.setChannels(stsd.u16(32));
        setDuration(track);
        Float32 seconds = track.getDuration().getSecondCount();
        // The whole file's bytes are counted, so this is an estimate that includes tags and
        // tables: 6,000,000 bytes over 60 seconds give 800,000 bits per second.
        if (seconds != 0.0f)
            track.setBitRate((UInt32) (8.0 * (Float64) mMovie.mFileSize / seconds));
        return true;
    }

    // AAC: the ES descriptor of the sample entry's 'esds' atom is the cookie and gives the format.
    bool readAAC(const SPayload& stsd)
    {
        if (!stsd.has(56))
            return false;
        SMP4esdsAtomHeader esds = SMP4esdsAtomHeader::read(stsd.mBytes + 44);
        // A size below the header's 12 bytes would wrap in the subtraction that gives the
        // descriptor's size.
        if (esds.mSize < SMP4esdsAtomHeader::kSize) {
            CLogServices::logMessage(CString("MP4 Media File - esdsAtomHeader->mSize: ") + CString(esds.mSize) +
                                     CString(", sizeof(SMP4esdsAtomHeader: ") + CString(SMP4esdsAtomHeader::kSize));
            return false;
        }
        // The nested atom must end inside the sample description, otherwise the descriptor would
        // be read past the payload.
        if (!stsd.has(60) || (esds.mSize > stsd.mSize - 44))
            return false;
        const UInt8* descriptor = stsd.mBytes + 44 + SMP4esdsAtomHeader::kSize;
        UInt32 descriptorSize = esds.mSize - SMP4esdsAtomHeader::kSize;
        SAACConfiguration configuration;
        if (!sExamineESDescriptor(descriptor, descriptorSize, stsd.u16(32), configuration))
            return false;
        // The cookie is the descriptor without the atom header; sMakeCodecAtom puts such a header
        // back when a bare descriptor is written.
        if (mTrack != nullptr)
            mTrack->mCodecData.appendBytes(descriptor, descriptorSize);
        if (mInfo == nullptr)
            return true;
        CAudioTrackMediaInfo& track = *mInfo->addAudioTrackMediaInfo();
        track.setCodecTypeID(configuration.mCodecTypeID);
        track.setBitDepth((UInt8) stsd.u16(34));
        // The rate comes from the decoder's configuration, not from the sample entry.
        track.setSampleRate((Float32) configuration.mSampleRate);
        track.setChannels(configuration.mChannelMap);
        track.setBitRate(configuration.mBitRate);
        setDuration(track);
        return true;
    }
};

Float64 sGetTrackSeconds(const SPayload& tkhd, const SMovie& movie)
{
    // The same version rule as in the movie header: 64-bit times put the duration at byte 28,
    // 32-bit ones at byte 20. It counts in the movie's timescale, not the track's.
    if (tkhd.has(96) && (tkhd.mBytes[0] == 1))
        return movie.getSeconds(tkhd.u64(28));

    return (tkhd.has(84) && (tkhd.mBytes[0] == 0)) ? movie.getSeconds(tkhd.u32(20)) : 0.0;
}

// The ID a track's fragments name it by.
UInt32 sGetTrackID(const SPayload& tkhd)
{
    // The two creation times stand before the ID, so it lies at 4 + 16 = 20 in version 1 and at 4
    // + 8 = 12 in version 0. A header that fits neither gives 0.
    if (tkhd.has(96) && (tkhd.mBytes[0] == 1))
        return tkhd.u32(20);

    return (tkhd.has(84) && (tkhd.mBytes[0] == 0)) ? tkhd.u32(12) : 0;
}

// MARK: Fragments

// Flags of 'tfhd' and 'trun' that say which fields follow.
enum : UInt32 {
    kFragmentBaseDataOffset = 0x1,
    kFragmentSampleDescriptionIndex = 0x2,
    kFragmentDefaultDuration = 0x8,
    kFragmentDefaultSize = 0x10,
    kFragmentDefaultBaseIsMoof = 0x20000,
    kRunDataOffset = 0x1,
    kRunFirstSampleFlags = 0x4,
    kRunSampleDuration = 0x100,
    kRunSampleSize = 0x200,
    kRunSampleFlags = 0x400,
    kRunCompositionOffset = 0x800,
};

// What a sample of a run takes for the fields the run leaves out.
struct SSampleDefaults {
    UInt32 mDuration = 0;
    UInt32 mSize = 0;
};

// The samples one track has in the movie's fragments ('moof' > 'traf' > 'tfhd', 'trun'), in file order. Every
// track's fragments are read, since a fragment's data may start where another track's ends. The first fault ends
// the table there: a field past its atom, a sample of no bytes or past the end of the file, or more sample bytes
// than the file holds.
struct SFragmentReader {
    SFragmentReader(const SMovie& movie, UInt32 trackID) : mMovie(movie), mTrackID(trackID) {}

    const SMovie& mMovie;
    UInt32 mTrackID;
    // The samples of mTrackID alone, and mFrameCount counts the same ones; mSampleBytes counts
    // those of all tracks.
    std::vector<SAudioPacketLocationInfo> mPackets;
    UInt64 mFrameCount = 0;
    UInt64 mSampleBytes = 0;
    // Of the first fragment that does not parse.
    const char* mFault = nullptr;
    UInt64 mFaultStart = 0;

    bool read()
    {
        for (UInt32 index = 0; index < mMovie.mTree->getAtomCount(); index++) {
            CAtom* atom = mMovie.mTree->getAtomAtIndex(index);
            // Fragments are atoms beside 'moov' at the top level. Those read before a fault keep
            // their samples, so a damaged file still plays up to that point.
            if ((atom->getType() == 'moof') && atom->isContainer() &&
                !readFragment(*static_cast<CAtomContainer*>(atom))) {
                mFaultStart = atom->getStart();
                return false;
            }
        }
        return true;
    }

    void logFault() const
    {
        CLogServices::logWarningText(CString("MP4 Media File - Fragment at byte ") + CString(mFaultStart) +
                                     CString(" does not parse (") + CString(mFault) + CString("): track ") +
                                     CString(mTrackID) + CString(" ends there, after ") + CString(mFrameCount) +
                                     CString(" frames"));
    }

    bool fail(const char* fault)
    {
        mFault = fault;
        return false;
    }

    // Without an offset of its own, a track fragment's data starts at the fragment or where the one before ended.
    bool readFragment(const CAtomContainer& moof)
    {
        // The running end of data, handed from one track fragment to the next and starting anew
        // with each 'moof'.
        UInt64 dataEnd = moof.getStart();
        for (UInt32 index = 0; index < moof.getAtomCount(); index++) {
            CAtom* atom = moof.getAtomAtIndex(index);
            if ((atom->getType() == 'traf') && atom->isContainer() &&
                !readTrackFragment(*static_cast<CAtomContainer*>(atom), moof.getStart(), dataEnd))
                return false;
        }
        return true;
    }

    bool readTrackFragment(const CAtomContainer& traf, UInt64 moofStart, UInt64& dataEnd)
    {
        SPayload tfhd = sGetPayload(traf, 'tfhd');
        SFieldReader header{tfhd.mBytes, tfhd.mSize};
        UInt32 flags = 0;
        UInt32 trackID = 0;
        UInt32 descriptionIndex = 0;
        if (!header.u32(flags) || !header.u32(trackID))
            return fail("no track fragment header");
        // Defaults come in three layers: the movie's 'trex', then what this header states, then
        // what a run states per sample. Each later one overwrites the earlier.
        SSampleDefaults defaults = getTrackDefaults(trackID);
        // The base is settled by the weaker rules first, then replaced if the header has an offset
        // of its own. The optional fields have to be taken in this order, as the flags only say
        // which of them are present.
        UInt64 base = ((flags & kFragmentDefaultBaseIsMoof) != 0) ? moofStart : dataEnd;
        if (((flags & kFragmentBaseDataOffset) != 0) && !header.u64(base))
            return fail("track fragment header too short");
        if ((((flags & kFragmentSampleDescriptionIndex) != 0) && !header.u32(descriptionIndex)) ||
            (((flags & kFragmentDefaultDuration) != 0) && !header.u32(defaults.mDuration)) ||
            (((flags & kFragmentDefaultSize) != 0) && !header.u32(defaults.mSize)))
            return fail("track fragment header too short");
        // Runs move the position on, while their own offsets stay relative to the unchanged base.
        UInt64 position = base;
        for (UInt32 child = 0; child < traf.getAtomCount(); child++) {
            CAtom* atom = traf.getAtomAtIndex(child);
            if ((atom->getType() == 'trun') && !readRun(sGetPayload(atom), trackID, defaults, base, position))
                return false;
        }
        // Set even for a track that is not wanted, because the next track fragment may start here.
        dataEnd = position;
        return true;
    }

    // Without an offset of its own, a run's data follows the run before it.
    bool readRun(const SPayload& trun, UInt32 trackID, const SSampleDefaults& defaults, UInt64 base,
                 UInt64& position)
    {
        SFieldReader run{trun.mBytes, trun.mSize};
        UInt32 flags = 0;
        UInt32 count = 0;
        UInt32 field = 0;
        if (!run.u32(flags) || !run.u32(count))
            return fail("no track run");
        if ((flags & kRunDataOffset) != 0) {
            // The offset is signed: a base of 5000 with the field 0xFFFFFFF0 gives 5000 - 16 =
            // 4984. A sum below 0 is refused before it is made unsigned.
            if (!run.u32(field) || ((SInt64) base + (SInt32) field < 0))
                return fail("a track run before the file");
            position = (UInt64) ((SInt64) base + (SInt32) field);
        }
        if (((flags & kRunFirstSampleFlags) != 0) && !run.u32(field))
            return fail("track run too short");
        auto has = [flags](UInt32 present) { return ((flags & present) != 0) ? 1u : 0u; };
        // The sample's flags and composition offset say nothing about audio.
        UInt32 skipped = 4 * (has(kRunSampleFlags) + has(kRunCompositionOffset));
        UInt64 sampleSize = (4 * (has(kRunSampleDuration) + has(kRunSampleSize))) + skipped;
        // One check for the whole run, so the field reads in the loop cannot fail. It bounds
        // nothing when the run stores no fields per sample; then addSample ends the loop, since
        // each sample takes at least one byte of the file's total.
        if ((UInt64) count * sampleSize > run.mSize - run.mPosition)
            return fail("track run samples past its atom");
        for (UInt32 sample = 0; sample < count; sample++) {
            // A fresh copy for each sample, so a value read for one is not carried over to the
            // next.
            SSampleDefaults fields = defaults;
            if (has(kRunSampleDuration) != 0)
                run.u32(fields.mDuration);
            if (has(kRunSampleSize) != 0)
                run.u32(fields.mSize);
            run.skip(skipped);
            if (!addSample(trackID, fields, position))
                return false;
        }
        return true;
    }

    bool addSample(UInt32 trackID, const SSampleDefaults& sample, UInt64& position)
    {
        UInt64 fileSize = mMovie.mFileSize;
        // Without this a run that stores no fields could ask for billions of samples that use up
        // no bytes.
        if (sample.mSize == 0)
            return fail("a sample of no bytes");
        // The first comparison has to come first: it keeps fileSize - sample.mSize from wrapping
        // below zero.
        if ((sample.mSize > fileSize) || (position > fileSize - sample.mSize))
            return fail("a sample past the end of the file");
        // Runs may place their samples over the same bytes again and again, each within the file.
        // Summing the sizes over all tracks limits how many records such a file can create.
        mSampleBytes += sample.mSize;
        if (mSampleBytes > fileSize)
            return fail("more sample bytes than the file holds");
        // Samples of other tracks are not kept, but they are checked and move the position on.
        if (trackID == mTrackID) {
            mPackets.push_back({sample.mDuration, sample.mSize, position});
            mFrameCount += sample.mDuration;
        }
        position += sample.mSize;
        return true;
    }

    // The track's 'trex' in the movie's 'mvex'.
    SSampleDefaults getTrackDefaults(UInt32 trackID) const
    {
        CAtomContainer* mvex = sFindContainer(*mMovie.mMoov, 'mvex');
        for (UInt32 index = 0; (mvex != nullptr) && (index < mvex->getAtomCount()); index++) {
            CAtom* atom = mvex->getAtomAtIndex(index);
            SPayload trex = (atom->getType() == 'trex') ? sGetPayload(atom) : SPayload();
            // A 'trex' holds the track ID at byte 4, the default duration at 12 and the default
            // size at 16, all read as stored.
            if (trex.has(24) && (Host::getBigEndian32(trex.mBytes + 4) == trackID))
                return {Host::getBigEndian32(trex.mBytes + 12), Host::getBigEndian32(trex.mBytes + 16)};
        }
        // Zeros are no fault by themselves. A size left at 0 by the header and the run too ends
        // the table in addSample.
        return {};
    }
};

// A sound track of AAC or Apple Lossless with whole tables, and in a movie of fragments the samples of the
// fragments up to the first that does not parse; anything else is left out.
void sReadTrack(const CAtomContainer& trak, const SMovie& movie, CFileMediaInfo* info, STracks* tracks)
{
    SPayload tkhd = sGetPayload(trak, 'tkhd');
    CAtomContainer* mdia = sFindContainer(trak, 'mdia');
    if ((tkhd.mBytes == nullptr) || (mdia == nullptr))
        return;
    SPayload hdlr = sGetPayload(*mdia, 'hdlr');
    CAtomContainer* minf = sFindContainer(*mdia, 'minf');
    CAtomContainer* stbl = (minf != nullptr) ? sFindContainer(*minf, 'stbl') : nullptr;
    // The handler type at byte 8 tells sound from other kinds of track; such others are left out
    // without an error.
    if (!hdlr.has(24) || (hdlr.u32(8) != 'soun') || (stbl == nullptr))
        return;
    SPayload stsd = sGetPayload(*stbl, 'stsd');
    SSampleTables tables;
    if (!stsd.has(44) || !tables.read(*stbl, movie.mFileSize))
        return;
    SFragmentReader fragments{movie, sGetTrackID(tkhd)};
    // An 'mvex' in the movie is what announces fragments, so a file without it never pays for the
    // walk over them.
    bool isFragmented = sFindContainer(*movie.mMoov, 'mvex') != nullptr;
    // The read stands before the test of info because it must run in both passes; only the message
    // is kept to identification.
    if (isFragmented && !fragments.read() && (info != nullptr))
        fragments.logFault();
    // Never a track of no frames when its audio is in fragments that could not be read.
    if (isFragmented && (tables.mSampleCount == 0) && fragments.mPackets.empty())
        return;

    auto track = (tracks != nullptr) ? std::make_unique<SMP4SoundTrack>() : nullptr;
    // The sample tables come first and the fragments' samples continue them, in the sum as in the
    // packet list.
    UInt64 frameCount = tables.mFrameCount + fragments.mFrameCount;
    STrackReading reading{movie, info, track.get(), sGetTrackSeconds(tkhd, movie), frameCount};
    // Limiting the edit to the frames there are keeps the subtraction below from wrapping. Setting
    // it before the sample entry is read makes the reported duration exclude the dropped frames.
    UInt64 editStart = std::min(sGetEditStart(trak), frameCount);
    reading.mFrameCount -= editStart;
    UInt32 format = stsd.u32(12);
    bool isRead = (format == 'alac') ? reading.readALAC(stsd) : (format == 'mp4a') && reading.readAAC(stsd);
    if (!isRead || (track == nullptr))
        return;

    // The order here is the decoding order, so the packets of the tables must go in before those
    // of the fragments.
    tables.addPackets(track->mPackets);
    for (const SAudioPacketLocationInfo& packet : fragments.mPackets)
        track->mPackets.add(new SAudioPacketLocationInfo(packet));
    track->mFramesToDrop = (UInt32) std::min<UInt64>(editStart, UINT32_MAX);
    // The decoder drops the priming frames: the packets of the media's first frames are not the track's.
    for (UInt32 index = 0; (editStart != 0) && (index < track->mPackets.getCount()); index++) {
        // With an edit of 2112 and packets of 1024 frames, the first two drop to 0 and the third
        // to 960. They stay in the table, as the decoder has to be fed them to produce the frames
        // that follow.
        SAudioPacketLocationInfo& packet = *track->mPackets[index];
        UInt32 dropped = (UInt32) std::min<UInt64>(editStart, packet.mFrameCount);
        packet.mFrameCount -= dropped;
        editStart -= dropped;
    }
    tracks->push_back(std::move(track));
}

// Each size the parse cut, once: when the file is identified.
void sLogSizeRepairs(const CAtomTree& tree)
{
    for (UInt32 index = 0; index < tree.getSizeRepairCount(); index++) {
        const SAtomSizeRepair& repair = tree.getSizeRepairAtIndex(index);
        CLogServices::logWarningText(CString("MP4 Media File - Atom ") +
                                     CString(repair.mType, CString::EOSTypeForm::kQuoted) + CString(" at byte ") +
                                     CString(repair.mStart) + CString(": size ") + CString(repair.mSizeFound) +
                                     CString(" past its end, cut to ") + CString(repair.mSizeUsed));
    }
}

// Either info or tracks is given. The tree lives only as long as this call, so the tracks take
// copies of their cookies and packet records from it.
SError sReadMP4Atoms(const CByteSource& source, CFileMediaInfo* info, STracks* tracks)
{
    CAtomTree tree;
    sAddMP4ContainerInfos(tree, info != nullptr);
    // 'ftyp' must be the very first atom; a file that begins otherwise is reported as an unknown
    // type, just like one that does not parse.
    if ((tree.parse(source, CAtom::kByteOrderBigEndian) != kNoError) || (tree.getAtomCount() == 0) ||
        (tree.getAtomAtIndex(0)->getType() != 'ftyp'))
        return kMediaFileUnknownTypeError;
    CAtom* moovAtom = tree.findAtom('moov');
    if ((moovAtom == nullptr) || !moovAtom->isContainer())
        return kMediaFileUnknownTypeError;

    if (info != nullptr)
        sLogSizeRepairs(tree);

    const auto& moov = *static_cast<CAtomContainer*>(moovAtom);
    SMovie movie{0, 0.0, source.getSize(), &tree, &moov};
    // Atoms are handled in file order, and sReadTrack uses the timescale and seconds that
    // sReadMovieHeader has stored in movie by then.
    for (UInt32 index = 0; index < moov.getAtomCount(); index++) {
        CAtom* atom = moov.getAtomAtIndex(index);
        if (atom->getType() == 'mvhd')
            sReadMovieHeader(moov, movie);
        else if ((atom->getType() == 'trak') && atom->isContainer())
            sReadTrack(*static_cast<CAtomContainer*>(atom), movie, info, tracks);
        else if ((atom->getType() == 'udta') && atom->isContainer() && (info != nullptr)) {
            CAtomContainer* meta = sFindContainer(*static_cast<CAtomContainer*>(atom), 'meta');
            CAtomContainer* ilst = (meta != nullptr) ? sFindContainer(*meta, 'ilst') : nullptr;
            if (ilst != nullptr)
                sReadMP4Metadata(*ilst, *info);
        }
    }
    if (info == nullptr)
        return kNoError;
    // A movie without a single readable sound track is not claimed, so that a file with only video
    // stays unidentified here.
    if (info->getAudioTrackMediaInfoCount() == 0)
        return kMediaFileUnknownTypeError;
    info->setFileTypeID(CMP4MediaFile::kFileTypeID);
    return kNoError;
}

// MARK: Decode callbacks

SMP4SoundTrack& sTrack(void* userData)
{
    // The codec passes back the pointer that setUpDecoding gave it, which must therefore be an
    // SMP4SoundTrack.
    return *static_cast<SMP4SoundTrack*>(userData);
}

// The file: every packet the table places must lie inside it.
UInt64 sGetSize(void* userData)
{
    return sTrack(userData).mSource->getSize();
}

CData sGetCodecData(void* userData)
{
    return sTrack(userData).mCodecData;
}

TPtrArray<SAudioPacketInfo*> sGetPacketTable(void* userData)
{
    // Lists the track's own records rather than copies, so the table is usable only as long as the
    // track exists.
    TPtrArray<SAudioPacketInfo*> table;
    for (SAudioPacketLocationInfo* packet : sTrack(userData).mPackets)
        table.add(packet);
    return table;
}

// From the end, the offset is how far back.
SError sSeek(void* userData, SInt32 whence, SInt64 offset)
{
    SMP4SoundTrack& track = sTrack(userData);
    // In a file of 1000 bytes, whence 2 with an offset of 100 gives 900. Any whence other than 1
    // and 2 counts from the start.
    SInt64 position = (whence == 2) ? (SInt64) track.mSource->getSize() - offset :
                      (whence == 1) ? (SInt64) track.mPosition + offset : offset;
    // A position before the start is refused and the old one kept. One past the end is accepted
    // here, as nothing is read yet.
    if (position < 0)
        return makePOSIXError(EINVAL);
    track.mPosition = (UInt64) position;
    return kNoError;
}

// Exactly the block's capacity: the codec asks for one packet at a time. Every read seeks, since the tracks of a
// file share it.
SError sRead(void* userData, CAudioData& audioData)
{
    SMP4SoundTrack& track = sTrack(userData);
    UInt64 filePosition = UINT64_MAX;
    SError error = track.mSource->read(track.mPosition, audioData.getBytes(), audioData.getByteCapacity(),
                                       filePosition);
    if (error != kNoError)
        return error;
    // The position moves only after a full read, so a failed one can be repeated from the same
    // place.
    track.mPosition += audioData.getByteCapacity();
    audioData.setUsedByteCount(audioData.getByteCapacity());
    return kNoError;
}

// MARK: Writing

// A payload built in host order, turned big-endian by the atom's swap procedure when written.
Host::SPayloadBuilder sPayload()
{
    return Host::SPayloadBuilder(kMP4SwappedByteOrder);
}

Host::SPayloadBuilder& sAddMatrix(Host::SPayloadBuilder& payload)
{
    // The nine values of an identity matrix, which 'mvhd' and 'tkhd' both need.
    for (UInt32 value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        payload.u32(value);
    return payload;
}

// The atoms of 'moov', owned while the tree is written.
struct SMovieBuilder {
    template <typename T> T* make(OSType type, CAtomContainer* parent)
    {
        // The builder owns what it makes, and parents only refer to it. It must therefore outlive
        // each use of the tree, which is why it sits in SMP4MovieAtoms.
        auto* atom = new T(type, sGetMP4SwapProc(type));
        mAtoms.emplace_back(atom);
        if (parent != nullptr)
            parent->addAtom(atom);
        return atom;
    }
    CAtom* atom(OSType type, CAtomContainer* parent, const Host::SPayloadBuilder& payload)
    {
        CAtom* made = make<CAtom>(type, parent);
        made->addData(sData(payload));
        return made;
    }
    CAtomContainer* container(OSType type, CAtomContainer* parent) { return make<CAtomContainer>(type, parent); }

    std::vector<std::unique_ptr<CAtom>> mAtoms;
};

struct STrackFacts {
    UInt32 mCodecTypeID;
    UInt32 mSampleRate;
    UInt16 mChannelCount;
    UInt16 mBitDepth;
    UInt64 mFrameCount;
    UInt32 mTime;
};

bool sBeginsWith(const CData& data, const UInt8 (&bytes)[12])
{
    // The size is tested first, since a shorter cookie must not be compared over 12 bytes.
    return (data.getSize() >= 12) && std::equal(bytes, bytes + 12, static_cast<const UInt8*>(data.getBytePtr()));
}

// The 'esds' or 'alac' atom of the sample entry from the encoder's cookie; false for a cookie that is refused.
bool sMakeCodecAtom(const CData& cookie, UInt32 codecTypeID, CData& codecAtom)
{
    const auto* bytes = static_cast<const UInt8*>(cookie.getBytePtr());
    UInt32 size = cookie.getSize();
    bool isAAC = codecTypeID != 'alac';
    // A 'frma' atom of 12 bytes that names the codec. A cookie that starts with it is a chain of
    // atoms; any other is taken as the bare form.
    const UInt8 containerForm[12] = {0, 0, 0, 12, 'f', 'r', 'm', 'a', isAAC ? (UInt8) 'm' : (UInt8) 'a',
                                     isAAC ? (UInt8) 'p' : (UInt8) 'l', isAAC ? (UInt8) '4' : (UInt8) 'a',
                                     isAAC ? (UInt8) 'a' : (UInt8) 'c'};
    if (sBeginsWith(cookie, containerForm)) {
        // 20 bytes cover this atom and the next one's header. A shorter cookie leaves the type 0
        // and is refused below.
        UInt32 innerSize = (size >= 20) ? Host::getBigEndian32(bytes + 12) : 0;
        OSType innerType = (size >= 20) ? Host::getBigEndian32(bytes + 16) : 0;
        if (!isAAC && (size >= 20) && (innerType != 'alac'))
            CLogServices::logMessage(CString("MP4 Media File - 2nd atom type: expected 'alac', got ") +
                                     CString(innerType, CString::EOSTypeForm::kQuoted));
        // The inner size must cover its own header and end within the cookie; this also keeps size
        // - start below from wrapping.
        if ((innerType != (isAAC ? 'mp4a' : 'alac')) || (innerSize < 8) || (innerSize > size - 12))
            return false;
        UInt32 start = 12;
        // For AAC the atom wanted is not the inner 'mp4a' but the 'esds' behind it, checked by the
        // same rules. For Apple Lossless it is the inner atom itself.
        if (isAAC) {
            start = 12 + innerSize;
            UInt32 esdsSize = (size - start >= 8) ? Host::getBigEndian32(bytes + start) : 0;
            if ((esdsSize < 8) || (esdsSize > size - start) || (Host::getBigEndian32(bytes + start + 4) != 'esds'))
                return false;
            innerSize = esdsSize;
        }
        codecAtom = CData(bytes + start, innerSize);
    } else if (isAAC) {
        // A bare ES descriptor gets the 12-byte header that readAAC strips, so a descriptor of 39
        // bytes becomes an atom of 51.
        codecAtom = SMP4esdsAtomHeader{size + SMP4esdsAtomHeader::kSize, 'esds', 0}.make() + cookie;
    } else if ((size >= 4) &&
               ((Host::getBigEndian32(bytes) == 0x00001000) || (Host::getBigEndian32(bytes) == 0x00100000))) {
        // The bare configuration: the frame length 4096 in either order.
        if (size < 24)
            return false;
        // Size 36 is this 12-byte header and the 24 bytes of configuration, the least that
        // readALAC accepts. The configuration's bytes go in as they are.
        UInt8 header[12];
        Host::putBigEndian32(header, 36);
        Host::putBigEndian32(header + 4, 'alac');
        Host::putBigEndian32(header + 8, 0);
        codecAtom = CData(header, 12) + CData(bytes, 24);
    }
    CLogServices::logMessage(CString("MP4 Media File - Got magic cookie size: ") +
                             CString(sBeginsWith(cookie, containerForm) ? codecAtom.getSize() : size));
    return true;
}

Host::SPayloadBuilder sMakeSampleDescription(const STrackFacts& facts, const CData& codecAtom)
{
    Host::SPayloadBuilder stsd = sPayload();
    stsd.u32(0).u32(1);
    if ((facts.mCodecTypeID != 'mp4a') && (facts.mCodecTypeID != 'aacl') && (facts.mCodecTypeID != 'alac'))
        return stsd;
    bool isALAC = facts.mCodecTypeID == 'alac';
    // The entry has 16 bits for the whole hertz. An Apple Lossless rate of 96000 does not fit and
    // is entered as 44100; the true rate stays in the configuration, where readALAC takes it from.
    UInt32 rate = (isALAC && (facts.mSampleRate > 65535)) ? 44100 : facts.mSampleRate;
    // 36 is the length of the sample entry up to the codec's atom, which then begins at byte 44 of
    // the payload, where both readers look for it.
    stsd.u32(36 + codecAtom.getSize()).u32(isALAC ? 'alac' : 'mp4a').zeros(6).u16(1).u16(0).u16(0).u32(0);
    stsd.u16(facts.mChannelCount).u16(facts.mBitDepth).u16(0).u16(0).u32(rate << 16);
    // Copied as bytes, because the codec's atom is already big-endian and must not pass through
    // the order of the other fields.
    stsd.bytes(codecAtom.getBytePtr(), codecAtom.getSize());
    return stsd;
}

// Runs of packets of one frame count.
Host::SPayloadBuilder sMakeTimeToSample(const std::vector<SAudioPacketsInfo>& blocks)
{
    // Blocks of one packet each with 1024, 1024 and 500 frames give the runs (2, 1024) and (1,
    // 500). An empty block starts no run.
    std::vector<std::pair<UInt32, UInt32>> runs;
    for (const SAudioPacketsInfo& block : blocks) {
        if (!runs.empty() && (runs.back().second == block.mFramesPerPacket))
            runs.back().first += block.mPacketCount;
        else if (block.mPacketCount != 0)
            runs.emplace_back(block.mPacketCount, block.mFramesPerPacket);
    }
    Host::SPayloadBuilder stts = sPayload();
    stts.u32(0).u32((UInt32) runs.size());
    for (const auto& [count, delta] : runs)
        stts.u32(count).u32(delta);
    return stts;
}

Host::SPayloadBuilder sMakeChunkOffsets(const std::vector<SAudioPacketsInfo>& blocks, UInt64 audioStart)
{
    Host::SPayloadBuilder stco = sPayload();
    stco.u32(0).u32((UInt32) blocks.size());
    // Each block is one chunk, so the offsets rise by the bytes of the blocks before. The
    // payload's length depends on the block count alone, which lets the atom be rewritten in place
    // with another start.
    UInt64 offset = audioStart;
    for (const SAudioPacketsInfo& block : blocks) {
        stco.u32((UInt32) offset);
        offset += (UInt64) block.mPacketCount * block.mBytesPerPacket;
    }
    return stco;
}

void sAddSampleTables(SMovieBuilder& builder, CAtomContainer* stbl, const std::vector<SAudioPacketsInfo>& blocks)
{
    builder.atom('stts', stbl, sMakeTimeToSample(blocks));
    // One entry per block, even where neighbours hold equally many packets. Chunks are numbered
    // from 1, and the last field names the only sample description.
    Host::SPayloadBuilder stsc = sPayload();
    stsc.u32(0).u32((UInt32) blocks.size());
    for (UInt32 index = 0; index < blocks.size(); index++)
        stsc.u32(index + 1).u32(blocks[index].mPacketCount).u32(1);
    builder.atom('stsc', stbl, stsc);
    Host::SPayloadBuilder stsz = sPayload();
    UInt64 sampleCount = 0;
    for (const SAudioPacketsInfo& block : blocks)
        sampleCount += block.mPacketCount;
    // The first 0 after version and flags says that there is no uniform size, so a size follows
    // for each packet.
    stsz.u32(0).u32(0).u32((UInt32) sampleCount);
    for (const SAudioPacketsInfo& block : blocks)
        for (UInt32 packet = 0; packet < block.mPacketCount; packet++)
            stsz.u32(block.mBytesPerPacket);
    builder.atom('stsz', stbl, stsz);
}

void sAddMetadata(SMovieBuilder& builder, CAtomContainer* moov, CMetadataAtomContainer& ilst,
                  const CMetadataValueProvider* metadata)
{
    CAtomContainer* udta = builder.container('udta', moov);
    CAtomContainer* meta = builder.container('meta', udta);
    // 'meta' carries four bytes of version and flags in front of its children, so they are added
    // as the container's own data.
    meta->addData(sData(sPayload().zeros(4)));
    builder.atom('hdlr', meta, sPayload().u32(0).u32(0).u32('mdir').u32('appl').u32(0).u32(0).zeros(2));
    if (metadata != nullptr)
        sWriteMP4Metadata(*metadata, ilst);
    else
        sWriteMP4Metadata(CFileMediaInfo(nullptr), ilst);
    // The builder does not own this container; the caller keeps it alive until the movie has been
    // written.
    meta->addAtom(&ilst);
}

// The temporary file's name: the time in nanoseconds, numbered when taken.
SError sOpenTempFile(std::unique_ptr<CFileX>& tempFile)
{
    const CFolderX* folder = CFolderX::getPrivateTemporaryFolder();
    if (folder == nullptr)
        return kMediaFileCouldNotCreateError;
    CString base = CString(".") + CString((UInt64) std::max(0.0, SUniversalTime::getCurrent() * 1000000000.0));
    for (UInt32 attempt = 0; attempt < 1000; attempt++) {
        CString name = (attempt == 0) ? base : base + CString("-") + CString(attempt);
        auto file = std::make_unique<CFileX>(*folder, name, 0);
        // Looking first keeps the common collision out of the error log; the exclusive open settles races.
        if (file->doesExist())
            continue;
        SError error = file->open(CFileX::kOpenModeTemporaryReadWriteNew);
        if (error == makePOSIXError(EEXIST))
            continue;
        // The caller's pointer is set on success alone. Any error but a taken name ends the search
        // at once, as another name would not help.
        if (error == kNoError)
            tempFile = std::move(file);
        return error;
    }
    return makePOSIXError(EEXIST);
}

// MARK: Registration

CMediaFile* sCreateMP4MediaFile(const CFileX& file, const CFileMediaInfo& info)
{
    return new CMP4MediaFile(file, info);
}

void sGetMP4Extensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(CMP4MediaFileSettings(fileSettings).getExtension()));
}

void sRegisterMP4MediaFile()
{
    // The identify procedure goes with both extensions, while reading and writing are registered
    // under the file type's ID.
    CMediaFileIDInfo* idInfo =
            CMediaFileRegistry::registerIDMediaFile(CString("MPEG 4 Audio"), 2, CMP4MediaFile::sIsMP4File);
    CMediaFileRegistry::addIDExtension(idInfo, CString("m4a"));
    CMediaFileRegistry::addIDExtension(idInfo, CString("mp4"));
    CMediaFileRegistry::registerReadMediaFile(CMP4MediaFile::kFileTypeID, CString("MPEG 4 Audio"),
                                              sCreateMP4MediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
            CMP4MediaFile::kFileTypeID, CString("MPEG 4 Audio"), sGetMP4Extensions, sCreateMP4MediaFile,
            sMP4MediaFileSettingsProc);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'alac', false);
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'mp4a', true);
    // An encoder is made just to see whether there is one and is dropped again; low-delay AAC is
    // offered for writing only then.
    std::unique_ptr<CAudioCodec> lowDelay(CAudioCodecRegistry::createEncoder('aacl'));
    if (lowDelay != nullptr)
        CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'aacl', false);
}

// Initializing this constant runs the registration before it is used anywhere: the comma drops the
// call's result and leaves true.
const bool sIsAnnounced =
        (CMediaFileRegistry::registerFileType(CMP4MediaFile::kFileTypeID, sRegisterMP4MediaFile, nullptr), true);

} // namespace

CMP4MediaFile::CMP4MediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CMP4MediaFileInternals(*this))
{
}

CMP4MediaFile::~CMP4MediaFile()
{
    delete mInternals;
}

bool CMP4MediaFile::sIsMP4File(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    // A copy is opened, so the caller's file object keeps its own state, and the copy goes when
    // the check is done.
    CFileX reader(file);

    return (reader.open(CFileX::kOpenModeRead) == kNoError) && sIsMP4File(CByteSource(&reader), info, markup);
}

bool CMP4MediaFile::sIsMP4File(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    return sReadMP4Atoms(source, &info, nullptr) == kNoError;
}

// MARK: Reading

SError CMP4MediaFile::prepareForRead()
{
    AssertFailIf(isWriting());
    if (isWriting())
        return kParameterError;

    // A file that is already open is used as it stands. The tracks must be read before the base
    // class goes on, since preparing a track looks it up among them.
    SError error = isOpen() ? kNoError : open(CFileX::kOpenModeRead);
    if (error == kNoError)
        error = mInternals->mTracks.read(CByteSource(this));

    return (error != kNoError) ? error : CMediaFile::prepareForRead();
}

SError CMP4MediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    // The media info may have been made earlier than this parse, so the index is checked against
    // the tracks found now.
    if (track >= mInternals->mTracks.getCount())
        return kMediaFileCouldNotReadAudioTrackError;

    mInternals->mTracks.setUpDecoding(track, codec);
    return kNoError;
}

CMP4SoundTracks::CMP4SoundTracks() :
    mInternals(new CMP4SoundTracksInternals)
{
}

CMP4SoundTracks::~CMP4SoundTracks()
{
    delete mInternals;
}

SError CMP4SoundTracks::read(const CByteSource& source)
{
    // The old tracks go first because they point at the source that the next line replaces.
    mInternals->mTracks.clear();
    mInternals->mSource = source;
    // The tracks come back without a source and get it here. When the parse fails, the list stays
    // as far as it was filled and the error is returned.
    SError error = sReadMP4Atoms(source, nullptr, &mInternals->mTracks);
    for (const std::unique_ptr<SMP4SoundTrack>& track : mInternals->mTracks)
        track->mSource = &*mInternals->mSource;

    return error;
}

UInt32 CMP4SoundTracks::getCount() const
{
    return (UInt32) mInternals->mTracks.size();
}

void CMP4SoundTracks::setUpDecoding(UInt32 track, CAudioCodec& codec)
{
    AssertFailUnless(track < getCount());
    SMP4SoundTrack& soundTrack = *mInternals->mTracks[track];
    // Decoding starts anew with each set-up. The codec keeps the track's address, so it must not
    // be used after the next read or after this object is gone.
    soundTrack.mPosition = 0;
    // Always what the file states: without an edit list no frame is priming.
    codec.setFramesToDrop(soundTrack.mFramesToDrop);
    codec.setDecodeCallbacks({sGetSize, sGetCodecData, sGetPacketTable, sSeek, nullptr, sRead, &soundTrack});
}

SError CMP4MediaFile::readAudioData(UInt32 track, CAudioCodec& codec, CAudioData& audioData,
                                    const SMPUReadRequest& request)
{
    SError error = codec.decode(audioData, request);
    // The end of the data is the normal way for reading to stop, so it is passed on without a log
    // entry.
    if ((error != kNoError) && (error != kEndOfDataError))
        LogErrorCode(error, CString("reading audio of \"") + getName() + CString("\""));

    return error;
}

// MARK: Writing

namespace {

SError sWritePackets(void* userData, const CAudioData& audioData)
{
    CMP4MediaFileInternals& internals = *static_cast<CMP4MediaFileInternals*>(userData);
    // At least 1, which keeps a block without packets from dividing by zero. The averages stand
    // for each packet of the block, so the tables are exact when its packets are equally long.
    UInt32 packets = std::max<UInt32>(audioData.getPacketCount(), 1);
    internals.mWrittenPackets.push_back(
            {audioData.getPacketCount(), audioData.getFrameCount() / packets, audioData.getUsedByteCount() / packets});
    // The total grows only after a successful write, so it never counts bytes the hidden file did
    // not take.
    SError error = internals.mTempFile->write(audioData.getBytes(), audioData.getUsedByteCount());
    if (error == kNoError)
        internals.mEncodedSize += audioData.getUsedByteCount();
    return error;
}

} // namespace

SError CMP4MediaFile::prepareForWrite()
{
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    CLogServices::logMessage(CString("MP4 Media File - Creating (") +
                             CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
                             CString(track.getSampleRate(false), 0, 0) + CString("Hz, ") +
                             CString((UInt32) track.getBitDepth()) + CString(" bits, ") +
                             CString((UInt32) track.getChannelCount()) + CString(" channels)"));
    // The output is opened before the hidden file, so no packets are collected for an output that
    // cannot be created.
    SError error = open(CFileX::kOpenModeTemporaryWrite);
    if (error == kNoError)
        error = sOpenTempFile(mInternals->mTempFile);
    if (error != kNoError)
        return error;

    // The length starts at zero samples; finishEncode and buildMovie later take what was written
    // from this same duration.
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 0, track.getSampleRate(false));
    return CMediaFile::prepareForWrite();
}

SError CMP4MediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    // Only the write callback is given: the encoder hands over its packets in order and has no way
    // to seek in the file.
    return prepareEncodingForWrite(track, codec, {nullptr, nullptr, nullptr, sWritePackets, nullptr, mInternals});
}

SError CMP4MediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return encodeAndUpdateOverview(codec, audioData);
}

SError CMP4MediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    // The encoder must be finished first: this passes its last packets to sWritePackets before the
    // movie is built.
    SError error = codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
    if (error != kNoError)
        return error;

    // Kept here because the movie is built later, in completeWriting without a track, where the
    // codec is no longer at hand.
    mInternals->mCodecData = codec.getEncodingSettings();
    mInternals->mEncoderDelay = codec.getEncoderDelay();
    return kNoError;
}

UInt64 CMP4MediaFile::getEncodedSize() const
{
    return mInternals->mEncodedSize;
}

SError CMP4MediaFile::rewriteChunkOffsets(CAtom& stco, UInt64 position)
{
    // The end is remembered and restored because the audio is written next, from the position the
    // file is left at.
    UInt64 end = getPos();
    SError error = setPos(CFileX::kPositionFromStart, position);
    if (error == kNoError)
        error = stco.write(this, CAtom::kByteOrderBigEndian);
    if (error == kNoError)
        error = setPos(CFileX::kPositionFromStart, end);
    return error;
}

SError CMP4MediaFile::completeWriting(UInt32& nameIndex)
{
    // The header fields have 32 bits. Going through a 64-bit integer drops the upper bits of a
    // later time instead of converting a number that is out of range.
    UInt32 creationTime = (UInt32) (UInt64) std::max(0.0, SUniversalTime::getCurrent() + kMP4TimeOffset);
    // The base class's part has to succeed before finishFile, which relies on the cookie, the
    // delay and the complete packet records.
    SError error = CMediaFile::completeWriting(nameIndex);
    if (error == kNoError)
        error = finishFile(creationTime);
    // The hidden file is removed on every path: still open, its object takes it along.
    mInternals->mTempFile.reset();
    if (error == kNoError)
        error = close();
    return error;
}

// The atoms a finished file begins with, built from the written track: the file type and the movie, whose chunk
// offsets are placeholders until the audio's place is known.
struct SMP4MovieAtoms {
    // The tree refers to atoms owned by the builder and to mIlst, so all of them are kept together
    // until writeMovie is through.
    SMovieBuilder mBuilder;
    CMetadataAtomContainer mIlst;
    CAtom* mFileType = nullptr;
    CAtomContainer* mMovie = nullptr;
    std::vector<SAudioPacketsInfo> mBlocks;
    UInt64 mEncodedSize = 0;
    // Where the 'stco' atom's header begins in the file, not its payload, as the whole atom is
    // written again.
    UInt64 mChunkOffsetsPosition = 0;
    UInt64 mAudioStart = 0;
};

SError CMP4MediaFile::finishFile(UInt32 creationTime)
{
    // The audio is copied last: writeMovie leaves the file positioned right behind the 'mdat'
    // header.
    SMP4MovieAtoms atoms;
    SError error = buildMovie(creationTime, atoms);
    if (error == kNoError)
        error = writeMovie(atoms);
    if (error == kNoError)
        error = copyEncodedAudio();
    return error;
}

SError CMP4MediaFile::buildMovie(UInt32 creationTime, SMP4MovieAtoms& atoms)
{
    CMP4MediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    STrackFacts facts{track.getCodecTypeID(), (UInt32) track.getSampleRate(false), track.getChannelCount(),
                      track.getBitDepth(), track.getDuration().getSampleCount(), creationTime};
    bool isAAC = (facts.mCodecTypeID == 'mp4a') || (facts.mCodecTypeID == 'aacl');
    // The media holds the encoder's delay as well: 3000 frames of input and a delay of 2112 make
    // 5112. Movie and track headers state 3000, the media header 5112.
    UInt64 mediaFrames = facts.mFrameCount + (isAAC ? internals.mEncoderDelay : 0);
    std::vector<SAudioPacketsInfo>& blocks = atoms.mBlocks;
    blocks = internals.mWrittenPackets;
    // AAC packets all hold 1024 frames, the encoder's delay first; the last holds what the input leaves.
    if (isAAC) {
        // Each block is taken as one packet. The 5112 frames are dealt out as four times 1024 and
        // then 1016; any block after that gets 0. The sum in 'stts' thus matches the media header.
        UInt64 remaining = mediaFrames;
        for (SAudioPacketsInfo& block : blocks) {
            block.mFramesPerPacket = (UInt32) std::min<UInt64>(remaining, kAACFramesPerPacket);
            remaining -= block.mFramesPerPacket;
        }
    }

    CData codecAtom;
    // The cookie is checked before anything is written to the output.
    if (!sMakeCodecAtom(internals.mCodecData, facts.mCodecTypeID, codecAtom))
        return kParameterError;

    SMovieBuilder& builder = atoms.mBuilder;
    CAtomContainer* moov = builder.container('moov', nullptr);
    Host::SPayloadBuilder mvhd = sPayload();
    // The timescale is the sample rate, so movie, track and edit durations are all plain frame
    // counts.
    mvhd.u32(0).u32(creationTime).u32(creationTime).u32(facts.mSampleRate).u32((UInt32) facts.mFrameCount);
    mvhd.u32(0x00010000).u16(0x0100).zeros(10);
    sAddMatrix(mvhd).zeros(24).u32(2);
    builder.atom('mvhd', moov, mvhd);
    CAtomContainer* trak = builder.container('trak', moov);
    Host::SPayloadBuilder tkhd = sPayload();
    // The flags of 7 mark the track as enabled and used in the movie and its preview. Its ID is 1,
    // and the movie header names 2 as the next free one.
    tkhd.u8(0).u8(0).u8(0).u8(7).u32(creationTime).u32(creationTime).u32(1).u32(0).u32((UInt32) facts.mFrameCount);
    tkhd.zeros(8).u16(0).u16(0).u16(0x0100).zeros(2);
    sAddMatrix(tkhd).u32(0).u32(0);
    builder.atom('tkhd', trak, tkhd);
    // One edit that starts after the delay, so players skip those frames. sGetEditStart reads the
    // same field back.
    if (isAAC) {
        CAtomContainer* edts = builder.container('edts', trak);
        builder.atom('elst', edts,
                     sPayload().u32(0).u32(1).u32((UInt32) facts.mFrameCount).u32(internals.mEncoderDelay)
                             .u16(1).u16(0));
    }
    CAtomContainer* mdia = builder.container('mdia', trak);
    builder.atom('mdhd', mdia,
                 sPayload().u32(0).u32(creationTime).u32(creationTime).u32(facts.mSampleRate)
                         .u32((UInt32) mediaFrames).u16(0x55C4).u16(0));
    builder.atom('hdlr', mdia, sPayload().u32(0).u32(0).u32('soun').zeros(12).zeros(2));
    CAtomContainer* minf = builder.container('minf', mdia);
    builder.atom('smhd', minf, sPayload().zeros(8));
    CAtomContainer* dinf = builder.container('dinf', minf);
    CAtomContainer* dref = builder.container('dref', dinf);
    dref->addData(sData(sPayload().u32(0).u32(1)));
    // The flag of 1 says that the media lies in this same file, so no location follows.
    builder.atom('url ', dref, sPayload().u8(0).u8(0).u8(0).u8(1));
    CAtomContainer* stbl = builder.container('stbl', minf);
    builder.atom('stsd', stbl, sMakeSampleDescription(facts, codecAtom));
    sAddSampleTables(builder, stbl, blocks);

    constexpr UInt64 kFTYPSize = 28;
    // Taken just before 'stco' is added, when 'stbl' is still the end of the movie, so the atom
    // starts where the content ends now. With 700 bytes of content that is 28 + 8 + 700 = 736. It
    // must stay the last atom of 'stbl', and metadata may only be added after it.
    atoms.mChunkOffsetsPosition = kFTYPSize + 8 + moov->getDataSize();
    builder.atom('stco', stbl, sMakeChunkOffsets(blocks, 0));
    if ((getWriteOptions() & kWriteOptionMetadata) != 0)
        sAddMetadata(builder, moov, atoms.mIlst, getMetadata());

    atoms.mEncodedSize = getEncodedSize();
    // Can be computed only when the movie is complete. With 756 bytes of content it is 28 + 8 +
    // 756 + 8 = 800, the last 8 being the header of 'mdat'.
    atoms.mAudioStart = kFTYPSize + 8 + moov->getDataSize() + 8;
    // Chunk offsets, the size of 'mdat' and the durations are all 32-bit fields. The casts made
    // above may have cut a larger value, but this returns before any of it is written.
    if ((atoms.mAudioStart + atoms.mEncodedSize > 0xFFFFFFFFULL) || (facts.mFrameCount > 0xFFFFFFFFULL) ||
        (mediaFrames > 0xFFFFFFFFULL)) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("completing writing"));
        return kMediaFileExceedsMaximumSizeError;
    }

    atoms.mMovie = moov;
    // Five fields of 4 bytes and the 8-byte header make up kFTYPSize; another brand here would
    // shift each offset computed from it.
    atoms.mFileType = builder.atom('ftyp', nullptr, sPayload().u32('M4A ').u32(0).u32('M4A ').u32('mp42').u32('isom'));
    return kNoError;
}

// The file type, the movie, the audio's header and the chunk offsets where the audio will lie.
SError CMP4MediaFile::writeMovie(SMP4MovieAtoms& atoms)
{
    // The three parts must follow each other without a gap from byte 0, because the offsets were
    // computed for that order.
    SError error = setPos(CFileX::kPositionFromStart, 0);
    if (error == kNoError)
        error = atoms.mFileType->write(this, CAtom::kByteOrderBigEndian);
    if (error == kNoError)
        error = atoms.mMovie->write(this, CAtom::kByteOrderBigEndian);
    UInt8 mdatHeader[8];
    // The size includes the header's own 8 bytes. It cannot overflow, since buildMovie has checked
    // the larger sum with the audio's start.
    Host::putBigEndian32(mdatHeader, (UInt32) (atoms.mEncodedSize + 8));
    Host::putFourCharCode(mdatHeader + 4, 'mdat');
    if (error == kNoError)
        error = write(mdatHeader, 8);
    CAtom offsets('stco', sGetMP4SwapProc('stco'));
    // A new atom with the same blocks, so it has exactly the placeholder's length and overwrites
    // it without touching its neighbours.
    offsets.addData(sData(sMakeChunkOffsets(atoms.mBlocks, atoms.mAudioStart)));
    if (error == kNoError)
        error = rewriteChunkOffsets(offsets, atoms.mChunkOffsetsPosition);
    return error;
}

// The encoded audio from the hidden file, behind the movie.
SError CMP4MediaFile::copyEncodedAudio()
{
    CMP4MediaFileInternals& internals = *mInternals;
    // Writing left the hidden file at its end, so it is rewound first.
    SError error = internals.mTempFile->setPos(CFileX::kPositionFromStart, 0);
    // For 2.5 MiB this makes three rounds of 1, 1 and 0.5 MiB. The counter may pass the size in
    // the last round, which just ends the loop; without encoded bytes no round runs.
    for (UInt64 copied = 0; (error == kNoError) && (copied < internals.mEncodedSize); copied += kCopyPieceSize) {
        if (CMediaFileWritingStop::isRequested())
            return kMediaFileWritingStoppedError;
        error = writeFrom(*internals.mTempFile, std::min(kCopyPieceSize, internals.mEncodedSize - copied));
    }
    return error;
}
