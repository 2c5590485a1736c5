// The VST host in this process, on the test effects that load safely (Tests/Plugins/VST): what the effect is sent
// and when, the formats it is offered, its audio, its settings and programs, and the host callback's answers.

#include "CVSTAudioPlugin.h"

#include "CArrayX.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CBundle.h"
#include "CDictionaryX.h"
#include "CFilesystemPath.h"
#include "CMPUSupport.h"
#include "CNumber.h"
#include "CMPU.h"
#include "CPluginAudioMPU.h"
#include "SMPUReadRequest.h"
#include "SVSTEffectRecord.h"
#include "VSTTestPaths.h"
#include "../Media Processors/SPluginChainRun.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// An opcode for the test effect itself. In the host callback test the argument after it is the
// host opcode to ask with, and dispatch() gives back what the host answered.
constexpr int32_t kTestCallHost = 0x7E57;

// A bundle of one test effect, and a record of what the effect is asked from now on.
class CVSTAudioPluginTests : public testing::Test {
protected:
    // This runs after the test's body, whose local plug-ins are gone by then, so no plug-in
    // outlives the bundle deleted here. A record whose bundle is null passes through, as deleting
    // null does nothing.
    void TearDown() override
    {
        // The environment belongs to the whole process, so a path left set would also reach
        // effects used by later tests.
        unsetenv("SONARIUM_VST_RECORD");
        for (CVSTInfoRecord& record : mRecords)
            delete record.mBundle;
    }

    // The bundle and the record file both follow from the kind: "Gain" gives Gain.so and
    // Gain-record.txt. A second call in one test moves mRecordPath, so the getters below then read
    // the newer plug-in's record.
    std::unique_ptr<CVSTAudioPlugin> makePlugin(const std::string& kind, const CDictionaryX& settings = CDictionaryX())
    {
        mRecordPath = std::filesystem::path(std::getenv("TMPDIR")) / (kind + "-record.txt");
        // Tests of the same kind share one file name, so lines left by an earlier test must go
        // before this plug-in can be asked anything.
        std::filesystem::remove(mRecordPath);
        setenv("SONARIUM_VST_RECORD", mRecordPath.c_str(), 1);
        return makePluginAt(std::string(SONARIUM_VST_TEST_EFFECTS) + "/" + kind + ".so", settings);
    }
    // Called directly, this sets no record path, so the getters below have nothing new to read.
    // The plug-in is named after its file, "Gain" for Gain.so, and that name shows up in its
    // description.
    std::unique_ptr<CVSTAudioPlugin> makePluginAt(const std::string& path, const CDictionaryX& settings)
    {
        CString name = CFilesystemPath(CString(path.c_str())).getLastComponentByDeletingExtension();
        mRecords.push_back(CVSTInfoRecord{name, Host::CBundle::create(path)});
        return std::make_unique<CVSTAudioPlugin>(&mRecords.back(), mRecords.back().mBundle, settings);
    }

