// The metadata importer's setup windows: what each library shows, how the window configures the job, the
// identification switches, and the messages each button sends.

#include "SMetadataImportFixture.h"

#include "Metadata Import/MetadataImporterControllerStepWindow.h"
#include "Metadata Import/MetadataImporterSetupWindows.h"
#include "OutlineViewModel.h"
#include "QFOutlineView.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace MetadataImportFixture;

namespace {

// Checks the setup windows through a controller that writes down each message it gets in place of
// acting on it. The tests set rows, switches and a library, press a button, then look at what the
// window shows, what it stored in the importer and which messages arrived. The database window
// copies its settings into the importer before it sends a message, while the audio convert window
// sends messages only. Libraries are mostly chosen by calling the outline's delegate method
// directly, and only the last test clicks in a window on screen.
struct SRecordingStepController : MetadataImporterControllerStepWindow {
    void metadataImporterControllerStepWindowGenerateTemplateFile(QFWindow&, int fileType) override
    {
        // The file type goes into the text so that the tests can tell which template row was sent.
        mMessages.push_back("template " + std::to_string(fileType));
    }
    void metadataImporterControllerStepWindowSelectFile(QFWindow&) override { mMessages.push_back("file"); }
    void metadataImporterControllerStepWindowImport(QFWindow&) override { mMessages.push_back("import"); }
    void metadataImporterControllerStepWindowBack(QFWindow&) override { mMessages.push_back("back"); }
    void metadataImporterControllerStepWindowCancel(QFWindow&) override { mMessages.push_back("cancel"); }
    void metadataImporterControllerStepWindowStop(QFWindow&) override { mMessages.push_back("stop"); }

    // Holds the messages in order of arrival, and grows until a test clears it.
    std::vector<std::string> mMessages;
};

// Gives each test a database window with its controller and importer set, over one library without
// children and one with a child.
class MetadataImporterSetupTests : public SMetadataImportTest {
protected:
    MetadataImporterSetupTests()
    {
        // The libraries are added before the window is made, so they are there whenever its
        // outline reads the database.
        mFlat = addLibrary("Flat");
        mParent = addLibrary("Parent");
        addLibrary("Child", mParent);
        mWindow = std::make_unique<MetadataImporterSetupForDatabaseWindow>();
        mWindow->setMetadataImporterController(&mController);
        // No source file or table is set, because these tests only configure the job and never run
        // an import.
        mImporter = std::make_unique<CMetadataImporter>(&mRegistry, nullptr, nullptr);
        mWindow->setMetadataImporter(mImporter.get());
    }
    // Stands in for the outline reporting a selection, so the window need not be shown. nullptr
    // means that no library is selected.
    void select(CMediaAssetLibrary* library)
    {
        mWindow->qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(*mWindow->selectLibraryOutlineView(),
                                                                           library);
    }

