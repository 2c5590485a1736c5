#include "CEditMediaFile.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CChannelOverview.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMappedRecords.h"
#include "CSystemInfo.h"
#include "SMPUReadRequest.h"
#include "SUniversalTime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr UInt64 kBytesPerSample = sizeof(Float32);
constexpr UInt64 kMaxWindowBytes = 65536;
// Frames put back are read for their levels this many bytes at a time at most.
constexpr UInt64 kTakenBufferBytes = 256 << 10;
// Writes of a run gather up to this many bytes: a write call costs more than the bytes of a small block.
constexpr size_t kWriteGatherBytes = 1 << 20;
constexpr Float32 kZeroMagnitude = 0.01f;
constexpr Float32 kInfinity = std::numeric_limits<Float32>::infinity();
// Names tried after the first one is taken: "-1" up to this.
constexpr UInt32 kMaxNameRetries = 1000;

// MARK: The piece table

SEditSegment sMakeSegment(UInt8 kind, SEditBlock* block, UInt64 offset, UInt64 length)
{
    return SEditSegment{kind, block, offset, length};
}

// Length frames of a piece, from its frame "from" on.
SEditSegment sGetPart(const SEditSegment& segment, UInt64 from, UInt64 length)
{
    return sMakeSegment(segment.mKind, segment.mBlock,
                        (segment.mKind == SEditSegment::kKindData) ? segment.mOffset + from : 0, length);
}

}

// A run of pieces and where each one ends within the run. Runs are never changed once made: an edit makes new ones
// in place of those it touches, so the states holding the old ones keep them.
struct SEditPieceRun {
    std::vector<SEditSegment> mSegments;
    std::vector<UInt64> mEnds;
};

// The runs in order, where each one ends in the sound and how many pieces lie up to its end, so that finding a
// position or a piece is a binary search however long the edit history. An edit copies only this list of runs and
// the runs it changes: a state costs a few runs, not the whole table, and undoing copies nothing.
struct SEditPieces {
    std::vector<std::shared_ptr<const SEditPieceRun>> mRuns;
    std::vector<UInt64> mRunEnds;
    std::vector<size_t> mRunCounts;
};

namespace {

// A run holds about this many pieces: an edit copies the runs it touches and a list of a sixty-fourth of the
// pieces, the two about even for the ten thousand pieces of an hour edited a thousand times (some 10 KB a state).
constexpr size_t kRunPieces = 64;

// A working file's pieces, by index across the runs.
class CEditPieceTable {
public:
    size_t getCount() const { return mShared->mRunCounts.empty() ? 0 : mShared->mRunCounts.back(); }
    const SEditSegment& getAt(size_t index) const
    {
        size_t run = runOf(index);
        return mShared->mRuns[run]->mSegments[index - getRunFirst(run)];
    }
    UInt64 getLength() const { return mShared->mRunEnds.empty() ? 0 : mShared->mRunEnds.back(); }

    // The piece holding the position and the frame within it; the count when none holds it.
    size_t find(UInt64 position, UInt64& offset) const
    {
        const std::vector<UInt64>& runEnds = mShared->mRunEnds;
        auto run = (size_t) (std::upper_bound(runEnds.begin(), runEnds.end(), position) - runEnds.begin());
        offset = 0;
        if (run == runEnds.size())
            return getCount();
        const std::vector<UInt64>& ends = mShared->mRuns[run]->mEnds;
        UInt64 within = position - getRunStart(run);
        auto local = (size_t) (std::upper_bound(ends.begin(), ends.end(), within) - ends.begin());
        offset = within - ((local == 0) ? 0 : ends[local - 1]);
        return getRunFirst(run) + local;
    }

    void replace(size_t first, size_t last, std::vector<SEditSegment> pieces);

    void save(SEditMediaFileState& state) const { state.mPieces = mShared; }
    // Shared pieces are never written: an edit copies the list of runs first. A state never saved holds no sound.
    void restore(const SEditMediaFileState& state)
    {
        mShared = state.mPieces ? std::const_pointer_cast<SEditPieces>(state.mPieces) : std::make_shared<SEditPieces>();
    }

private:
    // The run holding the piece; the last run for the count.
    size_t runOf(size_t index) const
    {
        const std::vector<size_t>& counts = mShared->mRunCounts;
        auto run = (size_t) (std::upper_bound(counts.begin(), counts.end(), index) - counts.begin());
        return std::min(run, counts.size() - 1);
    }
    size_t getRunFirst(size_t run) const { return (run == 0) ? 0 : mShared->mRunCounts[run - 1]; }
    UInt64 getRunStart(size_t run) const { return (run == 0) ? 0 : mShared->mRunEnds[run - 1]; }
    void replaceRuns(size_t firstRun, size_t lastRun, const std::vector<SEditSegment>& pieces);

