/*
 * Feeds short streams of known samples through the built-in effects and compares the captured
 * output sample by sample, along with the lengths of the delivered blocks. Most tests build a
 * plug-in from a settings record, wrap it in an SPluginRun, pull to the end and read the result
 * from the run's sink. Reversal and the broken preconditions call processAudioData directly
 * instead. Editor and settings-changed procedures are static slots shared by the whole process, so
 * the test that fills them also empties them.
 */
#include "CArrayX.h"
#include "CAudioPluginRegistry.h"
#include "CNumber.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFInsertSilenceAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFReverseAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"
#include "FatalPathExpectations.h"
#include "PluginRegistryTestSupport.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// Sample index holds (index + 1) / 65536, so no frame is 0 and each value tells its position:
// frame 999 holds 1000 / 65536. A 0 in the output is therefore inserted silence. The division is
// by a power of two, which keeps the values exact for the equality checks.
std::vector<Float32> sRamp(UInt32 count)
{
    std::vector<Float32> samples(count);
    for (UInt32 index = 0; index < count; index++)
        samples[index] = (Float32) (index + 1) / 65536.0f;
    return samples;
}

CQFInsertSilenceAudioPluginSettings sInsertion(UInt32 options, UInt64 startFrames = 0)
{
    // The duration keeps its default, which shows up in the tests below as 88200 frames, two
    // seconds at 44100 Hz.
    CQFInsertSilenceAudioPluginSettings settings;
    settings.mOptions = options;
    settings.mStart = CMPUSupport::makeSamples(startFrames, 44100.0f);
    return settings;
}

} // namespace

TEST(CQFBuiltInAudioPluginsTests, TheFamilyListsTheSevenBuiltInsInOrder)
{
    // What the child prints comes back as one string, so a single comparison covers the names,
    // their order and their number.
    std::string output = sInRegistryChild([] {
        for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies())
            if (family->mFamilyType == 'QuFe') {
                printf("%s:", family->mName.getCString().getBytes());
                family->mInitProc();
                for (CAudioPluginInfo* info : family->mPlugins) {
                    CAudioPlugin* plugin = info->mFactoryProc(info->mName, CDictionaryX());
                    // An exclamation mark after a name marks a plug-in that reports another name
                    // than its list entry or fails its validation procedure, so the comparison
                    // also shows which one it was.
                    printf("%s%s,", info->mName.getCString().getBytes(),
                           (plugin->getName().equals(info->mName, 0) && info->mValidationProc(info->mName)) ? "" :
                                                                                                           "!");
                    delete plugin;
                }
            }
    });
    EXPECT_EQ(output, "Quillfen:DC Offset,Gain,Insert Silence,Invert,Swap Channels,Trim,Watermark,");
}

TEST(CQFBuiltInAudioPluginsTests, DCOffsetAddsAndHoldsTwoChannelsWhenGivenNone)
{
    // An empty dictionary still yields two channel entries, each with an offset of 0.
    CQFDCOffsetAudioPlugin plugin{CDictionaryX()};
    CArrayX offsets = plugin.retrieveSettings().getArray(CString("channelArray"));
    ASSERT_EQ(offsets.getCount(), 2u);
    EXPECT_EQ(offsets.getNumberAtIndex(1).getFloat32(), 0.0f);

    CQFDCOffsetAudioPluginSettings settings;
    settings.mMasterInfo.mOffset = 0.25f;
    plugin.setSettings(settings);
    SPluginRun run(plugin, {{0.5f, -0.5f}, {1.0f, 0.0f}}, 2, false);
    // The end-of-data error is the normal end of a run; any other result means that the stream
    // broke off early.
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    EXPECT_EQ(run.mSink.getAllFloats(0), (std::vector<Float32>{0.75f, -0.25f}));
    // 1.0 + 0.25 gives 1.25: the sum may pass full scale without being clamped.
    EXPECT_EQ(run.mSink.getAllFloats(1), (std::vector<Float32>{1.25f, 0.25f}));
}

TEST(CQFBuiltInAudioPluginsTests, InvertFlipsTheSignOfTheChosenChannelsOnly)
{
    CQFInvertAudioPluginSettings settings;
    // The bitmap has one bit for each channel, the lowest for channel 0. The value 2 sets only bit
    // 1, so the second channel is inverted and the first must come through unchanged.
    settings.mChannelBitmap = 2;
    CQFInvertAudioPlugin plugin(settings);
    SPluginRun run(plugin, {{0.5f, 0.0f}, {0.5f, 0.0f}}, 2, false);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    EXPECT_EQ(run.mSink.getAllFloats(0), (std::vector<Float32>{0.5f, 0.0f}));
    std::vector<Float32> inverted = run.mSink.getAllFloats(1);
    EXPECT_EQ(inverted[0], -0.5f);
    // 0.0 and -0.0 compare equal, so only the sign bit can show that a zero sample was negated
    // too.
    EXPECT_TRUE(std::signbit(inverted[1]));
    EXPECT_FALSE(std::signbit(run.mSink.getAllFloats(0)[1]));
}

