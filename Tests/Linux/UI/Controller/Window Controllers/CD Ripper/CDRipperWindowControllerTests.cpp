/*
 * These tests run the CD ripper's window controller against disc images, a scripted alert service
 * and a clock the test can stop. Most tests build a fixture, start a run with beginCDRip(), then
 * insert an image, click a control or hand an event to handleEvent(), and read back the ripper's
 * state, the window's fields and the stored preferences. The ripper exists only between the start
 * of a run and its close, so whatever belongs to it has to be fetched again for the next run.
 * Answers to alerts are queued before the disc that raises them goes in, and the event loop is
 * pumped before an outcome is checked. The small helpers at the top turn the table, its selection,
 * a folder and a menu into plain values to compare.
 */
#include "SCDRipperWindowFixture.h"

#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CSplitAudioFileRegistry.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"
#include "QFTableView.h"
#include "SAlertClicks.h"
#include "WindowSheets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace JobHarness;
using R = CMediaAssetCDRipper;

namespace {

// Reads the texts through the table's model, top row first, so a test sees what the table offers
// and not what the ripper holds. The order is the table's own: position n in the result is row n
// for selectRow().
std::vector<std::string> sRows(const CDRipperWindowController& controller)
{
    std::vector<std::string> rows;
    QAbstractItemModel* model = controller.getTableView()->model();
    for (int row = 0; row < model->rowCount(); row++)
        rows.push_back(model->index(row, 0).data().toString().toStdString());
    return rows;
}

// Gives -1 when nothing is selected, which can't be mistaken for row 0. With several rows selected
// it would report just the first of the list.
int sSelectedRow(const CDRipperWindowController& controller)
{
    QModelIndexList rows = controller.getTableView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// A folder that doesn't exist gives the same empty list as an empty one, so an empty result means
// "no files" in either case. Subfolders are listed by name too, but not entered.
std::vector<std::string> sFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Collects the tags of a pop-up's items through its submenus, depth first: an item's own tag comes
// before those of the submenu it opens. An item that opens a submenu is therefore checked like any
// other.
std::vector<int> sTags(PopUpButton* button)
{
    std::vector<int> tags;
    // The lambda calls itself for submenus, which it can do through the std::function variable it
    // captures by reference; an auto variable couldn't be named inside its own initializer.
    std::function<void(QMenu&)> collect = [&](QMenu& menu) {
        for (QAction* item : menu.actions()) {
            tags.push_back(NSMenuItemAdditions::getTag(*item));
            if (item->menu() != nullptr)
                collect(*item->menu());
        }
    };
    collect(button->getPopUpMenu());
    return tags;
}

} // namespace

// Walks one window through waiting, ripping, waiting again and idle, and checks at each stop which
// groups are enabled and what the fields show. The steps build on each other, so their order
// matters.
TEST(CDRipperWindowControllerTests, UpdateUIFollowsWaitingRippingAndIdle)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(bench.mDiscs.mImported);
    ASSERT_TRUE(controller.beginCDRip());
    EXPECT_FALSE(controller.beginCDRip()) << "one run at a time";
    EXPECT_EQ(sRows(controller), (std::vector<std::string>{"Birds", "Ocean Recordings"}));

