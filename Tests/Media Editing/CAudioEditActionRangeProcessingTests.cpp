/*
 * Runs the audio editor's range actions (gain, invert, swap, silence, plug-in, DC offset removal,
 * normalize) on a staged session and checks samples, undo states, event flags and sheets. One
 * table holds actions with the sox effects that should give the same samples, and another holds
 * the undo names, flags and scope of the start methods. The tests share an order: build the stage,
 * store preferences, select, queue the sheet answers, start the action, settle, then read frames.
 * Preferences and answers have to be in place before the start, since the action picks them up
 * while it runs. The remaining tests cover failure, cancelling, damaged preferences, and when the
 * peak is measured.
 */
#include "CAudioEditActionRangeProcessing.h"
#include "CAudioEditActionRangeProcessor.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "CClipboard.h"
#include "CData.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "SProcessingFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace ProcessingFixtures;

namespace {

// Preference names under which the actions look up their settings. The normalize tests also read
// the stored dictionary back under its name after a confirmed sheet, so the spelling here has to
// match that of the actions.
const SPref kApplyGainSettingsPref("applyGainSettings");
const SPref kNormalizeSettingsPref("normalizeSettings");
const SPref kRemoveDCOffsetSettingsPref("removeDCOffsetSettings");

// Stores a fresh dictionary under the preference, so keys from an earlier call do not survive.
// With key2 left null it holds the one float; normalize passes "method" as well, where 1 targets
// the peak and 2 the RMS.
void sSetPref(const SPref& pref, const char* key, Float32 value, const char* key2 = nullptr, UInt32 value2 = 0)
{
    CDictionary settings;
    settings.set(CString(key), value);
    if (key2 != nullptr)
        settings.set(CString(key2), value2);
    CPreferences::set(pref, settings);
}

// One row of the witness table: the channels selected over the witness range, what starts the action (with the
// preferences it reads), the sheets it is answered, and the sox effects that make the range.
struct SWitnessCase {
    // Shown by SCOPED_TRACE, so a failure inside the shared runner can be traced to its row.
    const char* mName;
    int mChannels;
    UInt16 mSelectedCount;
    // One bit per channel, lowest bit first: 2 selects channel 2, 3 selects channels 1 and 2, and
    // 4 selects channel 3. The count beside it is the number of bits set, and the two have to
    // agree.
    UInt64 mSelectedBitmap;
    std::function<void(CAudioEditSession&)> mStart;
    // Answers queued before the start, 0 to confirm and 1 to cancel. The runner expects as many
    // sheets as there are answers, so an empty list also states that the action must not ask.
    std::vector<UInt32> mAnswers;
    // Appended after sox's trim, so the effects see the range alone. For "norm" this matters: the
    // peak it scales from is that of the range and not of the whole content.
    std::vector<std::string> mEffects;
    // Allowed difference from sox per sample. It is 0.0 for the rows that scale by simple factors
    // or swap, and 1e-6 where an offset or a measured gain brings in rounding.
    double mTolerance;
};

// The gain is stored first because the action reads its preference; the sheet is then confirmed
// with that value by the row's answer.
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
    // Initialises mSaved from the registry entry before the body overwrites that entry. This
    // relies on mInfo being declared before mSaved, as members are initialised in declaration
    // order.
    explicit SDCOffsetDefaults(Float32 offset) : mInfo(sBuiltIn("DC Offset")), mSaved(mInfo.mDefaultSettings)
    {
        CQFDCOffsetAudioPluginSettings settings;
        settings.mMasterInfo.mOffset = offset;
        mInfo.mDefaultSettings = settings.getAsDictionary();
    }
    // Puts the saved defaults back when the test's scope ends, also after a failed ASSERT, so that
    // later tests find the registry unchanged.
    ~SDCOffsetDefaults() { mInfo.mDefaultSettings = mSaved; }

    // A reference into the registry and not a copy: writing through it is what makes the plug-in
    // start with the new offset.
    CAudioPluginInfo& mInfo;
    CDictionaryX mSaved;
};

