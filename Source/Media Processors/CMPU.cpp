/*
 * Keeps the links between the units of a pipeline and the chosen format of each port, and passes
 * calls upstream along those links. A consumer holds its source and the number of the source's
 * output, so pulls, resets and descriptions start at the output unit and recurse towards the head
 * of the chain. Destruction runs the same way: a unit releases its sources, and a source's release
 * runs once it has been released as often as it has outputs. The constructor fixes the port counts
 * by sizing the arrays in CMPUInternals. Sources must be set before the first pull.
 */
#include "CMPU.h"

#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CLogServices.h"
#include "CText.h"
#include "CVideoTrackMediaInfo.h"

#include <string>

namespace {

// The message that a chain being logged on this thread gathers its lines into, as units: one text is made of
// them at the end, not one for every piece of every line. None otherwise.
thread_local std::u16string* sChainMessage = nullptr;

// Copies by explicit length, so the text needs no terminator and a zero unit inside it would be
// kept.
void sAppendUnits(std::u16string& units, const CString& text)
{
    const Host::CText& textUnits = *text.getOSString();
    units.append(textUnits.getUnits(), textUnits.getLength());
}

// The source of one input; the source unit is not owned.
struct CMPUSource {
    // Null means unconnected, and the helpers below that walk or pull sources test for it first.
    // mSourceOutput has a meaning only when this is set.
    CMPU* mSourceMPU = nullptr;
    UInt32 mSourceOutput = 0;
};

// The item of a port; an index at or past the count is a programming error, reported for the method.
template <typename Item> Item sGetPortItem(const TPtrArray<Item>& items, UInt32 index, const char* method)
{
    if (index >= items.getCount())
        CLogServices::logFatalError(kAssertFailedError, __FILE__, method, __LINE__);

    return items[index];
}

template <typename Info> TPtrArray<Info*> sMakeFormats(UInt32 count)
{
    // One format object per port exists from the start. The setters assign into it, so a pointer
    // handed out earlier by a getter stays good and shows the new format.
    TPtrArray<Info*> formats(true);
    for (UInt32 index = 0; index < count; index++)
        formats.add(new Info(nullptr));

    return formats;
}

TPtrArray<CMPUSource*> sMakeSources(UInt32 count)
{
    // One entry per input, connected or not, so an input number is always the index of its entry.
    TPtrArray<CMPUSource*> sources(true);
    for (UInt32 index = 0; index < count; index++)
        sources.add(new CMPUSource);

    return sources;
}

// Releases once per connection, not once per unit: a source that feeds two inputs of the same
// consumer is counted twice, matching its two outputs.
void sReleaseSources(const TPtrArray<CMPUSource*>& sources)
{
    for (CMPUSource* source : sources)
        if (source->mSourceMPU != nullptr)
            CMPU::releaseSource(source->mSourceMPU);
}

// A pull through one input of either kind.
template <typename Data, SError (CMPU::*Read)(UInt32, Data&, SMPUReadInfo&, const SMPUReadRequest&)>
SError sReadFromSource(const CMPUSource& source, Data& data, SMPUReadInfo& info, const SMPUReadRequest& request)
{
    // An unconnected input fails here, with data and info left as the caller passed them.
    if (source.mSourceMPU == nullptr)
        return kParameterError;

    // A call through a pointer to a virtual member still dispatches virtually, so the source's own
    // override runs. It gets the source's output number, not the consumer's input number.
    return (source.mSourceMPU->*Read)(source.mSourceOutput, data, info, request);
}

// The description of one input of either kind: the source's inputs of that kind, then the source's own line.
void sLogSourceTree(const CMPUSource& source, UInt32 input, UInt32 indent, UInt32 kind,
                    UInt32 (CMPU::*getInCount)() const, void (CMPU::*logPipeline)(UInt32, UInt32))
{
    CMPU* sourceMPU = source.mSourceMPU;
    if (sourceMPU == nullptr) {
        CMPU::logIndentedLine(indent, CString("Unconnected"));
        return;
    }

    // The source's inputs come before its own line, so the first unit of the chain is printed
    // first. For A feeding B feeding the output unit, the call for the output's input reaches B,
    // which recurses to A; A has no inputs and prints, then B prints. The indent stays the same at
    // each depth.
    for (UInt32 sourceInput = 0; sourceInput < (sourceMPU->*getInCount)(); sourceInput++)
        (sourceMPU->*logPipeline)(sourceInput, indent);
    // The index given is the consumer's input, not the output of the source that feeds it.
    sourceMPU->logInstance(kind, input, indent);
}

void sResetSources(const TPtrArray<CMPUSource*>& sources)
{
    for (CMPUSource* source : sources)
        if (source->mSourceMPU != nullptr)
            source->mSourceMPU->resetPipeline();
}

}

