/*
 * Checks how the preset list is loaded from preferences, sorted, searched, changed and written
 * back. A case first puts an array of dictionaries under one preference key in the parent, then
 * hands a body to a child process, which loads that array through the preset class and prints what
 * it finds. The parent compares the printed text with one expected string. The preference must be
 * set before the child starts, since the child's list comes from it.
 */
#include "CMediaAssetProcessSettingsPreset.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFolderX.h"
#include "CPreferences.h"
#include "XPreferences.h"
#include "../Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/wait.h>

// The list is loaded once per process, so each case runs in a child of its own and reports what it saw.

namespace {

const SPref kPresetsPref("DBMediaObjectConvertSettingsPresets");

void sStore(std::initializer_list<const char*> names)
{
    CArrayX presets;
    for (const char* name : names) {
        CDictionaryX preset;
        preset.setString(CString("name"), CString(name));
        presets += preset;
    }
    sSetArrayXPref(kPresetsPref, presets);
}

// Reads the preference itself, not the list in memory. Each name ends with a comma, so one preset
// with an empty name gives "," and one without a name key gives "?,".
std::string sStoredNames()
{
    CArrayX presets = sGetArrayXPref(kPresetsPref, CString::mEmpty);
    std::string names;
    for (UInt32 index = 0; index < presets.getCount(); index++)
        names += std::string(presets.getDictionaryAtIndex(index).getString(CString("name"),
                                                                           CString("?")).getCString()) + ",";
    return names;
}

// Goes through the class's own list, so its order can differ from the stored one.
std::string sListedNames()
{
    std::string names;
    for (UInt32 index = 0; index < CMediaAssetProcessSettingsPreset::getPresetCount(); index++)
        names += std::string(CMediaAssetProcessSettingsPreset::getPresetAtIndex(index)->getName().getCString()) +
                ",";
    return names;
}

// Returns only what the body printed. A crash or non-zero exit in the child is recorded as a
// failure here, but the text is still returned for comparison.
std::string sInChild(const std::function<void()>& body)
{
    // With a Desktop the default destination has a bookmark, so nothing is logged.
    CFolderX desktop = *CFolderX::getDesktopFolder();
    if (!desktop.doesExist())
        desktop.create();
    // The log shares standard output: what the body prints follows the last marker.
    SChildResult result = sRunInChild([&body] {
        fflush(stdout);
        printf("@@");
        body();
        fflush(stdout);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
    // With no marker the whole output is returned, so a failed comparison shows what did arrive. A
    // body must not print "@@" itself, or its earlier text is cut off.
    size_t marker = result.mOutput.rfind("@@");
    return (marker == std::string::npos) ? result.mOutput : result.mOutput.substr(marker + 2);
}

} // namespace

TEST(CMediaAssetProcessSettingsPresetTests, NoStoredPresetsGiveAnEmptyList)
{
    // Removes the key altogether, which differs from storing an empty array as sStore({}) does.
    CPreferences::remove(kPresetsPref);
    std::string output = sInChild([] {
        printf("%u %d", CMediaAssetProcessSettingsPreset::getPresetCount(),
               CMediaAssetProcessSettingsPreset::findPresetByName(CString("a")) == nullptr);
    });
    EXPECT_EQ(output, "0 1");
}

TEST(CMediaAssetProcessSettingsPresetTests, PresetsAreReachedInLocaleOrder)
{
    // The mixed case matters: plain byte order would give C,a,b.
    sStore({"b", "C", "a"});
    std::string output = sInChild([] {
        printf("%s|%s", sListedNames().c_str(), sStoredNames().c_str());
    });
    // Loading does not rewrite the stored order.
    EXPECT_EQ(output, "a,b,C,|b,C,a,");
}

TEST(CMediaAssetProcessSettingsPresetTests, CreatingAndNamingStoreAtOnce)
{
    sStore({});
    std::string output = sInChild([] {
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
        printf("%s|", sStoredNames().c_str());
        preset->setName(CString("Web"));
        printf("%s|", sStoredNames().c_str());
        CMediaAssetProcessSettings settings;
        settings.mNamingOption = 3;
        preset->setSettings(settings);
        CArrayX stored = sGetArrayXPref(kPresetsPref, CString::mEmpty);
        // Rebuilds a preset from the stored dictionary, so the 3 and the name come from
        // preferences and not from the object in memory.
        CMediaAssetProcessSettingsPreset back(stored.getDictionaryAtIndex(0));
        printf("%d %s", back.mNamingOption, back.getName().getCString().getBytes());
    });
    EXPECT_EQ(output, ",|Web,|3 Web");
}

TEST(CMediaAssetProcessSettingsPresetTests, ARenamedPresetKeepsItsIndexUntilTheNextCreate)
{
    sStore({"A", "m"});
    std::string output = sInChild([] {
        printf("%s|", sListedNames().c_str());
        CMediaAssetProcessSettingsPreset::getPresetAtIndex(0)->setName(CString("z"));
        printf("%s|", sListedNames().c_str());
        // The new preset gets its name before the next access by index. The result m,n,z shows
        // that sorting waits until then; sorting inside the create call would have placed the
        // still unnamed preset first.
        CMediaAssetProcessSettingsPreset::createNewPreset()->setName(CString("n"));
        printf("%s", sListedNames().c_str());
    });
    EXPECT_EQ(output, "A,m,|z,m,|m,n,z,");
}

TEST(CMediaAssetProcessSettingsPresetTests, FindingGivesTheFirstOfEqualNames)
{
    sStore({"same", "other", "same"});
    CArrayX stored = sGetArrayXPref(kPresetsPref, CString::mEmpty);
    CArrayX numbered;
    for (UInt32 index = 0; index < stored.getCount(); index++) {
        CDictionaryX preset = stored.getDictionaryAtIndex(index);
        // Numbers the entries 7, 8 and 9, so the two presets called "same" can be told apart.
        preset.setUInt16(CString("namingOption"), (UInt16) (7 + index));
        numbered += preset;
    }
    sSetArrayXPref(kPresetsPref, numbered);
    std::string output = sInChild([] {
        // Before any sort the list keeps the stored order.
        CMediaAssetProcessSettingsPreset* found = CMediaAssetProcessSettingsPreset::findPresetByName(CString("same"));
        printf("%d %d", found->mNamingOption,
               CMediaAssetProcessSettingsPreset::findPresetByName(CString("none")) == nullptr);
    });
    EXPECT_EQ(output, "7 1");
}

TEST(CMediaAssetProcessSettingsPresetTests, RemovingStoresTheShorterList)
{
    sStore({"c", "a", "b"});
    std::string output = sInChild([] {
        // Indexes count in name order once the list was sorted.
        CMediaAssetProcessSettingsPreset::getPresetAtIndex(0);
        // In sorted order a,b,c index 1 is "b"; in stored order it would be "a". The stored result
        // a,c shows that removal also saves the sorted order.
        CMediaAssetProcessSettingsPreset::removePresetAtIndex(1);
        printf("%u %s", CMediaAssetProcessSettingsPreset::getPresetCount(), sStoredNames().c_str());
    });
    EXPECT_EQ(output, "2 a,c,");
}

TEST(CMediaAssetProcessSettingsPresetTests, DamagedStoredPresetsStillLoad)
{
    CArrayX presets;
    CDictionaryX good;
    good.setString(CString("name"), CString("good"));
    good.setUInt16(CString("namingOption"), 2);
    CData bytes = good.getBinaryPropertyListData();
    // The fixed seed repeats the same damage on each run.
    std::mt19937 random(121);
    for (int round = 0; round < 40; round++) {
        std::vector<UInt8> data((const UInt8*) bytes.getBytePtr(),
                                (const UInt8*) bytes.getBytePtr() + bytes.getSize());
        // Even rounds cut the data to between 0 and size - 1 bytes; odd rounds overwrite one byte,
        // possibly with the same value.
        if (round % 2 == 0)
            data.resize(random() % data.size());
        else
            data[random() % data.size()] = (UInt8) random();
        presets += CDictionaryX(CData(data.data(), (UInt32) data.size()));
    }
    presets += good;
    sSetArrayXPref(kPresetsPref, presets);
    std::string output = sInChild([] {
        UInt32 count = CMediaAssetProcessSettingsPreset::getPresetCount();
        for (UInt32 index = 0; index < count; index++)
            CMediaAssetProcessSettingsPreset::getPresetAtIndex(index)->getSummaryText(6);
        printf("%u", count);
    });
    // 40 damaged entries plus the good one: unreadable presets are kept in the count, not dropped.
    EXPECT_EQ(output, "41");
}