std::vector<SWitnessCase> sWitnessCases()
{
    // In a remix effect each argument makes one output channel, and "v" gives the volume of its
    // input. So "1", "2v0.5" passes channel 1 through and halves channel 2, "2v-1" inverts it and
    // "2v0" silences it. Channels outside the selection are listed without a volume, which checks
    // that they stay as they were.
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
                 // The preference holds the offset to take away, so 0.1 here corresponds to a
                 // shift of -0.1 in sox. The DC Offset plug-in adds its offset, which is why its
                 // row further down uses +0.1.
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
    // sox decodes the source file independently of the session. The comparison with the stage's
    // frames below makes sure that both start from the same samples, otherwise a later mismatch
    // would say nothing about the action.
    std::vector<Float32> original = sSoxFloats(stage.mPath);
    // The "s" suffix makes sox count in samples instead of seconds, so its cut falls on the same
    // frames as the selection.
    std::vector<std::string> effects{"trim", std::to_string(kRangeStart) + "s", std::to_string(kRangeLength) + "s"};
    effects.insert(effects.end(), row.mEffects.begin(), row.mEffects.end());
    std::vector<Float32> witness = sSoxFloats(stage.mPath, effects);
    ASSERT_EQ(stage.frames(), original);

    // Selection and answers come before the start, and settle() before reading the result, because
    // the action is still running when its start method returns.
    stage.selectRange(row.mSelectedCount, row.mSelectedBitmap);
    stage.answer(row.mAnswers);
    row.mStart(*stage.mSession);
    stage.settle();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    // Only the actions with settings ask for them.
    EXPECT_EQ(stage.asked().size(), row.mAnswers.size());
    std::vector<Float32> processed = stage.frames();
    sExpectRange(processed, original, witness, stage.channels(), kRangeStart, kRangeLength, row.mTolerance);

    // Undo has to give back the exact original samples, and redo the exact processed ones. Both
    // comparisons are without tolerance, even for rows that allow one against sox.
    stage.mSession->undo(false);
    EXPECT_EQ(stage.frames(), original);
    stage.mSession->redo();
    EXPECT_EQ(stage.frames(), processed);
}

} // namespace

TEST(CAudioEditActionRangeProcessingTests, EachActionOnTheRangeGivesWhatSoxMakesOfItAndUndoesAndRedoes)
{
    // The plug-in rows ask their sheet, as with the program's interface.
    SInstalledInvertEditor editor;
    // An ASSERT that fails in the helper returns from the helper alone, so the remaining rows
    // still run.
    for (const SWitnessCase& row : sWitnessCases())
        sRunWitnessCase(row);
}

TEST(CAudioEditActionRangeProcessingTests, ThePluginDCOffsetWithItsRegistryDefaultsRunsWithoutASheet)
{
    // Has to exist before the start and outlive the run. No Invert editor is installed and no
    // answer is queued, so the plug-in takes its offset of 0.1 from these defaults.
    SDCOffsetDefaults defaults(0.1f);
    sRunWitnessCase({"plug-in DC Offset", 2, 2, 3,
                     [](CAudioEditSession& s) { s.startApplyPlugin(kBuiltInFamily, sBuiltInIndex("DC Offset"), true); },
                     {}, {"dcshift", "0.1"}, 1e-6});
}

