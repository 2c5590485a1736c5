// The program's edit-action interface over a real editor window: its requests reach that window's sheets, alerts,
// views and controller, and its commands' settings sheets come up on it.

#include "SAudioEditWindowFixture.h"
#include "SHeardAnswers.h"

#include "Audio Edit/AudioEditActionApplyGainWindow.h"
#include "Audio Edit/AudioEditActionProgressWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "CAudioEditActionUI.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "WindowSheets.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <vector>

using namespace AudioEditWindowFixture;

namespace {

// The base fixture's interface, mUI, is replaced by the real one within each test. The destructor
// puts mUI back before the base class tears down its editor window. mHeard is destroyed before the
// base's members, so a test has to let its scripted answers arrive before it returns.
class AudioEditActionUIRoutingTests : public SAudioEditWindowTest {
protected:
    ~AudioEditActionUIRoutingTests() override { CAudioEditActionUI::setInterface(&mUI); }

    SHeard mHeard;
};

} // namespace

TEST_F(AudioEditActionUIRoutingTests, RequestsReachTheirEditorWindow)
{
    AudioEditWindowController* controller = openWithFrames(44100);
    ASSERT_NE(controller, nullptr);
    // Comes after the window has opened, so the window itself is still built with mUI in place.
    installAudioEditActionUI();
    SAudioEditActionUIInfo* info = &controller->getAudioEditActionUIInfo();
    QFWindow* window = &controller->getWindow();
    EXPECT_EQ(info->mAudioEditActionUISheetWindowController, nullptr);

    // The host is made on the first request, on the editor's window.
    CString message("Applying gain...");
    SAudioEditActionProgressUIInfo progress{10, 100, SHeard::sCancel, &message, &mHeard};
    CAudioEditActionUI::showProgressSheet(info, progress);
    AudioEditActionUIWindowController* host = AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(info);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getWindow(), window);
    EXPECT_EQ(WindowSheets::getSheet(window), host->getAudioEditActionProgressWindow());
    CAudioEditActionUI::hideProgressSheet(info);
    QTest::qWait(0);
    EXPECT_FALSE(WindowSheets::hasSheet(window));
    // Hiding the sheet from the program's side is not a cancel by the user, so the cancel callback
    // must stay silent.
    EXPECT_EQ(mHeard.mCancels, 0);

    // Both answers are scripted before events run, and both requests are recorded at once. Button
    // 2 of the too short prompt gives 5; the file alert only reports, so a single answer is
    // expected although two alerts were dismissed.
    mAlerts.script(2);
    CAudioEditActionPasteUI::showLengthTooShortAlert(info, SHeard::sAnswer, &mHeard);
    mAlerts.script(0);
    CAudioEditActionImportFileUI::showCantOpenFileAlert(info, CString("take.wav"));
    ASSERT_EQ(mAlerts.mRequests.size(), 2U);
    EXPECT_NE(sText(mAlerts.mRequests[1].mInformativeText).find("take.wav"), std::string::npos);
    mStage.pumpUntil([this] { return mAlerts.mScript.mPending == 0; }, 100);
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{5});

    // The eleven view notices land on the window's own views, with the file itself.
    CTimeInfo start = samples(100), duration = samples(1000);
    // No result is checked for these calls: the test is that each reaches a live view and that the
    // work they queue runs through. The range from sample 100 up to 1100 lies within the 44100
    // frames of the file.
    CAudioEditActionUI::updateOverviewSamplesAdded(info, start, duration);
    CAudioEditActionUI::updateOverviewSamplesRemoved(info, start, duration);
    CAudioEditActionUI::updateOverviewSamplesChanged(info, start, duration);
    CAudioEditActionUI::updateOverviewMediaFileMetadataChanged(info);
    CAudioEditActionUI::setOverviewEditMediaFile(info, &file());
    CAudioEditActionUI::updateWaveformSamplesAdded(info, start, duration);
    CAudioEditActionUI::updateWaveformSamplesRemoved(info, start, duration);
    CAudioEditActionUI::updateWaveformSamplesChanged(info, start, duration);
    CAudioEditActionUI::updateWaveformMediaFileMetadataChanged(info);
    CAudioEditActionUI::updateWaveformViewWindowChanged(info);
    CAudioEditActionUI::setWaveformEditMediaFile(info, &file());
    QTest::qWait(0);

    // A loaded document's display settings reach the window's controls.
    CAudioDisplaySettings loaded(settings());
    loaded.mHUnits = 3;
    CAudioEditActionLoadUI::updateUIFromLoad(info, &file(), &loaded, false, true, nullptr);
    QAction* chosen = controller->getHorizontalUnitsPopUpButton()->getSelectedItem();
    ASSERT_NE(chosen, nullptr);
    // The menu item carries a tag rather than the unit itself, so it is translated back the way
    // the controller does it.
    EXPECT_EQ(AudioEditWindowController::sHorizontalUnitsForTag(NSMenuItemAdditions::getTag(*chosen)), 3);
    EXPECT_TRUE(WindowSheets::getSheet(window) == nullptr);
}

