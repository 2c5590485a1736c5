// The pipeline unit of one plug-in (one audio input, one output): the plug-in answers the format negotiation and
// processes every block pulled from the unit's source; its errors and the end of the stream pass unchanged. The
// unit resets the plug-in when it is made and when it goes; whoever made the plug-in owns it.

#pragma once

#include "CMPU.h"

class CAudioPlugin;
struct CPluginAudioMPUInternals;

class CPluginAudioMPU : public CAudioMPU {
public:
    explicit CPluginAudioMPU(CAudioPlugin* plugin);
    ~CPluginAudioMPU() override;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override;
    // The plug-in's highest rate, on both sides.
    Float32 getMaximumInSampleRate() const;
    Float32 getMaximumOutSampleRate() const;

private:
    CPluginAudioMPUInternals* mInternals;
};
