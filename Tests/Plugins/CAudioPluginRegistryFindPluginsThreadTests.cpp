/*
 * Drives the plug-in scan against made-up families and checks the log, progress, validations and
 * stored preferences it leaves behind. Most tests pass a lambda to sInRegistryChild and compare
 * the text it prints. Inside it, sScan registers the families, runs the scan thread beside a pass
 * counter, and keeps the main loop going until the listener sees the scan end. It prints four
 * parts separated by newlines, which sLines splits, so the indices in the assertions count those
 * parts. The validators report through file-scope variables, which are atomic or guarded by a
 * mutex where validations may overlap.
 */
#include "CAudioPluginRegistryFindPluginsThread.h"

#include "CArrayX.h"
#include "CAudioPluginRegistry.h"
#include "CEvent.h"
#include "CMacOSApplication.h"
#include "CQFGainAudioPlugin.h"
#include "CRunLoop.h"
#include "PluginRegistryTestSupport.h"
#include "XPreferences.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr UInt32 kScanFamily = 'TstS';
const SUInt32Pref kValidationKeyPref("audioPluginFactoryValidationKey", 0);

// Main-loop passes counted by a co-operative job, and what each validation saw.
UInt64 sPasses = 0;
// One entry per sValidate call, such as "a fails@main+,": the name, the thread it ran on, and
// whether the main loop turned since the previous validation.
std::string sValidations;

class CPassCounter : public CThreadX {
public:
    CPassCounter() : CThreadX(CString("Pass Counter"), kFlagCooperative, nullptr) {}
    UInt64 doWork() override
    {
        sPasses++;
        return 0;
    }
};

// Compares the pass count with the one kept from the previous call. If the count is 3 at the first
// call, that gives "+" and 3 is remembered; a second call still at 3 gives "-", meaning the scan
// held the main loop between the two.
bool sValidate(const CString& name)
{
    static UInt64 sLastPasses = 0;
    bool servedBetween = sPasses > sLastPasses;
    sLastPasses = sPasses;
    sValidations += std::string(name.getCString().getBytes()) + (CThreadX::isMainThread() ? "@main" : "@scan") +
            (servedBetween ? "+" : "-") + ",";
    return !name.equals(CString("a fails"), 0);
}

// Ignores the name, so each registered plug-in is a plain gain whatever it is called.
CAudioPlugin* sCreate(const CString&, const CDictionaryX& settings)
{
    return new CQFGainAudioPlugin(settings);
}

// Registered in reverse, so that "a fails" coming first in the expected output proves the scan
// sorts.
void sRegisterTwo()
{
    CAudioPluginRegistry::registerAudioPluginInfo(kScanFamily, CString("b passes"), sValidate, sCreate);
    CAudioPluginRegistry::registerAudioPluginInfo(kScanFamily, CString("a fails"), sValidate, sCreate);
}

// Also serves as a marker: sScan compares against this function's address to pick the family type.
void sRegisterNone() {}

// The validations that may run side by side: the first two wait for each other (the scan must not run them one at
// a time), and each reports a message and, when it fails, an error, both kept for the scan to make in order.
struct SMeeting {
    // Guards mStarted, which validations on several threads raise.
    std::mutex mMutex;
    std::condition_variable mArrived;
    UInt32 mStarted = 0;
    // Set before the scan starts. While it is false, sMeet counts its callers but makes none of
    // them wait.
    bool mIsOn = false;
};
SMeeting sMeeting;
// Calls inside sValidateAside now, the highest such number, calls made on the main thread, and
// waits that timed out.
std::atomic<UInt32> sRunning{0}, sMostRunning{0}, sOnMainThread{0}, sUnmet{0};

// The first caller waits until a second has arrived; the second raises mStarted to 2, wakes the
// first and passes straight through. The count never goes down, so later callers do not wait
// either.
void sMeet()
{
    // Waiting releases this lock; otherwise the second caller could not get in to raise the count.
    std::unique_lock<std::mutex> lock(sMeeting.mMutex);
    sMeeting.mStarted++;
    sMeeting.mArrived.notify_all();
    // A bound only so that a broken scan fails instead of hanging.
    if (sMeeting.mIsOn && !sMeeting.mArrived.wait_for(lock, std::chrono::minutes(1),
                                                      [] { return sMeeting.mStarted >= 2; }))
        sUnmet++;
}

