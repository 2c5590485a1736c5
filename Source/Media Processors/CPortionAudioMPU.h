// Passes only the part of its input from a start time for a duration, and makes the stream downstream start at 0:
// a downstream seek is relative to the start, and the delivered blocks carry positions from 0. The first pull asks
// the source for the start; the block that crosses the end is cut to it, and after it the unit answers the end of
// data without pulling again. Positions are whole samples at the chosen rate.

#pragma once

#include "CMPU.h"

struct CPortionAudioMPUInternals;

class CPortionAudioMPU : public CAudioMPU {
public:
    CPortionAudioMPU(const CTimeInfo& start, const CTimeInfo& duration);
    ~CPortionAudioMPU() override;

    // The input must deliver what the output delivers.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CPortionAudioMPUInternals* mInternals;
};
