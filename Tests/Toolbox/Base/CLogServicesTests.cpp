/*
 * Checks the wording of errors and the way reports travel: from a logging call to a formatted
 * line, then to standard output and to the registered listeners, or into a thread's capture
 * function instead. Listeners are added inside sRunInChild, so they vanish with the child. There
 * they collect what they hear in one list, which the child prints so that the parent can compare
 * it along with the blocks. The fatal path is tested the same way, since it ends the process.
 */
#include "Assertions.h"
#include "CErrorRegistry.h"
#include "CString.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

std::vector<std::string> sLines(const std::string& text)
{
    // Blank lines stay as empty entries, which the block checks count on: "\nA\nB\n\n" gives four,
    // the first and last of them empty.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    return lines;
}

const char* kTimestampPattern = "[A-Z][a-z]{2} [0-9]{1,2}, [0-9]{4} [0-9]{1,2}:[0-9]{2}[ap]m";

std::vector<std::string>& sReceived()
{
    // Built at the first call and kept for the rest of the process. Inside this function the name
    // hides the function sLines.
    static std::vector<std::string> sLines;
    return sLines;
}

// Has the form of a listener. The user data must be a C string; it becomes a prefix such as "A:",
// which tells which registration was called.
void sRecord(const CString& text, void* userData)
{
    sReceived().push_back(std::string((const char*) userData) + ":" + sUTF8(text));
}

} // namespace

TEST(CErrorRegistryTests, GivesRegisteredOrFallbackTexts)
{
    struct SCase {
        SError mError;
        const char* mExpected;
    };
    // The two Core codes appear as four characters, the OSSt ones as signed numbers. POSIX errors
    // give the system's own text with no domain, even for a number the system does not know.
    const SCase cases[] = {
            {kNilValueError, "Domain: 'Core', Error: 'nil!'"},
            {kAssertFailedError, "Domain: 'Core', Error: 'ASRT'"},
            {makeOSStatusError(-39), "Domain: 'OSSt', Error: -39"},
            {makeOSStatusError(-50), "Domain: 'OSSt', Error: -50"},
            {makePOSIXError(ENOENT), "No such file or directory"},
            {makePOSIXError(4000), "Unknown error 4000"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(testCase.mError)), testCase.mExpected);

    // Runs in the test process itself, so what is registered outlasts this test; a domain that the
    // table above does not use keeps it from changing those cases.
    SError error = makeError('Test', 1);
    EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(error)), "Domain: 'Test', Error: ''");
    CErrorRegistry::registerMessage(error, CString("first"));
    // A second registration replaces the first; it is neither refused nor added to it.
    CErrorRegistry::registerMessage(error, CString("second"));
    EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(error)), "second");
}

TEST(CLogServicesTests, BuildsReportLines)
{
    struct SCase {
        bool mIsError;
        const char* mWhen;
        const char* mSourcePath;
        UInt32 mLine;
        const char* mExpected;
    };
    const SCase cases[] = {
            {true, "writing", "/src/Files/CFile.cpp", 42,
                    "CFile.cpp - error \"Unable to write\" when writing, in write(), line: 42"},
            {true, "", "/src/Files/CFile.cpp", 0, "CFile.cpp - error \"Unable to write\", in write()"},
            {false, "", "CFile.cpp", 7, "CFile.cpp - warning \"Unable to write\", in write(), line: 7"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(sUTF8(CLogServices::getReportLine(testCase.mIsError, CString("Unable to write"),
                CString(testCase.mWhen), testCase.mSourcePath, "write", testCase.mLine)), testCase.mExpected);
}

TEST(CLogServicesTests, WritesFourLineBlocksToStandardOutput)
{
    SChildResult result = sRunInChild([] {
        CLogServices::logWarning(CString("disk nearly full"), CString("copying"), "/a/b/CCopier.cpp", "copy", 12);
    });
    std::vector<std::string> lines = sLines(result.mOutput);
    // A blank line, the heading, the report and another blank line. Both middle lines carry a
    // stamp, followed here by a colon.
    ASSERT_EQ(lines.size(), 4U) << result.mOutput;
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string(kTimestampPattern) + ": \\*\\*\\* WARNING \\*\\*\\*")))
            << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(std::string(kTimestampPattern) +
            ": CCopier.cpp - warning \"disk nearly full\" when copying, in copy\\(\\), line: 12"))) << lines[2];
    EXPECT_EQ(lines[3], "");

    // A plain message has no blank lines around it: the expression must match the entire output.
    result = sRunInChild([] { CLogServices::logMessage(CString("hello")); });
    EXPECT_TRUE(std::regex_match(result.mOutput, std::regex(std::string(kTimestampPattern) + ": hello\n")))
            << result.mOutput;
}