    // Waiting: the chosen disc and its library, no progress, the blinking prompt.
    EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);
    EXPECT_TRUE(controller.getTableView()->isEnabled());
    EXPECT_TRUE(controller.getStoredFormatBox()->isEnabled());
    EXPECT_TRUE(controller.getCurrentCDBox()->isEnabled());
    EXPECT_FALSE(controller.getProgressBox()->isEnabled());
    EXPECT_FALSE(controller.getChangeCDButton()->isEnabled());
    EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), "Birds");
    EXPECT_EQ(bench.text(controller.getCurrentCDLibraryTextField()),
              sText(bench.ripper().getCurrentDiscLibraryPath()));
    EXPECT_FALSE(bench.text(controller.getCurrentCDLibraryTextField()).empty());
    EXPECT_TRUE(controller.isFlashTimerRunning());

    // Ripping: only the progress and the change-CD button.
    bench.insert(sEvenDisc(2, 100, "Birds"), "birds");
    // Asserted, not just expected: the checks that follow describe the ripping state and would
    // mean nothing in another one.
    ASSERT_EQ(bench.state(), (UInt32) R::kStateRipping);
    EXPECT_FALSE(controller.getTableView()->isEnabled());
    EXPECT_FALSE(controller.getStoredFormatBox()->isEnabled());
    EXPECT_FALSE(controller.getCurrentCDBox()->isEnabled());
    EXPECT_TRUE(controller.getProgressBox()->isEnabled());
    EXPECT_TRUE(controller.getChangeCDButton()->isEnabled());
    EXPECT_FALSE(controller.isFlashTimerRunning()) << "the prompt stops as the rip starts";

    // Change CD: back to waiting, the progress emptied but for the overall bar.
    CEvent progress = sCDRipperProgressEvent();
    // Fills the progress fields first. Without this the checks for empty fields after the click
    // could pass because nothing had ever been written there.
    controller.handleEvent(&progress);
    QTest::mouseClick(controller.getChangeCDButton(), Qt::LeftButton);
    EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);
    EXPECT_TRUE(bench.isDriveEmpty());
    for (QLabel* field : {controller.getProgressTrackTextField(), controller.getProgressIndexTextField(),
                          controller.getProgressTrackTimeTextField(), controller.getProgressCDTimeTextField(),
                          controller.getProgressTrackRateTextField(), controller.getProgressCDRateTextField()})
        EXPECT_EQ(bench.text(field), "") << field->objectName().toStdString();
    EXPECT_EQ(controller.getProgressTrackProgressIndicator()->value(), 0);
    EXPECT_EQ(controller.getProgressCDProgressIndicator()->value(), 0);
    // 250 is the value the progress event put there. The overall bar spans all the discs of the
    // run, so changing one disc doesn't reset it.
    EXPECT_EQ(controller.getProgressOverallProgressIndicator()->value(), 250);
    EXPECT_TRUE(controller.isFlashTimerRunning());

    // Idle: no ripper, empty fields.
    controller.close();
    EXPECT_EQ(controller.getMediaAssetCDRipper(), nullptr);
    EXPECT_FALSE(controller.getWindow()->isVisible());
    // Called once more by hand with no ripper present: updateUI() has to cope with that and leave
    // the fields empty, the table without rows and the timer stopped.
    controller.updateUI();
    EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), "");
    EXPECT_EQ(bench.text(controller.getCurrentCDLibraryTextField()), "");
    EXPECT_FALSE(controller.getChangeCDButton()->isEnabled());
    EXPECT_FALSE(controller.isFlashTimerRunning());
    EXPECT_TRUE(sRows(controller).empty());
}

// Hands the ripper's four kinds of event straight to handleEvent(), so each reaction is seen
// without a real rip. It also checks that foreign events are refused.
TEST(CDRipperWindowControllerTests, TheRippersEventsReachTheirFields)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());

    // 'MAR3': the nine fields in the table's order, and nothing else: the waiting state would empty them.
    CEvent progress = sCDRipperProgressEvent();
    // The ripper is still waiting here, so the fields keep their values only as long as this event
    // doesn't lead to updateUI().
    EXPECT_EQ(controller.handleEvent(&progress), kNoError);
    // The nine expected values all differ, so a value that landed in a neighbour's field would
    // fail a check.
    EXPECT_EQ(controller.getProgressOverallProgressIndicator()->value(), 250);
    EXPECT_EQ(bench.text(controller.getProgressCDTimeTextField()), "0:01:06");
    EXPECT_EQ(controller.getProgressCDProgressIndicator()->value(), 500);
    EXPECT_EQ(bench.text(controller.getProgressCDRateTextField()), "11.0x");
    EXPECT_EQ(bench.text(controller.getProgressTrackTextField()), "7");
    EXPECT_EQ(bench.text(controller.getProgressTrackTimeTextField()), "0:00:12");
    EXPECT_EQ(controller.getProgressTrackProgressIndicator()->value(), 750);
    EXPECT_EQ(bench.text(controller.getProgressTrackRateTextField()), "3.0x");
    EXPECT_EQ(bench.text(controller.getProgressIndexTextField()), "2");

    // 'MAR1': the table and updateUI; a click on a row chooses that disc.
    controller.getTableView()->selectRow(1, false);
    // Selecting the row has already changed the ripper's current disc; the fields then follow from
    // the ripper, not from the table.
    EXPECT_EQ(sText(bench.ripper().getCurrentDiscName()), "Ocean Recordings");
    EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), "Ocean Recordings");
    EXPECT_EQ(bench.text(controller.getProgressTrackTextField()), "") << "updateUI ran";
    EXPECT_EQ(sSelectedRow(controller), 1) << "the reload keeps the row";

    // 'MAR2': the row of the ripper's disc.
    controller.getTableView()->selectRow(0, false);
    // The disc is changed on the ripper itself while the table stands on row 0. The selection was
    // 1 before, so without the step back to row 0 the check below would prove nothing.
    bench.ripper().selectDisc(1);
    CEvent discs(R::kKindDiscsChanged);
    EXPECT_EQ(controller.handleEvent(&discs), kNoError);
    EXPECT_EQ(sSelectedRow(controller), 1);

    // Two refusals: an unknown kind, and a known kind under another event class. Both must match,
    // and kNotHandledError tells the caller that the event is still open.
    CEvent other('Othr');
    EXPECT_EQ(controller.handleEvent(&other), CEvent::kNotHandledError);
    CEvent otherClass('Wind', R::kKindStateChanged);
    EXPECT_EQ(controller.handleEvent(&otherClass), CEvent::kNotHandledError);

    // 'MAR4' closes, once the ripper's event has returned.
    CEvent done(R::kKindAllRipped);
    EXPECT_EQ(controller.handleEvent(&done), kNoError);
    // The ripper must still exist when its own event returns, so the handler only arranges the
    // close. The pump after this line carries it out, and only then is the ripper gone.
    EXPECT_NE(controller.getMediaAssetCDRipper(), nullptr);
    bench.stage().pump();
    EXPECT_EQ(controller.getMediaAssetCDRipper(), nullptr);
    EXPECT_FALSE(controller.getWindow()->isVisible());
}