    std::shared_ptr<SEditPieces> mShared = std::make_shared<SEditPieces>();
};

// The new pieces are tidied together with one neighbour on each side, as far as a change can reach while no two
// silences touch: empty pieces go and a silence takes in the silences after it. Data pieces stay apart even when
// they lie side by side in the file.
void CEditPieceTable::replace(size_t first, size_t last, std::vector<SEditSegment> pieces)
{
    if (first > 0)
        pieces.insert(pieces.begin(), getAt(--first));
    if (last < getCount())
        pieces.push_back(getAt(last++));
    std::vector<SEditSegment> tidy;
    for (const SEditSegment& piece : pieces) {
        if (piece.mLength == 0)
            continue;
        if (!tidy.empty() && (tidy.back().mKind == SEditSegment::kKindSilence) &&
            (piece.mKind == SEditSegment::kKindSilence))
            tidy.back().mLength += piece.mLength;
        else
            tidy.push_back(piece);
    }
    if (getCount() == 0) {
        replaceRuns(0, 0, tidy);
        return;
    }

    // The runs the change touches give up their pieces; a run left short takes in the next one (or the one before),
    // so that runs stay few however many edits cut them down.
    size_t firstRun = runOf(first);
    size_t lastRun = (last > first) ? runOf(last - 1) + 1 : firstRun + 1;
    const std::vector<SEditSegment>& before = mShared->mRuns[firstRun]->mSegments;
    std::vector<SEditSegment> changed(before.begin(), before.begin() + (long) (first - getRunFirst(firstRun)));
    changed.insert(changed.end(), tidy.begin(), tidy.end());
    const std::vector<SEditSegment>& after = mShared->mRuns[lastRun - 1]->mSegments;
    changed.insert(changed.end(), after.begin() + (long) (last - getRunFirst(lastRun - 1)), after.end());
    if ((changed.size() < kRunPieces / 4) && (lastRun < mShared->mRuns.size())) {
        const std::vector<SEditSegment>& next = mShared->mRuns[lastRun++]->mSegments;
        changed.insert(changed.end(), next.begin(), next.end());
    } else if ((changed.size() < kRunPieces / 4) && (firstRun > 0)) {
        const std::vector<SEditSegment>& previous = mShared->mRuns[--firstRun]->mSegments;
        changed.insert(changed.begin(), previous.begin(), previous.end());
    }
    replaceRuns(firstRun, lastRun, changed);
}

// Runs of about kRunPieces made of the pieces take the place of the runs from first up to last.
void CEditPieceTable::replaceRuns(size_t firstRun, size_t lastRun, const std::vector<SEditSegment>& pieces)
{
    if (mShared.use_count() > 1)
        mShared = std::make_shared<SEditPieces>(*mShared);
    std::vector<std::shared_ptr<const SEditPieceRun>> runs;
    size_t runCount = (pieces.size() + kRunPieces - 1) / kRunPieces;
    for (size_t run = 0; run < runCount; run++) {
        auto made = std::make_shared<SEditPieceRun>();
        made->mSegments.assign(pieces.begin() + (long) (run * pieces.size() / runCount),
                               pieces.begin() + (long) ((run + 1) * pieces.size() / runCount));
        UInt64 end = 0;
        for (const SEditSegment& piece : made->mSegments)
            made->mEnds.push_back(end += piece.mLength);
        runs.push_back(std::move(made));
    }
    std::vector<std::shared_ptr<const SEditPieceRun>>& all = mShared->mRuns;
    all.erase(all.begin() + (long) firstRun, all.begin() + (long) lastRun);
    all.insert(all.begin() + (long) firstRun, runs.begin(), runs.end());

    mShared->mRunEnds.clear();
    mShared->mRunCounts.clear();
    UInt64 end = 0;
    size_t count = 0;
    for (const std::shared_ptr<const SEditPieceRun>& run : all) {
        mShared->mRunEnds.push_back(end += run->mEnds.back());
        mShared->mRunCounts.push_back(count += run->mSegments.size());
    }
}

void sDeleteBlockChain(SEditBlock* block)
{
    while (block != nullptr) {
        SEditBlock* next = block->mNext;
        delete block;
        block = next;
    }
}

// MARK: The file

// "." and the universal time in nanoseconds, and on a name already taken "-1", "-2", ...: two working files made
// in one clock tick must not meet.
SError sOpenNewFile(CFileX& file)
{
    const CFolderX& folder = *CFolderX::getPrivateTemporaryFolder();
    CString name = CString::make(".%llu", (unsigned long long) (SUniversalTime::getCurrent() * 1000000000.0));
    SError error = kNoError;
    for (UInt32 retry = 0; retry <= kMaxNameRetries; retry++) {
        file = CFileX(folder, (retry == 0) ? name : name + CString::make("-%u", retry), 0);
        error = file.open(CFileX::kOpenModeReadWriteNew);
        if (error != makePOSIXError(EEXIST))
            break;
    }

    return error;
}

}

// MARK: Blocks and states

SEditBlock::SEditBlock(UInt64 fileOffset, UInt16 channels, Host::CMappedRecords& overviewRecords) :
        mFileOffset(fileOffset), mFrameCount(0), mNext(nullptr)
{
    for (UInt16 channel = 0; channel < channels; channel++)
        mOverviews.add(new CChannelOverview(overviewRecords));
}

SEditBlock::~SEditBlock()
{
    for (CChannelOverview* overview : mOverviews)
        delete overview;
}

UInt64 SEditBlock::locate(UInt64 frame, UInt64 frameBytes, UInt64& run) const
{
    if (mStretches.empty()) {
        run = mFrameCount - frame;
        return mFileOffset + (frame * frameBytes);
    }
    auto next = std::upper_bound(mStretches.begin(), mStretches.end(), frame,
                                 [](UInt64 value, const SStretch& stretch) { return value < stretch.mFirstFrame; });
    const SStretch& stretch = *(next - 1);
    run = ((next == mStretches.end()) ? mFrameCount : next->mFirstFrame) - frame;
    return stretch.mFileOffset + ((frame - stretch.mFirstFrame) * frameBytes);
}

// MARK: Internals

struct CEditMediaFileInternals {
    ~CEditMediaFileInternals() { sDeleteBlockChain(mPendingChain); }

