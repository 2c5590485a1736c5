/*
 * Drives the library-name dialog through its real modal loop and checks which button is enabled,
 * which is default, which library is selected and what answer and name come back. Most tests add
 * libraries to the emptied database, then hand a step to run(), which queues it to act once the
 * dialog is up. The name goes in as the proposal and comes back as edited, so tests check it after
 * the answer.
 */
#include "SDatabaseWindowsFixture.h"

#include "CDictionaryX.h"
#include "CMediaAssetLibrary.h"
#include "Database/LibraryNameForImportWindowController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Controller = LibraryNameForImportWindowController;

// The std::string return type gives the caller its own copy, which does not depend on the
// temporary that getCString() yields.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

class LibraryNameDialogTest : public SDatabaseWindowsTest {
protected:
    // Runs the dialog with the name; once it shows, the step looks at it and answers it.
    UInt32 run(CString& name, bool allowMerge, std::function<void(Controller&)> step)
    {
        Controller controller;
        bool stepped = false;
        // This must be queued before runModal, which does not return until the dialog is answered.
        // The zero timer then fires inside the modal loop, when the window is already active.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), controller.getWindow());
            stepped = true;
            step(controller);
            // A step may only look and leave the dialog open. Cancelling here ends the modal loop,
            // which would otherwise keep the test waiting, so such a run answers kAnswerCancel.
            if (controller.getWindow()->isVisible())
                controller.cancel();
        });
        UInt32 answer = controller.runModal(name, allowMerge);
        // Without this, a step that never ran would take its expectations with it unnoticed.
        EXPECT_TRUE(stepped);
        EXPECT_FALSE(controller.getWindow()->isVisible());
        return answer;
    }

    // Being default is checked apart from being enabled: with an empty name New is expected to be
    // disabled and still the default.
    static void expectButtons(Controller& controller, bool newEnabled, bool mergeEnabled, bool replaceEnabled,
                              QPushButton* defaultButton)
    {
        EXPECT_EQ(controller.getNewButton()->isEnabled(), newEnabled);
        EXPECT_EQ(controller.getMergeButton()->isEnabled(), mergeEnabled);
        EXPECT_EQ(controller.getReplaceButton()->isEnabled(), replaceEnabled);
        EXPECT_TRUE(defaultButton->isDefault());
        // Together with the check above, this makes sure that exactly one of the three buttons is
        // the default.
        for (QPushButton* button : {controller.getNewButton(), controller.getMergeButton(),
                                    controller.getReplaceButton()})
            if (button != defaultButton) {
                EXPECT_FALSE(button->isDefault());
            }
    }

    static CMediaAssetLibrary* selected(Controller& controller)
    {
        // A null collection stays null through the cast, so tests compare with nullptr to mean
        // that no row is selected.
        return static_cast<CMediaAssetLibrary*>(controller.getMediaAssetLibrariesOutlineView()->getSelectedCollection());
    }
};

} // namespace

TEST_F(LibraryNameDialogTest, AnExistingNameWithMergeSelectsItAndMakesMergeTheDefault)
{
    // A second library makes the selection check mean something: with Foley alone, a dialog that
    // selected any row would pass.
    addLibrary("Ambience");
    CMediaAssetLibrary* foley = addLibrary("Foley");
    CString name("Foley");
    UInt32 answer = run(name, true, [foley](Controller& controller) {
        EXPECT_EQ(selected(controller), foley);
        EXPECT_FALSE(controller.getMergeButton()->isHidden());
        expectButtons(controller, false, true, true, controller.getMergeButton());
        EXPECT_EQ(controller.getWindow()->focusWidget(), controller.getLibraryNameTextField());
        // Return presses the default button.
        QTest::keyClick(controller.getLibraryNameTextField(), Qt::Key_Return);
    });
    EXPECT_EQ(answer, Controller::kAnswerMerge);
    EXPECT_EQ(sText(name), "Foley");
}

TEST_F(LibraryNameDialogTest, WithoutMergeReplaceIsTheDefaultAndADoubleClickReplaces)
{
    CMediaAssetLibrary* foley = addLibrary("Foley");
    CString name("Foley");
    UInt32 answer = run(name, false, [foley](Controller& controller) {
        EXPECT_TRUE(controller.getMergeButton()->isHidden());
        // Merge is expected to be hidden but still enabled, because the name matches a library;
        // only the default moves on to Replace.
        expectButtons(controller, false, true, true, controller.getReplaceButton());
        QFMediaAssetLibrariesOutlineView& outline = *controller.getMediaAssetLibrariesOutlineView();
        QPoint onRow = outline.visualRect(outline.itemAtRow(0)).center();
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, onRow);
        (void) foley;
    });
    EXPECT_EQ(answer, Controller::kAnswerReplace);
}

TEST_F(LibraryNameDialogTest, ADoubleClickWithMergeOfferedMerges)
{
    addLibrary("Foley");
    // The proposal matches no library, so the selection and the returned name can only come from
    // the click on the row.
    CString name("Something new");
    UInt32 answer = run(name, true, [](Controller& controller) {
        QFMediaAssetLibrariesOutlineView& outline = *controller.getMediaAssetLibrariesOutlineView();
        QPoint onRow = outline.visualRect(outline.itemAtRow(0)).center();
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, onRow);
    });
    EXPECT_EQ(answer, Controller::kAnswerMerge);
    // The click chose the library, so its name came into the field.
    EXPECT_EQ(sText(name), "Foley");
}

