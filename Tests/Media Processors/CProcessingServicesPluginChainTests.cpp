#include "CProcessingServices.h"

#include "CAudioTrackMediaInfo.h"
#include "CExtendAudioForTailsSettings.h"
#include "CMPUSupport.h"
#include "CNotFoundAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "SPluginChainRun.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A gain plug-in that reports a tail.
class CTailingGainAudioPlugin : public CQFGainAudioPlugin {
public:
    explicit CTailingGainAudioPlugin(Float32 tailSeconds) :
        CQFGainAudioPlugin(CQFGainAudioPluginSettings()), mTail(tailSeconds)
    {
    }
    CTimeInfo getTailTime() const override { return CTimeInfo(mTail); }

private:
    Float32 mTail;
};

} // namespace

TEST(CProcessingServicesPluginChainTests, AnEmptyListWithoutExtensionMakesNothing)
{
    SChainRun chain(TPtrArray<CAudioPlugin*>(), false);
    EXPECT_EQ(chain.mResult, kNoError);
    EXPECT_EQ(chain.mHead, &chain.mSink);
    SMPUReadInfo info;
    EXPECT_EQ(chain.mSink.doAudioWork(info), kParameterError);
}

TEST(CProcessingServicesPluginChainTests, APluginThatCannotProcessIsSkipped)
{
    CQFGainAudioPluginSettings half;
    half.mMasterInfo.mGain = 0.5f;
    CQFGainAudioPlugin gain(half);
    CNotFoundAudioPlugin missing('VST ', CString("Gone"), CDictionaryX());
    CQFInvertAudioPlugin invert{CQFInvertAudioPluginSettings()};
    TPtrArray<CAudioPlugin*> plugins;
    plugins.add(&gain);
    plugins.add(&missing);
    plugins.add(&invert);
    SLogRecorder log;
    SChainRun chain(plugins, false);
    ASSERT_EQ(chain.mResult, kNoError);
    EXPECT_EQ(chain.run(), std::vector<Float32>(10000, -0.25f));
    chain.mSink.logPipeline();
    std::vector<std::string> units;
    for (const std::string& line : log.getMessages())
        if (line.find("Audio Plugin: ") != std::string::npos)
            units.push_back(line.substr(line.find("Audio Plugin: ")));
    EXPECT_EQ(units, (std::vector<std::string>{"Audio Plugin: Gain", "Audio Plugin: Invert"}));
}

TEST(CProcessingServicesPluginChainTests, ModeZeroExtendsByTheLongestTail)
{
    CTailingGainAudioPlugin shortTail(0.5f), longTail(1.0f);
    TPtrArray<CAudioPlugin*> plugins;
    plugins.add(&shortTail);
    plugins.add(&longTail);
    SChainRun chain(plugins, true);
    ASSERT_EQ(chain.mResult, kNoError);
    std::vector<Float32> output = chain.run();
    ASSERT_EQ(output.size(), 10000u + 44100u);
    EXPECT_EQ(output[9999], 0.5f);
    EXPECT_EQ(output[10000], 0.0f);
}

TEST(CProcessingServicesPluginChainTests, TheLogShowsHeadPluginAndTail)
{
    CQFGainAudioPlugin gain{CQFGainAudioPluginSettings()};
    TPtrArray<CAudioPlugin*> plugins;
    plugins.add(&gain);
    SLogRecorder log;
    SChainRun chain(plugins, true);
    ASSERT_EQ(chain.mResult, kNoError);
    chain.mSink.logPipeline();
    std::vector<std::string> lines;
    for (const std::string& line : log.getMessages())
        for (const char* unit : {"Auto Extender Head Audio MPU", "Audio Plugin: Gain", "Auto Extender Tail Audio MPU"})
            if (line.find(unit) != std::string::npos)
                lines.push_back(unit);
    EXPECT_EQ(lines, (std::vector<std::string>{"Auto Extender Head Audio MPU", "Audio Plugin: Gain",
                                               "Auto Extender Tail Audio MPU"}));
}
