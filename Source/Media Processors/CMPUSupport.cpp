/*
 * Builds audio formats and format tables for the units and turns times into sample counts at a
 * given rate. Conversions work on a copy, so the caller's time keeps its own type and rate.
 */
#include "CMPUSupport.h"

#include "CAudioTrackMediaInfo.h"
#include "CTimeInfo.h"

CAudioTrackMediaInfo* CMPUSupport::newAudioFormat(UInt32 codecTypeID, UInt8 bitDepth, Float32 sampleRate,
                                                  UInt16 channels, bool interleaved)
{
    auto* format = new CAudioTrackMediaInfo(nullptr);
    setAudioFormat(*format, codecTypeID, bitDepth, sampleRate, channels, interleaved);
    return format;
}

const TPtrArray<CAudioTrackMediaInfo*>& CMPUSupport::makeFormatTable(
        std::initializer_list<CAudioTrackMediaInfo*> formats)
{
    // Never deleted here, so the reference stays good for callers that hold on to it.
    auto* table = new TPtrArray<CAudioTrackMediaInfo*>(true);
    for (CAudioTrackMediaInfo* format : formats)
        table->add(format);
    return *table;
}

void CMPUSupport::setAudioFormat(CAudioTrackMediaInfo& format, UInt32 codecTypeID, UInt8 bitDepth,
                                 Float32 sampleRate, UInt16 channels, bool interleaved)
{
    format.setCodecTypeID(codecTypeID);
    format.setBitDepth(bitDepth);
    format.setSampleRate(sampleRate);
    format.setChannels(channels);
    format.setInterleaved(interleaved);
}

UInt64 CMPUSupport::getSampleCount(const CTimeInfo& time, Float32 sampleRate)
{
    // The count passes through unchanged when the rates are equal, or when either side has none
    // and there is nothing to rescale by.
    if ((time.getType() == CTimeInfo::kTypeSamples) && ((time.getSampleRate() == sampleRate) ||
                                                         (time.getSampleRate() == 0.0f) || (sampleRate <= 0.0f)))
        return time.getSampleCount();
    // Answered before any conversion, so that zero seconds works even with a sampleRate of 0.
    if ((time.getType() != CTimeInfo::kTypeSamples) && (time.getSecondCount() == 0.0f))
        return 0;

    CTimeInfo atRate(time);
    atRate.setSampleRate(sampleRate);
    return atRate.getSampleCount();
}

CTimeInfo CMPUSupport::makeSamples(UInt64 count, Float32 sampleRate)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, sampleRate);
}
