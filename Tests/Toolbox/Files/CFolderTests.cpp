/*
 * Checks CFolder as a path value, as an operation on a real directory, and as a source of
 * well-known folders. The CFolderTests cases work below the fixture's folder and compare error
 * codes, log lines and the path the object holds afterwards. The well-known folders are looked up
 * once per program and depend on environment variables, so tests that need other variables run
 * their body in a child process through EXPECT_EXIT. There a numbered exit code tells which step
 * failed, 0 meaning that all of them held.
 */
#include "FilesTestSupport.h"

#include "CLogFile.h"
#include "CLogServices.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using CFolderTests = CFilesTest;

TEST_F(CFolderTests, NamesItsPathAndParent)
{
    // Nothing has to exist at these paths: name, parent and comparison are worked out from the
    // text.
    CFolder folder(CFilesystemPath(CString("/music/Drums")));
    EXPECT_EQ(sUTF8(folder.getName()), "Drums");
    EXPECT_EQ(sPOSIX(folder.getParentFolder()), "/music");
    CFolder copy(folder);
    EXPECT_TRUE(copy == folder);
    EXPECT_FALSE(CFolder(CFilesystemPath(CString("/other/Drums"))) == folder);
    // Equality looks at the whole path, compareByName at the last part alone. Two folders named
    // "Drums" are thus unequal yet compare as 0, and "Drums" against "Echo" gives -1 although "/a"
    // sorts before "/music".
    EXPECT_EQ(folder.compareByName(CFolder(CFilesystemPath(CString("/other/Drums")))), 0);
    EXPECT_EQ(folder.compareByName(CFolder(CFilesystemPath(CString("/a/Echo")))), -1);
}

TEST_F(CFolderTests, CreatesRenamesAndRemoves)
{
    // Making the object does not make the directory; that takes create().
    CFolder folder = getFolder("new");
    EXPECT_FALSE(folder.doesExist());
    ASSERT_EQ(folder.create(), kNoError);
    EXPECT_TRUE(folder.doesExist());

    SLogRecorder recorder;
    // Creating a folder that is already there is an error, not a silent success, so callers have
    // to ask doesExist() first if either state is fine.
    EXPECT_EQ(folder.create(), makePOSIXError(EEXIST));
    ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
    EXPECT_NE(sRecordedErrorTexts()[0].find("CFolder-POSIX.cpp - error "), std::string::npos);
    EXPECT_NE(sRecordedErrorTexts()[0].find(" when creating, in create()"), std::string::npos);
    EXPECT_EQ(sRecordedErrorTexts()[1], "    Folder: " + getPath("new"));

    // Taken before the rename to show that copies are independent. rename() updates the path of
    // the object it is called on; "before" goes on naming the old path, where nothing exists any
    // more.
    CFolder before(folder);
    ASSERT_EQ(folder.rename(CString("renamed")), kNoError);
    EXPECT_EQ(sPOSIX(folder), getPath("renamed"));
    EXPECT_EQ(sPOSIX(before), getPath("new"));
    EXPECT_TRUE(folder.doesExist());

    sWriteFile(getPath("renamed/inside"), "x");
    // remove() takes an empty folder and does not go into its contents. The file inside has to be
    // deleted first, or the call fails with ENOTEMPTY and the folder stays.
    EXPECT_EQ(folder.remove(), makePOSIXError(ENOTEMPTY));
    std::filesystem::remove(getPath("renamed/inside"));
    ASSERT_EQ(folder.remove(), kNoError);
    EXPECT_FALSE(folder.doesExist());
    // Removing it a second time fails with ENOENT, so a missing folder does not count as removed.
    EXPECT_EQ(folder.remove(), makePOSIXError(ENOENT));
}

TEST_F(CFolderTests, RefusesNamesThatLeaveTheFolder)
{
    CFolder folder = getFolder("f");
    ASSERT_EQ(folder.create(), kNoError);
    // rename() takes a name within the parent folder, not a path. "sub/x" and ".." would lead
    // elsewhere, "." is the folder itself and the empty text names nothing.
    for (const char* name : {"sub/x", "..", ".", ""}) {
        SLogRecorder recorder;
        EXPECT_EQ(folder.rename(CString(name)), makePOSIXError(EINVAL)) << name;
        ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
        EXPECT_NE(sRecordedErrorTexts()[0].find(" when renaming, in rename()"), std::string::npos);
        // The object must keep its old path after a refusal, or it would point to a folder that
        // was never made.
        EXPECT_EQ(sPOSIX(folder), getPath("f"));
    }
}

