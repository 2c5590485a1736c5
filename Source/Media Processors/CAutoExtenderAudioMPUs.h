// The two units that keep a plug-in chain's tails: source -> head -> plug-in units -> tail -> the rest.
//
// The head turns its finite source into an endless stream, the source's audio and then silence, and stores the
// count of source frames delivered so far in the read info's delivered-frames word, which the plug-in units hand
// back up. The tail passes what lies within the source and then lets the stream run on, either for a fixed
// duration (set by the pipeline's builder from the plug-ins' tails) or, with none, until the audio has stayed
// below the settings' threshold for their minimum silence; then it answers the end of data. Errors of the source
// pass unchanged through both. A source of no frames still ends: the extension counts from frame 0.

#pragma once

#include "CMPU.h"

struct CAutoExtenderHeadAudioMPUInternals;
struct CAutoExtenderTailAudioMPUInternals;
struct CExtendAudioForTailsSettings;

class CAutoExtenderHeadAudioMPU : public CAudioMPU {
public:
    CAutoExtenderHeadAudioMPU();
    ~CAutoExtenderHeadAudioMPU() override;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CAutoExtenderHeadAudioMPUInternals* mInternals;
};

class CAutoExtenderTailAudioMPU : public CAudioMPU {
public:
    // The settings belong to the caller and outlive the unit.
    explicit CAutoExtenderTailAudioMPU(const CExtendAudioForTailsSettings* settings);
    ~CAutoExtenderTailAudioMPU() override;

    // The fixed extension; 0 measures silence instead.
    void setTailDuration(const CTimeInfo& duration);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CAutoExtenderTailAudioMPUInternals* mInternals;
};
