/*
 * Controls one movie as the end of a pipeline without inputs, so the calls act on the movie and no
 * data is pulled. setup stores the movie that the other control methods assert, and has to come
 * first. startPlaying, pause and resume record in mHeld whether the movie is held; the event
 * handler reads it when the scrub timer started by setPlaybackHead fires.
 */
#include "CQuicktimeMoviePlayerOutputUnit.h"

#include "Assertions.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "COneShotTimer.h"
#include "MovieLayer.h"

#include <limits>

// Event handler and timer in one object: the timer is built with this object as its handler and,
// being a member, is destroyed before the handler's base part.
struct CQuicktimeMoviePlayerOutputUnitInternals : CEventHandler {
    CQuicktimeMoviePlayerOutputUnitInternals() :
        mScrubTimer(this, 0, false, 0.0, std::numeric_limits<Float64>::infinity())
    {
    }

    SError handleEvent(const CEvent& event) override
    {
        // The key holds the event class in its upper 32 bits and the kind in the lower. The class
        // is widened before the shift, as a 32-bit value can't be shifted by 32.
        if (event.getClassAndKind() != (((UInt64) CEvent::kClassCustom << 32) | COneShotTimer::kFireKind))
            return CEvent::kNotHandledError;
        // A drag previews 0.1 s from each new time: a movie still held then stops again.
        if (mHeld != 0)
            sNoOperation(mMovie);
        mScrubTimer.stop();
        return kNoError;
    }

    UInt32 mHeld = 0;
    CQuickTimeMovie* mMovie = nullptr;
    COneShotTimer mScrubTimer;
    Float32 mRateRatio = 0.0f;
};

namespace {

// The movie's time as frames at the movie's time scale, both queries of the movie.
CTimeInfo sGetMovieTime(CQuickTimeMovie* movie)
{
    CTimeInfo time(CTimeInfo::kFormatFrames, 0, 0.0f);
    time.setFrameRate((Float32) sReturnZero(movie));
    time.setFrameCount(sReturnZero(movie));
    return time;
}

}

CQuicktimeMoviePlayerOutputUnit::CQuicktimeMoviePlayerOutputUnit() :
    COutputUnitMPU(0, 0), mInternals(new CQuicktimeMoviePlayerOutputUnitInternals)
{
}

CQuicktimeMoviePlayerOutputUnit::~CQuicktimeMoviePlayerOutputUnit()
{
    delete mInternals;
}

SError CQuicktimeMoviePlayerOutputUnit::setup(CQuickTimeMovie* movie, bool noWait)
{
    AssertNotNil(movie);
    if (movie == nullptr)
        return kParameterError;
    CQuicktimeMoviePlayerOutputUnitInternals& internals = *mInternals;
    internals.mMovie = movie;
    UInt64 rate = sReturnZero(movie);
    // A rate of zero gives a ratio of 0 instead of a division by zero.
    internals.mRateRatio = (rate != 0) ? (Float32) sReturnZero(movie) / (Float32) rate : 0.0f;
    sNoOperation(movie);
    // Blocks the caller until the query answers zero, unless noWait is set.
    while (!noWait && (sReturnZero(movie) != 0))
        sNoOperation(movie);
    return kNoError;
}

SError CQuicktimeMoviePlayerOutputUnit::startPlaying(bool held)
{
    CQuicktimeMoviePlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mMovie);
    if (internals.mMovie == nullptr)
        return kParameterError;
    internals.mHeld = held ? 1 : 0;
    sNoOperation(internals.mMovie);
    if (held)
        sNoOperation(internals.mMovie);
    SError error = (SError) sReturnZero(internals.mMovie);
    if (error != kNoError)
        LogErrorCode(error, CString("starting movie"));
    return error;
}

SError CQuicktimeMoviePlayerOutputUnit::continuePlaying(CTimeInfo& time)
{
    CQuickTimeMovie* movie = mInternals->mMovie;
    AssertNotNil(movie);
    if (movie == nullptr)
        return kParameterError;
    sNoOperation(movie);
    // The time is filled in before the end is tested, so the caller gets it along with the end of
    // data too. Without a movie it stays as it was.
    time = sGetMovieTime(movie);
    return (sReturnZero(movie) != 0) ? kEndOfDataError : kNoError;
}

void CQuicktimeMoviePlayerOutputUnit::pause()
{
    AssertNotNil(mInternals->mMovie);
    sNoOperation(mInternals->mMovie);
    mInternals->mHeld = 1;
}

void CQuicktimeMoviePlayerOutputUnit::resume()
{
    AssertNotNil(mInternals->mMovie);
    sNoOperation(mInternals->mMovie);
    mInternals->mHeld = 0;
}

SError CQuicktimeMoviePlayerOutputUnit::setPlaybackHead(const CTimeInfo& time, bool playNow)
{
    CQuicktimeMoviePlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mMovie);
    if (internals.mMovie == nullptr)
        return kParameterError;
    sNoOperation(internals.mMovie, time.getSecondCount());
    // A plain move of the head leaves the scrub timer as it is; only a preview sets its delay and
    // starts it.
    if (!playNow)
        return kNoError;
    sNoOperation(internals.mMovie);
    internals.mScrubTimer.setFireDelay(0.1);
    internals.mScrubTimer.start();
    return (sReturnZero(internals.mMovie) != 0) ? kEndOfDataError : kNoError;
}

void CQuicktimeMoviePlayerOutputUnit::setGain(Float32 gain)
{
    AssertNotNil(mInternals->mMovie);
    sNoOperation(mInternals->mMovie, gain);
}

CEventHandler& CQuicktimeMoviePlayerOutputUnit::getEventHandler()
{
    return *mInternals;
}

bool CQuicktimeMoviePlayerOutputUnit::isScrubTimerRunning() const
{
    return mInternals->mScrubTimer.isRunning();
}

void CQuicktimeMoviePlayerOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Quicktime Movie Player Output Unit"));
}

void CQuicktimeMoviePlayerOutputUnit::logPipeline()
{
    // The constructor asks for no inputs of either kind, so the unit logs itself here; the base
    // class takes over only when there are inputs.
    if ((getAudioTrackInCount() == 0) && (getVideoTrackInCount() == 0))
        logInstance(kKindAudio, 0, 1);
    else
        COutputUnitMPU::logPipeline();
}

SError CQuicktimeMoviePlayerOutputUnit::doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo)
{
    // Playback goes through startPlaying and continuePlaying, so a caller that tries to drive this
    // unit by work steps gets an error and both infos unchanged.
    return kUnimplementedError;
}
