// The editor window over real sessions: what it builds and fills, how it follows the ends of the session's
// actions and its level measurement, the views' selection and drag notices, and closing with a save.

#include "SAudioEditWindowFixture.h"

#include "CAudioEditAction.h"
#include "CAudioEditActionReshape.h"
#include "CAudioPluginRegistry.h"
#include "CClipboard.h"
#include "CEvent.h"
#include "CMediaAssetArray.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "ProgramRunner.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace AudioEditWindowFixture;

namespace {

// Drives the editor window through real sessions and reads back its widgets, the session's
// settings and the counters of a recording delegate. A test opens a session with generated frames,
// a file to import or a path that is gone, then clicks controls, calls the controller's notice
// methods, starts session actions or hands it a hand-made action end. Results of real actions
// arrive through the event loop, so those tests pump the stage until a condition holds before they
// check. Alerts and save panels are answered from scripts that must be set before the call that
// opens them. Saved documents are verified by reloading them after the window is gone.
class AudioEditWindowControllerTests : public SAudioEditWindowTest {
protected:
    // An action end as the session hands it on, with the named 'EAc' flags set to 1.
    void deliverActionEnd(OSType kind, const std::vector<OSType>& flags = {})
    {
        CEvent event(CEvent::kClassCustom, kind);
        // The parameter names are consecutive four-character codes, which is why a plain increment
        // walks them. A parameter is set for each name in the range, 0 when it isn't listed, so
        // the handler finds them all present. A flag outside the range would be dropped silently.
        for (OSType name = CAudioEditAction::kSamplesChangedParameter;
             name <= CAudioEditAction::kContentSavedParameter; name++) {
            UInt32 value = (std::find(flags.begin(), flags.end(), name) != flags.end()) ? 1 : 0;
            event.setParameter(name, 'magn', sizeof(value), &value);
        }
        EXPECT_EQ(mController->handleEvent(&event), kNoError);
    }
    // Closing answered with Save (and the save panel with the path when the document has no file yet).
    void closeAndSave(const std::string& documentPath)
    {
        // The script holds the index of the button to press, and 0 is Save. It has to be in place
        // before closeWindow, which raises the question.
        mAlerts.script(0);
        if (!session().getFile().doesExist())
            mPanels.scriptOK(documentPath);
        mController->closeWindow();
    }
    // The document saved at the path, opened in a window of its own and loaded.
    std::unique_ptr<CAudioEditSession> reloadedSession(const std::string& documentPath)
    {
        mController.reset();
        auto reloaded = std::make_unique<CAudioEditSession>(sFileAt(documentPath), true);
        reloaded->startLoad();
        // The load runs as an action of the new session. Waiting for its end means callers can
        // read markup and durations at once.
        EXPECT_TRUE(mStage.pumpUntil([&] { return !reloaded->hasRunningAction(); }));
        return reloaded;
    }
    // The working file's frames, read once the transport's reader has let go of it.
    std::vector<Float32> framesWithoutPlayer()
    {
        mController->getPlaybackControlsUIHelper()->setMediaAssets(CMediaAssetArray());
        return sFrames(file());
    }
    // Makes two seconds of stereo noise at 48000 frames a second, which is 96000 frames; the
    // import test relies on that count. The sox program must be installed. A failed run marks the
    // test failed but still returns the path.
    std::string makeWAVE(const char* name)
    {
        std::string wave = path(name);
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", wave, "synth", "2", "pinknoise",
                               "vol", "0.5"}), 0);
        return wave;
    }
};

