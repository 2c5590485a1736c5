/*
 * Holds the process-wide list of plug-in families, each with its plug-ins, and answers queries,
 * creates instances and manages presets from it. A family must be registered before its plug-ins,
 * since nearly everything starts by finding the family by type. Indexes count through a filter,
 * either the usable plug-ins or the usable and enabled ones, and not through raw array positions.
 * Broken preconditions end in a fatal error, while creation by name falls back to a placeholder
 * plug-in. Enabled state, default settings and registry presets go to the preferences as
 * dictionaries and come back through readAudioPluginInfo.
 */
#include "CAudioPluginRegistry.h"

#include "CArrayX.h"
#include "CAudioPlugin.h"
#include "CAudioPluginFamilyImages.h"
#include "CLogServices.h"
#include "CNotFoundAudioPlugin.h"
#include "CPluginPreset.h"
#include "CPreferences.h"
#include "XPreferences.h"

bool gNewAudioPluginValidated = false;

namespace {

const SPref kSettingsPref("audioPluginFactorySettings64");
const CString kFamilyTypeKey("familyType");
const CString kPluginArrayKey("pluginArray");
const CString kNameKey("name");
const CString kIsEnabledKey("isEnabled");
const CString kIsUsableKey("isUsable");
const CString kIsValidatedKey("isValidated");
const CString kDefaultSettingsKey("defaultSettings");
const CString kPresetArrayKey("presetArray");
// Also the comparison used to look a plug-in up by name, whereas kPluginOrder only arranges the
// list.
constexpr UInt32 kFamilyOrder = CString::kCompareDefault;
constexpr UInt32 kPluginOrder = CString::kCompareSortByName;
// Presets of this kind are kept in the plug-in's info and saved with the preferences; other kinds
// are handed to the plug-in to write out.
constexpr UInt32 kRegistryPresetKind = 1;

// Null until the first family is registered, which creates the list.
TPtrArray<CAudioPluginFamilyInfo*>* sAudioPluginFamilies = nullptr;
// Holds back saveAudioPluginInfos until setStarted, so that an earlier save cannot replace the
// stored settings.
bool sAudioPluginRegistryStarted = false;

// Must not return: callers use the pointer or index right after their check. The method name is
// that of the public entry point, passed down through the helpers.
[[noreturn]] void sFail(SError error, const char* method, UInt32 line)
{
    CLogServices::logFatalError(error, __FILE__, method, line);
}

TPtrArray<CAudioPluginFamilyInfo*>& sGetFamilies(const char* method)
{
    if (sAudioPluginFamilies == nullptr)
        sFail(kNilValueError, method, __LINE__);
    return *sAudioPluginFamilies;
}

// Returns the first family of that type in list order, or null. An unknown type is left to the
// caller, but having no list at all is fatal.
CAudioPluginFamilyInfo* sGetAudioPluginFamily(UInt32 familyType, const char* method)
{
    for (CAudioPluginFamilyInfo* family : sGetFamilies(method))
        if (family->mFamilyType == familyType)
            return family;
    return nullptr;
}

CAudioPluginFamilyInfo& sGetRequiredFamily(UInt32 familyType, const char* method)
{
    CAudioPluginFamilyInfo* family = sGetAudioPluginFamily(familyType, method);
    if (family == nullptr)
        sFail(kNilValueError, method, __LINE__);
    return *family;
}

CAudioPluginFamilyInfo& sGetFamilyAtIndex(UInt32 index, const char* method)
{
    TPtrArray<CAudioPluginFamilyInfo*>& families = sGetFamilies(method);
    if (index >= families.getCount())
        sFail(kAssertFailedError, method, __LINE__);
    return *families[index];
}

// The index-th plug-in among those usable (and enabled, when asked); null out of range.
CAudioPluginInfo* sGetInfoAtIndex(const CAudioPluginFamilyInfo& family, UInt32 index, bool enabledOnly)
{
    // The countdown stands last in the condition, so only plug-ins that pass the filter use up the
    // index. With A enabled, B disabled, C unusable and D enabled, index 1 gives D when only
    // enabled ones are asked for and B otherwise.
    for (CAudioPluginInfo* info : family.mPlugins)
        if (info->mIsUsable && (info->mIsEnabled || !enabledOnly) && (index-- == 0))
            return info;
    return nullptr;
}

// Applies the same filter as sGetInfoAtIndex, so 0 to count - 1 are exactly the indexes that find
// a plug-in. The two conditions must change together.
UInt32 sCountInfos(const CAudioPluginFamilyInfo& family, bool enabledOnly)
{
    UInt32 count = 0;
    for (CAudioPluginInfo* info : family.mPlugins)
        count += (info->mIsUsable && (info->mIsEnabled || !enabledOnly)) ? 1 : 0;
    return count;
}

CAudioPluginInfo& sGetUsableEnabledInfo(UInt32 familyType, UInt32 index, const char* method)
{
    CAudioPluginInfo* info = sGetInfoAtIndex(sGetRequiredFamily(familyType, method), index, true);
    if (info == nullptr)
        sFail(kAssertFailedError, method, __LINE__);
    return *info;
}

// Ignores the usable and enabled flags, so presets of a disabled plug-in remain reachable; callers
// that create instances check the flags themselves.
CAudioPluginInfo* sGetAudioPluginInfo(const CAudioPluginFamilyInfo& family, const CString& name)
{
    for (CAudioPluginInfo* info : family.mPlugins)
        if (info->mName.equals(name, kFamilyOrder))
            return info;
    return nullptr;
}

CAudioPluginInfo& sGetRequiredInfo(UInt32 familyType, const CString& name, const char* method)
{
    CAudioPluginInfo* info = sGetAudioPluginInfo(sGetRequiredFamily(familyType, method), name);
    if (info == nullptr)
        sFail(kNilValueError, method, __LINE__);
    return *info;
}

// Does not return null: when the factory declines, a placeholder carries the family type, name and
// settings instead.
CAudioPlugin* sCreate(UInt32 familyType, const CAudioPluginInfo& info, const CDictionaryX& settings)
{
    CAudioPlugin* plugin = info.mFactoryProc(info.mName, settings);
    return (plugin != nullptr) ? plugin : new CNotFoundAudioPlugin(familyType, info.mName, settings);
}

// Only a stored 1 counts as true. The default is given as a number too and is used when the key is
// absent.
bool sIsTrue(const CDictionaryX& dictionary, const CString& key, UInt32 defaultValue)
{
    return dictionary.getUInt32(key, defaultValue) == 1;
}

CDictionaryX sGetInfoDictionary(CAudioPluginInfo& info)
{
    // A live default instance may have been changed since it was made, so its settings replace the
    // stored ones first. This also updates the defaults that new instances start from.
    if (info.mDefaultInstance != nullptr)
        info.mDefaultSettings = info.mDefaultInstance->getSettings();
    CDictionaryX dictionary;
    dictionary.setString(kNameKey, info.mName);
    dictionary.setUInt32(kIsEnabledKey, info.mIsEnabled ? 1 : 0);
    dictionary.setUInt32(kIsUsableKey, info.mIsUsable ? 1 : 0);
    dictionary.setUInt32(kIsValidatedKey, info.mIsValidated ? 1 : 0);
    dictionary.setDictionary(kDefaultSettingsKey, info.mDefaultSettings);
    // The key is left out when there are no presets; the reader checks the item type before it
    // goes through the array.
    if (!info.mPresets.isEmpty()) {
        CArrayX presets;
        for (CPluginPreset* preset : info.mPresets)
            presets += preset->getDictionary();
        dictionary.setArray(kPresetArrayKey, presets);
    }
    return dictionary;
}

} // namespace

