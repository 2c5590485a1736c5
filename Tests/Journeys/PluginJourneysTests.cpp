// The plug-ins as a user meets them: the first start's scan validates the LV2 and test VST effects and brings up
// the plug-in manager after the splash, where switching the swh amplifier off keeps it out of the processing pane's
// store, also in the next start; in an editor, Apply Plug-in with Invert asks in its settings sheet, where the
// second channel is left as it is. Effects set through their editors (the built-in gain, the swh amplifier's
// generic controls, a VST effect's generic rows) change a conversion and an edit as the reference tools do.

#include "SJourney.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace Journey;

const char* const kAmplifier = "Steve Harris: Simple amplifier";

// The processing pane's store, its LV2 family open and read.
TSteps sReadTheStore()
{
    return {"pick SearchWindow/tabView Process", "pick SearchWindow/mainTabView Plug-ins",
            "disclose SearchWindow/pluginsPluginsOutlineView Audio Units", "read SearchWindow/pluginsPluginsOutlineView",
            "snap store"};
}

// The Quit item of the search window, its question answered Don't Save; without a question the run ends first.
const TSteps kQuit = {"menu SearchWindow Sonarium/Quit Sonarium", "alert Save the changes", "answer Don't Save"};

TEST_F(Journeys, TheManagerSwitchesAPluginOffAndInvertIsAppliedToTheFirstChannel)
{
    std::string effects = mHome.mPath + "/vst";
    fs::create_directories(effects);
    fs::copy_file(std::string(SONARIUM_VST_TEST_EFFECTS) + "/Gain.so", effects + "/Gain.so");
    SEnvironmentScope plugins{{"VST_PATH", effects.c_str()}, {"LV2_PATH", "/usr/lib/lv2"}};
    if (!fs::exists("/usr/lib/lv2/amp-swh.lv2"))
        GTEST_SKIP() << "swh-lv2 is not installed";

    TSteps managing = {"shown LicenseAgreementWindow", "click acceptButton", "shown PluginManagerWindow",
                       "disclose PluginManagerWindow/audioPluginsOutlineView Audio Units",
                       std::string("select PluginManagerWindow/audioPluginsOutlineView ") + kAmplifier + " @ Enabled",
                       "read PluginManagerWindow/audioPluginsOutlineView", "snap manager",
                       "click PluginManagerWindow/okButton", "shown EmptyDatabaseWindow", "click skipImport"};
    ASSERT_EQ(run(managing + sReadTheStore() + kQuit, {}, 120), 0) << mOutput << mLog;
    auto countAmplifiers = [](const std::vector<std::string>& rows) {
        return std::count_if(rows.begin(), rows.end(),
                             [](const std::string& row) { return row.find(kAmplifier) != std::string::npos; });
    };
    // The manager lists every usable plug-in, on or off.
    EXPECT_EQ(countAmplifiers(logged("read audioPluginsOutlineView row = ")), 1) << mLog;
    std::vector<std::string> store = logged("read pluginsPluginsOutlineView row = ");
    ASSERT_FALSE(store.empty()) << mLog;
    EXPECT_EQ(countAmplifiers(store), 0) << mLog;

    std::string take = mHome.mPath + "/x.wav";
    // Floats: the inverse of every sample is a sample (the most negative 16-bit one has none).
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", take,
                           "synth", "5", "pinknoise"}), 0);
    std::string copy = mHome.mPath + "/copy.wav";
    fs::copy_file(take, copy);
    TSteps editing = TSteps{"shown EmptyDatabaseWindow", "click skipImport"} + sReadTheStore() +
                     TSteps{"shown AudioEditWindow", "wait 48.000 kHz",
                            "menu AudioEditWindow Process/Apply Plug-in to Entire Content/Quillfen/Invert",
                            "shown AudioPluginSettingsWindow", "snap invert",
                            "click AudioPluginSettingsWindow/checkBox2",
                            "click AudioPluginSettingsWindow/dialogOKButton", "gone AudioPluginSettingsWindow",
                            "menu AudioEditWindow Edit/Select All",
                            "menu AudioEditWindow File/Commit Changes to Original File…",
                            "shown audioEditActionFileFormatWindow", "click audioEditActionFileFormatWindow/okButton",
                            "gone audioEditActionFileFormatWindow", "menu AudioEditWindow Edit/Select All",
                            "menu AudioEditWindow File/Save As…", "choose " + mHome.mPath + "/x.snef",
                            "menu AudioEditWindow Edit/Select All", "close AudioEditWindow", "gone AudioEditWindow"};
    ASSERT_EQ(run(editing + kQuit, {"wait Test script: SearchWindow painted",
                                      std::string("run ") + SONARIUM_PROGRAM + "\x1f--command\x1f" + "Edit\x1f" + take},
                  120),
              0) << mOutput << mLog;
    store = logged("read pluginsPluginsOutlineView row = ");
    EXPECT_EQ(countAmplifiers(store), 0) << mLog;
    std::string inverted = sFloatSamples({take, "-t", "f32", "-"});
    EXPECT_EQ(inverted.size(), 240000U * 2 * 4);
    EXPECT_TRUE(inverted == sFloatSamples({copy, "-t", "f32", "-", "remix", "1v-1", "2"}));
}

