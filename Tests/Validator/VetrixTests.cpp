// Vetrix as the plug-in scan runs it: one argument, the bundle's path; the verdict in the exit status and the story
// in "Vetrix - <name>.txt" of the logs folder. Each run gets the sanitizers' options that leave the machine
// exceptions to Vetrix's own handler and skip the leak report (whose exit status would hide the verdict).

#include "ChildProcess.h"
#include "VSTTestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kVetrixSanitizerOptions[] =
        "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:detect_leaks=0";

// What one run leaves behind besides its log; sExitStatus() turns mStatus into the number the
// cases compare.
struct SVetrixRun {
    // As waitpid gives it.
    int mStatus;
    // Used for the run without an argument, which has no log to read.
    std::string mOutput;
};

// Replaces a child process with Vetrix, so a crash or a forced exit there ends the child and not
// the tests.
SVetrixRun sRunVetrix(const std::vector<std::string>& arguments)
{
    SChildResult result = sRunInChild([&arguments] {
        // Set in the child just before the program is replaced: the new program reads it at its
        // start, and the tests' own environment stays as it was.
        setenv("ASAN_OPTIONS", kVetrixSanitizerOptions, 1);
        std::vector<char*> argv{const_cast<char*>(SONARIUM_VETRIX)};
        // The pointers borrow the strings' memory, which stays valid because the caller's vector
        // lives until the run is over.
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // execv() finds the end of the arguments by this null.
        argv.push_back(nullptr);
        execv(SONARIUM_VETRIX, argv.data());
        // Reached only if execv() fails. 127 is none of the verdicts 0 to 3, so a program that
        // cannot be started isn't taken for one, and _exit() skips the exit handlers copied from
        // the test process.
        _exit(127);
    });
    return {result.mStatus, result.mOutput};
}

// XDG_STATE_HOME has to be set, as a path cannot be built from the null that getenv() gives
// otherwise.
std::filesystem::path sLogsFolder()
{
    return std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "Logs";
}

// The name is the last part of the plug-in's path with its extension, such as "Gain.so" or
// "Reverb.vst".
std::filesystem::path sLogPath(const std::string& name)
{
    return sLogsFolder() / ("Vetrix - " + name + ".txt");
}

// The messages of the log, without their time stamps ("Dec 4, 2026 9:05pm ").
std::vector<std::string> sReadLog(const std::string& name)
{
    // A log that cannot be opened gives an empty vector, so a case should check the size before it
    // indexes.
    std::ifstream stream(sLogPath(name));
    std::vector<std::string> messages;
    for (std::string line; std::getline(stream, line);) {
        size_t position = 0;
        // Steps to the fourth blank. In the stamp shown above the blanks are at 3, 6, 11 and 18,
        // so the message starts at 19. A line with fewer than four blanks is kept whole.
        for (int blank = 0; (blank < 4) && (position != std::string::npos); blank++)
            position = line.find(' ', (blank == 0) ? 0 : position + 1);
        messages.push_back((position == std::string::npos) ? line : line.substr(position + 1));
    }
    return messages;
}

std::string sEffect(const std::string& kind)
{
    return std::string(SONARIUM_VST_TEST_EFFECTS) + "/" + kind + ".so";
}

// -1 stands for a child ended by a signal, which keeps a crash that escaped Vetrix's handler apart
// from status 2, where the handler caught it.
int sExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SVerdictCase {
    const char* mKind;
    // 0 for valid, 1 for not valid, 2 when the exception handler ended the run.
    int mStatus;
    // The log's last lines, the verdict last.
    std::vector<std::string> mEnd;
};

class VetrixVerdictTests : public testing::TestWithParam<SVerdictCase> {};

