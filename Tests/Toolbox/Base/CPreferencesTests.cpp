/*
 * Stores preferences through CPreferences and reads them back, with Host::CPreferencesStore
 * keeping the property list files on disk. A fixture test starts with the preferences directory
 * removed and nothing cached; within a test, forgetDomains makes the next read come from the file
 * instead of memory. The store's write counter shows when a change or a batch reaches the disk,
 * and SLogRecorder holds the warnings raised on the way. The cache, the files, the log and the
 * fallback application are shared by the whole process, so a test that changes the fallback has to
 * put it back.
 */
#include "CArray.h"
#include "CData.h"
#include "CDictionary.h"
#include "CPreferences.h"
#include "CPreferencesStore.h"
#include "CPropertyListObject.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// These records name only a key and carry no default of their own: with the key absent, data reads
// as empty and the collections as having no entries.
const SPref kDataPref("testData");
const SPref kDictionaryPref("testDictionary");
const SPref kArrayPref("testArray");
const SPref kNullPref(nullptr);
const SStringPref kStringPref("testString", CString("fallback"));
// The five numeric records share one key, so a number stored through one can be read through the
// others. Their defaults differ, which shows whose default came back when the key is absent.
const SFloat32Pref kFloat32Pref("testNumber", 0.5f);
const SFloat64Pref kFloat64Pref("testNumber", 0.25);
const SUInt32Pref kUInt32Pref("testNumber", 42);
const SSInt32Pref kSInt32Pref("testNumber", -42);
const SSInt64Pref kSInt64Pref("testNumber", -4200);

class CPreferencesTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Both steps are needed: a domain still in memory would answer for a deleted file, and a
        // file left on disk would be loaded again. Removing the parent directory also takes away
        // the ".corrupt" copy that a damaged file leaves beside the original.
        Host::CPreferencesStore::forgetDomains();
        std::filesystem::remove_all(std::filesystem::path(getPath()).parent_path());
        SLogRecorder::clear();
    }

    // The default-constructed name stands for this application's own domain, the one the
    // CPreferences calls below reach with CString::mEmpty.
    static std::string getPath() { return Host::CPreferencesStore::getDomainPath(std::string()); }
    // SetUp does not reset this count itself, so compare it with a reading taken earlier in the
    // same test, not with a fixed number.
    static unsigned long getWrites() { return Host::CPreferencesStore::getWriteCount(); }
};

} // namespace

TEST_F(CPreferencesTests, AbsentKeysGiveTheDefaults)
{
    EXPECT_FALSE(CPreferences::contains(kDataPref, CString::mEmpty));
    EXPECT_EQ(CPreferences::getString(kStringPref, CString::mEmpty), CString("fallback"));
    EXPECT_EQ(CPreferences::getFloat32(kFloat32Pref, CString::mEmpty), 0.5f);
    EXPECT_EQ(CPreferences::getFloat64(kFloat64Pref, CString::mEmpty), 0.25);
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 42u);
    EXPECT_EQ(CPreferences::getSInt32(kSInt32Pref, CString::mEmpty), -42);
    EXPECT_EQ(CPreferences::getSInt64(kSInt64Pref, CString::mEmpty), -4200);
    EXPECT_TRUE(CPreferences::getData(kDataPref, CString::mEmpty).isEmpty());
    EXPECT_EQ(CPreferences::getDictionary(kDictionaryPref, CString::mEmpty).getKeyCount(), 0u);
    EXPECT_EQ(CPreferences::getArrayOfData(kArrayPref, CString::mEmpty).getCount(), 0u);
    EXPECT_EQ(CPreferences::getArrayOfDictionaries(kArrayPref, CString::mEmpty).getCount(), 0u);
    EXPECT_EQ(CPreferences::getUInt32Array(kArrayPref, CString::mEmpty).getCount(), 0u);

    // A record without a key reads as absent and writes nothing.
    CPreferences::set(SUInt32Pref(nullptr, 9), 3u);
    // The offered value was 3 and the record's default is 9, so reading 9 shows that the value was
    // dropped and not kept under some substitute key.
    EXPECT_EQ(CPreferences::getUInt32(SUInt32Pref(nullptr, 9), CString::mEmpty), 9u);
    EXPECT_FALSE(CPreferences::contains(kNullPref, CString::mEmpty));
    // Neither the reads above nor the keyless set may create the file.
    EXPECT_FALSE(std::filesystem::exists(getPath()));
}