    // First, so that it goes after every block.
    Host::CMappedRecords mOverviewRecords{CFolderX::getPrivateTemporaryFolder()->getPath().getCString().getBytes(),
                                          CChannelOverview::getRecordBytes()};
    CEditPieceTable mPieces;
    // Held to change the pieces and for each positioned read or write: the one thing a cursor reader on another
    // thread shares with the owner.
    std::mutex mLock;
    // The read range and channels.
    SEditMediaFileCursor mCursor;
    // Written since the last prepareForWrite and not spliced in yet; the last block takes the next frames.
    SEditBlock* mPendingChain = nullptr;
    SEditBlock* mPendingLast = nullptr;
    // The run holds frames put back from the file rather than written ones.
    bool mPendingTaken = false;
    UInt64 mWriteOffset = 0;
    // The run's last bytes, not in the file yet: they go before the run is spliced in (only spliced pieces are
    // read) or when the next bytes would not fit.
    std::vector<UInt8> mGathered;
    // Where the file stands when known, UINT64_MAX after reads: writes that follow each other need no seek.
    UInt64 mFilePosition = UINT64_MAX;
    // Spliced in; kept until the file goes, as saved states may still name them.
    std::vector<std::unique_ptr<SEditBlock>> mBlocks;
    // Frames put back, read for their levels.
    std::vector<Float32> mTakenFrames;
    UInt64 mSerialNumber = 0;
    CAudioTrackMediaInfo mDecodingInfo{nullptr};
};

namespace {

CAudioTrackMediaInfo& sGetTrack(const CMediaFile& file)
{
    return *file.getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
}

// The duration in frames, without a copy of the time.
UInt64 sGetFrames(const CMediaFile& file)
{
    return sGetTrack(file).getDuration().getSampleCount();
}

// The duration is always a count of frames at the track's rate.
void sSetFrames(CMediaFile& file, UInt64 frames)
{
    CAudioTrackMediaInfo& track = sGetTrack(file);
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, frames, track.getSampleRate(false));
}

UInt32 sAllChannelsBitmap(UInt16 channels)
{
    return (channels >= 32) ? 0xFFFFFFFF : ((UInt32(1) << channels) - 1);
}

// Copies the channels of the bitmap, in order and at most count of them, from whole frames.
void sSelectChannels(const Float32* from, UInt16 channels, Float32* to, UInt16 count, UInt32 bitmap, UInt64 frames)
{
    std::vector<UInt16> selected;
    for (UInt16 channel = 0; (channel < channels) && (channel < 32) && (selected.size() < count); channel++)
        if ((bitmap & (UInt32(1) << channel)) != 0)
            selected.push_back(channel);
    for (UInt64 frame = 0; frame < frames; frame++, from += channels, to += count) {
        for (UInt16 index = 0; index < count; index++)
            to[index] = (index < selected.size()) ? from[selected[index]] : 0.0f;
    }
}

// The bytes at the offset; the caller holds the lock. A read moves the descriptor's position under the writes.
SError sReadLocked(CEditMediaFile& file, CEditMediaFileInternals& internals, UInt64 offset, void* bytes,
                   UInt64 length)
{
    internals.mFilePosition = UINT64_MAX;
    SError error = file.setPos(CFileX::kPositionFromStart, offset);
    return (error == kNoError) ? file.readData(bytes, length) : error;
}

SError sRead(CEditMediaFile& file, CEditMediaFileInternals& internals, UInt64 offset, void* bytes, UInt64 length)
{
    std::lock_guard<std::mutex> guard(internals.mLock);
    return sReadLocked(file, internals, offset, bytes, length);
}

void sSetCursorRange(SEditMediaFileCursor& cursor, UInt64 duration, UInt64 start, UInt64 length)
{
    cursor.mRangeStart = std::min(start, duration);
    cursor.mRangeLength = std::min(length, duration - cursor.mRangeStart);
    cursor.mPosition = cursor.mRangeStart;
}

void sSetCursorChannels(SEditMediaFileCursor& cursor, UInt16 channels, UInt16 count, UInt32 bitmap)
{
    cursor.mChannels = channels;
    cursor.mReadChannelCount = std::min(count, channels);
    cursor.mReadChannelBitmap = (count > channels) ? sAllChannelsBitmap(channels) : bitmap;
}

}

// MARK: Construction