// Steps a stopped clock by whole seconds and records the disc field after each step, so the
// blinking is checked without real waiting.
TEST(CDRipperWindowControllerTests, TheDiscNameAndTheInsertPromptAlternateEachSecond)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    // Stopped before the run begins, so no real time passes between the start of the flash timer
    // and the first tick.
    bench.stage().mClock.stop();
    ASSERT_TRUE(controller.beginCDRip());
    const std::string prompt = "Insert the CD \"Birds\"";
    std::vector<std::string> shown;
    for (int tick = 0; tick < 4; tick++) {
        // Advancing the clock makes the timer due; the pass that follows lets it fire. Both are
        // needed for one change of the text.
        bench.stage().mClock.advance(1.0);
        bench.stage().mScope.runPass();
        shown.push_back(bench.text(controller.getCurrentCDCDTextField()));
    }
    // The run starts with the plain name showing, so the first tick brings the prompt. After four
    // ticks the name is back.
    EXPECT_EQ(shown, (std::vector<std::string>{prompt, "Birds", prompt, "Birds"}));
    // A new choice blinks with its own name.
    controller.getTableView()->selectRow(1, false);
    // Choosing a row shows the new disc's plain name, and one second later its prompt, with
    // nothing left over from "Birds".
    bench.stage().mClock.advance(1.0);
    bench.stage().mScope.runPass();
    EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), "Insert the CD \"Ocean Recordings\"");
}

// Follows each stored-format control to two places: the running ripper's settings and the
// preference that the next run reads.
TEST(CDRipperWindowControllerTests, TheStoredFormatControlsSaveTheRipFormat)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    // A reference into the ripper, so later changes by the controls show through it. It is valid
    // only while this run lasts and isn't used after close() below.
    CMediaAssetProcessSettings& settings = bench.ripper().getProcessSettings();
    EXPECT_EQ(controller.getStoredFormatFormatPopUpButton()->currentIndex(), settings.mSplitAudioFileOption);
    EXPECT_TRUE(controller.getStoredFormatProduceMetadataCheckBox()->isChecked()) << "the default 3 shows on";

    QCheckBox* box = controller.getStoredFormatProduceMetadataCheckBox();
    QTest::mouseClick(box, Qt::LeftButton);
    // The box stands for two states while the option holds a number: the default 3 shows as
    // checked, unchecking stores 0, and checking again stores 2, not the earlier 3.
    EXPECT_EQ(settings.mMetadataOptions, 0u);
    EXPECT_EQ(bench.storedSettings().mMetadataOptions, 0u);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(settings.mMetadataOptions, 2u);
    EXPECT_EQ(bench.storedSettings().mMetadataOptions, 2u);

    QComboBox* format = controller.getStoredFormatFormatPopUpButton();
    ASSERT_EQ(format->count(), 3);
    format->setCurrentIndex(1);
    // Called directly after the index is set, so the check doesn't depend on which signal of the
    // combo box leads to this handler.
    controller.formatChanged();
    EXPECT_EQ(settings.mSplitAudioFileOption, 1);
    EXPECT_EQ(bench.storedSettings().mSplitAudioFileOption, 1);

    // The chooser edits the rip's own format, without the choices a rip cannot have.
    MediaFileFormatUIHelper& helper = *controller.getMediaFileFormatUIHelper();
    // The same address, not an equal copy: edits made in the chooser must reach the ripper's
    // format without being copied back.
    EXPECT_EQ(helper.getFileMediaInfo(), &settings.mFileMediaInfo);
    for (PopUpButton* button : {helper.getBitDepthPopUpButton(), helper.getSampleRatePopUpButton(),
                                helper.getChannelsPopUpButton()}) {
        std::vector<int> tags = sTags(button);
        // An empty menu would pass the loop below without a single check.
        EXPECT_FALSE(tags.empty());
        // Each item must carry a positive tag, the one exception being the item for another sample
        // rate. An item with tag 0 or any other negative tag fails, with the button's name and the
        // tag in the message.
        for (int tag : tags)
            EXPECT_TRUE((tag > 0) || (tag == MediaFileFormatUIHelper::kOtherSampleRateTag))
                    << button->objectName().toStdString() << " has the item " << tag;
    }
    // Changes the format through the helper and then makes the helper's notification by hand; that
    // call is what saves the format. The value is read back from the stored settings to show that
    // it got there.
    helper.getAudioTrackMediaInfo()->setBitDepth(24);
    controller.mediaFileFormatUIHelperFileMediaInfoChanged(helper);
    EXPECT_EQ(bench.storedSettings().mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getBitDepth(), 24);

    // The next run shows what was stored, on its own ripper's settings.
    controller.close();
    // A new run has a new ripper, so index 1 and the checked box can come only from what was
    // stored. The last check shows that the helper now points at the new ripper's format and no
    // longer at the old one.
    ASSERT_TRUE(controller.beginCDRip());
    EXPECT_EQ(controller.getStoredFormatFormatPopUpButton()->currentIndex(), 1);
    EXPECT_TRUE(controller.getStoredFormatProduceMetadataCheckBox()->isChecked());
    EXPECT_EQ(helper.getFileMediaInfo(), &bench.ripper().getProcessSettings().mFileMediaInfo);
}

