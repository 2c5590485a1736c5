// The base of every hosted plug-in: it keeps the plug-in's settings, knows whether the plug-in's code is loaded,
// and brackets the editor. Everything that touches the plug-in's code is left to the families' subclasses.
//
// Editing: beginEditing opens the plug-in once, installs the stored settings once and remembers the running
// state; endEditing either adopts the running state or installs the remembered one again.

#pragma once

#include "SError.h"

class CDictionaryX;
class CImageX;
class CPluginPreset;
class CString;
template <typename T> class TPtrArray;
struct CPluginInternals;
// Filled by the interface for the editors; the base only hands it on.
struct SPluginUIInfo;

class CPlugin {
public:
    explicit CPlugin(const CDictionaryX& settings);
    virtual ~CPlugin();
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    // 'AuUn' Audio Units, 'VST ' VST, 'QuFe' built-in plug-ins.
    virtual OSType getFamilyID() const = 0;
    virtual CString getName() const = 0;
    virtual CImageX getFamilyIcon() const = 0;
    // The plug-in registry's kind number.
    virtual UInt32 getKind() const;
    // A new, unopened plug-in with a copy of the stored settings; the caller owns it.
    virtual CPlugin* duplicate() const;
    virtual void reset() = 0;
    // False only for a plug-in that was not found.
    virtual bool isAvailable() const = 0;
    // Whether the interface can edit its settings: false for a plug-in that was not found, and in families that
    // keep an open-editor procedure, while the interface has not installed it.
    virtual bool hasEditor() const;
    // The caller owns the presets.
    virtual TPtrArray<CPluginPreset*> getFactoryPresets();
    virtual TPtrArray<CPluginPreset*> loadPresetsFromFilesystem();
    // 'Core' 'Parm' for families that keep no preset files.
    virtual SError savePresetToFilesystem(const CPluginPreset& preset);
    virtual CPlugin* createNewInstance() const = 0;
    virtual SError loadInstance() = 0;
    virtual CDictionaryX retrieveSettings() = 0;
    virtual SError installSettings(const CDictionaryX& settings) = 0;
    virtual SError openEditor(SPluginUIInfo& info) = 0;
    virtual void closeEditor(SPluginUIInfo& info, bool keepChanges) = 0;

    // The running plug-in's state once the stored settings are in it, else the stored settings.
    CDictionaryX getSettings();
    // Installed at once into an open plug-in, otherwise when it is first edited.
    SError setSettings(const CDictionaryX& settings);
    // Loads the code the first time only.
    SError open();
    SError installSettingsIfNeeded();
    // Where a plug-in opens itself (formats, tail, processing, editing): a pipeline's copy of a plug-in has nobody
    // else to give it the settings it was made with.
    SError openWithSettings();
    SError beginEditing(SPluginUIInfo& info);
    SError endEditing(SPluginUIInfo& info, bool keepChanges);

    // The key under which families keep the running plug-in's state inside its settings.
    static const CString& getCurrentSettingsKey();

private:
    CPluginInternals* mInternals;
};
