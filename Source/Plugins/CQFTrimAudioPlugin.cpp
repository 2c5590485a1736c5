/*
 * Cuts audio while it streams through, giving at most one output block per call. process pulls
 * blocks from the source and hands each to the pass for its mode, which fills the output, ends the
 * stream or asks for another block. The running state sits in one internals object and counts in
 * frames; in automatic mode the start and the last loud frame are relative to the first frame
 * still queued, so they move down when a block leaves. New settings or a new format call reset,
 * since the trim lengths in frames depend on both.
 */
#include "CQFTrimAudioPlugin.h"

#include "CAudioBlockSupport.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPU.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "CQFSettingsValues.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

const CString kAutoTrimSettingsKey("autoTrimSettings");
const CString kBeginningTrimTimeKey("beginningTrimTime");
const CString kEndTrimTimeKey("endTrimTime");
const CString kMaximumTimeKey("maximumTime");
const CString kOptionsKey("options");

enum : UInt32 { kModeFixed = 1, kModeMaximum = 3 };

} // namespace

CQFTrimAudioPluginSettings::CQFTrimAudioPluginSettings(const CDictionaryX& dictionary) :
    mAutoTrimSettings(dictionary.getDictionary(kAutoTrimSettingsKey)),
    mBeginningTrimTime(CQFSettingsValues::readTime(dictionary, kBeginningTrimTimeKey, 2.0f)),
    mEndTrimTime(CQFSettingsValues::readTime(dictionary, kEndTrimTimeKey, 2.0f)),
    mMaximumTime(CQFSettingsValues::readTime(dictionary, kMaximumTimeKey, 60.0f)),
    mOptions(dictionary.getUInt32(kOptionsKey, 1))
{
}

CDictionaryX CQFTrimAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setDictionary(kAutoTrimSettingsKey, mAutoTrimSettings.getAsDictionary());
    dictionary.setDictionary(kBeginningTrimTimeKey, mBeginningTrimTime.getDictionary());
    dictionary.setDictionary(kEndTrimTimeKey, mEndTrimTime.getDictionary());
    dictionary.setDictionary(kMaximumTimeKey, mMaximumTime.getDictionary());
    dictionary.setUInt32(kOptionsKey, mOptions);
    return dictionary;
}

struct CQFTrimAudioPluginInternals {
    // Result of one pass: a value to return, or nothing to go on with the next pass.
    using SPass = std::optional<SError>;

    void reset(const CQFTrimAudioPluginSettings& settings, const CAudioTrackMediaInfo& format);
    SInt64 getSamples(const CTimeInfo& time) const
    {
        return (mRate > 0.0f) ? (SInt64) CMPUSupport::getSampleCount(time, mRate) : 0;
    }
    // Buffer 0 of the output takes frames first to first + count of the first queued block, which leaves.
    void deliverFirst(CAudioData& output, UInt32 first, UInt32 count);
    // Each pass takes charge of the block it is given, and process does not touch that block
    // again. A null block means that the source has ended.
    SPass passFixed(CAudioDataArray* block, CAudioData& output);
    SPass passMaximum(CAudioDataArray* block, CAudioData& output);
    SPass passAutomatic(CAudioDataArray* block, CAudioData& output);
    void scanForSound(const CAudioData& block);

    CAutoTrimSettings mAuto;
    Float32 mRate = 0.0f;
    UInt16 mChannels = 0;
    UInt32 mBytesPerFrame = 0;
    bool mFlushing = false;
    CFade mFadeIn;
    CFade mFadeOut;
    // -1 means not set yet: the first call in fixed mode copies the trim lengths into these two,
    // and mSkipFrames then counts down to 0.
    SInt64 mSkipFrames = -1;
    SInt64 mEndTrimFrames = -1;
    // The first frame to deliver, counted from the queue's first frame: -1 until a start is found,
    // 0 once delivery has begun.
    SInt64 mStartFrame = -1;
    SInt64 mLastLoudFrame = 0;
    SInt64 mEndFrame = 0;
    SInt64 mQueuedFrames = 0;
    UInt64 mReadFrames = 0;
    // Frames delivered since the reset: where the fades are placed.
    SInt64 mDeliveredFrames = 0;
    TPtrArray<CAudioDataArray*> mQueue{true};
    SInt64 mBeginningTrim = 0, mEndTrim = 0, mMaximum = 0;
};

