/*
 * Flips the sign of the samples in the channels picked by a bitmap. Each block is pulled into the
 * caller's buffers and changed in place, with one buffer per channel, so bit n stands for buffer
 * n.
 */
#include "CQFInvertAudioPlugin.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"

#include <cmath>

namespace {

const CString kChannelCountKey("channelCount");
const CString kChannelBitmapKey("channelBitmap");

} // namespace

// The default bitmap 3 has bits 0 and 1 set, which inverts both channels of a stereo file.
CQFInvertAudioPluginSettings::CQFInvertAudioPluginSettings(const CDictionaryX& dictionary) :
    mChannelCount(dictionary.getUInt16(kChannelCountKey, 2)), mChannelBitmap(dictionary.getUInt64(kChannelBitmapKey, 3))
{
}

CDictionaryX CQFInvertAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setUInt16(kChannelCountKey, mChannelCount);
    dictionary.setUInt64(kChannelBitmapKey, mChannelBitmap);
    return dictionary;
}

SError CQFInvertAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                     ReadProc readProc, void* context)
{
    SError error = readProc(context, buffers, request, info);
    if (error != kNoError)
        return error;

    UInt64 bitmap = getPluginSettings().mChannelBitmap;
    // A shift by 64 or more is undefined for a 64-bit value, so later channels pass unchanged.
    // Bitmap 5 inverts channels 0 and 2.
    for (UInt32 index = 0; (index < buffers.getAudioDataCount()) && (index < 64); index++) {
        if ((bitmap & (1ULL << index)) == 0)
            continue;
        CAudioData& buffer = *buffers.getAudioData(index);
        auto* samples = static_cast<Float32*>(buffer.getBytes());
        UInt32 count = buffer.getFrameCount();
        for (UInt32 frame = 0; frame < count; frame++)
            samples[frame] = -samples[frame];
    }
    return kNoError;
}