TEST_P(VetrixVerdictTests, TheStatusAndTheLastLinesTellWhatHappened)
{
    const SVerdictCase& verdict = GetParam();
    std::string path = sEffect(verdict.mKind);
    SVetrixRun run = sRunVetrix({path});
    EXPECT_EQ(sExitStatus(run.mStatus), verdict.mStatus);
    std::vector<std::string> log = sReadLog(std::string(verdict.mKind) + ".so");
    // Guards the indexing below and keeps the two opening lines apart from the ending: the four
    // last lines of "BadMagic" need a log of at least six.
    ASSERT_GE(log.size(), 2u + verdict.mEnd.size());
    EXPECT_EQ(log[0], "Starting...");
    EXPECT_EQ(log[1], "Validating Plugin: " + path);
    std::vector<std::string> end(log.end() - (long) verdict.mEnd.size(), log.end());
    EXPECT_EQ(end, verdict.mEnd);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("Timeout reached"), std::string::npos);
        EXPECT_EQ(line.find("cannot load bundle"), std::string::npos) << "validation logs no 'VST ' 1";
    }
}

// Where the step before a failure matters, it is listed ahead of the verdict; the other entries
// pin only the last line. The kind also names the test, so it must consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
        Kinds, VetrixVerdictTests,
        testing::Values(SVerdictCase{"Gain", 0, {"\tCalling dispatcherFunc()...", "\tvalid"}},
                        SVerdictCase{"OldVersion", 0, {"\tvalid"}}, SVerdictCase{"Mono", 0, {"\tvalid"}},
                        SVerdictCase{"Slow", 0, {"\tvalid"}},
                        SVerdictCase{"NoInputs", 1, {"\t0 inputs", "\tnot valid"}},
                        SVerdictCase{"BadMagic",
                                     1,
                                     {"\tChecking magic...", "\tBad Magic code", "\tCannot load plugin",
                                      "\tnot valid"}},
                        SVerdictCase{"NoEntry", 1, {"\tLoading from bundle...", "\tCannot load plugin", "\tnot valid"}},
                        SVerdictCase{"CrashOnLoad", 2, {"\tCalling mainFunc()...", "Exception Handler - Bad Plugin!!!"}},
                        SVerdictCase{"CrashInCallback", 2, {"Exception Handler - Bad Plugin!!!"}},
                        SVerdictCase{"HeapCorrupt", 2, {"Exception Handler - Bad Plugin!!!"}}),
        [](const testing::TestParamInfo<SVerdictCase>& info) { return std::string(info.param.mKind); });

TEST(VetrixTests, WithoutAnArgumentItSaysSoOnStandardOutputAndMakesNoLog)
{
    // Other cases leave logs here, which would hide whether this run made one.
    std::filesystem::remove_all(sLogsFolder());
    SVetrixRun run = sRunVetrix({});
    EXPECT_EQ(sExitStatus(run.mStatus), 2);
    EXPECT_NE(run.mOutput.find("Plugin path not specified"), std::string::npos) << run.mOutput;
    // The folder may be absent or empty. Its existence is asked first because is_empty() throws
    // for a path that doesn't exist.
    EXPECT_FALSE(std::filesystem::exists(sLogsFolder()) && !std::filesystem::is_empty(sLogsFolder()));
}

TEST(VetrixTests, AFileThatIsNeitherASharedObjectNorABundleIsNotValid)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / "Notes.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Vetrix starts.
    std::ofstream(path) << "not code";
    EXPECT_EQ(sExitStatus(sRunVetrix({path.string()}).mStatus), 1);
    std::vector<std::string> log = sReadLog("Notes.txt");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "\tCannot use file-based plugins on Intel");
}

