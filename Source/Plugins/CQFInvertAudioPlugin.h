// The built-in invert plug-in: flips the sign of every sample of channel i when bit i of the channel bitmap is set
// (0.0 becomes -0.0); channels from the 65th on pass unchanged. Non-interleaved 32-bit float audio.
//
// Settings: "channelCount" (UInt16, 2; kept for the interface only) and "channelBitmap" (UInt64, 3).

#pragma once

#include "CQFAudioPlugin.h"

struct CQFInvertAudioPluginSettings {
    CQFInvertAudioPluginSettings() = default;
    explicit CQFInvertAudioPluginSettings(const CDictionaryX& dictionary);

    CDictionaryX getAsDictionary() const;

    UInt16 mChannelCount = 2;
    UInt64 mChannelBitmap = 3;
};

class CQFInvertAudioPlugin : public TQFAudioPlugin<CQFInvertAudioPlugin, CQFInvertAudioPluginSettings> {
public:
    static constexpr const char* kName = "Invert";

    explicit CQFInvertAudioPlugin(const CDictionaryX& settings) : TQFAudioPlugin(settings, false) {}
    explicit CQFInvertAudioPlugin(const CQFInvertAudioPluginSettings& settings) : TQFAudioPlugin(settings, false) {}

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;
};