namespace {

// Whether any sample of the channel differs within the frames.
bool sChanged(const std::vector<Float32>& ours, const std::vector<Float32>& original, UInt16 channels,
              UInt16 channel, UInt64 start, UInt64 end)
{
    // Samples are interleaved and the channel counts from zero: frame 10 of channel 1 in stereo is
    // index 10 * 2 + 1 = 21. The end is exclusive, and an empty span counts as unchanged.
    for (UInt64 frame = start; frame < end; frame++)
        if (ours[frame * channels + channel] != original[frame * channels + channel])
            return true;
    return false;
}

// One factory of the table: both variants' undo names, the flags of a confirmed run and whether it asks.
struct SFactoryCase {
    const char* mName;
    std::function<void(CAudioEditSession&, bool onSelection)> mStart;
    const char* mSelectionName;
    const char* mEntireName;
    // Compared as a whole and in order with the flags collected during the run. Swap expects an
    // empty list, since exchanging channels alters no levels.
    std::vector<std::string> mFlags;
    bool mAsks;
    // Inside the range the channels outside the selection change too (the plug-in and the gain of normalize
    // apply to all, swap exchanges both).
    bool mEveryChannel;
    // Make silence has one variant: the selection.
    bool mHasEntireVariant = true;
};

std::vector<SFactoryCase> sFactoryCases()
{
    // The lambdas pass the flag on to choose between the two variants. Make silence ignores it,
    // and its last field is false so that the loop skips the entire run, for which it has no undo
    // name.
    return {
            {"apply gain", [](CAudioEditSession& s, bool on) { s.startApplyGain(on); }, "Apply Gain",
             "Apply Gain To Entire Content", {"EAc1"}, true, false},
            {"apply plug-in", [](CAudioEditSession& s, bool on) {
                 s.startApplyPlugin(kBuiltInFamily, sBuiltInIndex("Invert"), on);
             }, "Apply Plugin", "Apply Plugin to Entire Content", {"EAc1"}, true, true},
            {"invert", [](CAudioEditSession& s, bool on) { s.startInvert(on); }, "Invert", "Invert Entire Content",
             {"EAc5"}, false, false},
            {"swap", [](CAudioEditSession& s, bool on) { s.startSwapChannels(on); }, "Swap Channels",
             "Swap Channels in Entire Content", {}, false, true},
            {"remove DC", [](CAudioEditSession& s, bool on) { s.startRemoveDCOffset(on); }, "Remove DC",
             "Remove DC from Entire Content", {"EAc1"}, true, false},
            {"normalize", [](CAudioEditSession& s, bool on) { s.startNormalize(on); }, "Normalize",
             "Normalize Entire Content", {"EAc1"}, true, true},
            {"make silence", [](CAudioEditSession& s, bool) { s.startMakeSilence(); }, "Make Silence", "",
             {"EAc1", "EAc2", "EAc5", "EAc6"}, false, false, false},
    };
}

// Values picked so that a confirmed run really alters samples. With normalize left at its default
// target, the measured peak, the gain would be 1.0 and the scope checks would find no change.
void sSetChangingPreferences()
{
    sSetPref(kApplyGainSettingsPref, "gain", 0.5f);
    sSetPref(kRemoveDCOffsetSettingsPref, "value", 0.1f);
    sSetPref(kNormalizeSettingsPref, "value", 0.9f, "method", 1);
}

} // namespace