// The state of a unit behind its one pointer. Port counts are not stored apart: they are the
// lengths of the format arrays, which therefore must never grow or shrink after construction.
struct CMPUInternals {
    CMPUInternals(UInt32 audioInCount, UInt32 audioOutCount, UInt32 videoInCount, UInt32 videoOutCount) :
        mAudioInFormats(sMakeFormats<CAudioTrackMediaInfo>(audioInCount)),
        mAudioOutFormats(sMakeFormats<CAudioTrackMediaInfo>(audioOutCount)),
        mAudioInSources(sMakeSources(audioInCount)),
        mVideoInFormats(sMakeFormats<CVideoTrackMediaInfo>(videoInCount)),
        mVideoOutFormats(sMakeFormats<CVideoTrackMediaInfo>(videoOutCount)),
        mVideoInSources(sMakeSources(videoInCount))
    {
    }

    TPtrArray<CAudioTrackMediaInfo*> mAudioInFormats;
    TPtrArray<CAudioTrackMediaInfo*> mAudioOutFormats;
    TPtrArray<CMPUSource*> mAudioInSources;
    TPtrArray<CVideoTrackMediaInfo*> mVideoInFormats;
    TPtrArray<CVideoTrackMediaInfo*> mVideoOutFormats;
    TPtrArray<CMPUSource*> mVideoInSources;
    // The consumers that have released this unit.
    UInt32 mReleaseCount = 0;
};

// The frame count goes back to kFrameCountUnknown, not 0, so data that no unit has filled in
// cannot be taken for an empty delivery.
void SMPUVideoData::clear()
{
    mTime = CTimeInfo();
    mStart = 0;
    mDuration = 0;
    mTimeScale = 0;
    mTrack = nullptr;
    mFrameCount = kFrameCountUnknown;
    mReserved64 = 0;
    mReserved32 = 0;
}

// MARK: Life

CMPU::CMPU(UInt32 audioInCount, UInt32 audioOutCount, UInt32 videoInCount, UInt32 videoOutCount) :
    mInternals(new CMPUInternals(audioInCount, audioOutCount, videoInCount, videoOutCount))
{
}

// The sources are released while mInternals still exists, since it holds their arrays. A source
// that is thereby fully released is deleted and runs this destructor itself, so one delete travels
// up the whole chain.
CMPU::~CMPU()
{
    sReleaseSources(mInternals->mAudioInSources);
    sReleaseSources(mInternals->mVideoInSources);
    delete mInternals;
}

// The unit must have been made with new, and nobody may touch it after this call unless an
// override keeps it alive.
void CMPU::release()
{
    delete this;
}

// The count goes up before the test. With one audio and one video output, the first call makes it
// 1 of 2 and the unit stays; the second makes it 2 and calls the virtual release. The caller must
// treat the pointer as dead afterwards.
void CMPU::releaseSource(CMPU* source)
{
    source->mInternals->mReleaseCount++;
    if (source->isFullyReleased())
        source->release();
}

// Audio and video outputs count together. A unit without outputs answers true before anyone has
// released it.
bool CMPU::isFullyReleased() const
{
    return mInternals->mReleaseCount == (getAudioTrackOutCount() + getVideoTrackOutCount());
}

