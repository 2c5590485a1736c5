// The ways into the program from outside and from its File menu: a first launch for a rapid conversion converts and
// ends by itself; the desktop entry's services and a rapid conversion reach the running program, which stays; the
// Open Recent menu and the open-session panel open a saved document, and the Quit item ends the run.

#include "SJourney.h"

#include <gtest/gtest.h>

namespace {

using namespace Journey;

TSteps sInTheRunningProgram(const TSteps& arguments)
{
    std::string step = std::string("run ") + SONARIUM_PROGRAM;
    for (const std::string& argument : arguments)
        step += "\x1f" + argument;
    return {step};
}

const TSteps kFirstStart = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                            "click skipImport"};

std::string sMakeTake(const std::string& path)
{
    EXPECT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "2", path, "synth", "1", "sine", "440"}), 0);
    return path;
}

TEST_F(Journeys, AFirstLaunchForARapidConversionConvertsAndEndsByItself)
{
    std::string sounds = mHome.mPath + "/Sounds";
    fs::create_directories(sounds);
    std::string take = sMakeTake(sounds + "/x.wav");
    // The stored settings of a first start: AIFF into the default folder, the home without a Desktop.
    ASSERT_EQ(run(kFirstStart, {}, 60, {"--command", "Rapid Convert", take}), 0) << mOutput << mLog;
    EXPECT_EQ(sFilesIn(mHome.mPath, ".aif"), std::vector<std::string>{mHome.mPath + "/x.aif"}) << mLog;
    sExpectReadable(sFilesIn(mHome.mPath, ".aif"), {"sox", "--i"});
    EXPECT_TRUE(logged("SearchWindow painted").empty());
}

TEST_F(Journeys, ServicesAndRapidConversionsReachTheRunningProgramWhichStays)
{
    std::string sounds = mHome.mPath + "/Sounds";
    fs::create_directories(sounds);
    std::string take = sMakeTake(sounds + "/x.wav");
    TSteps steps = kFirstStart + TSteps{"shown AudioEditWindow", "wait 44.100 kHz", "snap edit-service",
                                        "logged a rapid conversion ended",
                                        "read SearchWindow/statusView", "close AudioEditWindow", "close SearchWindow"};
    TSteps plan = TSteps{"wait Test script: SearchWindow painted"} + sInTheRunningProgram({"--service", "edit", take}) +
                  TSteps{"wait Test script: snap edit-service"} +
                  sInTheRunningProgram({"--command", "Rapid Convert", take});
    ASSERT_EQ(run(steps, plan), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read statusView").size(), 1U) << mLog;
    EXPECT_EQ(sFilesIn(mHome.mPath, ".aif"), std::vector<std::string>{mHome.mPath + "/x.aif"});
}

TEST_F(Journeys, ASavedDocumentOpensFromTheRecentMenuAndThePanel)
{
    std::string take = sMakeTake(mHome.mPath + "/x.wav");
    std::string document = mHome.mPath + "/Take.snef";
    TSteps saving = kFirstStart + TSteps{"shown AudioEditWindow", "wait 44.100 kHz",
                                         "menu AudioEditWindow File/Save As…", "choose " + document,
                                         "close AudioEditWindow", "close SearchWindow"};
    ASSERT_EQ(run(saving, TSteps{"wait Test script: SearchWindow painted"} +
                                  sInTheRunningProgram({"--command", "Edit", take})),
              0) << mOutput << mLog;
    ASSERT_TRUE(fs::exists(document));

    TSteps reopening = {"shown EmptyDatabaseWindow", "click skipImport", "shown SearchWindow",
                        "read SearchWindow/File/Open Recent", "snap recent",
                        "menu SearchWindow File/Open Recent/Take.snef", "shown AudioEditWindow", "wait 44.100 kHz",
                        "close AudioEditWindow", "menu SearchWindow File/Open Session…", "snap open-session",
                        "choose " + document, "shown AudioEditWindow", "wait 44.100 kHz", "close AudioEditWindow",
                        "menu SearchWindow Sonarium/Quit Sonarium", "alert Save the changes", "answer Don't Save"};
    ASSERT_EQ(run(reopening), 0) << mOutput << mLog;
    std::vector<std::string> recent = logged("read File/Open Recent item = ");
    ASSERT_EQ(recent.size(), 2U) << mLog;
    EXPECT_EQ(recent[0].rfind("Take.snef", 0), 0U) << recent[0];
    EXPECT_EQ(recent[1].rfind("Clear Menu", 0), 0U) << recent[1];
}

} // namespace
