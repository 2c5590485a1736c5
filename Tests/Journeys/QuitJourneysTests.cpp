// Quitting with an unsaved editor, as a user and the system do it: Ctrl+Q brings the editor's own question, whose
// Cancel keeps the program running; SIGTERM, SIGINT and SIGHUP bring the same question, whose Save ends the run once
// the document is written, while a second signal during the question is dropped; the document then opens with the
// edit, and closing the last window ends that run.

#include "SJourney.h"

#include <gtest/gtest.h>

namespace {

using namespace Journey;

// The plan's hand-over of the file to the running program's editor (the Edit command of a later start).
std::string sEditInTheRunningProgram(const std::string& path)
{
    return std::string("run ") + SONARIUM_PROGRAM + "\x1f--command\x1f" + "Edit\x1f" + path;
}

// The plan's hand-over of a document to the running program.
std::string sOpenInTheRunningProgram(const std::string& path)
{
    return std::string("run ") + SONARIUM_PROGRAM + "\x1f" + path;
}

// The second from 2 s of the 10 s take deleted, in samples.
TSteps sDeleteASecond()
{
    TSteps steps = {"pick AudioEditWindow/horizontalUnitsPopUpButton Samples", "wait 480000"};
    for (const auto& [field, text] :
         {std::pair{"selectionStartTextField", "96000"}, {"selectionDurationTextField", "48000"}})
        steps = steps + TSteps{std::string("click AudioEditWindow/") + field, "key Home", "key Shift+End",
                               std::string("type ") + text, "key Return"};
    return steps + TSteps{"key Backspace", "wait 432000", "snap edited"};
}

TEST_F(Journeys, AnUnsavedEditorIsAskedAboutOnEveryWayOut)
{
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", take, "synth", "10", "pinknoise",
                           "vol", "0.5"}), 0);
    std::string document = mHome.mPath + "/x.snef";
    TSteps quitting = sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
                       "click skipImport", "shown AudioEditWindow", "wait 48"};
    quitting = quitting + sDeleteASecond() +
               TSteps{"key Ctrl+Q", "alert Save the changes", "snap asked", "answer Cancel",
                      "read AudioEditWindow/durationTextField", "alert Save the changes", "answer Save",
                      "choose " + document};
    ASSERT_EQ(run(quitting, {"wait Test script: SearchWindow painted", sEditInTheRunningProgram(take),
                             "wait Test script: read durationTextField = ", "term"}), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read durationTextField = "), std::vector<std::string>{"432000"});
    EXPECT_EQ(logged("alert shown: Save the changes").size(), 2U) << mLog;

    TSteps reopened = {"shown EmptyDatabaseWindow", "click skipImport", "shown AudioEditWindow", "wait 432000",
                       "read AudioEditWindow/durationTextField", "close AudioEditWindow", "close SearchWindow"};
    ASSERT_EQ(run(reopened, {"wait Test script: SearchWindow painted", sOpenInTheRunningProgram(document)}), 0)
            << mOutput << mLog;
    EXPECT_EQ(logged("read durationTextField = "), std::vector<std::string>{"432000"});
}

// SIGINT's question is answered Save after a SIGTERM during it was dropped; SIGHUP's is cancelled, the program
// goes on, and a SIGTERM then asks again.
TEST_F(Journeys, TheSystemsSignalsAskAboutAnUnsavedEditor)
{
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", take, "synth", "10", "sine", "440"}), 0);
    TSteps started = sAcceptLicence();
    TSteps edited = {"shown EmptyDatabaseWindow", "click skipImport", "shown AudioEditWindow", "wait 48"};
    edited = edited + sDeleteASecond() + TSteps{"read AudioEditWindow/durationTextField", "alert Save the changes"};
    TSteps plan = {"wait Test script: SearchWindow painted", sEditInTheRunningProgram(take),
                   "wait Test script: read durationTextField = "};

    std::string interrupted = mHome.mPath + "/interrupted.snef";
    ASSERT_EQ(run(started + edited +
                          TSteps{"logged a quit is already under way", "answer Save", "choose " + interrupted},
                  plan + TSteps{"signal INT", "wait Test script: alert shown: Save the changes", "term"}),
              0) << mOutput << mLog;
    EXPECT_EQ(logged("alert shown: Save the changes").size(), 1U) << mLog;
    EXPECT_TRUE(fs::exists(interrupted));

    std::string hungUp = mHome.mPath + "/hung-up.snef";
    ASSERT_EQ(run(edited + TSteps{"answer Cancel", "read AudioEditWindow/selectionStartTextField",
                                  "alert Save the changes", "answer Save", "choose " + hungUp},
                  plan + TSteps{"signal HUP", "wait Test script: read selectionStartTextField = ", "term"}),
              0) << mOutput << mLog;
    EXPECT_EQ(logged("alert shown: Save the changes").size(), 2U) << mLog;
    EXPECT_TRUE(fs::exists(hungUp));
}

} // namespace