TEST_F(CFolderTests, IsNoPlainFile)
{
    // Something exists at this path, but it is no directory, so doesExist() answers false just as
    // for a path with nothing there.
    sWriteFile(getPath("plain"), "");
    EXPECT_FALSE(getFolder("plain").doesExist());
    EXPECT_FALSE(getFolder("none").doesExist());
}

TEST_F(CFolderTests, KnowsPackagesByTheirExtension)
{
    // "Fake.vst" is left out of the directories because it is written as a plain file below. It
    // has a package's extension without being a folder, and "None.vst" has one without existing;
    // neither may count as a package. "Delay.LV2" shows that case does not matter.
    for (const char* name : {"Reverb.vst", "Delay.LV2", "App.app", "plain", "Fake.vst"})
        if (std::string(name) != "Fake.vst")
            std::filesystem::create_directory(getPath(name));
    sWriteFile(getPath("Fake.vst"), "");
    EXPECT_TRUE(getFolder("Reverb.vst").isPackage());
    EXPECT_TRUE(getFolder("Delay.LV2").isPackage());
    EXPECT_TRUE(getFolder("App.app").isPackage());
    EXPECT_FALSE(getFolder("plain").isPackage());
    EXPECT_FALSE(getFolder("Fake.vst").isPackage());
    EXPECT_FALSE(getFolder("None.vst").isPackage());
}

TEST(CFolderWellKnownTests, FollowTheEnvironment)
{
    // HOME, TMPDIR, XDG_STATE_HOME and XDG_DATA_HOME must be set before this test runs: getenv
    // gives null for an unset variable, and a string cannot be made from that.
    std::string home = std::getenv("HOME");
    // Compares addresses, not paths: repeated calls must return the same object, so callers may
    // keep the reference.
    EXPECT_EQ(&CFolder::getHomeFolder(), &CFolder::getHomeFolder());
    EXPECT_EQ(sPOSIX(CFolder::getHomeFolder()), home);
    EXPECT_EQ(sPOSIX(CFolder::getTemporaryFolder()), std::getenv("TMPDIR"));
    EXPECT_EQ(sPOSIX(CFolder::getUserLogsFolder()), std::string(std::getenv("XDG_STATE_HOME")) + "/Logs");
    EXPECT_EQ(sPOSIX(CFolder::getUserLibraryFolder()), std::getenv("XDG_DATA_HOME"));
    EXPECT_EQ(sPOSIX(CFolder::getUserAudioPresetsFolder()),
            std::string(std::getenv("XDG_DATA_HOME")) + "/Audio/Presets");
    EXPECT_EQ(sPOSIX(CFolder::getUserAudioPlugInsFolder()),
            std::string(std::getenv("XDG_DATA_HOME")) + "/Audio/Plug-Ins");

    // These depend on the system or the account, so the check asks just for an absolute path.
    const CFolder* folders[] = {&CFolder::getSystemFrameworksFolder(), &CFolder::getLocalLibraryFolder(),
            &CFolder::getLocalApplicationSupportFolder(), &CFolder::getLocalAudioPlugInsFolder(),
            &CFolder::getLocalAudioPresetsFolder(), &CFolder::getUserApplicationSupportFolder(),
            &CFolder::getDesktopFolder(), &CFolder::getUserMusicFolder()};
    for (const CFolder* folder : folders)
        EXPECT_EQ(sPOSIX(*folder).substr(0, 1), "/");
}