    // Both libraries belong to the database, and the base class removes them when the test ends.
    CMediaAssetLibrary* mFlat;
    CMediaAssetLibrary* mParent;
    // Declared before mWindow so that it is destroyed after it, as the window holds a pointer to
    // it.
    SRecordingStepController mController;
    std::unique_ptr<MetadataImporterSetupForDatabaseWindow> mWindow;
    std::unique_ptr<CMetadataImporter> mImporter;
};

TEST_F(MetadataImporterSetupTests, WhatShowsFollowsTheLibraryAndItsChildRow)
{
    struct SCase {
        const char* mName;
        int mLibrary;
        int mChildRow;
        bool mShowsChildren, mShowsSeparator, mEnablesButtons;
    };
    // The separator needs both conditions: a library with children and child row 1. Flat with row
    // 1 shows neither group, and Parent with row 0 shows the child choice alone. The buttons need
    // only a library.
    const SCase cases[] = {
            {"no library", 0, 0, false, false, false},
            {"no children", 1, 1, false, false, true},
            {"children, this library", 2, 0, true, false, true},
            {"children, child libraries", 2, 1, true, true, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The row is set before the library, so it is the selection that brings the window up to
        // date, and the check does not rely on selectRow() doing so.
        mWindow->includeChildLibrariesMatrix()->selectRow(test.mChildRow);
        select((test.mLibrary == 0) ? nullptr : ((test.mLibrary == 1) ? mFlat : mParent));
        // isHidden() tells a control's own state even though the window is not on screen.
        EXPECT_EQ(!mWindow->includeChildLibrariesTitleTextField()->isHidden(), test.mShowsChildren);
        EXPECT_EQ(!mWindow->includeChildLibrariesMatrix()->isHidden(), test.mShowsChildren);
        EXPECT_EQ(!mWindow->libraryTreePathSeparatorTitleTextField()->isHidden(), test.mShowsSeparator);
        EXPECT_EQ(!mWindow->libraryTreePathSeparatorMatrix()->isHidden(), test.mShowsSeparator);
        EXPECT_EQ(mWindow->templateFileGenerateButton()->isEnabled(), test.mEnablesButtons);
        EXPECT_EQ(mWindow->selectFileButton()->isEnabled(), test.mEnablesButtons);
    }
    // The child row's own clicks update the window.
    select(mParent);
    // The loop ended on row 1, so the row goes back to 0 first. Otherwise the click would change
    // nothing.
    mWindow->includeChildLibrariesMatrix()->selectRow(0);
    QTest::mouseClick(mWindow->includeChildLibrariesMatrix()->buttonAtRow(1), Qt::LeftButton);
    EXPECT_FALSE(mWindow->libraryTreePathSeparatorMatrix()->isHidden());
}

TEST_F(MetadataImporterSetupTests, TheJobIsConfiguredFromTheRowsAndSwitches)
{
    struct SCase {
        int mChildRow, mSeparatorRow, mSwitch;
        UInt32 mMode;
        const char* mSeparator;
        UInt32 mIdentification;
    };
    // The mode and the separator follow their rows, and the identification follows the switch's
    // index. The third case, for example, has child row 1, separator row 1 and switch 2, which
    // gives mode 1, a backslash and identification 2.
    const SCase cases[] = {
            {0, 0, 0, 0, "/", 0},
            {1, 0, 1, 1, "/", 1},
            {1, 1, 2, 1, "\\", 2},
            // No switch on: three fields. The child row counts while it is hidden.
            {1, 1, -1, 1, "\\", 2},
    };
    QCheckBox* switches[] = {mWindow->identificationFilenameButton(),
                             mWindow->identificationCDNameTrackIndexAs1FieldButton(),
                             mWindow->identificationCDNameTrackIndexAs3FieldsButton()};
    // Flat has no children, so the child and separator rows stay hidden for the whole loop and
    // must still be read.
    select(mFlat);
    for (const SCase& test : cases) {
        mWindow->includeChildLibrariesMatrix()->selectRow(test.mChildRow);
        mWindow->libraryTreePathSeparatorMatrix()->selectRow(test.mSeparatorRow);
        // All three are set outright, since setChecked() does not emit clicked(). With mSwitch at
        // -1 no index matches and all end up off.
        for (int i = 0; i < 3; i++)
            switches[i]->setChecked(i == test.mSwitch);
        mWindow->configureMetadataImporter();
        EXPECT_EQ(mImporter->getIncludeChildLibraries(), test.mMode);
        EXPECT_EQ(sText(mImporter->getLibraryTreePathSeparator()), test.mSeparator);
        EXPECT_EQ(mImporter->getMediaAssetIdentification(), test.mIdentification);
        // Still one library after four rounds, so configuring replaces the importer's list and
        // does not add to it.
        ASSERT_EQ(mImporter->getMediaAssetLibraries().getCount(), 1U);
        EXPECT_EQ(mImporter->getMediaAssetLibraries()[0], mFlat);
    }
}

TEST_F(MetadataImporterSetupTests, TheSwitchesActAsOneChoiceAndANewRunStartsByFileName)
{
    QCheckBox* filename = mWindow->identificationFilenameButton();
    QCheckBox* oneField = mWindow->identificationCDNameTrackIndexAs1FieldButton();
    QCheckBox* threeFields = mWindow->identificationCDNameTrackIndexAs3FieldsButton();
    EXPECT_TRUE(filename->isChecked());
    // Turning one switch on turns the others off.
    QTest::mouseClick(oneField, Qt::LeftButton);
    EXPECT_EQ((std::vector<bool>{filename->isChecked(), oneField->isChecked(), threeFields->isChecked()}),
              (std::vector<bool>{false, true, false}));
    // A second click on the same switch turns it off and leaves none on, so this is not a radio
    // group. Configuring in that state gives three fields.
    QTest::mouseClick(oneField, Qt::LeftButton);
    EXPECT_EQ((std::vector<bool>{filename->isChecked(), oneField->isChecked(), threeFields->isChecked()}),
              (std::vector<bool>{false, false, false}));
    QTest::mouseClick(threeFields, Qt::LeftButton);
    // Setting even the same importer again counts as a new run and puts the choice back to the
    // file name.
    mWindow->setMetadataImporter(mImporter.get());
    EXPECT_EQ((std::vector<bool>{filename->isChecked(), oneField->isChecked(), threeFields->isChecked()}),
              (std::vector<bool>{true, false, false}));
}

TEST_F(MetadataImporterSetupTests, EachButtonConfiguresAndSendsItsMessage)
{
    select(mFlat);
    // The importer has not been told of this yet. Identification 2 reaches it with the Generate
    // click below.
    mWindow->identificationCDNameTrackIndexAs3FieldsButton()->click();
    mWindow->templateFileTypeMatrix()->selectRow(1);
    mWindow->templateFileGenerateButton()->click();
    EXPECT_EQ(mImporter->getMediaAssetIdentification(), 2U);
    mWindow->templateFileTypeMatrix()->selectRow(0);
    mWindow->templateFileGenerateButton()->click();
    mWindow->selectFileButton()->click();
    // Found by its object name, so the window must keep "cancelButton" as that name.
    mWindow->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_EQ(mController.mMessages, (std::vector<std::string>{"template 1", "template 0", "file", "cancel"}));

    // Shares the importer, which the first window left at identification 2, so any change made by
    // this window would show in the last check.
    MetadataImporterSetupForAudioConvertSessionWindow convert;
    convert.setMetadataImporterController(&mController);
    convert.setMetadataImporter(mImporter.get());
    // The controller still holds the first window's four messages.
    mController.mMessages.clear();
    convert.templateFileTypeMatrix()->selectRow(1);
    convert.templateFileGenerateButton()->click();
    convert.selectFileButton()->click();
    convert.findChild<QPushButton*>("cancelButton")->click();
    EXPECT_EQ(mController.mMessages, (std::vector<std::string>{"template 1", "file", "cancel"}));
    // The convert window configures nothing: the controller did.
    EXPECT_EQ(mImporter->getMediaAssetIdentification(), 2U);
}

TEST_F(MetadataImporterSetupTests, ALibraryIsChosenByAClickAndADoubleClickDoesNothingMore)
{
    // The click needs laid-out rows, so the window has to be on screen.
    mWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
    QFOutlineView& outline = *mWindow->selectLibraryOutlineView();
    // The row is looked up by title because the outline's order is not assumed, and -1 means that
    // it was not found.
    int flatRow = -1;
    for (int row = 0; row < outline.numberOfRows(); row++)
        if (outline.itemAtRow(row).data().toString() == QStringLiteral("Flat"))
            flatRow = row;
    ASSERT_GE(flatRow, 0);
    QPoint point = outline.visualRect(outline.itemAtRow(flatRow)).center();
    // Item views take mouse events on their viewport, and visualRect() is in the viewport's
    // coordinates.
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(mWindow->selectedMediaAssetLibrary(), mFlat);
    EXPECT_TRUE(mWindow->selectFileButton()->isEnabled());
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, point);
    // A double click must not act as a shortcut for a button: no message is sent, the window stays
    // open and the library stays selected.
    EXPECT_TRUE(mController.mMessages.empty());
    EXPECT_TRUE(mWindow->isVisible());
    EXPECT_EQ(mWindow->selectedMediaAssetLibrary(), mFlat);
}

} // namespace
