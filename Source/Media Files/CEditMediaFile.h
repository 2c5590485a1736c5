// The audio editor's working copy of a sound: a hidden file that only grows, holding Float32 interleaved frames in
// host order, and a piece table saying which stretches of it, and which runs of silence, make up the sound now.
// Inserting, deleting and inserting silence rewrite only the piece table; an undo state shares it, and an edit
// copies only the runs of pieces it changes. Every block of written frames (at most 65536) carries a min/max
// overview per channel, so level queries and waveform drawing never read audio. Frames the file already holds (a
// cut pasted again) can go back in as new blocks over their old bytes, with overviews made as writing them again
// would make them.
//
// The file is made in the process's private temporary folder, owner-only, and removed with the object; the blocks'
// overviews (an eighth of their frames' bytes) lie in a mapped file of their own there, gone with the object or
// the process, or on the heap when that file cannot be had. When the working file cannot be made the object is
// unusable: writing answers 'FILE' 3 and reading the file layer's not-open error.
// Positions past the end answer 'OSSt' -39 and change nothing; a failed splice leaves the piece table as it was.
// A wrong track or channel, or a min/max range past the end, is a programming error (fatal path, 'Core' 'Parm'
// where it returns).
//
// Threads: one thread owns the file and makes every call but one: readWithCursor, which another thread (a player's
// reader) may make through a cursor of its own while the owner reads and edits. The two share a lock that every
// change of the piece table and every positioned read or write of the file holds for that step only: a cursor read
// waits at most for one edit's splice or one read, never for a whole action, and the owner's own lookups go
// unlocked (only the owner changes the table). Blocks once spliced in never change, nor do their bytes.

#pragma once

#include "CArray.h"
#include "CMediaFile.h"

#include <memory>
#include <vector>

class CChannelOverview;
class CTimeInfo;
namespace Host {
class CMappedRecords;
}
struct CEditMediaFileInternals;
struct SEditBlock;

// One piece of the sound.
struct SEditSegment {
    enum : UInt8 { kKindData = 0, kKindSilence = 1 };

    UInt8 mKind;
    // Data pieces: the block they lie in (not owned) and their first frame in it.
    SEditBlock* mBlock;
    UInt64 mOffset;
    UInt64 mLength;
};

// One run of written frames, or of frames put back from elsewhere in the file.
struct SEditBlock {
    enum : UInt64 { kMaxFrameCount = 65536 };

    // Frames of the block from the first one on that lie side by side in the file, from the offset on.
    struct SStretch {
        UInt64 mFirstFrame;
        UInt64 mFileOffset;
    };

    // The overviews' records come from the records given.
    SEditBlock(UInt64 fileOffset, UInt16 channels, Host::CMappedRecords& overviewRecords);
    SEditBlock(const SEditBlock&) = delete;
    SEditBlock& operator=(const SEditBlock&) = delete;
    ~SEditBlock();

    // Where the frame lies in the file, and how many frames from it on lie side by side there (up to the count).
    UInt64 locate(UInt64 frame, UInt64 frameBytes, UInt64& run) const;

    // Where the first frame lies; the frames after it follow it, unless stretches say otherwise.
    UInt64 mFileOffset;
    UInt64 mFrameCount;
    // A block made of frames already in the file (frames put back, not written again), in order; empty for a block
    // written in one run.
    std::vector<SStretch> mStretches;
    // The next block of the same write, kMaxFrameCount frames further in the file.
    SEditBlock* mNext;
    // One per channel, owned.
    TPtrArray<CChannelOverview*> mOverviews;
};

// The pieces of a sound in order, in runs that the states holding them share.
struct SEditPieces;

// Where one reader stands: its range and read position, the channels it takes, and the file's channel count and
// rate as they were when it was made. The file keeps one for its own reads (the read range and channels).
struct SEditMediaFileCursor {
    UInt64 mRangeStart = 0;
    UInt64 mRangeLength = 0;
    UInt64 mPosition = 0;
    UInt16 mChannels = 0;
    UInt16 mReadChannelCount = 0;
    UInt32 mReadChannelBitmap = 0;
    Float32 mSampleRate = 0.0f;
    // Whole frames read before their channels are picked.
    std::vector<UInt8> mScratch;
};

// An undo snapshot: the pieces (shared with the working file until it changes them, so that taking and restoring a
// snapshot copies nothing; the blocks are shared for good), the rate and the read state.
struct SEditMediaFileState {
    SEditMediaFileState() = default;
    SEditMediaFileState(const SEditMediaFileState&) = delete;
    SEditMediaFileState& operator=(const SEditMediaFileState&) = delete;

    std::shared_ptr<const SEditPieces> mPieces;
    Float32 mSampleRate = 0.0f;
    UInt64 mReadRangeStart = 0;
    UInt64 mReadRangeLength = 0;
    UInt64 mReadPosition = 0;
};

