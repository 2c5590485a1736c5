/*
 * Drives an Audio Unit plug-in object directly, on LV2 test bundles and, where installed, on swh's
 * effects. The direct runner sets the formats, feeds constant levels through a read callback and
 * returns the first sample of each channel, so a gain or matrix can be checked as plain
 * arithmetic. Other tests write preset files into the user's presets folder and look at what is
 * listed, skipped and logged. The presets folder and the plug-in class's static callbacks are
 * shared between tests, so files are mostly looked up by folder or name and callbacks are set back
 * to null after use.
 */
#include "CAUAudioPlugin.h"

#include "CAudioComponent.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioUnit.h"
#include "CData.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMPU.h"
#include "SMPUReadRequest.h"
#include "ProgramRunner.h"
#include "CMPUSupport.h"
#include "CPluginPreset.h"
#include "LV2AmpSettings.h"
#include "LV2TestBundles.h"
#include "SLogRecorder.h"
#include "PluginRegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const Host::CAudioComponent* sFindComponent(const std::string& name)
{
    // The bundles are put in place before the lookup, which here goes by display name. Null means
    // the effect is not installed.
    sUseLV2TestBundles();
    return sFindLV2Component(name, true);
}

const char* const kAmpName = "Steve Harris: Simple amplifier";

// The plug-in run directly, as its processing unit runs it, on constant input channels; counts the pulls.
struct SDirectRun {
    // The output gets outputFrames floats per channel, so 1024 mono frames make 4096 bytes. The
    // sizes come from mLevels and not from the parameter, which has been moved from by then; this
    // needs mLevels to be declared before mOutput.
    SDirectRun(CAUAudioPlugin& plugin, std::vector<float> levels, UInt32 outputFrames = 4096) :
        mPlugin(plugin), mLevels(std::move(levels)), mOutput((UInt32) mLevels.size(), outputFrames * 4 *
                                                                                            (UInt32) mLevels.size()),
        mFormat(nullptr)
    {
        CMPUSupport::setAudioFormat(mFormat, 'fPCM', 32, 48000.0f, (UInt16) mLevels.size(), false);
        // Formats are set once here, the output side first, so pull() can be called repeatedly
        // without further setup.
        mPlugin.setAudioTrackOutFormat(mFormat);
        mPlugin.setAudioTrackInFormat(mFormat);
    }

    // The first sample of each channel; the frames of the block in mFrames.
    std::vector<float> pull(SError* error = nullptr)
    {
        SMPUReadRequest request{};
        SMPUReadInfo info;
        // The object itself is the context pointer, through which the static callback finds the
        // levels and the counter.
        SError result = mPlugin.processAudioData(mFormat, mFormat, mOutput, request, info, sRead, this);
        // A caller that passes no error pointer expects success, and anything else fails its test
        // here.
        if (error != nullptr)
            *error = result;
        else
            EXPECT_EQ(result, kNoError);
        std::vector<float> first;
        mFrames = mOutput.getAudioData(0)->getFrameCount();
        // An empty block gives -9, far from any level used here, so that a value check fails
        // instead of reading a stale sample.
        for (UInt32 channel = 0; channel < mOutput.getAudioDataCount(); channel++)
            first.push_back((mFrames == 0) ? -9.0f : static_cast<float*>(mOutput.getAudioData(channel)->getBytes())[0]);
        return first;
    }

    // Answers a read by filling every buffer to its capacity, whatever the request asks for. The
    // plug-in may thus get more than one output block holds and has to keep the rest.
    static SError sRead(void* context, CAudioDataArray& buffers, const SMPUReadRequest&, SMPUReadInfo&)
    {
        auto* run = static_cast<SDirectRun*>(context);
        run->mPulls++;
        for (UInt32 channel = 0; channel < buffers.getAudioDataCount(); channel++) {
            CAudioData& block = *buffers.getAudioData(channel);
            // Four bytes per float sample, with one channel in each buffer.
            UInt32 frames = block.getByteCapacity() / 4;
            auto* samples = static_cast<float*>(block.getBytes());
            for (UInt32 frame = 0; frame < frames; frame++)
                samples[frame] = run->mLevels[channel];
            // Used bytes, frames and packets must agree; in PCM a packet is one frame, so the last
            // two counts are equal.
            block.setUsedByteCount(frames * 4);
            block.setFrameCount(frames);
            block.setPacketCount(frames);
        }
        return kNoError;
    }

