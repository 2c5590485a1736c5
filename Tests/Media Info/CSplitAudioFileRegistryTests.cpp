/*
 * Drives a registry of extension sets through stored preferences and direct edits, and compares
 * the result as one line of text. The registry is reached only through static calls, so its sets
 * carry over from test to test; the fixture and the table loop therefore remove the preference and
 * load again first. An edit works on a set reached by index and stays in the registry until
 * saveExtensionSets() writes it to the preference. Further tests cover defaults, the dictionary
 * form, an index past the channels, and the saved file as Python's plistlib reads it.
 */
#include "CSplitAudioFileRegistry.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CPreferences.h"
#include "CPreferencesStore.h"
#include "FatalPathExpectations.h"
#include "ProgramRunner.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

const SPref kPref("splitAudioFileExtensionSets");
using CRegistry = CSplitAudioFileRegistry;

// The sets of the channel count (all for 0) in registry order: "map:extensions", "*" marking a default.
std::string sListing(UInt16 channelCount)
{
    std::string listing;
    bool isDefault = false;
    // The loop ends at the null pointer returned for the first index past the last set. Each call
    // also sets isDefault, so the star belongs to the set just fetched.
    for (UInt32 index = 0; const CSplitAudioFileExtensionSet* set =
                                   CRegistry::getExtensionSetAtIndex(index, &isDefault, channelCount);
         index++) {
        char map[8];
        std::snprintf(map, sizeof(map), "%04X:", CRegistry::getChannelMap(*set));
        listing += (listing.empty() ? "" : " ") + std::string(map) +
                   CRegistry::getExtensionsAsString(*set).getCString().getBytes() + (isDefault ? "*" : "");
    }

    return listing;
}

CDictionaryX sStoredEntry(const CDictionaryX& set, bool hasDefault, bool isDefault)
{
    CDictionaryX entry;
    // Leaving the key out is a case of its own: such an entry loads without a mark.
    if (hasDefault)
        entry.setBool(CString("isDefault"), isDefault);
    entry.setDictionary(CString("extensionSet"), set);

    return entry;
}

CDictionaryX sStoredSet(UInt16 channelMap, std::initializer_list<const char*> extensions)
{
    CArrayX texts;
    for (const char* extension : extensions)
        texts += CString(extension);
    CDictionaryX set;
    // The map is stored whole. In the listings its low byte equals the number of extensions:
    // 0x0306 has six, 0x0608 eight.
    set.setUInt16(CString("channels"), channelMap);
    set.setArray(CString("extensions"), texts);

    return set;
}

void sStore(std::initializer_list<CDictionaryX> entries)
{
    CArrayX array;
    for (const CDictionaryX& entry : entries)
        array += entry;
    sSetArrayXPref(kPref, array);
}

CSplitAudioFileExtensionSet& sSet(UInt32 index, UInt16 channelCount)
{
    // The index counts within the sets of that channel count, and there is no null check, so the
    // set must exist. The reference is to the registry's own set, which lets the edits below take
    // effect.
    return *CRegistry::getExtensionSetAtIndex(index, nullptr, channelCount);
}

struct SCase {
    const char* mName;
    std::function<void()> mStore;
    std::function<void()> mEdit;
    UInt16 mChannelCount;
    const char* mExpected;
};

class CSplitAudioFileRegistryTests : public testing::Test {
protected:
    void SetUp() override
    {
        CPreferences::remove(kPref);
        CRegistry::loadExtensionSets();
    }
};

} // namespace

