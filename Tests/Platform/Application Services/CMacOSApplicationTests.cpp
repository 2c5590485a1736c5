/*
 * Checks how the application object reads its name and version, finds resources, loads libraries
 * and reports failures. Bundle facts come from Host::CApplicationInfo, where a test can replace
 * them before asking a CMacOSApplication, and messages are caught by the fixture's log recorder.
 * Replaced facts, the PATH variable and the files created beside the executable outlive a single
 * object, so they are put back afterwards. The last test needs a process of its own because it
 * ends in an abort.
 */
#include "CApplicationInfo.h"
#include "CFileX.h"
#include "CMacOSApplication.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// The recorder is a member, so it exists before the test body runs and catches messages from the
// first line on.
class CMacOSApplicationTests : public testing::Test {
protected:
    // Replaced facts belong to the process, not to the application object, and would otherwise
    // reach the next test.
    void TearDown() override { Host::CApplicationInfo::restoreFacts(); }

    SLogRecorder mLog;
};

} // namespace

TEST_F(CMacOSApplicationTests, TheBuildGivesTheBundleFacts)
{
    CMacOSApplication application;
    EXPECT_EQ(CMacOSApplication::getApplication(), &application);
    EXPECT_EQ(sUTF8(application.getApplicationName()), "Sonarium");
    EXPECT_EQ(sUTF8(application.getBundleIdentifier()), Host::CApplicationInfo::getIdentifier());
    EXPECT_FALSE(application.getCopyright().isEmpty());
    SVersionInfo version = application.getApplicationVersion();
    // The joined form is the name, one space and the version text, not the three version numbers.
    EXPECT_EQ(sUTF8(application.getApplicationNameAndVersion()), "Sonarium " + sUTF8(version.mText));
}

TEST_F(CMacOSApplicationTests, ParsesTheVersionText)
{
    struct SCase {
        const char* mText;
        UInt8 mMajor, mMinor, mPatch;
        const char* mVersionText;
    };
    // A missing or empty part counts as 0, and the text is then completed to match: "3" becomes
    // "3.0" and "4..7" becomes "4.0.7". "beta" and "0.9" both give 0, 0, 0 and keep their text as
    // it was.
    const SCase cases[] = {
            {"2.5", 2, 5, 0, "2.5"},
            {"10.0.1", 10, 0, 1, "10.0.1"},
            {"beta", 0, 0, 0, "beta"},
            {"3", 3, 0, 0, "3.0"},
            {"4..7", 4, 0, 7, "4.0.7"},
            {"0.9", 0, 0, 0, "0.9"},
    };
    for (const SCase& testCase : cases) {
        // Set before the application is built, so the object can't have read the previous case's
        // version.
        Host::CApplicationInfo::setValueForTesting("CFBundleShortVersionString", testCase.mText);
        CMacOSApplication application;
        SVersionInfo version = application.getApplicationVersion();
        EXPECT_EQ(version.mMajor, testCase.mMajor) << testCase.mText;
        EXPECT_EQ(version.mMinor, testCase.mMinor) << testCase.mText;
        EXPECT_EQ(version.mPatch, testCase.mPatch) << testCase.mText;
        EXPECT_EQ(sUTF8(version.mText), testCase.mVersionText);
    }
}

TEST_F(CMacOSApplicationTests, NamesFallBackToTheBundleName)
{
    Host::CApplicationInfo::setValueForTesting("CFBundleDisplayName", "Shown Name");
    // A temporary application for each lookup keeps an earlier answer from standing in for the
    // next one.
    EXPECT_EQ(sUTF8(CMacOSApplication().getApplicationName()), "Shown Name");
    // An empty display name counts as missing, which is what makes the lookup go on to
    // CFBundleName.
    Host::CApplicationInfo::setValueForTesting("CFBundleDisplayName", "");
    Host::CApplicationInfo::setValueForTesting("CFBundleName", "Plain Name");
    EXPECT_EQ(sUTF8(CMacOSApplication().getApplicationName()), "Plain Name");

    Host::CApplicationInfo::setValueForTesting("CFBundleName", "");
    Host::CApplicationInfo::setValueForTesting("CFBundleShortVersionString", "1.2");
    CMacOSApplication application;
    EXPECT_EQ(sUTF8(application.getApplicationName()), "");
    // The separating space stays even when there is no name.
    EXPECT_EQ(sUTF8(application.getApplicationNameAndVersion()), " 1.2");
    // An empty name is not kept: asked again, it is found.
    Host::CApplicationInfo::setValueForTesting("CFBundleName", "Late Name");
    EXPECT_EQ(sUTF8(application.getApplicationName()), "Late Name");
}

