/*
 * Presents a time range of its source as a stream of its own that starts at zero. Seeks are
 * shifted by the start of the range, reads stop at its end, and the block crossing the end is
 * shortened. The chosen output format supplies the sample rate for all of this arithmetic, so it
 * must be set before the first read. Between reads the internals keep the next source sample and
 * whether the source must seek or may continue.
 */
#include "CPortionAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"

namespace {

const TPtrArray<CAudioTrackMediaInfo*>& sGetOutFormats()
{
    // Built at the first call and shared by all instances.
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, true),
                                          CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, false),
                                          CMPUSupport::newAudioFormat('NONE', 255, -10.0f, 0xFFFF, true),
                                          CMPUSupport::newAudioFormat('NONE', 255, -10.0f, 0xFFFF, false)});
    return sFormats;
}

}

struct CPortionAudioMPUInternals {
    CPortionAudioMPUInternals(const CTimeInfo& start, const CTimeInfo& duration) :
        mFormat(nullptr), mStart(start), mDuration(duration), mEnd(start + duration)
    {
    }

    // The sample counts at the chosen rate.
    UInt64 getStart() const { return CMPUSupport::getSampleCount(mStart, getRate()); }
    // Exclusive: the sample at this count is no longer part of the range.
    UInt64 getEnd() const { return CMPUSupport::getSampleCount(mEnd, getRate()); }
    Float32 getRate() const { return mFormat.getSampleRate(false); }

    // What the source is asked for next, which can differ from the caller's mode: a first read
    // seeks even when the caller asks to continue.
    SInt32 mReadMode = SMPUReadRequest::kModeSeek;
    CAudioTrackMediaInfo mFormat;
    CTimeInfo mStart;
    CTimeInfo mDuration;
    CTimeInfo mEnd;
    // The next sample of the source.
    UInt64 mPosition = 0;
    bool mHasPosition = false;
};

CPortionAudioMPU::CPortionAudioMPU(const CTimeInfo& start, const CTimeInfo& duration) :
    CAudioMPU(1, 1), mInternals(new CPortionAudioMPUInternals(start, duration))
{
}

CPortionAudioMPU::~CPortionAudioMPU()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CPortionAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    // Input and output share one format object, as samples pass through unconverted.
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CPortionAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return sGetOutFormats();
}

void CPortionAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    mInternals->mFormat = info;
    Float32 rate = info.getSampleRate(false);
    // Both ends take the rate of the format, the same one that getStart and getEnd count in.
    mInternals->mStart.setSampleRate(rate);
    mInternals->mEnd.setSampleRate(rate);
}

void CPortionAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    UInt32 format = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    logIndentedLine(indent, CString("Portion Audio MPU (") + mInternals->mStart.getTimeString(format) +
                                    CString(" to ") + mInternals->mEnd.getTimeString(format) + CString(")"));
}

SError CPortionAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                       const SMPUReadRequest& request)
{
    CPortionAudioMPUInternals& internals = *mInternals;
    Float32 rate = internals.getRate();
    UInt64 start = internals.getStart(), end = internals.getEnd();
    // For a range from 2 s to 5 s at 44100 Hz, start is 88200 and end 220500. A seek to 1 s gives
    // position 88200 + 44100 = 132300; a first read without a seek begins at 88200.
    if (!internals.mHasPosition || (request.mMode == SMPUReadRequest::kModeSeek)) {
        internals.mReadMode = SMPUReadRequest::kModeSeek;
        UInt64 requested = (request.mMode == SMPUReadRequest::kModeSeek) ?
                                   CMPUSupport::getSampleCount(request.mTime, rate) : 0;
        internals.mPosition = start + requested;
        internals.mHasPosition = true;
    }
    // Answered without asking the source. It also guarantees that end - mPosition below cannot
    // wrap.
    if (internals.mPosition >= end)
        return kEndOfDataError;

    SMPUReadRequest sourceRequest{internals.mReadMode, CMPUSupport::makeSamples(internals.mPosition, rate)};
    // A failed read leaves position and mode as they are, so a seek still pending is asked for
    // again by the next read.
    SError error = readAudioDataFromSource(output, buffers, info, sourceRequest);
    if (error != kNoError)
        return error;

    UInt64 frames = buffers.getAudioData(0)->getFrameCount();
    // At position 219000 a block of 2048 frames would reach 221048, so 220500 - 219000 = 1500
    // frames are kept.
    if (end < internals.mPosition + frames) {
        UInt32 keep = (UInt32) (end - internals.mPosition);
        const CAudioTrackMediaInfo& format = internals.mFormat;
        // An interleaved buffer holds all channels, a separate one just its own. For 16-bit stereo
        // that is 4 or 2 bytes, so 1500 frames use 6000 or 3000 bytes per buffer.
        UInt32 bytesPerFrame = (format.isInterleaved() ? format.getChannelCount() : 1) * format.getBitDepth() / 8;
        for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
            CAudioData& buffer = *buffers.getAudioData(index);
            buffer.setFrameCount(keep);
            buffer.setPacketCount(keep);
            buffer.setUsedByteCount(keep * bytesPerFrame);
        }
        frames = keep;
    }
    // Times are given from the start of the range, here 219000 - 88200 = 130800, and must be taken
    // before the position moves on.
    buffers.getTimeInfo() = CMPUSupport::makeSamples(internals.mPosition - start, rate);
    internals.mReadMode = SMPUReadRequest::kModeContinue;
    internals.mPosition += frames;

    return kNoError;
}
