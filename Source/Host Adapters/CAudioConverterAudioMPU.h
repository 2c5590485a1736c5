// The processing unit that converts linear PCM between two track formats through the platform converter: sample
// rate, integer or float samples, depth, byte order, interleaving, and mono to both channels of stereo. Every
// block it delivers carries the position of its first frame (from 0, or from the time of a mode-0 request), and a
// converted stream is exactly as long as its input scaled by the rate ratio (the nearest frame count); the
// converter's tail past that is dropped.
//
// A pull answers end of data only once the source has ended and nothing came; a source error comes back
// unchanged, a converter failure as 'OSSt' with its status. A converter that cannot be made leaves both stream
// descriptions in the log.

#pragma once

#include "CMPU.h"

struct CAudioConverterAudioMPUInternals;

class CAudioConverterAudioMPU : public CAudioMPU {
public:
    CAudioConverterAudioMPU();
    ~CAudioConverterAudioMPU() override;

    SError setup(const CAudioTrackMediaInfo& sourceFormat, const CAudioTrackMediaInfo& destinationFormat);

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override;

    // For tests: the frames read from the source and delivered so far, as if that much had already passed.
    void setFrameCounts(UInt64 inputFramesRead, UInt64 outputFramesDelivered);

private:
    CAudioConverterAudioMPUInternals* mInternals;
};