CEditMediaFile::CEditMediaFile(const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(gUntitledFile, fileMediaInfo), mInternals(new CEditMediaFileInternals)
{
    CFileMediaInfo& info = getFileMediaInfo();
    if (info.getAudioTrackMediaInfoCount() == 0)
        info.addAudioTrackMediaInfo();
    CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    track.setCodecTypeID('fPCM');
    track.setBitDepth(32);
    track.setInterleaved(true);
    track.setBigEndian(false);
    sSetFrames(*this, 0);
    setReadChannels(0xFFFF, 0);
    static std::atomic<UInt64> sMade{0};
    mInternals->mSerialNumber = ++sMade;

    SError error = sOpenNewFile(*this);
    if (error != kNoError)
        LogErrorCode(error, CString("opening file"));
}

CEditMediaFile::~CEditMediaFile()
{
    if (isOpen()) {
        close();
        remove();
    }
    delete mInternals;
}

// MARK: Reading

SError CEditMediaFile::prepareForRead()
{
    return kNoError;
}

SError CEditMediaFile::readAudioData(UInt32 track, CAudioData& audioData, const SMPUReadRequest& request)
{
    AssertFailIf(track != 0);
    if (track != 0)
        return kParameterError;

    SEditMediaFileCursor& cursor = mInternals->mCursor;
    cursor.mChannels = getChannels();
    cursor.mSampleRate = getSampleRate();
    return readWithCursor(cursor, audioData, request);
}

SError CEditMediaFile::readWithCursor(SEditMediaFileCursor& cursor, CAudioData& audioData,
                                      const SMPUReadRequest& request)
{
    UInt16 channels = cursor.mChannels;
    UInt64 frameBytes = channels * kBytesPerSample;
    UInt64 frames = (frameBytes != 0) ? audioData.getByteCapacity() / frameBytes : 0;
    UInt64 rangeEnd = cursor.mRangeStart + cursor.mRangeLength;
    if (request.mMode == SMPUReadRequest::kModeContinue)
        frames = std::min(frames, (rangeEnd > cursor.mPosition) ? rangeEnd - cursor.mPosition : 0);
    else if (request.mMode == SMPUReadRequest::kModeSeek) {
        CTimeInfo time = request.mTime;
        time.setSampleRate(cursor.mSampleRate);
        cursor.mPosition = cursor.mRangeStart + time.getSampleCount();
        frames = std::min(frames, (rangeEnd > cursor.mPosition) ? rangeEnd - cursor.mPosition : 0);
    }

    // The piece is looked up and read under the lock: an edit may drop it from the table meanwhile, never its
    // block or bytes.
    CEditMediaFileInternals& internals = *mInternals;
    std::unique_lock<std::mutex> guard(internals.mLock);
    UInt64 offset = 0;
    size_t index = internals.mPieces.find(cursor.mPosition, offset);
    if ((frames == 0) || (index == internals.mPieces.getCount())) {
        guard.unlock();
        audioData.clear();
        cursor.mPosition = cursor.mRangeStart;
        return kEndOfDataError;
    }

    // One call never crosses a piece.
    const SEditSegment segment = internals.mPieces.getAt(index);
    frames = std::min(frames, segment.mLength - offset);
    UInt16 readChannels = cursor.mReadChannelCount;
    auto* bytes = static_cast<UInt8*>(audioData.getBytes());
    if (segment.mKind == SEditSegment::kKindSilence) {
        guard.unlock();
        std::memset(bytes, 0, frames * readChannels * kBytesPerSample);
    } else {
        UInt64 run = 0;
        UInt64 byteOffset = segment.mBlock->locate(segment.mOffset + offset, frameBytes, run);
        frames = std::min(frames, run);
        bool isDirect = readChannels == channels;
        if (!isDirect)
            cursor.mScratch.resize(frames * frameBytes);
        UInt8* target = isDirect ? bytes : cursor.mScratch.data();
        SError error = sReadLocked(*this, internals, byteOffset, target, frames * frameBytes);
        guard.unlock();
        if (error != kNoError)
            return error;
        if (!isDirect)
            sSelectChannels(reinterpret_cast<const Float32*>(target), channels, reinterpret_cast<Float32*>(bytes),
                            readChannels, cursor.mReadChannelBitmap, frames);
    }

    audioData.setUsedByteCount((UInt32) (frames * readChannels * kBytesPerSample));
    audioData.setPacketCount((UInt32) frames);
    audioData.setFrameCount((UInt32) frames);
    audioData.getTimeInfo() = CTimeInfo(CTimeInfo::kFormatSamples, cursor.mPosition, cursor.mSampleRate);
    cursor.mPosition += frames;

    return kNoError;
}

// MARK: Writing

// The gathered bytes into the file, just before the write offset.
SError CEditMediaFile::writeGathered()
{
    CEditMediaFileInternals& internals = *mInternals;
    std::vector<UInt8>& gathered = internals.mGathered;
    if (gathered.empty())
        return kNoError;
    UInt64 offset = internals.mWriteOffset - gathered.size();
    std::lock_guard<std::mutex> guard(internals.mLock);
    SError error = (internals.mFilePosition == offset) ? kNoError : setPos(kPositionFromStart, offset);
    internals.mFilePosition = UINT64_MAX;
    if (error == kNoError)
        error = write(gathered.data(), gathered.size());
    if (error != kNoError)
        return error;
    internals.mFilePosition = internals.mWriteOffset;
    gathered.clear();
    return kNoError;
}

SError CEditMediaFile::prepareForWrite()
{
    if (!isOpen())
        return kFileXIsNotOpenError;

    CEditMediaFileInternals& internals = *mInternals;
    UInt64 pageSize = CSystemInfo::getPageSize();
    internals.mWriteOffset = (internals.mWriteOffset + pageSize - 1) / pageSize * pageSize;
    // A run never spliced in is dropped with the bytes it had not written.
    internals.mGathered.clear();
    sDeleteBlockChain(internals.mPendingChain);
    internals.mPendingChain = internals.mPendingLast =
            new SEditBlock(internals.mWriteOffset, getChannels(), internals.mOverviewRecords);
    internals.mPendingTaken = false;

    return kNoError;
}

namespace {

// Frames into the run's blocks and their levels; a full block goes on to the next one, made here when frames put
// back have not placed it already.
void sAddToRun(CEditMediaFileInternals& internals, UInt16 channels, const Float32* samples, UInt64 frames)
{
    while (frames > 0) {
        SEditBlock* block = internals.mPendingLast;
        if (block->mFrameCount == SEditBlock::kMaxFrameCount) {
            if (block->mNext == nullptr)
                block->mNext = new SEditBlock(block->mFileOffset + (channels * SEditBlock::kMaxFrameCount *
                                                                    kBytesPerSample),
                                              channels, internals.mOverviewRecords);
            block = internals.mPendingLast = block->mNext;
        }
        UInt64 count = std::min(frames, SEditBlock::kMaxFrameCount - block->mFrameCount);
        if (channels == 2)
            CChannelOverview::addStereoSamples(*block->mOverviews.getItemAt(0), *block->mOverviews.getItemAt(1),
                                               samples, count);
        else
            for (UInt16 channel = 0; channel < channels; channel++)
                block->mOverviews.getItemAt(channel)->addSamples(samples + channel, count, channels);
        block->mFrameCount += count;
        samples += count * channels;
        frames -= count;
    }
}

// Where frames put back lie, block by block, ahead of their levels: a stretch starts wherever a frame does not
// follow the one before it in the file.
struct STakenPlace {
    void add(UInt64 fileOffset, UInt64 frames, UInt16 channels)
    {
        UInt64 frameBytes = channels * kBytesPerSample;
        while (frames > 0) {
            if (mFrame == SEditBlock::kMaxFrameCount) {
                if (mBlock->mNext == nullptr)
                    mBlock->mNext = new SEditBlock(fileOffset, channels, mOverviewRecords);
                mBlock = mBlock->mNext;
                mFrame = 0;
            }
            std::vector<SEditBlock::SStretch>& stretches = mBlock->mStretches;
            if (mFrame == 0) {
                mBlock->mFileOffset = fileOffset;
            } else {
                const SEditBlock::SStretch last = stretches.empty() ? SEditBlock::SStretch{0, mBlock->mFileOffset} :
                        stretches.back();
                if (last.mFileOffset + ((mFrame - last.mFirstFrame) * frameBytes) != fileOffset) {
                    if (stretches.empty())
                        stretches.push_back(last);
                    stretches.push_back({mFrame, fileOffset});
                }
            }
            UInt64 count = std::min(frames, SEditBlock::kMaxFrameCount - mFrame);
            mFrame += count;
            fileOffset += count * frameBytes;
            frames -= count;
        }
    }

    Host::CMappedRecords& mOverviewRecords;
    SEditBlock* mBlock;
    UInt64 mFrame;
};

}

SError CEditMediaFile::writeAudioData(UInt32 track, const CAudioData& audioData)
{
    CEditMediaFileInternals& internals = *mInternals;
    AssertFailUnless((track == 0) && (internals.mPendingChain != nullptr) && !internals.mPendingTaken);
    if ((track != 0) || (internals.mPendingChain == nullptr) || internals.mPendingTaken)
        return kParameterError;

    if (!isOpen())
        return kFileXIsNotOpenError;
    const auto* bytes = static_cast<const UInt8*>(audioData.getBytes());
    UInt32 byteCount = audioData.getUsedByteCount();
    std::vector<UInt8>& gathered = internals.mGathered;
    if (gathered.size() + byteCount > kWriteGatherBytes) {
        SError error = writeGathered();
        if (error != kNoError)
            return error;
    }
    gathered.insert(gathered.end(), bytes, bytes + byteCount);
    internals.mWriteOffset += byteCount;
    if (gathered.size() >= kWriteGatherBytes) {
        SError error = writeGathered();
        if (error != kNoError)
            return error;
    }

    UInt16 channels = getChannels();
    UInt64 frames = audioData.getUsedByteCount() / (channels * kBytesPerSample);
    sAddToRun(internals, channels, static_cast<const Float32*>(audioData.getBytes()), frames);

    return kNoError;
}

SError CEditMediaFile::writePieces(const std::vector<SEditSegment>& pieces, UInt64 writeFrames)
{
    CEditMediaFileInternals& internals = *mInternals;
    AssertNotNil(internals.mPendingChain);
    bool isFresh = (internals.mPendingChain != nullptr) &&
                   (internals.mPendingTaken || (internals.mPendingChain->mFrameCount == 0));
    if (!isFresh || (writeFrames == 0))
        return kParameterError;
    if (!isOpen())
        return kFileXIsNotOpenError;
    internals.mPendingTaken = true;

    // Read into one buffer of whole writes, then given to the levels in the writes a writer of the frames would
    // make: a level entry split between two writes can answer otherwise (a NaN starting the second half).
    UInt16 channels = getChannels();
    UInt64 frameBytes = channels * kBytesPerSample;
    UInt64 bufferFrames = writeFrames * std::max<UInt64>(1, kTakenBufferBytes / (writeFrames * frameBytes));
    std::vector<Float32>& buffer = internals.mTakenFrames;
    buffer.resize(bufferFrames * channels);
    UInt64 filled = 0;
    STakenPlace place{internals.mOverviewRecords, internals.mPendingLast, internals.mPendingLast->mFrameCount};
    auto fold = [&]() {
        for (UInt64 done = 0; done < filled; done += writeFrames)
            sAddToRun(internals, channels, buffer.data() + (done * channels), std::min(writeFrames, filled - done));
        filled = 0;
    };
    for (const SEditSegment& piece : pieces) {
        if (piece.mKind != SEditSegment::kKindData)
            return kParameterError;
        for (UInt64 done = 0; done < piece.mLength; ) {
            UInt64 run = 0;
            UInt64 byteOffset = piece.mBlock->locate(piece.mOffset + done, frameBytes, run);
            UInt64 count = std::min({run, piece.mLength - done, bufferFrames - filled});
            SError error = sRead(*this, internals, byteOffset, buffer.data() + (filled * channels),
                                 count * frameBytes);
            if (error != kNoError)
                return error;
            place.add(byteOffset, count, channels);
            filled += count;
            done += count;
            if (filled == bufferFrames)
                fold();
        }
    }
    fold();

    return kNoError;
}

SError CEditMediaFile::completeWriting(UInt32& nameIndex)
{
    return kNoError;
}

// MARK: Formats

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFile::getDecodingAudioTrackMediaInfos(UInt32 track)
{
    AssertFailIf(track != 0);
    if (track != 0)
        return TPtrArray<CAudioTrackMediaInfo*>();

    getDecodingFormat(mInternals->mCursor, mInternals->mDecodingInfo);

    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mDecodingInfo);
}

