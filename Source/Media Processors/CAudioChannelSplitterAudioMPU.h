// Splits one multichannel input into one output per channel. A pull on an output whose queue is empty pulls a
// block of all channels, which waits in every output's queue until each has taken its channel, so an output that
// runs ahead makes the splitter hold further blocks. Once the input has ended, each output still drains its queue
// and then answers the end of data without another pull. A caller's block of more than one buffer is a
// programming error.

#pragma once

#include "CMPU.h"

struct CAudioChannelSplitterAudioMPUInternals;

class CAudioChannelSplitterAudioMPU : public CAudioMPU {
public:
    explicit CAudioChannelSplitterAudioMPU(SInt32 outputCount);
    ~CAudioChannelSplitterAudioMPU() override;

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    // Drops every held block; the input's end is forgotten.
    void reset() override;

private:
    CAudioChannelSplitterAudioMPUInternals* mInternals;
};
