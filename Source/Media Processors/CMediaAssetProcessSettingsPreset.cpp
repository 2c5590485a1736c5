/*
 * Keeps named sets of processing settings in one in-memory list and mirrors them to a preference.
 * The static methods reach the list through one accessor, which reads the preference on its first
 * call only. Changes are made in memory first, then the stored array is rebuilt from the whole
 * list.
 */
#include "CMediaAssetProcessSettingsPreset.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CPreferences.h"
#include "XPreferences.h"

namespace {

// Both strings are part of the stored format: with another value, presets saved earlier would no
// longer be found or would lose their names.
const SPref kPresetsPref("DBMediaObjectConvertSettingsPresets");
const CString kNameKey("name");

TPtrArray<CMediaAssetProcessSettingsPreset*>& sGetPresets()
{
    static TPtrArray<CMediaAssetProcessSettingsPreset*> sPresets(true);
    static bool sIsLoaded = false;
    if (!sIsLoaded) {
        sIsLoaded = true;
        CArrayX stored = sGetArrayXPref(kPresetsPref, CString::mEmpty);
        // An absent preference or an array of another item type leaves the list empty.
        if (stored.getItemType() == CArrayX::kItemTypeDictionary)
            for (UInt32 index = 0; index < stored.getCount(); index++)
                sPresets.add(new CMediaAssetProcessSettingsPreset(stored.getDictionaryAtIndex(index)));
    }

    return sPresets;
}

void sSavePresets()
{
    CDocumentContext context;
    CArrayX stored;
    // Going through the accessor loads the stored presets before they are overwritten.
    for (CMediaAssetProcessSettingsPreset* preset : sGetPresets())
        stored += preset->getAsDictionary(context);
    sSetArrayXPref(kPresetsPref, stored);
}

SInt32 sCompareNames(CMediaAssetProcessSettingsPreset* preset1, CMediaAssetProcessSettingsPreset* preset2, void*)
{
    return preset1->getName().compareTo(preset2->getName(), CString::kCompareDefault);
}

} // namespace

CMediaAssetProcessSettingsPreset::CMediaAssetProcessSettingsPreset() = default;

// Sets the name directly, since setName would store the list while it is still being loaded.
CMediaAssetProcessSettingsPreset::CMediaAssetProcessSettingsPreset(const CDictionaryX& dictionary)
        : CMediaAssetProcessSettings(dictionary), mName(dictionary.getString(kNameKey, CString::mEmpty))
{
}

const CString& CMediaAssetProcessSettingsPreset::getName() const
{
    return mName;
}

void CMediaAssetProcessSettingsPreset::setName(const CString& name)
{
    mName = name;
    sSavePresets();
}

void CMediaAssetProcessSettingsPreset::setSettings(const CMediaAssetProcessSettings& settings)
{
    // Only the base part is assigned, so the preset keeps its name.
    CMediaAssetProcessSettings::operator=(settings);
    sSavePresets();
}

CDictionaryX CMediaAssetProcessSettingsPreset::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaAssetProcessSettings::getAsDictionary(documentContext);
    dictionary.setString(kNameKey, mName);
    return dictionary;
}

UInt32 CMediaAssetProcessSettingsPreset::getPresetCount()
{
    return sGetPresets().getCount();
}

CMediaAssetProcessSettingsPreset* CMediaAssetProcessSettingsPreset::getPresetAtIndex(UInt32 index)
{
    TPtrArray<CMediaAssetProcessSettingsPreset*>& presets = sGetPresets();
    AssertFailUnless(index < presets.getCount());
    // Sorting must precede the lookup. With "A" and "C" listed, a new preset named "B" sits at
    // index 2 until this moves it to 1.
    if (!presets.isSorted())
        presets.sort(sCompareNames);
    return presets[index];
}

CMediaAssetProcessSettingsPreset* CMediaAssetProcessSettingsPreset::findPresetByName(const CString& name)
{
    for (CMediaAssetProcessSettingsPreset* preset : sGetPresets())
        if (preset->getName() == name)
            return preset;
    return nullptr;
}

CMediaAssetProcessSettingsPreset* CMediaAssetProcessSettingsPreset::createNewPreset()
{
    auto* preset = new CMediaAssetProcessSettingsPreset;
    // Added before saving, because only listed presets are written.
    sGetPresets().add(preset);
    sSavePresets();
    return preset;
}

void CMediaAssetProcessSettingsPreset::removePresetAtIndex(UInt32 index)
{
    TPtrArray<CMediaAssetProcessSettingsPreset*>& presets = sGetPresets();
    AssertFailUnless(index < presets.getCount());
    // The index counts in the list's present order, as nothing is sorted here.
    presets.removeAtIndex(index);
    sSavePresets();
}