// Stores preferences of the wrong shape and starts a run with each: the run must still begin, with
// one 16-bit AIFF track and a split option the pop-up can show.
TEST(CDRipperWindowControllerTests, ADamagedStoredFormatFallsBackToTheDefaults)
{
    struct SCase {
        const char* mName;
        std::function<void()> mStore;
    };
    const SPref pref("CDRipFileFormat");
    const SCase cases[] = {
        {"a text", [&] { CPreferences::set(SStringPref("CDRipFileFormat", CString()), CString("AIFF")); }},
        {"a format that is a number, a wild option",
         [&] {
             // Both values are wrong in different ways: 7 is a number where a dictionary belongs,
             // and 9 has the right type but lies past the pop-up's three entries, 0 to 2.
             CDictionaryX stored;
             stored.setUInt32(CString("fileMediaInfo"), 7);
             stored.setUInt16(CString("splitAudioFileOption"), 9);
             sSetDictionaryXPref(pref, stored);
         }},
        {"a format without tracks",
         [&] {
             // The format is a dictionary this time, but an empty one, so reading it yields no
             // track to take a bit depth from.
             CDictionaryX stored;
             stored.setDictionary(CString("fileMediaInfo"), CDictionaryX());
             sSetDictionaryXPref(pref, stored);
         }},
    };
    for (const SCase& row : cases) {
        SCOPED_TRACE(row.mName);
        // A fixture of its own for each case, built before the damaged value is stored. The value
        // has to be in place before beginCDRip(), which makes the ripper whose settings are
        // checked.
        SCDRipperWindowFixture bench;
        row.mStore();
        ASSERT_TRUE(bench.controller().beginCDRip());
        CMediaAssetProcessSettings& settings = bench.ripper().getProcessSettings();
        // Asserted because the bit depth below is read from track 0, which must exist.
        ASSERT_EQ(settings.mFileMediaInfo.getAudioTrackMediaInfoCount(), 1u);
        EXPECT_EQ(settings.mFileMediaInfo.getFileTypeID(), (OSType) 'AIFF');
        EXPECT_EQ(settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getBitDepth(), 16);
        EXPECT_GE(settings.mSplitAudioFileOption, 0);
        EXPECT_LE(settings.mSplitAudioFileOption, 2);
        // The pop-up and the setting have to agree: a fallback applied to only one of them would
        // show a format that isn't the one ripped.
        EXPECT_EQ(bench.controller().getStoredFormatFormatPopUpButton()->currentIndex(),
                  settings.mSplitAudioFileOption);
    }
}

