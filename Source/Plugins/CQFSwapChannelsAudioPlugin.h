// The built-in swap-channels plug-in: exchanges the samples of two channels, for as many frames as the first
// buffer holds, when they differ and both exist; otherwise the block passes unchanged. Non-interleaved 32-bit
// float audio.
//
// Settings: "channel1" (UInt16, 0), "channel2" (UInt16, 1), "channelCount" (UInt16, 2; for the interface).

#pragma once

#include "CQFAudioPlugin.h"

struct CQFSwapChannelsAudioPluginSettings {
    CQFSwapChannelsAudioPluginSettings() = default;
    explicit CQFSwapChannelsAudioPluginSettings(const CDictionaryX& dictionary);

    CDictionaryX getAsDictionary() const;

    UInt16 mChannel1 = 0;
    UInt16 mChannel2 = 1;
    UInt16 mChannelCount = 2;
};

class CQFSwapChannelsAudioPlugin :
    public TQFAudioPlugin<CQFSwapChannelsAudioPlugin, CQFSwapChannelsAudioPluginSettings> {
public:
    static constexpr const char* kName = "Swap Channels";

    explicit CQFSwapChannelsAudioPlugin(const CDictionaryX& settings) : TQFAudioPlugin(settings, false) {}
    explicit CQFSwapChannelsAudioPlugin(const CQFSwapChannelsAudioPluginSettings& settings) :
        TQFAudioPlugin(settings, false)
    {
    }

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;
};
