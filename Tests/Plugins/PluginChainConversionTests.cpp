// Conversions of whole files through the processor with built-in plug-ins (and the tests' VST gain effect) in the
// chain, each checked against what sox makes of the same file.

#include "CMediaAssetProcessor.h"

#include "CArrayX.h"
#include "CBundle.h"
#include "CNumber.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CNotFoundAudioPlugin.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInsertSilenceAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"
#include "CQFMetadataRegistry.h"
#include "CQFTrimAudioPlugin.h"
#include "CVSTAudioPlugin.h"
#include "SJobHarness.h"
#include "../Media Processors/SProcessorJob.h"
#include "VSTTestPaths.h"
#include "../Media Processors/SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

using namespace JobHarness;

namespace {

using namespace ProcessorJob;

// The largest difference, or -1 when the lengths differ.
int sLargestDifference(const std::vector<SInt16>& left, const std::vector<SInt16>& right)
{
    // The -1 also passes a check for "at most 1", so a caller must test the lower bound as well.
    if (left.size() != right.size())
        return -1;
    int largest = 0;
    // The subtraction is done in int, as two 16-bit samples can lie up to 65535 apart. Two empty
    // lists give 0, the same as a perfect match.
    for (size_t index = 0; index < left.size(); index++)
        largest = std::max(largest, std::abs((int) left[index] - (int) right[index]));
    return largest;
}

// Converts a 6 s stereo tone (different in each channel) to 16-bit WAVE through the plug-ins.
struct SChainConversion : SJob {
    SChainConversion()
    {
        // The output has the same rate, depth and channel count as the input, so nothing but the
        // chain should change the samples.
        mSettings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 2, 44100.0f});
        mSettings.mDitheringOption = 0;
        // sox keeps no tails; a DC offset would never fall silent.
        mSettings.mExtendAudioForTails = false;
        // At half volume the loudest case, a gain of 1.5, peaks at 0.75, and an offset of 0.1 at
        // 0.6, so no case clips.
        addWave("in.wav", {"-r", "44100", "-b", "16", "-c", "2"}, {"synth", "6", "sine", "440", "sine", "660", "vol",
                                                                   "0.5"});
    }

    // sox takes its effects after the output file's name. With -D it adds no dither, which keeps
    // the result repeatable. Each call overwrites ref.wav. A failure is only noted by EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    std::vector<SInt16> reference(const std::vector<std::string>& effects)
    {
        std::vector<std::string> arguments{"sox", "-D", mLibrary.getPath("in.wav"), mLibrary.getPath("ref.wav")};
        arguments.insert(arguments.end(), effects.begin(), effects.end());
        EXPECT_EQ(sRunProgram(arguments), 0);
        return sReadSamples(mLibrary.getPath("ref.wav"));
    }
    std::vector<SInt16> output() const { return sReadSamples(outputPath("in.wav")); }
};

} // namespace

