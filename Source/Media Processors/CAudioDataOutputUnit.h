// Collects a pipeline's output in memory: each unit of work appends the used bytes of one pulled block to the
// target, which must outlive the unit, as must the format it accepts.

#pragma once

#include "CMPU.h"

class CData;
struct CAudioDataOutputUnitInternals;

class CAudioDataOutputUnit : public CAudioOutputUnitMPU {
public:
    CAudioDataOutputUnit(CAudioTrackMediaInfo* format, CData* target);
    ~CAudioDataOutputUnit() override;

    // Runs the pipeline to its end: 0 at the end of the data, else the first error.
    SError readAll();

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError doAudioWork(SMPUReadInfo& info) override;
    void reset() override {}

private:
    CAudioDataOutputUnitInternals* mInternals;
};
