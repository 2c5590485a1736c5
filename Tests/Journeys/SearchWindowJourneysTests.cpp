// The search window as a user first meets it: keys, the master list's rows and the Info pane's pages.

#include "SJourney.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Journey;

// A new set made from the selected asset, named in the new-set window: the master list lists it at once.
TEST_F(Journeys, ANewSetIsListedAtOnce)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      TSteps{"select SearchWindow/mediaAssetsOutlineView " + kEditedFile,
                             "click SearchWindow/newSetButton", "shown DatabaseNewMediaAssetSetWindow",
                             "click DatabaseNewMediaAssetSetWindow/nameTextField", "type Slams",
                             "click DatabaseNewMediaAssetSetWindow/createButton",
                             "read SearchWindow/searchMasterOutlineView", "snap new-set",
                             "find SearchWindow/searchMasterOutlineView Slams (1)"} +
                      sQuit()),
            0) << mOutput;
}

// A click on the triangle of the Bins heading closes it, and a second one opens it again.
TEST_F(Journeys, AClickOnADisclosureTriangleClosesAndOpensItsRow)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) +
                      TSteps{"disclose SearchWindow/searchMasterOutlineView Bins",
                             "read SearchWindow/searchMasterOutlineView", "snap bins-closed",
                             "disclose SearchWindow/searchMasterOutlineView Bins",
                             "read SearchWindow/searchMasterOutlineView", "snap bins-open"} +
                      sQuit()),
            0) << mOutput;
    std::vector<std::string> open = logged("read searchMasterOutlineView open = ");
    ASSERT_EQ(open.size(), 2u) << mLog;
    for (const std::string& rows : open)
        EXPECT_NE(rows.find("Libraries"), std::string::npos) << rows;
    EXPECT_EQ(open[0].find("Bins"), std::string::npos) << open[0];
    EXPECT_NE(open[1].find("Bins"), std::string::npos) << open[1];
}

// The Info tab's page chosen for one asset stays chosen for the next asset selected, and the one after.
TEST_F(Journeys, TheInfoPageChosenStaysAcrossSelections)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      TSteps{"gone analysisDatabaseProgressPanel",
                             "select SearchWindow/mediaAssetsOutlineView " + kEditedFile,
                             "pick SearchWindow/popUpButton Broadcast Extension",
                             "select SearchWindow/mediaAssetsOutlineView Door Slam 02.wav",
                             "read SearchWindow/popUpButton",
                             "select SearchWindow/mediaAssetsOutlineView Take 2.wav",
                             "read SearchWindow/popUpButton", "snap info-page-kept"} +
                      sQuit()),
            0) << mOutput;
    EXPECT_EQ(logged("read popUpButton = "), (TSteps{"Broadcast Extension", "Broadcast Extension"})) << mLog;
}

// Space in the asset list plays the selected asset and pauses it, as the transport's button does.
TEST_F(Journeys, SpacePlaysTheSelectedAssetAndPausesIt)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      TSteps{"select SearchWindow/mediaAssetsOutlineView " + kEditedFile, "key Space",
                             "snap playing", "key Space", "snap paused"} +
                      sQuit()),
            0) << mOutput;
    EXPECT_NE(mLog.find("Media Asset Player - Setting up Process Pipeline(s) for: " + kEditedFile), std::string::npos)
            << mLog;
}

// A search window counts as unsaved once its document changed, and its interface state is part of it (the
// chosen rows, the opened rows, the tab, the searches): closing a window the user has not touched asks nothing,
// closing one where a row was chosen asks whether to save it. Closing the last window ends the run.
TEST_F(Journeys, ClosingAnUntouchedSearchWindowAsksNothingAndATouchedOneAsksToSave)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sQuit()), 0) << mOutput;
    ASSERT_EQ(run({"shown SearchWindow", "close SearchWindow"}), 0) << mOutput;
    EXPECT_EQ(mLog.find("alert shown: Save the changes"), std::string::npos) << mLog;
    ASSERT_EQ(run(TSteps{"shown SearchWindow"} + sShowLibrary(kLibrary, count) +
                  TSteps{"close SearchWindow", "alert Untitled", "answer Don't Save"}),
              0) << mOutput;
    EXPECT_NE(mLog.find("alert shown: Save the changes made to \"Untitled\"?"), std::string::npos) << mLog;
}

} // namespace
