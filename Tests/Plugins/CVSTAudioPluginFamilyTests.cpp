// The VST family at the launch scan: the bundles of $VST_PATH registered under their names, each new one vetted by
// Vetrix in its own process (so that nothing that crashes or hangs runs here), the verdicts stored, and a second
// launch that trusts them. Every scan runs in a child process, since the registry keeps what it found.

#include "CVSTAudioPluginFamily.h"

#include "CAudioPluginRegistry.h"
#include "CAudioPluginRegistryFindPluginsThread.h"
#include "CMacOSApplication.h"
#include "CPreferencesStore.h"
#include "CVSTAudioPlugin.h"
#include "PluginRegistryTestSupport.h"
#include "SLogRecorder.h"
#include "VSTTestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr char kVetrixSanitizerOptions[] =
        "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:detect_leaks=0";

fs::path sTemporary(const std::string& name)
{
    return fs::path(std::getenv("TMPDIR")) / name;
}

void sCopyEffect(const std::string& kind, const fs::path& destination)
{
    fs::create_directories(destination.parent_path());
    fs::copy_file(fs::path(SONARIUM_VST_TEST_EFFECTS) / (kind + ".so"), destination,
                  fs::copy_options::overwrite_existing);
}

void sMakeBundle(const fs::path& bundle, const std::string& kind)
{
    sCopyEffect(kind, bundle / "Contents" / "Linux" / "Code.so");
    std::ofstream(bundle / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleExecutable</key><string>Code.so</string></dict></plist>\n";
}

// A program that leaves a mark when it runs, then fails.
void sPlantProgram(const fs::path& path, const fs::path& mark)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\necho ran >> '" << mark.string() << "'\nexit 0\n";
    fs::permissions(path, fs::perms::owner_all);
}

// The family's plug-ins in the registry's order, each with "+" when usable.
std::string sListFamily()
{
    std::string list;
    for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
        if (family->mFamilyType == 'VST ')
            for (CAudioPluginInfo* info : family->mPlugins)
                list += std::string(info->mName.getCString().getBytes()) + (info->mIsUsable ? "+" : "") + ",";
    return list;
}

// Whether any code of the scanned folders was mapped into this process.
bool sMapsAnyOf(const std::vector<fs::path>& folders)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    for (const fs::path& folder : folders)
        if (text.str().find(folder.string()) != std::string::npos)
            return true;
    return false;
}

