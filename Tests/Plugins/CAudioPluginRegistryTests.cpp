/*
 * Checks how the registry sorts, counts, creates, stores and rejects plug-ins, without running a
 * scan. sSetUp leaves the built-in family beside two test families and returns the one holding
 * four plug-ins, whose sorted positions the tests use as indices. The factories and the recording
 * plug-in note what the registry hands them in function-level statics. Most tests print their
 * findings inside sInRegistryChild and compare the text; the last one expects fatal exits instead.
 */
#include "CAudioPluginRegistry.h"

#include "CArrayX.h"
#include "CNotFoundAudioPlugin.h"
#include "CPluginPreset.h"
#include "CQFGainAudioPlugin.h"
#include "FatalPathExpectations.h"
#include "PluginRegistryTestSupport.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

namespace {

constexpr UInt32 kTestFamily = 'TstA';
constexpr UInt32 kOtherFamily = 'TstB';

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// A gain plug-in under the registered name that records the presets handed to it for its own files.
class CRecordingAudioPlugin : public CQFGainAudioPlugin {
public:
    CRecordingAudioPlugin(const CString& name, const CDictionaryX& settings) :
        CQFGainAudioPlugin(settings), mName(name)
    {
    }
    CString getName() const override { return mName; }
    // Matches the family the plug-in is registered under, as the preset tests look the presets up
    // by that family and name.
    OSType getFamilyID() const override { return kTestFamily; }
    // Notes "name:kind", such as "File:2", instead of writing a file, so a test can tell which
    // presets were passed on to the plug-in.
    SError savePresetToFilesystem(const CPluginPreset& preset) override
    {
        sSavedPresets().push_back(sText(preset.mName) + ":" + std::to_string(preset.getKind()));
        return kNoError;
    }
    static std::vector<std::string>& sSavedPresets()
    {
        static std::vector<std::string> sNames;
        return sNames;
    }

private:
    CString mName;
};

// Every settings dictionary a factory was given: its "masterGain".
std::vector<Float32>& sFactoryCalls()
{
    static std::vector<Float32> sCalls;
    return sCalls;
}

// Records -1 when the settings hold no "masterGain", which tells empty settings from any gain the
// tests use.
CAudioPlugin* sRecordingFactory(const CString& name, const CDictionaryX& settings)
{
    sFactoryCalls().push_back(settings.getFloat32(CString("masterGain"), -1.0f));
    return new CRecordingAudioPlugin(name, settings);
}

// Stands for a plug-in that is registered but cannot be made; the registry is expected to answer
// with a placeholder.
CAudioPlugin* sNullFactory(const CString&, const CDictionaryX&)
{
    return nullptr;
}

bool sPass(const CString&)
{
    return true;
}

// Leaves the second family known but empty, which is a different case from a family that was never
// registered.
void sNoPlugins() {}

void sRegisterGains()
{
    // The names mix case and digits out of order, so neither registration order nor plain
    // character order gives the expected list.
    for (const char* name : {"Gain 10", "gain 9", "Gain 2"})
        CAudioPluginRegistry::registerAudioPluginInfo(kTestFamily, CString(name), sPass, sRecordingFactory);
    CAudioPluginRegistry::registerAudioPluginInfo(kTestFamily, CString("Broken"), sPass, sNullFactory);
}

// Registers the two test families, runs the first one's init and sorts as the scan does.
CAudioPluginFamilyInfo& sSetUp()
{
    // The hosted families list what this machine has installed: only the built-ins stay beside the test families.
    TPtrArray<CAudioPluginFamilyInfo*>& families = *CAudioPluginRegistry::getAudioPluginFamilies();
    // Walks backwards because removing an entry moves those after it. The test comes before the
    // decrement, so a count of 3 visits 2, 1, 0 and an empty array is not entered at all.
    for (UInt32 index = families.getCount(); index-- > 0;)
        if (families[index]->mFamilyType != 'QuFe')
            families.removeAtIndex(index);
    // Registered ahead of "Alpha" so that the family sort has something to change.
    CAudioPluginRegistry::registerAudioPluginFamily(kOtherFamily, CString("beta"), nullptr, sNoPlugins);
    CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("Alpha"), nullptr, sRegisterGains);
    // No scan runs here to call the family's function, so it is called by hand.
    sRegisterGains();
    CAudioPluginRegistry::sortAudioPluginFamilies();
    CAudioPluginFamilyInfo* found = nullptr;
    for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
        if (family->mFamilyType == kTestFamily)
            found = family;
    // From here on the indices are fixed: 0 is "Broken", 1 "Gain 2", 2 "gain 9" and 3 "Gain 10".
    // Adding or renaming a plug-in means going through the tests that use these numbers.
    CAudioPluginRegistry::sortAudioPluginInfos(*found);
    return *found;
}

