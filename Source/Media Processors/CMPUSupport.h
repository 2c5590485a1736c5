// What the processing units share beside the unit base: the formats they offer, made in one call, and positions
// as sample counts at a format's rate, so that units compare and add whole samples, never Float32 seconds.

#pragma once

#include "CArray.h"

#include <initializer_list>

class CAudioTrackMediaInfo;
class CTimeInfo;

class CMPUSupport {
public:
    // A new format without a parent.
    static CAudioTrackMediaInfo* newAudioFormat(UInt32 codecTypeID, UInt8 bitDepth, Float32 sampleRate,
                                                UInt16 channels, bool interleaved);
    // A shared table of the formats, in that order, kept with them for the program's life.
    static const TPtrArray<CAudioTrackMediaInfo*>& makeFormatTable(
            std::initializer_list<CAudioTrackMediaInfo*> formats);
    static void setAudioFormat(CAudioTrackMediaInfo& format, UInt32 codecTypeID, UInt8 bitDepth,
                               Float32 sampleRate, UInt16 channels, bool interleaved);

    // The time in samples at the rate: samples at another rate are rescaled, seconds converted; a time of 0
    // needs no rate. A non-zero time without a rate is a programming error.
    static UInt64 getSampleCount(const CTimeInfo& time, Float32 sampleRate);
    // count samples at the rate.
    static CTimeInfo makeSamples(UInt64 count, Float32 sampleRate);
};
