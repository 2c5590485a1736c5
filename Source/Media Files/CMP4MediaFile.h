// MPEG-4 audio files ("m4a", "mp4") of AAC Low Complexity, AAC Low Delay or Apple Lossless. The atom tree gives
// the sound tracks; each keeps its own codec data and packet table, through which its decoder reads packets at
// their file positions. An edit list whose first entry starts the media late (the AAC priming) shortens the track
// by those frames, which the decoder drops. A movie of fragments (an empty or short 'moov' with 'mvex', then
// 'moof' and 'mdat' pairs, as streaming recorders write) has the samples of its fragments added to the tables at
// identification; a fragment that does not parse ends the track there with a warning. Each atom size cut to its
// container or the file is logged once, at identification.
//
// Writing sends the encoder's packets to a hidden file in the process's private temporary folder; completing
// builds 'moov' from the packet sizes and the cookie, writes 'ftyp' and 'moov' and copies the audio into 'mdat'
// behind them, a piece at a time; a stop of the thread's writing (CMediaFileWritingStop) between pieces answers
// kMediaFileWritingStoppedError. AAC tracks get a one-entry edit list over the encoder's delay. A file past 4 GiB or
// 2^32 frames is refused with 'MFil' 3; every failure removes the hidden file and leaves the output to be removed
// with the object.

#pragma once

#include "CMediaFile.h"

class CAtom;
class CByteSource;
class CMediaFileMetadata;
struct CMP4MediaFileInternals;
struct CMP4SoundTracksInternals;
struct SMP4MovieAtoms;

// The sound tracks of an MP4 file's bytes, in the file or in memory (as the fuzz loops read them): each keeps its
// codec data and packet table, and a decoder set up here reads the track's packets from the bytes while the
// tracks and the bytes live.
class CMP4SoundTracks {
public:
    CMP4SoundTracks();
    ~CMP4SoundTracks();
    CMP4SoundTracks(const CMP4SoundTracks&) = delete;
    CMP4SoundTracks& operator=(const CMP4SoundTracks&) = delete;

    // Replaces the tracks read before; 'MFil' 1 when the bytes hold no movie.
    SError read(const CByteSource& source);
    UInt32 getCount() const;
    // The codec's decode callbacks over the track's packets, and the priming frames it drops.
    void setUpDecoding(UInt32 track, CAudioCodec& codec);

private:
    CMP4SoundTracksInternals* mInternals;
};

class CMP4MediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    enum : UInt32 { kFileTypeID = 'MP4 ' };

    CMP4MediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CMP4MediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    static bool sIsMP4File(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    static bool sIsMP4File(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    // A failure other than the end of the data is logged with the file's name.
    SError readAudioData(UInt32 track, CAudioCodec& codec, CAudioData& audioData,
                         const SMPUReadRequest& request) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

    // Seams of the finishing steps: the encoded bytes kept so far, and rewriting the chunk offsets in place.
    virtual UInt64 getEncodedSize() const;
    virtual SError rewriteChunkOffsets(CAtom& stco, UInt64 position);

private:
    // The atoms built apart from the audio's copy behind them.
    SError finishFile(UInt32 creationTime);
    SError buildMovie(UInt32 creationTime, SMP4MovieAtoms& atoms);
    SError writeMovie(SMP4MovieAtoms& atoms);
    SError copyEncodedAudio();

    CMP4MediaFileInternals* mInternals;
};