bool sValidateAside(const CString& name)
{
    UInt32 running = ++sRunning;
    UInt32 most = sMostRunning.load();
    // Raises the maximum without a lock. A failed exchange reloads most: with running 3 and most
    // 2, if another thread has just stored 4, most becomes 4 and the loop ends without lowering
    // it.
    while ((running > most) && !sMostRunning.compare_exchange_weak(most, running)) {
    }
    sOnMainThread += CThreadX::isMainThread() ? 1 : 0;
    sMeet();
    bool isValid = name.getCString().getBytes()[0] != 'x';
    // Logged from whichever thread validates, yet the test expects the line between the scan's own
    // "Validating..." and "Failed" for the same plug-in.
    CLogServices::logMessage(CString("checked ") + name);
    if (!isValid)
        CLogServices::logError(CString("rejected"), CString("checking ") + name, __FILE__, __func__, __LINE__);
    // Lowered only after the meeting, so a validation that is waiting for its partner still counts
    // as running.
    sRunning--;
    return isValid;
}

// Eight, registered out of order; those whose names start with "x" fail.
void sRegisterEight()
{
    // The name "p10" tells number order from character order: by characters it would come right
    // after "p1", but the test expects it after "p7".
    for (const char* name : {"p7", "x2", "p1", "p10", "x9", "p3", "p4", "p5"})
        CAudioPluginRegistry::registerAudioPluginInfo(kScanFamily, CString(name), sValidateAside, sCreate);
}

// Records the progress and ends the main loop when the scan has ended.
class CScanListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == CThreadX::kProgressKind) {
            // Starts outside the expected range, so a fraction that was never filled in shows up
            // in the text.
            Float32 fraction = -1.0f;
            event.getParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
            auto* text = static_cast<CString*>(event.getObjectParameter(CThreadX::kStatusParameter));
            char line[256];
            snprintf(line, sizeof(line), "%s@%.3f;", text->getCString().getBytes(), fraction);
            mProgress += line;
        } else if (event.getKind() == CThreadX::kEndedKind) {
            // Lets the run() call in sScan return; without it the test would never get past the
            // main loop.
            Host::CRunLoop::getMain().quit();
        }
        return kNoError;
    }
    // One "text@fraction;" entry per progress event, in order of arrival, with three decimals.
    std::string mProgress;
};

// A log line without its date and time ("Dec 18, 2026 6:17am ").
std::string sText(const std::string& line)
{
    // The first colon is the one in the time, and the next "m " ends "am " or "pm ". "Dec 18, 2026
    // 6:17am Scanned" becomes "Scanned"; tabs after the time stay, as they show the nesting. A
    // line without a colon is returned whole.
    size_t time = line.find(':');
    size_t cut = (time == std::string::npos) ? std::string::npos : line.find("m ", time);
    return (cut == std::string::npos) ? line : line.substr(cut + 2);
}

// Only the test families, then one scan; prints the log, the progress and the validations.
void sScan(const std::vector<std::pair<const char*, void (*)()>>& families, bool sideBySide = false)
{
    // Drops whatever is registered already, so the output does not depend on the machine or on an
    // earlier scan in the same process.
    CAudioPluginRegistry::getAudioPluginFamilies()->removeAll();
    for (const auto& family : families)
        CAudioPluginRegistry::registerAudioPluginFamily(
                (family.second == sRegisterNone) ? 'TstN' : kScanFamily, CString(family.first), nullptr,
                family.second);
    // The family is named by its type here, so this comes after the registration.
    if (sideBySide)
        CAudioPluginRegistry::setAudioPluginFamilyValidatesSideBySide(kScanFamily);
    // Created before the scan starts, so that the "Starting up..." line is recorded too.
    SLogRecorder log;
    sValidations.clear();
    CPassCounter counter;
    // Runs before the scan, so that sValidate can see passes ahead of the first validation.
    counter.start();
    CScanListener listener;
    CAudioPluginRegistryFindPluginsThread scan(CThreadX::kFlagPostEvents, &listener);
    scan.start();
    // Blocks until the listener gets the ended event. The listener, counter and recorder are
    // locals that must outlive the scan's work.
    Host::CRunLoop::getMain().run();
    counter.stop();
    std::string lines;
    for (const std::string& line : log.getMessages())
        lines += sText(line) + "|";
    // No newline at the end: a caller that prints more starts with "\n", and each scan takes up
    // exactly four entries of sLines.
    printf("%s\n%s\n%s\n%d", lines.c_str(), listener.mProgress.c_str(), sValidations.c_str(),
           gNewAudioPluginValidated);
}

// The scanned family's plug-ins in the registry's order, each with its flags.
void sPrintFamily()
{
    // The first digit is validated, the second usable: "x2:10" was checked and rejected, "p1:11"
    // was checked and passed.
    for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
        for (CAudioPluginInfo* info : family->mPlugins)
            printf("%s:%d%d,", info->mName.getCString().getBytes(), info->mIsValidated, info->mIsUsable);
}

// Keeps empty lines and whatever follows the last newline, so "a\n\nb" gives "a", "" and "b".
// Dropping empty parts would shift the indices the tests use.
std::vector<std::string> sLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    lines.push_back(output.substr(start));
    return lines;
}

} // namespace