// Lists the plug-ins by index in the registry's order and marks disabled ones with "(off)".
std::string sListPlugins(UInt32 familyType)
{
    std::string names;
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginInfoCount(familyType); index++) {
        CString name;
        bool enabled = false;
        CAudioPluginRegistry::getAudioPluginInfoAtIndex(familyType, index, &name, &enabled);
        names += sText(name) + (enabled ? "" : "(off)") + ",";
    }
    return names;
}

} // namespace

TEST(CAudioPluginRegistryTests, FamiliesAndPluginsAreSortedByName)
{
    std::string output = sInRegistryChild([] {
        sSetUp();
        std::string families;
        for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginFamilyCount(); index++)
            families += sText(CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(index)) + ",";
        printf("%s|%s", families.c_str(), sListPlugins(kTestFamily).c_str());
    });
    // Case is ignored, or "beta" would come last among the families and "gain 9" after "Gain 10".
    // Numbers compare by value, so 2, 9 and 10 follow in that order.
    EXPECT_EQ(output, "Alpha,beta,Quillfen,|Broken,Gain 2,gain 9,Gain 10,");
}

TEST(CAudioPluginRegistryTests, UsabilityAndTheEnabledFlagDecideWhatIsCountedAndMade)
{
    std::string output = sInRegistryChild([] {
        CAudioPluginFamilyInfo& family = sSetUp();
        // Index 3 is "Gain 10". It stays in the list of infos, giving 4, but drops out of the
        // count of available plug-ins, giving 3.
        CAudioPluginRegistry::setAudioPluginInfoAtIndex(kTestFamily, 3, false);
        printf("%u %u %s|", CAudioPluginRegistry::getAudioPluginInfoCount(kTestFamily),
               CAudioPluginRegistry::getAudioPluginCount(kTestFamily), sListPlugins(kTestFamily).c_str());
        CAudioPlugin* disabled = CAudioPluginRegistry::createAudioPluginInstance(kTestFamily, CString("gain 10"),
                                                                                 CDictionaryX());
        // The factory for "Broken" returns null, so the result is a placeholder that still carries
        // the name asked for.
        CAudioPlugin* broken = CAudioPluginRegistry::createAudioPluginInstanceByIndex(kTestFamily, 0);
        // An unregistered family type gives a placeholder too, and that placeholder reports the
        // type it was asked for.
        CAudioPlugin* unknown = CAudioPluginRegistry::createAudioPluginInstanceByIndex('None', 0);
        printf("%d %d %d %s|", dynamic_cast<CNotFoundAudioPlugin*>(disabled) != nullptr,
               dynamic_cast<CNotFoundAudioPlugin*>(broken) != nullptr, unknown->getFamilyID() == 'None',
               sText(broken->getName()).c_str());
        // Created instances belong to the caller, placeholders included.
        delete disabled;
        delete broken;
        delete unknown;
        // Unlike disabling, this takes the plug-ins out of the info count as well, while the
        // family itself stays listed: 0 infos, 3 families.
        for (CAudioPluginInfo* info : family.mPlugins)
            info->mIsUsable = false;
        printf("%u %u", CAudioPluginRegistry::getAudioPluginInfoCount(kTestFamily),
               CAudioPluginRegistry::getAudioPluginFamilyCount());
    });
    EXPECT_EQ(output, "4 3 Broken,Gain 2,gain 9,Gain 10(off),|1 1 1 Broken|0 3");
}