// MARK: Ports

void CMPU::setAudioTrackInSource(UInt32 input, CMPU* source, UInt32 sourceOutput)
{
    *sGetPortItem(mInternals->mAudioInSources, input, __func__) = CMPUSource{source, sourceOutput};
}

// Like the audio setter, this records the link on the consumer's side only. The source is not told
// of it; its count changes when the consumer is destroyed.
void CMPU::setVideoTrackInSource(UInt32 input, CMPU* source, UInt32 sourceOutput)
{
    *sGetPortItem(mInternals->mVideoInSources, input, __func__) = CMPUSource{source, sourceOutput};
}

// The base offers nothing; a unit with formats to declare overrides this. The same goes for the
// three other format lists.
TPtrArray<CAudioTrackMediaInfo*> CMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>();
}

// The base has no rate to offer and answers the -10.0 marker, which must not be used as a rate.
Float32 CMPU::getAudioTrackInSampleRate(UInt32 input)
{
    return -10.0f;
}

TPtrArray<CAudioTrackMediaInfo*> CMPU::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>();
}

Float32 CMPU::getAudioTrackOutSampleRate(UInt32 output)
{
    return -10.0f;
}

// Copies the values into the port's existing object, so the caller keeps its own info. No check is
// made against the formats the unit offers.
void CMPU::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    *sGetPortItem(mInternals->mAudioInFormats, input, __func__) = info;
}

void CMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    *sGetPortItem(mInternals->mAudioOutFormats, output, __func__) = info;
}

TPtrArray<CVideoTrackMediaInfo*> CMPU::getVideoTrackInFormats(UInt32 input)
{
    return TPtrArray<CVideoTrackMediaInfo*>();
}

TPtrArray<CVideoTrackMediaInfo*> CMPU::getVideoTrackOutFormats(UInt32 output)
{
    return TPtrArray<CVideoTrackMediaInfo*>();
}

void CMPU::setVideoTrackInFormat(UInt32 input, const CVideoTrackMediaInfo& info)
{
    *sGetPortItem(mInternals->mVideoInFormats, input, __func__) = info;
}

void CMPU::setVideoTrackOutFormat(UInt32 output, const CVideoTrackMediaInfo& info)
{
    *sGetPortItem(mInternals->mVideoOutFormats, output, __func__) = info;
}

UInt32 CMPU::getAudioTrackInCount() const
{
    return mInternals->mAudioInFormats.getCount();
}

UInt32 CMPU::getAudioTrackOutCount() const
{
    return mInternals->mAudioOutFormats.getCount();
}

UInt32 CMPU::getVideoTrackInCount() const
{
    return mInternals->mVideoInFormats.getCount();
}

UInt32 CMPU::getVideoTrackOutCount() const
{
    return mInternals->mVideoOutFormats.getCount();
}

CAudioTrackMediaInfo* CMPU::getAudioTrackInFormat(UInt32 input) const
{
    return sGetPortItem(mInternals->mAudioInFormats, input, __func__);
}

CAudioTrackMediaInfo* CMPU::getAudioTrackOutFormat(UInt32 output) const
{
    return sGetPortItem(mInternals->mAudioOutFormats, output, __func__);
}

CVideoTrackMediaInfo* CMPU::getVideoTrackInFormat(UInt32 input) const
{
    return sGetPortItem(mInternals->mVideoInFormats, input, __func__);
}

CVideoTrackMediaInfo* CMPU::getVideoTrackOutFormat(UInt32 output) const
{
    return sGetPortItem(mInternals->mVideoOutFormats, output, __func__);
}

// MARK: Pulling

SError CMPU::readAudioDataFromSource(UInt32 input, CAudioDataArray& buffers, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    // The buffers learn which unit is pulling before the source is asked, so this has to come
    // ahead of the read. It happens even when the input turns out to be unconnected. Video pulls
    // have no such step.
    buffers.beginPull(this);
    return sReadFromSource<CAudioDataArray, &CMPU::readAudioData>(
            *sGetPortItem(mInternals->mAudioInSources, input, __func__), buffers, info, request);
}

