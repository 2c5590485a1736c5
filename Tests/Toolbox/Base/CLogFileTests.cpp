/*
 * Checks a log file from the outside: tests write lines to a file in the temporary folder, then
 * read it back and compare the lines and their stamps. Whatever would disturb the test process,
 * such as setting the clock, installing the shared log, limiting file sizes or dying by a signal,
 * happens inside sRunInChild, and the parent judges by exit status, captured output and the file
 * left behind. Tests that touch the disk use file names of their own, so none reads another's
 * lines. The last two tests need no file and check how control characters are escaped and long
 * values cut.
 */
#include "CFile.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CString.h"
#include "ChildProcess.h"
#include "SLogRecorder.h"
#include "SUniversalTime.h"
#include "TOptional.h"
#include "TestUniversalTime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Fixes only the shape of a stamp, for example "Dec 4, 2026 9:05pm", with one or two digits for
// the day and the hour. It serves tests that run on the real clock, where the exact time cannot be
// known.
const char* kTimestampPattern = "[A-Z][a-z]{2} [0-9]{1,2}, [0-9]{4} [0-9]{1,2}:[0-9]{2}[ap]m";

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

std::vector<std::string> sLines(const std::string& text)
{
    // The newline that ends the text adds no extra entry, so the size is the number of lines
    // written: "a\nb\n" gives 2. A partly written last line without a newline counts too.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);

    return lines;
}

std::string sReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string, so callers see a missing log as zero lines, not as an exception.
    std::ifstream stream(path, std::ios::binary);

    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string sGetLogPath(const std::string& name)
{
    return sUTF8(CFolder::getTemporaryFolder().getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX)) + "/" + name;
}

CFile sMakeFile(const std::string& path)
{
    return CFile(CFilesystemPath(CString(path.c_str())));
}

bool sExitedCleanly(const SChildResult& result)
{
    // The exit code has a meaning only if the child exited by itself, so that is tested first; a
    // child ended by a signal counts as a failure.
    return WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0);
}

} // namespace

TEST(CLogFileTests, StartsAfreshOnEveryRun)
{
    std::string path = sGetLogPath("Runs.txt");
    // The first log is destroyed at the end of its pass, before the second opens the same path.
    // Were the file appended to, two lines would be left instead of one.
    for (const char* run : {"first run", "second run"}) {
        CLogFile logFile(sMakeFile(path));
        logFile.logLine(CString(run));
        EXPECT_EQ(sUTF8(logFile.getFile().getName()), "Runs.txt");
    }
    std::vector<std::string> lines = sLines(sReadFile(path));
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kTimestampPattern) + " second run"))) << lines[0];
}

TEST(CLogFileTests, StampsLinesWithTheLocalTime)
{
    std::string path = sGetLogPath("Stamps.txt");
    SChildResult result = sRunInChild([&] {
        // 4 December 2026 21:05 UTC, and TZ is UTC.
        TestClock::setUniversalTime(818111100.0);
        // The time counts seconds from 1 January 2001 UTC: 818111100 is 9468 whole days, which
        // reach 4 December 2026, plus 75900 seconds, which is 21:05.
        CLogFile logFile(sMakeFile(path));
        logFile.logLine(CString("text"));
        // A newline in the text is kept and the rest of the text follows without a stamp of its
        // own, while the carriage return and the escape character are written out as visible text.
        logFile.logLine(CString("two\nlines\r\x1b[2K"));
        logFile.logWarningText(CString("careful"));
        // Warnings and errors take two stamped lines, a heading and then the text. Only the last
        // part of the source path, CFile.cpp, reaches the file.
        logFile.logError(CString("Unable to write"), CString("writing"), "/src/CFile.cpp", "write", 42);
    });
    ASSERT_TRUE(sExitedCleanly(result));
    EXPECT_EQ(result.mOutput, "");
    EXPECT_EQ(sReadFile(path),
            "Dec 4, 2026 9:05pm text\n"
            "Dec 4, 2026 9:05pm two\nlines\\r\\x1b[2K\n"
            "Dec 4, 2026 9:05pm *** WARNING ***\n"
            "Dec 4, 2026 9:05pm careful\n"
            "Dec 4, 2026 9:05pm *** ERROR ***\n"
            "Dec 4, 2026 9:05pm CFile.cpp - error \"Unable to write\" when writing, in write(), line: 42\n");
}