// A sound opened with the program goes into a convert window, where Gain is dragged from the store into the chain,
// opened with a double-click and set to half: the converted WAVE file is the take at half its level.
TEST_F(Journeys, GainSetToHalfInTheChainHalvesAConversion)
{
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", take,
                           "synth", "5", "pinknoise"}), 0);
    std::string destination = mHome.mPath + "/Converted";
    fs::create_directories(destination);
    const std::string window = "AudioConvertWindow";
    TSteps steps = sAcceptLicence() +
                   TSteps{"shown EmptyDatabaseWindow", "click skipImport", "shown " + window,
                          "find " + window + "/mediaAssetsOutlineView x.wav", "pick " + window + "/tabView Processing",
                          "pick " + window + "/mainTabView Plug-ins",
                          "disclose " + window + "/pluginsPluginsOutlineView Quillfen",
                          "carry " + window + "/pluginsPluginsOutlineView Gain -> " + window +
                                  "/pluginsPipelineOutlineView",
                          "find " + window + "/pluginsPipelineOutlineView Gain", "snap chained",
                          "dclick " + window + "/pluginsPipelineOutlineView Gain", "shown AudioPluginSettingsWindow",
                          "click AudioPluginSettingsWindow/allChannelsPercentValueTextField", "key Ctrl+A", "type 50",
                          "key Tab", "read AudioPluginSettingsWindow/allChannelsDBValueTextField", "snap gain",
                          "click AudioPluginSettingsWindow/dialogOKButton", "gone AudioPluginSettingsWindow"} +
                   sConvert("WAVE", destination, window, "Processing") +
                   TSteps{"menu " + window + " Sonarium/Quit Sonarium", "alert Save the changes", "answer Don't Save"};
    ASSERT_EQ(run(steps, {}, 120, {take}), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read allChannelsDBValueTextField = "), TSteps{"-6.0"}) << mLog;
    std::vector<std::string> made = sFilesIn(destination, ".wav");
    ASSERT_EQ(made.size(), 1U) << mLog;
    std::string halved = sFloatSamples({made[0], "-t", "f32", "-"});
    std::string expected = sFloatSamples({take, "-t", "f32", "-", "vol", "0.5"});
    ASSERT_EQ(halved.size(), expected.size());
    float worst = 0.0F;
    for (size_t at = 0; at + 4 <= halved.size(); at += 4) {
        float ours = 0.0F, theirs = 0.0F;
        std::memcpy(&ours, halved.data() + at, 4);
        std::memcpy(&theirs, expected.data() + at, 4);
        worst = std::max(worst, std::abs(ours - theirs));
    }
    EXPECT_LE(worst, std::ldexp(1.0F, -23)) << "a WAVE file of 32-bit floats: " << mLog;
}

