// Any bytes as the program's preferences file, as another version, another program or a damaged disk may leave it:
// the store reads it (or sets it aside), and every stored list and settings dictionary the engine reads at its
// first use is read from it the way its reader does, then used (names made, times converted, sets listed).
// Registries that read once per process are read here through the same constructors, item by item.

#include "CArrayX.h"
#include "CAudioConvertSession.h"
#include "CAutoTrimSettings.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "CMetadataMap.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "CPreferences.h"
#include "CPreferencesStore.h"
#include "CSearchSession.h"
#include "CSplitAudioFileRegistry.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "FuzzHarness.h"
#include "XPreferences.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const SPref kNamingOptionsPref("namingOptionsFactoryItems");
const SPref kPresetsPref("DBMediaObjectConvertSettingsPresets");
const SPref kRipFormatPref("CDRipFileFormat");
const SPref kAutoTrimSettingsPref("autoTrimSettings");
const SPref kInsertSilenceSettingsPref("insertSilenceSettings");
const SPref kExtensionSetsPref("splitAudioFileExtensionSets");

std::string sDomainPath()
{
    return Host::CPreferencesStore::getDomainPath(Host::CPreferencesStore::getCurrentApplicationID());
}

void sForEachStoredDictionary(const SPref& key, void (*use)(const CDictionaryX&))
{
    CArrayX stored = sGetArrayXPref(key, CString::mEmpty);
    if (stored.getItemType() == CArrayX::kItemTypeDictionary)
        for (UInt32 index = 0; index < stored.getCount(); index++)
            use(stored.getDictionaryAtIndex(index));
}

void sUseNamingOption(const CDictionaryX& dictionary)
{
    CNamingOption option(dictionary);
    CMetadataMap metadata{CDictionaryX()};
    (void) CNamingOptionsRegistry::makeFileName(option, CString("Take"), CString(".wav"), 64, metadata, 3);
    (void) option.getAsDictionary();
}

void sUsePreset(const CDictionaryX& dictionary)
{
    CMediaAssetProcessSettingsPreset preset(dictionary);
    (void) preset.getAsDictionary(CDocumentContext());
}

void sUseProcessSettings(const SPref& key)
{
    CMediaAssetProcessSettings settings(sGetDictionaryXPref(key, CString::mEmpty));
    (void) settings.getAsDictionary(CDocumentContext());
}

void sUseTimes()
{
    CAutoTrimSettings trim(sGetDictionaryXPref(kAutoTrimSettingsPref, CString::mEmpty));
    trim.setSampleRate(44100.0f);
    (void) trim.getAsDictionary();
    CDictionaryX silence = sGetDictionaryXPref(kInsertSilenceSettingsPref, CString::mEmpty);
    // As the silence action takes it: at the file's rate.
    CTimeInfo duration(silence.getDictionary(CString("duration")));
    duration.setSampleRate(48000.0f);
    (void) CTimeInfo::sampleCountAt(duration, 48000.0f);
}

void sUseExtensionSets()
{
    CSplitAudioFileRegistry::loadExtensionSets();
    for (UInt16 channels : {0, 2, 6})
        for (UInt32 index = 0; index < CSplitAudioFileRegistry::getExtensionSetCount(channels); index++)
            (void) CSplitAudioFileRegistry::getExtensionsAsString(
                    *CSplitAudioFileRegistry::getExtensionSetAtIndex(index, nullptr, channels));
}

void sReadPreferences(const uint8_t* data, size_t size)
{
    std::filesystem::path path = sDomainPath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char*) data, (std::streamsize) size);
    Host::CPreferencesStore::forgetDomains();

    sForEachStoredDictionary(kNamingOptionsPref, sUseNamingOption);
    sForEachStoredDictionary(kPresetsPref, sUsePreset);
    sUseProcessSettings(kRipFormatPref);
    sUseProcessSettings(CAudioConvertSession::kLastProcessSettingsPref);
    sUseProcessSettings(CSearchSession::kLastProcessSettingsPref);
    sUseTimes();
    sUseExtensionSets();
    (void) CNamingOptionsRegistry::isSpacesDisallowed();
    // A file the store set aside must not pile up over the rounds.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error))
        if (entry.path() != path)
            std::filesystem::remove(entry.path(), error);
}

// The file the program itself writes, with every list and settings dictionary it reads filled in.
std::string sWrittenPreferences()
{
    CDocumentContext context;
    CNamingOption option;
    option.setSeparator(CString("_"));
    TPtrArray<CNamingOptionItem*> items(true);
    for (UInt32 type : {CNamingOptionItem::kTypeFilename, CNamingOptionItem::kTypeText}) {
        auto* item = new CNamingOptionItem;
        item->setTypeID(type);
        item->setText(CString("mix"));
        items.add(item);
    }
    option.setItems(items);
    CArrayX options;
    options += option.getAsDictionary();
    sSetArrayXPref(kNamingOptionsPref, options);

    CMediaAssetProcessSettingsPreset preset;
    CMediaAssetProcessSettings settings;
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Verse"));
    CArrayX presets;
    presets += preset.getAsDictionary(context);
    sSetArrayXPref(kPresetsPref, presets);
    sSetDictionaryXPref(kRipFormatPref, settings.getAsDictionary(context));
    sSetDictionaryXPref(CAudioConvertSession::kLastProcessSettingsPref, settings.getAsDictionary(context));

    CAutoTrimSettings trim;
    sSetDictionaryXPref(kAutoTrimSettingsPref, trim.getAsDictionary());
    CDictionaryX silence;
    silence.setDictionary(CString("duration"), CTimeInfo(1.5f).getDictionary());
    sSetDictionaryXPref(kInsertSilenceSettingsPref, silence);
    CSplitAudioFileRegistry::loadExtensionSets();
    CSplitAudioFileRegistry::saveExtensionSets();
    // Each setting above is written to the file at once.
    CPreferences::set(CNamingOptionsRegistry::kDisallowSpacesInFilenamesPref, 1);

    std::ifstream file(sDomainPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST(Fuzz, PreferencesFile)
{
    std::string written = sWrittenPreferences();
    ASSERT_FALSE(written.empty());
    for (const SPref* key : {&kNamingOptionsPref, &kPresetsPref, &kRipFormatPref, &kAutoTrimSettingsPref,
                             &kInsertSilenceSettingsPref, &kExtensionSetsPref})
        ASSERT_TRUE(CPreferences::contains(*key, CString::mEmpty)) << key->mKeyString;
    sRunFuzzFamily({"PreferencesFile", sReadPreferences, {written}, 500});
    std::error_code error;
    std::filesystem::remove(sDomainPath(), error);
    Host::CPreferencesStore::forgetDomains();
}