// Drops the queued blocks, so a stream cannot go on across a reset. mRate must be set before the
// lengths, because getSamples converts with it.
void CQFTrimAudioPluginInternals::reset(const CQFTrimAudioPluginSettings& settings, const CAudioTrackMediaInfo& format)
{
    mAuto = settings.mAutoTrimSettings;
    Float32 rate = format.getSampleRate(false);
    mRate = (rate > 0.0f) ? rate : 0.0f;
    mChannels = format.getChannelCount();
    mBytesPerFrame = CAudioBlockSupport::getBytesPerFrame(format);
    mFlushing = false;
    mSkipFrames = mEndTrimFrames = mStartFrame = -1;
    mLastLoudFrame = mEndFrame = mQueuedFrames = mDeliveredFrames = 0;
    mReadFrames = 0;
    mQueue.removeAll();
    mBeginningTrim = getSamples(settings.mBeginningTrimTime);
    mEndTrim = getSamples(settings.mEndTrimTime);
    mMaximum = getSamples(settings.mMaximumTime);
    for (CFade* fade : {&mFadeIn, &mFadeOut}) {
        bool isIn = fade == &mFadeIn;
        fade->mType = isIn ? mAuto.mFadeInType : mAuto.mFadeOutType;
        fade->mStartTime = CMPUSupport::makeSamples(0, mRate);
        fade->mDuration = CMPUSupport::makeSamples((UInt64) getSamples(isIn ? mAuto.mFadeInDur : mAuto.mFadeOutDur),
                                                   mRate);
        fade->mChannelCount = mChannels;
        // One bit for each channel: 2 channels give (1 << 2) - 1 = 3. Shifting a 64-bit value by
        // 64 is undefined, hence the separate case.
        fade->mChannelBitmap = (mChannels >= 64) ? ~0ULL : ((1ULL << mChannels) - 1);
    }
}

void CQFTrimAudioPluginInternals::deliverFirst(CAudioData& output, UInt32 first, UInt32 count)
{
    CAudioBlockSupport::copyFrames(output, *mQueue[0]->getAudioData(0), first, count, mBytesPerFrame);
    mQueue.removeAtIndex(0);
}

// Holds blocks until those behind the first cover the end trim. With blocks of 1000 frames and an
// end trim of 2500, the first leaves when the fourth arrives, as 4000 - 1000 >= 2500. At the
// source's end 3000 frames are queued: the first block gives its leading 500, and the next call
// finds 2000 frames, all within the trim, and answers the end.
CQFTrimAudioPluginInternals::SPass CQFTrimAudioPluginInternals::passFixed(CAudioDataArray* block, CAudioData& output)
{
    if (block != nullptr) {
        CAudioData& data = *block->getAudioData(0);
        SInt64 frames = data.getFrameCount();
        if (mSkipFrames >= frames) {
            mSkipFrames -= frames;
            delete block;
            return std::nullopt;
        }
        // The cut falls inside this block, so the rest moves to its front: with 300 of 1000 frames
        // to skip, frames 300 to 999 stay.
        if (mSkipFrames > 0) {
            CAudioBlockSupport::copyFrames(data, data, (UInt32) mSkipFrames, (UInt32) (frames - mSkipFrames),
                                           mBytesPerFrame);
            mSkipFrames = 0;
        }
        mQueue.add(block);
        mQueuedFrames += data.getFrameCount();
        SInt64 first = mQueue[0]->getAudioData(0)->getFrameCount();
        if (mEndTrimFrames > mQueuedFrames - first)
            return std::nullopt;
        mQueuedFrames -= first;
        deliverFirst(output, 0, (UInt32) first);
        return kNoError;
    }

    mFlushing = true;
    // Catches an empty queue too, as 0 queued frames cannot exceed a trim of 0 or more; mQueue[0]
    // below therefore exists.
    if (mEndTrimFrames >= mQueuedFrames)
        return kEndOfDataError;
    SInt64 first = mQueue[0]->getAudioData(0)->getFrameCount();
    mQueuedFrames -= first;
    SInt64 keep = (mEndTrimFrames > mQueuedFrames) ? (mQueuedFrames + first - mEndTrimFrames) : first;
    deliverFirst(output, 0, (UInt32) keep);
    return kNoError;
}