TEST_F(CMacOSApplicationTests, FindsResourcesOrGivesThePlaceholders)
{
    // An installed program's resources stand next to its executable.
    std::filesystem::path folder = std::filesystem::path(Host::CApplicationInfo::getExecutableFolder()) / "Resources";
    // Remembered before anything is created, because the cleanup may remove the whole folder only
    // if this test made it.
    bool existed = std::filesystem::exists(folder);
    std::filesystem::create_directories(folder / "Presets");
    std::filesystem::path file = folder / "Default Strings.strings";
    // Opening for writing and closing at once is enough to create an empty file; only its presence
    // matters.
    FILE* stream = fopen(file.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    fclose(stream);
    EXPECT_EQ(Host::CApplicationInfo::getResourcesFolder(), folder.string());

    CMacOSApplication application;
    EXPECT_EQ(sUTF8(application.getResourceFile(CString("Default Strings.strings")).getURL().getFilesystemPath()),
            file.string());
    EXPECT_TRUE(application.getResourceFolder(CString("Presets")).doesExist());
    // The kind must match as well as the name. A folder asked for as a file gives a file that
    // doesn't exist, and a file asked for as a folder gives the default CFolderX.
    EXPECT_FALSE(application.getResourceFile(CString("Presets")).doesExist());
    EXPECT_TRUE(application.getResourceFolder(CString("Default Strings.strings")) == CFolderX());
    EXPECT_FALSE(application.getResourceFile(CString("No Such Resource")).doesExist());
    EXPECT_FALSE(application.getResourceFile(CString("../CMakeLists.txt")).doesExist());
    EXPECT_TRUE(application.getResourceFolder(CString("No Such Folder")) == CFolderX());
    // In a folder that was already there, only the two items made above are removed.
    if (existed)
        std::filesystem::remove_all(folder / "Presets"), std::filesystem::remove(file);
    else
        std::filesystem::remove_all(folder);
}

TEST_F(CMacOSApplicationTests, FrameworkFoldersAreNamedOnce)
{
    CMacOSApplication application;
    // The suffix is added only where it is missing, so both spellings lead to Engine.framework.
    // Nothing here creates that folder, so the answer can't depend on its being there.
    CFolderX plain = application.getPrivateFrameworksFolder(CString("Engine"));
    CFolderX suffixed = application.getPrivateFrameworksFolder(CString("Engine.framework"));
    EXPECT_TRUE(plain == suffixed);
    EXPECT_EQ(sUTF8(plain.getName()), "Engine.framework");
    EXPECT_EQ(sUTF8(plain.getParentFolder().getName()), "Frameworks");
}

TEST_F(CMacOSApplicationTests, LoadsLibrariesAndReportsFailures)
{
    CMacOSApplication application;
    // A bare name leaves the search to the system's loader. A library loaded this way has no
    // bundle, hence the null mBundle.
    CDynLib* library = application.loaddylib(CString("libc.so.6"), 0);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->mBundle, nullptr);
    EXPECT_NE(application.getFunctionPointerForName(library, CString("strlen")), nullptr);
    EXPECT_EQ(application.getFunctionPointerForName(library, CString("noSuchFunctionAnywhere")), nullptr);

    EXPECT_EQ(application.loaddylib(CString("/nonexistent/libmissing.so"), 0), nullptr);
    std::vector<std::string> errors = SLogRecorder::getErrors();
    // Exactly one error so far: the failed load is logged, but the unknown function name before it
    // is not.
    ASSERT_EQ(errors.size(), 1u);
    // The message must give mode 9 although 0 was passed in.
    EXPECT_NE(errors[0].find("when loading dylib /nonexistent/libmissing.so with mode 9, in loaddylib()"),
            std::string::npos) << errors[0];

    EXPECT_EQ(application.loadExecutableBundle(CString("No Such Bundle")), nullptr);
    EXPECT_EQ(application.loadPlugInBundle(CString("No Such Bundle")), nullptr);
    errors = SLogRecorder::getErrors();
    // The recorder keeps earlier errors, so the two bundle failures are added to the first one and
    // stand at index 1 and 2.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[1].find("error \"Could not find No Such Bundle Executable\", in loadExecutableBundle()"),
            std::string::npos) << errors[1];
    // The test program has no PlugIns folder beside it.
    EXPECT_NE(errors[2].find("error \"Could not locate Plug-Ins folder in main bundle\", in loadPlugInBundle()"),
            std::string::npos) << errors[2];
}

TEST_F(CMacOSApplicationTests, AFailedOpenIsReportedWithItsCode)
{
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string savedPath = std::getenv("PATH");
    // With no usable folder in PATH the program that opens files can't be found, which gives the
    // ENOENT expected below.
    setenv("PATH", "/nonexistent", 1);
    CMacOSApplication application;
    CFileX file(CURLCFImplementation(CString("/tmp/some file.wav"), false, 0), 0);
    SError error = application.openFileInDefaultApplication(file);
    // Restored before the checks, so that the rest of the test and later ones can find programs
    // again.
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(error, makeError('NSEr', ENOENT));
    EXPECT_GT(SLogRecorder::countMessages("Error when opening file /tmp/some file.wav in default viewer: "), 0u);

    // For an application that isn't running or can't be launched, the answer is process ID 0, and
    // the bundle folder is the default CFolderX.
    EXPECT_EQ(application.activate(1), 0);
    SRunningApplicationInfo running = application.getRunningApplication(CString("com.avid.ProTools"));
    EXPECT_EQ(running.mProcessID, 0);
    EXPECT_TRUE(running.mBundleFolder == CFolderX());
    EXPECT_EQ(application.launchApplication(CString("no.such.application")).mProcessID, 0);
}

TEST(CMacOSApplicationDeathTests, ANullLibraryIsAProgrammingError)
{
    // The statement runs in a child process, so the abort doesn't end the test program. The
    // application is built inside it and exists only there.
    EXPECT_EXIT({
        CMacOSApplication application;
        application.getFunctionPointerForName(nullptr, CString("strlen"));
    }, testing::KilledBySignal(SIGABRT), "");
}
