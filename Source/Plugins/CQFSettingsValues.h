// Values that the built-ins' settings share: times in their dictionary form (none, or one without keys, gives the
// default), and the per-channel values of the gain and DC offset plug-ins, their "channelArray" of Float32
// numbers (written only when there are any; an array of anything else reads as none), with one value applied to
// every sample of each non-interleaved buffer.

#pragma once

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CDictionaryX.h"
#include "CTimeInfo.h"

#include <vector>

class CQFSettingsValues {
public:
    static CTimeInfo readTime(const CDictionaryX& dictionary, const CString& key, Float32 defaultSeconds);
    static std::vector<Float32> read(const CDictionaryX& dictionary);
    static void write(CDictionaryX& dictionary, const std::vector<Float32>& values);

    // Every sample of buffer i becomes operation(sample, valueFor(i)).
    template <typename TValueFor, typename TOperation>
    static void apply(CAudioDataArray& buffers, TValueFor valueFor, TOperation operation)
    {
        for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
            Float32 value = valueFor(index);
            CAudioData& buffer = *buffers.getAudioData(index);
            auto* samples = static_cast<Float32*>(buffer.getBytes());
            UInt32 count = buffer.getFrameCount();
            for (UInt32 frame = 0; frame < count; frame++)
                samples[frame] = operation(samples[frame], value);
        }
    }
};
