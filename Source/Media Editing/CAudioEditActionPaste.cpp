/*
 * Puts pasted audio into the working file, over the selection, at either end, or from a block of
 * data. A plain paste checks the clipboard against the file and selection, may wait for an answer
 * about unequal lengths, then either puts old pieces back or copies buffer by buffer, and finish
 * swaps the result for the selection. Its frame counters and byte offset carry the state from one
 * step to the next. The other pastes share two steps, one to read the format and one to write
 * through the base class, after which sPlace inserts the frames. Nothing is resampled: a different
 * rate is refused.
 */
#include "CAudioEditActionPaste.h"

#include "CAudioData.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CData.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"

#include <algorithm>
#include <bit>

namespace {

// In bytes. With 4-byte float samples a stereo frame takes 8 bytes, so one buffer holds 2048
// frames.
constexpr UInt32 kBufferSize = 16384;
const CString kCheckingText("Checking audio data...");
const CString kCopyingText("Copying audio data...");

// With added set the views are told of samples that lengthen the sound, otherwise of samples whose
// values changed where they lie.
void sUpdateViews(SAudioEditActionContext* context, const CTimeInfo& start, const CTimeInfo& duration, bool added)
{
    if (added) {
        CAudioEditActionUI::updateOverviewSamplesAdded(context->mUIInfo, start, duration);
        CAudioEditActionUI::updateWaveformSamplesAdded(context->mUIInfo, start, duration);
    } else {
        CAudioEditActionUI::updateOverviewSamplesChanged(context->mUIInfo, start, duration);
        CAudioEditActionUI::updateWaveformSamplesChanged(context->mUIInfo, start, duration);
    }
}

// The rate of the info against the working file's: another one shows the alert and fails.
SError sCheckRate(SAudioEditActionContext* context, Float32 rate)
{
    Float32 fileRate = context->mEditMediaFile->getSampleRate();
    // The comparison is exact, so 44100 onto 48000 fails, and the alert names both rates.
    if (rate == fileRate)
        return kNoError;
    CAudioEditActionPasteUI::showNotSameSampleRateAlert(context->mUIInfo, rate, fileRate);
    return CAudioEditAction::kNoEditInfoError;
}

} // namespace

// MARK: Paste

struct CAudioEditActionPasteInternals {
    static SError sCheckStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static SError sPrepareStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);
    static SError sCopyStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                            UInt32& status);
    static SError sPutBackStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                               void* userData, UInt32& status);
    static void sLengthAnswered(void* userData, UInt32 answer);

    UInt64 fillWholeFrames(const Float32* pasted, UInt64 pastedBytes, UInt16 fileChannels);
    SError fillMappedFrames(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                            const Float32* pasted, UInt64& frames);
    SError finish(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, UInt32& status);

    // Set only when some of the channels are selected and the pasted length equals the selection's
    // from the start. Then the file keeps its length, so finish leaves the selection and the
    // markup as they are. Lengths made equal by an answer to the alert do not set it.
    bool mReplaceInPlace = false;
    // The alert's callback receives nothing but the user data, so it needs this pointer to reach
    // the action.
    CAudioEditAction* mAction = nullptr;
    CAudioData mBuffer{kBufferSize};
    // Pasted frames still to be taken. It runs down while copying, so the full length has to be
    // read from mTotalCount later on.
    UInt64 mPasteFrameCount = 0;
    // Frames for which the unselected channels still keep the file's own audio. Zero when nothing
    // has to be kept.
    UInt64 mKeepFrameCount = 0;
    // How far the copying has come in the pasted samples, which each step fetches afresh.
    UInt64 mPasteByteOffset = 0;
    // The pasted frames where the working file still holds them, when they came from it.
    std::vector<SEditSegment> mPieces;
};

