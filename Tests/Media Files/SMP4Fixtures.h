// MP4 files built byte by byte in the tests: atoms, sound tracks with their tables and sample entries, AAC ES
// descriptors and ALAC configurations, movie fragments; and a walk over the atoms of a file's bytes.

#pragma once

#include "CAudioCodec.h"
#include "SCodecStreamFixtures.h"

#include <array>
#include <optional>

// Builds MP4 bytes from the inside out: fields are appended big-endian, sAtom puts size and type
// before a finished payload, and parents join finished children, so an enclosing size is measured
// on real bytes. An STrack passes through sSampleTables and sTrack into sFile, which adds the file
// type, movie header and audio. Nothing checks that the given values agree, so a test can describe
// a contradictory file. Fragments are built apart, for a caller to append to the file's bytes.
// sFindAtom walks finished bytes to find an atom's offset.
struct SMP4Fixtures {
    // Keeps only the low count bytes, highest first: 0x1234 in 4 bytes gives 00 00 12 34. A count
    // over 8 would shift by more than the value's width.
    static void sPut(SBytes& bytes, UInt64 value, UInt32 count)
    {
        for (UInt32 index = 0; index < count; index++)
            bytes.push_back((UInt8) (value >> (8 * (count - 1 - index))));
    }

    // Inverse of sPut. Reading past the end throws out of at() instead of giving a value.
    static UInt64 sGet(const SBytes& bytes, size_t offset, UInt32 count)
    {
        UInt64 value = 0;
        for (UInt32 index = 0; index < count; index++)
            value = (value << 8) | bytes.at(offset + index);
        return value;
    }

    // Empty parts add nothing, which lets sTrack pass an edit atom that may be absent.
    static SBytes sJoin(std::initializer_list<SBytes> parts)
    {
        SBytes bytes;
        for (const SBytes& part : parts)
            bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    }

    static SBytes sAtom(UInt32 type, const SBytes& payload)
    {
        SBytes bytes;
        // The size counts its own 8-byte header, so a payload of 12 bytes writes 20.
        sPut(bytes, 8 + payload.size(), 4);
        sPut(bytes, type, 4);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    }

    // An ES descriptor of AAC with the two AudioSpecificConfig bytes; lengths in the one- or four-byte form.
    struct SDescriptor {
        UInt32 mObjectType = 2;
        UInt32 mFrequencyIndex = 4;
        UInt32 mChannelConfiguration = 2;
        UInt32 mMaximumBitRate = 0;
        UInt32 mAverageBitRate = 128000;
        bool mLongLengths = false;
        // Added to the decoder-specific info's length, to make it run past its bytes.
        UInt32 mInfoLengthExtra = 0;
    };

    // In the long form 0x80 means that more length bytes follow and adds no value bits. Only the
    // last byte carries the length, so it must stay below 128 in both forms.
    static SBytes sLength(UInt32 length, bool longForm)
    {
        return longForm ? SBytes{0x80, 0x80, 0x80, (UInt8) length} : SBytes{(UInt8) length};
    }

    static SBytes sESDescriptor(const SDescriptor& spec)
    {
        // The object type takes 5 bits, the frequency index 4 and the channels 4, so the index is
        // split over both bytes. The defaults 2, 4, 2 give 0x12 0x10; index 3 would give 0x11
        // 0x90.
        UInt8 b0 = (UInt8) ((spec.mObjectType << 3) | (spec.mFrequencyIndex >> 1));
        UInt8 b1 = (UInt8) (((spec.mFrequencyIndex & 1) << 7) | (spec.mChannelConfiguration << 3));
        // Only this written length grows with mInfoLengthExtra. The outer lengths are measured on
        // the bytes present and stay right: an extra of 10 claims 12 bytes where 2 follow.
        SBytes info = sJoin({{5}, sLength(2 + spec.mInfoLengthExtra, spec.mLongLengths), {b0, b1}});
        SBytes config = {0x40, 0x15, 0, 0, 0};
        sPut(config, spec.mMaximumBitRate, 4);
        sPut(config, spec.mAverageBitRate, 4);
        config = sJoin({config, info});
        SBytes decoderConfig = sJoin({{4}, sLength((UInt32) config.size(), spec.mLongLengths), config});
        // The closing descriptor keeps its one-byte length even when mLongLengths is set. With the
        // defaults the body is 25 bytes and the whole descriptor 27.
        SBytes body = sJoin({{0, 1, 0}, decoderConfig, {6, 1, 2}});
        return sJoin({{3}, sLength((UInt32) body.size(), spec.mLongLengths), body});
    }