// Each disc prompt by its buttons, Escape (no button) and a response past its buttons: the last listed button.
TEST(CDRipperWindowControllerTests, EachDiscPromptAnswersByItsButtons)
{
    // How the state and the drive together tell the answers apart: kept is waiting with the disc
    // still in, ejected is waiting with an empty drive. The two ripping outcomes differ in the
    // name the rip goes under, the chosen disc's or the inserted one's.
    enum EOutcome { kKept, kEjected, kRipsChosen, kRipsInserted };
    struct SCase {
        const char* mImage;
        const char* mMessage;
        int mButton;
        EOutcome mOutcome;
    };
    // The last button differs between prompts, and with it the result of -1 and 3. For the data
    // disc, button 0 ejects and the last one, 1, keeps the disc, so -1 and 3 keep it. For the
    // other prompts the last button ejects: with "ocean" that is button 2, so -1 and 3 eject.
    const SCase cases[] = {
        {"data", "The inserted disc is not an audio CD.", 0, kEjected},
        {"data", "The inserted disc is not an audio CD.", 1, kKept},
        {"data", "The inserted disc is not an audio CD.", -1, kKept},
        {"data", "The inserted disc is not an audio CD.", 3, kKept},
        {"whales", "The inserted CD \"Whales\" is not one of the CDs to rip.", 0, kRipsChosen},
        {"whales", "The inserted CD \"Whales\" is not one of the CDs to rip.", 1, kEjected},
        {"whales", "The inserted CD \"Whales\" is not one of the CDs to rip.", -1, kEjected},
        {"unnamed", "The inserted CD has no name.", 0, kRipsChosen},
        {"unnamed", "The inserted CD has no name.", 1, kEjected},
        {"unnamed", "The inserted CD has no name.", 3, kEjected},
        {"ocean", "The inserted CD \"Ocean Recordings\" is not the chosen CD \"Birds\".", 0, kRipsChosen},
        {"ocean", "The inserted CD \"Ocean Recordings\" is not the chosen CD \"Birds\".", 1, kRipsInserted},
        {"ocean", "The inserted CD \"Ocean Recordings\" is not the chosen CD \"Birds\".", 2, kEjected},
        {"ocean", "The inserted CD \"Ocean Recordings\" is not the chosen CD \"Birds\".", -1, kEjected},
        {"ocean", "The inserted CD \"Ocean Recordings\" is not the chosen CD \"Birds\".", 3, kEjected},
    };
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    int number = 0;
    for (const SCase& row : cases) {
        SCOPED_TRACE(std::string(row.mImage) + " " + std::to_string(row.mButton));
        ASSERT_TRUE(controller.beginCDRip());
        // One window and one alert service serve all the cases, so the records of the case before
        // are dropped; index 0 below is then this case's alert.
        bench.mAlerts.mRequests.clear();
        bench.mAlerts.mWindows.clear();
        // Queued before the disc goes in, because inserting it is what raises the alert.
        bench.mAlerts.script(row.mButton);
        std::string image = std::string(row.mImage);
        // The data disc has a single MODE1/2352 track and so no audio. "Whales" is named but not
        // in the library, "unnamed" has no title, and disc A is in the library but isn't the
        // chosen "Birds".
        SCDImage disc = (image == "data")      ? SCDImage{"Data", {{"MODE1/2352", {{1, 0}}}}, 300}
                        : (image == "whales")  ? sEvenDisc(2, 100, "Whales")
                        : (image == "unnamed") ? sEvenDisc(2, 100)
                                               : sDiscA();
        // The running number keeps the image names apart, since most images occur in several
        // cases: "data0", "data1" and so on.
        bench.insert(disc, image + std::to_string(number++));
        ASSERT_EQ(bench.mAlerts.mRequests.size(), 1u);
        const SAlertRequest& request = bench.mAlerts.mRequests[0];
        EXPECT_EQ(sText(request.mMessageText), row.mMessage);
        EXPECT_EQ(request.mStyle, SAlertRequest::kStyleInformational);
        EXPECT_FALSE(request.mSuppressionButtonTitle.hasValue());
        EXPECT_EQ(bench.mAlerts.mWindows[0], controller.getWindow());
        // The answer takes effect through the event loop, so the loop is pumped before the state
        // is read.
        bench.stage().pump();
        bench.stage().pump();
        switch (row.mOutcome) {
            case kKept:
                EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);
                EXPECT_FALSE(bench.isDriveEmpty());
                break;
            case kEjected:
                EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);
                EXPECT_TRUE(bench.isDriveEmpty());
                break;
            case kRipsChosen:
                EXPECT_EQ(bench.state(), (UInt32) R::kStateRipping);
                EXPECT_EQ(sText(bench.ripper().getCurrentDiscName()), "Birds");
                break;
            case kRipsInserted:
                EXPECT_EQ(bench.state(), (UInt32) R::kStateRipping);
                EXPECT_EQ(sText(bench.ripper().getCurrentDiscName()), "Ocean Recordings");
                EXPECT_EQ(sSelectedRow(controller), 1) << "the inserted disc's row";
                break;
        }
        // Closing has to empty the drive after each outcome, also after the one that kept the disc
        // and the ones in mid-rip. The next case then starts with an empty drive.
        controller.close();
        EXPECT_TRUE(bench.isDriveEmpty());
        // Gives work still queued by the closed run a chance to finish before the next case calls
        // beginCDRip().
        for (int pass = 0; pass < 3; pass++)
            bench.stage().pump();
    }
    EXPECT_TRUE(sFiles(bench.mDiscs.discPath("Birds")).empty()) << "a closed rip leaves no file";
    EXPECT_TRUE(sFiles(bench.mDiscs.discPath("Ocean Recordings")).empty());
}