SError CAudioEditActionPasteInternals::sCheckStep(SAudioEditActionContext* context,
                                                  SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionPasteInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    // The clipboard has to be taken in first, since the format read next comes from the action's
    // edit info.
    SError error = action.pasteFromClipboard();
    if (error != kNoError)
        return error;
    Float32 rate = 0.0f;
    error = action.getEditInfoFormat(&rate, &stepInfo.mChannelCount, &stepInfo.mChannelBitmap,
                                     &internals.mPasteFrameCount);
    if (error == kNoError)
        error = sCheckRate(context, rate);
    if (error != kNoError)
        return error;
    const CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    // Pasted channels beyond the selected ones would have no place to go. Fewer are accepted, and
    // the selected channels left over get silence.
    if (stepInfo.mChannelCount > settings.mSelectionChannelCount)
        return kParameterError;
    Float32 fileRate = context->mEditMediaFile->getSampleRate();
    internals.mKeepFrameCount = CTimeInfo::sampleCountAt(settings.mSelectionDuration, fileRate);
    // With every channel selected no audio of the file survives in the range, so lengths need not
    // match and no question is asked. The count is also zero for an empty selection; if only some
    // channels are selected there, the others get silence for the inserted frames.
    if (settings.mSelectionChannelCount == context->mEditMediaFile->getChannels())
        internals.mKeepFrameCount = 0;
    // Called directly, so the paste goes on in this same pass without another step.
    if (internals.mKeepFrameCount == 0)
        return sPrepareStep(context, stepInfo, userData, status);
    // The unselected channels are read from the start of the selection onward.
    stepInfo.mPosition = CTimeInfo::sampleCountAt(settings.mSelectionStartTime, fileRate);
    if (internals.mPasteFrameCount > internals.mKeepFrameCount) {
        CAudioEditActionPasteUI::showLengthTooLongAlert(context->mUIInfo, sLengthAnswered, userData);
        // The action rests until sLengthAnswered gives it its next step or fails it.
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    }
    if (internals.mPasteFrameCount < internals.mKeepFrameCount) {
        CAudioEditActionPasteUI::showLengthTooShortAlert(context->mUIInfo, sLengthAnswered, userData);
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    }
    // Equal lengths need no question, and the frames can take the place of the old ones without
    // moving anything behind them.
    internals.mReplaceInPlace = true;
    return sPrepareStep(context, stepInfo, userData, status);
}

// Turns the answer into frame counts. With 1000 pasted frames over 600 selected, answer 3 leaves
// 600 of each; with 400 over 600, answer 4 leaves 400 of each. Answer 1 ends the paste as failed.
// Any other answer keeps both counts, and the shorter side is filled up with silence to the longer
// one.
void CAudioEditActionPasteInternals::sLengthAnswered(void* userData, UInt32 answer)
{
    auto& internals = *static_cast<CAudioEditActionPasteInternals*>(userData);
    switch (answer) {
        case 1:
            internals.mAction->finishWithFailure();
            return;
        case 3:
            internals.mPasteFrameCount = internals.mKeepFrameCount;
            break;
        case 4:
            internals.mKeepFrameCount = internals.mPasteFrameCount;
            break;
        default:
            break;
    }
    // The next step is set and not called, because a callback has neither the context nor the step
    // info that sPrepareStep needs.
    internals.mAction->setStepProc(sPrepareStep, CString(), userData);
}

SError CAudioEditActionPasteInternals::sPrepareStep(SAudioEditActionContext* context,
                                                    SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionPasteInternals*>(userData);
    // Taken before the counters run down, because finish uses it as the length of the new
    // selection. For 400 pasted and 600 kept frames it is 600.
    stepInfo.mTotalCount = std::max(internals.mPasteFrameCount, internals.mKeepFrameCount);
    // Frames cut or copied from this file whole go back as the pieces they were: the same sound and levels, with
    // nothing written again.
    UInt16 fileChannels = context->mEditMediaFile->getChannels();
    // Pieces hold whole frames, so they fit only if the pasted, the selected and the file's
    // channel counts all agree and no audio has to be kept.
    bool isWhole = (internals.mKeepFrameCount == 0) && (stepInfo.mChannelCount == fileChannels) &&
                   (context->mAudioDisplaySettings->mSelectionChannelCount == fileChannels);
    UInt64 pieceFrames = 0;
    // A failed call may have left entries behind, so the list is emptied; an empty list means
    // copying.
    if (!isWhole || !internals.mAction->getPastedPieces(internals.mPieces))
        internals.mPieces.clear();
    for (const SEditSegment& piece : internals.mPieces)
        pieceFrames += piece.mLength;
    // The pieces must add up to exactly the pasted length: 3000 and 1096 frames stand for a paste
    // of 4096, and for any other count the samples are copied.
    bool isPutBack = !internals.mPieces.empty() && (pieceFrames == internals.mPasteFrameCount);
    internals.mAction->setStepProc(isPutBack ? sPutBackStep : sCopyStep, kCopyingText, userData);
    return context->mEditMediaFile->prepareForWrite();
}

SError CAudioEditActionPasteInternals::sPutBackStep(SAudioEditActionContext* context,
                                                    SAudioEditActionStepInfo& stepInfo, void* userData,
                                                    UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionPasteInternals*>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    // In the writes of a buffer the copying step would make.
    SError error = file.writePieces(internals.mPieces, kBufferSize / (file.getChannels() * 4ULL));
    if (error != kNoError)
        return error;
    // All the pieces go in within one step, so the progress jumps to its end.
    stepInfo.mDoneCount = stepInfo.mTotalCount;
    // mKeepFrameCount is already zero on this path, so both counters now stand as they would after
    // the last copied buffer.
    internals.mPasteFrameCount = 0;
    return internals.finish(context, stepInfo, status);
}