    static SBytes sESDS(const SBytes& descriptor) { return sAtom('esds', sJoin({{0, 0, 0, 0}, descriptor})); }

    // The 24 bytes of an ALAC configuration.
    static SBytes sALACConfiguration(UInt8 bits, UInt8 channels, UInt32 sampleRate)
    {
        SBytes bytes;
        sPut(bytes, 4096, 4);
        bytes.insert(bytes.end(), {0, bits, 40, 10, 14, channels});
        sPut(bytes, 255, 2);
        sPut(bytes, 0, 4);
        sPut(bytes, 0, 4);
        sPut(bytes, sampleRate, 4);
        return bytes;
    }

    static SBytes sALACAtom(UInt8 bits, UInt8 channels, UInt32 sampleRate)
    {
        return sAtom('alac', sJoin({{0, 0, 0, 0}, sALACConfiguration(bits, channels, sampleRate)}));
    }

    // The defaults agree with each other: three samples of 1024 ticks, 10, 11 and 12 bytes long,
    // all in one chunk. A test that changes one table has to change the others to keep them so.
    struct STrack {
        UInt32 mTrackID = 1;
        UInt32 mHandler = 'soun';
        UInt32 mFormat = 'mp4a';
        SBytes mCodecAtom = sESDS(sESDescriptor(SDescriptor()));
        UInt16 mChannels = 2;
        UInt16 mSampleSize = 16;
        UInt32 mSampleRate = 44100;
        UInt32 mTrackDuration = 0;
        std::vector<std::pair<UInt32, UInt32>> mTimeToSample = {{3, 1024}};
        // First chunk (counted from 1), samples per chunk, sample description index.
        std::vector<std::array<UInt32, 3>> mSampleToChunk = {{1, 3, 1}};
        // When not 0, the size list is left out of the file, but mSizes still gives the sample
        // count unless mSizeCount is set.
        UInt32 mUniformSize = 0;
        std::vector<UInt32> mSizes = {10, 11, 12};
        // Replaces the count written in 'stsz', so that the table can claim more or fewer samples
        // than it lists.
        std::optional<UInt32> mSizeCount;
        std::vector<UInt64> mChunkOffsets = {0};
        bool mIs64Bit = false;
        std::optional<SInt64> mEditMediaTime;
    };