TEST_F(LibraryNameDialogTest, ANameDifferingOnlyInCaseIsANewName)
{
    addLibrary("Foley");
    CString name("foley");
    UInt32 answer = run(name, true, [](Controller& controller) {
        EXPECT_EQ(selected(controller), nullptr);
        // Matching is case-sensitive: "foley" leaves "Foley" unselected and counts as free, so New
        // is enabled while Merge and Replace are not.
        expectButtons(controller, true, false, false, controller.getNewButton());
        QTest::keyClick(controller.getLibraryNameTextField(), Qt::Key_Return);
    });
    EXPECT_EQ(answer, Controller::kAnswerNew);
    EXPECT_EQ(sText(name), "foley");
}

TEST_F(LibraryNameDialogTest, TypingANewNameDeselectsAndCancelStillHandsBackTheEditedName)
{
    CMediaAssetLibrary* foley = addLibrary("Foley");
    CString name("Foley");
    UInt32 answer = run(name, true, [foley](Controller& controller) {
        EXPECT_EQ(selected(controller), foley);
        // The field now holds a name that no library has, so the selection must go and the buttons
        // switch from Merge and Replace to New.
        QTest::keyClicks(controller.getLibraryNameTextField(), " Two");
        EXPECT_EQ(selected(controller), nullptr);
        expectButtons(controller, true, false, false, controller.getNewButton());
        // Back to the library by name, then by a click on its row.
        controller.getLibraryNameTextField()->clear();
        expectButtons(controller, false, false, false, controller.getNewButton());
        QFMediaAssetLibrariesOutlineView& outline = *controller.getMediaAssetLibrariesOutlineView();
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(outline.itemAtRow(0)).center());
        EXPECT_EQ(controller.getLibraryNameTextField()->text(), QStringLiteral("Foley"));
        EXPECT_EQ(selected(controller), foley);
        // The click put "Foley" in the field, and this key is expected to land after it, giving
        // the "Foley!" checked below.
        QTest::keyClicks(controller.getLibraryNameTextField(), "!");
        QTest::mouseClick(controller.getCancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(answer, Controller::kAnswerCancel);
    // The edited name is written back even on Cancel, so a caller has to look at the answer before
    // using the name.
    EXPECT_EQ(sText(name), "Foley!");
}

TEST_F(LibraryNameDialogTest, OnlyTopLevelLibrariesAreShownAndMatched)
{
    CMediaAssetLibrary* top = addLibrary("Top");
    // Kid exists in the database but only beneath Top. Proposing its name must therefore behave
    // like a new name, with one childless row shown.
    CMediaAssetLibrary* child = top->addChildLibrary(CDictionaryX(), 0);
    child->setName(CString("Kid"));
    CString name("Kid");
    // The step gives no answer, so run() cancels the dialog, hence the kAnswerCancel below.
    UInt32 answer = run(name, true, [](Controller& controller) {
        QFMediaAssetLibrariesOutlineView& outline = *controller.getMediaAssetLibrariesOutlineView();
        EXPECT_EQ(outline.model()->rowCount(), 1);
        EXPECT_FALSE(outline.model()->hasChildren(outline.model()->index(0, 0)));
        EXPECT_EQ(selected(controller), nullptr);
        expectButtons(controller, true, false, false, controller.getNewButton());
    });
    EXPECT_EQ(answer, Controller::kAnswerCancel);
}

TEST_F(LibraryNameDialogTest, EscapeOrClosingAnswersCancelAndAnEmptyNameOnlyAllowsCancel)
{
    addLibrary("Foley");
    CString name("");
    UInt32 answer = run(name, true, [](Controller& controller) {
        expectButtons(controller, false, false, false, controller.getNewButton());
        QTest::keyClick(controller.getLibraryNameTextField(), Qt::Key_Escape);
    });
    EXPECT_EQ(answer, Controller::kAnswerCancel);
    CString other("Foley");
    // Closing hides the window, so run() skips its own cancel and the answer comes from the close
    // itself.
    answer = run(other, true, [](Controller& controller) { controller.getWindow()->close(); });
    EXPECT_EQ(answer, Controller::kAnswerCancel);
}

TEST_F(LibraryNameDialogTest, TheClassMethodAsksOnceAndNamesAreShownLiterally)
{
    std::string longName(4000, 'x');
    // The proposals are a line break, 4000 characters (below QLineEdit's default limit of 32767)
    // and a byte that is not valid UTF-8.
    for (const std::string& proposed : {std::string("two\nlines"), longName, std::string("bad \xff")}) {
        CString name(proposed.c_str());
        // The expected text is read back from the CString, so the comparison starts from what the
        // dialog is really given, not from the raw literal.
        std::string shown = sText(name);
        QTimer::singleShot(0, [shown] {
            // The class method makes its own controller, which the test cannot reach, so the field
            // is found by object name in the active modal window.
            auto* field = QApplication::activeModalWidget()->findChild<QLineEdit*>("libraryNameTextField");
            ASSERT_NE(field, nullptr);
            // Both sides pass through QString, so an undecodable byte becomes the same replacement
            // character in each.
            EXPECT_EQ(field->text().toStdString(), QString::fromStdString(shown).toStdString());
            // No library was added here, so each name is new and Return is expected to press New,
            // which also ends the modal call.
            QTest::keyClick(field, Qt::Key_Return);
        });
        EXPECT_EQ(Controller::runModalAndReturnUserChoiceWithLibraryName(name, false), Controller::kAnswerNew);
    }
}