// All three channel counts agree: the pasted bytes go as they are, whole frames at a time.
UInt64 CAudioEditActionPasteInternals::fillWholeFrames(const Float32* pasted, UInt64 pastedBytes, UInt16 fileChannels)
{
    UInt64 frameBytes = (UInt64) fileChannels * 4;
    // The limit is rounded down so that no frame is split between buffers. With 6 channels a frame
    // has 24 bytes, so 682 frames or 16368 bytes go at a time and 16 bytes stay free.
    UInt64 bytes = std::min<UInt64>(pastedBytes, (kBufferSize / frameBytes) * frameBytes);
    std::copy_n(pasted, bytes / 4, static_cast<Float32*>(mBuffer.getBytes()));
    mPasteByteOffset += bytes;
    UInt64 frames = bytes / frameBytes;
    // The counter is unsigned, so it is reduced by no more than it holds; otherwise it would wrap
    // to a huge number and the copying would go on.
    mPasteFrameCount -= std::min(frames, mPasteFrameCount);
    return frames;
}

// Selected channels take the pasted ones in ascending order (silence once they run out); the others keep the
// file's own audio while frames are kept, silence after.
SError CAudioEditActionPasteInternals::fillMappedFrames(SAudioEditActionContext* context,
                                                        SAudioEditActionStepInfo& stepInfo, const Float32* pasted,
                                                        UInt64& frames)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    UInt16 fileChannels = file.getChannels();
    const CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    // The longer count decides, so the copying goes on with silence on the side that ran out
    // first.
    frames = std::min<UInt64>(kBufferSize / (fileChannels * 4ULL), std::max(mPasteFrameCount, mKeepFrameCount));
    bool isSilence = true;
    const Float32* own = nullptr;
    if (mKeepFrameCount != 0) {
        UInt64 run = 0;
        SError error = file.getSamplePointer(stepInfo.mPosition, isSilence, own, run);
        if (error != kNoError)
            return error;
        // The pointer is good for only this run of frames, so the buffer may be part full; the
        // next step asks again from the new position.
        frames = std::min(frames, run);
    }
    UInt16 pastedChannels = stepInfo.mChannelCount;
    // This moves on even when the pasted frames have run out, which is why sCopyStep limits the
    // offset to the byte count.
    mPasteByteOffset += (UInt64) pastedChannels * frames * 4;
    auto* out = static_cast<Float32*>(mBuffer.getBytes());
    for (UInt64 frame = 0; frame < frames; frame++) {
        UInt16 taken = 0;
        for (UInt16 channel = 0; channel < fileChannels; channel++) {
            // Channels from 64 up have no bit in the bitmap and count as unselected; shifting by
            // that much would be undefined.
            bool isSelected = (channel < 64) && ((settings.mSelectionChannelBitmap >> channel) & 1);
            // Starts as silence, which stays if neither source has a sample. In a stereo file with
            // bitmap 2, channel 0 keeps its own audio and channel 1 takes the first pasted
            // channel. With bitmap 3 and a mono paste, channel 0 takes it and channel 1 stays
            // silent.
            Float32 sample = 0.0f;
            if (!isSelected && (mKeepFrameCount != 0) && !isSilence)
                sample = own[frame * fileChannels + channel];
            else if (isSelected && (mPasteFrameCount != 0) && (taken < pastedChannels))
                sample = pasted[taken++];
            *out++ = sample;
        }
        // The counters run down separately and stop at zero, so either source can end in the
        // middle of a buffer. For 400 pasted and 600 kept frames, the selected channels are silent
        // from frame 400 on.
        mPasteFrameCount -= (mPasteFrameCount != 0) ? 1 : 0;
        mKeepFrameCount -= (mKeepFrameCount != 0) ? 1 : 0;
        stepInfo.mPosition++;
        pasted += pastedChannels;
    }
    return kNoError;
}

