// The one catalogue of plug-ins: the families (Audio Units, VST, the built-ins), each with the plug-ins its init
// procedure found, and per plug-in the user's enabled flag, whether it passed validation, its default settings, a
// shared default instance and the user's presets. Families register during static initialisation; their plug-ins
// arrive with the launch scan, which also restores the stored state and then allows saving it. Nothing
// unregisters. The registry takes no lock: nothing uses it while the scan runs.
//
// Plug-ins are counted by position among the family's usable plug-ins, in the family's order (by name, numeric).
// Whatever cannot be supplied is answered by a CNotFoundAudioPlugin that keeps the family and name asked for. A
// missing family list, family or procedure where one is required is a broken precondition ('Core' 'nil!'), as is
// an index out of range ('Core' 'ASRT'); both take the fatal path under the method's name.

#pragma once

#include "CArray.h"
#include "CDictionaryX.h"
#include "CString.h"

class CAudioPlugin;
class CImageX;
class CPluginPreset;

struct CAudioPluginInfo {
    using FactoryProc = CAudioPlugin* (*)(const CString& name, const CDictionaryX& settings);
    using ValidationProc = bool (*)(const CString& name);

    CAudioPluginInfo(const CString& name, ValidationProc validationProc, FactoryProc factoryProc);
    ~CAudioPluginInfo();
    CAudioPluginInfo(const CAudioPluginInfo&) = delete;
    CAudioPluginInfo& operator=(const CAudioPluginInfo&) = delete;

    bool mIsEnabled = true;
    bool mIsUsable = true;
    bool mIsValidated = false;
    // Made on first request; owned.
    CAudioPlugin* mDefaultInstance = nullptr;
    FactoryProc mFactoryProc;
    ValidationProc mValidationProc;
    CDictionaryX mDefaultSettings;
    CString mName;
    TPtrArray<CPluginPreset*> mPresets;
};

struct CAudioPluginFamilyInfo {
    using InitProc = void (*)();

    UInt32 mFamilyType;
    CString mName;
    // Shared, not owned.
    const CImageX* mImage;
    TPtrArray<CAudioPluginInfo*> mPlugins{true};
    InitProc mInitProc;
    // Its plug-ins' validation procedures may run side by side on threads other than the main one (each vets its
    // plug-in in a process of its own); otherwise the scan calls them one at a time on the main thread.
    bool mValidatesSideBySide = false;
};

// Set by the launch scan when a plug-in newly passed validation.
extern bool gNewAudioPluginValidated;

class CAudioPluginRegistry {
public:
    static void registerAudioPluginFamily(UInt32 familyType, const CString& name, const CImageX* image,
                                          CAudioPluginFamilyInfo::InitProc initProc);
    // Marks a registered family as validating side by side.
    static void setAudioPluginFamilyValidatesSideBySide(UInt32 familyType);
    static void registerAudioPluginInfo(UInt32 familyType, const CString& name,
                                        CAudioPluginInfo::ValidationProc validationProc,
                                        CAudioPluginInfo::FactoryProc factoryProc);

    static UInt32 getAudioPluginFamilyCount();
    static UInt32 getAudioPluginFamilyTypeAtIndex(UInt32 index);
    static CString getAudioPluginFamilyNameAtIndex(UInt32 index);
    static const CImageX* getAudioPluginFamilyImageAtIndex(UInt32 index);
    // The not-found image for a type that is not registered.
    static const CImageX* getAudioPluginFamilyImageForFamilyType(UInt32 familyType);

    // Usable plug-ins.
    static UInt32 getAudioPluginInfoCount(UInt32 familyType);
    // The empty name and false out of range.
    static void getAudioPluginInfoAtIndex(UInt32 familyType, UInt32 index, CString* name, bool* isEnabled);
    // Out of range does nothing; the caller saves.
    static void setAudioPluginInfoAtIndex(UInt32 familyType, UInt32 index, bool isEnabled);
    // Usable and enabled plug-ins.
    static UInt32 getAudioPluginCount(UInt32 familyType);
    // The shared default instance, kept by the registry; null while the factory makes none.
    static CAudioPlugin* getDefaultAudioPluginAtIndex(UInt32 familyType, UInt32 index);
    // New instances, owned by the caller.
    static CAudioPlugin* createAudioPluginInstanceByIndex(UInt32 familyType, UInt32 index);
    // Settings without keys take the plug-in's default settings.
    static CAudioPlugin* createAudioPluginInstance(OSType familyType, const CString& name,
                                                   const CDictionaryX& settings);

    static UInt32 getAudioPluginPresetCount(UInt32 familyType, const CString& name);
    static CPluginPreset* getAudioPluginPresetAtIndex(UInt32 familyType, const CString& name, UInt32 index);
    // Kind 1 is kept by the registry; any other is handed to the plug-in's savePresetToFilesystem, whose result
    // is answered.
    static SError createNewAudioPluginPreset(UInt32 kind, CAudioPlugin& plugin, const CString& presetName);
    static void removeAudioPluginPresetAtIndex(UInt32 familyType, const CString& name, UInt32 index);

    // Writes "audioPluginFactorySettings64"; nothing before the launch scan has finished.
    static void saveAudioPluginInfos();

    // For the launch scan.
    // Null before the first family registers.
    static TPtrArray<CAudioPluginFamilyInfo*>* getAudioPluginFamilies();
    // Families by name (non-literal, localized); a family's plug-ins by name (also case-insensitive, numeric).
    static void sortAudioPluginFamilies();
    static void sortAudioPluginInfos(CAudioPluginFamilyInfo& family);
    // A stored plug-in dictionary: the flags (true only for exactly 1), the default settings and the presets.
    static void readAudioPluginInfo(CAudioPluginInfo& info, const CDictionaryX& dictionary);
    static void setStarted();
};
