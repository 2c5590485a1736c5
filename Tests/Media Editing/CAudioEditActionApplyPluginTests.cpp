/*
 * Runs the gain and plug-in actions of an edit session on a processing stage and compares its
 * frames before and after. A test scripts the answers to the sheets, starts an action, lets
 * settle() carry it to its end and then looks at flags, frames, the undo name or the stored
 * preference. The boolean given to a start call chooses the selection when true and the entire
 * content when false.
 */
#include "CAudioEditActionApplyPlugin.h"
#include "CDictionary.h"
#include "SProcessingFixtures.h"

#include <gtest/gtest.h>

using namespace ProcessingFixtures;

namespace {

const SPref kApplyGainSettingsPref("applyGainSettings");

// An editor whose plug-in settings window cannot be set up.
class SBrokenPluginUI : public SScriptedEditUI {
public:
    using SScriptedEditUI::SScriptedEditUI;
    // Records the request before failing, so a test can tell a sheet that failed from one that was
    // not asked for.
    SError showPluginSettingsSheet(SAudioEditActionUIInfo*, const SAudioEditActionApplyPluginUIInfo&) override
    {
        mRequests.push_back({"plugin sheet", "", "", 0});
        return makeError('Test', 2);
    }
};

Float32 sStoredGain()
{
    // The fallback -1 marks a missing preference, as the tests store no negative gain.
    return CPreferences::getDictionary(kApplyGainSettingsPref, CString::mEmpty).getFloat32(CString("gain"), -1.0f);
}

} // namespace

TEST(CAudioEditActionApplyPluginTests, AGainOfOneLeavesTheAudioButStillReplacesTheRange)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    stage.selectRange(1, 2);
    stage.answer({0});
    stage.mSession->startApplyGain(true);
    stage.settle();
    EXPECT_EQ(stage.asked(), (std::vector<std::string>{"AudioEditActionApplyGainUI"}));
    // The range keeps its length, so EAc2, which the lengthening plug-in below also raises, is
    // absent.
    EXPECT_EQ(stage.flags(), (std::vector<std::string>{"EAc1"}));
    EXPECT_EQ(stage.frames(), original);
    // Without a preference the sheet offered 1.0, which is what OK stored.
    EXPECT_EQ(sStoredGain(), 1.0f);
    // The range is now the processed copy: undo brings the old pieces back.
    ASSERT_EQ(sName(stage.mSession->getUndoName()), "Apply Gain");
    stage.mSession->undo(false);
    EXPECT_EQ(stage.frames(), original);
}

TEST(CAudioEditActionApplyPluginTests, TheGainConfirmedLastIsOfferedAgain)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    CDictionary settings;
    settings.set(CString("gain"), 0.25f);
    CPreferences::set(kApplyGainSettingsPref, settings);
    for (int run = 0; run < 2; run++) {
        // One answer is scripted for each run's sheet.
        stage.answer({0});
        stage.mSession->startApplyGain(false);
        stage.settle();
    }
    // The second run was given no gain of its own, so it can only have taken the stored one.
    EXPECT_EQ(sStoredGain(), 0.25f);
    std::vector<Float32> ours = stage.frames();
    // Both runs apply 0.25, so the samples end at a sixteenth. A factor that is a power of two
    // changes just the exponent of ordinary floats, which is why exact equality can be asked for.
    for (size_t index = 0; index < ours.size(); index++)
        ASSERT_EQ(ours[index], original[index] * 0.25f * 0.25f) << index;
}

TEST(CAudioEditActionApplyPluginTests, APluginWhoseSettingsWindowFailsEndsAtOnceAndChangesNothing)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    SBrokenPluginUI broken(stage.mStage);
    // The interface of the built-in plug-in is installed: it has an editor, shown in the sheet.
    SInstalledInvertEditor editor;
    stage.mSession->startApplyPlugin(kBuiltInFamily, sBuiltInIndex("Invert"), false);
    stage.settle();
    // The broken interface is declared after the stage and destroyed before it, so the stage's own
    // is put back first.
    CAudioEditActionUI::setInterface(&stage.mUI);
    EXPECT_TRUE(stage.failed());
    // One request shows that the failure came from the sheet and not from looking up the plug-in.
    EXPECT_EQ(broken.of("plugin sheet").size(), 1u);
    EXPECT_EQ(stage.frames(), original);
    EXPECT_EQ(stage.mSession->getUndoName(), nullptr);
}

TEST(CAudioEditActionApplyPluginTests, APluginWithoutAnEditorRunsAsIfItsSheetWereConfirmed)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    // This interface fails if the plug-in sheet is requested, so success below also proves that
    // the sheet was left out. Unlike in the test above, no editor is installed.
    SBrokenPluginUI broken(stage.mStage);
    stage.mSession->startApplyPlugin(kBuiltInFamily, sBuiltInIndex("Invert"), false);
    stage.settle();
    CAudioEditActionUI::setInterface(&stage.mUI);
    EXPECT_FALSE(stage.failed());
    EXPECT_TRUE(broken.of("plugin sheet").empty());
    std::vector<Float32> ours = stage.frames();
    ASSERT_EQ(ours.size(), original.size());
    for (size_t index = 0; index < ours.size(); index++)
        ASSERT_EQ(ours[index], -original[index]) << index;
}

TEST(CAudioEditActionApplyPluginTests, APluginThatLengthensItsRangeReplacesItWithAllItWrote)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    stage.selectRange(2, 3);
    stage.answer({0});
    // The built-in insert-silence plug-in puts 2 s of silence in front of what it reads.
    stage.mSession->startApplyPlugin(kBuiltInFamily, sBuiltInIndex("Insert Silence"), true);
    stage.settle();
    EXPECT_EQ(stage.flags(), (std::vector<std::string>{"EAc1", "EAc2"}));
    std::vector<Float32> ours = stage.frames();
    std::vector<Float32> expected = original;
    // Positions in the vector count interleaved samples: 2 s at 44100 are 88200 frames, or 176400
    // values, inserted at twice the start frame. The audio behind them moves back and nothing is
    // cut off.
    expected.insert(expected.begin() + kRangeStart * 2, 88200 * 2, 0.0f);
    EXPECT_EQ(ours, expected);
    stage.mSession->undo(false);
    EXPECT_EQ(stage.frames(), original);
}

TEST(CAudioEditActionApplyPluginTests, APluginThatIsNotFoundFailsAndChangesNothing)
{
    SProcessingStage stage;
    std::vector<Float32> original = stage.frames();
    stage.mSession->startApplyPlugin('Nope', 0, false);
    stage.settle();
    EXPECT_TRUE(stage.failed());
    // The lookup fails before a sheet is shown, which is why no answer is scripted.
    EXPECT_TRUE(stage.asked().empty());
    EXPECT_EQ(stage.frames(), original);
}
