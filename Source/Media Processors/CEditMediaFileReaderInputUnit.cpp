/*
 * Feeds a pipeline with audio pulled from an edit media file, either through the file's own read
 * state or through a private cursor. The constructor makes that choice, and the format query, the
 * log line and the read each branch on whether a cursor is held. A read prepares the file if
 * needed, fills the first buffer of the caller's array, then copies the block's time info to the
 * array and reports the block's length.
 */
#include "CEditMediaFileReaderInputUnit.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFile.h"

#include <optional>

struct CEditMediaFileReaderInputUnitInternals {
    CEditMediaFile* mEditMediaFile;
    // Without one the unit reads through the file's own read state.
    std::optional<SEditMediaFileCursor> mCursor;
    // Filled again on each format query of a unit with a cursor; the query hands out this member's
    // address, so the result is valid only while the unit lives.
    CAudioTrackMediaInfo mFormat{nullptr};
    bool mIsPrepared = false;
};

CEditMediaFileReaderInputUnit::CEditMediaFileReaderInputUnit(CEditMediaFile* editMediaFile) :
    CAudioMPU(0, 1), mInternals(new CEditMediaFileReaderInputUnitInternals{editMediaFile})
{
}

CEditMediaFileReaderInputUnit::CEditMediaFileReaderInputUnit(CEditMediaFile& editMediaFile,
                                                             SEditMediaFileCursor cursor) :
    CAudioMPU(0, 1), mInternals(new CEditMediaFileReaderInputUnitInternals{&editMediaFile, std::move(cursor)})
{
}

CEditMediaFileReaderInputUnit::~CEditMediaFileReaderInputUnit()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CEditMediaFileReaderInputUnit::getAudioTrackOutFormats(UInt32 output)
{
    CEditMediaFileReaderInputUnitInternals& internals = *mInternals;
    if (!internals.mCursor)
        return internals.mEditMediaFile->getDecodingAudioTrackMediaInfos(0);
    internals.mEditMediaFile->getDecodingFormat(*internals.mCursor, internals.mFormat);
    return TPtrArray<CAudioTrackMediaInfo*>(&internals.mFormat);
}

void CEditMediaFileReaderInputUnit::release()
{
    // Nothing may touch a member after the delete, and the unit has to come from new.
    if (isFullyReleased())
        delete this;
}

void CEditMediaFileReaderInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    UInt64 start = 0, length = 0;
    if (mInternals->mCursor) {
        start = mInternals->mCursor->mRangeStart;
        length = mInternals->mCursor->mRangeLength;
    } else
        mInternals->mEditMediaFile->getReadRange(start, length);
    // The second number is one past the last sample: start 1000 with length 500 logs 1000 to 1500,
    // the last sample being 1499.
    logIndentedLine(indent, CString("Edit Media File Reader Input Unit: ") + mInternals->mEditMediaFile->getName() +
                            CString::make(" (samples %llu to %llu)", (unsigned long long) start,
                                          (unsigned long long) (start + length)));
}

SError CEditMediaFileReaderInputUnit::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                    const SMPUReadRequest& request)
{
    CEditMediaFile* editMediaFile = mInternals->mEditMediaFile;
    AssertNotNil(editMediaFile);
    if (editMediaFile == nullptr)
        return kParameterError;

    if (!mInternals->mIsPrepared) {
        SError error = editMediaFile->prepareForRead();
        if (error != kNoError)
            return error;
        // Set only after success, so a failed preparation is tried again on the next pull.
        mInternals->mIsPrepared = true;
    }
    CAudioData& block = *buffers.getAudioData(0);
    // A reference to the stored cursor, not a copy, so whatever the read changes in it carries
    // over to the next pull.
    std::optional<SEditMediaFileCursor>& cursor = mInternals->mCursor;
    SError error = cursor ? editMediaFile->readWithCursor(*cursor, block, request) :
                            editMediaFile->readAudioData(output, block, request);
    if (error != kNoError)
        return error;

    // The block's place in the sound is the read position it came from.
    buffers.getTimeInfo() = block.getTimeInfo();
    // The decoding format keeps the file's rate, as the read stamped it.
    info.mTime = CTimeInfo(CTimeInfo::kFormatSamples, block.getFrameCount(), block.getTimeInfo().getSampleRate());

    return kNoError;
}