    // Held by reference, so the plug-in must outlive the run.
    CAUAudioPlugin& mPlugin;
    std::vector<float> mLevels;
    CAudioDataArray mOutput;
    CAudioTrackMediaInfo mFormat;
    // Counts calls of sRead, not of pull(): several pulls may be served from one read.
    UInt32 mPulls = 0;
    UInt32 mFrames = 0;
};

std::string sPathOf(const CFolderX& folder)
{
    return std::string(folder.getPath().getCString().getBytes());
}

// Returns void because ASSERT_NE needs it. A failed open ends this function but not the calling
// test.
void sWritePresetFile(const std::string& path, const CDictionaryX& dictionary)
{
    CData data = dictionary.getBinaryPropertyListData();
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(data.getBytePtr(), 1, data.getSize(), file);
    fclose(file);
}

// The smallest class info that ties a preset to a unit: the three codes and no state. A null name
// leaves the key out.
CDictionaryX sPresetDictionary(const Host::SAudioComponentDescription& description, const char* name)
{
    CDictionaryX dictionary;
    dictionary.setUInt32(CString("type"), description.mType);
    dictionary.setUInt32(CString("subtype"), description.mSubtype);
    dictionary.setUInt32(CString("manufacturer"), description.mManufacturer);
    if (name != nullptr)
        dictionary.setString(CString("name"), CString(name));
    return dictionary;
}

// Saves a user preset of that name, as the interface does (kind 2).
SError sSavePreset(CAUAudioPlugin& plugin, const Host::CAudioComponent& component, const char* name)
{
    CDictionaryX settings;
    // The settings carry the name "before" on purpose. Listing goes by the name inside the file,
    // so the new name shows up later just because saving has put it there.
    settings.setDictionary(CString("currentSettings"), sPresetDictionary(component.getDescription(), "before"));
    CDictionaryX presetDictionary;
    presetDictionary.setString(CString("name"), CString(name));
    presetDictionary.setDictionary(CString("settings"), settings);
    return plugin.savePresetToFilesystem(CPluginPreset(2, presetDictionary));
}

std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

} // namespace

TEST(CAUAudioPluginTests, TheFamilyListsTheEffectsAndMusicEffectsByName)
{
    sUseLV2TestBundles();
    // What the lambda prints is all that the checks below see: the family name and a bar, one line
    // per plug-in, then a single digit.
    std::string output = sInRegistryChild([] {
        for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
            if (family->mFamilyType == 'AuUn') {
                printf("%s|", family->mName.getCString().getBytes());
                // Called before the family's plug-in list is read.
                family->mInitProc();
                for (CAudioPluginInfo* info : family->mPlugins) {
                    std::unique_ptr<CAudioPlugin> plugin(info->mFactoryProc(info->mName, CDictionaryX()));
                    // The null test comes first, so a factory that gives nothing is marked as not
                    // served instead of being called through.
                    bool isServed = (plugin != nullptr) && plugin->getName().equals(info->mName, 0) &&
                            info->mValidationProc(info->mName) && (plugin->getFamilyID() == 'AuUn') &&
                            (plugin->getKind() == 6);
                    // An exclamation mark flags a plug-in that failed one of these checks, so one
                    // search over the output covers them all.
                    printf("%s%s\n", info->mName.getCString().getBytes(), isServed ? "" : "!");
                }
                // Prints 1 when the factory answers an unknown name with null; it ends up as the
                // last character.
                printf("%d", family->mPlugins[0]->mFactoryProc(CString("No Such Plug-in"), CDictionaryX()) ==
                                     nullptr);
            }
    });
    // rfind at position 0 asks whether the output starts with the text.
    EXPECT_EQ(output.rfind("Audio Units|", 0), 0u) << output;
    // The line breaks on both sides match a whole entry, so one marked with "!" would not be
    // found.
    EXPECT_NE(output.find("\nAcme/..: De/lay\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nSonarium Tests: Events\n"), std::string::npos) << output;
    for (const char* unlisted : {"\nGenerator\n", "Sonarium Tests: CV Input", "Sonarium Tests: Needs Feature"})
        EXPECT_EQ(output.find(unlisted), std::string::npos) << unlisted;
    EXPECT_EQ(output.find("!"), std::string::npos) << output;
    EXPECT_EQ(output.back(), '1');
    if (sHasSWHPlugins())
        EXPECT_NE(output.find(std::string("\n") + kAmpName + "\n"), std::string::npos) << output;
}

