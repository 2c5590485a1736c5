// The real program, started as a user starts it, in a home of its own: without a display it says so in one line
// and leaves no log; offscreen it heads its log with the system's facts, ends cleanly on SIGTERM, and the next run
// replaces the log; a later start hands its request to the running instance and ends at once. Its first run, with
// the prompt, panels and library-name dialog answered by a test script, imports what it is asked to, lists it in
// the search window and saves it when the run ends.

#include "ProgramRunner.h"
#include "SEnvironmentScope.h"
#include "SProgramHome.h"
#include "UITestPrograms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

// Runs the program with the arguments: standard error printed, its exit status passed on; -1 after 120 s.
const char* const kRunCapturingErrors = "import subprocess, sys\n"
        "try:\n"
        "    r = subprocess.run(sys.argv[1:], capture_output=True, timeout=120)\n"
        "except subprocess.TimeoutExpired:\n"
        "    sys.exit(99)\n"
        "sys.stdout.write(r.stderr.decode('utf-8', 'replace'))\n"
        "sys.exit(r.returncode & 0xff)\n";

// Starts the program, waits until its log holds the line and not the absent text (or 120 s pass), optionally runs a second command while
// the first runs (its status on the first line of output), then sends SIGTERM and passes on the first's status; 98
// with the threads' stacks printed when it does not end.
const char* const kRunUntilLogLine = "import os, signal, subprocess, sys, time\n"
        "logs, line, absent, second = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]\n"
        "p = subprocess.Popen(sys.argv[5:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
        "deadline = time.time() + 120\n"
        SONARIUM_LOG_READER
        SONARIUM_HUNG_STACKS
        "def has(text):\n"
        "    return text in log()\n"
        "def ready():\n"
        "    # One reading for both: the next run replaces the log between two.\n"
        "    text = log()\n"
        "    return line in text and not (absent and absent in text)\n"
        "while not ready() and p.poll() is None and time.time() < deadline:\n"
        "    time.sleep(0.05)\n"
        "if second:\n"
        "    r = subprocess.run(second.split('\\x1f'), timeout=60)\n"
        "    print(r.returncode)\n"
        "    while not has('Finder CM Event') and time.time() < deadline:\n"
        "        time.sleep(0.05)\n"
        "p.send_signal(signal.SIGTERM)\n"
        "try:\n"
        "    sys.exit(p.wait(timeout=60) & 0xff)\n"
        "except subprocess.TimeoutExpired:\n"
        "    stacks(p)\n"
        "    p.kill()\n"
        "    sys.exit(98)\n";

const char* const kAcceptLicence = "import os, plistlib, sys\n"
        "os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)\n"
        "with open(sys.argv[1], 'wb') as f:\n"
        "    plistlib.dump({'licenseAgreementVersion3.5.1Viewed': 1}, f, fmt=plistlib.FMT_BINARY)\n";

// The plug-in manager of a first start (the scan validates the built-in plug-ins) closed with its OK.
const std::string kCloseManager = "shown PluginManagerWindow\nclick PluginManagerWindow/okButton\n";

class SonariumProgramTests : public testing::Test, protected SProgramHome {
protected:
    void acceptLicence() const
    {
        ASSERT_EQ(sRunPython(kAcceptLicence, {mHome.mPath + "/.config/Sonarium/org.sonarium.Sonarium.plist"}), 0);
    }

    // The program offscreen until its log shows the line, then SIGTERM; its exit status. The plug-in manager that a
    // first start's scan brings up is closed as it comes.
    int runUntil(const std::string& line, const std::string& second = {}, std::string* output = nullptr,
                 const std::string& absent = {})
    {
        SEnvironmentScope offscreen{{"QT_QPA_PLATFORM", "offscreen"}, {"SONARIUM_TEST_SCRIPT", kCloseManager.c_str()}};
        std::vector<std::string> words = {"python3", "-c", kRunUntilLogLine,
                getLogsFolder(), line, absent, second,
                SONARIUM_PROGRAM};
        return sRunProgram(words, output);
    }

    // The program offscreen, driven by the test script after the first start's plug-in manager, through the plan;
    // its exit status.
    int runScripted(const std::string& script, const std::vector<std::string>& plan, std::string* output)
    {
        return SProgramHome::runScripted(SONARIUM_PROGRAM, kCloseManager + script, plan, output);
    }