// Checks the whole wording of the three-button prompt, where two names appear twice each: swapped
// placeholders would offer to rip the disc under the wrong name.
TEST(CDRipperWindowControllerTests, ThePromptsPlaceholdersAreTheDiscsNames)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    // Button 2 is the third and last, "Eject", so no rip starts and the alert is the only thing to
    // look at.
    bench.mAlerts.script(2);
    bench.insert(sDiscA(), "ocean");
    ASSERT_EQ(bench.mAlerts.messages().size(), 1u);
    EXPECT_EQ(bench.mAlerts.messages()[0],
              "The inserted CD \"Ocean Recordings\" is not the chosen CD \"Birds\". | Rip it as \"Birds\", rip "
              "\"Ocean Recordings\" instead, or eject it?");
    EXPECT_EQ(sText(bench.mAlerts.mRequests[0].mButtonTitles.back()), "Eject");
    EXPECT_EQ(bench.mAlerts.mRequests[0].mButtonTitles.size(), 3u);
}

// A real alert on the window: the ripper withdraws it when the disc goes, and Escape dismisses one.
TEST(CDRipperWindowControllerTests, AWithdrawnPromptClosesAndEscapeEjects)
{
    SCDRipperWindowFixture bench;
    // Takes the scripted service away, so the prompt becomes a real alert on the window. The last
    // line of the test puts the service back.
    AlertService::setCurrent(nullptr);
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    bench.insert(sDiscA(), "ocean");
    ASSERT_TRUE(sRunLoopUntil([&] { return !sShownAlerts().empty(); }));
    EXPECT_TRUE(WindowSheets::hasSheet(controller.getWindow()));
    bench.removeLastImage();
    // Checked with no turn of the event loop in between: the alert must be gone as soon as the
    // disc is.
    EXPECT_TRUE(sShownAlerts().empty());
    EXPECT_FALSE(WindowSheets::hasSheet(controller.getWindow()));
    // Leaves time for a late answer from the withdrawn alert. None may take effect, so the ripper
    // has to be waiting still.
    QTest::qWait(10);
    bench.stage().pump();
    EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);

    bench.insert(sDiscA(), "ocean again");
    ASSERT_TRUE(sRunLoopUntil([&] { return !sShownAlerts().empty(); }));
    // Escape goes to the real alert as a key press, the counterpart of the scripted -1 in the test
    // of the buttons.
    QTest::keyClick(sShownAlerts().front(), Qt::Key_Escape);
    ASSERT_TRUE(sRunLoopUntil([&] { return sShownAlerts().empty(); }));
    EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);
    EXPECT_TRUE(bench.isDriveEmpty()) << "Escape is the last button: eject";
    AlertService::setCurrent(&bench.mAlerts);
}

// The first run of a fresh program: the conversion job's own prompt appears on the ripper window.
TEST(CDRipperWindowControllerTests, TheFirstRipsJobPromptsOnTheRipperWindow)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    // The controller makes its window only when a run begins. The UI info handed to jobs must
    // therefore hold the window made by then, not the null pointer from before.
    ASSERT_EQ(controller.getWindow(), nullptr);
    ASSERT_TRUE(controller.beginCDRip());
    ASSERT_NE(controller.getWindow(), nullptr);
    EXPECT_EQ(controller.getUIInfo().mWindow, controller.getWindow());
    EXPECT_EQ(controller.getUIInfo().mHandler, nullptr);

    // No extension set for two channels, split files: the job asks.
    while (CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet(2))
        CSplitAudioFileRegistry::removeExtensionSet(*set);
    // Entry 1 stores split files, which need an extension set for the disc's two channels; with
    // the sets removed above, the job can't go on without asking.
    controller.getStoredFormatFormatPopUpButton()->setCurrentIndex(1);
    controller.formatChanged();
    bench.mAlerts.script(0);
    bench.mAlerts.script(0);
    bench.insert(sEvenDisc(2, 100, "Birds"), "birds");
    // The question comes from the conversion job and not from inserting the disc, so the loop is
    // pumped until the first request appears, within a limit.
    ASSERT_TRUE(bench.stage().pumpUntil([&] { return !bench.mAlerts.mRequests.empty(); }, 20000));
    EXPECT_EQ(sText(bench.mAlerts.mRequests[0].mMessageText),
              "No split-file extension set is defined for 2 channels.");
    EXPECT_EQ(bench.mAlerts.mWindows[0], controller.getWindow());
    controller.close();
    // The registry is shared by the whole program, so the sets removed above are loaded again for
    // the tests that follow.
    CSplitAudioFileRegistry::loadExtensionSets();
}

