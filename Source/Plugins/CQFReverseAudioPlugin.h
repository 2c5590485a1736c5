// The built-in reverse plug-in, made by the edit code and never listed: it pulls nothing and reverses, in place,
// the order of the samples of every buffer it is given (non-interleaved, a buffer's length its frame count); the
// caller fills the blocks and orders them. No settings and no editor.

#pragma once

#include "CQFAudioPlugin.h"

class CQFReverseAudioPlugin : public CQFAudioPlugin {
public:
    CQFReverseAudioPlugin();

    CString getName() const override;
    bool isAvailable() const override { return false; }
    CPlugin* createNewInstance() const override;
    CDictionaryX retrieveSettings() override;
    SError installSettings(const CDictionaryX&) override { return kNoError; }
    SError openEditor(SPluginUIInfo&) override { return kNoError; }
    void closeEditor(SPluginUIInfo&, bool) override {}

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                   ReadProc readProc, void* context) override;
};