// Writes one buffer per call. A stereo paste of 5000 frames into a stereo file takes three calls,
// of 2048, 2048 and 904 frames, and the third one also finishes the action.
SError CAudioEditActionPasteInternals::sCopyStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionPasteInternals*>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    const Float32* samples = nullptr;
    UInt64 byteCount = 0;
    SError error = internals.mAction->getEditInfoSamples(&samples, &byteCount, nullptr, nullptr, nullptr);
    if (error != kNoError)
        return error;
    // Past the end of the pasted bytes the offset stays at the end, so the pointer below never
    // goes beyond the samples. The division by 4 turns bytes into floats.
    UInt64 offset = std::min(internals.mPasteByteOffset, byteCount);
    const Float32* pasted = samples + offset / 4;
    UInt16 fileChannels = file.getChannels();
    UInt64 frames = 0;
    if ((context->mAudioDisplaySettings->mSelectionChannelCount == fileChannels) &&
        (stepInfo.mChannelCount == fileChannels))
        frames = internals.fillWholeFrames(pasted, byteCount - offset, fileChannels);
    else
        error = internals.fillMappedFrames(context, stepInfo, pasted, frames);
    if (error != kNoError)
        return error;
    CAudioData& buffer = internals.mBuffer;
    // The counts describe this call's frames only, since the buffer is reused and may be part
    // full.
    buffer.setUsedByteCount((UInt32) (frames * fileChannels * 4));
    buffer.setFrameCount((UInt32) frames);
    buffer.setPacketCount((UInt32) frames);
    stepInfo.mDoneCount += frames;
    if (frames > 0) {
        error = file.writeAudioData(0, buffer);
        if (error != kNoError)
            return error;
    }
    // No frame in a call means nothing is left to take, whatever the counters say.
    if ((frames > 0) && ((internals.mPasteFrameCount != 0) || (internals.mKeepFrameCount != 0)))
        return kNoError;
    return internals.finish(context, stepInfo, status);
}