// A first start on x.wav from outside: its convert window, the plug-in of that store family carried into the chain
// and opened with a double-click.
TSteps sChainAndOpenInConvertWindow(const std::string& family, const std::string& plugin)
{
    const std::string window = "AudioConvertWindow";
    return sAcceptLicence() +
           TSteps{"shown EmptyDatabaseWindow", "click skipImport", "shown " + window,
                  "find " + window + "/mediaAssetsOutlineView x.wav", "pick " + window + "/tabView Processing",
                  "pick " + window + "/mainTabView Plug-ins",
                  "disclose " + window + "/pluginsPluginsOutlineView " + family,
                  "carry " + window + "/pluginsPluginsOutlineView " + plugin + " -> " + window +
                          "/pluginsPipelineOutlineView",
                  "dclick " + window + "/pluginsPipelineOutlineView " + plugin};
}

// An editor opened on a sound from outside: the plug-in of that menu path applied to the entire content, set by the
// steps, committed to the original file; then the session saved into the home and the program quit.
TSteps sApplyToEntireContentAndCommit(const std::string& plugin, const TSteps& setPlugin, const std::string& home)
{
    return TSteps{"shown EmptyDatabaseWindow", "click skipImport", "shown AudioEditWindow", "wait 48.000 kHz",
                  "menu AudioEditWindow Process/Apply Plug-in to Entire Content/" + plugin} +
           setPlugin +
           TSteps{"menu AudioEditWindow Edit/Select All", "menu AudioEditWindow File/Commit Changes to Original File…",
                  "shown audioEditActionFileFormatWindow", "click audioEditActionFileFormatWindow/okButton",
                  "gone audioEditActionFileFormatWindow", "menu AudioEditWindow Edit/Select All",
                  "menu AudioEditWindow File/Save As…", "choose " + home + "/x.snef",
                  "menu AudioEditWindow Edit/Select All", "close AudioEditWindow", "gone AudioEditWindow"} +
           kQuit;
}

// The largest difference between the samples of two sounds as sox decodes them to 32-bit floats.
float sLargestDifference(const std::string& ours, const std::string& reference)
{
    std::string left = sFloatSamples({ours, "-t", "f32", "-"});
    std::string right = sFloatSamples({reference, "-t", "f32", "-"});
    EXPECT_EQ(left.size(), right.size());
    float largest = (left.size() == right.size()) ? 0.0F : INFINITY;
    for (size_t at = 0; (at + 4 <= left.size()) && (left.size() == right.size()); at += 4) {
        float one = 0.0F, other = 0.0F;
        std::memcpy(&one, left.data() + at, 4);
        std::memcpy(&other, right.data() + at, 4);
        largest = std::max(largest, std::abs(one - other));
    }
    return largest;
}

// The swh amplifier set to +6 dB through its generic controls: in a convert window's chain, and through Apply
// Plug-in in an editor; both as lv2apply makes it. The amplifier has one input, so the take is mono.
TEST_F(Journeys, TheAmplifiersGenericControlsSetItForAConversionAndAnEdit)
{
    SEnvironmentScope plugins{{"LV2_PATH", "/usr/lib/lv2"}};
    if (!fs::exists("/usr/lib/lv2/amp-swh.lv2"))
        GTEST_SKIP() << "swh-lv2 is not installed";
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", take,
                           "synth", "5", "pinknoise", "vol", "0.25"}), 0);
    std::string reference = mHome.mPath + "/reference.wav";
    ASSERT_EQ(sRunProgram({"lv2apply", "-i", take, "-o", reference, "-c", "gain", "6",
                           "http://plugin.org.uk/swh-plugins/amp"}), 0);
    std::string copy = mHome.mPath + "/copy.wav";
    fs::copy_file(take, copy);
    const TSteps setGain = {"shown AudioPluginSettingsWindow", "click AudioPluginSettingsWindow/valueTextField",
                            "key Ctrl+A", "type 6", "key Tab", "read AudioPluginSettingsWindow/valueTextField",
                            "snap amplifier", "click AudioPluginSettingsWindow/dialogOKButton",
                            "gone AudioPluginSettingsWindow"};
    std::string destination = mHome.mPath + "/Converted";
    fs::create_directories(destination);
    const std::string window = "AudioConvertWindow";
    TSteps converting = sChainAndOpenInConvertWindow("Audio Units", kAmplifier) + setGain +
                        sConvert("WAVE", destination, window, "Processing") +
                        TSteps{"menu " + window + " Sonarium/Quit Sonarium", "alert Save the changes",
                               "answer Don't Save"};
    ASSERT_EQ(run(converting, {}, 120, {take}), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read valueTextField = "), TSteps{"6.0"}) << mLog;
    std::vector<std::string> made = sFilesIn(destination, ".wav");
    ASSERT_EQ(made.size(), 1U) << mLog;
    EXPECT_LE(sLargestDifference(made[0], reference), 1e-6F) << mLog;

    TSteps editing = sApplyToEntireContentAndCommit(std::string("Audio Units/") + kAmplifier, setGain, mHome.mPath);
    ASSERT_EQ(run(editing, {"wait Test script: SearchWindow painted",
                            std::string("run ") + SONARIUM_PROGRAM + "\x1f--command\x1f" + "Edit\x1f" + copy},
                  120),
              0) << mOutput << mLog;
    EXPECT_LE(sLargestDifference(copy, reference), 1e-6F) << mLog;
}