    // A folder of WAVE files made by sox, named "<prefix>1.wav" and on; its path.
    std::string makeSoundFolder(const std::string& name, const std::string& prefix, int count) const
    {
        std::string folder = mHome.mPath + "/" + name;
        fs::create_directories(folder);
        for (int index = 1; index <= count; index++)
            EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                              folder + "/" + prefix + std::to_string(index) + ".wav", "synth", "0.2", "sine",
                              std::to_string(200 * index)}), 0);
        return folder;
    }
};

TEST_F(SonariumProgramTests, WithoutADisplayItSaysSoInOneLineAndLeavesNoLog)
{
    struct SCase {
        const char* mName;
        const char* mDisplay;
        const char* mWaylandDisplay;
    };
    const SCase cases[] = {{"none", nullptr, nullptr}, {"an X display nobody serves", ":99", nullptr},
            {"only a Wayland display", nullptr, "wayland-0"}};
    for (const SCase& testCase : cases) {
        SEnvironmentScope display{{"DISPLAY", testCase.mDisplay}, {"WAYLAND_DISPLAY", testCase.mWaylandDisplay}};
        std::string errors;
        EXPECT_EQ(sRunPython(kRunCapturingErrors, {SONARIUM_PROGRAM}), 1) << testCase.mName;
        sRunProgram({"python3", "-c", kRunCapturingErrors, SONARIUM_PROGRAM}, &errors);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << testCase.mName << ": " << errors;
        EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
        EXPECT_EQ(findLog(), "") << testCase.mName;
    }
}

TEST_F(SonariumProgramTests, OffscreenItWritesTheHeaderEndsOnSIGTERMAndTheNextRunReplacesTheLog)
{
    acceptLicence();
    EXPECT_EQ(runUntil("Displaying what to do dialog..."), 0);
    std::string logPath = findLog();
    ASSERT_NE(logPath, "");
    std::string log = sReadFile(logPath);
    std::regex header("[^\\n]* Product: Sonarium [^\\n]+\\n"
                      "[^\\n]* System Info\\n"
                      "[^\\n]* \\tSystem Version: [^\\n]*\\n"
                      "[^\\n]* \\tRunning [1-9][0-9]* CPUs/Cores - [^\\n]*\\n"
                      "[^\\n]* \\tPhysical RAM: [0-9.]+ ?[KMG]iB\\n"
                      "[^\\n]* \\tCore Audio Version: [^\\n]*\\n"
                      "[^\\n]* \\n"
                      "[^\\n]* \\n");
    EXPECT_TRUE(std::regex_search(log, header)) << log.substr(0, 600);
    EXPECT_EQ(log.rfind("Product: ", 100), log.find("Product: "));
    // Nothing was in the library and nothing changed: no database file is written.
    EXPECT_FALSE(fs::exists(mHome.mPath + "/.local/share/Quillfen/Asset Database.qfdb"));

    std::ofstream(logPath, std::ios::app) << "a line of the run before\n";
    EXPECT_EQ(runUntil("Displaying what to do dialog...", {}, nullptr, "a line of the run before"), 0);
    EXPECT_EQ(sReadFile(findLog()).find("a line of the run before"), std::string::npos);
}

TEST_F(SonariumProgramTests, ADatabaseCutInHalfIsReportedAndLeftAsItWas)
{
    acceptLicence();
    std::string folder = mHome.mPath + "/.local/share/Quillfen";
    fs::create_directories(folder);
    std::string database = folder + "/Asset Database.qfdb";
    // The first half of a binary property list: its trailer, which says where everything is, is gone.
    std::string half = std::string("bplist00\xd3\x01\x02\x03\x04\x05\x06", 15);
    std::ofstream(database, std::ios::binary) << half;
    EXPECT_EQ(runUntil("*** ERROR ***"), 0);
    EXPECT_EQ(sReadFile(database), half);
}

TEST_F(SonariumProgramTests, ALaterStartHandsItsRequestToTheRunningInstance)
{
    acceptLicence();
    std::string output;
    std::string second = std::string(SONARIUM_PROGRAM) + '\x1f' + "--command" + '\x1f' + "Edit" + '\x1f' +
            mHome.mPath + "/b.wav";
    EXPECT_EQ(runUntil("Writing out app location", second, &output), 0) << output;
    EXPECT_EQ(output, "0\n");
    EXPECT_NE(sReadFile(findLog()).find("Finder CM Event"), std::string::npos);
}