CQFTrimAudioPluginInternals::SPass CQFTrimAudioPluginInternals::passMaximum(CAudioDataArray* block,
                                                                            CAudioData& output)
{
    if (block == nullptr)
        return kEndOfDataError;
    std::unique_ptr<CAudioDataArray> owned(block);
    SInt64 frames = block->getAudioData(0)->getFrameCount();
    // mReadFrames already counts this block. With a maximum of 2500 and blocks of 1000, the third
    // has 2000 before it and keeps 500; the fourth has 3000 before it and ends the stream.
    SInt64 before = (SInt64) mReadFrames - frames;
    if (before >= mMaximum)
        return kEndOfDataError;
    UInt32 keep = (UInt32) std::min(frames, mMaximum - before);
    CAudioBlockSupport::copyFrames(output, *block->getAudioData(0), 0, keep, mBytesPerFrame);
    return kNoError;
}

// Must run before the block is added to mQueuedFrames, which here gives the block's place in the
// queue. One loud channel makes the frame loud. The start goes back by the pre-roll, but not
// before the queue's first frame.
void CQFTrimAudioPluginInternals::scanForSound(const CAudioData& block)
{
    const auto* samples = static_cast<const Float32*>(block.getBytes());
    SInt64 preRoll = getSamples(mAuto.mPreRollDur);
    UInt32 count = block.getFrameCount();
    for (UInt32 frame = 0; frame < count; frame++) {
        bool isLoud = false;
        // Tested as "not below the threshold", so a NaN sample counts as loud.
        for (UInt16 channel = 0; (channel < mChannels) && !isLoud; channel++)
            isLoud = !(std::fabs(samples[(size_t) frame * mChannels + channel]) < mAuto.mThreshold);
        SInt64 position = mQueuedFrames + frame;
        if (isLoud) {
            if (mStartFrame == -1)
                mStartFrame = std::max<SInt64>(position - preRoll, 0);
            mLastLoudFrame = position;
        } else if (!mAuto.mDoTrimBeginning && (mStartFrame == -1)) {
            mStartFrame = mLastLoudFrame = 0;
        } else if (!mAuto.mDoTrimEnding) {
            mLastLoudFrame = position;
        }
    }
}

// Takes at most one block off the queue per pass. After the source's end each pass takes one
// without waiting, so the queue runs empty and the end is answered.
CQFTrimAudioPluginInternals::SPass CQFTrimAudioPluginInternals::passAutomatic(CAudioDataArray* block,
                                                                              CAudioData& output)
{
    bool ended = block == nullptr;
    if (!ended) {
        scanForSound(*block->getAudioData(0));
        mQueue.add(block);
        mQueuedFrames += block->getAudioData(0)->getFrameCount();
    } else {
        if (mQueue.isEmpty())
            return kEndOfDataError;
        // Done once, as only now is the last loud frame final. With the end at queue frame 10000,
        // a start of 0, a fade of 2000 frames and 48000 frames delivered, the fade-out starts at
        // 48000 + 8000 = 56000.
        if (!mFlushing) {
            mEndFrame = std::min(mLastLoudFrame + getSamples(mAuto.mPostRollDur), mQueuedFrames);
            // In delivered frames: the queue's first frame goes out after those delivered so far.
            SInt64 fadeOutStart = mEndFrame - std::max<SInt64>(mStartFrame, 0) - getSamples(mAuto.mFadeOutDur);
            mFadeOut.mStartTime = CMPUSupport::makeSamples(
                    (UInt64) (mDeliveredFrames + std::max<SInt64>(fadeOutStart, 0)), mRate);
            mFlushing = true;
        }
    }

    SInt64 first = mQueue[0]->getAudioData(0)->getFrameCount();
    bool leaves;
    // While no start is found, the blocks behind the first must hold more than the pre-roll, as
    // the start may still reach back that far. Once delivery runs, the last loud frame must lie
    // past the block by more than the fade-out, because that fade is applied only after the end
    // and cannot touch a block already delivered.
    if (mStartFrame == -1)
        leaves = ended || (mQueuedFrames - first > getSamples(mAuto.mPreRollDur));
    else if (mStartFrame > 0)
        leaves = ended || (mLastLoudFrame >= first);
    else
        leaves = ended || ((mLastLoudFrame - first > getSamples(mAuto.mPostRollDur)) &&
                           (mLastLoudFrame - first > getSamples(mAuto.mFadeOutDur)));
    if (!leaves)
        return std::nullopt;

    mQueuedFrames -= first;
    if ((mStartFrame == -1) || (mStartFrame >= first)) {
        if (mStartFrame != -1)
            mStartFrame -= first;
        mLastLoudFrame = std::max<SInt64>(mLastLoudFrame - first, 0);
        mQueue.removeAtIndex(0);
        return std::nullopt;
    }

    SInt64 offset = mStartFrame;
    SInt64 count = first - offset;
    // With a block of 1000 frames, an offset of 200 and the end at 700, 500 of the 800 remaining
    // frames go out.
    bool isLast = ended && (mEndFrame - offset <= count);
    if (isLast)
        count = std::max<SInt64>(mEndFrame - offset, 0);
    deliverFirst(output, (UInt32) offset, (UInt32) count);
    auto* samples = static_cast<Float32*>(output.getBytes());
    if (mAuto.mDoTrimBeginning && mAuto.mDoFadeIn)
        mFadeIn.applyToSamples(samples, count, mDeliveredFrames, mChannels);
    if (ended && mAuto.mDoTrimEnding && mAuto.mDoFadeOut)
        mFadeOut.applyToSamples(samples, count, mDeliveredFrames, mChannels);
    mDeliveredFrames += count;
    // The blocks left lie beyond the end. With the queue empty and mFlushing still set, the next
    // call answers the end without reading.
    if (isLast) {
        mQueue.removeAll();
        mLastLoudFrame = mEndFrame = mQueuedFrames = 0;
        return kNoError;
    }
    mLastLoudFrame -= first;
    mEndFrame -= first;
    mStartFrame = 0;
    return kNoError;
}