TEST_F(CPreferencesTests, IntegersAreStoredAsSigned64BitNumbers)
{
    struct SCase {
        const char* mName;
        // A plain function pointer is enough because the lambdas capture nothing; each one stores
        // through a record of a different width.
        void (*mStore)();
        UInt32 mUInt32;
        SInt64 mSInt64;
        Float32 mFloat32;
    };
    // The value is kept at 64 bits and narrowed only on reading. For 2^32 + 5, the UInt32 read
    // keeps the low 32 bits, 5, while the SInt64 read gives the whole number. Floats of that size
    // are 512 apart, so Float32 rounds to 4294967296; just above 2^31 they are 256 apart, so
    // 2147483649 rounds to 2147483648.
    const SCase cases[] = {
            {"UInt32 2^31 + 1 zero-extended", [] { CPreferences::set(kUInt32Pref, 0x80000001u); },
                    0x80000001u, 0x80000001LL, 2147483648.0f},
            {"64-bit 2^32 + 5 keeps its low bits", [] { CPreferences::set(kSInt64Pref, 0x100000005LL); },
                    5u, 0x100000005LL, 4294967296.0f},
            {"SInt32 -1 sign-extended", [] { CPreferences::set(kSInt32Pref, -1); },
                    0xFFFFFFFFu, -1, -1.0f},
            {"integer 3 read as a float", [] { CPreferences::set(kUInt32Pref, 3u); }, 3u, 3, 3.0f},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // All the cases write the same key, so each store replaces the number left by the case
        // before it.
        testCase.mStore();
        // Read back from the file, as a new process would.
        Host::CPreferencesStore::forgetDomains();
        EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), testCase.mUInt32);
        EXPECT_EQ(CPreferences::getSInt64(kSInt64Pref, CString::mEmpty), testCase.mSInt64);
        EXPECT_EQ(CPreferences::getFloat32(kFloat32Pref, CString::mEmpty), testCase.mFloat32);
        // Float64 holds integers up to 2^53 exactly, so no rounding is expected here, unlike in
        // the Float32 read.
        EXPECT_EQ(CPreferences::getFloat64(kFloat64Pref, CString::mEmpty), (Float64) testCase.mSInt64);
    }
}

