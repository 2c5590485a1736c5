/*
 * Adds a constant to each sample and converts the settings between their typed and dictionary
 * forms. A block is first pulled from the source into the caller's buffers, then changed in place
 * with a copy of the settings taken after the pull. Both constructors fill in missing channel
 * entries through withChannels; settings stored later by setSettings or installSettings are taken
 * as they come, so processing must cope with an empty channel list.
 */
#include "CQFDCOffsetAudioPlugin.h"

#include "CQFSettingsValues.h"

namespace {

// These keys are part of the stored form: with another spelling, saved settings would fall back to
// the defaults.
const CString kUseMasterKey("useMaster");
const CString kMasterOffsetKey("masterOffset");

} // namespace

CQFDCOffsetAudioPluginSettings::CQFDCOffsetAudioPluginSettings() : mUseMasterOffset(true), mChannelInfos(true) {}

CQFDCOffsetAudioPluginSettings::CQFDCOffsetAudioPluginSettings(const CDictionaryX& dictionary)
        : mUseMasterOffset(dictionary.getBool(kUseMasterKey, true)), mChannelInfos(true)
{
    mMasterInfo.mOffset = dictionary.getFloat32(kMasterOffsetKey, 0.0f);
    for (Float32 offset : CQFSettingsValues::read(dictionary))
        mChannelInfos.add(new CQFDCOffsetAudioPluginChannelInfo{offset});
}

// The members are set up before the assignment because operator= empties the channel array, which
// must already exist.
CQFDCOffsetAudioPluginSettings::CQFDCOffsetAudioPluginSettings(const CQFDCOffsetAudioPluginSettings& other)
        : mUseMasterOffset(true), mChannelInfos(true)
{
    *this = other;
}

CQFDCOffsetAudioPluginSettings& CQFDCOffsetAudioPluginSettings::operator=(const CQFDCOffsetAudioPluginSettings& other)
{
    // Without this test, a self-assignment would empty the array before its entries were copied.
    if (this == &other)
        return *this;

    mUseMasterOffset = other.mUseMasterOffset;
    mMasterInfo = other.mMasterInfo;
    mChannelInfos.removeAll();
    // Each entry is cloned, so two settings share no pointers and a copy stays valid when the
    // original is replaced on another thread.
    for (CQFDCOffsetAudioPluginChannelInfo* info : other.mChannelInfos)
        mChannelInfos.add(new CQFDCOffsetAudioPluginChannelInfo(*info));
    return *this;
}

CDictionaryX CQFDCOffsetAudioPluginSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(kUseMasterKey, mUseMasterOffset);
    dictionary.setFloat32(kMasterOffsetKey, mMasterInfo.mOffset);
    std::vector<Float32> offsets;
    for (CQFDCOffsetAudioPluginChannelInfo* info : mChannelInfos)
        offsets.push_back(info->mOffset);
    CQFSettingsValues::write(dictionary, offsets);
    return dictionary;
}

CQFDCOffsetAudioPluginSettings CQFDCOffsetAudioPluginSettings::withChannels() const
{
    CQFDCOffsetAudioPluginSettings settings(*this);
    // Only an empty list is filled: a single stored offset stays single, and channel 1 then gets
    // 0.0.
    if (settings.mChannelInfos.getCount() == 0) {
        settings.mChannelInfos.add(new CQFDCOffsetAudioPluginChannelInfo);
        settings.mChannelInfos.add(new CQFDCOffsetAudioPluginChannelInfo);
    }
    return settings;
}

CQFDCOffsetAudioPlugin::CQFDCOffsetAudioPlugin(const CDictionaryX& settings) :
    CQFDCOffsetAudioPlugin(CQFDCOffsetAudioPluginSettings(settings))
{
}

CQFDCOffsetAudioPlugin::CQFDCOffsetAudioPlugin(const CQFDCOffsetAudioPluginSettings& settings) :
    TQFAudioPlugin(settings.withChannels(), false)
{
}

SError CQFDCOffsetAudioPlugin::process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                       ReadProc readProc, void* context)
{
    // The end of the stream also comes back as an error, so the buffers are left alone then.
    SError error = readProc(context, buffers, request, info);
    if (error != kNoError)
        return error;

    // The reference keeps the returned copy alive until the end of the method, so the whole block
    // uses one set of values.
    const CQFDCOffsetAudioPluginSettings& settings = getPluginSettings();
    // With the master off and offsets 0.1 and -0.2, a sample of 0.95 on channel 0 becomes 1.05,
    // and channel 2 is unchanged.
    CQFSettingsValues::apply(buffers, [&](UInt32 channel) {
        if (settings.mUseMasterOffset)
            return settings.mMasterInfo.mOffset;
        return (channel < settings.mChannelInfos.getCount()) ? settings.mChannelInfos[channel]->mOffset : 0.0f;
    }, [](Float32 sample, Float32 offset) { return sample + offset; });
    return kNoError;
}