// Swaps the written frames for the selection. The order matters: the writing is completed, the old
// range deleted, the new frames inserted, and only then do selection and markup follow.
SError CAudioEditActionPasteInternals::finish(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                              UInt32& status)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    Float32 rate = file.getSampleRate();
    UInt32 nameIndex = 0;
    SError error = file.completeWriting(nameIndex);
    if (error != kNoError)
        return error;
    CTimeInfo start = settings.mSelectionStartTime;
    if (CTimeInfo::sampleCountAt(settings.mSelectionDuration, rate) > 0) {
        // The delete comes before the insert because both begin at the selection's start; the
        // other way round it would remove the frames just pasted.
        error = mAction->deleteSamples(start, settings.mSelectionDuration, context, !mReplaceInPlace,
                                       !mReplaceInPlace, !mReplaceInPlace);
        if (error != kNoError)
            return error;
    }
    error = file.insertWrittenSamples(CTimeInfo::sampleCountAt(start, rate));
    if (error != kNoError)
        return error;
    // The old duration was needed for the delete above, and the new one is needed for the markup
    // and the views below. In place the two are equal.
    if (!mReplaceInPlace)
        settings.mSelectionDuration = CTimeInfo::samples(stepInfo.mTotalCount, rate);
    // A view without any length, as in a file that was empty, is opened on the whole sound.
    if (CTimeInfo::sampleCountAt(settings.mViewWindowDuration, rate) == 0)
        settings.mViewWindowDuration = file.getDuration();
    if (!mReplaceInPlace) {
        // The existing markup is moved before the pasted markup comes in, so that the shift does
        // not touch the new entries.
        mAction->offsetMetaInfo(start, (SInt64) CTimeInfo::sampleCountAt(settings.mSelectionDuration, rate));
        error = mAction->extractMetaInfo(*context->mMediaFileMetadata, start);
        if (error != kNoError)
            return error;
    }
    sUpdateViews(context, start, settings.mSelectionDuration, !mReplaceInPlace);
    // In place the levels change too: the session measures again.
    stepInfo.mSamplesChanged = true;
    if (!mReplaceInPlace) {
        stepInfo.mDurationChanged = true;
        stepInfo.mResetPlayback = true;
        stepInfo.mSelectionChanged = true;
    }
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionPaste::CAudioEditActionPaste(SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionPasteInternals::sCheckStep, kCheckingText,
                         new CAudioEditActionPasteInternals),
        mInternals(static_cast<CAudioEditActionPasteInternals*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionPaste::~CAudioEditActionPaste()
{
    stop();
    // An alert that is still open holds the internals as its user data. It has to be forgotten
    // before the delete, or a late answer would reach freed memory.
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// MARK: Paste to beginning, to end and from data

namespace {

enum class EPastePlace { kFromData, kBeginning, kEnd };

// The pasted format into the step info; the channels must lie where the bitmap names them in this file.
SError sReadFormat(EPastePlace place, SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo)
{
    CAudioEditAction& action = *stepInfo.mAction;
    // Data was already handed to the action in the constructor, and reading the clipboard here
    // would put other audio in its place.
    if (place != EPastePlace::kFromData) {
        SError error = action.pasteFromClipboard();
        if (error != kNoError)
            return error;
    }
    Float32 rate = 0.0f;
    SError error = action.getEditInfoFormat(&rate, &stepInfo.mChannelCount, &stepInfo.mChannelBitmap,
                                            &stepInfo.mTotalCount);
    if (error == kNoError)
        error = sCheckRate(context, rate);
    if (error != kNoError)
        return error;
    UInt16 fileChannels = context->mEditMediaFile->getChannels();
    if (stepInfo.mChannelCount > fileChannels)
        return kParameterError;
    // The bitmap must have one bit for each pasted channel, and none beyond the file's channels.
    // In a stereo file, bitmap 5 with two channels has the right number of bits, but 5 >> 2 leaves
    // 1, so it is refused.
    if ((std::popcount(stepInfo.mChannelBitmap) != stepInfo.mChannelCount) ||
        ((stepInfo.mChannelBitmap >> fileChannels) != 0))
        return CAudioEditAction::kNoEditInfoError;
    return context->mEditMediaFile->prepareForWrite();
}

// After the last buffer: the pasted frames in at their place, selected, with their markup.
SError sPlace(EPastePlace place, SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo)
{
    CAudioEditAction& action = *stepInfo.mAction;
    CEditMediaFile& file = *context->mEditMediaFile;
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    Float32 rate = file.getSampleRate();
    // The end is read before the insert, while the duration still excludes the new frames.
    UInt64 position = (place == EPastePlace::kEnd) ? file.getDuration().getSampleCount() : 0;
    SError error = file.insertWrittenSamples(position);
    if (error != kNoError)
        return error;
    settings.mSelectionStartTime = CTimeInfo::samples(position, rate);
    settings.mSelectionDuration = CTimeInfo::samples(stepInfo.mTotalCount, rate);
    // Data gets a view of the whole sound and moves no markup; the other two pastes leave the
    // view's length alone and shift the existing markup by the pasted length.
    if (place == EPastePlace::kFromData)
        settings.mViewWindowDuration = file.getDuration();
    else
        action.offsetMetaInfo(settings.mSelectionStartTime, (SInt64) stepInfo.mTotalCount);
    error = action.extractMetaInfo(*context->mMediaFileMetadata, settings.mSelectionStartTime);
    if (error != kNoError)
        return error;
    sUpdateViews(context, settings.mSelectionStartTime, settings.mSelectionDuration, true);
    return kNoError;
}

template <EPastePlace tPlace>
SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32& status)
{
    SError error = stepInfo.mAction->pasteSamplesStep(status);
    // Every call but the last leaves here, so sPlace runs once, after all the frames have been
    // written.
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    return sPlace(tPlace, context, stepInfo);
}

// The format phase runs once, then the writing phase until the base reports the last buffer.
template <EPastePlace tPlace>
SError sFormatStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32&)
{
    SError error = sReadFormat(tPlace, context, stepInfo);
    // The place is a template argument, so each paste has its own plain step function and needs no
    // user data to carry it.
    if (error == kNoError)
        stepInfo.mAction->setStepProc(sWriteStep<tPlace>, kCopyingText, nullptr);
    return error;
}

} // namespace

CAudioEditActionPasteToBeginning::CAudioEditActionPasteToBeginning(SAudioEditActionContext* context) :
        CAudioEditAction(context, sFormatStep<EPastePlace::kBeginning>, kCopyingText, nullptr)
{
}

CAudioEditActionPasteToBeginning::~CAudioEditActionPasteToBeginning()
{
    // There are no internals to free here, as the user data is null; the same holds for the two
    // pastes below.
    stop();
}

CAudioEditActionPasteToEnd::CAudioEditActionPasteToEnd(SAudioEditActionContext* context) :
        CAudioEditAction(context, sFormatStep<EPastePlace::kEnd>, kCopyingText, nullptr)
{
}

CAudioEditActionPasteToEnd::~CAudioEditActionPasteToEnd()
{
    stop();
}

CAudioEditActionPasteFromData::CAudioEditActionPasteFromData(const CData& data, SAudioEditActionContext* context) :
        CAudioEditAction(context, sFormatStep<EPastePlace::kFromData>, kCopyingText, nullptr)
{
    // Set before a step can run, because sReadFormat relies on the edit info being there for this
    // kind of paste.
    setEditInfoFromCData(data);
}

CAudioEditActionPasteFromData::~CAudioEditActionPasteFromData()
{
    stop();
}