TEST(CQFBuiltInAudioPluginsTests, SwapChannelsExchangesOnlyExistingDifferentChannels)
{
    struct SCase {
        UInt16 mFirst, mSecond;
        std::vector<Float32> mExpected0;
    };
    // With inputs 1.0 and 2.0, channel 0 reads 2.0 only after a real exchange. Channel 5 does not
    // exist in a two-channel stream, and a channel paired with itself has nothing to exchange, so
    // both leave 1.0.
    for (const SCase& entry : std::vector<SCase>{{0, 1, {2.0f}}, {0, 5, {1.0f}}, {1, 1, {1.0f}}}) {
        CQFSwapChannelsAudioPluginSettings settings;
        settings.mChannel1 = entry.mFirst;
        settings.mChannel2 = entry.mSecond;
        CQFSwapChannelsAudioPlugin plugin(settings);
        SPluginRun run(plugin, {{1.0f}, {2.0f}}, 2, false);
        EXPECT_EQ(run.runToEnd(), kEndOfDataError);
        EXPECT_EQ(run.mSink.getAllFloats(0), entry.mExpected0) << entry.mFirst << " " << entry.mSecond;
    }
}

TEST(CQFBuiltInAudioPluginsTests, ReverseTurnsEachBufferAroundInPlace)
{
    CQFReverseAudioPlugin plugin;
    CAudioDataArray buffers(2, 64);
    for (UInt32 index = 0; index < 2; index++) {
        auto* samples = static_cast<Float32*>(buffers.getAudioData(index)->getBytes());
        for (UInt32 frame = 0; frame < 3; frame++)
            samples[frame] = (Float32) (index * 10 + frame);
        // The frame count bounds the reversal: only the three frames written are turned around, so
        // channel 1 goes from 10, 11, 12 to 12, 11, 10.
        buffers.getAudioData(index)->setFrameCount(3);
    }
    CAudioTrackMediaInfo format(nullptr);
    SMPUReadInfo info;
    // This callback would report an error if it were called, so kNoError from the plug-in shows
    // that it works on the buffers as they were handed in.
    auto noRead = [](void*, CAudioDataArray&, const SMPUReadRequest&, SMPUReadInfo&) { return kParameterError; };
    EXPECT_EQ(plugin.processAudioData(format, format, buffers, SMPUReadRequest::getDefault(), info, noRead, nullptr),
              kNoError);
    auto* second = static_cast<Float32*>(buffers.getAudioData(1)->getBytes());
    EXPECT_EQ(std::vector<Float32>(second, second + 3), (std::vector<Float32>{12.0f, 11.0f, 10.0f}));
    EXPECT_FALSE(plugin.isAvailable());
}

TEST(CQFBuiltInAudioPluginsTests, InsertSilenceAtTheBeginningComesInFullBlocksFirst)
{
    CQFInsertSilenceAudioPlugin plugin(sInsertion(1));
    SPluginRun run(plugin, {sRamp(5000)}, 1, true);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    std::vector<Float32> output = run.mSink.getAllFloats(0);
    ASSERT_EQ(output.size(), 88200u + 5000u);
    EXPECT_EQ(std::vector<Float32>(output.begin(), output.begin() + 88200), std::vector<Float32>(88200, 0.0f));
    // The first source sample follows the last silent frame directly, so no source audio is lost
    // to the insertion.
    EXPECT_EQ(output[88200], 1.0f / 65536.0f);
    EXPECT_EQ(run.getBlockFrames().front(), 4096u);
    EXPECT_EQ(run.mDeliveredWords[0], 4096u);
}

TEST(CQFBuiltInAudioPluginsTests, InsertSilenceAtAStartSplitsTheBlock)
{
    CQFInsertSilenceAudioPlugin plugin(sInsertion(2, 1000));
    SPluginRun run(plugin, {sRamp(8192)}, 1, true);
    // Blocks of 4096 frames put the start, frame 1000, inside the first one. It has to come out as
    // 1000 frames, then the silence, then the remaining 3096, before the second block passes
    // whole.
    run.mSource->mBlockFrames = 4096;
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    std::vector<UInt32> frames = run.getBlockFrames();
    // The sum below runs from the second block up to the last two, a range that is valid only with
    // three blocks or more.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], 1000u);
    EXPECT_EQ(std::accumulate(frames.begin() + 1, frames.end() - 2, 0u), 88200u);
    EXPECT_EQ(frames[frames.size() - 2], 3096u);
    EXPECT_EQ(frames.back(), 4096u);
    std::vector<Float32> output = run.mSink.getAllFloats(0);
    EXPECT_EQ(output[999], 1000.0f / 65536.0f);
    EXPECT_EQ(output[1000], 0.0f);
    EXPECT_EQ(output[1000 + 88200], 1001.0f / 65536.0f);
}