TEST(CAudioEditActionRangeProcessingTests, EachFactoryNamesItsUndoStateStopsTheAnalysisAndPassesItsScope)
{
    SInstalledInvertEditor editor;
    for (const SFactoryCase& row : sFactoryCases()) {
        for (bool onSelection : {true, false}) {
            if (!onSelection && !row.mHasEntireVariant)
                continue;
            SCOPED_TRACE(std::string(row.mName) + (onSelection ? " on the selection" : " on everything"));
            SProcessingStage stage;
            std::vector<Float32> original = stage.frames();
            sSetChangingPreferences();
            // Both channels for the swap, which needs two; the second for the others.
            bool isSwap = std::string(row.mName) == "swap";
            stage.selectRange(isSwap ? 2 : 1, isSwap ? 3 : 2);
            // A running analysis that the factory stops measures nothing.
            stage.mSession->startPeakAndRMSAnalysis(true);
            if (row.mAsks)
                stage.answer({0});
            row.mStart(*stage.mSession, onSelection);
            // Checked before settle(), while the action is still in progress: the undo name is
            // already set at this point and depends on the variant asked for.
            EXPECT_TRUE(stage.mSession->hasRunningAction());
            EXPECT_TRUE(stage.mSession->isRunningActionUndoable());
            EXPECT_EQ(sName(stage.mSession->getUndoName()), onSelection ? row.mSelectionName : row.mEntireName);
            stage.settle();
            EXPECT_EQ(stage.flags(), row.mFlags);
            EXPECT_EQ(stage.asked().size(), row.mAsks ? 1u : 0u);
            std::vector<Float32> ours = stage.frames();
            UInt64 end = kRangeStart + kRangeLength;
            // Scope 1: the selected channel inside the range only; scope 2: every channel everywhere.
            EXPECT_EQ(sChanged(ours, original, 2, 0, 0, kRangeStart), !onSelection);
            // 441000 is the stage's length in frames. Channel 1 is selected in each row, so a
            // change behind the range can come from the entire variant alone, just as for channel
            // 0 in front of it.
            EXPECT_EQ(sChanged(ours, original, 2, 1, end, 441000), !onSelection);
            // Channel 0 is outside the selection except for swap. Inside the range it may change
            // when the action works across channels or when the entire content was asked for.
            EXPECT_EQ(sChanged(ours, original, 2, 0, kRangeStart, end), row.mEveryChannel || !onSelection);
            EXPECT_TRUE(sChanged(ours, original, 2, 1, kRangeStart, end));
        }
    }
}

TEST(CAudioEditActionRangeProcessingTests, EachFactoryStopsTheAnalysis)
{
    SInstalledInvertEditor editor;
    for (const SFactoryCase& row : sFactoryCases()) {
        // Ended without a change that measures the content again: the sheet cancelled, or an action that changes
        // no levels. Make silence changes them, and the analysis it restarts would hide the stop.
        if (!row.mAsks && (row.mFlags == std::vector<std::string>{"EAc1", "EAc2", "EAc5", "EAc6"}))
            continue;
        SCOPED_TRACE(row.mName);
        SProcessingStage stage;
        stage.selectRange(2, 3);
        stage.mSession->startPeakAndRMSAnalysis(true);
        // Answer 1 cancels the sheet, so the action ends without touching the content and does not
        // set off a new measurement. Invert and swap have no sheet and run to their end.
        if (row.mAsks)
            stage.answer({1});
        row.mStart(*stage.mSession, true);
        stage.settle();
        // A running analysis ends within these passes.
        Float32 peak = -1.0f;
        // -1.0 cannot be a peak, as peaks are absolute values, so it marks "nothing measured". The
        // wait is meant to run out: a peak arriving within it would show that the analysis went on
        // after the start.
        stage.mStage.pumpUntil([&] {
            stage.mSession->getPeakAndRMS(&peak, nullptr);
            return peak != -1.0f;
        }, 2000);
        EXPECT_EQ(peak, -1.0f);
    }
}

TEST(CAudioEditActionRangeProcessingTests, TheSelectionVariantWithoutASelectionWorksOnTheEntireContent)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    sSetChangingPreferences();
    // No range is selected here. The undo name stays that of the selection variant although the
    // whole content is halved, since the name follows the requested variant and not the resulting
    // scope.
    stage.answer({0});
    stage.mSession->startApplyGain(true);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Apply Gain");
    stage.settle();
    std::vector<Float32> ours = stage.frames();
    ASSERT_EQ(ours.size(), original.size());
    for (size_t index = 0; index < ours.size(); index++)
        ASSERT_EQ(ours[index], original[index] * 0.5f) << index;
}

TEST(CAudioEditActionRangeProcessingTests, NormalizeEntireContentDuringTheAnalysisMeasuresFirst)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    // Normalize starts while the analysis is under way, so no peak is known yet. No target is
    // stored either, which leaves the action to supply both.
    stage.mSession->startPeakAndRMSAnalysis(true);
    stage.answer({0});
    stage.mSession->startNormalize(false);
    stage.settle();
    // Measured by the action itself, the peak is offered as the target: the gain is 1.0.
    EXPECT_EQ(stage.frames(), original);
    Float32 peak = 0.0f;
    for (Float32 sample : original)
        peak = std::max(peak, std::abs(sample));
    // The confirmed sheet stores the target it offered. Finding the exact peak of the samples
    // there proves that the action measured them before it asked.
    EXPECT_EQ(CPreferences::getDictionary(kNormalizeSettingsPref, CString::mEmpty).getFloat32(CString("value"), 0.0f),
              peak);
}

