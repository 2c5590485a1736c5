/*
 * Runs the auto region unit over made-up mono sound and checks the regions, fades, names and
 * result message it leaves behind. SAutoRegionRun holds the settings, the input and the two lists
 * that the unit writes to; a test sets it up, may add regions of its own, calls run() and then
 * reads the lists. Expected times are frame counts at 44100 Hz, worked out from half-second rolls
 * and one-second fades. The last two tests leave the unit aside and check how the settings go into
 * and out of dictionaries.
 */
#include "CAutoRegionOutputUnit.h"

#include "CAudioDataInputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CAutoRegionSettings.h"
#include "CData.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

namespace {

constexpr UInt32 kRate = 44100;

// Mono runs of (seconds, value).
std::vector<Float32> sRuns(const std::vector<std::pair<Float32, Float32>>& runs)
{
    std::vector<Float32> samples;
    // The cast cuts off any fraction of a frame, so run lengths should come out whole: 0.5 s gives
    // 22050 frames.
    for (const auto& [seconds, value] : runs)
        samples.insert(samples.end(), (size_t) (seconds * kRate), value);
    return samples;
}

const std::vector<Float32>& sTwoSounds()
{
    // Sound fills frames 44100 to 88199 and 176400 to 220499, the numbers behind the expected
    // times below.
    static const std::vector<Float32> sSamples = sRuns({{1, 0}, {1, 0.5f}, {2, 0}, {1, -0.5f}, {1, 0}});
    return sSamples;
}

// The unit gets pointers to the settings and the lists, so these have to outlive it. mUnit is
// declared last and is therefore destroyed first.
struct SAutoRegionRun {
    explicit SAutoRegionRun(const CAutoRegionSettings& settings, const std::vector<Float32>& samples = sTwoSounds(),
                            const CTimeInfo& offset = CTimeInfo()) :
        mSettings(settings), mData(samples.data(), (UInt32) (samples.size() * 4))
    {
        // Set on the member, which is a copy, so one settings object can serve several runs in a
        // test.
        mSettings.setSampleRate((Float32) kRate);
        CMPUSupport::setAudioFormat(mFormat, 'fPCM', 32, (Float32) kRate, 1, true);
        mUnit = std::make_unique<CAutoRegionOutputUnit>(&mSettings, &mRegions, &mFades, offset);
        mUnit->setAudioTrackInFormat(0, mFormat);
        mUnit->setAudioTrackInSource(0, new CAudioDataInputUnit(&mFormat, &mData), 0);
    }

    // Reaching the end of the input is the normal outcome and comes back as kEndOfDataError;
    // another code here means that the run broke off.
    void run() { EXPECT_EQ(sRunToEnd(*mUnit), kEndOfDataError); }

    // Pairs of start and duration in frames, not of start and end.
    std::vector<std::pair<UInt64, UInt64>> regionTimes() const
    {
        std::vector<std::pair<UInt64, UInt64>> times;
        for (const CRegion* region : mRegions)
            times.push_back({region->mStartTime.getSampleCount(), region->mDuration.getSampleCount()});
        return times;
    }

    std::vector<std::string> regionNames() const
    {
        std::vector<std::string> names;
        for (const CRegion* region : mRegions)
            names.push_back(region->mName.getCString().getBytes());
        return names;
    }

    CAutoRegionSettings mSettings;
    CAudioTrackMediaInfo mFormat{nullptr};
    CData mData;
    TPtrArray<CRegion*> mRegions{true};
    TPtrArray<CFade*> mFades{true};
    std::unique_ptr<CAutoRegionOutputUnit> mUnit;
};

CRegion* sNewRegion(const char* name, UInt64 start)
{
    auto* region = new CRegion;
    region->mName = CString(name);
    region->mStartTime = CMPUSupport::makeSamples(start, (Float32) kRate);
    region->mDuration = CMPUSupport::makeSamples(100, (Float32) kRate);
    return region;
}

}