// The test effect Gain (out = in x 4 x its first parameter), as TestGain, set to 0.125 on its first generic row
// with the keyboard: in a convert window's chain, and through Apply Plug-in in an editor; both are the take at half
// its level, as sox makes it.
TEST_F(Journeys, TheVSTGainsGenericRowSetsItForAConversionAndAnEdit)
{
    std::string effects = mHome.mPath + "/vst";
    fs::create_directories(effects);
    // Under a name of its own: the built-in gain is "Gain" too.
    fs::copy_file(std::string(SONARIUM_VST_TEST_EFFECTS) + "/Gain.so", effects + "/TestGain.so");
    SEnvironmentScope plugins{{"VST_PATH", effects.c_str()}};
    std::string take = mHome.mPath + "/x.wav";
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", take,
                           "synth", "5", "pinknoise"}), 0);
    std::string reference = mHome.mPath + "/reference.wav";
    ASSERT_EQ(sRunProgram({"sox", take, "-e", "floating-point", "-b", "32", reference, "vol", "0.5"}), 0);
    // A conversion also takes the effect's tail, the 4,410 frames it announces, silent after the take.
    std::string convertedReference = mHome.mPath + "/converted-reference.wav";
    ASSERT_EQ(sRunProgram({"sox", reference, convertedReference, "pad", "0", "4410s"}), 0);
    std::string copy = mHome.mPath + "/copy.wav";
    fs::copy_file(take, copy);
    // Home, then a page up: an eighth of the range.
    const TSteps setGain = {"shown AudioPluginSettingsWindow", "click AudioPluginSettingsWindow/slider", "key Home",
                            "key PgUp", "read AudioPluginSettingsWindow/unitsTextField", "snap vst-gain",
                            "click AudioPluginSettingsWindow/dialogOKButton", "gone AudioPluginSettingsWindow"};
    std::string destination = mHome.mPath + "/Converted";
    fs::create_directories(destination);
    const std::string window = "AudioConvertWindow";
    TSteps converting = sChainAndOpenInConvertWindow("VST", "TestGain") + setGain +
                        sConvert("WAVE", destination, window, "Processing") +
                        TSteps{"menu " + window + " Sonarium/Quit Sonarium", "alert Save the changes",
                               "answer Don't Save"};
    ASSERT_EQ(run(converting, {}, 120, {take}), 0) << mOutput << mLog;
    EXPECT_EQ(logged("read unitsTextField = "), TSteps{"0.12 "}) << mLog;
    std::vector<std::string> made = sFilesIn(destination, ".wav");
    ASSERT_EQ(made.size(), 1U) << mLog;
    EXPECT_LE(sLargestDifference(made[0], convertedReference), 1e-6F) << mLog;

    TSteps editing = sApplyToEntireContentAndCommit("VST/TestGain", setGain, mHome.mPath);
    ASSERT_EQ(run(editing, {"wait Test script: SearchWindow painted",
                            std::string("run ") + SONARIUM_PROGRAM + "\x1f--command\x1f" + "Edit\x1f" + copy},
                  120),
              0) << mOutput << mLog;
    EXPECT_LE(sLargestDifference(copy, reference), 1e-6F) << mLog;
}

} // namespace
