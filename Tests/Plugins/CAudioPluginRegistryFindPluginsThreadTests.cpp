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

#include <cstdio>

namespace {

constexpr UInt32 kScanFamily = 'TstS';
const SUInt32Pref kValidationKeyPref("audioPluginFactoryValidationKey", 0);

// Main-loop passes counted by a co-operative job, and what each validation saw.
UInt64 sPasses = 0;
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

bool sValidate(const CString& name)
{
    static UInt64 sLastPasses = 0;
    bool servedBetween = sPasses > sLastPasses;
    sLastPasses = sPasses;
    sValidations += std::string(name.getCString().getBytes()) + (CThreadX::isMainThread() ? "@main" : "@scan") +
            (servedBetween ? "+" : "-") + ",";
    return !name.equals(CString("a fails"), 0);
}

CAudioPlugin* sCreate(const CString&, const CDictionaryX& settings)
{
    return new CQFGainAudioPlugin(settings);
}

void sRegisterTwo()
{
    CAudioPluginRegistry::registerAudioPluginInfo(kScanFamily, CString("b passes"), sValidate, sCreate);
    CAudioPluginRegistry::registerAudioPluginInfo(kScanFamily, CString("a fails"), sValidate, sCreate);
}

void sRegisterNone() {}

// Records the progress and ends the main loop when the scan has ended.
class CScanListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == CThreadX::kProgressKind) {
            Float32 fraction = -1.0f;
            event.getParameter(CThreadX::kProgressParameter, 'sing', sizeof(fraction), &fraction);
            auto* text = static_cast<CString*>(event.getObjectParameter(CThreadX::kStatusParameter));
            char line[256];
            snprintf(line, sizeof(line), "%s@%.3f;", text->getCString().getBytes(), fraction);
            mProgress += line;
        } else if (event.getKind() == CThreadX::kEndedKind) {
            Host::CRunLoop::getMain().quit();
        }
        return kNoError;
    }
    std::string mProgress;
};

// A log line without its date and time ("Dec 18, 2026 6:17am ").
std::string sText(const std::string& line)
{
    size_t time = line.find(':');
    size_t cut = (time == std::string::npos) ? std::string::npos : line.find("m ", time);
    return (cut == std::string::npos) ? line : line.substr(cut + 2);
}

// Only the test families, then one scan; prints the log, the progress and the validations.
void sScan(const std::vector<std::pair<const char*, void (*)()>>& families)
{
    CAudioPluginRegistry::getAudioPluginFamilies()->removeAll();
    for (const auto& family : families)
        CAudioPluginRegistry::registerAudioPluginFamily(
                (family.second == sRegisterNone) ? 'TstN' : kScanFamily, CString(family.first), nullptr,
                family.second);
    SLogRecorder log;
    sValidations.clear();
    CPassCounter counter;
    counter.start();
    CScanListener listener;
    CAudioPluginRegistryFindPluginsThread scan(CThreadX::kFlagPostEvents, &listener);
    scan.start();
    Host::CRunLoop::getMain().run();
    counter.stop();
    std::string lines;
    for (const std::string& line : log.getMessages())
        lines += sText(line) + "|";
    printf("%s\n%s\n%s\n%d", lines.c_str(), listener.mProgress.c_str(), sValidations.c_str(),
           gNewAudioPluginValidated);
}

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
    EXPECT_EQ(output[1], "Loading Plugin settings...@0.000;Finding Scanned plugins...@0.100;Loading Scanned plugins "
                         "settings...@0.100;Validating Scanned plugin: a fails@0.100;Validating Scanned plugin: b "
                         "passes@0.550;");
    EXPECT_EQ(output[2], "a fails@main+,b passes@main+,");
    EXPECT_EQ(output[3], "1");
}

TEST(CAudioPluginRegistryFindPluginsThreadsTests, ASecondLaunchValidatesNothingAndAnotherSchemeEverything)
{
    std::vector<std::string> output = sLines(sInRegistryChild([] {
        sScan({{"Scanned", sRegisterTwo}});
        // The same process stands in for the next launch: its families are found again from the preferences.
        printf("\n");
        sScan({{"Scanned", sRegisterTwo}});
        printf("\n");
        CPreferences::set(kValidationKeyPref, 2);
        sScan({{"Scanned", sRegisterTwo}});
        printf("\n%u", CPreferences::getUInt32(kValidationKeyPref, CString::mEmpty));
    }));
    ASSERT_EQ(output.size(), 13u);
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
        printf("%s|%s|", sText(log.getMessages().front()).c_str(), sText(log.getMessages().back()).c_str());
        CArrayX families = sGetArrayXPref(SPref("audioPluginFactorySettings64"), CString::mEmpty);
        CArrayX plugins;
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
        CPreferences::set(kValidationKeyPref, 3);
        sScan({{"Scanned", sRegisterTwo}});
    });
    EXPECT_NE(output.find("a fails@main+,b passes@main+,"), std::string::npos) << output;
}
