/*
 * Splices silence into a stream over many pulls, keeping its place between them. Each pull
 * delivers one block from the first of three places that has something due: the silence, the
 * held-back rest of a split block, then the source. The insertion point counts down as source
 * frames pass, and at 0 the silence is due. The state lasts until reset, after which the next pull
 * sets up a new run.
 */
#include "CQFInsertSilenceAudioPlugin.h"

#include "CAudioBlockSupport.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPU.h"
#include "CMPUSupport.h"
#include "CQFSettingsValues.h"

#include <algorithm>
#include <cstring>

namespace {

const CString kDurationKey("duration");
const CString kStartKey("start");
const CString kOptionsKey("options");
// The part of a source block after the split has to fit here: with two 32-bit float channels, 8
// bytes a frame, that is 2048 frames.
constexpr UInt32 kHeldBackBytes = 16384;

} // namespace

CQFInsertSilenceAudioPluginSettings::CQFInsertSilenceAudioPluginSettings(const CDictionaryX& dictionary) :
    mDuration(CQFSettingsValues::readTime(dictionary, kDurationKey, 2.0f)),
    mStart(CQFSettingsValues::readTime(dictionary, kStartKey, 0.0f)), mOptions(dictionary.getUInt32(kOptionsKey, 1))
{
}

CDictionaryX CQFInsertSilenceAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setDictionary(kDurationKey, mDuration.getDictionary());
    dictionary.setDictionary(kStartKey, mStart.getDictionary());
    dictionary.setUInt32(kOptionsKey, mOptions);
    return dictionary;
}

struct CQFInsertSilenceAudioPluginInternals {
    // Sets the delivered-frames word: the source's count and what this plug-in added.
    void report(SMPUReadInfo& info, UInt32 frames)
    {
        mDeliveredFrames += frames;
        info.mDeliveredFrameCount = mDeliveredFrames + mSourceReported;
    }

    bool mStarted = false;
    CAudioData mHeldBack{kHeldBackBytes};
    // -1: not within the stream (yet).
    SInt64 mInsertionPoint = -1;
    // Frames of silence still to send. At 0 the insertion is over, although the insertion point
    // itself stays at 0.
    UInt64 mSilenceLeft = 0;
    UInt64 mDeliveredFrames = 0;
    UInt64 mSourceReported = 0;
};

CQFInsertSilenceAudioPlugin::CQFInsertSilenceAudioPlugin(const CDictionaryX& settings) :
    TQFAudioPlugin(settings, true), mInternals(new CQFInsertSilenceAudioPluginInternals)
{
}

CQFInsertSilenceAudioPlugin::CQFInsertSilenceAudioPlugin(const CQFInsertSilenceAudioPluginSettings& settings) :
    TQFAudioPlugin(settings, true), mInternals(new CQFInsertSilenceAudioPluginInternals)
{
}

CQFInsertSilenceAudioPlugin::~CQFInsertSilenceAudioPlugin()
{
    delete mInternals;
}

void CQFInsertSilenceAudioPlugin::reset()
{
    // Only marks the run as ended; the rest is set up on the next pull, when the sample rate is
    // taken from the kept format.
    mInternals->mStarted = false;
}

SError CQFInsertSilenceAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request,
                                            SMPUReadInfo& info, ReadProc readProc, void* context)
{
    CQFInsertSilenceAudioPluginInternals& internals = *mInternals;
    const CQFInsertSilenceAudioPluginSettings& settings = getPluginSettings();
    Float32 rate = getKeptFormat().getSampleRate(false);
    UInt32 bytesPerFrame = CAudioBlockSupport::getBytesPerFrame(getKeptFormat());
    // The audio is interleaved, so buffer 0 holds the samples of all channels.
    CAudioData& output = *buffers.getAudioData(0);
    if (!internals.mStarted) {
        internals.mHeldBack.clear();
        // Duration, start and options are read here only, so new settings take effect with the
        // next run. At 44100 Hz, 2.0 s gives 88200 frames.
        internals.mSilenceLeft = CMPUSupport::getSampleCount(settings.mDuration, rate);
        // A new run counts its own frames; the previous run's would misreport every position after it.
        internals.mDeliveredFrames = 0;
        switch (settings.mOptions & 0xF) {
            case 1: internals.mInsertionPoint = 0; break;
            case 2: internals.mInsertionPoint = (SInt64) CMPUSupport::getSampleCount(settings.mStart, rate); break;
            // A negative point never splits a block, so the silence waits for the end of the
            // stream.
            case 3: internals.mInsertionPoint = -1; break;
            default: break;
        }
        internals.mStarted = true;
    }

    if ((internals.mInsertionPoint == 0) && (internals.mSilenceLeft > 0)) {
        // A buffer of 8192 bytes at 8 bytes a frame takes 1024 frames, so 88200 frames go out as
        // 86 full blocks and a last one of 136.
        UInt32 frames = (UInt32) std::min<UInt64>(output.getByteCapacity() / bytesPerFrame, internals.mSilenceLeft);
        std::memset(output.getBytes(), 0, frames * bytesPerFrame);
        CAudioBlockSupport::setFrameCount(output, frames, bytesPerFrame);
        internals.mSilenceLeft -= frames;
        internals.report(info, frames);
        return kNoError;
    }
    // This must come after the silence and before the next read, or the split block's rest would
    // be out of order.
    if (internals.mHeldBack.getFrameCount() > 0) {
        UInt32 frames = internals.mHeldBack.getFrameCount();
        CAudioBlockSupport::copyFrames(output, internals.mHeldBack, 0, frames, bytesPerFrame);
        internals.mHeldBack.clear();
        internals.report(info, frames);
        return kNoError;
    }

    SError error = readProc(context, buffers, request, info);
    internals.mSourceReported = info.mDeliveredFrameCount;
    info.mDeliveredFrameCount += internals.mDeliveredFrames;
    if (error == kEndOfDataError) {
        // Point 0 means the silence has already gone out, so the end may pass. Otherwise the
        // silence is still due, also when the start time lies beyond the stream: an empty block
        // goes out now and the silence follows on the next pulls. The source is then read once
        // more and has to report its end again.
        if (internals.mInsertionPoint == 0)
            return error;
        CAudioBlockSupport::setFrameCount(output, 0, bytesPerFrame);
        internals.mInsertionPoint = 0;
        return kNoError;
    }
    if (error != kNoError)
        return error;

    UInt32 frames = output.getFrameCount();
    // With the point at 300 and a block of 512 frames, 300 go out now and 212 are held back. A
    // point equal to the block's length needs no split, as the countdown below brings it to 0.
    if ((internals.mSilenceLeft > 0) && (internals.mInsertionPoint >= 0) && (internals.mInsertionPoint < frames)) {
        UInt32 split = (UInt32) internals.mInsertionPoint;
        CAudioBlockSupport::copyFrames(internals.mHeldBack, output, split, frames - split, bytesPerFrame);
        CAudioBlockSupport::setFrameCount(output, split, bytesPerFrame);
    }
    // Counts the frames left in the output after a split, so 300 less 300 gives exactly 0. An
    // unsplit block of 512 takes a point of 1000 to 488.
    if (internals.mInsertionPoint > 0)
        internals.mInsertionPoint -= output.getFrameCount();
    return kNoError;
}
