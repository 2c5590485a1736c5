/*
 * Makes child processes fault on purpose and checks the crash report each one leaves. The child
 * installs the handler with the path of a prepared log and then faults, because the fault ends the
 * process that raises it. The parent first checks which signal ended the child, then looks in the
 * log folder for the one new file and checks its name, time and text.
 */
#include "CApplicationInfo.h"
#include "ChildProcess.h"
#include "CrashReporterSupport.h"
#include "CString.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <iomanip>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

const char* const kLogHeader = "Dec 19, 2026 2:05pm Sonarium 0.1.0\nDec 19, 2026 2:05pm \tRunning 4 CPUs/Cores - \n";

// Runs off the end of the thread's stack long before the bound: each frame keeps its array.
int sRecurse(int depth)
{
    if (depth > (1 << 30))
        return 0;
    // Writing and reading through volatile keeps the array in the frame, and the addition after
    // the call keeps the recursion from becoming a loop. At 4096 bytes a frame, 8 MiB of stack
    // lasts about 2000 calls.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return sRecurse(depth + 1) + frame[0];
}

std::string sRead(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(CrashReporterSupportTests, AFaultLeavesOneReportWithTheLog)
{
    struct SCase {
        const char* name;
        int signal;
        std::function<void()> fault;
    };
    const std::vector<SCase> cases = {
        {"SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
        {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
        {"SIGILL", SIGILL, [] { raise(SIGILL); }},
        {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
        {"SIGABRT", SIGABRT, [] { abort(); }},
        {"SIGSEGV", SIGSEGV, [] { sRecurse(0); }},
    };
    const std::string application = Host::CApplicationInfo::getValue("CFBundleDisplayName") + " " +
            Host::CApplicationInfo::getValue("CFBundleShortVersionString");
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        STemporaryFolder logs("CrashLogs");
        std::string logPath = logs.mPath + "/" + application + ".txt";
        std::ofstream(logPath) << kLogHeader;

        SChildResult result = sRunInChild([&] {
            CrashReporterSupport::setupWithDSN(CString(""), CString(logPath.c_str()));
            testCase.fault();
        });
        // The child has to die of the signal itself, not exit normally after the report; WTERMSIG
        // has a meaning only then.
        ASSERT_TRUE(WIFSIGNALED(result.mStatus));
        EXPECT_EQ(WTERMSIG(result.mStatus), testCase.signal);

        std::vector<std::filesystem::path> reports;
        for (const auto& entry : std::filesystem::directory_iterator(logs.mPath))
            if (entry.path() != logPath)
                reports.push_back(entry.path());
        ASSERT_EQ(reports.size(), 1U);
        // The dots of the version are escaped to match only themselves: 0.1.0 becomes 0\.1\.0.
        std::regex name(std::regex_replace(application, std::regex("\\."), "\\.") +
                        " crash \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\.txt");
        EXPECT_TRUE(std::regex_match(reports[0].filename().string(), name)) << reports[0];
        // The time in the name is the time of the crash, in UTC: the report was written within that second.
        std::tm named = {};
        // The 7 is the length of " crash ", so parsing starts at the year.
        std::istringstream(reports[0].filename().string().substr(application.size() + 7)) >>
                std::get_time(&named, "%Y-%m-%dT%H:%M:%SZ");
        struct stat status;
        ASSERT_EQ(stat(reports[0].c_str(), &status), 0);
        // timegm reads the fields as UTC whatever the local zone; one second of slack covers a
        // write that crosses into the next second.
        EXPECT_LE(std::abs(static_cast<long long>(timegm(&named)) - static_cast<long long>(status.st_mtime)), 1);
        std::string report = sRead(reports[0]);
        EXPECT_EQ(report.find(application + " crash report\nSignal: " + std::to_string(testCase.signal) + " (" +
                              testCase.name + ")\n\nBacktrace:\n"),
                  0U);
        EXPECT_NE(report.find("\nLog:\n" + std::string(kLogHeader)), std::string::npos) << report;
    }
}

} // namespace