void CEditMediaFile::getDecodingFormat(const SEditMediaFileCursor& cursor, CAudioTrackMediaInfo& format) const
{
    format = sGetTrack(*this);
    if (cursor.mReadChannelCount < getChannels())
        format.setChannels(cursor.mReadChannelCount);
}

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFile::getEncodingAudioTrackMediaInfos(UInt32 track)
{
    AssertFailIf(track != 0);
    if (track != 0)
        return TPtrArray<CAudioTrackMediaInfo*>();

    return TPtrArray<CAudioTrackMediaInfo*>(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0));
}

// MARK: Properties

UInt16 CEditMediaFile::getChannels() const
{
    return sGetTrack(*this).getChannelCount();
}

Float32 CEditMediaFile::getSampleRate() const
{
    return sGetTrack(*this).getSampleRate(false);
}

CTimeInfo CEditMediaFile::getDuration() const
{
    CTimeInfo duration = sGetTrack(*this).getDuration();
    duration.setSampleRate(getSampleRate());

    return duration;
}

void CEditMediaFile::setSampleRate(Float32 sampleRate)
{
    UInt64 frames = sGetFrames(*this);
    sGetTrack(*this).setSampleRate(sampleRate);
    sSetFrames(*this, frames);
}

void CEditMediaFile::setChannels(UInt16 channelMapCode)
{
    bool isUnwritten = (mInternals->mPendingChain == nullptr) && mInternals->mBlocks.empty();
    AssertFailUnless(isUnwritten);
    if (!isUnwritten)
        return;

    sGetTrack(*this).setChannels(channelMapCode);
    setReadChannels(0xFFFF, 0);
}

