/*
 * Pulls a block from the source and exchanges two of its channel buffers in place. The settings go
 * to and from a dictionary under the keys below, with the same defaults as the struct's own.
 * process reads them again for each block and checks them against the buffers it was given.
 */
#include "CQFSwapChannelsAudioPlugin.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"

#include <algorithm>

namespace {

const CString kChannel1Key("channel1");
const CString kChannel2Key("channel2");
const CString kChannelCountKey("channelCount");

} // namespace

CQFSwapChannelsAudioPluginSettings::CQFSwapChannelsAudioPluginSettings(const CDictionaryX& dictionary) :
    mChannel1(dictionary.getUInt16(kChannel1Key, 0)), mChannel2(dictionary.getUInt16(kChannel2Key, 1)),
    mChannelCount(dictionary.getUInt16(kChannelCountKey, 2))
{
}

CDictionaryX CQFSwapChannelsAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setUInt16(kChannel1Key, mChannel1);
    dictionary.setUInt16(kChannel2Key, mChannel2);
    dictionary.setUInt16(kChannelCountKey, mChannelCount);
    return dictionary;
}

SError CQFSwapChannelsAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request,
                                           SMPUReadInfo& info, ReadProc readProc, void* context)
{
    SError error = readProc(context, buffers, request, info);
    if (error != kNoError)
        return error;

    const CQFSwapChannelsAudioPluginSettings& settings = getPluginSettings();
    UInt32 count = buffers.getAudioDataCount();
    // Channels count from 0, so with 2 buffers a setting of 2 is already out of range. Equal
    // channels must not reach swap_ranges, whose two ranges may not overlap.
    if ((settings.mChannel1 == settings.mChannel2) || (settings.mChannel1 >= count) || (settings.mChannel2 >= count))
        return kNoError;

    auto* first = static_cast<Float32*>(buffers.getAudioData(settings.mChannel1)->getBytes());
    auto* second = static_cast<Float32*>(buffers.getAudioData(settings.mChannel2)->getBytes());
    std::swap_ranges(first, first + buffers.getAudioData(0)->getFrameCount(), second);
    return kNoError;
}