CQFTrimAudioPlugin::CQFTrimAudioPlugin(const CDictionaryX& settings) :
    TQFAudioPlugin(settings, true), mInternals(new CQFTrimAudioPluginInternals)
{
    // A virtual call made while the base is constructed cannot reach this class, so the state is
    // first filled here, once mInternals exists.
    reset();
}

CQFTrimAudioPlugin::CQFTrimAudioPlugin(const CQFTrimAudioPluginSettings& settings) :
    TQFAudioPlugin(settings, true), mInternals(new CQFTrimAudioPluginInternals)
{
    reset();
}

CQFTrimAudioPlugin::~CQFTrimAudioPlugin()
{
    delete mInternals;
}

void CQFTrimAudioPlugin::reset()
{
    mInternals->reset(getPluginSettings(), getKeptFormat());
}

void CQFTrimAudioPlugin::setAudioTrackOutFormat(const CAudioTrackMediaInfo& format)
{
    CQFAudioPlugin::setAudioTrackOutFormat(format);
    reset();
}

void CQFTrimAudioPlugin::storeSettings(const CQFTrimAudioPluginSettings& settings)
{
    // Stored first, since reset reads the settings back through getPluginSettings.
    TQFAudioPlugin::storeSettings(settings);
    reset();
}

SError CQFTrimAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context)
{
    CQFTrimAudioPluginInternals& internals = *mInternals;
    UInt32 mode = getPluginSettings().mOptions & 0xF;
    if (mode == kModeFixed) {
        if (internals.mSkipFrames == -1)
            internals.mSkipFrames = internals.mBeginningTrim;
        if (internals.mEndTrimFrames == -1)
            internals.mEndTrimFrames = internals.mEndTrim;
    }
    CAudioData& output = *buffers.getAudioData(0);
    while (true) {
        CAudioDataArray* block = nullptr;
        if (!internals.mFlushing) {
            block = new CAudioDataArray(1, output.getByteCapacity());
            SError error = readProc(context, *block, request, info);
            UInt32 frames = block->getAudioData(0)->getFrameCount();
            // Past the source's end as the auto-extender head counts it: the stream ends here (a word of 0 never).
            bool isPastSource = (error == kNoError) && (frames > 0) && (internals.mReadFrames > 0) &&
                    ((info.mDeliveredFrameCount - 1) < internals.mReadFrames);
            if ((error != kNoError) || isPastSource) {
                delete block;
                block = nullptr;
                // The end of data is not a failure here: the pass gets a null block and can still
                // give out what is queued.
                if ((error != kNoError) && (error != kEndOfDataError))
                    return error;
            } else {
                internals.mReadFrames += frames;
            }
        }
        CQFTrimAudioPluginInternals::SPass result = (mode == kModeFixed) ? internals.passFixed(block, output) :
                (mode == kModeMaximum) ? internals.passMaximum(block, output) : internals.passAutomatic(block, output);
        if (result.has_value())
            return *result;
    }
}