TEST(CAudioPluginRegistryTests, EmptySettingsTakeTheDefaultSettings)
{
    std::string output = sInRegistryChild([] {
        CAudioPluginFamilyInfo& family = sSetUp();
        CDictionaryX stored;
        // Needed because a missing "isUsable" reads as false, and an unusable plug-in would not be
        // made.
        stored.setUInt32(CString("isUsable"), 1);
        CDictionaryX defaults;
        defaults.setFloat32(CString("masterGain"), 0.25f);
        stored.setDictionary(CString("defaultSettings"), defaults);
        CAudioPluginRegistry::readAudioPluginInfo(*family.mPlugins[1], stored);
        CDictionaryX given;
        given.setFloat32(CString("masterGain"), 3.0f);
        // Names match case-sensitively.
        delete CAudioPluginRegistry::createAudioPluginInstance(kTestFamily, CString("GAIN 2"), CDictionaryX());
        delete CAudioPluginRegistry::createAudioPluginInstance(kTestFamily, CString("Gain 2"), CDictionaryX());
        delete CAudioPluginRegistry::createAudioPluginInstance(kTestFamily, CString("Gain 2"), given);
        delete CAudioPluginRegistry::createAudioPluginInstanceByIndex(kTestFamily, 1);
        // Four requests but three factory calls, since "GAIN 2" matches nothing. The empty
        // settings give the stored 0.25, the given ones keep 3, and creation by index takes the
        // default 0.25 again.
        for (Float32 gain : sFactoryCalls())
            printf("%g,", gain);
    });
    EXPECT_EQ(output, "0.25,3,0.25,");
}

TEST(CAudioPluginRegistryTests, AStoredFlagIsTrueOnlyWhenItIsExactlyOne)
{
    std::string output = sInRegistryChild([] {
        CAudioPluginFamilyInfo& family = sSetUp();
        CAudioPluginInfo& info = *family.mPlugins[0];
        // The value 2 tells "exactly one" from "not zero": it must read as false.
        for (UInt32 value : {0u, 1u, 2u}) {
            CDictionaryX stored;
            for (const char* key : {"isEnabled", "isUsable", "isValidated"})
                stored.setUInt32(CString(key), value);
            CAudioPluginRegistry::readAudioPluginInfo(info, stored);
            printf("%d%d%d,", info.mIsEnabled, info.mIsUsable, info.mIsValidated);
        }
        // The previous round left all three flags false, so the 1 now printed for enabled comes
        // from its default and not from a leftover. Usable and validated default to false.
        CAudioPluginRegistry::readAudioPluginInfo(info, CDictionaryX());
        printf("%d%d%d", info.mIsEnabled, info.mIsUsable, info.mIsValidated);
    });
    EXPECT_EQ(output, "000,111,000,100");
}

TEST(CAudioPluginRegistryTests, SavingWaitsForTheScanAndWritesLiveDefaultsAndPresetsOnlyWhenThereAreAny)
{
    std::string output = sInRegistryChild([] {
        sSetUp();
        // Before setStarted, saving must write nothing, hence the 0 at the start of the output;
        // otherwise an unfinished registry could replace the stored one.
        CAudioPluginRegistry::saveAudioPluginInfos();
        printf("%u|", sGetArrayXPref(SPref("audioPluginFactorySettings64"), CString::mEmpty).getCount());

        // Gives the registry's own default instance of "gain 9", which the test therefore does not
        // delete. Saving takes the default settings from it.
        CAudioPlugin* live = CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kTestFamily, 2);
        CDictionaryX settings;
        settings.setFloat32(CString("masterGain"), 0.5f);
        live->open();
        live->setSettings(settings);
        CAudioPluginRegistry::createNewAudioPluginPreset(1, *live, CString("Half"));
        // Does the scan's part by hand, so that the next save really writes.
        CAudioPluginRegistry::setStarted();
        CAudioPluginRegistry::saveAudioPluginInfos();
        CArrayX families = sGetArrayXPref(SPref("audioPluginFactorySettings64"), CString::mEmpty);
        for (UInt32 index = 0; index < families.getCount(); index++) {
            CDictionaryX family = families.getDictionaryAtIndex(index);
            CArrayX plugins = family.getArray(CString("pluginArray"));
            printf("%s:", sText(CString(family.getUInt32(CString("familyType"), 0), CString::EOSTypeForm::kUnquoted))
                                  .c_str());
            for (UInt32 plugin = 0; plugin < plugins.getCount(); plugin++) {
                CDictionaryX stored = plugins.getDictionaryAtIndex(plugin);
                // After the slash come the number of presets and whether the key exists. "gain
                // 9=0.5/11" has one preset, while "Gain 2=-1/00" has neither default settings nor
                // a preset array, not even an empty one.
                printf("%s=%g/%u%d,", sText(stored.getString(CString("name"), CString::mEmpty)).c_str(),
                       stored.getDictionary(CString("defaultSettings")).getFloat32(CString("masterGain"), -1.0f),
                       stored.getArray(CString("presetArray")).getCount(), stored.containsKey(CString("presetArray")));
            }
            printf(";");
        }
    });
    EXPECT_EQ(output, "0|TstA:Broken=-1/00,Gain 2=-1/00,gain 9=0.5/11,Gain 10=-1/00,;TstB:;QuFe:;");
}