TEST_F(SonariumProgramTests, AStartWithoutADisplayStillReachesTheRunningInstance)
{
    acceptLicence();
    std::string output;
    // The second start has no display; the instance takes its request all the same.
    std::string second = std::string("env") + '\x1f' + "-u" + '\x1f' + "QT_QPA_PLATFORM" + '\x1f' +
            SONARIUM_PROGRAM + '\x1f' + "--command" + '\x1f' + "Import" + '\x1f' + mHome.mPath + "/c.wav";
    EXPECT_EQ(runUntil("Writing out app location", second, &output), 0) << output;
    EXPECT_EQ(output, "0\n");
}

// The step after which the search window's master list shows the library holding the count of assets (the
// count beside the name).
std::string sListsStep(const std::string& library, int count)
{
    return "find SearchWindow/searchMasterOutlineView " + library + " (" + std::to_string(count) + ")";
}

std::string sWords(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : "\x1f") + word;
    return joined;
}

TEST_F(SonariumProgramTests, AFirstRunImportsTheChosenFolderThenADroppedOneAndClosingTheWindowSavesThem)
{
    acceptLicence();
    std::string first = makeSoundFolder("First Sounds", "Tone A", 3);
    std::string second = makeSoundFolder("Second Sounds", "Tone B", 2);
    std::string script = "click importFolders\nchoose " + first + "\nclick newButton\n" +
            sListsStep("First Sounds", 3) + "\ndrop SearchWindow " + second + "\nclick newButton\n" +
            sListsStep("Second Sounds", 2) + "\nclose SearchWindow\n";
    std::string output;
    // Closing the last window ends the run by itself.
    EXPECT_EQ(runScripted(script, {"wait Test script: close SearchWindow"}, &output), 0) << output;
    std::string log = sReadFile(findLog());
    EXPECT_NE(log.find("User selected Import Folders."), std::string::npos);
    EXPECT_NE(log.find("Test script: " + sListsStep("First Sounds", 3)), std::string::npos);
    EXPECT_NE(log.find("Test script: " + sListsStep("Second Sounds", 2)), std::string::npos);
    std::string database = sReadFile(getDatabasePath());
    for (const char* name : {"Tone A1.wav", "Tone A2.wav", "Tone A3.wav", "Tone B1.wav", "Tone B2.wav"})
        EXPECT_NE(database.find(name), std::string::npos) << name;
}

TEST_F(SonariumProgramTests, AfterASkippedFirstRunALaterStartsImportCommandImportsAndSIGTERMSavesIt)
{
    acceptLicence();
    std::string folder = makeSoundFolder("Sounds", "Tone ", 3);
    std::string script = "click skipImport\nclick newButton\n" + sListsStep("Sounds", 3) + "\n";
    std::string output;
    EXPECT_EQ(runScripted(script, {"wait Test script: SearchWindow painted",
                              "run " + sWords({SONARIUM_PROGRAM, "--command", "Import into Database", folder}),
                              "wait Test script: " + sListsStep("Sounds", 3), "term"},
                      &output),
            0) << output;
    EXPECT_EQ(output, "0\n");
    std::string log = sReadFile(findLog());
    EXPECT_NE(log.find("User selected Skip Importing."), std::string::npos);
    EXPECT_NE(log.find("QFAppDelegate - performAction: Import to Database"), std::string::npos);
    std::string database = sReadFile(getDatabasePath());
    for (const char* name : {"Tone 1.wav", "Tone 2.wav", "Tone 3.wav"})
        EXPECT_NE(database.find(name), std::string::npos) << name;
}

TEST_F(SonariumProgramTests, AnOpenedFolderAndTheEditCommandLogTheirActionsAndImportNothing)
{
    acceptLicence();
    std::string folder = makeSoundFolder("Sounds", "Tone ", 3);
    std::string output;
    // The signal's quit asks about the convert window the opened folder went into; its changes are not kept.
    EXPECT_EQ(runScripted("click skipImport\nalert Save the changes\nanswer Don't Save\n",
                      {"wait Test script: SearchWindow painted", "run " + sWords({SONARIUM_PROGRAM, folder}),
                              "wait QFAppDelegate - performAction: Import to Existing Convert Session",
                              "run " + sWords({SONARIUM_PROGRAM, "--command", "Edit", folder}),
                              "wait QFAppDelegate - performAction: Edit", "term"},
                      &output),
            0) << output;
    EXPECT_EQ(output, "0\n0\n");
    std::string log = sReadFile(findLog());
    EXPECT_EQ(log.find("User chose new library name"), std::string::npos);
    EXPECT_EQ(log.find("LibraryNameForImportWindow"), std::string::npos);
    // Nothing came in, so nothing is saved.
    EXPECT_FALSE(fs::exists(getDatabasePath()));
}

} // namespace
