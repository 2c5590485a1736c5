// The video form of the portion unit: passes the frames from a start for a duration, counted in frames at the
// chosen frame rate, and lets downstream seeks count from the start. Once the end is reached it answers the end of
// data without pulling again.

#pragma once

#include "CMPU.h"

struct CPortionVideoMPUInternals;

class CPortionVideoMPU : public CVideoMPU {
public:
    CPortionVideoMPU(const CTimeInfo& start, const CTimeInfo& duration);
    ~CPortionVideoMPU() override;

    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 input) override;
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackOutFormats(UInt32 output) override;
    void setVideoTrackOutFormat(UInt32 output, const CVideoTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CPortionVideoMPUInternals* mInternals;
};
