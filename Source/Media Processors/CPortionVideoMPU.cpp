/*
 * Clips a video stream to a window of frames by rewriting a pull before handing it to the source.
 * The window's ends are held as times and turned into frame counts on every pull, at the rate
 * setVideoTrackOutFormat stored, so a window given in seconds needs the format chosen first.
 * Position and read mode carry over from one pull to the next.
 */
#include "CPortionVideoMPU.h"

#include "CVideoTrackMediaInfo.h"

#include <algorithm>

namespace {

const TPtrArray<CVideoTrackMediaInfo*>& sGetOutFormats()
{
    // Kept with its format for the program's life.
    static const TPtrArray<CVideoTrackMediaInfo*>& sFormats = *[] {
        auto* format = new CVideoTrackMediaInfo(nullptr);
        format->setCodecTypeID(0);
        format->setFrameWidth(0.0f);
        format->setFrameHeight(0.0f);
        format->setFrameRate(-1.0f);
        return new TPtrArray<CVideoTrackMediaInfo*>(format, true);
    }();
    return sFormats;
}

// The time in frames at the rate; a time in seconds needs one.
UInt64 sGetFrameCount(const CTimeInfo& time, Float32 frameRate)
{
    // A time already in frames is returned as it is, whatever the rate. Seconds give 0 when the
    // time is zero or the rate isn't positive, so the conversion below never runs with such a
    // rate.
    if ((time.getType() == CTimeInfo::kTypeFrames) || (time.getSecondCount() == 0.0f) || (frameRate <= 0.0f))
        return (time.getType() == CTimeInfo::kTypeSeconds) ? 0 : time.getFrameCount();

    CTimeInfo atRate(time);
    atRate.setFrameRate(frameRate);
    return atRate.getFrameCount();
}

}

struct CPortionVideoMPUInternals {
    CPortionVideoMPUInternals(const CTimeInfo& start, const CTimeInfo& duration) :
        mFormat(nullptr), mStart(start), mEnd(start + duration)
    {
    }

    SInt32 mReadMode = SMPUReadRequest::kModeSeek;
    CVideoTrackMediaInfo mFormat;
    CTimeInfo mStart;
    CTimeInfo mEnd;
    UInt64 mPosition = 0;
    bool mHasPosition = false;
};

CPortionVideoMPU::CPortionVideoMPU(const CTimeInfo& start, const CTimeInfo& duration) :
    CVideoMPU(1, 1), mInternals(new CPortionVideoMPUInternals(start, duration))
{
}

CPortionVideoMPU::~CPortionVideoMPU()
{
    delete mInternals;
}

TPtrArray<CVideoTrackMediaInfo*> CPortionVideoMPU::getVideoTrackInFormats(UInt32 input)
{
    // The entry points at the unit's own format, so it is good only while the unit lives.
    return TPtrArray<CVideoTrackMediaInfo*>(&mInternals->mFormat);
}

TPtrArray<CVideoTrackMediaInfo*> CPortionVideoMPU::getVideoTrackOutFormats(UInt32 output)
{
    return sGetOutFormats();
}

void CPortionVideoMPU::setVideoTrackOutFormat(UInt32 output, const CVideoTrackMediaInfo& info)
{
    CVideoMPU::setVideoTrackOutFormat(output, info);
    mInternals->mFormat = info;
    mInternals->mStart.setFrameRate(info.getFrameRate());
    mInternals->mEnd.setFrameRate(info.getFrameRate());
}

void CPortionVideoMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Portion Video MPU (Frames ") +
                                    mInternals->mStart.getTimeString(CTimeInfo::kFormatFrames) + CString(" to ") +
                                    mInternals->mEnd.getTimeString(CTimeInfo::kFormatFrames) + CString(")"));
}

SError CPortionVideoMPU::readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                                       const SMPUReadRequest& request)
{
    CPortionVideoMPUInternals& internals = *mInternals;
    Float32 rate = internals.mFormat.getFrameRate();
    UInt64 start = sGetFrameCount(internals.mStart, rate), end = sGetFrameCount(internals.mEnd, rate);
    // A first pull without a seek begins at the window's start. With a start of 48 and a duration
    // of 240 frames, a seek to 200 gives position 248, and the end is 288.
    if (!internals.mHasPosition || (request.mMode == SMPUReadRequest::kModeSeek)) {
        internals.mReadMode = SMPUReadRequest::kModeSeek;
        internals.mPosition =
                start + ((request.mMode == SMPUReadRequest::kModeSeek) ? sGetFrameCount(request.mTime, rate) : 0);
        internals.mHasPosition = true;
    }
    if (internals.mPosition >= end)
        return kEndOfDataError;

    // Limits the count to what is left, 40 frames in that example, and keeps it below
    // kFrameCountUnknown so that a long remainder can't be mistaken for that marker.
    data.mFrameCount = (UInt32) std::min<UInt64>(end - internals.mPosition, SMPUVideoData::kFrameCountUnknown - 1);
    SMPUReadRequest sourceRequest{internals.mReadMode, CTimeInfo(CTimeInfo::kFormatFrames, internals.mPosition, rate)};
    SError error = readVideoDataFromSource(output, data, info, sourceRequest);
    if (error != kNoError)
        return error;

    // Reached only on success: after an error the mode and position stay, so the next continuing
    // pull asks from the same frame again.
    internals.mReadMode = SMPUReadRequest::kModeContinue;
    internals.mPosition += data.mFrameCount;
    return kNoError;
}