// MARK: Read range and channels

UInt64 CEditMediaFile::setReadRange(UInt64 start, UInt64 length)
{
    sSetCursorRange(mInternals->mCursor, sGetFrames(*this), start, length);

    return mInternals->mCursor.mRangeLength * getChannels() * kBytesPerSample;
}

void CEditMediaFile::setReadChannels(UInt16 count, UInt32 bitmap)
{
    sSetCursorChannels(mInternals->mCursor, getChannels(), count, bitmap);
}

void CEditMediaFile::getReadRange(UInt64& start, UInt64& length) const
{
    start = mInternals->mCursor.mRangeStart;
    length = mInternals->mCursor.mRangeLength;
}

SEditMediaFileCursor CEditMediaFile::makeCursor(UInt64 start, UInt64 length, UInt16 count, UInt32 bitmap) const
{
    SEditMediaFileCursor cursor;
    sSetCursorRange(cursor, sGetFrames(*this), start, length);
    sSetCursorChannels(cursor, getChannels(), count, bitmap);
    cursor.mSampleRate = getSampleRate();
    return cursor;
}

SEditMediaFileCursor CEditMediaFile::makeCursor() const
{
    const SEditMediaFileCursor& own = mInternals->mCursor;
    SEditMediaFileCursor cursor = makeCursor(own.mRangeStart, own.mRangeLength, own.mReadChannelCount,
                                             own.mReadChannelBitmap);
    cursor.mPosition = own.mPosition;
    return cursor;
}

// MARK: Editing

namespace {

// Puts the pieces in at the position, a piece holding it split there; a position past the end changes nothing.
SError sInsertPieces(CEditPieceTable& table, std::mutex& lock, std::vector<SEditSegment> pieces, UInt64 position)
{
    UInt64 offset = 0;
    size_t index = table.find(position, offset);
    if ((index == table.getCount()) && (position != table.getLength()))
        return kEndOfDataError;
    std::lock_guard<std::mutex> guard(lock);

    if (offset == 0) {
        table.replace(index, index, std::move(pieces));
        return kNoError;
    }
    const SEditSegment& segment = table.getAt(index);
    pieces.insert(pieces.begin(), sGetPart(segment, 0, offset));
    pieces.push_back(sGetPart(segment, offset, segment.mLength - offset));
    table.replace(index, index + 1, std::move(pieces));

    return kNoError;
}

}

SError CEditMediaFile::insertWrittenSamples(UInt64 position)
{
    CEditMediaFileInternals& internals = *mInternals;
    AssertNotNil(internals.mPendingChain);
    if (internals.mPendingChain == nullptr)
        return kParameterError;
    SError error = writeGathered();
    if (error != kNoError)
        return error;

    std::vector<SEditSegment> pieces;
    for (SEditBlock* block = internals.mPendingChain; block != nullptr; block = block->mNext)
        pieces.push_back(sMakeSegment(SEditSegment::kKindData, block, 0, block->mFrameCount));
    error = sInsertPieces(internals.mPieces, internals.mLock, std::move(pieces), position);
    if (error != kNoError)
        return error;

    for (SEditBlock* block = internals.mPendingChain; block != nullptr; block = block->mNext)
        internals.mBlocks.emplace_back(block);
    internals.mPendingChain = internals.mPendingLast = nullptr;
    sSetFrames(*this, internals.mPieces.getLength());

    return kNoError;
}

SError CEditMediaFile::insertSilence(UInt64 position, UInt64 count)
{
    SError error = sInsertPieces(mInternals->mPieces, mInternals->mLock,
                                 {sMakeSegment(SEditSegment::kKindSilence, nullptr, 0, count)}, position);
    if (error == kNoError)
        sSetFrames(*this, mInternals->mPieces.getLength());

    return error;
}

