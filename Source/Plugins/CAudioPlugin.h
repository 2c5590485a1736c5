// The audio side of every plug-in: the formats it accepts and produces, its highest rate, its tail, and one
// processing entry point that pulls a block from upstream through the caller's read procedure and processes it in
// place. processAudioData is the only way a pipeline runs a plug-in; a bypassed plug-in passes the pulled block
// untouched and keeps its state.

#pragma once

#include "CPlugin.h"

class CAudioDataArray;
class CAudioTrackMediaInfo;
class CTimeInfo;
struct CAudioPluginInternals;
struct SMPUReadInfo;
struct SMPUReadRequest;

class CAudioPlugin : public CPlugin {
public:
    // Fills the array with the next block from upstream and updates the read info, as a unit's pull does.
    using ReadProc = SError (*)(void* context, CAudioDataArray& buffers, const SMPUReadRequest& request,
                                SMPUReadInfo& info);

    explicit CAudioPlugin(const CDictionaryX& settings);
    ~CAudioPlugin() override;

    virtual bool canProcess() const;
    // Append to the caller's list; the formats stay the plug-in's.
    virtual void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) = 0;
    virtual void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) = 0;
    virtual Float32 getMaximumSampleRate() const = 0;
    virtual CTimeInfo getTailTime() const;
    virtual void setAudioTrackInFormat(const CAudioTrackMediaInfo& format);
    virtual void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format);
    // 0, an error, or 'OSSt' -39 at the end of the stream.
    virtual SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                           const CAudioTrackMediaInfo& outFormat, CAudioDataArray& buffers,
                                           const SMPUReadRequest& request, SMPUReadInfo& info, ReadProc readProc,
                                           void* context) = 0;

    SError processAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                            CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                            ReadProc readProc, void* context);
    void setBypass(bool bypass);
    bool getBypass() const;

private:
    CAudioPluginInternals* mInternals;
};