CAudioPluginInfo::CAudioPluginInfo(const CString& name, ValidationProc validationProc, FactoryProc factoryProc) :
    mFactoryProc(factoryProc), mValidationProc(validationProc), mName(name), mPresets(true)
{
}

CAudioPluginInfo::~CAudioPluginInfo()
{
    // The info owns its default instance. Deleting null is harmless, so one that was never
    // requested needs no check.
    delete mDefaultInstance;
}

// MARK: Registration

void CAudioPluginRegistry::registerAudioPluginFamily(UInt32 familyType, const CString& name, const CImageX* image,
                                                     CAudioPluginFamilyInfo::InitProc initProc)
{
    // The init procedure is only stored at this point, not called, but it must be present.
    if (initProc == nullptr)
        sFail(kNilValueError, __func__, __LINE__);
    if (sAudioPluginFamilies == nullptr)
        sAudioPluginFamilies = new TPtrArray<CAudioPluginFamilyInfo*>(true);
    // Types are not compared with those already listed; a lookup by type finds the first match.
    sAudioPluginFamilies->add(
            new CAudioPluginFamilyInfo{familyType, name, image, TPtrArray<CAudioPluginInfo*>(true), initProc});
}

void CAudioPluginRegistry::setAudioPluginFamilyValidatesSideBySide(UInt32 familyType)
{
    // Only records the choice in the family, which must already be registered.
    sGetRequiredFamily(familyType, __func__).mValidatesSideBySide = true;
}