// The whole run, modal: disc A while "Birds" is chosen, ripped as itself; then "Birds"; the window closes itself.
TEST(CDRipperWindowControllerTests, AModalRunRipsBothDiscsAndCloses)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    // Answers the prompt that disc A will raise, as "Birds" is the chosen disc: button 1 rips the
    // inserted disc as itself.
    bench.mAlerts.script(1);
    bool didRun = false;
    // doCDRip() returns only when the run is over, so the steps are queued beforehand and run
    // inside its modal loop. didRun shows afterwards that they did.
    QTimer::singleShot(0, [&] {
        didRun = true;
        EXPECT_TRUE(controller.getWindow()->isVisible());
        EXPECT_EQ(controller.getWindow()->windowModality(), Qt::ApplicationModal);
        bench.insert(sDiscA(), "ocean");
        ASSERT_TRUE(bench.stage().pumpUntil([&] { return bench.state() == R::kStateRipping; }, 1000));
        EXPECT_EQ(sSelectedRow(controller), 1);
        ASSERT_TRUE(bench.waitUntilWaiting());
        // A ripped disc leaves the table, so "Birds" moves up to row 0 and matches the next image
        // without a prompt.
        EXPECT_EQ(sRows(controller), std::vector<std::string>{"Birds"});
        bench.insert(sEvenDisc(2, 100, "Birds"), "birds");
        // With the last disc done the controller closes by itself and lets go of the ripper. That
        // is the sign awaited here, and it also lets doCDRip() return.
        bench.stage().pumpUntil([&] { return controller.getMediaAssetCDRipper() == nullptr; }, 200000);
    });
    controller.doCDRip();
    EXPECT_TRUE(didRun);
    EXPECT_EQ(controller.getMediaAssetCDRipper(), nullptr);
    EXPECT_FALSE(controller.getWindow()->isVisible());
    EXPECT_EQ(sFiles(bench.mDiscs.discPath("Ocean Recordings")),
              (std::vector<std::string>{"Ocean Recordings_01_01.aif", "Ocean Recordings_02_01.aif",
                                        "Ocean Recordings_03_01.aif"}));
    EXPECT_EQ(sFiles(bench.mDiscs.discPath("Birds")),
              (std::vector<std::string>{"Birds_01_01.aif", "Birds_02_01.aif"}));
    EXPECT_TRUE(CDatabase::getMediaAssets().getCount() == 0) << "nothing left to rip";
}

// Discs named like a path, by a control character or longer than a file name may be show their names as text and
// rip into folders of their own inside the library, whose names fit the file system; the long disc's two tracks,
// whose names are cut alike, keep apart.
TEST(CDRipperWindowControllerTests, DiscNamesThatLookLikePathsOrControlsShowAsTextAndRipInside)
{
    const std::string longName(200, 'n');
    const std::string tooLong(300, 'm');
    // Each line of the list is one track, with fields parted by tabs. The 300-character disc has
    // two lines, with 1 and 2 in the second field; the other three discs have one line each.
    SCDRipperWindowFixture bench("../x\t1\t1\tA\n\x01\t1\t1\tB\n" + longName + "\t1\t1\tC\n" + tooLong +
                                 "\t1\t1\tD\n" + tooLong + "\t2\t1\tE\n");
    ASSERT_TRUE(bench.mDiscs.mImported);
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    std::vector<std::string> rows = sRows(controller);
    std::sort(rows.begin(), rows.end());
    // In byte order the control character comes first, then the dot, then "m" before "n". The
    // names appear whole, neither cut nor replaced: only files and folders get changed names.
    EXPECT_EQ(rows, (std::vector<std::string>{"\x01", "../x", tooLong, longName}));
    // A QLabel left to itself may take a text for rich text and interpret it; plain text shows the
    // name as it is.
    EXPECT_EQ(controller.getCurrentCDCDTextField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(controller.getCurrentCDLibraryTextField()->textFormat(), Qt::PlainText);

    // Read again because the sorted copy above no longer matches the table's row numbers, which
    // the loop needs.
    rows = sRows(controller);
    for (int row = 0; row < (int) rows.size(); row++) {
        controller.getTableView()->selectRow(row, false);
        EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), rows[(size_t) row]);
    }
    struct SDisc {
        std::string mName;
        // The image's own name: a disc without one is confirmed as the chosen disc.
        std::string mTitle;
        int mTracks;
    };
    // The 200-character disc is left out on purpose: it must be the only row left at the end.
    const SDisc discs[] = {{"../x", "../x", 1}, {"\x01", "", 1}, {tooLong, "", 2}};
    std::string root = bench.mDiscs.mFolder.mPath;
    int number = 0;
    for (const SDisc& disc : discs) {
        SCOPED_TRACE(number);
        rows = sRows(controller);
        auto found = std::find(rows.begin(), rows.end(), disc.mName);
        ASSERT_NE(found, rows.end());
        controller.getTableView()->selectRow((int) (found - rows.begin()), false);
        // An image without a title raises the "no name" prompt, whose button 0 rips it as the
        // chosen disc. "../x" carries its own title, matches the chosen disc and needs no answer.
        if (disc.mTitle.empty())
            bench.mAlerts.script(0);
        bench.insert(sEvenDisc(disc.mTracks, 40, disc.mTitle), "disc" + std::to_string(number++));
        // Waits for both signs: the ripper isn't ripping, and the disc has left the table. The
        // state alone wouldn't do, since it also holds before a rip has begun.
        ASSERT_TRUE(bench.stage().pumpUntil([&] {
            std::vector<std::string> left = sRows(controller);
            return (bench.state() != (UInt32) R::kStateRipping) &&
                    (std::find(left.begin(), left.end(), disc.mName) == left.end());
        }, 200000));
    }
    // Everything stays inside the library's folder.
    EXPECT_EQ(sFiles(root), (std::vector<std::string>{"Field Trips.txt", "Sounds"}));
    std::vector<std::string> ripped;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/Sounds"))
        if (entry.is_regular_file())
            ripped.push_back(entry.path().lexically_relative(root + "/Sounds").string());
    std::sort(ripped.begin(), ripped.end());
    // The 300 letters are cut to 255 for the folder. In the file names the cut takes the track
    // numbers away, so both tracks would be called the same; the second gets " 2", and 249 + 2 + 4
    // for ".aif" makes 255 again. It sorts first because a space comes before a dot. In "../x" the
    // slash becomes "_", and so does the file name's leading dot.
    std::string folder(255, 'm');
    EXPECT_EQ(ripped, (std::vector<std::string>{".._x/_._x_01_01.aif", "_/__01_01.aif",
                                                folder + "/" + std::string(249, 'm') + " 2.aif",
                                                folder + "/" + std::string(249, 'm') + ".aif"}));
    EXPECT_EQ(sRows(controller), std::vector<std::string>{longName});
    controller.close();
}

