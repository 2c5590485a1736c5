// Finds the regions of sound in a track by its silences and adds one region per sound to the caller's lists,
// optionally with a fade-in and a fade-out each, named by the settings. Each unit of work pulls one block of
// interleaved Float32 audio; at the source's end the unit turns what it found into regions and fades, moves them
// into the caller's lists (which own them afterwards) and answers the end of data, also to every later call. With
// region creation off it only sorts and renames the regions already there. A failing pull ends the work with its
// error and moves nothing. The settings, their durations set to the audio's rate, and the lists must outlive it.

#pragma once

#include "CMPU.h"

class CAutoRegionSettings;
class CFade;
class CRegion;
struct CAutoRegionOutputUnitInternals;

class CAutoRegionOutputUnit : public CAudioOutputUnitMPU {
public:
    // The offset is added to every position written into a region or a fade.
    CAutoRegionOutputUnit(const CAutoRegionSettings* settings, TPtrArray<CRegion*>* regions,
                          TPtrArray<CFade*>* fades, const CTimeInfo& timeOffset);
    ~CAutoRegionOutputUnit() override;

    // What the finished run did: "Auto Region generated 2 regions" and the like.
    CString getResultMessage() const;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    void reset() override {}
    void logPipeline() override;
    SError doAudioWork(SMPUReadInfo& info) override;

private:
    CAutoRegionOutputUnitInternals* mInternals;
};