SError CEditMediaFile::deleteSamples(UInt64 start, UInt64 count)
{
    CEditPieceTable& table = mInternals->mPieces;
    UInt64 offset = 0;
    size_t first = table.find(start, offset);
    if (first == table.getCount())
        return kEndOfDataError;
    count = std::min(count, table.getLength() - start);
    if (count == 0)
        return kNoError;

    // What is left of the first and the last piece the range touches takes their place and that of those between.
    UInt64 lastOffset = 0;
    size_t last = table.find(start + count - 1, lastOffset);
    const SEditSegment& tail = table.getAt(last);
    std::lock_guard<std::mutex> guard(mInternals->mLock);
    table.replace(first, last + 1, {sGetPart(table.getAt(first), 0, offset),
                                    sGetPart(tail, lastOffset + 1, tail.mLength - lastOffset - 1)});
    sSetFrames(*this, table.getLength());

    return kNoError;
}

SError CEditMediaFile::copyFrames(UInt64 position, UInt64 count, Float32* frames)
{
    const CEditPieceTable& table = mInternals->mPieces;
    if ((position > table.getLength()) || (count > table.getLength() - position))
        return kEndOfDataError;

    UInt16 channels = getChannels();
    UInt64 frameBytes = channels * kBytesPerSample;
    UInt64 offset = 0;
    for (size_t index = table.find(position, offset); count > 0; index++, offset = 0) {
        const SEditSegment& segment = table.getAt(index);
        for (UInt64 left = std::min(count, segment.mLength - offset); left > 0; ) {
            UInt64 run = left;
            if (segment.mKind == SEditSegment::kKindSilence) {
                std::memset(frames, 0, run * frameBytes);
            } else {
                UInt64 byteOffset = segment.mBlock->locate(segment.mOffset + offset, frameBytes, run);
                run = std::min(run, left);
                SError error = sRead(*this, *mInternals, byteOffset, frames, run * frameBytes);
                if (error != kNoError)
                    return error;
            }
            frames += run * channels;
            offset += run;
            left -= run;
            count -= run;
        }
    }

    return kNoError;
}

std::vector<SEditSegment> CEditMediaFile::getPieces(UInt64 start, UInt64 count) const
{
    const CEditPieceTable& table = mInternals->mPieces;
    std::vector<SEditSegment> pieces;
    UInt64 offset = 0;
    for (size_t index = table.find(start, offset); (count > 0) && (index < table.getCount()); index++, offset = 0) {
        const SEditSegment& segment = table.getAt(index);
        UInt64 length = std::min(count, segment.mLength - offset);
        pieces.push_back(sGetPart(segment, offset, length));
        count -= length;
    }

    return pieces;
}

UInt64 CEditMediaFile::getSerialNumber() const
{
    return mInternals->mSerialNumber;
}

// MARK: Samples and levels

SError CEditMediaFile::getSamplePointer(UInt64 position, bool& isSilence, const Float32*& frames, UInt64& count)
{
    UInt64 offset = 0;
    size_t index = mInternals->mPieces.find(position, offset);
    if (index == mInternals->mPieces.getCount())
        return kEndOfDataError;

    const SEditSegment& segment = mInternals->mPieces.getAt(index);
    UInt64 left = segment.mLength - offset;
    isSilence = segment.mKind == SEditSegment::kKindSilence;
    if (isSilence) {
        frames = nullptr;
        count = left;
        return kNoError;
    }

    UInt64 frameBytes = getChannels() * kBytesPerSample;
    UInt64 run = 0;
    UInt64 byteOffset = segment.mBlock->locate(segment.mOffset + offset, frameBytes, run);
    left = std::min(left, run);
    UInt64 inPage = byteOffset % CSystemInfo::getPageSize();
    // At least one frame, or a caller stepping through the window would never move.
    UInt64 length = std::min(inPage + (left * frameBytes), std::max(kMaxWindowBytes, inPage + frameBytes));
    SError error = kNoError;
    const void* window = map(byteOffset - inPage, length, &error);
    if (error != kNoError)
        return error;
    frames = reinterpret_cast<const Float32*>(static_cast<const UInt8*>(window) + inPage);
    count = (length - inPage) / frameBytes;

    return kNoError;
}

SError CEditMediaFile::getMinMaxSample(UInt64 start, UInt64 length, UInt16 channel, Float32& min, Float32& max) const
{
    UInt16 channels = getChannels();
    UInt64 duration = sGetFrames(*this);
    bool isValid = ((channel == kAllChannels) || (channel < channels)) && (start <= duration) &&
                   (length <= duration - start);
    AssertFailUnless(isValid);
    if (!isValid)
        return kParameterError;

    min = kInfinity;
    max = -kInfinity;
    UInt64 remaining = length;
    const CEditPieceTable& table = mInternals->mPieces;
    UInt64 offset = 0;
    for (size_t piece = table.find(start, offset); remaining > 0; piece++, offset = 0) {
        if (piece == table.getCount())
            return kEndOfDataError;
        const SEditSegment* segment = &table.getAt(piece);
        // A piece gives only its own frames: the rest of its block may be frames cut from the sound.
        UInt64 wanted = std::min(remaining, segment->mLength - offset);
        if (segment->mKind == SEditSegment::kKindSilence) {
            min = std::min(min, 0.0f);
            max = std::max(max, 0.0f);
        } else {
            UInt16 first = (channel == kAllChannels) ? 0 : channel;
            UInt16 last = (channel == kAllChannels) ? channels : (UInt16) (channel + 1);
            for (UInt16 index = first; index < last; index++) {
                UInt64 left = wanted;
                segment->mBlock->mOverviews.getItemAt(index)->getMinMax(segment->mOffset + offset, left, min, max);
            }
        }
        remaining -= wanted;
    }
    if (min == kInfinity)
        min = 0.0f;
    if (max == -kInfinity)
        max = 0.0f;

    return kNoError;
}

UInt16 CEditMediaFile::getMinMaxResolution()
{
    return 16;
}

// MARK: Zero crossings

