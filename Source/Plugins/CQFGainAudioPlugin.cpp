/*
 * Scales samples by a master gain or by one gain per channel, and converts the settings to and
 * from a dictionary. Processing pulls a block into the caller's buffers and multiplies it in
 * place, using a copy of the settings that stays fixed for the block. Where a gain is absent, 1.0
 * leaves the audio as it was.
 */
#include "CQFGainAudioPlugin.h"

#include "CQFSettingsValues.h"

namespace {

const CString kUseMasterKey("useMaster");
const CString kMasterGainKey("masterGain");

} // namespace

CQFGainAudioPluginSettings::CQFGainAudioPluginSettings() : mUseMasterGain(true), mChannelInfos(true)
{
    // Only default settings get these two entries; the dictionary constructor must not add them,
    // or stored gains would land after them on the wrong channels.
    mChannelInfos.add(new CQFGainAudioPluginChannelInfo);
    mChannelInfos.add(new CQFGainAudioPluginChannelInfo);
}

CQFGainAudioPluginSettings::CQFGainAudioPluginSettings(const CDictionaryX& dictionary)
        : mUseMasterGain(dictionary.getBool(kUseMasterKey, true)), mChannelInfos(true)
{
    mMasterInfo.mGain = dictionary.getFloat32(kMasterGainKey, 1.0f);
    for (Float32 gain : CQFSettingsValues::read(dictionary))
        mChannelInfos.add(new CQFGainAudioPluginChannelInfo{gain});
}

CQFGainAudioPluginSettings::CQFGainAudioPluginSettings(const CQFGainAudioPluginSettings& other)
        : mUseMasterGain(true), mChannelInfos(true)
{
    *this = other;
}

CQFGainAudioPluginSettings& CQFGainAudioPluginSettings::operator=(const CQFGainAudioPluginSettings& other)
{
    // The array is emptied below, so assigning settings to themselves would lose their channel
    // gains.
    if (this == &other)
        return *this;

    mUseMasterGain = other.mUseMasterGain;
    mMasterInfo = other.mMasterInfo;
    mChannelInfos.removeAll();
    // Copies the entries and not the pointers, since each settings object keeps its own.
    for (CQFGainAudioPluginChannelInfo* info : other.mChannelInfos)
        mChannelInfos.add(new CQFGainAudioPluginChannelInfo(*info));
    return *this;
}

CDictionaryX CQFGainAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kUseMasterKey, mUseMasterGain);
    dictionary.setFloat32(kMasterGainKey, mMasterInfo.mGain);
    std::vector<Float32> gains;
    for (CQFGainAudioPluginChannelInfo* info : mChannelInfos)
        gains.push_back(info->mGain);
    CQFSettingsValues::write(dictionary, gains);
    return dictionary;
}

SError CQFGainAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context)
{
    // Any error, the end of the stream included, returns before a sample is touched.
    SError error = readProc(context, buffers, request, info);
    if (error != kNoError)
        return error;

    const CQFGainAudioPluginSettings& settings = getPluginSettings();
    // With the master off and a single gain of 0.5, a sample of 0.8 on channel 0 becomes 0.4,
    // while channel 1 has no entry and is multiplied by 1.0.
    CQFSettingsValues::apply(buffers, [&](UInt32 channel) {
        if (settings.mUseMasterGain)
            return settings.mMasterInfo.mGain;
        return (channel < settings.mChannelInfos.getCount()) ? settings.mChannelInfos[channel]->mGain : 1.0f;
    }, [](Float32 sample, Float32 gain) { return sample * gain; });
    return kNoError;
}