// The one step allowed is for rounding to 16 bits, which the two programs may do differently.
TEST(PluginChainConversionTests, BuiltInChainsMatchSoxWithinOneStep)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";

    struct SCase {
        const char* mName;
        std::function<void(TPtrArray<CAudioPlugin*>&)> mChain;
        std::vector<std::string> mEffects;
    };
    const std::vector<SCase> cases = {
            {"gain and invert",
             [](TPtrArray<CAudioPlugin*>& chain) {
                 // Half the gain followed by an inversion equals a single factor of -0.5.
                 CQFGainAudioPluginSettings half;
                 half.mMasterInfo.mGain = 0.5f;
                 chain.add(new CQFGainAudioPlugin(half));
                 chain.add(new CQFInvertAudioPlugin(CQFInvertAudioPluginSettings()));
             },
             {"vol", "-0.5"}},
            {"dc offset",
             [](TPtrArray<CAudioPlugin*>& chain) {
                 CQFDCOffsetAudioPluginSettings offset;
                 offset.mMasterInfo.mOffset = 0.1f;
                 chain.add(new CQFDCOffsetAudioPlugin(offset));
             },
             {"dcshift", "0.1"}},
            {"swap",
             [](TPtrArray<CAudioPlugin*>& chain) {
                 chain.add(new CQFSwapChannelsAudioPlugin(CQFSwapChannelsAudioPluginSettings()));
             },
             {"swap"}},
            {"insert silence",
             [](TPtrArray<CAudioPlugin*>& chain) {
                 // The default settings must match two seconds of silence put before the tone: 6 s
                 // become 8 s.
                 chain.add(new CQFInsertSilenceAudioPlugin(CQFInsertSilenceAudioPluginSettings()));
             },
             {"pad", "2"}},
            {"fixed trim",
             [](TPtrArray<CAudioPlugin*>& chain) {
                 // The default settings must match cutting two seconds from each end: 2 s of the 6
                 // s remain.
                 chain.add(new CQFTrimAudioPlugin(CQFTrimAudioPluginSettings()));
             },
             {"trim", "2", "-2"}},
            {"VST gain",
             [](TPtrArray<CAudioPlugin*>& chain) {
                 // The plug-in keeps a pointer to this record and is used after the lambda has
                 // returned, so the record must be static.
                 static CVSTInfoRecord sRecord{
                         CString("Gain"), Host::CBundle::create(std::string(SONARIUM_VST_TEST_EFFECTS) + "/Gain.so")};
                 // x4 x 0.375.
                 CArrayX values;
                 values += CNumber(0.375f);
                 CDictionaryX settings;
                 settings.setArray(CString("currentSettings"), values);
                 chain.add(new CVSTAudioPlugin(&sRecord, sRecord.mBundle, settings));
             },
             {"vol", "1.5"}},
    };
    for (const SCase& entry : cases) {
        // Each case gets a fresh conversion, so its chain starts empty and no plug-in carries over
        // from the case before.
        SChainConversion conversion;
        entry.mChain(conversion.mSettings.mAudioPipeline.mArray);
        ASSERT_TRUE(conversion.run()) << entry.mName;
        std::vector<SInt16> output = conversion.output();
        // Two empty outputs would compare as equal, so the length is checked first. Even the
        // trimmed tone keeps 88200 frames, well above this bound.
        EXPECT_GT(output.size(), 44100u) << entry.mName;
        int difference = sLargestDifference(output, conversion.reference(entry.mEffects));
        EXPECT_GE(difference, 0) << entry.mName << ": lengths differ";
        EXPECT_LE(difference, 1) << entry.mName;
    }
}

TEST(PluginChainConversionTests, AnUninstalledPluginConvertsUnprocessedAndKeepsItsSettings)
{
    // Although the result is compared with the input and not with a sox rendering, sox is still
    // needed to make the tone.
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";

    SChainConversion conversion;
    CDictionaryX stored;
    stored.setString(CString("program"), CString("Hall"));
    // Stands in the chain for a plug-in that is not installed, holding its family, name and stored
    // settings.
    conversion.mSettings.mAudioPipeline.mArray.add(new CNotFoundAudioPlugin('VST ', CString("Gone"), stored));
    ASSERT_TRUE(conversion.run());
    // No tolerance here: a chain that does nothing must give back the input sample for sample.
    EXPECT_EQ(sLargestDifference(conversion.output(), sReadSamples(conversion.mLibrary.getPath("in.wav"))), 0);
    CDictionaryX written = conversion.mSettings.mAudioPipeline.getAsDictionary();
    // Writing, reading back and writing again covers both directions, so a setting lost while
    // loading would be missing from the second dictionary.
    CDictionaryX again = CAudioPluginPipeline(written).getAsDictionary();
    CDictionaryX plugin = again.getArray(CString("audioPipeline")).getDictionaryAtIndex(0);
    EXPECT_EQ(std::string(plugin.getDictionary(CString("pluginSettings")).getString(CString("program"),
                                                                                    CString::mEmpty)
                                  .getCString().getBytes()),
              "Hall");
}
