// The importer windows' pictures: the field identification of a five-column table (pairs 101-105 and 201-205, the
// preview, Import), the CD field identification, the setup window and a progress window mid-run.

#include "SMetadataImportFixture.h"

#include "CArrayX.h"
#include "CEvent.h"
#include "Metadata Import/CDMetadataImporterController.h"
#include "Metadata Import/MetadataImporterProgressWindow.h"
#include "Metadata Import/MetadataImporterSetupWindows.h"
#include "QFTableView.h"
#include "SPictureTest.h"

#include <QPushButton>
#include <QTest>

using namespace MetadataImportFixture;

namespace {

// The widget of that name lies inside the window and shows.
void sExpectShownInside(const QWidget& window, const char* name)
{
    // findChild searches nested children by object name. The assertion below leaves this helper
    // when nothing is found, not the calling test, which goes on to its next check.
    const QWidget* widget = window.findChild<const QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_TRUE(widget->isVisibleTo(&window)) << name;
    // A widget's own geometry is relative to its direct parent, so the corner is mapped to the
    // window before the two rectangles are compared.
    QRect geometry(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    EXPECT_TRUE(window.rect().contains(geometry)) << name;
    EXPECT_FALSE(geometry.isEmpty()) << name;
}

class MetadataImportPictureTests : public SMetadataImportTest {
protected:
    SPictureTest mPicture{"metadata import"};
};

TEST_F(MetadataImportPictureTests, TheIdentificationOfAFiveColumnTable)
{
    // The last row has its fourth and fifth fields empty, so the preview is also drawn with blank
    // cells.
    std::unique_ptr<CMetadataImporter> importer = makeImporter(
            "SFX\tdoor wood.wav\tDoors\t120\tTake 1\nSFX\tbird dawn.wav\tBirds\t90\tTake 2\nSFX\train.wav\tRain\t\t\n");
    MetadataImporterIdentifyFieldsWindow window;
    window.setMetadataImporter(importer.get());
    // Columns 0, 1 and 4 keep what the window chose. The two changes are made on the records
    // directly and then announced to the window once, before it is shown.
    window.columnRecords()[2]->setMetadataID(kCategory);
    window.columnRecords()[3]->setMetadataID(kTempo);
    window.columnRecordUpdatedNotification();
    window.show();
    // The picture and the geometry checks need a window that is on screen and laid out, so a
    // window that is not exposed ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    mPicture.render(window, "identification");
    for (int i = 0; i < 5; i++) {
        // Names and tags share their numbers: column i has pop-up 101 + i and field 201 + i, so
        // the fifth column has 105 and 205. The temporary byte array lives until the call returns,
        // which keeps constData valid.
        sExpectShownInside(window, QStringLiteral("popUp%1").arg(101 + i).toLatin1().constData());
        sExpectShownInside(window, QStringLiteral("textField%1").arg(201 + i).toLatin1().constData());
    }
    sExpectShownInside(window, "tableView");
    sExpectShownInside(window, "importButton");
    sExpectShownInside(window, "messageFilename");
    EXPECT_TRUE(window.importButton()->isEnabled());
    // Each pop-up sits left of its field, one pair a row.
    for (int i = 0; i < 5; i++) {
        // The second argument differs by kind: true is passed for the pop-ups, false for the text
        // fields.
        QWidget* popUp = window.viewWithTag(101 + i, true);
        QWidget* field = window.viewWithTag(201 + i, false);
        EXPECT_LT(popUp->geometry().right(), field->geometry().left());
        // The first row has nothing above it. For i = 1, tag 102 is compared with tag 101, the
        // pop-up one row higher.
        if (i > 0)
            EXPECT_GT(popUp->geometry().top(), window.viewWithTag(100 + i, true)->geometry().top());
    }
}

TEST_F(MetadataImportPictureTests, TheCDIdentification)
{
    // The job is given pointers to the table and to this array, so both are declared before it and
    // outlive it. The window, declared last, goes before the job that it shows.
    CMediaAssetArray assets;
    CMediaAssetLibrary* library = addLibrary("CDs");
    std::string path = writeTable("Ocean Recordings\t1\t1\tSurf\nOcean Recordings\t2\t1\tGulls\nBirds\t1\t1\tDawn\n");
    CFileX table = sFileAt(path);
    CCDMetadataImporter job(&table, library, &mRegistry, &assets);
    CDMetadataImporterIdentifyFieldsWindow window;
    window.setCDMetadataImporter(&job);
    window.columnRecords()[3]->setMetadataID(kDiscTitle);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    mPicture.render(window, "CD identification");
    // 104 and 204 belong to the fourth column, the one set to the disc title above.
    for (const char* name : {"popUp101", "popUp104", "textField204", "tableView", "importButton", "cancelButton"})
        sExpectShownInside(window, name);
    EXPECT_TRUE(window.importButton()->isEnabled());
}

TEST_F(MetadataImportPictureTests, TheSetupAndTheProgressMidRun)
{
    CMediaAssetLibrary* parent = addLibrary("Library");
    addLibrary("Foley", parent);
    MetadataImporterSetupForDatabaseWindow setup;
    // This importer is not started here, so it gets neither a listener nor an array for changed
    // assets.
    CMetadataImporter importer(&mRegistry, nullptr, nullptr);
    setup.setMetadataImporter(&importer);
    setup.includeChildLibrariesMatrix()->selectRow(1);
    // The outline view's selection callback is called directly with the parent library, in place
    // of a click on its row.
    setup.qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(*setup.selectLibraryOutlineView(), parent);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    mPicture.render(setup, "setup");
    for (const char* name : {"includeChildLibrariesMatrix", "libraryTreePathSeparatorMatrix", "selectFileButton"})
        sExpectShownInside(setup, name);

    MetadataImporterProgressWindow progress;
    progress.resetUI();
    // Titles and values are matched by position: entry n goes to labels 101 + n and 201 + n. "File
    // Name" at position 1 is therefore in label 102, and "Doors" at position 2 in label 203.
    CArrayX titles;
    CArrayX values;
    for (const char* title : {"Library", "File Name", "Category"})
        titles += CString(title);
    for (const char* value : {"SFX", "door wood.wav", "Doors"})
        values += CString(value);
    // The event is built by hand, so the window can be drawn mid-run without a job. The two arrays
    // and the count are passed by address and stay alive until updateUIFromEvent has returned.
    CEvent event(CMetadataImporter::kRowImportedKind);
    event.setObjectParameter(CMetadataImporter::kReportHeaderParameter, &titles);
    event.setObjectParameter(CMetadataImporter::kReportRowParameter, &values);
    UInt32 count = 41;
    event.setParameter(CMetadataImporter::kMatchedCountParameter, 'magn', sizeof(count), &count);
    progress.updateUIFromEvent(event);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    mPicture.render(progress, "progress");
    EXPECT_EQ(sText(progress.labelWithTag(102)->text()), "File Name");
    EXPECT_EQ(sText(progress.labelWithTag(203)->text()), "Doors");
    // Three values were sent, so the fourth value label exists but is empty. Tag 113 belongs to no
    // label, and the lookup answers null.
    EXPECT_TRUE(progress.labelWithTag(204)->text().isEmpty());
    EXPECT_EQ(progress.labelWithTag(113), nullptr);
    EXPECT_EQ(sText(progress.totalAssetsProcessedTextField()->text()), "41");
    sExpectShownInside(progress, "pauseButton");
    EXPECT_TRUE(progress.resumeButton()->isHidden());
}

} // namespace