TEST(CLogServicesTests, CallsListenersInOrderWithTheBlockTimestamp)
{
    SChildResult result = sRunInChild([] {
        CLogServices::addErrorProc(sRecord, (void*) "A");
        CLogServices::addErrorProc(sRecord, (void*) "B");
        // The same function with the same data is registered again on purpose: it is called once
        // for each registration, not once in all.
        CLogServices::addErrorProc(sRecord, (void*) "A");
        CLogServices::addWarningProc(sRecord, (void*) "W");
        CLogServices::addMessageProc(sRecord, (void*) "M");

        bool wasSuppressed = CLogServices::isAlertReportingSuppressed();
        // Suppressing alerts must not silence the report: the error is still expected in the
        // output and at its three listeners. The earlier setting is put back afterwards.
        CLogServices::setAlertReportingSuppressed(true);
        logErrorCode(kParameterError, CString(), "/x/CThing.cpp", "run", 3);
        CLogServices::setAlertReportingSuppressed(wasSuppressed);
        CLogServices::logWarning(CString("w"), CString(), "CThing.cpp", "run", 0);
        CLogServices::logMessage(CString("m"));

        for (const auto& line : sReceived())
            printf("%s\n", line.c_str());
        fflush(stdout);
    });
    std::vector<std::string> lines = sLines(result.mOutput);
    // The error and warning blocks take four lines each and the message one, so 0 to 8 are output.
    // The five calls follow: three for the error at 9 to 11, then the warning at 12 and the
    // message at 13.
    ASSERT_EQ(lines.size(), 14U) << result.mOutput;

    // Four block lines and a message line come first; then what the listeners received.
    std::string timestamp = lines[1].substr(0, lines[1].find(": "));
    std::string errorLine = "CThing.cpp - error \"Domain: 'Core', Error: 'Parm'\", in run(), line: 3";
    // Listeners get the stamp and the text joined by a space, where the printed block has a colon
    // and a space. The stamp is the one in the error's own block, so a minute that turns in
    // between cannot break the comparison.
    EXPECT_EQ(lines[9], "A:" + timestamp + " " + errorLine);
    EXPECT_EQ(lines[10], "B:" + timestamp + " " + errorLine);
    EXPECT_EQ(lines[11], "A:" + timestamp + " " + errorLine);
    // Only the prefix is compared, since these later reports may fall in another minute than the
    // error.
    EXPECT_EQ(lines[12].substr(0, 2), "W:");
    EXPECT_EQ(lines[13].substr(0, 2), "M:");
    EXPECT_TRUE(lines[13].ends_with(" m"));
}

