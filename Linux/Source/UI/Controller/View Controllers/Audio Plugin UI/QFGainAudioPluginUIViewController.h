// The gain plug-in's interface: a linear gain factor shown on a slider in decibels (-60 to +12) and as decibels and
// as a percentage with one decimal, for all channels or for each channel (see TQFChannelValueAudioPluginUI.h).
// Nib and strings unit "QFGainAudioPluginUI".

#pragma once

#include "TQFChannelValueAudioPluginUI.h"

#include "CQFGainAudioPlugin.h"

struct SQFGainAudioPluginUITraits {
    using TPlugin = CQFGainAudioPlugin;
    using TSettings = CQFGainAudioPluginSettings;
    using TChannelInfo = CQFGainAudioPluginChannelInfo;

    static constexpr const char* kUnit = "QFGainAudioPluginUI";
    static constexpr Float32 kAddedChannelValue = 1.0F;

    static bool& useMaster(TSettings& settings) { return settings.mUseMasterGain; }
    static Float32& value(TChannelInfo& channelInfo) { return channelInfo.mGain; }
    static const SQFChannelValueFormat& format();
};

extern template class TQFChannelValueAudioPluginUIChannelView<SQFGainAudioPluginUITraits>;
extern template class TQFChannelValueAudioPluginUIViewController<SQFGainAudioPluginUITraits>;

using QFGainAudioPluginUIChannelView = TQFChannelValueAudioPluginUIChannelView<SQFGainAudioPluginUITraits>;
using QFGainAudioPluginUIViewController = TQFChannelValueAudioPluginUIViewController<SQFGainAudioPluginUITraits>;