TEST(CAudioPluginRegistryTests, PresetsOfKindOneStayInTheRegistryAndOthersGoToThePlugin)
{
    std::string output = sInRegistryChild([] {
        sSetUp();
        CAudioPlugin* plugin = CAudioPluginRegistry::createAudioPluginInstanceByIndex(kTestFamily, 1);
        CAudioPluginRegistry::createNewAudioPluginPreset(1, *plugin, CString("Mine"));
        CAudioPluginRegistry::createNewAudioPluginPreset(2, *plugin, CString("File"));
        // Counts 1 although two presets were created, because the one of kind 2 went to
        // savePresetToFilesystem.
        UInt32 count = CAudioPluginRegistry::getAudioPluginPresetCount(kTestFamily, CString("Gain 2"));
        CPluginPreset* kept = CAudioPluginRegistry::getAudioPluginPresetAtIndex(kTestFamily, CString("Gain 2"), 0);
        // Uses kept before the removal below, after which the pointer must no longer be relied on.
        printf("%u %s %u %s|", count, sText(kept->mName).c_str(), kept->getKind(),
               CRecordingAudioPlugin::sSavedPresets().at(0).c_str());
        CAudioPluginRegistry::removeAudioPluginPresetAtIndex(kTestFamily, CString("Gain 2"), 0);
        printf("%u", CAudioPluginRegistry::getAudioPluginPresetCount(kTestFamily, CString("Gain 2")));
        delete plugin;
    });
    EXPECT_EQ(output, "1 Mine 1 File:2|0");
}

TEST(CAudioPluginRegistryTests, BrokenPreconditionsTakeTheFatalPathUnderTheMethodsName)
{
    sClearPluginPreferences();
    // A family must come with a function that registers its plug-ins.
    EXPECT_FATAL_IN(CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("x"), nullptr, nullptr),
                    "registerAudioPluginFamily");
    // The family has to be registered before its plug-ins.
    EXPECT_FATAL_IN(CAudioPluginRegistry::registerAudioPluginInfo('None', CString("x"), sPass, sRecordingFactory),
                    "registerAudioPluginInfo");
    EXPECT_FATAL_IN(CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(99), "getAudioPluginFamilyTypeAtIndex");
    // Index 9 is beyond the four plug-ins. The comma expression puts the set-up inside the checked
    // expression, so the registry is filled where the call runs.
    EXPECT_FATAL_IN((sSetUp(), CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kTestFamily, 9)),
                    "getDefaultAudioPluginAtIndex");
    // "Gain 2" has no presets yet, so even index 0 is out of range.
    EXPECT_FATAL_IN((sSetUp(), CAudioPluginRegistry::getAudioPluginPresetAtIndex(kTestFamily, CString("Gain 2"), 0)),
                    "getAudioPluginPresetAtIndex");
    // The family exists but is empty, so index 0 is fatal here, whereas an unknown family type
    // yields a placeholder.
    EXPECT_FATAL_IN((sSetUp(), CAudioPluginRegistry::createAudioPluginInstanceByIndex(kOtherFamily, 0)),
                    "createAudioPluginInstanceByIndex");
}