// A new account has neither a state nor a data folder yet: they are made at their lookup, private as the XDG
// rules ask, so the first log and the first database have a place.
TEST(CFolderWellKnownTests, MakeTheMissingFoldersTheProgramWritesInto)
{
    // The variables are changed in the child process and so do not reach the other tests. They
    // must be set before the first lookup, as a folder once looked up is not worked out again.
    // Exit code 1 means a wrong or missing folder, 2 wrong permissions and 3 that the first log
    // line did not reach the file.
    EXPECT_EXIT({
        std::string account = std::string(std::getenv("HOME")) + "/new account";
        setenv("XDG_STATE_HOME", (account + "/.local/state").c_str(), 1);
        setenv("XDG_DATA_HOME", (account + "/.local/share").c_str(), 1);
        std::string logs = sPOSIX(CFolder::getUserLogsFolder());
        if ((logs != account + "/.local/state/Logs") || !CFolder::getUserLibraryFolder().doesExist())
            _exit(1);
        for (const std::string& made : {account, account + "/.local/state", logs, account + "/.local/share"}) {
            // The mask 07777 covers the set-id and sticky bits as well, so the mode must be
            // exactly 0700. The account folder is checked too, since it is also missing at first
            // and has to be made on the way down to the others.
            struct stat status;
            if ((::stat(made.c_str(), &status) != 0) || ((status.st_mode & 07777) != 0700))
                _exit(2);
        }
        CLogFile logFile(CFile(CFilesystemPath(CString((logs + "/Sonarium Log.txt").c_str()))));
        logFile.logLine(CString("first line"));
        std::ifstream stream(logs + "/Sonarium Log.txt");
        std::string line;
        _exit((std::getline(stream, line) && line.ends_with(" first line")) ? 0 : 3);
    }, testing::ExitedWithCode(0), "");
}

// Covers three rules of the lookup. In the music entry $HOME is expanded and \" becomes a plain
// quote, giving a folder named My "Music" in the home folder. A desktop entry that is not absolute
// is ignored in favour of ~/Desktop. A relative XDG_STATE_HOME is ignored as well, so the logs go
// below ~/.local/state.
TEST(CFolderWellKnownTests, ReadTheUserFoldersFile)
{
    // In a fresh run of the program: the folders are looked up once per program.
    EXPECT_EXIT({
        std::string home = std::getenv("HOME");
        std::string config = home + "/child-config";
        std::filesystem::create_directories(config);
        sWriteFile(config + "/user-dirs.dirs", "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/My \\\"Music\\\"\"\n"
                "XDG_DESKTOP_DIR=\"relative\"\n");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_STATE_HOME", "relative/state", 1);
        if (sPOSIX(CFolder::getUserMusicFolder()) != home + "/My \"Music\"")
            _exit(1);
        if (sPOSIX(CFolder::getDesktopFolder()) != home + "/Desktop")
            _exit(2);
        _exit((sPOSIX(CFolder::getUserLogsFolder()) == home + "/.local/state/Logs") ? 0 : 3);
    }, testing::ExitedWithCode(0), "");
}

namespace {

// Plain globals, since the procs are registered without user data. They are counted in the child
// process, so the parent's values stay 0.
int sDesktopMessages = 0;
int sReports = 0;

void sCountDesktopMessage(const CString& text, void*)
{
    // Adds 1 when the text mentions the variable and 0 otherwise, so unrelated messages do not
    // disturb the count.
    sDesktopMessages += std::string(text.getCString().getBytes()).find("XDG_DESKTOP_DIR") != std::string::npos;
}

// Registered for warnings and for errors alike; the test wants neither, so one counter is enough.
void sCountReport(const CString&, void*)
{
    sReports++;
}

} // namespace

// A user-dirs.dirs entry that names no folder leaves ~/Desktop: one line in the log says so, and nothing reaches the
// warning or error listeners, which would put it before the user.
TEST(CFolderWellKnownTests, ABadDesktopEntryIsOneLogLineAndNoReport)
{
    // The desktop entry lacks its closing quote. The damage must end with that line: the music
    // entry after it is still read as ~/Tunes. The procs are added before the first lookup, or its
    // message would be missed. The desktop folder is asked for twice, and a count of exactly 1
    // shows that the second call neither reads the file nor logs again.
    EXPECT_EXIT({
        std::string home = std::getenv("HOME");
        std::string config = home + "/bad-desktop-config";
        std::filesystem::create_directories(config);
        sWriteFile(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        CLogServices::addMessageProc(sCountDesktopMessage, nullptr);
        CLogServices::addWarningProc(sCountReport, nullptr);
        CLogServices::addErrorProc(sCountReport, nullptr);
        if (sPOSIX(CFolder::getDesktopFolder()) != home + "/Desktop")
            _exit(1);
        if (sPOSIX(CFolder::getUserMusicFolder()) != home + "/Tunes")
            _exit(2);
        (void) CFolder::getDesktopFolder();
        _exit(((sDesktopMessages == 1) && (sReports == 0)) ? 0 : 3);
    }, testing::ExitedWithCode(0), "");
}