namespace {

// Largest absolute sample over the interleaved channels, so one loud channel sets the result. An
// empty list gives 0.
Float32 sPeak(const std::vector<Float32>& samples)
{
    Float32 peak = 0.0f;
    for (Float32 sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// Sums in double, because adding many small squares in Float32 would lose digits and blur the 1e-5
// comparison. The list must not be empty, as the sum is divided by its size.
double sRMS(const std::vector<Float32>& samples)
{
    double sum = 0.0;
    for (Float32 sample : samples)
        sum += (double) sample * sample;
    return std::sqrt(sum / (double) samples.size());
}

} // namespace

TEST(CAudioEditActionRangeProcessingTests, SilenceOnEveryChannelIsOneSilencePieceOfTheRangesLength)
{
    SProcessingStage stage;
    UInt64 duration = stage.file().getDuration().getSampleCount();
    stage.selectRange(2, 3);
    stage.mSession->startMakeSilence();
    stage.settle();
    bool isSilence = false;
    const Float32* frames = nullptr;
    UInt64 count = 0;
    // The count tells how many samples can be had from the given position on. Being equal to the
    // range length, it shows one piece of silence that ends where the selection ended, not several
    // or a longer one.
    ASSERT_EQ(stage.file().getSamplePointer(kRangeStart, isSilence, frames, count), kNoError);
    EXPECT_TRUE(isSilence);
    EXPECT_EQ(count, kRangeLength);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), duration);
}

TEST(CAudioEditActionRangeProcessingTests, RemovingADCOffsetFromTheSecondChannelLeavesTheFirst)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    sSetPref(kRemoveDCOffsetSettingsPref, "value", 0.1f);
    stage.selectRange(1, 2);
    stage.answer({0});
    stage.mSession->startRemoveDCOffset(true);
    stage.settle();
    EXPECT_EQ(stage.asked(), (std::vector<std::string>{"AudioEditActionRemoveDCOffsetUI"}));
    std::vector<Float32> ours = stage.frames();
    // In stereo, even indices are the first channel and odd ones the second. The first has to
    // match exactly, while the second gets room for the rounding of the subtraction.
    for (UInt64 frame = kRangeStart; frame < kRangeStart + kRangeLength; frame++) {
        ASSERT_EQ(ours[frame * 2], original[frame * 2]);
        ASSERT_NEAR(ours[frame * 2 + 1], original[frame * 2 + 1] - 0.1f, 1e-7);
    }
}

TEST(CAudioEditActionRangeProcessingTests, NormalizingToTwiceTheKnownPeakDoublesEverySample)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    // Measuring first makes the peak known before the target is derived from it. The gain is
    // target / peak, so with a peak of 0.25 the target is 0.5 and the gain exactly 2, which allows
    // comparing without tolerance.
    stage.measure();
    Float32 peak = 0.0f;
    stage.mSession->getPeakAndRMS(&peak, nullptr);
    ASSERT_EQ(peak, sPeak(original));
    sSetPref(kNormalizeSettingsPref, "value", 2.0f * peak, "method", 1);
    stage.answer({0});
    stage.mSession->startNormalize(false);
    stage.settle();
    EXPECT_EQ(stage.asked(), (std::vector<std::string>{"AudioEditActionNormalizeUI"}));
    std::vector<Float32> ours = stage.frames();
    for (size_t index = 0; index < ours.size(); index++)
        ASSERT_EQ(ours[index], original[index] * 2.0f) << index;
}

