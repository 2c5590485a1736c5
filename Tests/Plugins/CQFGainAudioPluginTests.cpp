/*
 * Checks the gain effect's arithmetic, its settings and its use from two threads. The arithmetic
 * tests send one block through sProcessBlock and compare exact floats, using gains and samples
 * that are exact in binary. The settings tests go through dictionaries and a duplicate of the
 * plug-in. The last test pulls a stream on one thread while another replaces the settings, then
 * inspects the captured blocks after the pulling thread has ended.
 */
#include "CQFGainAudioPlugin.h"

#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CMPUSupport.h"
#include "CPluginAudioMPU.h"
#include "PluginTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

TEST(CQFGainAudioPluginTests, TheMasterGainMultipliesWithoutLimiting)
{
    CQFGainAudioPluginSettings settings;
    settings.mMasterInfo.mGain = 2.0f;
    CQFGainAudioPlugin plugin(settings);
    auto result = sProcessBlock(plugin, {{0.75f, -0.25f}, {0.5f, 0.0f}});
    // 0.75 * 2 gives 1.5, above full scale, and is passed on unclamped.
    EXPECT_EQ(result[0], (std::vector<Float32>{1.5f, -0.5f}));
    EXPECT_EQ(result[1], (std::vector<Float32>{1.0f, 0.0f}));
}

TEST(CQFGainAudioPluginTests, ChannelGainsLeaveChannelsWithoutAnEntryUnchanged)
{
    CQFGainAudioPluginSettings settings;
    // Without the master gain each channel takes the gain of its own entry. Default settings hold
    // two entries, so the third channel has none and keeps its 0.25.
    settings.mUseMasterGain = false;
    settings.mChannelInfos[0]->mGain = 0.5f;
    settings.mChannelInfos[1]->mGain = 3.0f;
    CQFGainAudioPlugin plugin(settings);
    auto result = sProcessBlock(plugin, {{1.0f}, {1.0f}, {0.25f}});
    EXPECT_EQ(result[0], (std::vector<Float32>{0.5f}));
    EXPECT_EQ(result[1], (std::vector<Float32>{3.0f}));
    EXPECT_EQ(result[2], (std::vector<Float32>{0.25f}));
}

TEST(CQFGainAudioPluginTests, ABypassedPluginPassesTheBlockUnchanged)
{
    CQFGainAudioPluginSettings settings;
    settings.mMasterInfo.mGain = 4.0f;
    CQFGainAudioPlugin plugin(settings);
    plugin.setBypass(true);
    EXPECT_EQ(sProcessBlock(plugin, {{0.125f, 0.25f}})[0], (std::vector<Float32>{0.125f, 0.25f}));
    // The bypass does not touch the settings: once it is lifted the gain of 4 applies again,
    // turning 0.125 into 0.5.
    plugin.setBypass(false);
    EXPECT_EQ(sProcessBlock(plugin, {{0.125f}})[0], (std::vector<Float32>{0.5f}));
}

TEST(CQFGainAudioPluginTests, SettingsHaveTheirDefaultsAndRoundTrip)
{
    CQFGainAudioPluginSettings defaults;
    EXPECT_TRUE(defaults.mUseMasterGain);
    EXPECT_EQ(defaults.mMasterInfo.mGain, 1.0f);
    ASSERT_EQ(defaults.mChannelInfos.getCount(), 2u);
    EXPECT_EQ(defaults.mChannelInfos[1]->mGain, 1.0f);

    // An empty dictionary is not the same as the default constructor: it gives no channel entries
    // instead of two, and the array's key stays absent when the settings are written out again.
    CQFGainAudioPluginSettings empty{CDictionaryX()};
    EXPECT_TRUE(empty.mUseMasterGain);
    EXPECT_EQ(empty.mChannelInfos.getCount(), 0u);
    EXPECT_FALSE(empty.getAsDictionary().containsKey(CString("channelArray")));

    CQFGainAudioPluginSettings settings;
    settings.mUseMasterGain = false;
    settings.mMasterInfo.mGain = 0.25f;
    settings.mChannelInfos[1]->mGain = 2.0f;
    CQFGainAudioPluginSettings back(settings.getAsDictionary());
    EXPECT_FALSE(back.mUseMasterGain);
    EXPECT_EQ(back.mMasterInfo.mGain, 0.25f);
    ASSERT_EQ(back.mChannelInfos.getCount(), 2u);
    EXPECT_EQ(back.mChannelInfos[1]->mGain, 2.0f);

    CQFGainAudioPlugin plugin(settings);
    // The caller owns the duplicate, which must carry the settings as well as the type.
    std::unique_ptr<CPlugin> copy(plugin.duplicate());
    CQFGainAudioPluginSettings copied(copy->getSettings());
    EXPECT_EQ(copied.mMasterInfo.mGain, 0.25f);
    EXPECT_EQ(copy->getFamilyID(), (OSType) 'QuFe');
    EXPECT_EQ(copy->getName(), CString("Gain"));
}

TEST(CQFGainAudioPluginTests, TheUnitLogsThePluginAndLeavesItAlive)
{
    SLogRecorder recorder;
    CQFGainAudioPlugin plugin{CQFGainAudioPluginSettings()};
    {
        // The inner scope destroys the unit before the plug-in. The plug-in lives on the stack and
        // is only borrowed, so the unit must not delete it; its name is read again afterwards.
        CPluginAudioMPU unit(&plugin);
        unit.logInstance(CMPU::kKindAudio, 0, 2);
    }
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    EXPECT_TRUE(SLogRecorder::getMessages().back().find("\t\tAudio Plugin: Gain") != std::string::npos);
    EXPECT_EQ(plugin.getName(), CString("Gain"));
}

// A preview processes on its reader thread while the settings window hands the plug-in one preset after another:
// every block is processed whole with one of the settings, never a mixture, and nothing races.
TEST(CQFGainAudioPluginThreadsTests, PresetsChosenDuringAPreviewGiveWholeBlocks)
{
    auto settingsOfGain = [](Float32 gain) {
        CQFGainAudioPluginSettings settings;
        settings.mMasterInfo.mGain = gain;
        return settings;
    };
    CQFGainAudioPlugin plugin(settingsOfGain(2.0f));
    // Every input sample is 1.0, so each output sample equals the gain applied to it.
    SPluginRun run(plugin, {std::vector<Float32>(441000, 1.0f)}, 1, false);
    run.mSource->mBlockFrames = 512;
    std::atomic<bool> done{false};
    std::thread puller([&] {
        while (run.pull() == kNoError) {}
        done = true;
    });
    // The loop makes at least 1000 changes and goes on until the puller is done, so settings keep
    // arriving for the whole stream.
    for (UInt32 choice = 0; (choice < 1000) || !done; choice++)
        plugin.setSettings(settingsOfGain((choice % 2) ? 2.0f : 3.0f));
    // The puller writes the sink's blocks, so they may be read only after the join.
    puller.join();
    for (const STestBlock& block : run.mSink.mBlocks) {
        // The block that reports the end of data carries no samples to check.
        if (block.mResult != kNoError)
            continue;
        std::vector<Float32> samples(block.mBuffers[0].mFrameCount);
        std::memcpy(samples.data(), block.mBuffers[0].mBytes.data(), samples.size() * sizeof(Float32));
        ASSERT_FALSE(samples.empty());
        EXPECT_TRUE((samples.front() == 2.0f) || (samples.front() == 3.0f)) << samples.front();
        // All samples must equal the first one: a change of gain inside a block would leave fewer
        // matches than frames.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), samples.front()), (std::ptrdiff_t) samples.size());
    }
}