TEST(CAudioPluginRegistryFindPluginsThreadsTests, AFirstLaunchValidatesEveryPluginOnTheMainThread)
{
    std::vector<std::string> output = sLines(sInRegistryChild([] { sScan({{"Scanned", sRegisterTwo}}); }));
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(output[0], "CAudioPluginRegistry - Starting up...|\tRedoing validation because the process has been "
                         "updated|\tScanned|\t\tInitializing...|\t\ta fails|\t\t\tValidating...|\t\t\tFailed|"
                         "\t\t\tIgnoring|\t\tb passes|\t\t\tValidating...|\t\t\tPassed|\t\t\tLoaded with 0 user "
                         "presets|\tCAudioPluginRegistry - Finished starting up|");
    // The fractions fit two plug-ins sharing the range from 0.1 to 1: the first starts at 0.1, the
    // second at 0.1 + 0.9 / 2 = 0.55.
    EXPECT_EQ(output[1], "Loading Plugin settings...@0.000;Finding Scanned plugins...@0.100;Loading Scanned plugins "
                         "settings...@0.100;Validating Scanned plugin: a fails@0.100;Validating Scanned plugin: b "
                         "passes@0.550;");
    // The "+" on both entries shows that the main loop was served before each validation, although
    // both ran on the main thread.
    EXPECT_EQ(output[2], "a fails@main+,b passes@main+,");
    EXPECT_EQ(output[3], "1");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, ASecondLaunchValidatesNothingAndAnotherSchemeEverything)
{
    std::vector<std::string> output = sLines(sInRegistryChild([] {
        sScan({{"Scanned", sRegisterTwo}});
        // The same process stands in for the next launch: its families are found again from the preferences.
        printf("\n");
        // sScan empties the registry first, so the results this scan reuses can only come from
        // what the first one stored.
        sScan({{"Scanned", sRegisterTwo}});
        printf("\n");
        // Differs from the 3 that a finished scan stores, so the saved results no longer count and
        // both plug-ins are validated again.
        CPreferences::set(kValidationKeyPref, 2);
        sScan({{"Scanned", sRegisterTwo}});
        printf("\n%u", CPreferences::getUInt32(kValidationKeyPref, CString::mEmpty));
    }));
    ASSERT_EQ(output.size(), 13u);
    // Entries 0 to 3 belong to the first scan, 4 to 7 to the second, 8 to 11 to the third, and 12
    // is the key printed last.
    EXPECT_EQ(output[4], "CAudioPluginRegistry - Starting up...|\tScanned|\t\tInitializing...|\t\tLoaded family "
                         "settings|\t\ta fails|\t\t\tLoaded settings|\t\t\tIgnoring|\t\tb passes|\t\t\tLoaded "
                         "settings|\t\t\tLoaded with 0 user presets|\tCAudioPluginRegistry - Finished starting up|");
    EXPECT_EQ(output[6], "");
    EXPECT_EQ(output[10], "a fails@main+,b passes@main+,");
    EXPECT_EQ(output[12], "3");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, AFamilyWithoutPluginsPostsItsTwoTextsOnly)
{
    std::vector<std::string> output = sLines(sInRegistryChild([] { sScan({{"Empty", sRegisterNone}}); }));
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(output[0], "CAudioPluginRegistry - Starting up...|\tRedoing validation because the process has been "
                         "updated|\tEmpty|\t\tInitializing...|\tCAudioPluginRegistry - Finished starting up|");
    EXPECT_EQ(output[1], "Loading Plugin settings...@0.000;Finding Empty plugins...@0.100;Loading Empty plugins "
                         "settings...@0.100;");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, WithoutFamiliesOnlyTheFirstAndLastLinesAreLoggedAndSavingStarts)
{
    std::vector<std::string> output = sLines(sInRegistryChild([] {
        sScan({});
        // Registered after the scan so that there is one family to store; a save that wrote
        // nothing would leave the count at 0.
        CAudioPluginRegistry::registerAudioPluginFamily(kScanFamily, CString("Late"), nullptr, sRegisterNone);
        CAudioPluginRegistry::saveAudioPluginInfos();
        printf("\n%u", sGetArrayXPref(SPref("audioPluginFactorySettings64"), CString::mEmpty).getCount());
    }));
    ASSERT_EQ(output.size(), 5u);
    EXPECT_EQ(output[0], "CAudioPluginRegistry - Starting up...|\tCAudioPluginRegistry - Finished starting up|");
    EXPECT_EQ(output[4], "1");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, TheHeadlessLaunchSavesTheSevenBuiltIns)
{
    std::string output = sInRegistryChild([] {
        CMacOSApplication application;
        SLogRecorder log;
        CAudioPluginRegistryFindPluginsThread::runOnMainLoop();
        // Only the first and last lines are compared, since those between depend on the families
        // the machine offers.
        printf("%s|%s|", sText(log.getMessages().front()).c_str(), sText(log.getMessages().back()).c_str());
        CArrayX families = sGetArrayXPref(SPref("audioPluginFactorySettings64"), CString::mEmpty);
        CArrayX plugins;
        // Picks out the built-in family by type. If it were not stored, plugins would stay empty
        // and the names would be missing from the output.
        for (UInt32 index = 0; index < families.getCount(); index++)
            if (families.getDictionaryAtIndex(index).getUInt32(CString("familyType"), 0) == 'QuFe')
                plugins = families.getDictionaryAtIndex(index).getArray(CString("pluginArray"));
        for (UInt32 index = 0; index < plugins.getCount(); index++)
            printf("%s,", plugins.getDictionaryAtIndex(index).getString(CString("name"), CString::mEmpty)
                                  .getCString().getBytes());
    });
    EXPECT_EQ(output, "CAudioPluginRegistry - Starting up...|\tCAudioPluginRegistry - Finished starting up|DC "
                      "Offset,Gain,Insert Silence,Invert,Swap Channels,Trim,Watermark,");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, StoredPreferencesOfTheWrongShapeCountAsMissing)
{
    std::string output = sInRegistryChild([] {
        CArrayX junk;
        junk += CString("not a family");
        sSetArrayXPref(SPref("audioPluginFactorySettings64"), junk);
        // The key a finished scan stores, so that the malformed array, not an outdated key, is
        // what causes the new validation.
        CPreferences::set(kValidationKeyPref, 3);
        sScan({{"Scanned", sRegisterTwo}});
    });
    EXPECT_NE(output.find("a fails@main+,b passes@main+,"), std::string::npos) << output;
}