TEST(CAutoRegionOutputUnitTests, TwoSoundsGiveTwoRegionsWithRollsAndFades)
{
    // The braces matter: with round brackets and this single argument the line would declare a
    // function, not an object.
    SAutoRegionRun run{CAutoRegionSettings()};
    run.run();
    using STimes = std::vector<std::pair<UInt64, UInt64>>;
    // The first sound starts at 44100; half a second of pre-roll gives 22050, and 0.5 + 1 + 0.5 s
    // make 88200 frames. The second sound starts at 176400, so its region starts at 154350.
    EXPECT_EQ(run.regionTimes(), (STimes{{22050, 88200}, {154350, 88200}}));
    EXPECT_EQ(run.regionNames(), (std::vector<std::string>{"Region 1", "Region 2"}));
    EXPECT_TRUE(run.mRegions[0]->mIncludeInExport);
    ASSERT_EQ(run.mFades.getCount(), 4u);
    struct SFadeCase {
        UInt32 mType;
        UInt64 mStart;
    };
    // Each region brings its fade-in, then its fade-out. A fade-in starts with the region and a
    // fade-out ends with it: 22050 + 88200 - 44100 = 66150.
    const SFadeCase fades[] = {{1, 22050}, {0x10001, 66150}, {1, 154350}, {0x10001, 198450}};
    for (UInt32 index = 0; index < 4; index++) {
        EXPECT_EQ(run.mFades[index]->mType, fades[index].mType) << index;
        EXPECT_EQ(run.mFades[index]->mStartTime.getSampleCount(), fades[index].mStart) << index;
        EXPECT_EQ(run.mFades[index]->mDuration.getSampleCount(), 44100u) << index;
        // The input has one channel, so just the lowest bit is set.
        EXPECT_EQ(run.mFades[index]->mChannelBitmap, 1u);
    }
    EXPECT_EQ(run.mUnit->getResultMessage(), CString("Auto Region generated 2 regions"));

    // Finished once: later work touches nothing.
    SMPUReadInfo audioInfo, videoInfo;
    EXPECT_EQ(run.mUnit->doWork(audioInfo, videoInfo), kEndOfDataError);
    EXPECT_EQ(run.mRegions.getCount(), 2u);
}

TEST(CAutoRegionOutputUnitTests, AShortGapKeepsOneRegion)
{
    // The gap of 22050 frames is shorter than the default minimum silence of one second, so the
    // sounds on both sides of it belong together.
    SAutoRegionRun run(CAutoRegionSettings(), sRuns({{1, 0}, {1, 0.5f}, {0.5f, 0}, {1, -0.5f}, {1, 0}}));
    run.run();
    EXPECT_EQ(run.mRegions.getCount(), 1u);
    EXPECT_EQ(run.mUnit->getResultMessage(), CString("Auto Region generated 1 region"));
}

TEST(CAutoRegionOutputUnitTests, SoundFromTheFirstFrameStartsTheRegionThere)
{
    SAutoRegionRun run(CAutoRegionSettings(), sRuns({{1, 0.5f}, {2, 0}}));
    run.run();
    ASSERT_EQ(run.mRegions.getCount(), 1u);
    // There is no room for a pre-roll, so the start stays at 0 and the length is the sound and the
    // post-roll, 44100 + 22050 = 66150.
    EXPECT_EQ(run.regionTimes()[0], (std::pair<UInt64, UInt64>(0, 66150)));
}

TEST(CAutoRegionOutputUnitTests, AllSilenceGivesNoRegion)
{
    // The last second is not zero: its 0.05 has to lie below the default threshold to count as
    // silence.
    SAutoRegionRun run(CAutoRegionSettings(), sRuns({{2, 0}, {1, 0.05f}}));
    run.run();
    EXPECT_TRUE(run.mRegions.isEmpty());
    EXPECT_TRUE(run.mFades.isEmpty());
    EXPECT_EQ(run.mUnit->getResultMessage(), CString("Auto Region generated 0 regions"));
}