TEST(CAUAudioPluginTests, ChannelInfoTablesGiveTheirFormats)
{
    using Infos = std::vector<Host::SAudioChannelInfo>;
    // The first number of a pair is inputs, the second outputs. The output count matters just for
    // the input side: with {1, 1} and {2, 2}, two outputs leave the second pair and so two inputs,
    // while {1, 2} gives one input. A pair without outputs offers nothing, and 0xFFFF stands for
    // any count.
    struct SCase {
        Infos mInfos;
        UInt16 mOutChannels;
        std::vector<UInt16> mOut;
        std::vector<UInt16> mIn;
    };
    const std::vector<SCase> cases = {
            {{{1, 1}, {2, 2}}, 2, {1, 2}, {2}},
            {{{-1, -8}}, 5, {3, 4, 5, 6, 7, 8}, {5}},
            // Without the property a unit takes anything.
            {{{-1, -1}}, 2, {0xFFFF}, {2}},
            {{{-2, -1}}, 6, {0xFFFF}, {6}},
            {{{1, 0}}, 2, {}, {}},
            {{{1, 2}}, 2, {2}, {1}},
    };
    for (const SCase& entry : cases) {
        EXPECT_EQ(CAUAudioPlugin::getOutChannelMaps(entry.mInfos), entry.mOut) << entry.mIn.size();
        EXPECT_EQ(CAUAudioPlugin::getInChannelMaps(entry.mInfos, entry.mOutChannels), entry.mIn);
    }
}

TEST(CAUAudioPluginTests, TheAmplifierOffersMonoAndMakesHalfIntoAlmostOne)
{
    const Host::CAudioComponent* amp = sFindComponent(kAmpName);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    // Settings given to the constructor are not yet in the unit; open() comes first, then
    // installSettingsIfNeeded() applies them.
    CAUAudioPlugin plugin(*amp, CString(kAmpName), sLV2AmpSettings(*amp, 6.0));
    ASSERT_EQ(plugin.open(), kNoError);
    ASSERT_EQ(plugin.installSettingsIfNeeded(), kNoError);
    TPtrArray<CAudioTrackMediaInfo*> formats;
    plugin.getAudioTrackOutFormats(formats);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getChannels(), 1);
    EXPECT_EQ(plugin.getTailTime().getSecondCount(), 0.0f);
    SDirectRun run(plugin, {0.5f});
    // 0.5 times 10^(6/20), which is 1.99526, gives 0.99763.
    EXPECT_NEAR(run.pull()[0], 0.99763f, 1e-5);

    // Settings survive a reset, which sets rendering up again.
    plugin.reset();
    EXPECT_NEAR(run.pull()[0], 0.99763f, 1e-5);
    // One read for each block: the input buffer and the output are the same length here, so
    // nothing is left over for the next pull.
    EXPECT_EQ(run.mPulls, 2u);
}

