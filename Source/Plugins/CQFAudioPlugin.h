// The frame that every built-in plug-in shares: the family 'QuFe' and its image, 192000.0 as the highest rate,
// 32-bit float output at any rate and channel map (interleaved or not, per class) and, as its only input, a copy
// of the format last chosen for its output. TQFAudioPlugin adds the typed settings, their dictionary form, the
// copy by settings, and the three class-wide editor slots that the interface fills (empty until then). The typed
// settings may be replaced from the main thread while another thread processes: reads and writes are copies.
//
// readAndProcessAudioData checks the preconditions of every member, a read procedure and equal channel counts on
// both sides (a broken one takes the fatal path), and then runs the member's processing.

#pragma once

#include "CAudioPlugin.h"
#include "CDictionaryX.h"
#include "CString.h"
#include "SPluginUIInfo.h"

#include <mutex>

struct CQFAudioPluginInternals;

class CQFAudioPlugin : public CAudioPlugin {
public:
    CQFAudioPlugin(const CDictionaryX& settings, bool interleavedOutput);
    ~CQFAudioPlugin() override;

    OSType getFamilyID() const override { return 'QuFe'; }
    CImageX getFamilyIcon() const override;
    void reset() override {}
    bool isAvailable() const override { return true; }
    SError loadInstance() override { return kNoError; }

    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    Float32 getMaximumSampleRate() const override { return 192000.0f; }
    void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format) override;
    SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                   CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context) final;

protected:
    // The format kept from setAudioTrackOutFormat.
    const CAudioTrackMediaInfo& getKeptFormat() const;
    // The member's processing, its preconditions checked.
    virtual SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                           ReadProc readProc, void* context) = 0;

private:
    CQFAudioPluginInternals* mInternals;
};

template <typename TPlugin, typename TSettings> class TQFAudioPlugin : public CQFAudioPlugin {
public:
    TQFAudioPlugin(const CDictionaryX& settings, bool interleavedOutput) :
        CQFAudioPlugin(settings, interleavedOutput), mSettings(settings)
    {
    }
    TQFAudioPlugin(const TSettings& settings, bool interleavedOutput) :
        CQFAudioPlugin(settings.getAsDictionary(), interleavedOutput), mSettings(settings)
    {
    }

    using CPlugin::setSettings;
    void setSettings(const TSettings& settings) { storeSettings(settings); }
    // A copy: a preview processes on the player's reader thread while the window hands the plug-in new settings,
    // so each block works on the settings as they were at its start.
    TSettings getPluginSettings() const
    {
        std::lock_guard lock(mSettingsLock);
        return mSettings;
    }

    CString getName() const override { return CString(TPlugin::kName); }
    CPlugin* createNewInstance() const override { return new TPlugin(getPluginSettings()); }
    CDictionaryX retrieveSettings() override { return getPluginSettings().getAsDictionary(); }
    SError installSettings(const CDictionaryX& settings) override
    {
        storeSettings(TSettings(settings));
        if (sSettingsChangedProc != nullptr)
            sSettingsChangedProc(static_cast<TPlugin&>(*this));
        return kNoError;
    }
    SError openEditor(SPluginUIInfo& info) override
    {
        if (sOpenEditorProc != nullptr)
            sOpenEditorProc(info, static_cast<TPlugin&>(*this));
        return kNoError;
    }
    void closeEditor(SPluginUIInfo& info, bool keepChanges) override
    {
        if (sCloseEditorProc != nullptr)
            sCloseEditorProc(info, static_cast<TPlugin&>(*this), keepChanges);
    }
    bool hasEditor() const override { return sOpenEditorProc != nullptr; }

    // Filled by the interface; empty until then.
    static inline void (*sOpenEditorProc)(SPluginUIInfo& info, TPlugin& plugin) = nullptr;
    static inline void (*sCloseEditorProc)(SPluginUIInfo& info, TPlugin& plugin, bool keepChanges) = nullptr;
    static inline void (*sSettingsChangedProc)(TPlugin& plugin) = nullptr;

protected:
    // Where setSettings and installSettings store new settings; members with running state extend it.
    // Held only for the copy in or out, never while processing.
    virtual void storeSettings(const TSettings& settings)
    {
        std::lock_guard lock(mSettingsLock);
        mSettings = settings;
    }

private:
    mutable std::mutex mSettingsLock;
    TSettings mSettings;
};