    static SBytes sSampleTables(const STrack& track)
    {
        SBytes stsd = {0, 0, 0, 0, 0, 0, 0, 1};
        SBytes entry;
        // The 36 bytes are the sound entry's fixed part, size and type included. The codec atom is
        // joined on only later, so its size has to be added here.
        sPut(entry, 36 + track.mCodecAtom.size(), 4);
        sPut(entry, track.mFormat, 4);
        entry.insert(entry.end(), {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
        sPut(entry, track.mChannels, 2);
        sPut(entry, track.mSampleSize, 2);
        sPut(entry, 0, 4);
        // The rate is 16.16 fixed point, so its whole part has 16 bits: 44100 becomes 0xAC440000.
        // Without the cap 96000 would lose its top bit and read as 30464; with it the field holds
        // 65535.
        sPut(entry, (UInt64) std::min<UInt32>(track.mSampleRate, 65535) << 16, 4);
        stsd = sJoin({stsd, entry, track.mCodecAtom});
        SBytes stts = {0, 0, 0, 0};
        sPut(stts, track.mTimeToSample.size(), 4);
        for (const auto& [count, delta] : track.mTimeToSample) {
            sPut(stts, count, 4);
            sPut(stts, delta, 4);
        }
        SBytes stsc = {0, 0, 0, 0};
        sPut(stsc, track.mSampleToChunk.size(), 4);
        for (const auto& fields : track.mSampleToChunk)
            for (UInt32 field : fields)
                sPut(stsc, field, 4);
        SBytes stsz = {0, 0, 0, 0};
        sPut(stsz, track.mUniformSize, 4);
        sPut(stsz, track.mSizeCount.value_or((UInt32) track.mSizes.size()), 4);
        if (track.mUniformSize == 0)
            for (UInt32 size : track.mSizes)
                sPut(stsz, size, 4);
        SBytes offsets = {0, 0, 0, 0};
        sPut(offsets, track.mChunkOffsets.size(), 4);
        for (UInt64 offset : track.mChunkOffsets)
            sPut(offsets, offset, track.mIs64Bit ? 8 : 4);
        return sAtom('stbl', sJoin({sAtom('stsd', stsd), sAtom('stts', stts), sAtom('stsc', stsc),
                                    sAtom('stsz', stsz), sAtom(track.mIs64Bit ? 'co64' : 'stco', offsets)}));
    }

    static SBytes sTrack(const STrack& track)
    {
        // Version 0 layout: after version, flags and two times, the track ID is at byte 12 and the
        // duration at byte 20.
        SBytes tkhd(84, 0);
        for (UInt32 index = 0; index < 4; index++) {
            tkhd[12 + index] = (UInt8) (track.mTrackID >> (24 - (8 * index)));
            tkhd[20 + index] = (UInt8) (track.mTrackDuration >> (24 - (8 * index)));
        }
        SBytes hdlr = {0, 0, 0, 0, 0, 0, 0, 0};
        sPut(hdlr, track.mHandler, 4);
        hdlr.resize(25, 0);
        SBytes edts;
        if (track.mEditMediaTime.has_value()) {
            SBytes elst = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
            // Only the low 32 bits are kept, so -1 is written as FFFFFFFF, the mark of an empty
            // edit.
            sPut(elst, (UInt64) *track.mEditMediaTime, 4);
            elst.insert(elst.end(), {0, 1, 0, 0});
            edts = sAtom('edts', sAtom('elst', elst));
        }
        // All zero, timescale and duration included, so the rates in the file are those of the
        // movie header and the sample entry.
        SBytes mdhd(24, 0);
        SBytes minf = sAtom('minf', sJoin({sAtom('smhd', SBytes(8, 0)), sSampleTables(track)}));
        return sAtom('trak', sJoin({sAtom('tkhd', tkhd), edts,
                                    sAtom('mdia', sJoin({sAtom('mdhd', mdhd), sAtom('hdlr', hdlr), minf}))}));
    }

    static SBytes sMovieHeader(UInt32 timescale, UInt32 duration)
    {
        SBytes mvhd(100, 0);
        for (UInt32 index = 0; index < 4; index++) {
            mvhd[12 + index] = (UInt8) (timescale >> (24 - (8 * index)));
            mvhd[16 + index] = (UInt8) (duration >> (24 - (8 * index)));
        }
        return sAtom('mvhd', mvhd);
    }

    // The track's tables empty, as a movie of fragments has them.
    static STrack sFragmentedTrack()
    {
        // Starts from the defaults, so the format and codec atom stay and the sample entry is
        // still complete.
        STrack track;
        track.mTimeToSample = {};
        track.mSampleToChunk = {};
        track.mSizes = {};
        track.mChunkOffsets = {};
        return track;
    }

    // 'mvex' of one 'trex' per track: {track ID, default duration, default size}.
    static SBytes sMovieExtends(const std::vector<std::array<UInt32, 3>>& tracks)
    {
        SBytes body;
        for (const auto& [trackID, duration, size] : tracks) {
            SBytes trex = {0, 0, 0, 0};
            for (UInt32 value : {trackID, 1u, duration, size, 0u})
                sPut(trex, value, 4);
            body = sJoin({body, sAtom('trex', trex)});
        }
        return sAtom('mvex', body);
    }

    // 'tfhd' with the fields its flags say: base data offset (1), default duration (8) and size (0x10).
    static SBytes sTrackFragmentHeader(UInt32 flags, UInt32 trackID, UInt64 base = 0, UInt32 duration = 0,
                                       UInt32 size = 0)
    {
        SBytes tfhd;
        // Optional fields must follow in this order. Other flags add no bytes here, so one that
        // promises a field, such as 2 or 0x20, would make a reader take the wrong bytes.
        sPut(tfhd, flags, 4);
        sPut(tfhd, trackID, 4);
        if ((flags & 1) != 0)
            sPut(tfhd, base, 8);
        if ((flags & 8) != 0)
            sPut(tfhd, duration, 4);
        if ((flags & 0x10) != 0)
            sPut(tfhd, size, 4);
        return sAtom('tfhd', tfhd);
    }

    // 'trun' of the sample count, the data offset when the flags have 1, the first sample's flags when they
    // have 4, then each sample's fields as given.
    static SBytes sRun(UInt32 flags, UInt32 count, SInt32 dataOffset,
                       const std::vector<std::vector<UInt32>>& samples)
    {
        SBytes trun;
        sPut(trun, flags, 4);
        // The count is written as given, not taken from samples. The fields per sample must match
        // the flags in number and order, as nothing here compares them.
        sPut(trun, count, 4);
        if ((flags & 1) != 0)
            sPut(trun, (UInt32) dataOffset, 4);
        if ((flags & 4) != 0)
            sPut(trun, 0x02000000, 4);
        for (const std::vector<UInt32>& fields : samples)
            for (UInt32 field : fields)
                sPut(trun, field, 4);
        return sAtom('trun', trun);
    }

    // 'moof' of its header and the track fragments, each a 'tfhd' and its runs.
    static SBytes sFragment(const std::vector<SBytes>& trackFragments)
    {
        // The sequence number is 1 in every fragment made here.
        SBytes body = sAtom('mfhd', {0, 0, 0, 0, 0, 0, 0, 1});
        for (const SBytes& traf : trackFragments)
            body = sJoin({body, sAtom('traf', traf)});
        return sAtom('moof', body);
    }

    static SBytes sFileType() { return sAtom('ftyp', {'M', '4', 'A', ' ', 0, 0, 0, 0, 'M', '4', 'A', ' '}); }

    // 'ftyp', 'moov' of the header and tracks, then an 'mdat' of the given bytes; chunk offsets count from the
    // 'mdat' payload when relative is set.
    static SBytes sFile(const std::vector<STrack>& tracks, const SBytes& audio = SBytes(64, 0x5A),
                        UInt32 timescale = 44100, UInt32 duration = 0, const SBytes& extraMovieAtoms = {})
    {
        // Chunk offsets are written as the tracks hold them. The first audio byte lies at 20 for
        // 'ftyp', plus the size of 'moov', plus 8. Changing offset values leaves the size of
        // 'moov' alone, so a file can be built once to measure it and again with the final
        // offsets.
        SBytes moovBody = sMovieHeader(timescale, duration);
        for (const STrack& track : tracks)
            moovBody = sJoin({moovBody, sTrack(track)});
        moovBody = sJoin({moovBody, extraMovieAtoms});
        return sJoin({sFileType(), sAtom('moov', moovBody), sAtom('mdat', audio)});
    }

    // The offset of the header of the first atom of the last type, through the containers of the path.
    static std::optional<size_t> sFindAtom(const SBytes& bytes, std::initializer_list<UInt32> path)
    {
        // start and end bound the payload being searched, at first the whole file. Each type found
        // narrows them to that atom; there is no going back, so a path through 'trak' looks only
        // into the first one.
        size_t header = 0;
        size_t start = 0;
        size_t end = bytes.size();
        for (UInt32 type : path) {
            bool found = false;
            for (size_t offset = start; offset + 8 <= end;) {
                UInt64 size = sGet(bytes, offset, 4);
                // Sizes 0 and 1, which have special meanings in MP4, end the search too. A size of
                // 0 would otherwise keep the loop at the same offset forever.
                if ((size < 8) || (offset + size > end))
                    return std::nullopt;
                if (sGet(bytes, offset + 4, 4) == type) {
                    header = offset;
                    // Children of 'meta' start after version and flags, those of 'dref' after an
                    // entry count as well. Other types get no such skip, so a path cannot lead
                    // through 'stsd': its leading zeros would read as a size of 0.
                    start = offset + 8 + ((type == 'meta') ? 4 : (type == 'dref') ? 8 : 0);
                    end = offset + size;
                    found = true;
                    break;
                }
                offset += size;
            }
            if (!found)
                return std::nullopt;
        }
        return header;
    }
};
