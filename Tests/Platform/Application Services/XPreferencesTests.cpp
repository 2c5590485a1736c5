/*
 * Stores an array and a dictionary through the sSet functions and reads them back two ways:
 * through the matching sGet functions and through CPreferences. One test runs the steps in order:
 * read while nothing is stored, write, make the store forget its domains, then read again.
 */
#include "CArrayX.h"
#include "CData.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CPreferences.h"
#include "CPreferencesStore.h"
#include "CString.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

namespace {

const SPref kArrayPref("testArrayX");
const SPref kDictionaryPref("testDictionaryX");

} // namespace

TEST(XPreferencesTests, ContainersShareTheOneStore)
{
    // Missing preferences read as empty containers. This has to come before the writes below, and
    // a value left in the store by an earlier run would fail it.
    EXPECT_EQ(sGetArrayXPref(kArrayPref, CString::mEmpty).getCount(), 0u);
    EXPECT_EQ(sGetDictionaryXPref(kDictionaryPref, CString::mEmpty).getCount(), 0u);

    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Preset"));
    dictionary.setUInt32(CString("count"), 3);
    sSetDictionaryXPref(kDictionaryPref, dictionary);
    // Later changes to the caller's dictionary do not reach the stored one.
    dictionary.setUInt32(CString("count"), 4);
    CArrayX array;
    array += CString("first");
    array += CString("second");
    sSetArrayXPref(kArrayPref, array);

    // The reads below come after this call, so they show that the values outlast what the store
    // forgets here.
    Host::CPreferencesStore::forgetDomains();
    CDictionaryX readDictionary = sGetDictionaryXPref(kDictionaryPref, CString::mEmpty);
    EXPECT_EQ(readDictionary.getCount(), 2u);
    EXPECT_EQ(readDictionary.getUInt32(CString("count"), 0), 3u);
    EXPECT_EQ(std::string(readDictionary.getString(CString("name"), CString::mEmpty).getCString()), "Preset");
    CArrayX readArray = sGetArrayXPref(kArrayPref, CString::mEmpty);
    // Stops the test here if the count is wrong, so index 1 is not read from a shorter array.
    ASSERT_EQ(readArray.getCount(), 2u);
    EXPECT_EQ(std::string(readArray.getStringAtIndex(1).getCString()), "second");

    // The toolbox's typed preferences see the same values.
    EXPECT_EQ(CPreferences::getDictionary(kDictionaryPref, CString::mEmpty).getUInt32(CString("count"), 0), 3u);
    EXPECT_TRUE(CPreferences::contains(kArrayPref, CString::mEmpty));
    // Values of another kind read as empty containers.
    EXPECT_EQ(sGetArrayXPref(kDictionaryPref, CString::mEmpty).getCount(), 0u);
}