// Lines of one minute share its stamp; the next minute, or a clock set back, gets its own.
TEST(CLogFileTests, StampsFollowTheClockAcrossMinutes)
{
    std::string path = sGetLogPath("Minutes.txt");
    SChildResult result = sRunInChild([&] {
        CLogFile logFile(sMakeFile(path));
        // The first time is 59.9 seconds into 9:05 and must not be rounded up; the second is
        // exactly 9:06 and the third its last second. The fourth goes back a minute, so a stamp
        // kept from earlier may be reused only within its own minute, not for any smaller time.
        // The last is 30 days later at the same time of day, which catches a comparison of hours
        // and minutes alone.
        for (Float64 time : {818111159.9, 818111160.0, 818111219.0, 818111100.0, 818111100.0 + 86400.0 * 30}) {
            TestClock::setUniversalTime(time);
            logFile.logLine(CString("at"));
        }
    });
    ASSERT_TRUE(sExitedCleanly(result));
    EXPECT_EQ(sReadFile(path),
            "Dec 4, 2026 9:05pm at\n"
            "Dec 4, 2026 9:06pm at\n"
            "Dec 4, 2026 9:06pm at\n"
            "Dec 4, 2026 9:05pm at\n"
            "Jan 3, 2027 9:05pm at\n");
}

