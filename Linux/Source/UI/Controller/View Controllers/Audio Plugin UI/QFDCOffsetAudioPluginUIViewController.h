// The DC-offset plug-in's interface: an offset added to every sample, shown on a slider (-1.0 to +1.0) and with
// two decimals, for all channels or for each channel (see TQFChannelValueAudioPluginUI.h). Nib and strings unit
// "QFDCOffsetAudioPluginUI".

#pragma once

#include "TQFChannelValueAudioPluginUI.h"

#include "CQFDCOffsetAudioPlugin.h"

struct SQFDCOffsetAudioPluginUITraits {
    using TPlugin = CQFDCOffsetAudioPlugin;
    using TSettings = CQFDCOffsetAudioPluginSettings;
    using TChannelInfo = CQFDCOffsetAudioPluginChannelInfo;

    static constexpr const char* kUnit = "QFDCOffsetAudioPluginUI";
    static constexpr Float32 kAddedChannelValue = 0.0F;

    static bool& useMaster(TSettings& settings) { return settings.mUseMasterOffset; }
    static Float32& value(TChannelInfo& channelInfo) { return channelInfo.mOffset; }
    static const SQFChannelValueFormat& format();
};

extern template class TQFChannelValueAudioPluginUIChannelView<SQFDCOffsetAudioPluginUITraits>;
extern template class TQFChannelValueAudioPluginUIViewController<SQFDCOffsetAudioPluginUITraits>;

using QFDCOffsetAudioPluginUIChannelView = TQFChannelValueAudioPluginUIChannelView<SQFDCOffsetAudioPluginUITraits>;
using QFDCOffsetAudioPluginUIViewController =
        TQFChannelValueAudioPluginUIViewController<SQFDCOffsetAudioPluginUITraits>;