TEST_F(CPreferencesTests, ValuesRoundTripThroughTheFile)
{
    CDictionary nested;
    nested.set(CString("level"), (UInt8) 200);
    CDictionary dictionary;
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "\x9Fe" would be one oversized escape.
    dictionary.set(CString("name"), CString("Gr\xC3\xBC\xC3\x9F" "e"));
    dictionary.set(CString("flag"), true);
    dictionary.set(CString("ratio"), 1.5f);
    // 0.1 has no exact binary form, so the equality check further down passes only if the full
    // double survives the file; 1.5 would also survive as a Float32.
    dictionary.set(CString("precise"), 0.1);
    dictionary.set(CString("small"), (SInt16) -3);
    dictionary.set(CString("nested"), nested);
    dictionary.set(CString("bytes"), CData("\x01\x02", 2));
    dictionary.set(CString("names"), TArray<CString>(TNArray<CString>(CString("a")).add(CString("b"))));
    dictionary.set(CString("list"), TArray<CDictionary>(TNArray<CDictionary>(nested)));
    dictionary.set(CString("empty"), TArray<CString>());
    CPreferences::set(kDictionaryPref, dictionary);
    CPreferences::set(kStringPref, CString("stored"));
    CPreferences::set(kDataPref, CData("abc", 3));
    Host::CPreferencesStore::forgetDomains();

    CDictionary read = CPreferences::getDictionary(kDictionaryPref, CString::mEmpty);
    EXPECT_EQ(read.getString(CString("name"), CString::mEmpty), CString("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_TRUE(read.getBool(CString("flag"), false));
    // A Float32 keeps its width in the file and is not widened to a Float64.
    EXPECT_EQ(read.getValue(CString("ratio")).mType, SDictionaryValue::kFloat32);
    EXPECT_EQ(read.getFloat32(CString("ratio"), 0), 1.5f);
    EXPECT_EQ(read.getFloat64(CString("precise"), 0), 0.1);
    EXPECT_EQ(read.getSInt16(CString("small"), 0), -3);
    // Unsigned integers come back as SInt64 of the same value.
    EXPECT_EQ(read.getDictionary(CString("nested")).getValue(CString("level")).mType, SDictionaryValue::kSInt64);
    EXPECT_EQ(read.getDictionary(CString("nested")).getUInt8(CString("level"), 0), 200);
    EXPECT_EQ(read.getData(CString("bytes"), CData::mEmpty), CData("\x01\x02", 2));
    const TArray<CString>& names = read.getArrayOfStrings(CString("names"), TArray<CString>());
    ASSERT_EQ(names.getCount(), 2u);
    EXPECT_EQ(names[1], CString("b"));
    ASSERT_EQ(read.getArrayOfDictionaries(CString("list"), TArray<CDictionary>()).getCount(), 1u);
    // The empty array set above leaves no key behind, so after a reload it cannot be told from a
    // key that was never set.
    EXPECT_FALSE(read.contains(CString("empty")));

    EXPECT_EQ(CPreferences::getString(kStringPref, CString::mEmpty), CString("stored"));
    EXPECT_EQ(CPreferences::getData(kDataPref, CString::mEmpty), CData("abc", 3));
    EXPECT_TRUE(CPreferences::contains(kDataPref, CString::mEmpty));
}

TEST_F(CPreferencesTests, ArraysKeepTheirOrder)
{
    TNArray<CData> data;
    data.add(CData("x", 1)).add(CData("yz", 2));
    CPreferences::set(kArrayPref, data);
    Host::CPreferencesStore::forgetDomains();
    TArray<CData> readData = CPreferences::getArrayOfData(kArrayPref, CString::mEmpty);
    ASSERT_EQ(readData.getCount(), 2u);
    EXPECT_EQ(readData[1], CData("yz", 2));

    TNumericArray<UInt32> numbers;
    // 0xFFFFFFFF has to come back as 4294967295 and not as a negative number, and the closing 0
    // has to count as an element, giving three.
    numbers.add(7).add(0xFFFFFFFFu).add(0);
    CPreferences::set(kArrayPref, numbers);
    Host::CPreferencesStore::forgetDomains();
    TNumericArray<UInt32> readNumbers = CPreferences::getUInt32Array(kArrayPref, CString::mEmpty);
    ASSERT_EQ(readNumbers.getCount(), 3u);
    EXPECT_EQ(readNumbers[0], 7u);
    EXPECT_EQ(readNumbers[1], 0xFFFFFFFFu);

    CDictionary first, second;
    first.set(CString("i"), (UInt32) 1);
    second.set(CString("i"), (UInt32) 2);
    CPreferences::set(kArrayPref, TArray<CDictionary>(TNArray<CDictionary>(first).add(second)));
    // There is no forgetDomains before this read, so it also covers values the store still holds
    // in memory.
    TArray<CDictionary> readDictionaries = CPreferences::getArrayOfDictionaries(kArrayPref, CString::mEmpty);
    ASSERT_EQ(readDictionaries.getCount(), 2u);
    EXPECT_EQ(readDictionaries[1].getUInt32(CString("i"), 0), 2u);
    // Stored values of another type read as the default.
    EXPECT_EQ(CPreferences::getString(SStringPref("testArray", CString("d")), CString::mEmpty), CString("d"));
    EXPECT_TRUE(CPreferences::getData(kArrayPref, CString::mEmpty).isEmpty());
}

TEST_F(CPreferencesTests, RemoveGivesTheDefaultAgain)
{
    CPreferences::set(kUInt32Pref, 5u);
    CPreferences::remove(kUInt32Pref);
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 42u);
    // The first read could be answered from memory. A removal that never reached the file would
    // bring the 5 back after this reload.
    Host::CPreferencesStore::forgetDomains();
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 42u);
}