TEST(CLogFileTests, StaysSilentWhenItCannotBeMade)
{
    std::string plainFile = sGetLogPath("plain");
    std::ofstream(plainFile) << "not a folder";
    // Two ways to fail: the parent folder does not exist, or the parent is a plain file.
    for (const std::string& path : {sGetLogPath("no such folder/Log.txt"), plainFile + "/Log.txt"}) {
        SChildResult result = sRunInChild([&] {
            CLogFile logFile(sMakeFile(path));
            logFile.logLine(CString("lost"));
            // Even a log that could not be opened takes the place of standard output once
            // installed, so the texts sent after this line must appear nowhere.
            CLogServices::setLogFile(logFile);
            CLogServices::logMessage(CString("lost as well"));
            CLogServices::logWarning(CString("w"), CString(), "CThing.cpp", "run", 1);
        });
        ASSERT_TRUE(sExitedCleanly(result));
        // The whole error output is compared, so the failure is told once, however many lines are
        // logged afterwards.
        EXPECT_EQ(result.mErrorOutput, "Unable to open log file at " + path + "\n");
        // The writer's own report, before the log was installed; then nothing.
        EXPECT_NE(result.mOutput.find(" when opening buffered"), std::string::npos) << result.mOutput;
        EXPECT_EQ(result.mOutput.find("lost"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(CLogFileTests, TakesTheReportsOnceInstalled)
{
    std::string path = sGetLogPath("Shared.txt");
    SChildResult result = sRunInChild([&] {
        SLogRecorder heard;
        // No log is installed yet, so this line is dropped; it is missing from the expected lines
        // below.
        CLogServices::writeToLogFile(CString("before"));
        CLogServices::setLogFile(CLogFile(sMakeFile(path)));
        EXPECT_TRUE(CLogServices::getLogFile().hasValue());
        CLogServices::logWarning(CString("disk nearly full"), CString("copying"), "/a/CCopier.cpp", "copy", 12);
        CLogServices::logMessage(CString("hello"));
        // Goes to the file alone. The same holds for the next call, which talks to the log file
        // directly and so passes by the listeners.
        CLogServices::writeToLogFile(CString("quiet"));
        CLogServices::getLogFile()->logWarning(CString("only here"), CString(), "CCopier.cpp", "copy", 0);
        // What the listeners heard exists only in the child, so the verdict travels as the exit
        // code: one warning and one message make 2. Because _exit runs no destructors, the lines
        // must already be in the file by now.
        _exit(SLogRecorder::getWarnings().size() + SLogRecorder::getMessages().size() == 2 ? 0 : 1);
    });
    ASSERT_TRUE(sExitedCleanly(result)) << "the listeners hear warnings and messages, not direct lines";
    EXPECT_EQ(result.mOutput, "");
    std::vector<std::string> lines = sLines(sReadFile(path));
    // Six lines in all: two for each warning and one each for "hello" and "quiet". An empty "when"
    // text and a line number of 0 leave their parts out of the last one.
    std::vector<std::string> expected = {"*** WARNING ***",
            "CCopier.cpp - warning \"disk nearly full\" when copying, in copy(), line: 12", "hello", "quiet",
            "*** WARNING ***", "CCopier.cpp - warning \"only here\", in copy()"};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(std::string(kTimestampPattern) + " (.*)")) &&
                lines[i].ends_with(" " + expected[i])) << lines[i];
}

TEST(CLogFileTests, KeepsWholeLinesFromManyThreads)
{
    std::string path = sGetLogPath("Threads.txt");
    // Stays open while the file is read below, so the lines must be readable without closing the
    // log or syncing it.
    CLogFile logFile(sMakeFile(path));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; thread++)
        threads.emplace_back([&logFile, thread] {
            for (int i = 0; i < 25; i++)
                logFile.logLine(CString::make("thread %d line %d", thread, i));
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::string> lines = sLines(sReadFile(path));
    ASSERT_EQ(lines.size(), 100U);
    // The expression must match the whole line, so two lines run together or a torn one fail. No
    // order between threads is expected.
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, std::regex(std::string(kTimestampPattern) + " thread [0-3] line [0-9]+")))
                << line;
}

TEST(CLogFileTests, ReportsItsOwnFailingWriteElsewhere)
{
    std::string path = sGetLogPath("Full.txt");
    SChildResult result = sRunInChild([&] {
        CLogServices::setLogFile(CLogFile(sMakeFile(path)));
        CLogServices::logMessage(CString("fits"));
        // From here the file cannot grow: the writer's report of that comes while the line is being written.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is the size the file has now, so "fits" must already be in it, and the next
        // line has no room for a single byte.
        struct rlimit limit = {(rlim_t) std::filesystem::file_size(path), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        CLogServices::logMessage(CString("does not fit"));
    });
    ASSERT_TRUE(sExitedCleanly(result));
    // The report cannot go to the log that is failing, so it is looked for on standard error. The
    // child must also come through without ending early or calling itself without end.
    EXPECT_NE(result.mErrorOutput.find("*** ERROR ***"), std::string::npos) << result.mErrorOutput;
    EXPECT_NE(result.mErrorOutput.find(" when writing, in write()"), std::string::npos) << result.mErrorOutput;
    EXPECT_EQ(sLines(sReadFile(path)).size(), 1U);
}

// Lines wait for the disk only at warnings and errors, but each one is with the system at once: a program killed
// right after keeps them all.
TEST(CLogFileTests, KeepsEveryLineOfAProgramKilledAtOnce)
{
    std::string path = sGetLogPath("Killed.txt");
    SChildResult result = sRunInChild([&] {
        CLogServices::setLogFile(CLogFile(sMakeFile(path)));
        CLogServices::logMessage(CString("plain line"));
        CLogServices::logWarning(CString("disk nearly full"), CString(), "CCopier.cpp", "copy", 0);
        CLogServices::logMessage(CString("last line"));
        // This signal cannot be caught: no destructor runs and no buffer of the process is
        // flushed. The line just before is the telling one, as no warning or error follows to
        // force it out.
        kill(getpid(), SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(result.mStatus) && (WTERMSIG(result.mStatus) == SIGKILL));
    std::vector<std::string> lines = sLines(sReadFile(path));
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(lines[0].ends_with(" plain line")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" *** WARNING ***")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" CCopier.cpp - warning \"disk nearly full\", in copy()")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(" last line")) << lines[3];
}

// The log's own thread syncs, and stops with the last copy; a new log starts its own.
TEST(CLogFileTests, EndsWithItsLastCopy)
{
    std::string path = sGetLogPath("Copies.txt");
    // The second pass opens the same path after both copies of the first are gone. Two lines at
    // the end, not four, show that it started the file afresh, and that a copy writes to the same
    // open file without emptying it.
    for (int run = 0; run < 2; run++) {
        CLogFile logFile(sMakeFile(path));
        CLogFile copy = logFile;
        logFile.logLine(CString("first"));
        copy.logLine(CString("second"));
        logFile.sync();
    }
    EXPECT_EQ(sLines(sReadFile(path)).size(), 2U);
}

// A value taken from a file cannot forge a line, move the cursor or colour the terminal, in the file, on standard
// output or in what the listeners hear.
TEST(CLogFileTests, WritesValuesFromFilesWithoutTheirControlCharacters)
{
    std::string path = sGetLogPath("Hostile.txt");
    // The literal is split after \x9b and \xa8 because the "2" and the "e" that follow are
    // hexadecimal digits and would be read as part of the escape.
    const CString forged("Take 1\n*** ERROR ***\n\x1b[31mred\x1b[0m\r\xc2\x9b" "2J\xe2\x80\xa8" "end\x7f", -1,
            CString::kEncodingUTF8);
    const std::string expected = "Take 1\\n*** ERROR ***\\n\\x1b[31mred\\x1b[0m\\r\\u009b2J\\u2028end\\x7f";
    // The first pass has no log file and looks at standard output, the second at the file.
    for (bool isInstalled : {false, true}) {
        SChildResult result = sRunInChild([&] {
            SLogRecorder heard;
            if (isInstalled)
                CLogServices::setLogFile(CLogFile(sMakeFile(path)));
            CLogServices::logMessage(CString("Unknown metadata: \"") + CLogServices::getValueText(forged) +
                    CString("\""));
            // A raw control character from a caller that forgot is written out all the same.
            CLogServices::logWarning(CString("\x1b]0;title\x07"), CString(), "CReader.cpp", "read", 0);
            std::string texts;
            for (const std::string& line : SLogRecorder::getMessages())
                texts += line;
            for (const std::string& line : SLogRecorder::getWarnings())
                texts += line;
            // The listeners' texts may hold tabs but no other control character, newlines
            // included. Exit code 1 means one was found, 2 that the escaped value is missing.
            for (char character : texts)
                if (((unsigned char) character < 0x20) && (character != '\t'))
                    _exit(1);
            _exit(texts.find(expected) != std::string::npos ? 0 : 2);
        });
        ASSERT_TRUE(sExitedCleanly(result)) << "the listeners heard a control character";
        std::string text = isInstalled ? sReadFile(path) : result.mOutput;
        std::vector<std::string> lines = sLines(text);
        // In the file the message takes one line and the warning two. On standard output the
        // warning has a blank line before and after it as well, which makes five.
        ASSERT_EQ(lines.size(), isInstalled ? 3U : 5U) << text;
        EXPECT_NE(text.find("Unknown metadata: \"" + expected + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("\\x1b]0;title\\x07"), std::string::npos) << text;
        // The cast matters where char is signed: bytes of 0x80 and above would be negative and
        // count as controls.
        for (char character : text)
            EXPECT_TRUE(((unsigned char) character >= 0x20) || (character == '\n')) << (int) character;
    }
}

TEST(CLogFileTests, CutsLongValuesBetweenCharacters)
{
    CString emoji("\xf0\x9f\x8e\xb5", -1, CString::kEncodingUTF8);
    // The letters stop one short of the limit and the emoji needs more than the one place left. It
    // must be dropped whole, not split, and the length given in the text is that of the full
    // value.
    CString value = CString(std::string(CLogServices::kMaximumValueLength - 1, 'a').c_str()) + emoji + emoji;
    std::string text = sUTF8(CLogServices::getValueText(value));
    EXPECT_EQ(text, std::string(CLogServices::kMaximumValueLength - 1, 'a') + "... (" +
            std::to_string(value.getLength()) + " characters in all)");
    EXPECT_EQ(sUTF8(CLogServices::getValueText(CString("short\tvalue"))), "short\\x09value");
}

// Texts that only look like controls in their bytes stay as they are; the controls themselves are written out.
TEST(CLogFileTests, EscapesControlsAndNothingElse)
{
    struct SCase {
        const char* mText;
        bool mIsValue;
        const char* mExpected;
    };
    // The first text shares bytes with real controls: the degree sign is C2 B0 and U+0085 is C2
    // 85, the ellipsis is E2 80 A6 and U+2028 is E2 80 A8. A check of the leading bytes alone
    // would damage it. The next two cases show the difference between the functions: only the one
    // for values writes out tabs and newlines.
    const SCase cases[] = {
        {"22\u00b0C caf\u00e9 \u2026 \u20ac", false, "22\u00b0C caf\u00e9 \u2026 \u20ac"},
        {"line\tone\nline two", false, "line\tone\nline two"},
        {"line\tone\nline two", true, "line\\x09one\\nline two"},
        {"a\u2029b", false, "a\\u2029b"},
        {"a\u2028b", false, "a\\u2028b"},
        {"a\u0085b", false, "a\\u0085b"},
        {"c\rd", false, "c\\rd"},
        {"\x7f", true, "\\x7f"},
    };
    for (const SCase& testCase : cases) {
        CString text(testCase.mText, -1, CString::kEncodingUTF8);
        CString escaped = testCase.mIsValue ? CLogServices::getValueText(text) : CLogServices::getEscapedText(text);
        EXPECT_EQ(sUTF8(escaped), testCase.mExpected) << testCase.mText;
    }
}
