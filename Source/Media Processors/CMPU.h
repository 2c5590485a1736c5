// Media processing units: the steps of every pipeline. A unit has fixed numbers of audio and video inputs and
// outputs; an output port of one unit (the source) feeds exactly one input port of another. Pipelines are pulled
// from their end: each pull answers 0 with data, 'OSSt' -39 at the end of the data, or an error that every unit
// hands back unchanged.
//
// Ownership: a source counts the consumers that released it and releases itself once all its outputs have, so
// deleting the output unit frees the whole pipeline upstream, each unit once, after its last consumer. An owner
// that leaves an output unconnected releases it itself (releaseSource), or the unit is never freed. A port index
// past its count is a programming error (fatal path); pulling an input without a source answers 'Core' 'Parm'.
// A pipeline is used by one thread at a time; the units hold no locks.

#pragma once

#include "CArray.h"
#include "CTimeInfo.h"
#include "SMPUReadRequest.h"

class CAudioDataArray;
class CAudioTrackMediaInfo;
class CVideoTrackMediaInfo;
struct CMPUInternals;

// What a pull delivered. mTime is, as a rule, the frames of the first buffer delivered, at the delivered rate.
// The delivered-frames count is kept by the auto-extender head unit and handed down unchanged by the others.
struct SMPUReadInfo {
    CTimeInfo mTime;
    UInt64 mDeliveredFrameCount = 0;
};

// What a video pull delivered: a time range in the units of the source movie's track.
struct SMPUVideoData {
    static constexpr UInt32 kFrameCountUnknown = 0xFFFFFFFF;

    SMPUVideoData() { clear(); }
    void clear();

    CTimeInfo mTime;
    UInt32 mStart;
    UInt32 mDuration;
    UInt32 mTimeScale;
    const void* mTrack;
    UInt32 mFrameCount;
    UInt64 mReserved64;
    UInt32 mReserved32;
};

class CMPU {
public:
    // The four-character kinds of a pipeline description line: the types of the audio and video infos.
    enum : UInt32 { kKindAudio = 'CAMI', kKindVideo = 'CVMI' };

    CMPU(UInt32 audioInCount, UInt32 audioOutCount, UInt32 videoInCount, UInt32 videoOutCount);
    CMPU(const CMPU&) = delete;
    CMPU& operator=(const CMPU&) = delete;
    // Releases the source of each connected audio input, in order, then of each connected video input.
    virtual ~CMPU();

    virtual void setAudioTrackInSource(UInt32 input, CMPU* source, UInt32 sourceOutput);
    // What a port can accept or deliver; the items belong to the unit, its codec or a static.
    virtual TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input);
    virtual Float32 getAudioTrackInSampleRate(UInt32 input);
    virtual TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output);
    // The rate the unit proposes for an output whose offered rate is -11.0; -10.0 when it has none.
    virtual Float32 getAudioTrackOutSampleRate(UInt32 output);
    virtual void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info);
    virtual void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info);
    virtual TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 input);
    virtual TPtrArray<CVideoTrackMediaInfo*> getVideoTrackOutFormats(UInt32 output);
    virtual void setVideoTrackInFormat(UInt32 input, const CVideoTrackMediaInfo& info);
    virtual void setVideoTrackOutFormat(UInt32 output, const CVideoTrackMediaInfo& info);
    // What the last release does: delete the unit. Input units wait until they are fully released; writers ignore
    // it, as their owner deletes them.
    virtual void release();
    // The source tree of an input, from the first unit down to this one, one line per unit.
    virtual void logAudioPipeline(UInt32 input, UInt32 indent);
    virtual void logVideoPipeline(UInt32 input, UInt32 indent);
    // The unit's own line: indent tabs and its description.
    virtual void logInstance(UInt32 kind, UInt32 index, UInt32 indent) = 0;
    virtual SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                 const SMPUReadRequest& request) = 0;
    virtual SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                                 const SMPUReadRequest& request) = 0;
    // Resets this unit, then the sources of the connected audio inputs in order, then of the video inputs.
    virtual void resetPipeline();
    // Forgets all reading state.
    virtual void reset() = 0;

    UInt32 getAudioTrackInCount() const;
    UInt32 getAudioTrackOutCount() const;
    UInt32 getVideoTrackInCount() const;
    UInt32 getVideoTrackOutCount() const;
    // The chosen format of a port, kept by the unit.
    CAudioTrackMediaInfo* getAudioTrackInFormat(UInt32 input) const;
    CAudioTrackMediaInfo* getAudioTrackOutFormat(UInt32 output) const;
    CVideoTrackMediaInfo* getVideoTrackInFormat(UInt32 input) const;
    CVideoTrackMediaInfo* getVideoTrackOutFormat(UInt32 output) const;
    void setVideoTrackInSource(UInt32 input, CMPU* source, UInt32 sourceOutput);

    // A pull through one input, answered unchanged.
    SError readAudioDataFromSource(UInt32 input, CAudioDataArray& buffers, SMPUReadInfo& info,
                                   const SMPUReadRequest& request);
    SError readVideoDataFromSource(UInt32 input, SMPUVideoData& data, SMPUReadInfo& info,
                                   const SMPUReadRequest& request);

    // One consumer is done with the source; the last of its outputs to be released releases it.
    static void releaseSource(CMPU* source);
    bool isFullyReleased() const;

    // One line of a pipeline description: indent tabs, then the text.
    static void logIndentedLine(UInt32 indent, const CString& text);

private:
    CMPUInternals* mInternals;
};

// Units with audio ports only.
class CAudioMPU : public CMPU {
public:
    CAudioMPU(UInt32 audioInCount, UInt32 audioOutCount) : CMPU(audioInCount, audioOutCount, 0, 0) {}

    // 'Core' '!imp'.
    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
};

// Units with video ports only.
class CVideoMPU : public CMPU {
public:
    CVideoMPU(UInt32 videoInCount, UInt32 videoOutCount) : CMPU(0, 0, videoInCount, videoOutCount) {}

    // 'Core' '!imp'.
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
};

// The end of a pipeline: no outputs. The owner calls doWork until it answers something other than 0: 'OSSt' -39
// once the output is complete, or an error as soon as it happens.
class COutputUnitMPU : public CMPU {
public:
    COutputUnitMPU(UInt32 audioInCount, UInt32 videoInCount) : CMPU(audioInCount, 0, videoInCount, 0) {}

    // 'Core' '!imp': nothing is pulled from an output unit.
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) final;
    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) final;

    // A header line per input and then its source tree.
    virtual void logPipeline();
    // The heading and then the pipeline's lines, as one message: a chain costs the log one write, not one a line.
    void logProcessChain(const CString& heading);
    virtual SError doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo) = 0;
};

// Output units with audio inputs only.
class CAudioOutputUnitMPU : public COutputUnitMPU {
public:
    explicit CAudioOutputUnitMPU(UInt32 audioInCount) : COutputUnitMPU(audioInCount, 0) {}

    // Does the audio work with the audio read info.
    SError doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo) override;
    virtual SError doAudioWork(SMPUReadInfo& info) = 0;
};