TEST(CAutoRegionOutputUnitTests, WithoutAFadeInTheStartSnapsToTheNearestCrossing)
{
    CAutoRegionSettings settings;
    settings.mDoFadeIn = false;
    SAutoRegionRun run(settings);
    run.run();
    ASSERT_EQ(run.mRegions.getCount(), 2u);
    // The sound begins at 44100 after zeros, so the crossing is the frame before it. No pre-roll
    // is taken off, which would give a start near 22050.
    EXPECT_EQ(run.mRegions[0]->mStartTime.getSampleCount(), 44099u);
    // The fade-outs remain, one for each region.
    EXPECT_EQ(run.mFades.getCount(), 2u);
}

TEST(CAutoRegionOutputUnitTests, ANegativeSoundAboveTheThresholdCounts)
{
    // The sound stays below zero throughout, so comparing the signed value with the threshold
    // would find nothing.
    SAutoRegionRun run(CAutoRegionSettings(), sRuns({{1, 0}, {1, -0.2f}, {2, 0}}));
    run.run();
    EXPECT_EQ(run.mRegions.getCount(), 1u);
}

TEST(CAutoRegionOutputUnitTests, WithoutCreatingTheRegionsAreSortedAndRenamed)
{
    CAutoRegionSettings settings;
    settings.mCreateRegions = false;
    SAutoRegionRun run(settings);
    // Added latest first, so the names and the start of 100 checked below show that numbering
    // follows the sorted order.
    run.mRegions.add(sNewRegion("late", 5000)).add(sNewRegion("early", 100));
    run.run();
    EXPECT_EQ(run.regionNames(), (std::vector<std::string>{"Region 1", "Region 2"}));
    EXPECT_EQ(run.mRegions[0]->mStartTime.getSampleCount(), 100u);
    EXPECT_EQ(run.mUnit->getResultMessage(), CString("Auto Region updated 2 regions"));

    SAutoRegionRun single(settings);
    single.mRegions.add(sNewRegion("only", 7));
    single.run();
    EXPECT_EQ(single.mUnit->getResultMessage(), CString("Auto Region updated 1 region"));
}

TEST(CAutoRegionOutputUnitTests, NamesFromTheListRunOutIntoNumbers)
{
    CAutoRegionSettings settings;
    settings.mRegionNamingMethod = 0;
    settings.mRegionNamesArray.add(CString("Kick")).add(CString("Snare"));
    // Three sounds meet two names. The third region falls back to the prefix and a number, and
    // that number is its place among all regions, 3, not a count begun at 1.
    SAutoRegionRun run(settings, sRuns({{1, 0}, {1, 0.5f}, {2, 0}, {1, 0.5f}, {2, 0}, {1, 0.5f}, {1, 0}}));
    run.run();
    EXPECT_EQ(run.regionNames(), (std::vector<std::string>{"Kick", "Snare", "Region 3"}));
}

TEST(CAutoRegionOutputUnitTests, NamePartsFollowTheirTypes)
{
    CAutoRegionSettings settings;
    settings.mPrefixString = CString("Take ");
    settings.mContentType = 1;
    settings.mContentString = CString("x");
    // With these types a name is the prefix, the content string and the region's number: "Take " +
    // "x" + "1".
    settings.mSuffixType = 0;
    SAutoRegionRun run(settings);
    run.run();
    EXPECT_EQ(run.regionNames(), (std::vector<std::string>{"Take x1", "Take x2"}));
}

TEST(CAutoRegionOutputUnitTests, TheTimeOffsetMovesRegionsAndFades)
{
    SAutoRegionRun run(CAutoRegionSettings(), sTwoSounds(), CTimeInfo(2.0f));
    run.run();
    ASSERT_EQ(run.mRegions.getCount(), 2u);
    // Two seconds are 88200 frames, so the start moves from 22050 to 110250 while the duration
    // stays as it was.
    EXPECT_EQ(run.mRegions[0]->mStartTime.getSampleCount(), 22050u + 2 * kRate);
    EXPECT_EQ(run.mRegions[0]->mDuration.getSampleCount(), 88200u);
    EXPECT_EQ(run.mFades[1]->mStartTime.getSampleCount(), 66150u + 2 * kRate);
}

