// The built-in DC offset plug-in: adds the master offset, or the i-th channel's offset (0.0 without an entry), to
// every sample of channel i, without limiting. Non-interleaved 32-bit float audio.
//
// Settings: "useMaster" (true), "masterOffset" (0.0) and "channelArray" (Float32 offsets, written only when there
// are any). A plug-in made with no channel offsets gets two of 0.0. It offers an editor only while the
// interface's open procedure is installed.

#pragma once

#include "CArray.h"
#include "CQFAudioPlugin.h"

struct CQFDCOffsetAudioPluginChannelInfo {
    Float32 mOffset = 0.0f;
};

struct CQFDCOffsetAudioPluginSettings {
    CQFDCOffsetAudioPluginSettings();
    explicit CQFDCOffsetAudioPluginSettings(const CDictionaryX& dictionary);
    CQFDCOffsetAudioPluginSettings(const CQFDCOffsetAudioPluginSettings& other);
    CQFDCOffsetAudioPluginSettings& operator=(const CQFDCOffsetAudioPluginSettings& other);

    CDictionaryX getAsDictionary() const;
    // Two channel offsets of 0.0 when there are none.
    CQFDCOffsetAudioPluginSettings withChannels() const;

    bool mUseMasterOffset;
    CQFDCOffsetAudioPluginChannelInfo mMasterInfo;
    TPtrArray<CQFDCOffsetAudioPluginChannelInfo*> mChannelInfos;
};

class CQFDCOffsetAudioPlugin : public TQFAudioPlugin<CQFDCOffsetAudioPlugin, CQFDCOffsetAudioPluginSettings> {
public:
    static constexpr const char* kName = "DC Offset";

    explicit CQFDCOffsetAudioPlugin(const CDictionaryX& settings);
    explicit CQFDCOffsetAudioPlugin(const CQFDCOffsetAudioPluginSettings& settings);

    bool isAvailable() const override { return sOpenEditorProc != nullptr; }

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;
};
