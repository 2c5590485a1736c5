// The effect components of this platform (Host::CAudioComponent: the LV2 plug-ins of LV2_PATH) as the plug-in
// family 'AuUn', "Audio Units". The family's init procedure registers every effect and music effect by its name
// ("author: plug-in name"); the factory makes a plug-in of the first component of that name.
//
// A plug-in instantiates its unit when it is opened, sets up rendering (stream formats at the input's rate, the
// unit's initialisation, the render callback) on its first pull after a reset, and pulls its input in blocks of
// the unit's maximum frames per slice, rendering what it holds before it pulls again. Settings are the unit's
// ClassInfo under "currentSettings", or a factory preset number under "factoryPreset". Preset files (".aupreset",
// binary or XML property lists) live in the user's and the system's Audio/Presets folders under the manufacturer
// and the plug-in name, each made a valid single name so that no component or preset name reaches outside them.
//
// Failures of the platform are 'OSSt' + the unit's status; set-up failures of rendering go to sReportErrorProc
// (logged while it is not set), the others to the log. Broken preconditions take the fatal path.

#pragma once

#include "CAudioPlugin.h"
#include "CString.h"
#include "SPluginUIInfo.h"

#include <vector>

namespace Host {
class CAudioComponent;
class CAudioUnit;
struct SAudioChannelInfo;
}

struct CAUAudioPluginInternals;

class CAUAudioPlugin : public CAudioPlugin {
public:
    struct SErrorReport {
        CAUAudioPlugin& mPlugin;
        CString mMessage;
    };

    CAUAudioPlugin(const Host::CAudioComponent& component, const CString& name, const CDictionaryX& settings);
    ~CAUAudioPlugin() override;

    // The open plug-in's unit, null before loadInstance.
    Host::CAudioUnit* getAudioUnit() const;

    OSType getFamilyID() const override { return 'AuUn'; }
    CString getName() const override;
    CImageX getFamilyIcon() const override;
    UInt32 getKind() const override { return 6; }
    void reset() override;
    bool isAvailable() const override { return true; }
    TPtrArray<CPluginPreset*> getFactoryPresets() override;
    TPtrArray<CPluginPreset*> loadPresetsFromFilesystem() override;
    SError savePresetToFilesystem(const CPluginPreset& preset) override;
    CPlugin* createNewInstance() const override;
    SError loadInstance() override;
    CDictionaryX retrieveSettings() override;
    SError installSettings(const CDictionaryX& settings) override;
    SError openEditor(SPluginUIInfo& info) override;
    void closeEditor(SPluginUIInfo& info, bool keepChanges) override;
    bool hasEditor() const override { return sOpenEditorProc != nullptr; }

    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    Float32 getMaximumSampleRate() const override { return 192000.0f; }
    CTimeInfo getTailTime() const override;
    void setAudioTrackInFormat(const CAudioTrackMediaInfo& format) override;
    void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format) override;
    SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                   CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context) override;

    // The channel-map codes of the output formats that a unit's channel infos offer, in order (0xFFFF: any).
    static std::vector<UInt16> getOutChannelMaps(const std::vector<Host::SAudioChannelInfo>& infos);
    // Those of the input formats for an output of that many channels.
    static std::vector<UInt16> getInChannelMaps(const std::vector<Host::SAudioChannelInfo>& infos,
                                                UInt16 outChannels);

    // Filled by the interface; empty until then.
    static inline SError (*sOpenEditorProc)(SPluginUIInfo& info, CAUAudioPlugin& plugin) = nullptr;
    static inline void (*sCloseEditorProc)(SPluginUIInfo& info, CAUAudioPlugin& plugin, bool keepChanges) = nullptr;
    static inline void (*sReportErrorProc)(const SErrorReport& report) = nullptr;
    // After installSettings stored new settings, on the thread that installed them (any thread).
    static inline void (*sSettingsChangedProc)(CAUAudioPlugin& plugin) = nullptr;

private:
    CAUAudioPluginInternals* mInternals;
};