// Side by side or one at a time: the same registry, progress and log; only the threads differ.
TEST(CAudioPluginRegistryFindPluginsThreadsTests, SideBySideValidationGivesWhatOneAtATimeGives)
{
    auto scan = [](bool sideBySide) {
        return sInRegistryChild([sideBySide] {
            // Whatever an earlier test's child left stored.
            sClearPluginPreferences();
            // Off for the scan that validates one at a time: its first validation would otherwise
            // wait a full minute for a second that cannot start.
            sMeeting.mIsOn = sideBySide;
            sScan({{"Scanned", sRegisterEight}}, sideBySide);
            printf("\n");
            sPrintFamily();
            printf("\n");
            // Read through the class, because the recorder made in sScan is gone by now.
            for (const std::string& error : SLogRecorder::getErrors())
                printf("%s;", sText(error).c_str());
            printf("\n%u", sOnMainThread.load());
        });
    };
    std::vector<std::string> oneAtATime = sLines(scan(false)), sideBySide = sLines(scan(true));
    ASSERT_EQ(oneAtATime.size(), 7u);
    ASSERT_EQ(sideBySide.size(), 7u);
    // Entry 2 is left out because sValidateAside does not write to sValidations; entry 6 is the
    // main-thread count, which is meant to differ.
    for (size_t line : {0, 1, 3, 4, 5})
        EXPECT_EQ(sideBySide[line], oneAtATime[line]) << line;
    EXPECT_EQ(oneAtATime[4], "p1:11,p3:11,p4:11,p5:11,p7:11,p10:11,x2:10,x9:10,");
    EXPECT_NE(oneAtATime[0].find("|\t\tx2|\t\t\tValidating...|checked x2|\t\t\tFailed|\t\t\tIgnoring|\t\tx9|"),
              std::string::npos)
            << oneAtATime[0];
    EXPECT_NE(oneAtATime[5].find("checking x2"), std::string::npos) << oneAtATime[5];
    // Side by side, x9 may finish before x2, but the errors must still come out in registry order.
    EXPECT_LT(oneAtATime[5].find("checking x2"), oneAtATime[5].find("checking x9"));
    EXPECT_EQ(oneAtATime[6], "8");
    EXPECT_EQ(sideBySide[6], "0");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, SideBySideValidationsOverlapUpToTheHardwareThreads)
{
    std::string output = sInRegistryChild([] {
        sMeeting.mIsOn = true;
        sScan({{"Scanned", sRegisterEight}}, true);
        // hardware_concurrency may return 0 when the number is unknown, and the meeting needs two
        // validations at once, so the limit is at least 2.
        printf("\n%u %u %d", sMeeting.mStarted, sUnmet.load(),
               sMostRunning.load() <= std::max(2u, std::thread::hardware_concurrency()));
    });
    EXPECT_EQ(sLines(output).back(), "8 0 1");
}