TEST_F(CSplitAudioFileRegistryTests, Cases)
{
    auto none = [] {};
    // Missing extensions are filled with the channel's number: L,R stored for six channels becomes
    // L,R,3,4,5,6. A changed map keeps the leading extensions, so L,C,R,LS,RS,LF cut to two gives
    // L,C, listed after the sets already there. setExtensionAtIndex() turns ls into LS, while a
    // stored ls is kept. The order follows the channel count and not the whole map, since 0306
    // stays before 0106.
    const SCase cases[] = {
        {"built-in sets, stable on every load", none, [] { CRegistry::loadExtensionSets(); }, 0,
         "0001:M* 0002:L,R* 0002:1,2* 0306:L,C,R,LS,RS,LF* 0106:1,2,3,4,5,6* 0307:L,C,R,LS,CS,RS,LF* "
         "0107:1,2,3,4,5,6,7* 0608:L,LC,C,RC,R,LS,RS,LFE* 0108:1,2,3,4,5,6,7,8*"},
        {"one default", none, [] { CRegistry::setDefaultExtensionSet(sSet(1, 2)); }, 2, "0002:L,R 0002:1,2*"},
        {"set ls", none, [] { CRegistry::setExtensionAtIndex(sSet(0, 2), 1, CString("ls")); }, 2,
         "0002:L,LS* 0002:1,2*"},
        {"stored ls", [] { sStore({sStoredEntry(sStoredSet(2, {"ls", "rs"}), true, true)}); }, none, 0,
         "0002:ls,rs*"},
        {"two extensions for six channels", [] { sStore({sStoredEntry(sStoredSet(0x0306, {"L", "R"}), false, false)}); },
         none, 0, "0306:L,R,3,4,5,6"},
        {"stored sets sort stably",
         [] {
             sStore({sStoredEntry(sStoredSet(6, {}), true, true), sStoredEntry(sStoredSet(2, {"a", "b"}), true, false),
                     sStoredEntry(sStoredSet(2, {"c", "d"}), true, true)});
         },
         none, 0, "0002:a,b 0002:c,d* 0006:1,2,3,4,5,6*"},
        {"six to two channels", none, [] { CRegistry::setChannelMap(sSet(0, 6), 0x0002); }, 2,
         "0002:L,R* 0002:1,2* 0002:L,C*"},
        {"six to two leaves one six", none, [] { CRegistry::setChannelMap(sSet(0, 6), 0x0002); }, 6,
         "0106:1,2,3,4,5,6*"},
        {"two to three channels", none, [] { CRegistry::setChannelMap(sSet(0, 2), 0x0003); }, 3, "0003:L,R,3*"},
        {"removed default passes on",
         none,
         [] {
             // This first takes the mark from 1,2. As both built-in stereo sets start marked, the
             // star after the removal would otherwise prove nothing.
             CRegistry::setDefaultExtensionSet(sSet(0, 2));
             CRegistry::removeExtensionSet(sSet(0, 2));
         },
         2, "0002:1,2*"},
        {"removed only set", none, [] { CRegistry::removeExtensionSet(sSet(0, 1)); }, 1, ""},
        {"added set", none, [] { CRegistry::addExtensionSet(0x0003); }, 0,
         "0001:M* 0002:L,R* 0002:1,2* 0003:1,2,3 0306:L,C,R,LS,RS,LF* 0106:1,2,3,4,5,6* 0307:L,C,R,LS,CS,RS,LF* "
         "0107:1,2,3,4,5,6,7* 0608:L,LC,C,RC,R,LS,RS,LFE* 0108:1,2,3,4,5,6,7,8*"},
        {"values of the wrong type",
         [] {
             // Each wrong value falls back by itself: the map to 0002, the extensions to 1,2, and
             // a number for isDefault counts as no mark. The entries still count as sets, so the
             // built-in ones do not return.
             CDictionaryX set;
             set.setString(CString("channels"), CString("six"));
             set.setString(CString("extensions"), CString("L"));
             CDictionaryX entry;
             entry.setUInt32(CString("isDefault"), 1);
             entry.setDictionary(CString("extensionSet"), set);
             CDictionaryX textEntry;
             textEntry.setString(CString("extensionSet"), CString("L,R"));
             sStore({entry, textEntry});
         },
         none, 0, "0002:1,2 0002:1,2"},
        {"extensions of the wrong type",
         [] {
             // The array is there but holds no text, so both channels get their numbers.
             CDictionaryX set;
             CArrayX numbers;
             numbers += CNumber((SInt32) 7);
             set.setUInt16(CString("channels"), 2);
             set.setArray(CString("extensions"), numbers);
             sStore({sStoredEntry(set, true, true)});
         },
         none, 0, "0002:1,2*"},
        {"a list of texts", [] {
             // Without a single dictionary in the list, the built-in sets are loaded, as for an
             // empty list.
             CArrayX texts;
             texts += CString("L,R");
             sSetArrayXPref(kPref, texts);
         },
         none, 2, "0002:L,R* 0002:1,2*"},
        {"an empty list", [] { sSetArrayXPref(kPref, CArrayX()); }, none, 2, "0002:L,R* 0002:1,2*"},
        {"saved and loaded",
         none,
         [] {
             CRegistry::setExtensionAtIndex(sSet(0, 2), 1, CString("ls"));
             CRegistry::setDefaultExtensionSet(sSet(1, 2));
             CRegistry::saveExtensionSets();
             Host::CPreferencesStore::forgetDomains();
             CRegistry::loadExtensionSets();
         },
         2, "0002:L,LS 0002:1,2*"},
    };
    for (const SCase& testCase : cases) {
        // A row that stores nothing would otherwise load what an earlier row left in the
        // preference. The edit has to follow the load, which would undo it.
        CPreferences::remove(kPref);
        testCase.mStore();
        CRegistry::loadExtensionSets();
        testCase.mEdit();
        EXPECT_EQ(sListing(testCase.mChannelCount), testCase.mExpected) << testCase.mName;
    }
}