TEST_F(AudioEditWindowControllerTests, ConstructionFillsTheWindowAndStartsNoLoadWithoutADocument)
{
    AudioEditWindowController* controller = openWithFrames();
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(session().hasRunningAction());
    SAudioEditActionUIInfo& info = controller->getAudioEditActionUIInfo();
    // Compares addresses: the session's context has to point at the controller's own info struct,
    // so that actions reach this window's views and not a copy.
    EXPECT_EQ(session().getAudioEditActionContext()->mUIInfo, &info);
    EXPECT_EQ(info.mAudioEditWindowController, controller);
    EXPECT_EQ(info.mAudioWaveformOverviewView, controller->getAudioWaveformOverviewView());
    EXPECT_EQ(info.mAudioWaveformView, controller->getAudioWaveformView());
    EXPECT_EQ(controller->getRegionSpotterUIInfo().mWindow, &controller->getWindow());
    EXPECT_EQ(controller->getAudioWaveformView()->getAudioWaveformViewChannelUIViews().size(), 2U);
    EXPECT_EQ(sText(controller->getDurationTextField()->text()), sText(session().getDurationString()));
    EXPECT_EQ(sText(controller->getSampleRateTextField()->text()), sText(session().getSampleRateString()));
    // Dashes stand for a level that has not been measured, which is the state here because opening
    // starts no analysis.
    EXPECT_EQ(sText(controller->getPeakTextField()->text()), "---");
    EXPECT_EQ(sText(controller->getRMSTextField()->text()), "---");
    EXPECT_TRUE(controller->getSelectionStartTextField()->text().isEmpty());
    // isVisibleTo asks whether the field would show if the window did, so the answer doesn't
    // depend on the window being on screen.
    EXPECT_FALSE(controller->getVideoTrackTitleTextField()->isVisibleTo(&controller->getWindow()));
    EXPECT_FALSE(controller->getPlaybackControlsUIHelper()->getAllowLoopOne());
    EXPECT_FALSE(controller->getPlaybackControlsUIHelper()->getEnableLeftRightArrowKeys());
    for (QMenu* menu : {controller->getFadeContextualMenu(), controller->getLoopContextualMenu(),
                        controller->getMarkerContextualMenu(), controller->getRegionContextualMenu()})
        EXPECT_FALSE(menu->isEmpty());
    // Looks the widgets up by object name, so renaming one of these objects breaks the test even
    // if the getters still work.
    for (const char* name : {"selectionStartTextField", "playPauseButton",
                             "audioWaveformOverviewView", "snapToGridButton"})
        EXPECT_NE(controller->getWindow().findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(AudioEditWindowControllerTests, ADocumentThatIsGoneStartsNoLoad)
{
    // The path names a file that was never created. The window must still open, and no action may
    // be started for it.
    ASSERT_NE(open(std::make_unique<CAudioEditSession>(sFileAt(path("gone.snef")), true)), nullptr);
    EXPECT_FALSE(session().hasRunningAction());
}

TEST_F(AudioEditWindowControllerTests, UnitTagsGiveTheirUnits)
{
    // Units are the tag minus one while the tag is in range: tag 5 gives 4 and tag 9 gives 8. Tag
    // 0 and the first tag past the end, 10 here and 4 in the vertical table, fall back to units 0.
    const std::pair<int, SInt32> horizontal[] = {{0, 0}, {1, 0}, {2, 1}, {5, 4}, {9, 8}, {10, 0}};
    for (const auto& [tag, units] : horizontal)
        EXPECT_EQ(AudioEditWindowController::sHorizontalUnitsForTag(tag), units) << tag;
    const std::pair<int, SInt32> vertical[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}};
    for (const auto& [tag, units] : vertical)
        EXPECT_EQ(AudioEditWindowController::sVerticalUnitsForTag(tag), units) << tag;
}

TEST_F(AudioEditWindowControllerTests, ChoosingUnitsChecksOneItemAndStoresTheVerticalDefault)
{
    AudioEditWindowController* controller = openWithFrames();
    // The vertical choice is written to the preferences, which outlive this window, so the old
    // default is kept here and put back at the end.
    UInt32 savedVerticalUnits = CAudioDisplaySettings::getDefaultVUnits();
    QList<QAction*> horizontal = controller->getHorizontalUnitsPopUpButton()->getPopUpMenu().actions();
    // The menu has one item more than there are units. The extra one comes first, so units n sit
    // at index n + 1.
    ASSERT_EQ(horizontal.size(), 1 + AudioEditWindowController::kHorizontalUnitsCount);
    EXPECT_TRUE(horizontal.at(settings().mHUnits + 1)->isChecked());

    // Index 5 is units 4, which show a duration as a bare frame count: the fixture's default
    // content reads 44100.
    horizontal.at(5)->trigger();
    EXPECT_EQ(settings().mHUnits, 4);
    EXPECT_EQ(sText(controller->getDurationTextField()->text()), "44100");
    // Starts at index 0 so that the extra first item is also proved unchecked.
    for (int index = 0; index < horizontal.size(); index++)
        EXPECT_EQ(horizontal.at(index)->isChecked(), index == 5) << index;

    QList<QAction*> vertical = controller->getVerticalUnitsPopUpButton()->getPopUpMenu().actions();
    ASSERT_EQ(vertical.size(), 1 + AudioEditWindowController::kVerticalUnitsCount);
    vertical.at(3)->trigger();
    EXPECT_EQ(settings().mVUnits, 2);
    // The fallback passed here is 0, so reading 2 shows that the choice really was stored.
    EXPECT_EQ(CPreferences::getUInt32(SUInt32Pref("audioVerticalUnits", 0), CString()), 2U);
    for (int index = 0; index < vertical.size(); index++)
        EXPECT_EQ(vertical.at(index)->isChecked(), index == 3) << index;
    CAudioDisplaySettings::setDefaultVUnits(savedVerticalUnits);
}

// A loaded document's units check their items; units out of range check none.
TEST_F(AudioEditWindowControllerTests, ALoadedDocumentsViewOptionsShowInTheControls)
{
    AudioEditWindowController* controller = openWithFrames();
    PopUpButton& horizontal = *controller->getHorizontalUnitsPopUpButton();
    PopUpButton& vertical = *controller->getVerticalUnitsPopUpButton();
    struct SRow {
        SInt32 mHUnits, mVUnits;
        int mHorizontalItem, mVerticalItem;
    };
    // In the first row units 4 and 1 map to items 5 and 2. In the second, 12 and 7 are too large,
    // and the third has negative units; an expected item of -1 matches no index, so the loops
    // below then demand that nothing is checked.
    const SRow rows[] = {{4, 1, 5, 2}, {12, 7, -1, -1}, {-1, -1, -1, -1}, {8, 2, 9, 3}};
    for (const SRow& row : rows) {
        // Both menus are cleared first, so that a check found below was made by this row's load
        // and is not left from the row before.
        NSPopUpButtonAdditions::setAllItemsToState(horizontal, false);
        NSPopUpButtonAdditions::setAllItemsToState(vertical, false);
        // Works on a copy, so the options handed to the controller differ from the settings they
        // were taken from. The flipped markers flag makes the markers button follow the loaded
        // value.
        CAudioDisplaySettings loaded = settings();
        loaded.mHUnits = row.mHUnits;
        loaded.mVUnits = row.mVUnits;
        loaded.mDisplayMarkers = !loaded.mDisplayMarkers;
        controller->updateUIFromAudioEditActionLoad(&file(), &loaded, false, true, nullptr);
        for (int index = 0; index < horizontal.getPopUpMenu().actions().size(); index++)
            EXPECT_EQ(horizontal.getPopUpMenu().actions().at(index)->isChecked(), index == row.mHorizontalItem)
                    << row.mHUnits << " " << index;
        for (int index = 0; index < vertical.getPopUpMenu().actions().size(); index++)
            EXPECT_EQ(vertical.getPopUpMenu().actions().at(index)->isChecked(), index == row.mVerticalItem)
                    << row.mVUnits << " " << index;
        EXPECT_EQ(controller->getMarkersButton()->isChecked(), loaded.mDisplayMarkers);
    }
}

TEST_F(AudioEditWindowControllerTests, TogglesFlipTheDisplaySettings)
{
    AudioEditWindowController* controller = openWithFrames();
    // Pairs a button with a pointer to the settings member it controls, which lets one loop test
    // them all. A new toggle needs only another row.
    struct SToggle {
        QPushButton* mButton;
        bool CAudioDisplaySettings::*mFlag;
    };
    const SToggle toggles[] = {
            {controller->getFadesButton(), &CAudioDisplaySettings::mDisplayFades},
            {controller->getLoopsButton(), &CAudioDisplaySettings::mDisplayLoops},
            {controller->getMarkersButton(), &CAudioDisplaySettings::mDisplayMarkers},
            {controller->getRegionsButton(), &CAudioDisplaySettings::mDisplayRegions},
            {controller->getSnapToGridButton(), &CAudioDisplaySettings::mSnapToGridEnabled},
            {controller->getSnapToZeroCrossingButton(), &CAudioDisplaySettings::mSnapToZeroCrossingEnabled},
    };
    for (const SToggle& toggle : toggles) {
        // The starting value is read rather than assumed, so the test holds whatever the display
        // defaults are. The button has to agree with it before the click as well as after.
        bool before = settings().*toggle.mFlag;
        EXPECT_EQ(toggle.mButton->isChecked(), before) << sText(toggle.mButton->objectName());
        toggle.mButton->click();
        EXPECT_EQ(settings().*toggle.mFlag, !before) << sText(toggle.mButton->objectName());
        EXPECT_EQ(toggle.mButton->isChecked(), !before) << sText(toggle.mButton->objectName());
    }
}

TEST_F(AudioEditWindowControllerTests, MenuItemsOfTheFadesAndThePluginFamilies)
{
    AudioEditWindowController* controller = openWithFrames();
    const std::vector<QAction*>& fades = controller->getMakeFadeMenuItems();
    // The order matters: item i must carry code i as its data, and a reordered menu fails here
    // even if the codes themselves are unchanged.
    const UInt32 tags[] = {'FaI0', 'FaI1', 'FaI2', 'FaO0', 'FaO1', 'FaO2'};
    ASSERT_EQ(fades.size(), 6U);
    for (size_t index = 0; index < fades.size(); index++) {
        EXPECT_EQ(fades[index]->data().toUInt(), tags[index]) << index;
        EXPECT_FALSE(fades[index]->text().isEmpty()) << index;
        EXPECT_FALSE(fades[index]->shortcut().isEmpty()) << index;
    }

    const std::vector<QAction*>& families = controller->getApplyPluginMenuItems();
    // Stops the test on a mismatch, since the loop below uses one index for both the menu items
    // and the registry.
    ASSERT_EQ(families.size(), CAudioPluginRegistry::getAudioPluginFamilyCount());
    for (UInt32 familyIndex = 0; familyIndex < families.size(); familyIndex++) {
        UInt32 family = CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(familyIndex);
        QMenu* submenu = families[familyIndex]->menu();
        ASSERT_NE(submenu, nullptr);
        // A family without plug-ins keeps its item, with an empty submenu.
        ASSERT_EQ((UInt32) submenu->actions().size(), CAudioPluginRegistry::getAudioPluginInfoCount(family));
        // An item's data packs the family code into the upper 32 bits and the plug-in's index
        // within that family into the lower 32, so the second plug-in of a family carries (family
        // << 32) | 1. The family must be widened to 64 bits before the shift, because shifting a
        // 32-bit value by 32 is undefined.
        for (int index = 0; index < submenu->actions().size(); index++)
            EXPECT_EQ(submenu->actions().at(index)->data().toULongLong(), ((UInt64) family << 32) | (UInt64) index);
    }
}

TEST_F(AudioEditWindowControllerTests, TheMinimumWidthIsFixedAndTheWindowOnlyGrows)
{
    AudioEditWindowController* controller = openWithFrames();
    QFWindow& window = controller->getWindow();
    // The base value is fractional and is rounded up before the waveform view's own minimum is
    // added, so the sum never comes out smaller than the contents need.
    int minimumHeight = (int) std::ceil(controller->getMinimumHeightBaseValue()) +
            controller->getAudioWaveformView()->getMinimumHeight();
    // A window taller than the minimum keeps its size: updating the content size must not shrink
    // it.
    window.resize(900, 2000);
    controller->updateWindowContentSize();
    EXPECT_EQ(window.minimumWidth(), AudioEditWindowController::kMinimumContentWidth);
    EXPECT_EQ(window.minimumHeight(), minimumHeight);
    EXPECT_EQ(window.size(), QSize(900, 2000));
    // A height of 100 is below the minimum and ends up as the minimum, while the width of 900 is
    // left alone.
    window.resize(900, 100);
    controller->updateWindowContentSize();
    EXPECT_EQ(window.size(), QSize(900, minimumHeight));
}

// Each row: the flags of one successful action end and what the window refreshed.
TEST_F(AudioEditWindowControllerTests, ActionEndsRefreshWhatTheirFlagsName)
{
    struct SRow {
        std::vector<OSType> mFlags;
        bool mDuration, mSampleRate, mSelection, mPlayback, mDirty;
    };
    // With no flag set, a successful end still marks the document changed but leaves the fields
    // and the play head alone. 'EAc3' refreshes everything tracked here, while 'EAc7' is the one
    // row that leaves the document clean.
    const SRow rows[] = {
            {{}, false, false, false, false, true},
            {{'EAc2'}, true, false, false, false, true},
            {{'EAc3'}, true, true, true, true, true},
            {{'EAc4'}, false, false, false, false, true},
            {{'EAc5'}, false, false, false, true, true},
            {{'EAc6'}, false, false, true, false, true},
            {{'EAc7'}, false, false, false, false, false},
    };
    AudioEditWindowController* controller = openWithFrames();
    for (const SRow& row : rows) {
        std::string name = row.mFlags.empty() ? "none" : EventTestSupport::sCodeText(row.mFlags.front());
        // All rows share one window, so the state is put back for each: a dirty document seen
        // below can then come only from this row's action end.
        session().setDirty(false);
        for (QLineEdit* field : {controller->getDurationTextField(), controller->getSampleRateTextField(),
                                 controller->getSelectionStartTextField()})
            field->setText(QStringLiteral("stale"));
        session().setSelection(samples(100), samples(200), 0xFFFF, 0);
        // The content is 44100 frames long, so 50000 lies beyond it. A row that doesn't reset
        // playback keeps this value and fails the comparison with 0 below.
        settings().mPlayHeadCurrentTime = samples(50000);

        deliverActionEnd(CAudioEditAction::kFinishedKind, row.mFlags);
        EXPECT_EQ(controller->getDurationTextField()->text() != QStringLiteral("stale"), row.mDuration) << name;
        EXPECT_EQ(controller->getSampleRateTextField()->text() != QStringLiteral("stale"), row.mSampleRate) << name;
        EXPECT_EQ(controller->getSelectionStartTextField()->text() != QStringLiteral("stale"), row.mSelection)
                << name;
        // Playback resets by taking a play head past the end back to the start.
        EXPECT_EQ(settings().mPlayHeadCurrentTime.getSampleCount() == 0, row.mPlayback) << name;
        EXPECT_EQ(session().isDirty(), row.mDirty) << name;
        EXPECT_EQ(controller->getWindow().isWindowModified(), row.mDirty) << name;
    }
}

TEST_F(AudioEditWindowControllerTests, TheCopyForANewSessionGoesToTheDelegateOnce)
{
    AudioEditWindowController* controller = openWithFrames();
    // The getter returns a reference to the controller's own data, so this plants five bytes as
    // though a copy for a new session had just been made.
    controller->getSelectionData() = CData("audio", 5);
    deliverActionEnd(CAudioEditAction::kFinishedKind);
    // The first end passes the data on and empties it; the second finds nothing to pass. The
    // delegate's list therefore holds a single 5 rather than two.
    deliverActionEnd(CAudioEditAction::kFinishedKind);
    EXPECT_EQ(mDelegate.mDataSizes, (std::vector<UInt64>{5}));
    EXPECT_TRUE(controller->getSelectionData().isEmpty());
}

TEST_F(AudioEditWindowControllerTests, ThePasteboardHoldsEditorAudioOnlyAfterACopy)
{
    openWithFrames();
    session().setSelection(samples(0), samples(1000), 0xFFFF, 0);
    session().startCopy();
    // The copy is an action, and the clipboard is read only after it has settled.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(AudioEditWindowController::doesPasteboardContainAudioEditData());
    // Puts seven meaningless bytes under the editor's own type identifier. The type alone would
    // match, so the answer has to depend on the content as well.
    ASSERT_EQ(CClipboard::putDataOnClipboard(CData("garbage", 7), CAudioEditAction::mEditInfoTypeIdentifier,
                                             CClipboard::mClipboardName), kNoError);
    EXPECT_FALSE(AudioEditWindowController::doesPasteboardContainAudioEditData());
}

TEST_F(AudioEditWindowControllerTests, TheFirstImportMakesTheInitialStateAndLaterEndsMarkTheDocument)
{
    std::string wave = makeWAVE("x.wav");
    AudioEditWindowController* controller = openFile(wave, false);
    ASSERT_NE(mController, nullptr);
    EXPECT_EQ(mDelegate.mCloses, 0);
    // The import becomes the state that undo starts from: an initial state exists, yet there is
    // nothing to undo and the document counts as unchanged.
    EXPECT_TRUE(session().hasInitialState());
    EXPECT_EQ(session().getUndoName(), nullptr);
    EXPECT_FALSE(session().isDirty());
    // Two seconds at 48000 frames a second.
    EXPECT_EQ(file().getDuration().getSampleCount(), 96000U);
    EXPECT_EQ(sText(controller->getDurationTextField()->text()), sText(session().getDurationString()));
    EXPECT_EQ(sText(controller->getSampleRateTextField()->text()), sText(session().getSampleRateString()));
    EXPECT_NE(controller->getWindow().windowTitle().indexOf(QStringLiteral("[x.wav]")), -1)
            << sText(controller->getWindow().windowTitle());

    // The initial state now exists, so the same kind of successful end counts as an edit and marks
    // the document.
    deliverActionEnd(CAudioEditAction::kFinishedKind);
    EXPECT_TRUE(session().isDirty());
}

TEST_F(AudioEditWindowControllerTests, AFailedFirstImportClosesTheWindowWithoutAsking)
{
    // The stream is a temporary destroyed at the end of the statement, which writes the text out
    // and closes the file before it is opened for import.
    std::ofstream(path("text.wav")) << "not a sound";
    openFile(path("text.wav"), false);
    // The delegate hears of one close and no question was raised. The controller is still owned by
    // the fixture, so its window can be asked about afterwards.
    EXPECT_EQ(mDelegate.mCloses, 1);
    EXPECT_EQ(mDelegate.mCancelledCloses, 0);
    EXPECT_TRUE(mAlerts.mRequests.empty());
    EXPECT_FALSE(mController->getWindow().isVisible());
}

TEST_F(AudioEditWindowControllerTests, LevelsShowAsDecibelsOnceMeasured)
{
    // A level of -1 means not measured. Others become 20 * log10(level) with one decimal: 0.5
    // gives -6.02, shown as -6.0dB, and full scale gives 0.0dB.
    const std::pair<Float32, const char*> levels[] = {{-1.0F, "---"}, {0.5F, "-6.0dB"}, {1.0F, "0.0dB"}};
    for (const auto& [level, text] : levels)
        EXPECT_EQ(sText(AudioEditWindowController::sLevelString(level)), text) << level;

    AudioEditWindowController* controller = openWithFrames();
    session().startPeakAndRMSAnalysis(true);
    Float32 peak = -1.0F;
    Float32 rms = -1.0F;
    // The session reports -1 until the analysis is through, so the loop ends with both local
    // values filled in.
    EXPECT_TRUE(mStage.pumpUntil([&] {
        session().getPeakAndRMS(&peak, &rms);
        return peak != -1.0F;
    }));
    // One more turn of the event loop, so that the window has had its chance to act on the
    // measurement before the fields are read.
    mStage.pump();
    EXPECT_EQ(sText(controller->getPeakTextField()->text()), sText(AudioEditWindowController::sLevelString(peak)));
    EXPECT_EQ(sText(controller->getRMSTextField()->text()), sText(AudioEditWindowController::sLevelString(rms)));
    // A fixed text besides the comparison with the session: it ties the result to the generated
    // frames, whose peak is about 0.5.
    EXPECT_EQ(sText(controller->getPeakTextField()->text()), "-6.0dB");
}

TEST_F(AudioEditWindowControllerTests, AViewsSelectionReachesTheSessionAndTheFields)
{
    AudioEditWindowController* controller = openWithFrames();
    // Sends the notice a view gives for a selection of 441 frames from 4410 in a single channel,
    // without any mouse input. The fields are then compared with the session's own strings, so the
    // test doesn't depend on the chosen units.
    controller->audioWaveformViewSelectionChanged(*controller->getAudioWaveformView(), samples(4410),
                                                  samples(441), 1, 1);
    EXPECT_EQ(settings().mSelectionStartTime.getSampleCount(), 4410U);
    EXPECT_EQ(settings().mSelectionDuration.getSampleCount(), 441U);
    EXPECT_EQ(settings().mSelectionChannelCount, 1U);
    CString start, end, duration;
    session().getSelectionTimeStrings(start, end, duration);
    EXPECT_EQ(sText(controller->getSelectionStartTextField()->text()), sText(start));
    EXPECT_EQ(sText(controller->getSelectionDurationTextField()->text()), sText(duration));
    EXPECT_EQ(controller->getSelectionAnchorSetting(), 0U);

    // The overview selects every channel.
    controller->audioWaveformOverviewViewSelectionChanged(*controller->getAudioWaveformOverviewView(),
                                                          samples(0), samples(100));
    EXPECT_EQ(settings().mSelectionChannelCount, 2U);
    EXPECT_EQ(settings().mSelectionDuration.getSampleCount(), 100U);
}

TEST_F(AudioEditWindowControllerTests, ThePlayHeadFollowsPlaybackInSamplesAndReturnsToTheSelection)
{
    AudioEditWindowController* controller = openWithFrames();
    PlaybackControlsUIHelper& helper = *controller->getPlaybackControlsUIHelper();
    // As the end of the action that filled the document does.
    controller->resetPlayback();
    // The transport reports seconds, the settings keep samples: 0.5 * 44100 is 22050. The rate is
    // checked too, because a sample count means nothing without it.
    controller->playbackControlsUIHelperPlayheadChangedToTime(helper, CTimeInfo(0.5F));
    EXPECT_EQ(settings().mPlayHeadCurrentTime.getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(settings().mPlayHeadCurrentTime.getSampleCount(), 22050U);
    EXPECT_EQ(settings().mPlayHeadCurrentTime.getSampleRate(), 44100.0F);

    // Also for an insertion point: the play head goes back to the selection's start.
    session().setSelection(samples(4410), samples(0), 0xFFFF, 0);
    // Moves the play head to 33075 first, away from the selection's start, so the return to 4410
    // is visible.
    controller->playbackControlsUIHelperPlayheadChangedToTime(helper, CTimeInfo(0.75F));
    controller->playbackControlsUIHelperFinished(helper);
    EXPECT_EQ(settings().mPlayHeadCurrentTime.getSampleCount(), 4410U);
    // The transport has to move as well as the stored play head. Its time is converted to a count
    // at 44100, where 4410 is a tenth of a second.
    EXPECT_EQ(CTimeInfo::sampleCountAt(helper.getCurrentTime(), 44100.0F), 4410U);
}

// A crop that fails after its first deletion: the window shows the content, markup and selection from before it,
// and the undo list is as it was.
TEST_F(AudioEditWindowControllerTests, AFailedCropLeavesEverythingAsBefore)
{
    AudioEditWindowController* controller = openWithFrames(20000);
    // Gives the undo list an entry to preserve. The reference frames are read after the reversal,
    // so they are the content the failed crop must restore.
    session().startReverse(false);
    ASSERT_TRUE(settle());
    std::vector<Float32> before = framesWithoutPlayer();
    auto* marker = new CMarker;
    // The marker lies beyond the selection, which runs from 5000 to 9000, so a crop carried
    // through would not leave it at 15000.
    marker->mTime = samples(15000);
    session().getMediaFileMetadata()->addMarker(marker);
    session().setSelection(samples(5000), samples(4000), 0xFFFF, 0);
    std::string durationText = sText(controller->getDurationTextField()->text());

    // The switch is static on the action class and so isn't tied to this session; it stays on
    // until it is turned off again below.
    CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(true);
    session().startCrop();
    ASSERT_TRUE(settle());
    CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(false);
    EXPECT_EQ(mDelegate.mCloses, 0);
    // A completed crop would leave 4000 frames, and one stopped after its first deletion some
    // other length below 20000.
    EXPECT_EQ(file().getDuration().getSampleCount(), 20000U);
    EXPECT_EQ(framesWithoutPlayer(), before);
    ASSERT_EQ(session().getMediaFileMetadata()->getMarkers().getCount(), 1U);
    EXPECT_EQ(session().getMediaFileMetadata()->getMarkers()[0]->mTime.getSampleCount(), 15000U);
    EXPECT_EQ(settings().mSelectionStartTime.getSampleCount(), 5000U);
    EXPECT_EQ(settings().mSelectionDuration.getSampleCount(), 4000U);
    // The name must still be that of the reversal: the failed crop adds no step of its own and
    // removes none.
    ASSERT_NE(session().getUndoName(), nullptr);
    EXPECT_EQ(sText(*session().getUndoName()), "Reverse Entire Content");
    EXPECT_EQ(sText(controller->getDurationTextField()->text()), durationText);
    CString start, end, duration;
    session().getSelectionTimeStrings(start, end, duration);
    EXPECT_EQ(sText(controller->getSelectionDurationTextField()->text()), sText(duration));
}

// Closing with Save waits for the save: the window goes at the save's end, and the document holds every edit.
TEST_F(AudioEditWindowControllerTests, CloseWithSaveClosesAtTheSavesEnd)
{
    AudioEditWindowController* controller = openWithFrames();
    auto* marker = new CMarker;
    marker->mTime = samples(12345);
    session().getMediaFileMetadata()->addMarker(marker);
    // The marker was added directly to the metadata, without an action, so the document is marked
    // by hand. Otherwise closing would have no change to ask about.
    session().setDirty(true);
    std::string document = path("edited.snef");

    closeAndSave(document);
    // Catches the state in between: the close has been accepted and waits on the save, the
    // delegate has not been told, and the action is still running.
    EXPECT_TRUE(mStage.pumpUntil([&] { return controller->isCloseAfterSavePending(); }));
    EXPECT_EQ(mDelegate.mCloses, 0);
    EXPECT_TRUE(session().hasRunningAction());
    EXPECT_TRUE(mStage.pumpUntil([&] { return mDelegate.mCloses == 1; }));
    EXPECT_FALSE(session().isDirty());
    EXPECT_EQ(mDelegate.mCancelledCloses, 0);
    // One request in all, the question whether to save; the successful save raises no other alert.
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);

    std::unique_ptr<CAudioEditSession> reloaded = reloadedSession(document);
    ASSERT_EQ(reloaded->getMediaFileMetadata()->getMarkers().getCount(), 1U);
    EXPECT_EQ(reloaded->getMediaFileMetadata()->getMarkers()[0]->mTime.getSampleCount(), 12345U);
    // The frame count shows that the audio went into the document along with the marker.
    EXPECT_EQ(reloaded->getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount(), 44100U);
}

// A save that cannot be written keeps the window and its document, and cancels the close (and so a quit).
TEST_F(AudioEditWindowControllerTests, CloseWithAFailedSaveKeepsTheWindow)
{
    AudioEditWindowController* controller = openWithFrames();
    session().setDirty(true);
    // Creates an ordinary file and then uses its path as a folder, so nothing can be written below
    // it.
    std::ofstream(path("plain-file")) << "a file where a folder should be";

    closeAndSave(path("plain-file") + "/edited.snef");
    EXPECT_TRUE(mStage.pumpUntil([&] { return mDelegate.mCancelledCloses == 1; }));
    // The cancelled close may be reported before the action has ended, so the test waits for that
    // too before it checks what is left.
    EXPECT_TRUE(mStage.pumpUntil([&] { return !session().hasRunningAction(); }));
    EXPECT_EQ(mDelegate.mCloses, 0);
    EXPECT_FALSE(controller->isCloseAfterSavePending());
    EXPECT_TRUE(session().isDirty());
    // The save reported its failure once; the window adds nothing.
    EXPECT_EQ(mStage.mLog.countErrors("CAudioEditActionSave"), 1U);
}

// A dragged item changes the document: closing then asks, and Save keeps the new times.
TEST_F(AudioEditWindowControllerTests, DraggedItemsMarkTheDocumentChanged)
{
    enum EItem { kMarker, kLoopEdge, kFade };
    // Each item gets a window and document of its own, so one drag can't leave changes that affect
    // the next.
    for (EItem item : {kMarker, kLoopEdge, kFade}) {
        AudioEditWindowController* controller = openWithFrames();
        CMediaFileMetadata& metadata = *session().getMediaFileMetadata();
        auto* marker = new CMarker;
        marker->mTime = samples(1000);
        metadata.addMarker(marker);
        auto* loop = new CLoop;
        loop->mStartTime = samples(2000);
        loop->mDuration = samples(3000);
        metadata.addLoop(loop);
        auto* fade = new CFade;
        fade->mStartTime = samples(0);
        fade->mDuration = samples(500);
        metadata.addFade(fade);
        std::string document = path("dragged.snef");
        // Removes the document of the previous round, since all rounds use the same path. Nothing
        // happens if there is none.
        std::filesystem::remove(document);
        CFileX documentFile = sFileAt(document);
        // A first save gives the document a file and leaves it clean. The close below then needs
        // no save panel, and a dirty state can come only from the drag. The file object is passed
        // by address and stays alive until the save has ended.
        session().startSave(&documentFile, false, true, nullptr);
        EXPECT_TRUE(mStage.pumpUntil([&] { return !session().hasRunningAction(); }));
        ASSERT_FALSE(session().isDirty()) << item;
        // Requests pile up over the rounds; clearing them lets the check after closing count
        // exactly one.
        mAlerts.mRequests.clear();

        QFAudioWaveformView& view = *controller->getAudioWaveformView();
        // The calls keep the order of a real drag: the start notice while the item still has its
        // old time, then the change itself, then the notice that it has changed. Afterwards the
        // document must be dirty and have a step to undo.
        if (item == kMarker) {
            controller->audioWaveformViewMarkerMoveStarted(view);
            marker->mTime = samples(1500);
        } else if (item == kLoopEdge) {
            controller->audioWaveformViewLoopResizeStarted(view);
            loop->mDuration = samples(4000);
        } else {
            controller->audioWaveformViewFadeMoveStarted(view);
            fade->mStartTime = samples(100);
        }
        controller->audioWaveformViewMetaInfoChanged(view);
        EXPECT_TRUE(session().isDirty()) << item;
        EXPECT_TRUE(controller->getWindow().isWindowModified()) << item;
        ASSERT_NE(session().getUndoName(), nullptr) << item;

        closeAndSave(document);
        EXPECT_TRUE(mStage.pumpUntil([&] { return mDelegate.mCloses == 1; })) << item;
        EXPECT_EQ(mAlerts.mRequests.size(), 1U) << item;
        std::unique_ptr<CAudioEditSession> reloaded = reloadedSession(document);
        CMediaFileMetadata& loaded = *reloaded->getMediaFileMetadata();
        ASSERT_EQ(loaded.getMarkers().getCount(), 1U);
        ASSERT_EQ(loaded.getLoops().getCount(), 1U);
        ASSERT_EQ(loaded.getFades().getCount(), 1U);
        // Only the dragged item may have a new time. In the marker's round the marker reads 1500,
        // while the loop keeps its 3000 frames and the fade still starts at 0.
        EXPECT_EQ(loaded.getMarkers()[0]->mTime.getSampleCount(), (item == kMarker) ? 1500U : 1000U);
        EXPECT_EQ(loaded.getLoops()[0]->mDuration.getSampleCount(), (item == kLoopEdge) ? 4000U : 3000U);
        EXPECT_EQ(loaded.getFades()[0]->mStartTime.getSampleCount(), (item == kFade) ? 100U : 0U);
        // The delegate outlives the window. Left at 1, the counter would satisfy the next round's
        // wait before its window had closed.
        mDelegate.mCloses = 0;
    }
}

} // namespace