// Each settings command of a real editor window brings its own sheet onto that window; cancelled, even after an
// edit the sheet wrote at once, the action changes no sample, leaves no undo step and forgets the sheet.
TEST_F(AudioEditActionUIRoutingTests, SettingsSheetsComeUpOnTheirWindowAndCancelChangesNothing)
{
    // Each command name is paired with the object name of the sheet it has to bring up, which
    // tells the sheets apart without naming their classes.
    const std::pair<const char*, const char*> rows[] = {
            {"actionAddRemoveChannels", "audioEditActionAddRemoveChannelsWindow"},
            {"actionApplyGainToEntireContent", "audioEditActionApplyGainWindow"},
            {"actionAutoRegionEntireContent", "audioEditActionAutoRegionWindow"},
            {"actionAutoTrim", "audioEditActionAutoTrimWindow"},
            {"actionChangeSampleRate", "audioEditActionChangeSampleRateWindow"},
            {"actionInsertSilence", "audioEditActionInsertSilenceWindow"},
            {"actionNormalizeEntireContent", "audioEditActionNormalizeWindow"},
            {"actionRemoveDCFromEntireContent", "audioEditActionRemoveDCOffsetWindow"},
            {"actionResample", "audioEditActionResampleWindow"},
            {"exportRegions", "audioEditActionExportRegionsWindow"},
    };
    for (const auto& [action, sheetName] : rows) {
        SCOPED_TRACE(action);
        // Every row starts on a newly opened editor, so neither samples nor undo steps can carry
        // over from the row before.
        AudioEditWindowController* controller = openWithFrames(44100);
        ASSERT_NE(controller, nullptr);
        installAudioEditActionUI();
        // The region runs from sample 100 up to 1100 and is added for every row, so exportRegions
        // too works on a file that has one.
        auto* region = new CRegion();
        region->mStartTime = samples(100);
        region->mDuration = samples(1000);
        session().getMediaFileMetadata()->addRegion(region);
        // Taken before the command runs, so that a change made on the way to the sheet would show
        // up as well.
        std::vector<Float32> before = sFrames(file());
        QFWindow* window = &controller->getWindow();
        ASSERT_TRUE(controller->performAction(QString::fromLatin1(action)));
        // The sheet may come up only after performAction has returned, so events are run until it
        // is there or the limit is reached.
        ASSERT_TRUE(mStage.pumpUntil([window] { return WindowSheets::getSheet(window) != nullptr; }, 1000));
        auto* sheet = dynamic_cast<AudioEditActionPropertiesWindow*>(WindowSheets::getSheet(window));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sText(sheet->objectName()), sheetName);
        EXPECT_EQ(controller->getAudioEditActionUIInfo().mCurrentAudioEditActionSheetWindowController, sheet);
        // Setting the text does not by itself end the editing, so dbChanged is called directly. It
        // writes the gain at once, which makes this the row where Cancel has an edit to disregard.
        if (auto* gain = dynamic_cast<AudioEditActionApplyGainWindow*>(sheet)) {
            gain->getDBTextField()->setText(QStringLiteral("-6"));
            gain->dbChanged();
        }
        sheet->cancel();
        EXPECT_TRUE(settle());
        EXPECT_FALSE(WindowSheets::hasSheet(window));
        // The info must not keep pointing at a sheet that has gone, or the next request would find
        // a stale one.
        EXPECT_EQ(controller->getAudioEditActionUIInfo().mCurrentAudioEditActionSheetWindowController, nullptr);
        EXPECT_EQ(sFrames(file()), before);
        EXPECT_EQ(session().getUndoName(), nullptr);
        // Put back before the controller goes, so this window closes, and the next row's opens,
        // with mUI in place as on the first pass.
        CAudioEditActionUI::setInterface(&mUI);
        mController.reset();
    }
}