TEST_F(CSplitAudioFileRegistryTests, Defaults)
{
    EXPECT_EQ(CRegistry::getExtensionSetCount(0), 9u);
    EXPECT_EQ(CRegistry::getExtensionSetCount(2), 2u);
    EXPECT_EQ(CRegistry::getDefaultExtensionSet(2), &sSet(0, 2));
    EXPECT_TRUE(CRegistry::isDefaultExtensionSet(sSet(0, 2)));
    // Both built-in stereo sets are marked, but only the first is the default.
    EXPECT_FALSE(CRegistry::isDefaultExtensionSet(sSet(1, 2)));
    // The two stereo sets take indexes 0 and 1. An index past them, or a channel count without
    // sets, gives null, so callers have to check.
    EXPECT_EQ(CRegistry::getExtensionSetAtIndex(2, nullptr, 2), nullptr);
    EXPECT_EQ(CRegistry::getDefaultExtensionSet(3), nullptr);
    CRegistry::removeExtensionSet(sSet(0, 1));
    EXPECT_EQ(CRegistry::getDefaultExtensionSet(1), nullptr);
    // The built-in sets reach the preferences only when saved.
    EXPECT_FALSE(CPreferences::contains(kPref, CString::mEmpty));
}

TEST_F(CSplitAudioFileRegistryTests, DictionaryForm)
{
    CDictionaryX dictionary = CRegistry::getExtensionSetAsDictionary(sSet(0, 6));
    EXPECT_EQ(dictionary.getUInt16(CString("channels"), 0), 0x0306);
    CArrayX extensions = dictionary.getArray(CString("extensions"));
    ASSERT_EQ(extensions.getCount(), 6u);
    EXPECT_TRUE(extensions.getStringAtIndex(3) == CString("LS"));

    // An empty dictionary makes the second argument the map, and its three channels get their
    // numbers. The assignment then replaces both the map and the extensions, going from three
    // channels to eight.
    CSplitAudioFileExtensionSet fromDictionary(CDictionaryX(), 0x0003);
    EXPECT_EQ(CRegistry::getExtensionsAsString(fromDictionary), CString("1,2,3"));
    fromDictionary = sSet(0, 8);
    EXPECT_EQ(CRegistry::getChannelMap(fromDictionary), 0x0608);
    EXPECT_EQ(CRegistry::getExtensionsAsString(fromDictionary), CString("L,LC,C,RC,R,LS,RS,LFE"));
}

TEST_F(CSplitAudioFileRegistryTests, IndexPastTheChannelsIsFatal)
{
    // Two channels have the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_FATAL_IN((void) CRegistry::getExtensionAtIndex(sSet(0, 2), 2), "getExtensionAtIndex");
    EXPECT_FATAL_IN(CRegistry::setExtensionAtIndex(sSet(0, 2), 2, CString("X")), "setExtensionAtIndex");
}

TEST_F(CSplitAudioFileRegistryTests, PlistlibReadsTheSavedSets)
{
    CRegistry::setDefaultExtensionSet(sSet(1, 2));
    CRegistry::saveExtensionSets();
    std::string path = Host::CPreferencesStore::getDomainPath(Host::CPreferencesStore::getCurrentApplicationID());
    // Comparing whole dictionaries also fails on an extra key. Entry 7 is the 0608 set, after one
    // mono, two stereo, two six-channel and two seven-channel sets. A missing key raises an
    // exception, which also ends Python with a nonzero status.
    const char* script = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    sets = plistlib.load(f)['splitAudioFileExtensionSets']
ok = (len(sets) == 9 and
      sets[1] == {'isDefault': False, 'extensionSet': {'channels': 2, 'extensions': ['L', 'R']}} and
      sets[2] == {'isDefault': True, 'extensionSet': {'channels': 2, 'extensions': ['1', '2']}} and
      sets[7]['extensionSet'] == {'channels': 0x0608, 'extensions': ['L', 'LC', 'C', 'RC', 'R', 'LS', 'RS', 'LFE']})
sys.exit(0 if ok else 1)
)";
    int status = sRunPython(script, {path});
    // Status -1 means that the script did not run, which says nothing about the file.
    if (status == -1)
        GTEST_SKIP() << "python3 is missing";
    EXPECT_EQ(status, 0);
}