void CAudioPluginRegistry::registerAudioPluginInfo(UInt32 familyType, const CString& name,
                                                   CAudioPluginInfo::ValidationProc validationProc,
                                                   CAudioPluginInfo::FactoryProc factoryProc)
{
    // Both procedures are required up front because the factory is later called without a null
    // check.
    if ((validationProc == nullptr) || (factoryProc == nullptr))
        sFail(kNilValueError, __func__, __LINE__);
    sGetRequiredFamily(familyType, __func__).mPlugins.add(new CAudioPluginInfo(name, validationProc, factoryProc));
}

// MARK: Families

UInt32 CAudioPluginRegistry::getAudioPluginFamilyCount()
{
    // Zero before any registration, so a loop over the families simply does nothing, whereas
    // asking for an index then is fatal.
    return (sAudioPluginFamilies != nullptr) ? sAudioPluginFamilies->getCount() : 0;
}

UInt32 CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(UInt32 index)
{
    return sGetFamilyAtIndex(index, __func__).mFamilyType;
}

CString CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(UInt32 index)
{
    return sGetFamilyAtIndex(index, __func__).mName;
}

const CImageX* CAudioPluginRegistry::getAudioPluginFamilyImageAtIndex(UInt32 index)
{
    return sGetFamilyAtIndex(index, __func__).mImage;
}

const CImageX* CAudioPluginRegistry::getAudioPluginFamilyImageForFamilyType(UInt32 familyType)
{
    // An unknown type gets the not-found image, but a known family returns what it was registered
    // with, which may be null.
    CAudioPluginFamilyInfo* family = sGetAudioPluginFamily(familyType, __func__);
    return (family != nullptr) ? family->mImage : &CAudioPluginFamilyImages::getNotFoundImage();
}

// MARK: Plug-ins

UInt32 CAudioPluginRegistry::getAudioPluginInfoCount(UInt32 familyType)
{
    // Includes disabled plug-ins, and shares its indexes with getAudioPluginInfoAtIndex and
    // setAudioPluginInfoAtIndex. They differ from those of getAudioPluginCount: with A disabled
    // and B enabled, B is 1 here and 0 there.
    return sCountInfos(sGetRequiredFamily(familyType, __func__), false);
}

void CAudioPluginRegistry::getAudioPluginInfoAtIndex(UInt32 familyType, UInt32 index, CString* name,
                                                     bool* isEnabled)
{
    // An index out of range is not fatal: it yields an empty name and false. Either output may be
    // null if the caller does not want it.
    CAudioPluginInfo* info = sGetInfoAtIndex(sGetRequiredFamily(familyType, __func__), index, false);
    if (name != nullptr)
        *name = (info != nullptr) ? info->mName : CString::mEmpty;
    if (isEnabled != nullptr)
        *isEnabled = (info != nullptr) && info->mIsEnabled;
}

void CAudioPluginRegistry::setAudioPluginInfoAtIndex(UInt32 familyType, UInt32 index, bool isEnabled)
{
    // Changing the flag shifts the enabled-only indexes of the plug-ins that follow, so those must
    // be fetched again. An index out of range is ignored.
    CAudioPluginInfo* info = sGetInfoAtIndex(sGetRequiredFamily(familyType, __func__), index, false);
    if (info != nullptr)
        info->mIsEnabled = isEnabled;
}