namespace {

// Samples of one channel through the file's windows, one window at a time.
class CChannelSampleReader {
public:
    CChannelSampleReader(CEditMediaFile& file, const CEditPieceTable& pieces, UInt16 channel) :
        mFile(file), mPieces(pieces), mChannel(channel), mChannels(file.getChannels())
    {
    }

    // The sample at the position; a backward reader maps windows that end near it.
    SError getSample(UInt64 position, bool backward, Float32& sample)
    {
        if (!holds(position)) {
            UInt64 start = position;
            if (backward) {
                UInt64 offset = 0;
                mPieces.find(position, offset);
                UInt64 halfWindow = kMaxWindowBytes / 2 / (mChannels * kBytesPerSample);
                start = position - std::min(offset, halfWindow);
            }
            SError error = map(start);
            if ((error == kNoError) && !holds(position))
                error = map(position);
            if (error != kNoError)
                return error;
        }
        sample = mIsSilence ? 0.0f : mFrames[((position - mStart) * mChannels) + mChannel];

        return kNoError;
    }

private:
    bool holds(UInt64 position) const { return (mCount > 0) && (position >= mStart) && (position - mStart < mCount); }

    SError map(UInt64 start)
    {
        mStart = start;
        mCount = 0;
        SError error = mFile.getSamplePointer(start, mIsSilence, mFrames, mCount);
        if (error != kNoError)
            mCount = 0;
        return error;
    }

    CEditMediaFile& mFile;
    const CEditPieceTable& mPieces;
    UInt16 mChannel;
    UInt16 mChannels;
    UInt64 mStart = 0;
    UInt64 mCount = 0;
    bool mIsSilence = false;
    const Float32* mFrames = nullptr;
};

bool sIsZero(Float32 sample)
{
    return std::fabs(sample) <= kZeroMagnitude;
}

// Walks from the position by step until a sample of the other sign than the reference, or one counting as zero,
// or the end; of the crossing sample and the one before it, the one nearer zero.
SError sSearchCrossing(CChannelSampleReader& reader, UInt64 position, SInt64 step, UInt64 end, Float32 reference,
                       UInt64& cursor)
{
    bool backward = step < 0;
    Float32 previous = reference;
    for (cursor = position; cursor != end; ) {
        cursor = (UInt64) ((SInt64) cursor + step);
        Float32 sample = 0.0f;
        SError error = reader.getSample(cursor, backward, sample);
        if (error != kNoError)
            return error;
        if (sIsZero(sample) || ((sample < 0.0f) != (reference < 0.0f))) {
            if (std::fabs(previous) < std::fabs(sample))
                cursor = (UInt64) ((SInt64) cursor - step);
            return kNoError;
        }
        previous = sample;
    }

    return kNoError;
}

}

UInt64 CEditMediaFile::findNearestZeroCrossing(UInt64 position, UInt16 channel, bool searchBackward,
                                               bool searchForward)
{
    UInt64 duration = sGetFrames(*this);
    if ((duration == 0) || (position >= duration) || (channel >= getChannels()))
        return position;

    CChannelSampleReader reader(*this, mInternals->mPieces, channel);
    Float32 reference = 0.0f;
    if ((reader.getSample(position, false, reference) != kNoError) || sIsZero(reference))
        return position;

    // A side that does not search does not compete: a forward-only search must not answer the start.
    UInt64 lo = position, hi = position;
    bool hasLo = searchBackward && (position > 0);
    bool hasHi = searchForward && (position + 1 < duration);
    if ((hasLo && (sSearchCrossing(reader, position, -1, 0, reference, lo) != kNoError)) ||
        (hasHi && (sSearchCrossing(reader, position, 1, duration - 1, reference, hi) != kNoError)))
        return position;
    if (hasLo && hasHi)
        return ((hi - position) <= (position - lo)) ? hi : lo;

    return hasHi ? hi : lo;
}

// MARK: States

void CEditMediaFile::saveState(SEditMediaFileState& state) const
{
    mInternals->mPieces.save(state);
    state.mSampleRate = getSampleRate();
    state.mReadRangeStart = mInternals->mCursor.mRangeStart;
    state.mReadRangeLength = mInternals->mCursor.mRangeLength;
    state.mReadPosition = mInternals->mCursor.mPosition;
}

void CEditMediaFile::restoreState(const SEditMediaFileState& state)
{
    {
        std::lock_guard<std::mutex> guard(mInternals->mLock);
        mInternals->mPieces.restore(state);
    }
    sGetTrack(*this).setSampleRate(state.mSampleRate);
    sSetFrames(*this, mInternals->mPieces.getLength());
    mInternals->mCursor.mRangeStart = state.mReadRangeStart;
    mInternals->mCursor.mRangeLength = state.mReadRangeLength;
    mInternals->mCursor.mPosition = state.mReadPosition;
}

bool CEditMediaFile::matchesState(const SEditMediaFileState& state) const
{
    if (state.mSampleRate != getSampleRate())
        return false;
    const CEditPieceTable& pieces = mInternals->mPieces;
    CEditPieceTable saved;
    saved.restore(state);
    if (!state.mPieces || (pieces.getCount() != saved.getCount()))
        return false;
    for (size_t index = 0; index < pieces.getCount(); index++) {
        const SEditSegment& piece = pieces.getAt(index);
        const SEditSegment& segment = saved.getAt(index);
        if ((piece.mKind != segment.mKind) || (piece.mLength != segment.mLength))
            return false;
        if ((piece.mKind == SEditSegment::kKindData) &&
            ((piece.mBlock != segment.mBlock) || (piece.mOffset != segment.mOffset)))
            return false;
    }
    return true;
}
