/*
 * Writes small desktop entry files and checks how they are parsed, expanded into arguments, found
 * by identifier and run. The files go into the applications folder under XDG_DATA_HOME, which is
 * also where the lookup test expects to find them. The environment must provide XDG_DATA_HOME and
 * TMPDIR before these tests start.
 */
#include "CDesktopEntry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Host;

namespace {

// The stream is a temporary, so the file is flushed and closed before the path is returned and can
// be loaded at once.
std::string sWriteEntry(const std::string& name, const std::string& text)
{
    std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications";
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / name;
    std::ofstream(path) << text;

    return path.string();
}

using SArguments = std::vector<std::string>;

} // namespace

TEST(CDesktopEntryTests, ExpandsTheExecLineIntoAnArgumentVector)
{
    // The Exec and Icon keys of the second group must not replace those of the main group.
    std::string path = sWriteEntry("org.example.Player.desktop",
            "[Desktop Entry]\nType=Application\nName=Player\nIcon=media-player\n"
            "Exec=player --open \"two words\" %U -x 100%% %i\n[Desktop Action New]\nExec=other\nIcon=other\n");
    CDesktopEntry entry;
    ASSERT_TRUE(entry.load(path));
    EXPECT_EQ(entry.getName(), "Player");
    EXPECT_EQ(entry.getIcon(), "media-player");
    // %U becomes one file URL for each path, with the space as %20 and the semicolon as %3B. %%
    // turns into a single percent sign and %i adds no argument.
    EXPECT_EQ(entry.getArguments({"/tmp/a b.wav", "/tmp/c;rm -rf x.wav"}),
            (SArguments{"player", "--open", "two words", "file:///tmp/a%20b.wav", "file:///tmp/c%3Brm%20-rf%20x.wav",
                    "-x", "100%"}));
    // Without paths, %U disappears instead of leaving an empty argument.
    EXPECT_EQ(entry.getArguments({}), (SArguments{"player", "--open", "two words", "-x", "100%"}));

    CDesktopEntry files;
    ASSERT_TRUE(files.load(sWriteEntry("files.desktop", "[Desktop Entry]\nType=Application\nExec=edit %f %c %k\n")));
    // %f takes just the first path. The entry has no Name, so %c yields an empty argument that
    // still holds its place, and %k is the path of the entry itself.
    EXPECT_EQ(files.getArguments({"/x", "/y"}), (SArguments{"edit", "/x", "", files.getPath()}));
    EXPECT_TRUE(files.getIcon().empty());
}

TEST(CDesktopEntryTests, RefusesWhatIsNotAnApplication)
{
    CDesktopEntry entry;
    EXPECT_FALSE(entry.load(sWriteEntry("link.desktop", "[Desktop Entry]\nType=Link\nURL=https://x\n")));
    EXPECT_FALSE(entry.load(sWriteEntry("noexec.desktop", "[Desktop Entry]\nType=Application\n")));
    EXPECT_FALSE(entry.load("/nonexistent/entry.desktop"));
}

TEST(CDesktopEntryTests, FindsEntriesByIdentifier)
{
    std::string path = sWriteEntry("org.example.Finder.desktop", "[Desktop Entry]\nType=Application\nExec=f\n");
    EXPECT_EQ(CDesktopEntry::findApplication("org.example.Finder"), path);
    EXPECT_EQ(CDesktopEntry::findApplication("org.example.Finder.desktop"), path);
    EXPECT_EQ(CDesktopEntry::findApplication("org.example.Missing"), "");
    // This path would lead to the existing file, yet an identifier that climbs out of the folder
    // finds nothing.
    EXPECT_EQ(CDesktopEntry::findApplication("../applications/org.example.Finder"), "");
}

TEST(CDesktopEntryTests, RunsProgramsWithoutAShell)
{
    int error = 0;
    EXPECT_EQ(CDesktopEntry::run({"false"}, &error), 1);
    // The text is one argument, never interpreted.
    std::string marker = std::string(std::getenv("TMPDIR")) + "/marker";
    // The whole text is one file name, which does not exist, so test exits with 1. A shell would
    // have run the touch and created the marker.
    EXPECT_EQ(CDesktopEntry::run({"test", "-e", "x; touch " + marker}, &error), 1);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // A program that cannot be started gives -1 and an errno value, which keeps it apart from an
    // exit status such as the 1 above.
    EXPECT_EQ(CDesktopEntry::run({"/nonexistent/program"}, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(CDesktopEntry::launch({}, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_TRUE(CDesktopEntry::launch({"true"}, &error));
}
