// What a user reads in the windows of a first start: the empty database's prompt in the grey of the other windows,
// the file panel's button saying what it does, and the master list's names after the import.

#include "ProgramRunner.h"
#include "SEnvironmentScope.h"
#include "SJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace Journey;

// The prompt answered with Import Folders, the panel read before it chooses the folder, the library named and
// shown; with the master list read once the library is listed.
TSteps sImportReadingThePanel(const std::string& folder, size_t count)
{
    return sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
            "snap empty-database", "click importFolders", "shown FilePanel", "read FilePanel/buttonBox",
            "snap file-panel", "choose " + folder, "shown LibraryNameForImportWindow", "click newButton",
            "find SearchWindow/searchMasterOutlineView " + sMasterRow(kLibrary, count),
            "read SearchWindow/searchMasterOutlineView", "snap imported"};
}

TEST_F(Journeys, AFirstStartShowsAGreyPromptAPanelThatSaysImportAndWholeNames)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    // The pictures are needed here: they go where a person asked for them, else into the test's home.
    const char* asked = std::getenv("SONARIUM_SCREENSHOTS");
    std::string pictures = ((asked != nullptr) && (*asked != 0)) ? asked : mHome.mPath + "/Pictures";
    SEnvironmentScope picturesScope{{"SONARIUM_SCREENSHOTS", pictures.c_str()}};
    ASSERT_EQ(run(sImportReadingThePanel(library, count) + sQuit()), 0) << mOutput;

    // The panel's confirming button carries the import's prompt, not the dialog's "Open".
    std::vector<std::string> buttons = logged("read buttonBox = ");
    ASSERT_EQ(buttons.size(), 1u) << mLog;
    EXPECT_NE(buttons[0].find("Import"), std::string::npos) << buttons[0];
    EXPECT_EQ(buttons[0].find("Open"), std::string::npos) << buttons[0];

    // The prompt's background, at a corner its buttons and texts leave free, is not black: its one pixel as ffmpeg
    // decodes it, red, green and blue.
    std::string journey = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-1";
    std::string prompt = pictures + "/" + journey + "-empty-database-EmptyDatabaseWindow.png";
    ASSERT_TRUE(fs::exists(prompt)) << prompt;
    std::string pixel;
    ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-i", prompt, "-vf", "crop=1:1:4:ih-5", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"},
                          &pixel),
              0) << prompt;
    ASSERT_EQ(pixel.size(), 3u) << prompt;
    for (unsigned char channel : pixel)
        EXPECT_GT(channel, 100) << prompt;

    // The master list lists the library and the standard rows under their whole names. The reading gives the
    // names as the model holds them; whether a name is cut where it is drawn is for the unit tests of the column.
    std::vector<SReading> readings = sReadings(mLog, "searchMasterOutlineView");
    ASSERT_FALSE(readings.empty()) << mLog;
    std::vector<std::string> names = readings.back().getColumn("Name");
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.find(sMasterRow(kLibrary, count)) != std::string::npos;
    })) << mLog;
}

} // namespace
