/*
 * Runs real programs and checks what is reported about their end: an error at the start, an exit
 * status, a signal or a missed deadline. Two tables drive the parameterized tests, one for waiting
 * without limit and one for waiting with a timeout. The deadline cases run inside a child process,
 * which prints the outcome as text for the parent to compare. The last tests cover starting a
 * program without waiting for it, using files in a temporary folder as signals between the two
 * sides.
 */
#include "CProcessRunner.h"
#include "ChildProcess.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace Host;

namespace {

// One command line and the outcome expected of it. mStatus counts only if mExited is true;
// otherwise it stays 0, as for a signal or a failed start.
struct SWaitCase {
    const char* mName;
    std::vector<std::string> mCommandLine;
    int mStartError;
    bool mExited;
    int mStatus;
    int mSignal;
};

// Each argument reaches the program as one word, whatever it holds: no shell reads it on the way.
const std::string kAwkwardWord = "a b;$(touch x)'\"*";

// Must stay below kAwkwardWord, since these objects are initialized in the order of their
// declaration. In AWordKeptWhole the third "sh" becomes $0 and the two words $1 and $2; were they
// split at spaces, $1 would be "a" and $2 "b;$(touch", and the test would exit with 1.
const SWaitCase kWaitCases[] = {
        {"AnAbsolutePath", {"/bin/sh", "-c", "exit 3"}, 0, true, 3, 0},
        {"ANameOnThePath", {"true"}, 0, true, 0, 0},
        {"AWordKeptWhole", {"sh", "-c", "test \"$1\" = \"$2\"", "sh", kAwkwardWord, kAwkwardWord}, 0, true, 0, 0},
        {"ASignal", {"sh", "-c", "kill -TERM $$"}, 0, false, 0, SIGTERM},
        {"AMissingProgram", {"/nonexistent/program"}, ENOENT, false, 0, 0},
        {"AMissingName", {"sonarium-no-such-program"}, ENOENT, false, 0, 0},
        {"NoProgram", {}, EINVAL, false, 0, 0},
};

class CProcessRunnerWaitTests : public testing::TestWithParam<SWaitCase> {};

TEST_P(CProcessRunnerWaitTests, TheOutcomeSaysHowTheProgramEnded)
{
    const SWaitCase& testCase = GetParam();
    SProcessOutcome outcome = CProcessRunner::runAndWait(testCase.mCommandLine);

    EXPECT_EQ(outcome.mStartError, testCase.mStartError);
    EXPECT_EQ(outcome.mExited, testCase.mExited);
    EXPECT_EQ(outcome.mStatus, testCase.mStatus);
    EXPECT_EQ(outcome.mSignal, testCase.mSignal);
    EXPECT_EQ(outcome.hasSucceeded(), testCase.mExited && (testCase.mStatus == 0));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, CProcessRunnerWaitTests, testing::ValuesIn(kWaitCases),
                         [](const testing::TestParamInfo<SWaitCase>& info) { return info.param.mName; });

struct SDeadlineCase {
    const char* mName;
    std::vector<std::string> mCommandLine;
    double mTimeoutSeconds;
    bool mTimedOut;
    bool mExited;
    int mStatus;
    int mSignal;
};

// A signal alone does not mean a timeout: SIGTERM sent by the program itself leaves mTimedOut
// false, while a missed deadline sets it and ends the program with SIGKILL.
const SDeadlineCase kDeadlineCases[] = {
        {"ASleeperIsKilled", {"sleep", "5"}, 0.2, true, false, 0, SIGKILL},
        {"NoTimeAtAllKillsAtOnce", {"sleep", "5"}, 0.0, true, false, 0, SIGKILL},
        {"AQuickProgramSucceeds", {"true"}, 60.0, false, true, 0, 0},
        {"AQuickFailureKeepsItsStatus", {"sh", "-c", "exit 3"}, 60.0, false, true, 3, 0},
        {"ASignalWithinTheDeadline", {"sh", "-c", "kill -TERM $$"}, 60.0, false, false, 0, SIGTERM},
};

class CProcessRunnerDeadlineTests : public testing::TestWithParam<SDeadlineCase> {};

// In a child of its own, which has no other children: once the runner has returned, none is left to reap.
TEST_P(CProcessRunnerDeadlineTests, TheChildEndsByTheDeadlineAndIsReaped)
{
    const SDeadlineCase& testCase = GetParam();
    SChildResult result = sRunInChild([&testCase] {
        // This overload takes the program apart from its arguments, so the first word is split
        // off.
        SProcessOutcome outcome = CProcessRunner::runAndWait(
                testCase.mCommandLine[0],
                std::vector<std::string>(testCase.mCommandLine.begin() + 1, testCase.mCommandLine.end()),
                testCase.mTimeoutSeconds);
        // waitpid gives 0 for a child still running and a process number for one that ended
        // unreaped; only -1 with ECHILD means that none is left.
        bool isReaped = (::waitpid(-1, nullptr, WNOHANG) == -1) && (errno == ECHILD);
        printf("%d %d %d %d %d %d %d", outcome.mStartError, outcome.mTimedOut, outcome.mExited, outcome.mStatus,
               outcome.mSignal, outcome.hasSucceeded(), isReaped);
        fflush(stdout);
    });
    bool succeeds = !testCase.mTimedOut && testCase.mExited && (testCase.mStatus == 0);
    // For ASleeperIsKilled the text is "0 1 0 0 9 0 1": started, timed out, not exited, status 0,
    // signal 9, no success, reaped.
    EXPECT_EQ(result.mOutput, "0 " + std::to_string(testCase.mTimedOut) + " " + std::to_string(testCase.mExited) +
                                      " " + std::to_string(testCase.mStatus) + " " + std::to_string(testCase.mSignal) +
                                      " " + std::to_string(succeeds) + " 1");
}

INSTANTIATE_TEST_SUITE_P(Programs, CProcessRunnerDeadlineTests, testing::ValuesIn(kDeadlineCases),
                         [](const testing::TestParamInfo<SDeadlineCase>& info) { return info.param.mName; });

// A failed start is reported as such, apart from the deadline.
TEST(CProcessRunnerDeadlineStartTests, AProgramThatCannotStartGivesItsErrorAndNoTimeout)
{
    SProcessOutcome outcome = CProcessRunner::runAndWait("/nonexistent/program", {}, 60.0);
    EXPECT_EQ(outcome.mStartError, ENOENT);
    EXPECT_FALSE(outcome.mTimedOut);
    EXPECT_FALSE(outcome.hasSucceeded());
}

TEST(CProcessRunnerStartTests, AStartedProgramRunsOnWithoutTheCaller)
{
    STemporaryFolder folder;
    std::string go = folder.mPath + "/go", mark = folder.mPath + "/mark";

    // The program waits for a sign that only comes once start has returned, then leaves its mark.
    ASSERT_EQ(CProcessRunner::start({"sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; : > \"$2\"", "sh",
                                     go, mark}),
              0);
    // The program cannot have passed its loop yet, as nothing has made the go path.
    EXPECT_FALSE(std::filesystem::exists(mark));
    // A folder serves as the sign, since the shell's -e accepts whatever exists at the path.
    std::filesystem::create_directory(go);
    // Bounds the wait, so a program that never leaves its mark fails the test instead of hanging
    // it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(mark) && (std::chrono::steady_clock::now() < deadline))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(mark));
}

// start returns the error number itself, and 0 for success; an empty command line is EINVAL.
TEST(CProcessRunnerStartTests, AProgramThatCannotStartGivesItsError)
{
    EXPECT_EQ(CProcessRunner::start({"/nonexistent/program"}), ENOENT);
    EXPECT_EQ(CProcessRunner::start({"sonarium-no-such-program"}), ENOENT);
    EXPECT_EQ(CProcessRunner::start(std::vector<std::string>()), EINVAL);
}

} // namespace
