// The built-in gain plug-in: multiplies every sample of channel i by the master gain, or by the i-th channel's gain
// (1.0 without an entry). Samples are not limited. It works on non-interleaved 32-bit float audio, any rate and
// channel map, and accepts exactly the format last given as its output.
//
// Settings: "useMaster" (true), "masterGain" (1.0) and "channelArray" (Float32 gains, written only when there are
// any). The default settings have two channels of 1.0; settings read from a dictionary add none.

#pragma once

#include "CAudioPlugin.h"
#include "CArray.h"

struct CQFGainAudioPluginInternals;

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

class CQFGainAudioPlugin : public CAudioPlugin {
public:
    explicit CQFGainAudioPlugin(const CDictionaryX& settings);
    explicit CQFGainAudioPlugin(const CQFGainAudioPluginSettings& settings);
    ~CQFGainAudioPlugin() override;

    void setSettings(const CQFGainAudioPluginSettings& settings);

    OSType getFamilyID() const override { return 'QuFe'; }
    CString getName() const override;
    CImageX getFamilyIcon() const override;
    void reset() override {}
    bool isAvailable() const override { return true; }
    CPlugin* createNewInstance() const override;
    SError loadInstance() override { return kNoError; }
    CDictionaryX retrieveSettings() override;
    SError installSettings(const CDictionaryX& settings) override;
    SError openEditor(SPluginUIInfo& info) override;
    void closeEditor(SPluginUIInfo& info, bool keepChanges) override;

    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    Float32 getMaximumSampleRate() const override { return 192000.0f; }
    void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format) override;
    SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                   CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context) override;

    // Filled by the interface; empty until then.
    static void (*sOpenEditorProc)(SPluginUIInfo& info, CQFGainAudioPlugin& plugin);
    static void (*sCloseEditorProc)(SPluginUIInfo& info, CQFGainAudioPlugin& plugin, bool keepChanges);
    static void (*sSettingsChangedProc)(CQFGainAudioPlugin& plugin);

private:
    CQFGainAudioPluginInternals* mInternals;
};