// Uses a real mouse click where the other tests call selectRow(), so the way from the table's
// viewport to the ripper is covered as well.
TEST(CDRipperWindowControllerTests, AClickOnADiscRowChoosesTheDisc)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    QFTableView* table = controller.getTableView();
    // The cell's position is asked for only once the window is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.getWindow()));
    QRect cell = table->visualRect(table->model()->index(1, 0));
    // An item view receives its mouse events on the viewport, and visualRect() gives viewport
    // coordinates, so the click goes there and not to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(sText(bench.ripper().getCurrentDiscName()), "Ocean Recordings");
    EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), "Ocean Recordings");
    EXPECT_EQ(sSelectedRow(controller), 1);
    controller.close();
}

TEST(CDRipperWindowControllerTests, WithoutCDAssetsTheTableIsEmptyAndTheWindowWaits)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    // The library has its discs as in the other tests, but the empty array passed here decides
    // what the run offers. No disc can then be chosen, so the fields stay empty while the ripper
    // waits.
    ASSERT_TRUE(controller.beginCDRip(CMediaAssetArray()));
    EXPECT_TRUE(sRows(controller).empty());
    EXPECT_EQ(bench.state(), (UInt32) R::kStateWaiting);
    EXPECT_EQ(bench.text(controller.getCurrentCDCDTextField()), "");
    EXPECT_EQ(bench.text(controller.getCurrentCDLibraryTextField()), "");
    EXPECT_FALSE(controller.getChangeCDButton()->isEnabled());
    controller.close();
}

// Reports closer together than the interval: the first shows at once, the last one when the interval is over.
TEST(CDRipperWindowControllerTests, QuickReportsShowTheLatestOnceTheIntervalIsOver)
{
    SCDRipperWindowFixture bench;
    CDRipperWindowController& controller = bench.controller();
    // With the clock stopped, the time between the two reports is exactly what the test advances,
    // however slowly the test runs.
    bench.stage().mClock.stop();
    ASSERT_TRUE(controller.beginCDRip());
    CEvent first = sCDRipperProgressEvent();
    controller.handleEvent(&first);
    EXPECT_EQ(bench.text(controller.getProgressTrackTextField()), "7");
    CEvent second = sCDRipperProgressEvent(0.25f, 0.5f, 0.75f, 8);
    // A quarter of the interval has passed when track 8 is reported, so the report is held back.
    // The pass after it shows that the field still reads 7.
    bench.stage().mClock.advance(CDRipperWindowController::kProgressInterval / 4);
    controller.handleEvent(&second);
    bench.stage().mScope.runPass();
    EXPECT_EQ(bench.text(controller.getProgressTrackTextField()), "7") << "not yet";
    // Now 1.25 intervals have passed since the first report. No third report arrives, so the 8 can
    // come only from the one held back: it was delayed, not dropped.
    bench.stage().mClock.advance(CDRipperWindowController::kProgressInterval);
    bench.stage().mScope.runPass();
    EXPECT_EQ(bench.text(controller.getProgressTrackTextField()), "8");
    controller.close();
}
