#include "CAudioEditActionRangeProcessing.h"
#include "CAudioEditActionRangeProcessor.h"
#include "CAudioPluginRegistry.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "SProcessingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ProcessingFixtures;

namespace {

constexpr OSType kBuiltInFamily = 'QuFe';

const SPref kApplyGainSettingsPref("applyGainSettings");
const SPref kNormalizeSettingsPref("normalizeSettings");
const SPref kRemoveDCOffsetSettingsPref("removeDCOffsetSettings");

void sSetPref(const SPref& pref, const char* key, Float32 value, const char* key2 = nullptr, UInt32 value2 = 0)
{
    CDictionary settings;
    settings.set(CString(key), value);
    if (key2 != nullptr)
        settings.set(CString(key2), value2);
    CPreferences::set(pref, settings);
}

// The built-in family's plug-ins, listed once as the launch scan lists them.
CAudioPluginInfo& sBuiltIn(const char* name)
{
    for (CAudioPluginFamilyInfo* family : *CAudioPluginRegistry::getAudioPluginFamilies()) {
        if (family->mFamilyType != kBuiltInFamily)
            continue;
        if (family->mPlugins.isEmpty())
            family->mInitProc();
        for (CAudioPluginInfo* info : family->mPlugins)
            if (info->mName.equals(CString(name), 0))
                return *info;
    }
    ADD_FAILURE() << "no built-in plug-in " << name;
    static CAudioPluginInfo sNone(CString(), nullptr, nullptr);
    return sNone;
}

UInt32 sBuiltInIndex(const char* name)
{
    CAudioPluginInfo& wanted = sBuiltIn(name);
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginCount(kBuiltInFamily); index++) {
        CString found;
        CAudioPluginRegistry::getAudioPluginInfoAtIndex(kBuiltInFamily, index, &found, nullptr);
        if (found.equals(wanted.mName, 0))
            return index;
    }
    return 0;
}

// One row of the witness table: the channels selected over the witness range, what starts the action (with the
// preferences it reads), the sheets it is answered, and the sox effects that make the range.
struct SWitnessCase {
    const char* mName;
    int mChannels;
    UInt16 mSelectedCount;
    UInt64 mSelectedBitmap;
    std::function<void(CAudioEditSession&)> mStart;
    std::vector<UInt32> mAnswers;
    std::vector<std::string> mEffects;
    double mTolerance;
};

void sApplyGain(CAudioEditSession& session)
{
    sSetPref(kApplyGainSettingsPref, "gain", 0.5f);
    session.startApplyGain(true);
}

void sInvert(CAudioEditSession& session)
{
    session.startInvert(true);
}

void sMakeSilence(CAudioEditSession& session)
{
    session.startMakeSilence();
}

// The registry's default settings of the DC offset plug-in, for one test.
struct SDCOffsetDefaults {
    explicit SDCOffsetDefaults(Float32 offset) : mInfo(sBuiltIn("DC Offset")), mSaved(mInfo.mDefaultSettings)
    {
        CQFDCOffsetAudioPluginSettings settings;
        settings.mMasterInfo.mOffset = offset;
        mInfo.mDefaultSettings = settings.getAsDictionary();
    }
    ~SDCOffsetDefaults() { mInfo.mDefaultSettings = mSaved; }

    CAudioPluginInfo& mInfo;
    CDictionaryX mSaved;
};

