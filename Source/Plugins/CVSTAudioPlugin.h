// A VST 2 effect as an audio plug-in: loaded from its bundle through the entry point "main_macho", else
// "VSTPluginMain", else "main", called with the host callback, checked ('VstP'), and driven through its
// dispatcher. Audio goes through non-interleaved 32-bit float, stereo or mono at any rate, with one input buffer
// per input channel; the effect processes from those into the caller's blocks. Settings are the current program
// number ("factoryPresetNumber") and every parameter's value ("currentSettings").
//
// The host callback may be called on any thread: the list of loaded effects it searches is locked, and the
// current-ID counter is atomic. Processing runs on the pipeline's thread, settings and editor calls on the main
// thread.
//
// The validator program builds this class again with SONARIUM_VST_VALIDATOR defined: there every pin answers
// "not connected", no automation or settings-changed notification is made, and no formats are kept.

#pragma once

#include "CAudioPlugin.h"
#include "CString.h"
#include "SPluginUIInfo.h"

#include <cstdint>

struct AEffect;
struct CVSTAudioPluginInternals;

namespace Host {
class CBundle;
}

// What the family knows of one bundle; records live to the end of the process and are shared by every plug-in
// made from them.
struct CVSTInfoRecord {
    // The bundle's file name without its extension.
    CString mName;
    // Null when no bundle could be made from the path; owned.
    Host::CBundle* mBundle;
};

class CVSTAudioPlugin : public CAudioPlugin {
public:
    static constexpr SError kCannotLoadBundleError = makeError('VST ', 1);
    static constexpr SError kCannotLoadCFMError = makeError('VST ', 2);
    static constexpr SError kBadMagicError = makeError('VST ', 3);

    // The record is not owned; the bundle is the record's (null: the plug-in cannot load).
    CVSTAudioPlugin(CVSTInfoRecord* record, Host::CBundle* bundle, const CDictionaryX& settings);
    // Sends close once when the effect was loaded and nothing closed it, and leaves the list of loaded effects.
    ~CVSTAudioPlugin() override;

    OSType getFamilyID() const override { return 'VST '; }
    CString getName() const override;
    CImageX getFamilyIcon() const override;
    void reset() override;
    bool isAvailable() const override { return true; }
    CPlugin* createNewInstance() const override;
    SError loadInstance() override;
    CDictionaryX retrieveSettings() override;
    SError installSettings(const CDictionaryX& settings) override;
    SError openEditor(SPluginUIInfo& info) override;
    void closeEditor(SPluginUIInfo& info, bool keepChanges) override;
    // The generic interface edits every effect, with or without an editor of its own.
    bool hasEditor() const override { return sOpenEditorProc != nullptr; }

    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    Float32 getMaximumSampleRate() const override { return 192000.0f; }
    CTimeInfo getTailTime() const override;
    SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                   CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context) override;

    // For the generic settings interface; all but dispatch need a loaded effect.
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer, Float32 option);
    // Counts an effect answers: none when negative, at most kMaximumCount, so that settings stay of a sane size.
    static constexpr SInt32 kMaximumCount = 100000;
    SInt32 getNumPrograms() const;
    SInt32 getProgram();
    void setProgram(SInt32 index);
    // "Program " and the index when the effect gives no name.
    CString getProgramName(SInt32 index);
    SInt32 getNumParameters() const;
    Float32 getParameter(SInt32 index);
    void setParameter(SInt32 index, Float32 value);
    // Around editor calls; bundles here have no resource map, so there is nothing to make current.
    void beginUsingResourceFile() {}
    void endUsingResourceFile() {}
    SInt32 getUniqueID() const;
    SInt32 getVersion() const;
    // 0 before loading; 1000 for an effect answering 0, 2000 for one answering 2.
    SInt32 getVSTVersion() const;
    // The effect draws an editor of its own (flags bit 0).
    bool hasOwnEditor() const;
    // "VST Plugin: Name v2400 (VST v2.4)".
    CString getDescription() const;
#ifndef SONARIUM_VST_VALIDATOR
    // Copies of the formats of the first processing call after a reset.
    const CAudioTrackMediaInfo& getInputFormat() const;
    const CAudioTrackMediaInfo& getOutputFormat() const;
#endif

    // The check the validator program runs on a path: a shared object or a bundle folder that loads, has the
    // right magic and at least one input. Its steps and the reason of a failure go to the log.
    static bool validate(const CString& path);
    // What validate accepts as a bundle: a shared object ("Name.so") or a bundle folder.
    static bool isBundlePath(const CString& path);

    // Filled by the interface; empty until then.
    static inline void (*sOpenEditorProc)(SPluginUIInfo& info, CVSTAudioPlugin& plugin) = nullptr;
    static inline void (*sCloseEditorProc)(SPluginUIInfo& info, CVSTAudioPlugin& plugin, bool keepChanges) = nullptr;
    static inline void (*sSettingsChangedProc)(CVSTAudioPlugin& plugin) = nullptr;
    // An open editor of the effect's own asks for another size; true when its window took it. Any thread.
    static inline bool (*sResizeEditorProc)(CVSTAudioPlugin& plugin, SInt32 width, SInt32 height) = nullptr;
    // Set by the application at launch: its name and version (the product string effects may ask for), and the
    // validator program's path (empty: every validation fails).
    static inline CString sProductString;
    static inline CString sValidatorPath;

private:
    CVSTAudioPluginInternals* mInternals;
};
