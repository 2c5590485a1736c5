/*
 * Checks how version records are built and printed, and how system facts are read from Linux text
 * files. The parsers get their text as an argument, so those results don't depend on the machine
 * running the tests. The later tests ask the real system and therefore check only bounds, stable
 * addresses and the signal that ends the process.
 */
#include "CSystemInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

} // namespace

TEST(CSystemInfoTests, MakesVersionTexts)
{
    // A patch number of 0 is left out of the text, but a minor number of 0 is shown, as in the
    // 12.0 of a row further down.
    EXPECT_EQ(sUTF8(SVersionInfo(10, 15, 7).mText), "10.15.7");
    EXPECT_EQ(sUTF8(SVersionInfo(10, 16, 0).mText), "10.16");
    EXPECT_EQ(sUTF8(SOSVersionInfo(CString("Mac OS X"), SVersionInfo(10, 15, 7), CString("19H15")).getText()),
            "Mac OS X 10.15.7 (19H15)");
    // An empty name or build adds neither a space nor brackets.
    EXPECT_EQ(sUTF8(SOSVersionInfo(CString(), SVersionInfo(1, 2, 0), CString()).getText()), "1.2");
}

TEST(CSystemInfoTests, ReadsTheOSVersionFromOSRelease)
{
    struct SCase {
        const char* mText;
        const char* mVersionText;
        UInt8 mMajor, mMinor, mPatch;
    };
    // Values may be bare or in single or double quotes, and a backslash inside quotes protects the
    // next quote. Each part is read as a number, so 22.04.3 prints as 22.4.3. An empty part is
    // passed over here: 3.19..1 gives 3, 19 and 1. Four parts leave the patch at 0.
    const SCase cases[] = {
            {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
                    "VERSION=\"12 (bookworm)\"\nID=debian\n", "Debian GNU/Linux 12.0", 12, 0, 0},
            {"NAME=Fedora\nVERSION_ID=39\nBUILD_ID=\"2024 \\\"rc\\\"\"\n", "Fedora 39.0 (2024 \"rc\")", 39, 0, 0},
            {"NAME='Ubuntu'\nVERSION_ID=\"22.04.3\"\n", "Ubuntu 22.4.3", 22, 4, 3},
            {"NAME=\"Two\"\nVERSION_ID=10.16\n", "Two 10.16", 10, 16, 0},
            {"NAME=\"Four\"\nVERSION_ID=1.2.3.4\n", "Four 1.2", 1, 2, 0},
            {"VERSION_ID=\"3.19..1\"\n", "3.19.1", 3, 19, 1},
            // Without a version the record stays empty.
            {"", "", 0, 0, 0},
            {"garbage without assignments", "", 0, 0, 0},
    };
    for (const SCase& testCase : cases) {
        SOSVersionInfo version = CSystemInfo::getOSVersion(CString(testCase.mText));
        EXPECT_EQ(sUTF8(version.getText()), testCase.mVersionText) << testCase.mText;
        EXPECT_EQ(version.mMajor, testCase.mMajor);
        EXPECT_EQ(version.mMinor, testCase.mMinor);
        EXPECT_EQ(version.mPatch, testCase.mPatch);
    }
}

TEST(CSystemInfoTests, ReadsVersionValues)
{
    SVersionInfo version = CSystemInfo::getVersion(CString("4.1.2"));
    EXPECT_EQ(sUTF8(version.mText), "4.1.2");
    EXPECT_EQ(version.mMinor, 1);
    // Unlike in the OS release text, an empty part counts as 0 here, so the 3 stays the patch
    // number.
    version = CSystemInfo::getVersion(CString("5..3"));
    EXPECT_EQ(sUTF8(version.mText), "5.0.3");
    // Text that doesn't start with a digit is kept as it is, while its numbers all stay 0.
    version = CSystemInfo::getVersion(CString("k6.1.0-18-amd64"));
    EXPECT_EQ(sUTF8(version.mText), "k6.1.0-18-amd64");
    EXPECT_EQ(version.mMajor + version.mMinor + version.mPatch, 0);
    EXPECT_EQ(sUTF8(CSystemInfo::getVersion(CString()).mText), "");
}

TEST(CSystemInfoTests, ReadsTheProcessorBrandFromCPUInfo)
{
    // The "model" line comes before "model name" and must not be taken for it. With two processors
    // listed, the first brand is the result.
    const char* cpuInfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\n"
            "model name\t: Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz\nflags\t\t: fpu\n\n"
            "processor\t: 1\nmodel name\t: Another\n";
    EXPECT_EQ(sUTF8(CSystemInfo::getCPUBrand(CString(cpuInfo))), "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz");
    EXPECT_EQ(sUTF8(CSystemInfo::getCPUBrand(CString("processor\t: 0\nHardware\t: BCM2835\n"))), "");
}

TEST(CSystemInfoTests, AsksTheSystemOnce)
{
    EXPECT_GE(CSystemInfo::getCPUCount(), 1U);
    EXPECT_GT(CSystemInfo::getPhysicalMemorySize(), 1ULL << 20);
    EXPECT_EQ(CSystemInfo::getPageSize() % 4096, 0U);
    // Equal addresses show that both calls return the same stored record and not a fresh one.
    EXPECT_EQ(&CSystemInfo::getOSVersion(), &CSystemInfo::getOSVersion());
    EXPECT_EQ(&CSystemInfo::getCoreAudioVersion(), &CSystemInfo::getCoreAudioVersion());
    // What the start-up header shows of the memory.
    EXPECT_NE(sUTF8(CString(CSystemInfo::getPhysicalMemorySize(), SNumberTextOptions{0x0060})).find("iB"),
            std::string::npos);
}

TEST(CSystemInfoTests, BreaksIntoTheDebugger)
{
    // The call runs in a child process, because SIGINT would otherwise end the whole test run.
    EXPECT_EXIT(CSystemInfo::breakIntoDebugger(), testing::KilledBySignal(SIGINT), "");
}