std::vector<SWitnessCase> sWitnessCases()
{
    return {
            {"gain 0.5 on channel 2", 2, 1, 2, sApplyGain, {0}, {"remix", "1", "2v0.5"}, 0.0},
            {"invert channel 2", 2, 1, 2, sInvert, {}, {"remix", "1", "2v-1"}, 0.0},
            {"swap", 2, 2, 3, [](CAudioEditSession& s) { s.startSwapChannels(true); }, {}, {"swap"}, 0.0},
            {"silence on channel 2", 2, 1, 2, sMakeSilence, {}, {"remix", "1", "2v0"}, 0.0},
            {"silence on both", 2, 2, 3, sMakeSilence, {}, {"remix", "1v0", "2v0"}, 0.0},
            {"plug-in Invert", 2, 2, 3,
             [](CAudioEditSession& s) { s.startApplyPlugin(kBuiltInFamily, sBuiltInIndex("Invert"), true); }, {0},
             {"vol", "-1"}, 0.0},
            {"remove DC 0.1 from both", 2, 2, 3,
             [](CAudioEditSession& s) {
                 sSetPref(kRemoveDCOffsetSettingsPref, "value", 0.1f);
                 s.startRemoveDCOffset(true);
             },
             {0}, {"dcshift", "-0.1"}, 1e-6},
            {"normalize by peak to 1.0", 2, 2, 3,
             [](CAudioEditSession& s) {
                 sSetPref(kNormalizeSettingsPref, "value", 1.0f, "method", 1);
                 s.startNormalize(true);
             },
             {0}, {"norm"}, 1e-6},
            {"gain 0.5 on mono", 1, 1, 1, sApplyGain, {0}, {"remix", "1v0.5"}, 0.0},
            {"invert mono", 1, 1, 1, sInvert, {}, {"remix", "1v-1"}, 0.0},
            {"silence on mono", 1, 1, 1, sMakeSilence, {}, {"remix", "1v0"}, 0.0},
            {"gain 0.5 on channel 3 of 4", 4, 1, 4, sApplyGain, {0}, {"remix", "1", "2", "3v0.5", "4"}, 0.0},
            {"invert channel 3 of 4", 4, 1, 4, sInvert, {}, {"remix", "1", "2", "3v-1", "4"}, 0.0},
            {"silence on channel 3 of 4", 4, 1, 4, sMakeSilence, {}, {"remix", "1", "2", "3v0", "4"}, 0.0},
    };
}

// Runs the row's action on the witness range and checks our frames against sox's, then undo and redo.
void sRunWitnessCase(const SWitnessCase& row)
{
    SCOPED_TRACE(row.mName);
    SProcessingStage stage(row.mChannels);
    std::vector<Float32> original = sSoxFloats(stage.mPath);
    std::vector<std::string> effects{"trim", std::to_string(kRangeStart) + "s", std::to_string(kRangeLength) + "s"};
    effects.insert(effects.end(), row.mEffects.begin(), row.mEffects.end());
    std::vector<Float32> witness = sSoxFloats(stage.mPath, effects);
    ASSERT_EQ(stage.frames(), original);

    stage.selectRange(row.mSelectedCount, row.mSelectedBitmap);
    for (UInt32 answer : row.mAnswers)
        stage.mUI.script({answer});
    row.mStart(*stage.mSession);
    stage.settle();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    // Only the actions with settings ask for them.
    EXPECT_EQ(stage.asked().size(), row.mAnswers.size());
    std::vector<Float32> processed = stage.frames();
    sExpectRange(processed, original, witness, stage.channels(), kRangeStart, kRangeLength, row.mTolerance);

    stage.mSession->undo(false);
    EXPECT_EQ(stage.frames(), original);
    stage.mSession->redo();
    EXPECT_EQ(stage.frames(), processed);
}

} // namespace

TEST(CAudioEditActionRangeProcessingTests, EachActionOnTheRangeGivesWhatSoxMakesOfItAndUndoesAndRedoes)
{
    for (const SWitnessCase& row : sWitnessCases())
        sRunWitnessCase(row);
}

TEST(CAudioEditActionRangeProcessingTests, ThePluginDCOffsetWithItsRegistryDefaultsRunsWithoutASheet)
{
    SDCOffsetDefaults defaults(0.1f);
    sRunWitnessCase({"plug-in DC Offset", 2, 2, 3,
                     [](CAudioEditSession& s) { s.startApplyPlugin(kBuiltInFamily, sBuiltInIndex("DC Offset"), true); },
                     {}, {"dcshift", "0.1"}, 1e-6});
}