UInt32 CAudioPluginRegistry::getAudioPluginCount(UInt32 familyType)
{
    // The count for getDefaultAudioPluginAtIndex and createAudioPluginInstanceByIndex, which skip
    // disabled plug-ins.
    return sCountInfos(sGetRequiredFamily(familyType, __func__), true);
}

CAudioPlugin* CAudioPluginRegistry::getDefaultAudioPluginAtIndex(UInt32 familyType, UInt32 index)
{
    CAudioPluginInfo& info = sGetUsableEnabledInfo(familyType, index, __func__);
    // Created on first request and then shared; it stays the registry's, so callers must not
    // delete it. If the factory returns null, so does this method, and the next call tries again.
    if (info.mDefaultInstance == nullptr)
        info.mDefaultInstance = info.mFactoryProc(info.mName, info.mDefaultSettings);
    return info.mDefaultInstance;
}

CAudioPlugin* CAudioPluginRegistry::createAudioPluginInstanceByIndex(UInt32 familyType, UInt32 index)
{
    // An unknown family gives a nameless placeholder, but a known family without plug-ins, or an
    // index past the enabled ones, is fatal.
    CAudioPluginFamilyInfo* family = sGetAudioPluginFamily(familyType, __func__);
    if (family == nullptr)
        return new CNotFoundAudioPlugin(familyType, CString::mEmpty, CDictionaryX());
    if (family->mPlugins.isEmpty())
        sFail(kNilValueError, __func__, __LINE__);
    CAudioPluginInfo& info = sGetUsableEnabledInfo(familyType, index, __func__);
    return sCreate(familyType, info, info.mDefaultSettings);
}

CAudioPlugin* CAudioPluginRegistry::createAudioPluginInstance(OSType familyType, const CString& name,
                                                              const CDictionaryX& settings)
{
    CAudioPluginFamilyInfo* family = sGetAudioPluginFamily(familyType, __func__);
    CAudioPluginInfo* info = (family != nullptr) ? sGetAudioPluginInfo(*family, name) : nullptr;
    // Absent, unusable and disabled plug-ins are treated alike: the placeholder receives the
    // requested name and the caller's own settings.
    if ((info == nullptr) || !info->mIsUsable || !info->mIsEnabled)
        return new CNotFoundAudioPlugin(familyType, name, settings);
    // Empty settings mean "use the defaults"; a single entry is enough for the caller's dictionary
    // to be used instead, with no merging of the two.
    CAudioPlugin* plugin = info->mFactoryProc(name, (settings.getCount() > 0) ? settings : info->mDefaultSettings);
    return (plugin != nullptr) ? plugin : new CNotFoundAudioPlugin(familyType, name, settings);
}

// MARK: Presets

UInt32 CAudioPluginRegistry::getAudioPluginPresetCount(UInt32 familyType, const CString& name)
{
    return sGetRequiredInfo(familyType, name, __func__).mPresets.getCount();
}

CPluginPreset* CAudioPluginRegistry::getAudioPluginPresetAtIndex(UInt32 familyType, const CString& name,
                                                                 UInt32 index)
{
    // The plug-in must be registered but need not be enabled. The index has to be below
    // getAudioPluginPresetCount for the same name.
    CAudioPluginInfo& info = sGetRequiredInfo(familyType, name, __func__);
    if (index >= info.mPresets.getCount())
        sFail(kAssertFailedError, __func__, __LINE__);
    return info.mPresets[index];
}

// Takes a snapshot of the plug-in's current settings under the given name, then stores it in the
// registry or passes it to the plug-in, depending on the kind.
SError CAudioPluginRegistry::createNewAudioPluginPreset(UInt32 kind, CAudioPlugin& plugin, const CString& presetName)
{
    CDictionaryX dictionary;
    dictionary.setString(kNameKey, presetName);
    dictionary.setDictionary(CString("settings"), plugin.getSettings());
    if (kind == kRegistryPresetKind) {
        // The plug-in's family and name must be registered, otherwise this is fatal. The preset
        // exists only in memory until saveAudioPluginInfos runs.
        CAudioPluginInfo& info = sGetRequiredInfo(plugin.getFamilyID(), plugin.getName(), __func__);
        info.mPresets.add(new CPluginPreset(kind, dictionary));
        return kNoError;
    }
    // Lives only for the duration of the call; the plug-in's result is returned as it is.
    CPluginPreset preset(kind, dictionary);
    return plugin.savePresetToFilesystem(preset);
}