    // The dispatcher opcodes the effect got, in order.
    std::vector<std::string> getDispatches() const { return sReadVSTDispatches(mRecordPath); }
    // Picks whole lines that begin with the prefix, in the order written. A record that was never
    // written gives an empty list, not an error.
    std::vector<std::string> getRecordLines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        std::ifstream stream(mRecordPath);
        for (std::string line; std::getline(stream, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    bool wasSent(int opcode) const
    {
        // A dispatch line starts with its opcode, and stoi stops at the first space: "12 0 1 0"
        // gives 12.
        for (const std::string& dispatch : getDispatches())
            if (std::stoi(dispatch) == opcode)
                return true;
        return false;
    }

    std::filesystem::path mRecordPath;
    // Each plug-in is given the address of its entry. A deque's push_back leaves earlier entries
    // where they are, while a growing vector would move them under a plug-in still in use, as when
    // one test holds both Gain and Mono.
    std::deque<CVSTInfoRecord> mRecords;
};

// The channel counts of the formats offered.
std::vector<UInt16> sChannelCounts(const TPtrArray<CAudioTrackMediaInfo*>& formats)
{
    std::vector<UInt16> counts;
    for (UInt32 index = 0; index < formats.getCount(); index++)
        counts.push_back(formats[index]->getChannelCount());
    return counts;
}

} // namespace

TEST_F(CVSTAudioPluginTests, TheFirstProcessingCallSwitchesTheEffectOnAndAResetOff)
{
    auto plugin = makePlugin("Gain");
    ASSERT_EQ(plugin->open(), kNoError);
    EXPECT_EQ(plugin->getVSTVersion(), 2400);
    EXPECT_EQ(plugin->getDescription(), CString("VST Plugin: Gain v2400 (VST v2.4)"));
    // open() by itself accounts for only the first line expected below, the version query. The
    // processing call opens the effect, sets rate and block size, switches it on and starts it;
    // the reset stops it before switching it off. The block size is 8192 bytes divided by 4 bytes
    // a sample.
    sProcessBlock(*plugin, {{0.5f}, {0.25f}}, 48000.0f);
    // Two buffers of 8192 bytes: blocks of 2048 frames. The unit resets the plug-in when it goes.
    EXPECT_EQ(getDispatches(), (std::vector<std::string>{"58 0 0 0", "0 0 0 0", "10 0 0 48000", "11 0 2048 0",
                                                         "12 0 1 0", "71 0 0 0", "72 0 0 0", "12 0 0 0"}));
    // Nothing closed the effect: going, the plug-in does.
    plugin.reset();
    // The record is a file, so it can still be read once the plug-in is gone.
    EXPECT_EQ(getDispatches().back(), "1 0 0 0");
}

TEST_F(CVSTAudioPluginTests, AnEffectAnsweringVersionTwoIsRecordedAs2000AndNeverStartsOrStopsProcessing)
{
    auto plugin = makePlugin("OldVersion");
    ASSERT_EQ(plugin->open(), kNoError);
    EXPECT_EQ(plugin->getVSTVersion(), 2000);
    sProcessBlock(*plugin, {{0.5f}, {0.25f}}, 48000.0f);
    // Shows that the record is being written, without which the two negative checks below would
    // also hold for an empty one.
    EXPECT_TRUE(wasSent(0));
    EXPECT_FALSE(wasSent(71));
    EXPECT_FALSE(wasSent(72));
}

TEST_F(CVSTAudioPluginTests, StereoPassesExactlyAtTheDefaultGainAndScalesWithParameterZero)
{
    auto plugin = makePlugin("Gain");
    std::vector<Float32> left{0.5f, -0.25f, 0.125f}, right{-1.0f, 0.75f, 0.0f};
    std::vector<std::vector<Float32>> result = sProcessBlock(*plugin, {left, right}, 48000.0f);
    EXPECT_EQ(result[0], left);
    EXPECT_EQ(result[1], right);
    // The effect multiplies by four times this parameter, so 0.5 doubles the signal: 0.5 becomes
    // 1.0 and -0.25 becomes -0.5. These values are exact in binary, which lets the results be
    // compared without a tolerance.
    plugin->setParameter(0, 0.5f);
    result = sProcessBlock(*plugin, {left, right}, 48000.0f);
    EXPECT_EQ(result[0], (std::vector<Float32>{1.0f, -0.5f, 0.25f}));
}

TEST_F(CVSTAudioPluginTests, AMonoCapableEffectIsOfferedMonoAndAMonoEffectOnlyMono)
{
    auto gain = makePlugin("Gain");
    TPtrArray<CAudioTrackMediaInfo*> in, out;
    // Nobody has called open() here, yet the formats are offered. Stereo comes first in the list,
    // then mono.
    gain->getAudioTrackInFormats(in);
    gain->getAudioTrackOutFormats(out);
    EXPECT_EQ(sChannelCounts(in), (std::vector<UInt16>{2, 1}));
    EXPECT_EQ(sChannelCounts(out), (std::vector<UInt16>{2, 1}));
    // One channel in the block makes it a mono run, and the two format getters then report that
    // choice.
    EXPECT_EQ(sProcessBlock(*gain, {{0.5f, -0.5f}}, 48000.0f)[0], (std::vector<Float32>{0.5f, -0.5f}));
    EXPECT_EQ(gain->getInputFormat().getChannelCount(), 1);
    EXPECT_EQ(gain->getOutputFormat().getChannelCount(), 1);

    auto mono = makePlugin("Mono");
    TPtrArray<CAudioTrackMediaInfo*> monoIn, monoOut;
    mono->getAudioTrackInFormats(monoIn);
    mono->getAudioTrackOutFormats(monoOut);
    EXPECT_EQ(sChannelCounts(monoIn), (std::vector<UInt16>{1}));
    EXPECT_EQ(sChannelCounts(monoOut), (std::vector<UInt16>{1}));
    EXPECT_EQ(sProcessBlock(*mono, {{0.25f}}, 48000.0f)[0], (std::vector<Float32>{0.25f}));
}

TEST_F(CVSTAudioPluginTests, MoreOutputThanInputChannelsIsRefusedWithoutCallingTheEffect)
{
    auto plugin = makePlugin("Gain");
    ASSERT_EQ(plugin->open(), kNoError);
    CAudioTrackMediaInfo mono(nullptr), stereo(nullptr);
    CMPUSupport::setAudioFormat(mono, 'fPCM', 32, 44100.0f, 1, false);
    CMPUSupport::setAudioFormat(stereo, 'fPCM', 32, 44100.0f, 2, false);
    CAudioDataArray buffers(2, 16384);
    SMPUReadRequest request;
    SMPUReadInfo info;
    // This reader would succeed, so the error expected below can only come from processAudioData()
    // itself.
    auto read = [](void*, CAudioDataArray&, const SMPUReadRequest&, SMPUReadInfo&) -> SError { return kNoError; };
    EXPECT_EQ(plugin->processAudioData(mono, stereo, buffers, request, info, read, nullptr), kParameterError);
    // Only the version query from open() is there: the refusal comes before the effect is opened,
    // given a rate or switched on.
    EXPECT_EQ(getDispatches(), (std::vector<std::string>{"58 0 0 0"}));
}

TEST_F(CVSTAudioPluginTests, SettingsSetAsManyParametersAsTheEffectHasAndRoundTrip)
{
    auto plugin = makePlugin("Gain");
    CDictionaryX settings;
    settings.setSInt32(CString("factoryPresetNumber"), 1);
    CArrayX values;
    // Three values for an effect with two parameters: the third is dropped, so two setParameter
    // lines are recorded and two values are stored afterwards.
    for (Float32 value : {0.5f, 0.75f, 0.125f})
        values += CNumber(value);
    settings.setArray(CString("currentSettings"), values);
    ASSERT_EQ(plugin->installSettings(settings), kNoError);
    EXPECT_EQ(getRecordLines("setParameter"),
              (std::vector<std::string>{"setParameter 0 0.5", "setParameter 1 0.75"}));

    CDictionaryX stored = plugin->retrieveSettings();
    EXPECT_EQ(stored.getSInt32(CString("factoryPresetNumber"), -1), 1);
    CArrayX storedValues = stored.getArray(CString("currentSettings"));
    ASSERT_EQ(storedValues.getCount(), 2u);
    // The copy takes its settings from the plug-in, not from the dictionary just retrieved.
    // createNewInstance() returns a bare pointer to the base type, which the test must own and
    // cast back.
    auto copy = std::unique_ptr<CVSTAudioPlugin>(static_cast<CVSTAudioPlugin*>(plugin->createNewInstance()));
    ASSERT_EQ(copy->open(), kNoError);
    ASSERT_EQ(copy->installSettingsIfNeeded(), kNoError);
    EXPECT_EQ(copy->getProgram(), 1);
    EXPECT_EQ(copy->getParameter(0), 0.5f);
    EXPECT_EQ(copy->getParameter(1), 0.75f);
}

TEST_F(CVSTAudioPluginTests, TheSettingsAPluginIsMadeWithReachTheEffectWhenItOpensItselfToProcess)
{
    CDictionaryX settings;
    CArrayX values;
    values += CNumber(0.5f);
    values += CNumber(0.0f);
    settings.setArray(CString("currentSettings"), values);
    auto plugin = makePlugin("Gain", settings);
    // The original is never opened, and neither open() nor installSettingsIfNeeded() is called on
    // the copy, so the processing call must do both. Parameter 0 at 0.5 doubles the signal: 0.25
    // becomes 0.5 and -0.5 becomes -1.0.
    auto copy = std::unique_ptr<CVSTAudioPlugin>(static_cast<CVSTAudioPlugin*>(plugin->createNewInstance()));
    EXPECT_EQ(sProcessBlock(*copy, {{0.25f}, {-0.5f}}, 48000.0f),
              (std::vector<std::vector<Float32>>{{0.5f}, {-1.0f}}));
}

TEST_F(CVSTAudioPluginTests, AnUnnamedProgramIsNamedByItsIndex)
{
    auto plugin = makePlugin("Gain");
    ASSERT_EQ(plugin->open(), kNoError);
    EXPECT_EQ(plugin->getProgramName(0), CString("Unity"));
    EXPECT_EQ(plugin->getProgramName(7), CString("Program 7"));
    // Asking for a program's name selects that program and does not go back: nothing but names was
    // asked for, yet the current program is now 7.
    EXPECT_EQ(plugin->getProgram(), 7);
}

TEST_F(CVSTAudioPluginTests, TheHostCallbackAnswersFromTheLoadedEffect)
{
    // Set before open() because the effect asks for the product while it is being loaded. The
    // string is static and shared by all plug-ins, so it is emptied again right after.
    CVSTAudioPlugin::sProductString = CString("Sonarium 0.1.0");
    auto plugin = makePlugin("Gain");
    ASSERT_EQ(plugin->open(), kNoError);
    CVSTAudioPlugin::sProductString = CString::mEmpty;
    // At the entry the effect is not yet loaded: no pin of it is connected.
    EXPECT_EQ(getRecordLines("host 4="), (std::vector<std::string>{"host 4=1"}));
    EXPECT_EQ(getRecordLines("product="), (std::vector<std::string>{"product=Sonarium 0.1.0"}));
    EXPECT_EQ(getRecordLines("vendor="), (std::vector<std::string>{"vendor=Quillfen, LLC|1"}));

    sProcessBlock(*plugin, {{0.5f}, {0.25f}}, 48000.0f);
    // The last argument is the pin and the one after the host opcode picks the side. A stereo
    // block has connected pins 0 and 1, so pin 1 answers 0 on both sides and pin 2 answers 1.
    EXPECT_EQ(plugin->dispatch(kTestCallHost, 4, 0, nullptr, 1.0f), 0);
    EXPECT_EQ(plugin->dispatch(kTestCallHost, 4, 1, nullptr, 1.0f), 0);
    EXPECT_EQ(plugin->dispatch(kTestCallHost, 4, 0, nullptr, 2.0f), 1);
    // Each call answers one more than the last, so the test measures from the first answer and not
    // from a fixed number.
    intptr_t first = plugin->dispatch(kTestCallHost, 2, 0, nullptr, 0.0f);
    EXPECT_EQ(plugin->dispatch(kTestCallHost, 2, 0, nullptr, 0.0f), first + 1);
    EXPECT_EQ(plugin->dispatch(kTestCallHost, 23, 0, nullptr, 0.0f), 1);
}

TEST_F(CVSTAudioPluginTests, TheTailTimeIsTheEffectsAndExtendsAConversionByIt)
{
    auto plugin = makePlugin("Gain");
    EXPECT_EQ(plugin->getTailTime().getSampleCount(), 4410u);
    TPtrArray<CAudioPlugin*> plugins;
    plugins.add(plugin.get());
    // Declared after the plug-in, the chain is destroyed before it.
    SChainRun chain(plugins, true);
    ASSERT_EQ(chain.mResult, kNoError);
    std::vector<Float32> output = chain.run();
    // The 10000 frames of the source plus a tail of 4410 make 14410. Frame 9999 is the last of the
    // source; the effect adds nothing of its own, so the tail begins with silence.
    ASSERT_EQ(output.size(), 10000u + 4410u);
    EXPECT_EQ(output[9999], 0.5f);
    EXPECT_EQ(output[10000], 0.0f);
}

TEST_F(CVSTAudioPluginTests, AnEffectThatCannotBeLoadedLeavesThePluginUnopened)
{
    mRecords.push_back(CVSTInfoRecord{CString("Nothing"), nullptr});
    CVSTAudioPlugin plugin(&mRecords.back(), nullptr, CDictionaryX());
    EXPECT_EQ(plugin.open(), CVSTAudioPlugin::kCannotLoadBundleError);
    // Callers must expect null here. The format list and the tail time just come back empty and
    // zero, without an error.
    EXPECT_EQ(plugin.createNewInstance(), nullptr);
    TPtrArray<CAudioTrackMediaInfo*> formats;
    plugin.getAudioTrackInFormats(formats);
    EXPECT_EQ(formats.getCount(), 0u);
    EXPECT_EQ(plugin.getTailTime().getSampleCount(), 0u);
}

// A real equaliser of another maker (the dpf-plugins-vst package) is flat at its defaults.
TEST_F(CVSTAudioPluginTests, ARealEqualiserPassesAStereoToneAtItsDefaults)
{
    const std::string path = "/usr/lib/vst/3BandEQ-vst.so";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    auto plugin = makePluginAt(path, CDictionaryX());
    std::vector<Float32> left(2048), right(2048);
    for (size_t frame = 0; frame < left.size(); frame++) {
        // The channels differ in pitch and level, so swapped or mixed channels would not pass the
        // comparison below.
        left[frame] = 0.5f * (Float32) std::sin(2.0 * M_PI * 440.0 * (double) frame / 48000.0);
        right[frame] = 0.25f * (Float32) std::sin(2.0 * M_PI * 1000.0 * (double) frame / 48000.0);
    }
    std::vector<std::vector<Float32>> result = sProcessBlock(*plugin, {left, right}, 48000.0f);
    // The lengths must be known to agree before the loop indexes the results.
    ASSERT_EQ(result[0].size(), left.size());
    ASSERT_EQ(result[1].size(), right.size());
    for (size_t frame = 0; frame < left.size(); frame++) {
        // A real filter's arithmetic is not exact, hence the tolerance. The assertion ends the
        // test at the first bad frame and prints its number.
        ASSERT_NEAR(result[0][frame], left[frame], 1e-4) << frame;
        ASSERT_NEAR(result[1][frame], right[frame], 1e-4) << frame;
    }
}