class CEditMediaFile : public CMediaFile {
public:
    enum : UInt16 { kAllChannels = 0xFFFF };

    // Track 0 of the info gives the rate and channels; the working file keeps them as Float32 interleaved.
    explicit CEditMediaFile(const CFileMediaInfo& fileMediaInfo);
    ~CEditMediaFile() override;

    SError prepareForRead() override;
    // Delivers the read range and read channels, never more than one piece a call. Mode 0 starts at the request's
    // time within the range, mode 1 continues, any other mode reads a full buffer from the read position.
    SError readAudioData(UInt32 track, CAudioData& audioData, const SMPUReadRequest& request) override;
    // Starts a new run of writes at the next page boundary; a run never spliced in is dropped. A run's bytes reach
    // the file a megabyte at a time, the rest when it is spliced in (where a failed write shows).
    SError prepareForWrite() override;
    SError writeAudioData(UInt32 track, const CAudioData& audioData) override;
    SError completeWriting(UInt32& nameIndex) override;
    // The track's format with the read channel count; each working file has its own copy, rewritten by the next
    // call on the same file.
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(UInt32 track) override;
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(UInt32 track) override;

    UInt16 getChannels() const;
    UInt8 getBits() const { return 32; }
    Float32 getSampleRate() const;
    CTimeInfo getDuration() const;
    // Relabels the sound: the duration keeps its frame count.
    void setSampleRate(Float32 sampleRate);
    // Only before anything was written.
    void setChannels(UInt16 channelMapCode);

    // Cut to the sound; the read position goes to the start. Gives the bytes the range needs.
    UInt64 setReadRange(UInt64 start, UInt64 length);
    void setReadChannels(UInt16 count, UInt32 bitmap);
    void getReadRange(UInt64& start, UInt64& length) const;
    // A cursor of the range and channels, cut as setReadRange and setReadChannels cut them, at the range's start;
    // without arguments, the read range and channels and read position as they stand.
    SEditMediaFileCursor makeCursor(UInt64 start, UInt64 length, UInt16 count, UInt32 bitmap) const;
    SEditMediaFileCursor makeCursor() const;
    // As readAudioData, through the cursor instead of the file's read state: the one call safe on another thread.
    SError readWithCursor(SEditMediaFileCursor& cursor, CAudioData& audioData, const SMPUReadRequest& request);
    // The track's format with the cursor's read channel count.
    void getDecodingFormat(const SEditMediaFileCursor& cursor, CAudioTrackMediaInfo& format) const;

    // Adds the frames of pieces taken from this file earlier to the run, as if they were written again in writes
    // of writeFrames frames: their levels are made as such writes make them, their bytes stay where they are. A run
    // takes either written frames or such pieces, never both ('Core' 'Parm'); a silence piece answers 'Core' 'Parm'
    // too, and the run is dropped at the next prepareForWrite.
    SError writePieces(const std::vector<SEditSegment>& pieces, UInt64 writeFrames);
    // Splices everything written since prepareForWrite in at the position (at most the duration).
    SError insertWrittenSamples(UInt64 position);
    SError insertSilence(UInt64 position, UInt64 count);
    // A range running past the end is cut there.
    SError deleteSamples(UInt64 start, UInt64 count);
    // Every channel of count frames from the position into the buffer (silence as zeros), read straight from the
    // file; a range past the end answers 'OSSt' -39.
    SError copyFrames(UInt64 position, UInt64 count, Float32* frames);
    // The pieces that make up the range (cut at its ends), for writePieces; a range past the end is cut there.
    std::vector<SEditSegment> getPieces(UInt64 start, UInt64 count) const;
    // Different for every working file the process makes, never reused: pieces belong to the file they came from.
    UInt64 getSerialNumber() const;
    // The frames from the position to the end of its piece that one read-only window holds (at most 64 KiB),
    // valid until the next call or until the file goes; a silence piece gives isSilence and the frames left.
    SError getSamplePointer(UInt64 position, bool& isSilence, const Float32*& frames, UInt64& count);
    // Channel kAllChannels: every channel. Exact at the granularity of the overview level the length chooses.
    SError getMinMaxSample(UInt64 start, UInt64 length, UInt16 channel, Float32& min, Float32& max) const;
    // The frames an entry of the finest overview level covers.
    static UInt16 getMinMaxResolution();
    // A sample counts as zero at a magnitude of at most 0.01.
    UInt64 findNearestZeroCrossing(UInt64 position, UInt16 channel, bool searchBackward, bool searchForward);

    void saveState(SEditMediaFileState& state) const;
    void restoreState(const SEditMediaFileState& state);
    // Whether the sound is still the one the state saved: the same pieces at the same rate (the read state aside).
    bool matchesState(const SEditMediaFileState& state) const;

private:
    SError writeGathered();

    CEditMediaFileInternals* mInternals;
};
