/*
 * Checks on real folders that an output file appears under its final name only once it is whole. A
 * test makes a folder, lets create() place a hidden file in it, writes to that file by path as a
 * media file would, and then ends the run by complete(), by discard() or by leaving the scope. The
 * results are judged from the folder's sorted listing and the files' bytes, so a leftover shows as
 * an extra name. The last test adds a second process, because create() also clears away files that
 * dead runs left behind.
 */
#include "CStagedOutputFile.h"

#include "CFolderX.h"
#include "CString.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string sPath(const CFolderX& folder, const std::string& name)
{
    return std::string(folder.getPath().getCString().getBytes()) + "/" + name;
}

std::string sName(const CFileX& file)
{
    return file.getName().getCString().getBytes();
}

// A new, empty folder of its own.
CFolderX sNewFolder()
{
    // The counter keeps folders apart within one process but starts again at 1 in the next, so a
    // folder of an earlier run may still be there and is removed first.
    static UInt32 sCount = 0;
    CFolderX folder(*CFolderX::getTemporaryFolder(), CString(("Staging " + std::to_string(++sCount)).c_str()));
    (void) folder.remove();
    // Only recorded as a failure: gtest's ASSERT macros return without a value and don't compile
    // in a function that returns one.
    EXPECT_EQ(folder.create(), kNoError);
    return folder;
}

std::vector<std::string> sNames(const CFolderX& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.getPath().getCString().getBytes()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void sWrite(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of the statement, so the bytes can be read back on
    // the next line.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string sRead(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

mode_t sMode(const std::string& path)
{
    struct stat status;
    // The mask drops the file type bits and keeps the permissions with the set-ID and sticky bits;
    // 0 means that stat() failed.
    return (stat(path.c_str(), &status) == 0) ? (status.st_mode & 07777) : 0;
}

} // namespace

TEST(CStagedOutputFileTests, AFileTakesItsNameOnlyWhenComplete)
{
    CFolderX folder = sNewFolder();
    CFileX final(folder, CString("take.wav"), 0);
    // Created by a plain stream in the same process, this file shows which permissions the current
    // umask gives.
    sWrite(sPath(folder, "plain"), "");
    CStagedOutputFile staged;
    ASSERT_EQ(staged.create(folder), kNoError);
    std::string name = sName(staged.getFile());
    EXPECT_TRUE(CStagedOutputFile::isStagedFileName(staged.getFile().getName()));
    EXPECT_EQ(name.front(), '.');
    sWrite(sPath(folder, name), "whole");
    EXPECT_FALSE(final.doesExist());

    ASSERT_EQ(staged.complete(final), kNoError);
    EXPECT_EQ(sRead(sPath(folder, "take.wav")), "whole");
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"plain", "take.wav"}));
    // Permissions as any file the program writes, not the owner-only ones of a temporary.
    EXPECT_EQ(sMode(sPath(folder, "take.wav")), sMode(sPath(folder, "plain")));
    // After complete() the object must have let go of the file, or this call would delete the
    // finished take.
    staged.discard();
    EXPECT_TRUE(final.doesExist());
}

TEST(CStagedOutputFileTests, AnUnfinishedFileLeavesNothing)
{
    struct SCase {
        bool mHasOldFile;
        bool mDiscards;
    };
    // In order: the destructor alone cleans up, discard() cleans up before it, and an old file of
    // the final name survives an abandoned run.
    for (const SCase& each : {SCase{false, false}, SCase{false, true}, SCase{true, false}}) {
        CFolderX folder = sNewFolder();
        if (each.mHasOldFile)
            sWrite(sPath(folder, "take.wav"), "old");
        {
            CStagedOutputFile staged;
            ASSERT_EQ(staged.create(folder), kNoError);
            sWrite(sPath(folder, sName(staged.getFile())), "half");
            // A "._" file carries the resource fork on volumes that have none, so it has to go
            // together with the file it belongs to.
            sWrite(sPath(folder, "._" + sName(staged.getFile())), "fork");
            if (each.mDiscards)
                staged.discard();
        }
        EXPECT_EQ(sNames(folder), each.mHasOldFile ? std::vector<std::string>{"take.wav"} : std::vector<std::string>{});
        if (each.mHasOldFile) {
            EXPECT_EQ(sRead(sPath(folder, "take.wav")), "old");
        }
    }
}

TEST(CStagedOutputFileTests, ACompanionTakesItsNameWithItsFile)
{
    CFolderX folder = sNewFolder();
    // An old companion is in the way, and completing must replace it: an old fork beside new data
    // would describe the wrong file.
    sWrite(sPath(folder, "._take.sd2"), "old fork");
    CStagedOutputFile staged;
    ASSERT_EQ(staged.create(folder), kNoError);
    sWrite(sPath(folder, sName(staged.getFile())), "data");
    sWrite(sPath(folder, "._" + sName(staged.getFile())), "new fork");
    ASSERT_EQ(staged.complete(CFileX(folder, CString("take.sd2"), 0)), kNoError);
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"._take.sd2", "take.sd2"}));
    EXPECT_EQ(sRead(sPath(folder, "._take.sd2")), "new fork");
}

// Runs side by side into one folder: each takes only what no live run holds.
TEST(CStagedOutputFileTests, StaleFilesGoAndLiveOnesStay)
{
    CFolderX folder = sNewFolder();
    // Near misses of a staged name, such as the right prefix without the ".part" ending. None of
    // them may be swept away.
    const std::vector<std::string> others{"._take.wav", ".hidden", ".sonarium-note.txt", "take.wav"};
    for (const std::string& name : others)
        sWrite(sPath(folder, name), name);
    // The last name is a companion whose own file is already gone; it counts as stale too.
    for (const char* name : {".sonarium-1.part", "._.sonarium-1.part", "._.sonarium-2.part"})
        sWrite(sPath(folder, name), "stale");
    CStagedOutputFile live;
    ASSERT_EQ(live.create(folder), kNoError);
    std::string liveName = sName(live.getFile());
    std::vector<std::string> expected = others;
    expected.push_back(liveName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sNames(folder), expected);

    // A run killed before: this process took the folder's stale files already, another takes them now.
    sWrite(sPath(folder, ".sonarium-3.part"), "stale");
    SChildResult result = sRunInChild([&folder, &liveName] {
        CStagedOutputFile other;
        // The three results are taken while the child's own staged file exists, and after
        // create(), which does the sweeping.
        bool made = (other.create(folder) == kNoError);
        bool liveStays = std::filesystem::exists(sPath(folder, liveName));
        bool staleWent = !std::filesystem::exists(sPath(folder, ".sonarium-3.part"));
        std::printf("\nresult %d%d%d", made, liveStays, staleWent);
        std::fflush(stdout);
    });
    EXPECT_NE(result.mOutput.find("\nresult 111"), std::string::npos) << result.mOutput << result.mErrorOutput;
    // The same list as before the child ran, so its own staged file is gone as well.
    EXPECT_EQ(sNames(folder), expected);
}