TEST(CAutoRegionOutputUnitTests, ReplacingEmptiesTheListFirstAndAFailingPullMovesNothing)
{
    SAutoRegionRun run{CAutoRegionSettings()};
    run.mRegions.add(sNewRegion("old", 3));
    run.run();
    EXPECT_EQ(run.regionNames(), (std::vector<std::string>{"Region 1", "Region 2"}));

    SMPUEvents events;
    constexpr SError kFailure = makeError('Test', 5);
    CAutoRegionSettings settings;
    TPtrArray<CRegion*> regions(true);
    TPtrArray<CFade*> fades(true);
    regions.add(sNewRegion("kept", 3));
    CAutoRegionOutputUnit unit(&settings, &regions, &fades, CTimeInfo());
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, (Float32) kRate, 1, true);
    unit.setAudioTrackInFormat(0, format);
    // Nine loud frames arrive before the failure, so a sound has already begun. The list must
    // still keep its region and get no fade, which means that emptying and filling have to wait
    // until the input has been read to its end.
    unit.setAudioTrackInSource(0, new CTestScriptedSourceMPU("source", events,
                                                             {STestBlock::sFloats({std::vector<Float32>(9, 0.5f)})},
                                                             kFailure), 0);
    EXPECT_EQ(sRunToEnd(unit), kFailure);
    EXPECT_EQ(regions.getCount(), 1u);
    EXPECT_TRUE(fades.isEmpty());
}

TEST(CAutoRegionSettingsTests, BothDictionaryFormsKeepAll21Keys)
{
    CAutoRegionSettings settings;
    // The assignments below cover the 21 keys: five switches, two fade types, three strings, five
    // durations, the threshold, three part types, the naming method and the name list. A new key
    // needs a line here and a higher count.
    settings.mCreateRegions = false;
    settings.mDisplayResults = false;
    settings.mDoFadeIn = false;
    settings.mDoFadeOut = false;
    settings.mReplaceRegions = false;
    settings.mFadeInType = 2;
    settings.mFadeOutType = 0x10002;
    settings.mContentString = CString("Café");
    settings.mPrefixString = CString("Take ");
    settings.mSuffixString = CString(" end");
    settings.mFadeInDur = CTimeInfo(0.25f);
    settings.mFadeOutDur = CTimeInfo(0.75f);
    settings.mMinSilenceDur = CTimeInfo(2.0f);
    settings.mPostRollDur = CTimeInfo(0.125f);
    // Made from frames where the other durations are made from seconds, so both kinds go through
    // the dictionaries.
    settings.mPreRollDur = CMPUSupport::makeSamples(4410, 44100.0f);
    settings.mThreshold = 0.25f;
    settings.mContentType = 1;
    settings.mPrefixType = 0;
    settings.mSuffixType = 7;
    settings.mRegionNamingMethod = 0;
    settings.mRegionNamesArray.add(CString("Kick")).add(CString("Snare"));
    // Shows that the comparison can tell two settings apart; without this the equalities below
    // would prove little.
    EXPECT_NE(settings, CAutoRegionSettings());

    CDictionaryX dictionaryX = settings.getAsDictionary();
    CDictionary dictionary = settings.getAsCDictionary();
    EXPECT_EQ(dictionaryX.getCount(), 21u);
    EXPECT_EQ(dictionary.getKeyCount(), 21u);
    EXPECT_EQ(CAutoRegionSettings(dictionaryX), settings);
    EXPECT_EQ(CAutoRegionSettings(dictionary), settings);
    // Reads one key by its name, since a round trip would also succeed with the same wrong name on
    // both sides.
    EXPECT_EQ(dictionaryX.getUInt32("suffixType", 0), 7u);
}

TEST(CAutoRegionSettingsTests, MissingKeysTakeTheDefaults)
{
    CAutoRegionSettings fromEmpty{CDictionaryX()};
    EXPECT_EQ(fromEmpty, CAutoRegionSettings());
    // Other tests here build on these two defaults, the one-second silence and the "Region "
    // prefix.
    EXPECT_EQ(fromEmpty.mMinSilenceDur.getSecondCount(), 1.0f);
    EXPECT_EQ(fromEmpty.mPrefixString, CString("Region "));
    EXPECT_EQ(CAutoRegionSettings{CDictionary()}, CAutoRegionSettings());
}
