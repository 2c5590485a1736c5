// The source of a pipeline that rips one index of one track of the audio CD through the CD manager: the disc's
// audio unchanged (16-bit little-endian integer stereo at 44100 Hz), at most five sectors a pull, read from the CD
// manager a second at a time. The end of the index is a pull of no frames ('OSSt' -39); the CD manager's errors
// come through unchanged, with an empty buffer. Pipelines of several tracks may read at once: the CD manager keeps
// its shared state whole.

#pragma once

#include "CMPU.h"

struct CAudioCDReaderInputUnitInternals;

class CAudioCDReaderInputUnit : public CAudioMPU {
public:
    CAudioCDReaderInputUnit();
    ~CAudioCDReaderInputUnit() override;

    // Track and index in 1 to 99 ('Core' 'Parm' otherwise); positions the read at the index's first sector.
    SError setup(UInt8 track, UInt8 index);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void release() override;
    void reset() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;

private:
    CAudioCDReaderInputUnitInternals* mInternals;
};
