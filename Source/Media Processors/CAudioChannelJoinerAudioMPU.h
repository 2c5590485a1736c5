// Joins several inputs into one multichannel output: input i fills buffer i of the caller's block, either through
// the unit's own one-buffer block or through a block over buffer i itself, so inputs never overwrite each other.
// An input's end of data is kept while the others are served and answered afterwards; any other error at once.

#pragma once

#include "CMPU.h"

struct CAudioChannelJoinerAudioMPUInternals;

class CAudioChannelJoinerAudioMPU : public CAudioMPU {
public:
    CAudioChannelJoinerAudioMPU(SInt32 inputCount, bool useOwnBlock);
    ~CAudioChannelJoinerAudioMPU() override;

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CAudioChannelJoinerAudioMPUInternals* mInternals;
};