TEST(CAUAudioPluginTests, APullOfMoreThanTheOutputHoldsIsRenderedWithoutPullingAgain)
{
    const Host::CAudioComponent* amp = sFindComponent(kAmpName);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    // Neither opened nor given settings: the first pull does what is missing, and the default gain
    // leaves 0.25 as it is.
    CAUAudioPlugin plugin(*amp, CString(kAmpName), CDictionaryX());
    SDirectRun run(plugin, {0.25f}, 1024);
    for (int render = 0; render < 4; render++) {
        EXPECT_NEAR(run.pull()[0], 0.25f, 1e-6);
        EXPECT_EQ(run.mFrames, 1024u);
    }
    // One read delivered 4096 frames, which the four pulls used up in blocks of 1024.
    EXPECT_EQ(run.mPulls, 1u);
    run.pull();
    // The fifth block finds nothing left and has to read again.
    EXPECT_EQ(run.mPulls, 2u);
}

TEST(CAUAudioPluginTests, TheStereoToMSMatrixMakesMidAndSide)
{
    const Host::CAudioComponent* matrix = sFindComponent("Steve Harris: Matrix: Stereo to MS");
    if (matrix == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    CAUAudioPlugin plugin(*matrix, CString("Steve Harris: Matrix: Stereo to MS"), CDictionaryX());
    ASSERT_EQ(plugin.open(), kNoError);
    CAudioTrackMediaInfo stereo(nullptr);
    CMPUSupport::setAudioFormat(stereo, 'fPCM', 32, -10.0f, 2, false);
    // The output format is chosen first, since the inputs offered depend on it.
    plugin.setAudioTrackOutFormat(stereo);
    TPtrArray<CAudioTrackMediaInfo*> inputs;
    plugin.getAudioTrackInFormats(inputs);
    ASSERT_EQ(inputs.getCount(), 1u);
    EXPECT_EQ(inputs[0]->getChannels(), 2);
    SDirectRun run(plugin, {0.5f, 0.25f});
    std::vector<float> output = run.pull();
    // Mid is (0.5 + 0.25) / 2 = 0.375 and side is (0.5 - 0.25) / 2 = 0.125.
    EXPECT_NEAR(output[0], 0.375f, 1e-6);
    EXPECT_NEAR(output[1], 0.125f, 1e-6);
}

TEST(CAUAudioPluginTests, ClassInfoRoundTripsAndTheTestPresetIsFactoryPresetZero)
{
    const Host::CAudioComponent* amp = sFindComponent(kAmpName);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    CAUAudioPlugin loud(*amp, CString(kAmpName), sLV2AmpSettings(*amp, 6.0));
    ASSERT_EQ(loud.open(), kNoError);
    ASSERT_EQ(loud.installSettingsIfNeeded(), kNoError);
    CDictionaryX saved = loud.retrieveSettings();
    ASSERT_TRUE(saved.containsKey(CString("currentSettings")));
    // Through the bytes of a stored dictionary, as preferences and sessions keep it.
    CAUAudioPlugin again(*amp, CString(kAmpName), CDictionaryX(saved.getBinaryPropertyListData()));
    // This plug-in is not opened by hand, so its first pull must apply the settings it was made
    // with.
    SDirectRun run(again, {0.5f});
    EXPECT_NEAR(run.pull()[0], 0.99763f, 1e-5);

    CAUAudioPlugin preset(*amp, CString(kAmpName), CDictionaryX());
    TPtrArray<CPluginPreset*> presets = preset.getFactoryPresets();
    ASSERT_EQ(presets.getCount(), 1u);
    EXPECT_EQ(sText(presets[0]->mName), "Loud");
    EXPECT_EQ(presets[0]->getKind(), 0u);
    // The default of -1 tells a missing key from preset number 0.
    EXPECT_EQ(presets[0]->mSettings.getSInt32(CString("factoryPreset"), -1), 0);
    ASSERT_EQ(preset.installSettings(presets[0]->mSettings), kNoError);
    SDirectRun fromPreset(preset, {0.5f});
    EXPECT_NEAR(fromPreset.pull()[0], 0.99763f, 1e-5);

    CDictionaryX otherUnits = sLV2AmpSettings(*amp, 6.0);
    // Take the inner dictionary out, change its subtype and put it back, so that it describes some
    // other unit while the rest stays valid.
    CDictionaryX classInfo = otherUnits.getDictionary(CString("currentSettings"));
    classInfo.setUInt32(CString("subtype"), 1);
    otherUnits.setDictionary(CString("currentSettings"), classInfo);
    SLogRecorder log;
    // Settings of another unit are refused by status alone, without an error line.
    EXPECT_EQ(preset.installSettings(otherUnits), makeOSStatusError(-10851));
    EXPECT_TRUE(log.getErrors().empty());
    // Settings without a class info are refused with a different status, and this time one error
    // is logged.
    EXPECT_EQ(preset.installSettings(CDictionaryX()), makeOSStatusError(-50));
    EXPECT_EQ(log.countErrors("getting settings from dictionary"), 1u);
}

TEST(CAUAudioPluginTests, PresetFilesAreListedByTheirNameValueUnderTheirFolders)
{
    const Host::CAudioComponent* amp = sFindComponent(kAmpName);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    // The folders follow the component's name: maker, then effect, as split at the colon. "Drums"
    // is a folder of the user's own below them.
    CFolderX folder(CFolderX(CFolderX(*CFolderX::getUserAudioPresetsFolder(), CString("Steve Harris")),
                             CString("Simple amplifier")),
                    CString("Drums"));
    std::string path = sPathOf(folder);
    ASSERT_EQ(sRunProgram({"mkdir", "-p", path}), 0);
    Host::SAudioComponentDescription description = amp->getDescription();
    sWritePresetFile(path + "/kick.aupreset", sPresetDictionary(description, "Kick"));
    // One file for each reason to be left out: no name, another subtype, a wrong extension and
    // contents that are no property list.
    sWritePresetFile(path + "/unnamed.aupreset", sPresetDictionary(description, nullptr));
    sWritePresetFile(path + "/other.aupreset",
                     sPresetDictionary({description.mType, description.mSubtype + 1, description.mManufacturer},
                                       "Other"));
    sWritePresetFile(path + "/kick.txt", sPresetDictionary(description, "Text"));
    std::ofstream(path + "/broken.aupreset") << "not a property list";

    CAUAudioPlugin plugin(*amp, CString(kAmpName), CDictionaryX());
    TPtrArray<CPluginPreset*> presets = plugin.loadPresetsFromFilesystem();
    ASSERT_EQ(presets.getCount(), 1u);
    // The label joins "User", the folder below the effect's own and the name value; that it reads
    // "Kick" and not "kick" shows the file name is not used.
    EXPECT_EQ(sText(presets[0]->mDisplayName), "User:Drums:Kick");
    EXPECT_EQ(sText(presets[0]->mName), "Kick");
    EXPECT_EQ(presets[0]->getKind(), 2u);
    // The file's dictionary is wrapped under currentSettings, the form installSettings() takes.
    EXPECT_EQ(presets[0]->mSettings.getDictionary(CString("currentSettings")).getString(CString("name"), CString()),
              CString("Kick"));
}

TEST(CAUAudioPluginTests, SavingAPresetCreatesItsFoldersAndListsIt)
{
    const Host::CAudioComponent* events = sFindComponent("Sonarium Tests: Events");
    ASSERT_NE(events, nullptr);
    CFolderX folder(CFolderX(*CFolderX::getUserAudioPresetsFolder(), CString("Sonarium Tests")), CString("Events"));
    // The folder must be missing beforehand, so that its presence afterwards can come from saving
    // alone.
    ASSERT_FALSE(folder.doesExist());
    CAUAudioPlugin plugin(*events, CString("Sonarium Tests: Events"), CDictionaryX());
    ASSERT_EQ(sSavePreset(plugin, *events, "Mine"), kNoError);
    EXPECT_TRUE(CFileX(folder, CString("Mine.aupreset"), 0).doesExist());
    TPtrArray<CPluginPreset*> presets = plugin.loadPresetsFromFilesystem();
    ASSERT_EQ(presets.getCount(), 1u);
    // Saved right in the effect's folder, so no folder name stands between "User" and the preset's
    // name.
    EXPECT_EQ(sText(presets[0]->mDisplayName), "User:Mine");
}

// A preset file from the user's folders whose state the effect refuses (here lv2:appliesTo a collection) is passed
// over with one error line; the others are listed, a file without a state as before.
TEST(CAUAudioPluginTests, APresetFileWithAStateOfNoPluginIsSkippedWithOneLogLine)
{
    const char* const name = "Sonarium Tests: Events";
    const Host::CAudioComponent* events = sFindComponent(name);
    ASSERT_NE(events, nullptr);
    CFolderX folder(CFolderX(*CFolderX::getUserAudioPresetsFolder(), CString("Sonarium Tests")), CString("Events"));
    std::string path = sPathOf(folder);
    ASSERT_EQ(sRunProgram({"mkdir", "-p", path}), 0);
    // Turtle text left open after appliesTo; each file below adds its own object and the closing
    // dot.
    const std::string head = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "<urn:x> a pset:Preset ; lv2:appliesTo ";
    const Host::SAudioComponentDescription& description = events->getDescription();
    sWritePresetFile(path + "/a.aupreset",
                     sLV2ClassInfo(description, "Good", head + "<urn:sonarium-tests:events> .\n"));
    // Parentheses make the object a Turtle list, not the effect's URI itself, though the URI is
    // inside it.
    sWritePresetFile(path + "/b.aupreset",
                     sLV2ClassInfo(description, "Collection", head + "( <urn:sonarium-tests:events> ) .\n"));
    sWritePresetFile(path + "/c.aupreset", sPresetDictionary(description, "Stateless"));

    SLogRecorder log;
    CAUAudioPlugin plugin(*events, CString(name), CDictionaryX());
    TPtrArray<CPluginPreset*> presets = plugin.loadPresetsFromFilesystem();
    // The folder may hold the presets other tests saved.
    std::map<std::string, const CPluginPreset*> listed;
    // The map holds bare pointers from presets, which is declared first and so outlives it.
    for (const CPluginPreset* preset : presets)
        listed[sText(preset->mName)] = preset;
    EXPECT_EQ(listed.count("Collection"), 0u);
    EXPECT_EQ(listed.count("Stateless"), 1u);
    ASSERT_EQ(listed.count("Good"), 1u);
    // Exactly one error, and the next check ties it to the file with the list.
    ASSERT_EQ(log.getErrors().size(), 1u);
    EXPECT_EQ(log.countErrors("b.aupreset"), 1u);
    EXPECT_EQ(plugin.installSettings(listed["Good"]->mSettings), kNoError);
    // Removes just the files written here, as the folder may hold presets of other tests.
    for (const char* file : {"a", "b", "c"})
        std::remove((path + "/" + file + ".aupreset").c_str());
}

TEST(CAUAudioPluginTests, NamesWithSlashesAndDotsStayInsideThePresetsFolder)
{
    const Host::CAudioComponent* delay = sFindComponent("Acme/..: De/lay");
    ASSERT_NE(delay, nullptr);
    CAUAudioPlugin plugin(*delay, CString("Acme/..: De/lay"), CDictionaryX());
    ASSERT_EQ(sSavePreset(plugin, *delay, "a/b"), kNoError);

    std::string presets = sPathOf(*CFolderX::getUserAudioPresetsFolder());
    // Each slash becomes an underscore: "Acme/.." turns into "Acme_..", "De/lay" into "De_lay" and
    // "a/b" into "a_b", so every name stays one path component.
    std::string written = presets + "/Acme_../De_lay/a_b.aupreset";
    struct stat status;
    ASSERT_EQ(stat(written.c_str(), &status), 0) << written;
    // These are the places where folders would appear if a slash in a name were taken as a
    // separator or ".." as the parent folder.
    EXPECT_NE(stat((presets + "/De").c_str(), &status), 0);
    EXPECT_NE(stat((presets + "/Acme").c_str(), &status), 0);
    EXPECT_NE(stat((presets + "/../De").c_str(), &status), 0);
    TPtrArray<CPluginPreset*> listed = plugin.loadPresetsFromFilesystem();
    ASSERT_EQ(listed.getCount(), 1u);
    // The listed name comes from inside the file, so it still has its slash.
    EXPECT_EQ(sText(listed[0]->mName), "a/b");
}

TEST(CAUAudioPluginTests, ARenderSetUpFailureGoesToTheReportProcedureOrElseTheLog)
{
    // The bundle has no code: the unit cannot be initialised.
    const Host::CAudioComponent* delay = sFindComponent("Acme/..: De/lay");
    ASSERT_NE(delay, nullptr);
    CAUAudioPlugin plugin(*delay, CString("Acme/..: De/lay"), CDictionaryX());
    SDirectRun run(plugin, {0.5f});
    SLogRecorder log;
    SError error = kNoError;
    // Passing the error pointer keeps pull() from failing the test over an expected error.
    run.pull(&error);
    EXPECT_EQ(error, makeOSStatusError(Host::CAudioUnit::kFailedInitializationError));
    EXPECT_EQ(log.countErrors("initializing Audio Unit"), 1u);

    // Static, because the lambda captures nothing and could not reach a local variable.
    static std::string sReported;
    CAUAudioPlugin::sReportErrorProc = [](const CAUAudioPlugin::SErrorReport& report) {
        sReported = sText(report.mPlugin.getName()) + ": " + sText(report.mMessage);
    };
    // Forgets the first failure's line. The second pull tries the setup again, and its report must
    // go to the procedure and leave the log empty.
    log.clear();
    run.pull(&error);
    // Set back before the checks, so that no later test reports into this one.
    CAUAudioPlugin::sReportErrorProc = nullptr;
    EXPECT_EQ(sReported, "Acme/..: De/lay: initializing Audio Unit");
    EXPECT_TRUE(log.getErrors().empty());
    // Setup fails before any input is asked for, in both pulls.
    EXPECT_EQ(run.mPulls, 0u);
}

// Preset files are anyone's: empty, truncated, huge or random ones are skipped with one line each naming them, a
// line break in a name is listed as it is, and a folder that links back to itself ends the walk.
TEST(CAUAudioPluginTests, DamagedPresetFilesAreSkippedWithOneLineEachAndTheOthersListed)
{
    const Host::CAudioComponent* amp = sFindComponent(kAmpName);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    CFolderX folder(CFolderX(*CFolderX::getUserAudioPresetsFolder(), CString("Steve Harris")),
                    CString("Simple amplifier"));
    std::string path = sPathOf(folder) + "/Damaged";
    ASSERT_EQ(sRunProgram({"mkdir", "-p", path}), 0);
    Host::SAudioComponentDescription description = amp->getDescription();
    sWritePresetFile(path + "/good.aupreset", sPresetDictionary(description, "Good"));
    sWritePresetFile(path + "/line\nbreak.aupreset", sPresetDictionary(description, "Line"));
    // A name that is not UTF-8 cannot name the preset's file again: listed or passed over, never harmful.
    sWritePresetFile(path + "/odd \xff\xfe.aupreset", sPresetDictionary(description, "Odd"));
    std::ifstream goodFile(path + "/good.aupreset", std::ios::binary);
    // The bytes of a valid file, half of which make the truncated one.
    std::string whole((std::istreambuf_iterator<char>(goodFile)), std::istreambuf_iterator<char>());
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(10 * 1024 * 1024, '\0');
    for (char& byte : noise)
        byte = (char) random();
    const std::pair<const char*, std::string> damaged[] = {
            {"empty.aupreset", ""},
            {"truncated.aupreset", whole.substr(0, whole.size() / 2)},
            {"huge.aupreset", noise},
            {"random.aupreset", noise.substr(0, 4096)},
    };
    for (const auto& [name, bytes] : damaged)
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    // The link leads to the folder it lies in, so a walk that followed it without limit would go
    // through loop/loop/loop and on.
    ASSERT_EQ(::symlink(path.c_str(), (path + "/loop").c_str()), 0);

    SLogRecorder log;
    CAUAudioPlugin plugin(*amp, CString(kAmpName), CDictionaryX());
    ASSERT_EQ(plugin.open(), kNoError);
    CDictionaryX before = plugin.getSettings();
    // Empty settings would make the comparison at the end meaningless.
    ASSERT_NE(before.getCount(), 0U);
    TPtrArray<CPluginPreset*> presets = plugin.loadPresetsFromFilesystem();
    std::set<std::string> listed;
    for (const CPluginPreset* preset : presets)
        if (sText(preset->mDisplayName).rfind("User:Damaged:", 0) == 0)
            listed.insert(sText(preset->mName));
    // Both outcomes are allowed for this file, so it is taken out before comparing.
    listed.erase("Odd");
    EXPECT_EQ(listed, (std::set<std::string>{"Good", "Line"}));
    for (const auto& [name, bytes] : damaged)
        EXPECT_EQ(log.countMessages(std::string("Preset file ") + name), 1u) << name;
    // The lines counted above are messages but not errors.
    EXPECT_TRUE(log.getErrors().empty()) << ::testing::PrintToString(log.getErrors());
    // Reading preset files must leave the plug-in's own settings alone; the serialised forms are
    // compared.
    EXPECT_EQ(plugin.getSettings().getBinaryPropertyListData(), before.getBinaryPropertyListData());
    // remove_all deletes the link itself and does not follow it.
    std::filesystem::remove_all(path);
}

TEST(CAUAudioPluginTests, InstalledSettingsAreAnnouncedOnceStoredAndParametersReachTheRender)
{
    const Host::CAudioComponent* amp = sFindComponent(kAmpName);
    if (amp == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    CAUAudioPlugin plugin(*amp, CString(kAmpName), CDictionaryX());
    // The unit exists only from open() on.
    EXPECT_EQ(plugin.getAudioUnit(), nullptr);
    ASSERT_EQ(plugin.open(), kNoError);
    ASSERT_NE(plugin.getAudioUnit(), nullptr);

    // The gain each announcement saw.
    static std::vector<float> sAnnounced;
    // A static vector keeps its contents when the test is repeated in the same process.
    sAnnounced.clear();
    // Reads the gain from the unit at the moment of the call, which shows that the new value was
    // already in place when the change was announced.
    CAUAudioPlugin::sSettingsChangedProc = [](CAUAudioPlugin& changed) {
        float gain = 0.0f;
        EXPECT_EQ(changed.getAudioUnit()->getParameter(0, gain), 0);
        sAnnounced.push_back(gain);
    };
    TPtrArray<CPluginPreset*> presets = plugin.getFactoryPresets();
    ASSERT_EQ(presets.getCount(), 1u);
    EXPECT_EQ(plugin.installSettings(presets[0]->mSettings), kNoError);
    EXPECT_EQ(plugin.installSettings(sLV2AmpSettings(*amp, -6.0)), kNoError);
    SLogRecorder log;
    // A refused install must announce nothing, which is why just two gains are expected below.
    EXPECT_EQ(plugin.installSettings(CDictionaryX()), makeOSStatusError(-50));
    CAUAudioPlugin::sSettingsChangedProc = nullptr;
    EXPECT_EQ(sAnnounced, (std::vector<float>{6.0f, -6.0f}));

    // A value set on the unit is what the next block renders and what the settings keep.
    ASSERT_EQ(plugin.getAudioUnit()->setParameter(0, 6.0f), 0);
    SDirectRun run(plugin, {0.5f});
    EXPECT_NEAR(run.pull()[0], 0.99763f, 1e-5);
    // A second plug-in made from the retrieved settings shows that they include a value set
    // directly on the unit, not just installed ones.
    CAUAudioPlugin again(*amp, CString(kAmpName), plugin.retrieveSettings());
    SDirectRun runAgain(again, {0.5f});
    EXPECT_NEAR(runAgain.pull()[0], 0.99763f, 1e-5);
}