SError CMPU::readVideoDataFromSource(UInt32 input, SMPUVideoData& data, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    return sReadFromSource<SMPUVideoData, &CMPU::readVideoData>(
            *sGetPortItem(mInternals->mVideoInSources, input, __func__), data, info, request);
}

// This unit forgets its state before its sources do. A source connected to several inputs is
// reached once per connection, so reset has to bear being repeated.
void CMPU::resetPipeline()
{
    reset();
    sResetSources(mInternals->mAudioInSources);
    sResetSources(mInternals->mVideoInSources);
}

// MARK: Pipeline description

void CMPU::logAudioPipeline(UInt32 input, UInt32 indent)
{
    sLogSourceTree(*mInternals->mAudioInSources[input], input, indent, kKindAudio, &CMPU::getAudioTrackInCount,
                   &CMPU::logAudioPipeline);
}

void CMPU::logVideoPipeline(UInt32 input, UInt32 indent)
{
    sLogSourceTree(*mInternals->mVideoInSources[input], input, indent, kKindVideo, &CMPU::getVideoTrackInCount,
                   &CMPU::logVideoPipeline);
}

void CMPU::logIndentedLine(UInt32 indent, const CString& text)
{
    // While a chain is gathered, the line break goes in front of the line, because the heading is
    // already there and the message should not end in a break. An indent of 2 adds a break, two
    // tabs and the text.
    if (sChainMessage != nullptr) {
        sChainMessage->push_back(u'\n');
        sChainMessage->append(indent, u'\t');
        sAppendUnits(*sChainMessage, text);
        return;
    }
    // Outside a chain, each line is a log message of its own.
    CString line;
    for (UInt32 index = 0; index < indent; index++)
        line += CString::mTab;
    CLogServices::logMessage(line + text);
}

// MARK: Intermediate classes

SError CAudioMPU::readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                                const SMPUReadRequest& request)
{
    return kUnimplementedError;
}

SError CVideoMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                const SMPUReadRequest& request)
{
    return kUnimplementedError;
}

SError COutputUnitMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    return kUnimplementedError;
}

SError COutputUnitMPU::readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    return kUnimplementedError;
}

void COutputUnitMPU::logPipeline()
{
    for (UInt32 input = 0; input < getAudioTrackInCount(); input++) {
        // Inputs count from 0 but are shown from 1, so input 0 is headed "Audio Pipeline 1:".
        logIndentedLine(1, CString::make("Audio Pipeline %u:", input + 1));
        logAudioPipeline(input, 2);
        // The tree begins at the input's source, so the output unit adds its own line last, at the
        // same indent.
        logInstance(kKindAudio, input, 2);
    }
    for (UInt32 input = 0; input < getVideoTrackInCount(); input++) {
        logIndentedLine(1, CString::make("Video Pipeline %u:", input + 1));
        logVideoPipeline(input, 2);
        logInstance(kKindVideo, input, 2);
    }
}

void COutputUnitMPU::logProcessChain(const CString& heading)
{
    std::u16string message;
    sAppendUnits(message, heading);
    // The pointer leads to a local string and has to be put back before this method returns.
    // Keeping the former value instead of assuming null lets a chain logged inside another one
    // leave the outer message intact.
    std::u16string* outer = sChainMessage;
    sChainMessage = &message;
    logPipeline();
    sChainMessage = outer;
    const Host::CText* text = Host::CText::createWithUnits(message.data(), (uint32_t) message.size());
    CLogServices::logMessage(CString(text));
    // Given up only after logging, when the CString made from it is already gone.
    text->release();
}

SError CAudioOutputUnitMPU::doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo)
{
    // The video info is left untouched, as there are no video inputs.
    return doAudioWork(audioInfo);
}