TEST(CAudioEditActionRangeProcessingTests, NormalizingByRMSBringsTheRMSToTheTarget)
{
    SProcessingStage stage;
    // Method 2 takes the value as the RMS to reach. It is checked over both channels together,
    // with a tolerance because the gain comes from a square root.
    sSetPref(kNormalizeSettingsPref, "value", 0.1f, "method", 2);
    stage.answer({0});
    stage.mSession->startNormalize(false);
    stage.settle();
    EXPECT_NEAR(sRMS(stage.frames()), 0.1, 1e-5);
}

TEST(CAudioEditActionRangeProcessingTests, NormalizingSilenceByPeakOrRMSFailsAndChangesNothing)
{
    for (UInt32 method : {1u, 2u}) {
        SCOPED_TRACE(method);
        // The "0" gives content whose samples are all zero. No gain can lift that to 1.0,
        // whichever way the level is measured, so the action has to fail instead of dividing by
        // zero.
        SProcessingStage stage(2, {}, "0");
        std::vector<Float32> original = stage.frames();
        ASSERT_EQ(sPeak(original), 0.0f);
        sSetPref(kNormalizeSettingsPref, "value", 1.0f, "method", method);
        stage.selectRange(2, 3);
        stage.answer({0});
        stage.mSession->startNormalize(true);
        stage.settle();
        EXPECT_TRUE(stage.failed());
        EXPECT_EQ(stage.frames(), original);
        // A failed action must not leave an undo state behind, or the user could undo something
        // that did not happen.
        EXPECT_EQ(stage.mSession->getUndoName(), nullptr);
    }
}

TEST(CAudioEditActionRangeProcessingTests, AFailedSpliceAfterTheDeleteBringsTheContentAndUndoStateBack)
{
    SProcessingStage stage;
    sSetPref(kApplyGainSettingsPref, "gain", 0.5f);
    stage.answer({0});
    // A finished gain comes first so that there is an earlier undo state and changed content to
    // return to. Its events are cleared below, so they are not mixed up with those of the failing
    // action.
    stage.mSession->startApplyGain(false);
    stage.settle();
    std::vector<Float32> before = stage.frames();
    stage.mWindow->mEvents.clear();
    // The hook is static and would go on failing splices in later tests, so it is taken out right
    // after settling and before the checks.
    SAudioEditActionRangeProcessor::setSpliceHook([] { return makeError('Test', 1); });
    stage.selectRange(1, 2);
    stage.mSession->startInvert(true);
    stage.settle();
    SAudioEditActionRangeProcessor::setSpliceHook(nullptr);
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(stage.frames(), before);
    // The range is deleted before its replacement is spliced in, so a failure between the two
    // would leave the content short by the range length if the delete were not taken back.
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 441000u);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Apply Gain To Entire Content");
}

TEST(CAudioEditActionRangeProcessingTests, ACancelledSheetKeepsContentAndPreferenceAndDropsTheUndoState)
{
    struct SCase {
        const char* mName;
        std::function<void(CAudioEditSession&)> mStart;
        // A reference to one of the constants at the top, which outlive the test.
        const SPref& mPref;
    };
    const SCase cases[] = {
            {"gain", [](CAudioEditSession& s) { s.startApplyGain(true); }, kApplyGainSettingsPref},
            {"DC", [](CAudioEditSession& s) { s.startRemoveDCOffset(true); }, kRemoveDCOffsetSettingsPref},
            {"normalize", [](CAudioEditSession& s) { s.startNormalize(true); }, kNormalizeSettingsPref},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.mName);
        SProcessingStage stage;
        std::vector<Float32> original = stage.frames();
        stage.answer({1});
        row.mStart(*stage.mSession);
        stage.settle();
        EXPECT_TRUE(stage.failed());
        EXPECT_EQ(stage.frames(), original);
        EXPECT_EQ(stage.mSession->getUndoName(), nullptr);
        // No preference was stored beforehand, so a key found here would mean that the cancelled
        // sheet saved its values.
        EXPECT_EQ(CPreferences::getDictionary(row.mPref, CString::mEmpty).getKeyCount(), 0u);
    }
}

