/*
 * Answers video reads for a movie track, with the frame rate and the output format taken from the
 * caller's format object. A read looks up the track, takes over a requested seek time, and
 * compares the held position with the track's duration before it goes on to ask for data.
 */
#include "CEditQuicktimeMovieInputUnit.h"

#include "Assertions.h"
#include "CQuickTimeMovie.h"
#include "CVideoTrackMediaInfo.h"
#include "MovieLayer.h"

struct CEditQuicktimeMovieInputUnitInternals {
    CEditQuicktimeMovieInputUnitInternals(CQuickTimeMovie* movie, CVideoTrackMediaInfo* format) :
        mMovie(movie), mFormat(format)
    {
    }

    CQuickTimeMovie* mMovie;
    CVideoTrackMediaInfo* mFormat;
    const void* mTrack = nullptr;
    // Kept between reads and changed only by a seek request.
    CTimeInfo mPosition;
};

CEditQuicktimeMovieInputUnit::CEditQuicktimeMovieInputUnit(CQuickTimeMovie* movie, CVideoTrackMediaInfo* format) :
    CVideoMPU(0, 1), mInternals(new CEditQuicktimeMovieInputUnitInternals(movie, format))
{
}

CEditQuicktimeMovieInputUnit::~CEditQuicktimeMovieInputUnit()
{
    delete mInternals;
}

TPtrArray<CVideoTrackMediaInfo*> CEditQuicktimeMovieInputUnit::getVideoTrackOutFormats(UInt32 output)
{
    return TPtrArray<CVideoTrackMediaInfo*>(mInternals->mFormat);
}

void CEditQuicktimeMovieInputUnit::release()
{
    if (isFullyReleased())
        delete this;
}

void CEditQuicktimeMovieInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Edit Quicktime Movie Input Unit"));
}

SError CEditQuicktimeMovieInputUnit::readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                                                   const SMPUReadRequest& request)
{
    AssertFailIf(output != 0);

    // A null result leaves the field null, so the lookup is repeated on the next read.
    if (mInternals->mTrack == nullptr)
        mInternals->mTrack = (const void*) sReturnZero(mInternals->mMovie);
    if (request.mMode == SMPUReadRequest::kModeSeek)
        mInternals->mPosition = request.mTime;
    Float32 frameRate = mInternals->mFormat->getFrameRate();
    CTimeInfo duration(CTimeInfo::kFormatFrames, sReturnZero(mInternals->mTrack), frameRate);
    // Frames count from 0, so a position equal to the duration is already past the end: with
    // duration 0, even a seek to frame 0 ends here.
    if (mInternals->mPosition >= duration) {
        data.clear();
        return kEndOfDataError;
    }

    return (SError) sReturnZero(mInternals->mTrack, &data);
}
