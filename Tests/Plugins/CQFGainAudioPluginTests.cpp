#include "CQFGainAudioPlugin.h"

#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CMPUSupport.h"
#include "CPluginAudioMPU.h"
#include "../Media Processors/TestMPUs.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

namespace {

// Runs the plug-in over one block of the given channels and answers what came out.
std::vector<std::vector<Float32>> sProcess(CAudioPlugin& plugin, const std::vector<std::vector<Float32>>& channels)
{
    SMPUEvents events;
    auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats(channels)});
    auto* unit = new CPluginAudioMPU(&plugin);
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, 44100.0f, (UInt16) channels.size(), false);
    unit->setAudioTrackInFormat(0, format);
    unit->setAudioTrackOutFormat(0, format);
    unit->setAudioTrackInSource(0, source, 0);
    CTestCaptureSinkMPU sink("sink", events, (UInt32) channels.size());
    sink.setAudioTrackInSource(0, unit, 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);

    std::vector<std::vector<Float32>> result;
    for (UInt32 index = 0; index < channels.size(); index++)
        result.push_back(sink.getAllFloats(index));
    return result;
}

} // namespace

TEST(CQFGainAudioPluginTests, TheMasterGainMultipliesWithoutLimiting)
{
    CQFGainAudioPluginSettings settings;
    settings.mMasterInfo.mGain = 2.0f;
    CQFGainAudioPlugin plugin(settings);
    auto result = sProcess(plugin, {{0.75f, -0.25f}, {0.5f, 0.0f}});
    EXPECT_EQ(result[0], (std::vector<Float32>{1.5f, -0.5f}));
    EXPECT_EQ(result[1], (std::vector<Float32>{1.0f, 0.0f}));
}

TEST(CQFGainAudioPluginTests, ChannelGainsLeaveChannelsWithoutAnEntryUnchanged)
{
    CQFGainAudioPluginSettings settings;
    settings.mUseMasterGain = false;
    settings.mChannelInfos[0]->mGain = 0.5f;
    settings.mChannelInfos[1]->mGain = 3.0f;
    CQFGainAudioPlugin plugin(settings);
    auto result = sProcess(plugin, {{1.0f}, {1.0f}, {0.25f}});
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
    EXPECT_EQ(sProcess(plugin, {{0.125f, 0.25f}})[0], (std::vector<Float32>{0.125f, 0.25f}));
    plugin.setBypass(false);
    EXPECT_EQ(sProcess(plugin, {{0.125f}})[0], (std::vector<Float32>{0.5f}));
}

TEST(CQFGainAudioPluginTests, SettingsHaveTheirDefaultsAndRoundTrip)
{
    CQFGainAudioPluginSettings defaults;
    EXPECT_TRUE(defaults.mUseMasterGain);
    EXPECT_EQ(defaults.mMasterInfo.mGain, 1.0f);
    ASSERT_EQ(defaults.mChannelInfos.getCount(), 2u);
    EXPECT_EQ(defaults.mChannelInfos[1]->mGain, 1.0f);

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
        CPluginAudioMPU unit(&plugin);
        unit.logInstance(CMPU::kKindAudio, 0, 2);
    }
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    EXPECT_TRUE(SLogRecorder::getMessages().back().find("\t\tAudio Plugin: Gain") != std::string::npos);
    EXPECT_EQ(plugin.getName(), CString("Gain"));
}