void CAudioPluginRegistry::removeAudioPluginPresetAtIndex(UInt32 familyType, const CString& name, UInt32 index)
{
    CAudioPluginInfo& info = sGetRequiredInfo(familyType, name, __func__);
    if (index >= info.mPresets.getCount())
        sFail(kAssertFailedError, __func__, __LINE__);
    info.mPresets.removeAtIndex(index);
}

// MARK: Persistence

void CAudioPluginRegistry::saveAudioPluginInfos()
{
    // Nothing is written before setStarted or without any family, which leaves the stored
    // preference as it was.
    if (!sAudioPluginRegistryStarted || (sAudioPluginFamilies == nullptr))
        return;

    CArrayX families;
    for (CAudioPluginFamilyInfo* family : *sAudioPluginFamilies) {
        CArrayX plugins;
        // Goes through the plug-ins unfiltered, so unusable and disabled ones keep their flags,
        // settings and presets too.
        for (CAudioPluginInfo* info : family->mPlugins)
            plugins += sGetInfoDictionary(*info);
        CDictionaryX dictionary;
        dictionary.setUInt32(kFamilyTypeKey, family->mFamilyType);
        dictionary.setArray(kPluginArrayKey, plugins);
        families += dictionary;
    }
    // Written in one piece after all families are collected, replacing the whole preference.
    sSetArrayXPref(kSettingsPref, families);
}

TPtrArray<CAudioPluginFamilyInfo*>* CAudioPluginRegistry::getAudioPluginFamilies()
{
    return sAudioPluginFamilies;
}

void CAudioPluginRegistry::sortAudioPluginFamilies()
{
    // Sorting moves families to new indexes, so an index fetched before must not be used
    // afterwards.
    if (sAudioPluginFamilies != nullptr)
        sAudioPluginFamilies->sort([](CAudioPluginFamilyInfo* left, CAudioPluginFamilyInfo* right, void*) {
            return left->mName.compareTo(right->mName, kFamilyOrder);
        });
}

void CAudioPluginRegistry::sortAudioPluginInfos(CAudioPluginFamilyInfo& family)
{
    // Changes what the plug-in indexes refer to as well, though lookups by name are unaffected by
    // the order.
    family.mPlugins.sort([](CAudioPluginInfo* left, CAudioPluginInfo* right, void*) {
        return left->mName.compareTo(right->mName, kPluginOrder);
    });
}

void CAudioPluginRegistry::readAudioPluginInfo(CAudioPluginInfo& info, const CDictionaryX& dictionary)
{
    // The fallbacks differ: a dictionary holding only a name gives a plug-in that is enabled but
    // neither usable nor validated, and the counts leave it out until it is marked usable.
    info.mIsEnabled = sIsTrue(dictionary, kIsEnabledKey, 1);
    info.mIsUsable = sIsTrue(dictionary, kIsUsableKey, 0);
    info.mIsValidated = sIsTrue(dictionary, kIsValidatedKey, 0);
    info.mDefaultSettings = dictionary.getDictionary(kDefaultSettingsKey);
    CArrayX presets = dictionary.getArray(kPresetArrayKey);
    // Skips an array that does not hold dictionaries; the flags and default settings read above
    // still apply.
    if (presets.getItemType() != CArrayX::kItemTypeDictionary)
        return;
    // Adds to the presets already in the info, so reading the same dictionary twice would list
    // them twice.
    for (UInt32 index = 0; index < presets.getCount(); index++)
        info.mPresets.add(new CPluginPreset(kRegistryPresetKind, presets.getDictionaryAtIndex(index)));
}

void CAudioPluginRegistry::setStarted()
{
    // From here on saves are written, so the stored settings should have been read by then.
    sAudioPluginRegistryStarted = true;
}