std::string sScanInChild(const std::string& vstPath, const std::string& validator,
                         const std::function<void()>& report)
{
    SChildResult result = sRunInChild([&] {
        // The preferences as another launch finds them, whatever this process had read of them.
        Host::CPreferencesStore::forgetDomains();
        setenv("VST_PATH", vstPath.c_str(), 1);
        setenv("ASAN_OPTIONS", kVetrixSanitizerOptions, 1);
        CMacOSApplication application;
        CVSTAudioPlugin::sValidatorPath = CString(validator.c_str());
        SLogRecorder log;
        CAudioPluginRegistryFindPluginsThread::runOnMainLoop();
        fflush(stdout);
        printf("@@");
        report();
        fflush(stdout);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
    size_t marker = result.mOutput.rfind("@@");
    return (marker == std::string::npos) ? result.mOutput : result.mOutput.substr(marker + 2);
}

// The lines that follow the plug-in's name line in the scan's log, up to the next plug-in.
std::string sLinesAfter(const std::vector<std::string>& messages, const std::string& name)
{
    std::string lines;
    for (size_t index = 0; index < messages.size(); index++) {
        if (messages[index].find("\t\t" + name) == std::string::npos)
            continue;
        for (size_t next = index + 1; (next < messages.size()) && (messages[next].find("\t\t\t") != std::string::npos);
             next++)
            lines += messages[next].substr(messages[next].find("\t\t\t")) + "|";
        break;
    }
    return lines;
}

// A shortened time limit for the validators while it lives; the scan's child inherits it.
struct SValidationTimeLimitScope {
    explicit SValidationTimeLimitScope(double seconds) { CVSTAudioPluginFamily::setValidationTimeLimit(seconds); }
    ~SValidationTimeLimitScope()
    {
        CVSTAudioPluginFamily::setValidationTimeLimit(CVSTAudioPluginFamily::kValidationTimeLimit);
    }
};

// The VST family's lines of the scan's log, from its first plug-in's to the next family's or the end's, without
// their times.
std::string sFamilyTrace(const std::vector<std::string>& messages, const std::string& firstPlugin)
{
    std::string trace;
    bool isIn = false;
    for (const std::string& message : messages) {
        std::string text = message.substr(message.find("m ", message.find(':')) + 2);
        isIn = isIn || (text == "\t\t" + firstPlugin);
        if (isIn && (text.rfind('\t', 0) == 0) && (text.rfind("\t\t", 0) != 0))
            break;
        if (isIn)
            trace += text + "|";
    }
    return trace;
}

struct SSideBySideEffect {
    const char* mName;
    // The test effect copied under the name; empty for a file of bytes that are no shared object.
    const char* mKind;
};

struct SSideBySideCase {
    const char* mName;
    // In the registry's order.
    std::vector<SSideBySideEffect> mEffects;
};

// What one plug-in's validation leaves in the registry listing and in the log, from its kind.
std::string sExpectedListing(const SSideBySideEffect& effect)
{
    return std::string(effect.mName) + ((std::string(effect.mKind) == "Gain") ? "+," : ",");
}

std::string sExpectedTrace(const SSideBySideEffect& effect)
{
    std::string name = effect.mName, kind = effect.mKind;
    if (kind == "Gain")
        return "\t\t" + name + "|\t\t\tValidating...|\t\t\tPassed|\t\t\tLoaded with 0 user presets|";
    std::string killed = (kind == "Hang") ? "Killed the validator of VST plug-in " + name + ": out of time|" : "";
    return "\t\t" + name + "|\t\t\tValidating...|" + killed + "\t\t\tFailed|\t\t\tIgnoring|";
}

const SSideBySideCase kSideBySideCases[] = {
        {"EightWithTwoThatHang",
         {{"Alder", "Gain"}, {"Birch", "Gain"}, {"Cedar", "Hang"}, {"Elm", "Gain"}, {"Fir", "Gain"},
          {"Larch", "Hang"}, {"Maple", "Gain"}, {"Oak", "Gain"}}},
        {"ACrashAHangAndAFileThatIsNoCode",
         {{"Broken", ""}, {"Crashing", "CrashOnLoad"}, {"Fine", "Gain"}, {"Good", "Gain"}, {"Hanging", "Hang"}}},
};

class CVSTAudioPluginFamilyThreadsTests : public testing::TestWithParam<SSideBySideCase> {};

// The validators run side by side, yet the verdicts, the order and each plug-in's lines of the log are those of
// one validation after the other; a validator that hangs is killed at the (shortened) time limit.
TEST_P(CVSTAudioPluginFamilyThreadsTests, SideBySideValidationJudgesEachAsAloneInOrder)
{
    const SSideBySideCase& testCase = GetParam();
    sClearPluginPreferences();
    fs::path folder = sTemporary(std::string("side-by-side-") + testCase.mName);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string listing, trace;
    for (const SSideBySideEffect& effect : testCase.mEffects) {
        fs::path path = folder / (std::string(effect.mName) + ".so");
        if (*effect.mKind == '\0')
            std::ofstream(path) << "\x7f" << "not code at all, only bytes";
        else
            sCopyEffect(effect.mKind, path);
        listing += sExpectedListing(effect);
        trace += sExpectedTrace(effect);
    }

    SValidationTimeLimitScope timeLimit(2.0);
    std::string firstPlugin = testCase.mEffects.front().mName;
    std::string output = sScanInChild(folder.string(), SONARIUM_VETRIX, [&firstPlugin] {
        printf("%s\n%s", sListFamily().c_str(), sFamilyTrace(SLogRecorder::getMessages(), firstPlugin).c_str());
    });
    EXPECT_EQ(output, listing + "\n" + trace);
}

INSTANTIATE_TEST_SUITE_P(Folders, CVSTAudioPluginFamilyThreadsTests, testing::ValuesIn(kSideBySideCases),
                         [](const testing::TestParamInfo<SSideBySideCase>& info) { return info.param.mName; });

} // namespace

TEST(CVSTAudioPluginFamilyTests, TheFoldersAreVSTPathInOrderElseTheSystemsThenTheUsers)
{
    SChildResult result = sRunInChild([] {
        setenv("VST_PATH", "/a/vst::/b/vst", 1);
        TArray<CString> given = CVSTAudioPluginFamily::getFolderPaths();
        unsetenv("VST_PATH");
        TArray<CString> standard = CVSTAudioPluginFamily::getFolderPaths();
        for (const TArray<CString>* list : {&given, &standard})
            for (UInt32 index = 0; index < list->getCount(); index++)
                printf("%s,", (*list)[index].getCString().getBytes());
        fflush(stdout);
    });
    EXPECT_EQ(result.mOutput, "/a/vst,/b/vst,/usr/lib/vst,/usr/local/lib/vst," +
                                      (fs::path(std::getenv("HOME")) / ".vst").string() + ",");
}

// About 35 s: the hanging plug-in waits for Vetrix's watchdog.
TEST(CVSTAudioPluginFamilyScanTests, EveryBundleRegistersAndOnlyTheValidOnesAreUsableWithoutLoadingAnyHere)
{
    sClearPluginPreferences();
    fs::path first = sTemporary("scan-first"), second = sTemporary("scan-second");
    fs::remove_all(first);
    fs::remove_all(second);
    for (const char* kind : {"Gain", "Slow", "NoInputs", "CrashOnLoad", "Hang"})
        sCopyEffect(kind, first / (std::string(kind) + ".so"));
    sMakeBundle(first / "Wrapped.vst", "Gain");
    sCopyEffect("Gain", first / "Plain" / "One.so");
    sCopyEffect("Gain", first / "Plain" / "Deeper" / "Two.so");
    std::ofstream(first / "Plain" / "Notes.txt") << "not a plug-in";
    // The twin in the second folder would fail: validation must use the first folder's.
    sCopyEffect("Gain", first / "Twin.so");
    sCopyEffect("NoInputs", second / "Twin.so");
    std::string vstPath = first.string() + ":" + second.string();

    std::string output = sScanInChild(vstPath, SONARIUM_VETRIX, [&] {
        printf("%s|%d", sListFamily().c_str(), sMapsAnyOf({first, second}));
    });
    EXPECT_EQ(output, "CrashOnLoad,Gain+,Hang,NoInputs,One+,Slow+,Twin+,Twin+,Two+,Wrapped+,|0");

    // The next launch: the stored verdicts stand, and no validator runs.
    fs::path mark = sTemporary("validator-ran");
    fs::path planted = sTemporary("planted/Vetrix");
    sPlantProgram(planted, mark);
    output = sScanInChild(vstPath, planted.string(), [] {
        std::vector<std::string> messages = SLogRecorder::getMessages();
        printf("%s|%s|%s", sListFamily().c_str(), sLinesAfter(messages, "Gain").c_str(),
               sLinesAfter(messages, "NoInputs").c_str());
    });
    EXPECT_EQ(output, "CrashOnLoad,Gain+,Hang,NoInputs,One+,Slow+,Twin+,Twin+,Two+,Wrapped+,|"
                      "\t\t\tLoaded settings|\t\t\tLoaded with 0 user presets||\t\t\tLoaded settings|\t\t\tIgnoring|");
    EXPECT_FALSE(fs::exists(mark));
}

TEST(CVSTAudioPluginFamilyTests, WithoutAValidatorBesideTheProgramNothingRunsAndNoPluginIsValid)
{
    sClearPluginPreferences();
    fs::path folder = sTemporary("scan-desktop");
    fs::remove_all(folder);
    sCopyEffect("Gain", folder / "Gain.so");
    fs::path mark = sTemporary("desktop-validator-ran");
    sPlantProgram(fs::path(std::getenv("HOME")) / "Desktop" / "Contents" / "MacOS" / "Vetrix", mark);

    std::string output = sScanInChild(folder.string(), "", [] {
        CVSTAudioPluginFamily::setUpForApplication();
        printf("[%s]", CVSTAudioPlugin::sValidatorPath.getCString().getBytes());
    });
    // The scan ran with no path; the set-up finds none either.
    EXPECT_EQ(output, "[]");
    EXPECT_FALSE(fs::exists(mark));

    sClearPluginPreferences();
    SChildResult result = sRunInChild([&] {
        Host::CPreferencesStore::forgetDomains();
        setenv("VST_PATH", folder.string().c_str(), 1);
        CMacOSApplication application;
        CVSTAudioPluginFamily::setUpForApplication();
        SLogRecorder log;
        CAudioPluginRegistryFindPluginsThread::runOnMainLoop();
        fflush(stdout);
        printf("@@%s|%zu|%s", sListFamily().c_str(), SLogRecorder::countErrors("No validator beside the program"),
               CVSTAudioPlugin::sProductString.getCString().getBytes());
        fflush(stdout);
    });
    std::string text = result.mOutput.substr(result.mOutput.rfind("@@") + 2);
    EXPECT_EQ(text.substr(0, text.rfind('|')), "Gain,|1");
    EXPECT_NE(text.substr(text.rfind('|') + 1), "");
    EXPECT_FALSE(fs::exists(mark));
}

// A ".vst" folder that holds its code directly, without the information file that names it, is registered but has
// no bundle: it is not usable, and no validator is started for it (one without a path would only complain).
TEST(CVSTAudioPluginFamilyTests, AFolderThatOnlyLooksLikeABundleFailsWithoutStartingTheValidator)
{
    sClearPluginPreferences();
    fs::path folder = sTemporary("scan-loose");
    fs::remove_all(folder);
    sCopyEffect("Gain", folder / "Loose.vst" / "Loose.so");
    fs::path mark = sTemporary("loose-validator-ran");
    fs::remove(mark);
    fs::path planted = sTemporary("loose-planted/Vetrix");
    sPlantProgram(planted, mark);

    std::string output = sScanInChild(folder.string(), planted.string(), [] {
        printf("%s|%zu", sListFamily().c_str(),
               SLogRecorder::countMessages("No loadable bundle for VST plug-in Loose"));
    });
    EXPECT_EQ(output, "Loose,|1");
    EXPECT_FALSE(fs::exists(mark));
}
