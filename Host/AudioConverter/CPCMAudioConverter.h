// The linear PCM side of CAudioConverter: signed integers of 8, 16, 24 or 32 bits or 32-bit float, either byte
// order, interleaved or one buffer per channel, to any other such format, rate and channel count.
//
// At one rate integers convert exactly (widening by shifts, narrowing rounded to nearest and clipped), float to
// integer is x 2^(bits-1) rounded to nearest and clipped, integer to float exact; nothing is ever dithered. Rates
// change through libsoxr at the quality of 'srcq' (127 very high, from 96 high, from 64 medium, from 32 low, below
// that quick; medium until set); samples pass through it as 32-bit float, or as 64-bit float when a side has
// 32-bit integers so that those keep their precision. Its output is aligned with the input, and the tail of its
// filter comes out after the input procedure has reported the end. A new quality takes effect as a reset.
//
// Channels follow 'chmp': destination channel i takes the source channel of entry i, or silence for -1. Without
// a map source channel i feeds destination channel i, and destination channels without a source are silent.

#pragma once

#include "CAudioConverter.h"

namespace Host {

struct CPCMAudioConverterInternals;

class CPCMAudioConverter {
public:
    // 'fmt?' for a pair of descriptions it does not serve.
    static int32_t create(const SAudioStreamBasicDescription& source, const SAudioStreamBasicDescription& destination,
                          CPCMAudioConverter** converter);
    CPCMAudioConverter(const CPCMAudioConverter&) = delete;
    CPCMAudioConverter& operator=(const CPCMAudioConverter&) = delete;
    ~CPCMAudioConverter();

    // The owner is what the input procedure receives as its converter.
    int32_t fill(CAudioConverter* owner, CAudioConverter::InputProc inputProc, void* userData, uint32_t* packetCount,
                 SAudioBufferList* data);
    void reset();

    // 'srcq' and 'chmp', as CAudioConverter's properties.
    int32_t getProperty(uint32_t propertyID, uint32_t* size, void* data) const;
    int32_t setProperty(uint32_t propertyID, uint32_t size, const void* data);
    uint32_t getPropertySize(uint32_t propertyID) const;

private:
    explicit CPCMAudioConverter(CPCMAudioConverterInternals* internals);

    CPCMAudioConverterInternals* mInternals;
};

}
