// Named processing settings. All presets live in one list, loaded from the preference
// "DBMediaObjectConvertSettingsPresets" (one settings dictionary plus "name" per preset) on first use and stored
// again after every create, rename, settings change and removal. The list is sorted by name in the user's locale
// order, lazily, only when an index is asked for after a preset was appended: a renamed preset keeps its index
// until the next one is created. Names need not be unique or non-empty. Main thread only; an index past the list
// is a programming error.

#pragma once

#include "CMediaAssetProcessSettings.h"

class CMediaAssetProcessSettingsPreset : public CMediaAssetProcessSettings {
public:
    CMediaAssetProcessSettingsPreset();
    explicit CMediaAssetProcessSettingsPreset(const CDictionaryX& dictionary);

    const CString& getName() const;
    // Each stores the whole list.
    void setName(const CString& name);
    void setSettings(const CMediaAssetProcessSettings& settings);
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const;

    static UInt32 getPresetCount();
    // Owned by the list.
    static CMediaAssetProcessSettingsPreset* getPresetAtIndex(UInt32 index);
    // The first in the list's current order, or null.
    static CMediaAssetProcessSettingsPreset* findPresetByName(const CString& name);
    // Default settings and an empty name, stored at once.
    static CMediaAssetProcessSettingsPreset* createNewPreset();
    static void removePresetAtIndex(UInt32 index);

private:
    CString mName;
};