// The effect lies in the bundle as "Reverb.so", a name found through CFBundleExecutable, while the
// log takes the bundle's name, "Reverb.vst".
TEST(VetrixTests, ABundleFolderIsLoadedThroughItsInformationFileAndNamesTheLog)
{
    std::filesystem::path bundle = std::filesystem::path(std::getenv("TMPDIR")) / "Reverb.vst";
    std::filesystem::create_directories(bundle / "Contents" / "Linux");
    // A bundle left by an earlier run would otherwise make the copy throw.
    std::filesystem::copy_file(sEffect("Gain"), bundle / "Contents" / "Linux" / "Reverb.so",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(bundle / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>Reverb.so</string></dict></plist>\n";
    EXPECT_EQ(sExitStatus(sRunVetrix({bundle.string()}).mStatus), 0);
    EXPECT_EQ(sReadLog("Reverb.vst").back(), "\tvalid");
}

TEST(VetrixTests, ASecondRunReplacesTheLog)
{
    sRunVetrix({sEffect("Gain")});
    sRunVetrix({sEffect("Gain")});
    std::vector<std::string> log = sReadLog("Gain.so");
    // Had the second run appended to the log, the count would be 2.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Starting..."), 1);
}

TEST(VetrixTests, TheHostCallbackAnswersAsTheValidatorDoes)
{
    std::filesystem::path record = std::filesystem::path(std::getenv("TMPDIR")) / "callback-record.txt";
    std::filesystem::remove(record);
    // The child inherits the variable, which tells the test effect where to record its calls. It
    // is unset after the run so that later runs leave no record.
    setenv("SONARIUM_VST_RECORD", record.c_str(), 1);
    SVetrixRun run = sRunVetrix({sEffect("Gain")});
    unsetenv("SONARIUM_VST_RECORD");
    EXPECT_EQ(sExitStatus(run.mStatus), 0);

    std::ifstream stream(record);
    std::stringstream text;
    text << stream.rdbuf();
    // The whole record is compared, so the order of the calls counts too. "host 99=0" is a code
    // without an answer of its own: it gets 0, and the log must name it.
    EXPECT_EQ(text.str(), "entry\nhost 1=2300\nhost 2=0\nhost 2=1\nhost 4=1\nvendor=Quillfen, LLC|1\nproduct=\n"
                          "host 37=0\nhost 99=0\ndispatch 58 0 0 0\ndispatch 1 0 0 0\n");
    std::vector<std::string> log = sReadLog("Gain.so");
    EXPECT_NE(std::find(log.begin(), log.end(), "Called sAudioMaster with audioMasterCanDo: sendVstEvents"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Called sAudioMaster with code 99"), log.end());
}

// About 30 s: the watchdog's whole wait.
TEST(VetrixHangTests, AnEntryThatNeverReturnsEndsWithTheWatchdog)
{
    SVetrixRun run = sRunVetrix({sEffect("Hang")});
    // Status 3 is the watchdog's own exit in CExitThread, which ends the process right after
    // writing its line, so that line is the last.
    EXPECT_EQ(sExitStatus(run.mStatus), 3);
    EXPECT_EQ(sReadLog("Hang.so").back(), "Timeout reached - killing Plugin");
}

} // namespace

// Real effects of another maker (the dpf-plugins-vst package): an equaliser with inputs, a synthesizer without.
TEST(VetrixTests, TheRealEffectsOfThePackageAreJudgedByTheirInputs)
{
    const std::string equaliser = "/usr/lib/vst/3BandEQ-vst.so", synthesizer = "/usr/lib/vst/Kars-vst.so";
    // Both effects are needed, so the case is skipped, not failed, if either file is absent.
    if (!std::filesystem::exists(equaliser) || !std::filesystem::exists(synthesizer))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    EXPECT_EQ(sExitStatus(sRunVetrix({equaliser}).mStatus), 0);
    EXPECT_EQ(sReadLog("3BandEQ-vst.so").back(), "\tvalid");
    EXPECT_EQ(sExitStatus(sRunVetrix({synthesizer}).mStatus), 1);
    std::vector<std::string> log = sReadLog("Kars-vst.so");
    ASSERT_GE(log.size(), 2u);
    // The line before the verdict gives the reason, so the synthesizer is refused for its inputs
    // and not for a failure to load.
    EXPECT_EQ(log[log.size() - 2], "\t0 inputs");
}
