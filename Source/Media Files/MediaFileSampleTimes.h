// Times in sample frames, as the chunk-based formats store marker, loop and region positions.

#pragma once

#include "CTimeInfo.h"

inline CTimeInfo sSamples(UInt64 count, Float32 sampleRate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, sampleRate);
}

// The frame a time falls on at the sample rate.
inline UInt64 sSampleCountAt(const CTimeInfo& time, Float32 sampleRate)
{
    CTimeInfo copy = time;
    copy.setSampleRate(sampleRate);
    return copy.getSampleCount();
}
