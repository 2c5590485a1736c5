// Applies a list of fades to the non-interleaved Float32 audio passing through, each on the buffers of its channel
// bitmap, by the position of each block. The unit works on its own copies of the fades, rescaled to the chosen
// rate, so the caller's list (an asset's markup) never changes. Errors and the end of data pass unchanged.

#pragma once

#include "CMPU.h"

class CFade;
struct CFadesAudioMPUInternals;

class CFadesAudioMPU : public CAudioMPU {
public:
    explicit CFadesAudioMPU(const TPtrArray<CFade*>& fades);
    ~CFadesAudioMPU() override;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CFadesAudioMPUInternals* mInternals;
};
