// A named set of settings of one plug-in: built in, kept by the plug-in registry (from its dictionary form), or a
// preset file found under a top folder, with the family's procedure that writes it. The kind is the family's.

#pragma once

#include "CDictionaryX.h"
#include "CString.h"

class CFileX;
class CFolderX;
struct CPluginPresetInternals;

class CPluginPreset {
public:
    using WriteProc = SError (*)(const CPluginPreset& preset);

    // Takes the "settings" and "name" entries, empty when missing.
    CPluginPreset(UInt32 kind, const CDictionaryX& presetDictionary);
    // Empty settings and name until the family reads the file.
    CPluginPreset(UInt32 kind, const CFileX& file, const CFolderX& topFolder, WriteProc writeProc);
    ~CPluginPreset();
    CPluginPreset(const CPluginPreset&) = delete;
    CPluginPreset& operator=(const CPluginPreset&) = delete;

    // The registry's form: "settings" and "name".
    CDictionaryX getDictionary() const;
    bool hasFile() const;
    // Only for presets with a file.
    CFileX getFile() const;
    CFolderX getTopFolder() const;
    UInt32 getKind() const;
    // Only for presets with a file and a write procedure; gives the procedure's result.
    SError writeToFile() const;

    CDictionaryX mSettings;
    // What the family shows for the preset; empty unless the family sets it.
    CString mDisplayName;
    CString mName;

private:
    CPluginPresetInternals* mInternals;
};
