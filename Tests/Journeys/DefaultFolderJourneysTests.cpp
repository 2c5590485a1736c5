// Where outputs go when the user never chose: many desktops here have no Desktop folder, and a user-dirs.dirs may
// name none that can be used. A first start then converts into the home folder with no alert on the way.

#include "SJourney.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace Journey;

// Convert to FLAC from the Process tab as it first shows, the destination left as it is.
TSteps sConvertToFLACWithoutChoosingADestination()
{
    return {"pick SearchWindow/tabView Process", "pick SearchWindow/mainTabView Audio",
            "pick SearchWindow/audioProFileTypePopUpButton FLAC", "read SearchWindow/audioProFileTypePopUpButton",
            "snap process-settings", "click SearchWindow/processButton", "shown MediaAssetProcessorProgressWindow",
            "snap processing", "gone MediaAssetProcessorProgressWindow", "snap processed"};
}

class DefaultFolderJourneys : public Journeys {
protected:
    // A first start that imports the library and converts it without choosing where to; the FLAC files that then
    // stand directly in the home folder, each checked whole.
    std::vector<std::string> convertIntoTheDefaultFolder()
    {
        std::string library = copyLibrary();
        size_t count = SSoundLibrary::getFiles().size();
        EXPECT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      sConvertToFLACWithoutChoosingADestination() + sQuit()),
                  0) << mOutput;
        std::vector<std::string> made;
        for (const auto& entry : fs::directory_iterator(mHome.mPath))
            if (entry.is_regular_file() && (entry.path().extension() == ".flac"))
                made.push_back(entry.path().string());
        sExpectReadable(made, {"flac", "--test", "--silent"});
        EXPECT_EQ(made.size(), count);
        // The only question is the quit's, about the changed search window.
        for (const std::string& alert : logged("alert shown: "))
            EXPECT_EQ(alert.rfind("Save the changes", 0), 0U) << mLog;
        EXPECT_FALSE(fs::exists(mHome.mPath + "/Desktop")) << "the home folder serves; no Desktop is made";
        return made;
    }
};

TEST_F(DefaultFolderJourneys, AFirstStartWithoutADesktopConvertsIntoTheHomeFolderWithoutAnAlert)
{
    ASSERT_FALSE(fs::exists(mHome.mPath + "/.config/user-dirs.dirs"));
    convertIntoTheDefaultFolder();
    EXPECT_EQ(mLog.find("bookmark"), std::string::npos) << mLog;
}

// A Desktop entry that steps out of the home folder is passed over for ~/Desktop, which is not there either: one
// line of the log says so, and the outputs go where they would without the entry.
TEST_F(DefaultFolderJourneys, AnUnusableDesktopEntryIsOneLogLineAndTheHomeFolderServes)
{
    fs::create_directories(mHome.mPath + "/.config");
    std::ofstream(mHome.mPath + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/../x\"\n";
    convertIntoTheDefaultFolder();
    size_t lines = 0;
    for (const std::string& line : sSplit(mLog, "\n"))
        lines += line.find("Passing over XDG_DESKTOP_DIR") != std::string::npos;
    EXPECT_EQ(lines, 1u) << mLog;
}

} // namespace