TEST(CQFBuiltInAudioPluginsTests, InsertSilenceAtTheEndFollowsOneEmptyBlock)
{
    CQFInsertSilenceAudioPlugin plugin(sInsertion(3));
    SPluginRun run(plugin, {sRamp(100)}, 1, true);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    std::vector<UInt32> frames = run.getBlockFrames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], 100u);
    // The silence does not start in the block after the audio: one block without frames comes
    // between them, so a consumer must accept an empty block before the end.
    EXPECT_EQ(frames[1], 0u);
    EXPECT_EQ(std::accumulate(frames.begin() + 2, frames.end(), 0u), 88200u);
}

TEST(CQFBuiltInAudioPluginsTests, ABypassedInsertSilenceKeepsItsPlace)
{
    CQFInsertSilenceAudioPlugin plugin(sInsertion(1));
    SPluginRun run(plugin, {sRamp(100)}, 1, true);
    ASSERT_EQ(run.pull(), kNoError);
    // The first pull has begun the silence. While bypassed, the plug-in hands on the 100 source
    // frames, and afterwards the silence goes on where it stopped. Starting it afresh would make
    // the total larger than 88200 + 100.
    plugin.setBypass(true);
    ASSERT_EQ(run.pull(), kNoError);
    EXPECT_EQ(run.getBlockFrames()[1], 100u);
    plugin.setBypass(false);
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    EXPECT_EQ(run.mSink.getAllFloats(0).size(), 88200u + 100u);
}

TEST(CQFBuiltInAudioPluginsTests, TheEditorSlotsAreCalledOnlyWhenFilled)
{
    CQFInvertAudioPlugin plugin{CQFInvertAudioPluginSettings()};
    SPluginUIInfo info;
    EXPECT_EQ(plugin.openEditor(info), kNoError);
    // A static counter can be used by lambdas without captures, which is what converts to a plain
    // procedure pointer.
    static int sCalls = 0;
    CQFInvertAudioPlugin::sSettingsChangedProc = [](CQFInvertAudioPlugin&) { sCalls++; };
    CQFDCOffsetAudioPlugin offset{CDictionaryX()};
    // Availability follows the editor slot: the same object answers differently once the procedure
    // is installed.
    EXPECT_FALSE(offset.isAvailable());
    CQFDCOffsetAudioPlugin::sOpenEditorProc = [](SPluginUIInfo&, CQFDCOffsetAudioPlugin&) { sCalls += 10; };
    EXPECT_TRUE(offset.isAvailable());
    EXPECT_EQ(offset.openEditor(info), kNoError);
    plugin.installSettings(CDictionaryX());
    // The slots outlive this test, so they are emptied before the check below.
    CQFInvertAudioPlugin::sSettingsChangedProc = nullptr;
    CQFDCOffsetAudioPlugin::sOpenEditorProc = nullptr;
    // Opening the editor adds 10 and installing settings adds 1, so 11 means exactly one call of
    // each.
    EXPECT_EQ(sCalls, 11);
}

TEST(CQFBuiltInAudioPluginsTests, BrokenPreconditionsTakeTheFatalPath)
{
    CQFInvertAudioPlugin plugin{CQFInvertAudioPluginSettings()};
    CAudioDataArray buffers(1, 64);
    CAudioTrackMediaInfo mono(nullptr), stereo(nullptr);
    CMPUSupport::setAudioFormat(mono, 'fPCM', 32, 44100.0f, 1, false);
    CMPUSupport::setAudioFormat(stereo, 'fPCM', 32, 44100.0f, 2, false);
    SMPUReadInfo info;
    auto read = [](void*, CAudioDataArray&, const SMPUReadRequest&, SMPUReadInfo&) { return kNoError; };
    // Each call breaks one condition alone: this one has matching formats but no read procedure,
    // the next has a procedure but goes from one channel to two.
    EXPECT_FATAL_IN(plugin.processAudioData(mono, mono, buffers, SMPUReadRequest::getDefault(), info, nullptr,
                                            nullptr), "readAndProcessAudioData");
    EXPECT_FATAL_IN(plugin.processAudioData(mono, stereo, buffers, SMPUReadRequest::getDefault(), info, read,
                                            nullptr), "readAndProcessAudioData");
}