TEST_F(CPreferencesTests, BatchesSynchroniseOnceAtTheOutermostEnd)
{
    // Counting from a start of N: the lone set gives N + 1, the batch of two sets adds a single
    // write for N + 2, and the nested batch ends at N + 3.
    unsigned long writes = getWrites();
    CPreferences::set(kUInt32Pref, 1u);
    EXPECT_EQ(getWrites(), writes + 1);

    CPreferences::beginBatch();
    CPreferences::set(kUInt32Pref, 2u);
    CPreferences::set(kStringPref, CString("two"));
    EXPECT_EQ(getWrites(), writes + 1);
    CPreferences::endBatch();
    EXPECT_EQ(getWrites(), writes + 2);

    CPreferences::beginBatch();
    CPreferences::beginBatch();
    CPreferences::set(kUInt32Pref, 3u);
    // The inner end only closes its own level. Writing waits for the end that matches the first
    // begin, so the count must not move yet.
    CPreferences::endBatch();
    EXPECT_EQ(getWrites(), writes + 2);
    CPreferences::endBatch();
    EXPECT_EQ(getWrites(), writes + 3);

    // The reload shows that the batched values reached the file and were not merely counted as a
    // write.
    Host::CPreferencesStore::forgetDomains();
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 3u);
    EXPECT_EQ(CPreferences::getString(kStringPref, CString::mEmpty), CString("two"));
}

TEST_F(CPreferencesTests, OtherDomainsAndTheFallback)
{
    // Another application's domain, written by that application.
    const Host::CPropertyListNumber* number = Host::CPropertyListNumber::createSInt64(77);
    Host::CPreferencesStore::setValue(*CString("testNumber").getOSString(), number, "other.app");
    // The test gives up its reference before the store synchronises, so the store must not depend
    // on the caller keeping the number alive.
    number->release();
    ASSERT_TRUE(Host::CPreferencesStore::synchronize("other.app"));

    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString("other.app")), 77u);
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 42u);
    CPreferences::setFallbackApplicationID(CString("other.app"));
    // The lookup goes from the application's own domain to the fallback and then to the record's
    // default: 77 is found before 42 is considered. Once the own domain holds 1, that value wins
    // over the fallback.
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 77u);
    CPreferences::set(kUInt32Pref, 1u);
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 1u);
    // SetUp does not clear the fallback, so leaving it set would send later tests' absent keys to
    // the other domain.
    CPreferences::setFallbackApplicationID(CString::mEmpty);
}

TEST_F(CPreferencesTests, ADamagedFileIsSetAsideAndLogged)
{
    // SetUp has removed the directory, and an ofstream does not create missing directories.
    std::filesystem::create_directories(std::filesystem::path(getPath()).parent_path());
    // The text starts like a binary property list but has no valid content after the header. The
    // stream is a temporary, so the file is flushed and closed before the read below.
    std::ofstream(getPath(), std::ios::binary) << "bplist00 but nothing after";

    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 42u);
    std::vector<std::string> warnings = SLogRecorder::getWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    // The expected text includes the name of the logging source file and both paths, so renaming
    // that file or rewording the warning means changing this check too.
    EXPECT_NE(warnings[0].find("CPreferences-Apple.cpp - warning \"The preferences file " + getPath() +
            " is damaged; it was set aside as " + getPath() + ".corrupt"), std::string::npos) << warnings[0];
    EXPECT_TRUE(std::filesystem::exists(getPath() + ".corrupt"));

    CPreferences::set(kUInt32Pref, 6u);
    Host::CPreferencesStore::forgetDomains();
    EXPECT_EQ(CPreferences::getUInt32(kUInt32Pref, CString::mEmpty), 6u);
    // Still one warning: the file written after the damaged one was moved away loads without a
    // complaint.
    EXPECT_EQ(SLogRecorder::getWarnings().size(), 1u);
}

TEST(CPreferencesDeathTests, UnbalancedBatchEndIsAProgrammingError)
{
    // EXPECT_EXIT runs the call in a child process, so the abort does not end the test program.
    EXPECT_EXIT(CPreferences::endBatch(), testing::KilledBySignal(SIGABRT), "");
}
