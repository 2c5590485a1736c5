// The stand-in for a plug-in that is not installed, not usable or disabled: it keeps the family, the name and the
// settings it was made with and answers them, so a stored chain keeps its length, order, names and settings when
// it is written again. It processes nothing ('Core' '!imp') and has no formats or editor.

#pragma once

#include "CAudioPlugin.h"

struct CNotFoundAudioPluginInternals;

class CNotFoundAudioPlugin : public CAudioPlugin {
public:
    CNotFoundAudioPlugin(OSType familyType, const CString& name, const CDictionaryX& settings);
    ~CNotFoundAudioPlugin() override;

    OSType getFamilyID() const override;
    CString getName() const override;
    CImageX getFamilyIcon() const override;
    void reset() override {}
    bool isAvailable() const override { return false; }
    CPlugin* createNewInstance() const override;
    SError loadInstance() override { return kNoError; }
    // The settings it was made with: a missing plug-in's settings must survive a save.
    CDictionaryX retrieveSettings() override;
    SError installSettings(const CDictionaryX& settings) override;
    SError openEditor(SPluginUIInfo& info) override;
    void closeEditor(SPluginUIInfo&, bool) override {}

    bool canProcess() const override { return false; }
    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>&) override {}
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>&) override {}
    Float32 getMaximumSampleRate() const override { return 0.0f; }
    SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                   CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context) override;

private:
    CNotFoundAudioPluginInternals* mInternals;
};