TEST(CAudioEditActionRangeProcessingTests, HeadlessTheSheetsAreCancelled)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    // Without an interface nobody can answer, and the action has to end as if cancelled instead of
    // waiting. The stage's own interface is put back before the checks so that it is in place for
    // whatever runs next.
    CAudioEditActionUI::setInterface(nullptr);
    stage.mSession->startNormalize(true);
    stage.settle();
    CAudioEditActionUI::setInterface(&stage.mUI);
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(stage.frames(), original);
}

TEST(CAudioEditActionRangeProcessingTests, TheConfirmedSettingsAreStoredAndAWrongTypeReadsAsTheDefault)
{
    SProcessingStage stage;
    CDictionary damaged;
    // Strings where numbers are expected. Each key has to fall back to its own default, the
    // measured peak and method 1, and the confirmed run then replaces the damaged values.
    damaged.set(CString("value"), CString("loud"));
    damaged.set(CString("method"), CString("peak"));
    CPreferences::set(kNormalizeSettingsPref, damaged);
    std::vector<Float32> original = stage.frames();
    stage.answer({0});
    stage.mSession->startNormalize(false);
    stage.settle();
    // The target defaults to the measured peak, by peak: nothing changes, and the values are stored.
    EXPECT_EQ(stage.frames(), original);
    CDictionary stored = CPreferences::getDictionary(kNormalizeSettingsPref, CString::mEmpty);
    EXPECT_EQ(stored.getFloat32(CString("value"), 0.0f), sPeak(original));
    EXPECT_EQ(stored.getUInt32(CString("method"), 0), 1u);
}

TEST(CAudioEditActionRangeProcessingTests, AFullScaleClipPastedInPlaceIsMeasuredBeforeNormalizing)
{
    SProcessingStage stage(2, {}, "0.1");
    stage.measure();
    std::vector<Float32> clip(1000, 1.0f);
    {
        CDictionaryX info;
        info.setFloat32(CString("sampleRate"), 44100.0f);
        info.setUInt16(CString("channelCount"), 1);
        info.setUInt64(CString("channelBitmap"), 1);
        std::vector<UInt32> words(clip.size());
        std::memcpy(words.data(), clip.data(), clip.size() * 4);
        // The clipboard data holds big-endian floats, so the bytes of each word are swapped on the
        // little-endian host: 1.0f, 0x3F800000, is laid out as 3F 80 00 00. The memcpy gives
        // access to the bits without converting the values.
        for (UInt32& word : words)
            word = __builtin_bswap32(word);
        info.setData(CString("samples"), CData(words.data(), (UInt32) (words.size() * 4)));
        ASSERT_EQ(CClipboard::putDataOnClipboard(info.getBinaryPropertyListData(),
                                                 CAudioEditAction::mEditInfoTypeIdentifier,
                                                 CClipboard::mClipboardName), kNoError);
    }
    // Selects 1000 samples from sample 1000 on in the first channel, matching the clip in length
    // and channel.
    stage.mSession->setSelection(stage.samples(1000), stage.samples(1000), 1, 1);
    stage.mSession->startPaste();
    stage.settle();
    ASSERT_FALSE(stage.flags().empty());
    EXPECT_EQ(stage.flags()[0], "EAc1");
    stage.mWindow->mEvents.clear();
    // The peak from before the paste no longer holds. If it were 0.1 and still used, a target of
    // 1.0 would give a gain of 10 and drive the pasted samples from 1.0 to 10. Measured anew, the
    // peak is 1.0 and so is the gain.
    stage.measure();
    sSetPref(kNormalizeSettingsPref, "value", 1.0f, "method", 1);
    stage.answer({0});
    stage.mSession->startNormalize(false);
    stage.settle();
    EXPECT_LE(sPeak(stage.frames()), 1.0f);
    EXPECT_EQ(sPeak(stage.frames()), 1.0f);
}
