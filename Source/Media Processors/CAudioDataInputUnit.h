// A source over interleaved sample frames held in memory: each pull copies the next whole frames that fit into the
// first buffer, a seek starts at the frame of the request's time, and past the data's end it answers the end of
// data. Each block carries its position in frames, as the read info's time does. The format and the data are
// the caller's and must outlive the unit.

#pragma once

#include "CMPU.h"

class CData;
struct CAudioDataInputUnitInternals;

class CAudioDataInputUnit : public CAudioMPU {
public:
    CAudioDataInputUnit(CAudioTrackMediaInfo* format, CData* data);
    ~CAudioDataInputUnit() override;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    // Waits until fully released.
    void release() override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CAudioDataInputUnitInternals* mInternals;
};
