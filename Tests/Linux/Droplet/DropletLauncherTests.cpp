/*
 * Runs a droplet's launcher as a child process and checks where its files arrive: at a command
 * channel that already listens, at an application the launcher starts itself, or nowhere, with one
 * line on its error output. For each test the fixture builds a real bundle around the launcher and
 * reads from its data.plist the identifier the channel must listen under. A private
 * XDG_RUNTIME_DIR is set for the test's life and inherited by the child. The launcher is awaited
 * on a second thread, because the channel needs this thread's event loop to answer.
 */
#include "CApplicationInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMacOSApplication.h"
#include "CMediaAssetProcessSettings.h"
#include "CPreferences.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "ChildProcess.h"
#include "CommandChannel.h"
#include "Droplet.h"
#include "ProgramRunner.h"
#include "SCommandRequests.h"
#include "SEnvironmentScope.h"
#include "STemporaryFolder.h"
#include "UITestPrograms.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;

const SPref kLocationPref(kLocationURLBookmarkDataKey);
const char* const kCommand = "Rapid Convert Use Settings";

std::string sRead(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The second argument is true for a folder; the launcher, a file, is given false in SetUp.
CFolderX sFolder(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// The two property lists hold the same values: plistlib as the witness of what the launcher sent.
const char* const kSameSettings = "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    sent = plistlib.load(f)\n"
        "with open(sys.argv[2], 'rb') as f:\n"
        "    stored = plistlib.load(f)['settings']\n"
        "sys.exit(0 if sent == stored else 1)\n";

// The members are initialised in the order they are declared, and that order matters: mRuntime
// before the environment that holds its path, mPlace before mBundle.
class DropletLauncherTests : public testing::Test {
protected:
    void SetUp() override
    {
        CMediaAssetProcessSettings settings;
        settings.mNamingOption = 3;
        settings.mDestFolder = sFolder(mPlace.mPath);
        CFolderX resources = sFolder(Host::CApplicationInfo::getResourcesFolder() + "/Droplet");
        CFileX launcher(CURLCFImplementation(CString(SONARIUM_DROPLET_LAUNCHER), false, 0), 0);
        ASSERT_EQ(Droplet::makeDropletAtPath(settings, CString((mPlace.mPath + "/Convert").c_str()), resources,
                                             launcher),
                  kNoError);
        std::string data = sRead(mBundle + "/Contents/Resources/data.plist");
        CDictionaryX dictionary(CData(data.data(), static_cast<UInt32>(data.size())));
        mIdentifier = dictionary.getString(CString("mainApplicationBundleIdentifier"), CString()).getCString().getBytes();
        // The channel needs this name. A failed ASSERT in SetUp also keeps the test's body from
        // running.
        ASSERT_FALSE(mIdentifier.empty());
    }
    // Preferences outlast a test, so a stored location would otherwise reach the next one.
    void TearDown() override { CPreferences::remove(kLocationPref); }

    // The launcher runs aside while this loop serves the channel.
    SChildResult runLauncher(std::vector<std::string> files)
    {
        std::string program = mBundle + "/Contents/MacOS/Droplet";
        // By convention the first argument is the program itself; the files follow it.
        files.insert(files.begin(), program);
        // Written by the runner thread and read by the waiting loop, hence atomic. The plain
        // result is read only after join().
        std::atomic<bool> isDone = false;
        SChildResult result;
        std::thread runner([&] {
            result = sRunInChild([&] {
                std::vector<char*> argv;
                for (std::string& word : files)
                    argv.push_back(word.data());
                // execv finds the end of the arguments by this null pointer.
                argv.push_back(nullptr);
                execv(program.c_str(), argv.data());
                // Reached only when execv fails. _exit skips the exit handlers copied from the
                // test program, and 127 fails the callers' status checks.
                _exit(127);
            });
            isDone = true;
        });
        // qWaitFor handles events while it waits, for up to two minutes. Going straight to join()
        // would block this thread, and a channel served by it could not answer the launcher.
        EXPECT_TRUE(QTest::qWaitFor([&] { return isDone.load(); }, 120000));
        runner.join();
        return result;
    }

    // Where the application says it lives.
    void storeLocation(const std::string& folder)
    {
        CPreferences::set(kLocationPref, sFolder(folder).getURL().getFilesystemBookmarkData());
    }

    // Checks the whole error output, so a second line fails as well. The exit status has a meaning
    // only once WIFEXITED holds.
    static void expectOneLine(const SChildResult& result, const std::string& line)
    {
        ASSERT_TRUE(WIFEXITED(result.mStatus));
        EXPECT_EQ(WEXITSTATUS(result.mStatus), 1);
        EXPECT_EQ(result.mErrorOutput, "Droplet: " + line + "\n");
    }

    STemporaryFolder mRuntime{"DropletRuntime"};
    SEnvironmentScope mEnvironment{{"XDG_RUNTIME_DIR", mRuntime.mPath.c_str()}};
    STemporaryFolder mPlace{"DropletPlace"};
    std::string mBundle = mPlace.mPath + "/Convert.app";
    std::string mIdentifier;
};

TEST_F(DropletLauncherTests, TheRunningInstanceTakesTheFilesWithTheDropletsSettings)
{
    // Declared before the channel, whose callback refers to it, so that it is destroyed after the
    // channel.
    std::vector<SCommandRequest> taken;
    CommandChannel channel(mIdentifier, [&](const SCommandRequest& request) { taken.push_back(request); });
    ASSERT_TRUE(channel.start());

    SChildResult result = runLauncher({"/Sounds/Rain.wav", "/Sounds/Thunder.aif"});
    ASSERT_TRUE(WIFEXITED(result.mStatus));
    EXPECT_EQ(WEXITSTATUS(result.mStatus), 0) << result.mErrorOutput;
    ASSERT_EQ(taken.size(), 1U);
    EXPECT_EQ(taken[0].mCommand, std::optional<std::string>(kCommand));
    EXPECT_FALSE(taken[0].mParameterText.has_value());
    EXPECT_EQ(taken[0].mPaths, (std::vector<std::string>{"/Sounds/Rain.wav", "/Sounds/Thunder.aif"}));
    ASSERT_TRUE(taken[0].mParameterData.has_value());
    std::string sent = mRuntime.mPath + "/sent.plist";
    // Stored as a file for plistlib, which compares it with the "settings" entry of the bundle's
    // own data.plist.
    std::ofstream(sent, std::ios::binary) << *taken[0].mParameterData;
    EXPECT_EQ(sRunPython(kSameSettings, {sent, mBundle + "/Contents/Resources/data.plist"}), 0);
}

TEST_F(DropletLauncherTests, WithNoInstanceTheApplicationIsStartedAndTakesThem)
{
    // The stand-in of the application, where the application said it lives.
    STemporaryFolder application("DropletApplication");
    // The launcher looks for the name "Sonarium" in the stored folder, as the error text in the
    // last test shows.
    fs::create_symlink(SONARIUM_COMMAND_CHANNEL_INSTANCE, application.mPath + "/Sonarium");
    storeLocation(application.mPath);
    std::string record = mRuntime.mPath + "/record";
    SEnvironmentScope instance{{"SONARIUM_TEST_RECORD", record.c_str()}, {"SONARIUM_TEST_COUNT", "2"}};

    SChildResult result = runLauncher({"/Sounds/Rain.wav"});
    ASSERT_TRUE(WIFEXITED(result.mStatus));
    EXPECT_EQ(WEXITSTATUS(result.mStatus), 0) << result.mErrorOutput;
    // The stand-in ends once it has recorded its own start and the droplet's request.
    std::vector<SCommandRequest> requests;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        requests = sReadRecordedRequests(record);
        return requests.size() == 2;
    }, 60000));
    ASSERT_EQ(requests.size(), 2U);
    // The start itself carries no command, files or settings, so it equals an empty request.
    EXPECT_EQ(requests[0], SCommandRequest());
    EXPECT_EQ(requests[1].mCommand, std::optional<std::string>(kCommand));
    EXPECT_EQ(requests[1].mPaths, std::vector<std::string>{"/Sounds/Rain.wav"});
}

TEST_F(DropletLauncherTests, WithoutItsSettingsOrTheApplicationItSaysSoInOneLine)
{
    STemporaryFolder empty("DropletNoApplication");
    storeLocation(empty.mPath);
    expectOneLine(runLauncher({"/Sounds/Rain.wav"}), "the application is not at " + empty.mPath + "/Sonarium");

    // The stored folder still lacks the application, yet the message is now about the settings:
    // the launcher reads them before it looks for the application.
    fs::remove(mBundle + "/Contents/Resources/data.plist");
    // The path is compared as text, with the ".." the launcher leaves in when it starts from its
    // own folder.
    expectOneLine(runLauncher({"/Sounds/Rain.wav"}), "cannot read the droplet's settings in " + mBundle +
                          "/Contents/MacOS/../Resources/data.plist");
}

} // namespace
