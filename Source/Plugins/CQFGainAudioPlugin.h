// The built-in gain plug-in: multiplies every sample of channel i by the master gain, or by the i-th channel's gain
// (1.0 without an entry). Samples are not limited. It works on non-interleaved 32-bit float audio, any rate and
// channel map, and accepts exactly the format last given as its output.
//
// Settings: "useMaster" (true), "masterGain" (1.0) and "channelArray" (Float32 gains, written only when there are
// any). The default settings have two channels of 1.0; settings read from a dictionary add none.

#pragma once

#include "CArray.h"
#include "CQFAudioPlugin.h"

struct CQFGainAudioPluginChannelInfo {
    Float32 mGain = 1.0f;
};

struct CQFGainAudioPluginSettings {
    CQFGainAudioPluginSettings();
    explicit CQFGainAudioPluginSettings(const CDictionaryX& dictionary);
    CQFGainAudioPluginSettings(const CQFGainAudioPluginSettings& other);
    CQFGainAudioPluginSettings& operator=(const CQFGainAudioPluginSettings& other);

    CDictionaryX getAsDictionary() const;

    bool mUseMasterGain;
    CQFGainAudioPluginChannelInfo mMasterInfo;
    TPtrArray<CQFGainAudioPluginChannelInfo*> mChannelInfos;
};

class CQFGainAudioPlugin : public TQFAudioPlugin<CQFGainAudioPlugin, CQFGainAudioPluginSettings> {
public:
    static constexpr const char* kName = "Gain";

    explicit CQFGainAudioPlugin(const CDictionaryX& settings) : TQFAudioPlugin(settings, false) {}
    explicit CQFGainAudioPlugin(const CQFGainAudioPluginSettings& settings) : TQFAudioPlugin(settings, false) {}

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;
};
