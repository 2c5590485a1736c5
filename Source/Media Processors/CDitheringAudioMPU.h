// Reduces the bit depth of little-endian integer PCM with added noise, in one of three noise-shaping variants
// ('POW1', 'POW2', any other non-zero code the third), with coefficients for rates below 88200 Hz and from it.
// Results never reach the most negative value of the target width. Each unit owns its noise generator (uniform
// integers 0 to 2^31 - 1), so parallel jobs keep their own noise and need no lock; the shaping state runs on from
// block to block until reset.

#pragma once

#include "CMPU.h"

struct CDitheringAudioMPUInternals;

class CDitheringAudioMPU : public CAudioMPU {
public:
    // The next uniform integer from 0 to 2^31 - 1.
    using RandomProc = UInt32 (*)(void* userData);

    // The generator seeded from std::rand().
    CDitheringAudioMPU(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits, Float32 sampleRate);
    // Seeded as given (a seed drawn ahead, where the order of draws is known).
    CDitheringAudioMPU(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits, Float32 sampleRate, UInt32 seed);
    ~CDitheringAudioMPU() override;

    static bool sIsDitheringNeeded(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits, Float32 sampleRate);

    // Replaces the unit's own generator.
    void setRandomProc(RandomProc randomProc, void* userData);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    // Forgets the shaping state.
    void reset() override;

private:
    CDitheringAudioMPUInternals* mInternals;
};