// A thread's captured reports are neither written nor passed on until they are made again, on another thread, in
// the order they came, as the reports they were.
TEST(CLogServicesTests, ACapturedThreadsReportsGoOutOnlyWhenMade)
{
    SChildResult result = sRunInChild([] {
        CLogServices::addErrorProc(sRecord, (void*) "E");
        CLogServices::addWarningProc(sRecord, (void*) "W");
        CLogServices::addMessageProc(sRecord, (void*) "M");
        using EKind = CLogServices::EReportKind;
        std::vector<std::pair<EKind, CString>> kept;
        std::thread worker([&kept] {
            // The function captures nothing, so it can be passed as a plain function pointer; the
            // list reaches it through the user data and is cast back. No lock is needed, as the
            // main thread reads the list only after the join.
            CLogServices::setCaptureOnThisThread(
                    [](EKind kind, const CString& text, void* list) {
                        static_cast<std::vector<std::pair<EKind, CString>>*>(list)->emplace_back(kind, text);
                    },
                    &kept);
            CLogServices::logMessage(CString("first"));
            logErrorCode(kParameterError, CString(), "CThing.cpp", "run", 3);
            CLogServices::logWarning(CString("w"), CString(), "CThing.cpp", "run", 0);
            // Ends the capture before the thread does, so nothing can reach the list through it
            // afterwards.
            CLogServices::setCaptureOnThisThread(nullptr, nullptr);
        });
        worker.join();
        printf("held %zu, received %zu\n", kept.size(), sReceived().size());
        fflush(stdout);
        // The kept kind decides which listeners are called, so an error comes back as an error and
        // not as a message.
        for (const auto& [kind, text] : kept)
            CLogServices::report(kind, text);
        for (const auto& line : sReceived())
            printf("%s\n", line.substr(0, 2).c_str());
        fflush(stdout);
    });
    std::vector<std::string> lines = sLines(result.mOutput);
    ASSERT_FALSE(lines.empty()) << result.mOutput;
    EXPECT_EQ(lines[0], "held 3, received 0") << "nothing went out while captured";
    ASSERT_GE(lines.size(), 4U) << result.mOutput;
    // The listeners' prefixes are printed last, so the final three lines are theirs whatever the
    // blocks take up. Their order is that of the calls in the worker.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{"M:", "E:", "W:"}));
    EXPECT_NE(result.mOutput.find("CThing.cpp - error \"Domain: 'Core', Error: 'Parm'\", in run(), line: 3"),
              std::string::npos) << "the block is written when made";
}

TEST(CLogServicesTests, FatalPathLogsBlockAndBacktraceThenAborts)
{
    // The check sits directly in a lambda, so the function named in the report is operator(), to
    // which the report adds its own brackets. Moving it into a named function changes the text
    // expected below.
    SChildResult result = sRunInChild([] { AssertFailIf(true); });
    ASSERT_TRUE(WIFSIGNALED(result.mStatus));
    EXPECT_EQ(WTERMSIG(result.mStatus), SIGABRT);

    std::vector<std::string> lines = sLines(result.mOutput);
    ASSERT_GE(lines.size(), 5U) << result.mOutput;
    EXPECT_TRUE(lines[1].ends_with(": *** ERROR ***"));
    EXPECT_NE(lines[2].find("CLogServicesTests.cpp - error \"Domain: 'Core', Error: 'ASRT'\", in operator()(), line: "),
            std::string::npos) << lines[2];
    // The rest after the four block lines is the backtrace. The size was asserted to be at least
    // 5, so the unsigned subtraction cannot wrap.
    size_t frameLines = lines.size() - 4;
    EXPECT_GE(frameLines, 1U);
    EXPECT_LE(frameLines, 256U);
}

TEST(CLogServicesTests, FatalReportFromInsideAReportDoesNotHang)
{
    // A listener that breaks a precondition runs inside a report: the fatal path must not wait on itself.
    SChildResult result = sRunInChild([] {
        CLogServices::addWarningProc([](const CString&, void*) { AssertNotNil((void*) nullptr); }, nullptr);
        CLogServices::logWarning(CString("w"), CString(), "CThing.cpp", "run", 0);
    });
    ASSERT_TRUE(WIFSIGNALED(result.mStatus));
    // Ending by SIGABRT shows that the nested failure got as far as the abort while the warning
    // was still being delivered.
    EXPECT_EQ(WTERMSIG(result.mStatus), SIGABRT);
}
