// The CD metadata importer's windows through their shared controller: identification (defaults, readiness, the
// stored choices), and the modal progress run to its end, to no records, and to Stop.

#include "SMetadataImportFixture.h"

#include "CEvent.h"
#include "Metadata Import/CDMetadataImporterController.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"

#include <filesystem>

#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace MetadataImportFixture;

namespace {

// Records whether the progress window was still up when each alert came.
struct SVisibilityAlerts : SScriptedAlerts {
    // The visibility is read before the base class handles the request, so an entry tells the
    // state at the moment the alert was asked for, not the state after its answer. Entries are
    // appended in the order in which the alerts come.
    SAlertAnswer runAppModal(const SAlertRequest& request) override
    {
        mProgressWasVisible.push_back(CDMetadataImporterController::sharedInstance().progressWindow().isVisible());
        return SScriptedAlerts::runAppModal(request);
    }
    std::vector<bool> mProgressWasVisible;
};

class CDMetadataImporterWindowsTests : public SMetadataImportTest {
protected:
    CDMetadataImporterWindowsTests() : mCDLibrary(addLibrary("CDs")) {}

    // The job gets a raw pointer to the table file, so mTable keeps that file alive after this
    // call returns. A second call replaces the file, so a test calls this again only when it has
    // finished running the earlier job. mNewAssets is shared too and is not cleared here.
    std::unique_ptr<CCDMetadataImporter> makeJob(const std::string& bytes)
    {
        mTable = std::make_unique<CFileX>(sFileAt(writeTable(bytes, "cd.txt")));
        return std::make_unique<CCDMetadataImporter>(mTable.get(), mCDLibrary, &mRegistry, &mNewAssets);
    }
    static CDMetadataImporterController& controller() { return CDMetadataImporterController::sharedInstance(); }
    // Runs the action on the window once its modal loop runs.
    static void whenShown(QWidget& window, std::function<void()> action)
    {
        // The modal calls block, so this has to be set up before them: the zero timer fires from
        // inside the loop that they start. The action is captured by value because the parameter
        // is gone by then. The window is also the timer's context, so a destroyed window drops the
        // timer. If the window does not show, the action is skipped.
        QTimer::singleShot(0, &window, [&window, action] {
            if (sRunLoopUntil([&window] { return window.isVisible(); }))
                action();
        });
    }

    CMediaAssetLibrary* mCDLibrary;
    std::unique_ptr<CFileX> mTable;
    CMediaAssetArray mNewAssets;
    SVisibilityAlerts mAlerts;
};

TEST_F(CDMetadataImporterWindowsTests, ThreeColumnsAreReadyAtOnceAndTwoTracksAreNot)
{
    // Three columns start as disc, track and index, in that order, which is enough for Import to
    // be enabled without a click.
    std::unique_ptr<CCDMetadataImporter> job = makeJob("Ocean Recordings\t1\t1\nOcean Recordings\t2\t1\n");
    CDMetadataImporterIdentifyFieldsWindow& window = controller().identifyFieldsWindow();
    window.setCDMetadataImporter(job.get());
    EXPECT_EQ(sRecordIDs(window), (std::vector<UInt32>{kDBdi, kDBtr, kDBin}));
    EXPECT_TRUE(window.importButton()->isEnabled());
    std::vector<std::string> titles;
    // The pop-up's menu also carries hidden actions, so the titles are gathered from the visible
    // ones.
    for (const QAction* item : window.columnRecords()[0]->popUpButton()->getPopUpMenu().actions())
        if (item->isVisible())
            titles.push_back(sText(item->text()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Ignore", "CD Name", "Track", "Index"}));

    IdentifyFieldsColumnRecord& index = *window.columnRecords()[2];
    // Position 2 counts through the whole action list and picks Track here. Columns 1 and 2 then
    // both hold kDBtr and no column holds the index, so Import is disabled.
    index.columnSelectionChanged(*index.popUpButton()->getPopUpMenu().actions()[2]);
    EXPECT_EQ(index.metadataID(), kDBtr);
    EXPECT_FALSE(window.importButton()->isEnabled());
    // With the family submenus built, an item outside the four fixed choices shows its family,
    // "CD", in the pop-up and its own name in the text field.
    index.buildFamilySubmenus();
    index.setMetadataID(kDiscTitle);
    EXPECT_EQ(sText(index.popUpButton()->text()), "CD");
    EXPECT_EQ(sText(index.textField()->text()), "Disc Title");
}

TEST_F(CDMetadataImporterWindowsTests, ImportStoresTheChoicesAndCancelDoesNot)
{
    std::unique_ptr<CCDMetadataImporter> job = makeJob("Birds\t1\t1\tDawn\n");
    CDMetadataImporterIdentifyFieldsWindow& window = controller().identifyFieldsWindow();
    whenShown(window, [&window] { window.cancelButton()->click(); });
    EXPECT_FALSE(controller().identifyFieldsForCDMetadataImporter(job.get()));
    // This relies on the preference being absent when the test starts; a value left by another
    // test would fail it.
    EXPECT_FALSE(CPreferences::contains(CDMetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, CString::mEmpty));

    whenShown(window, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_FALSE(controller().identifyFieldsForCDMetadataImporter(job.get()));

    // Columns 0 to 2 keep their defaults and the fourth is set to the disc title, so the stored
    // array must have four entries with kDiscTitle at position 3.
    whenShown(window, [&window] {
        window.columnRecords()[3]->setMetadataID(kDiscTitle);
        window.importButton()->click();
    });
    EXPECT_TRUE(controller().identifyFieldsForCDMetadataImporter(job.get()));
    EXPECT_FALSE(window.isVisible());
    TNumericArray<UInt32> stored = CPreferences::getUInt32Array(
            CDMetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, CString::mEmpty);
    ASSERT_EQ(stored.getCount(), 4U);
    EXPECT_EQ(stored[3], kDiscTitle);

    // The next table's first columns take the stored choices.
    std::unique_ptr<CCDMetadataImporter> next = makeJob("a\tb\tc\td\te\n");
    // The new table has five columns and four choices are stored. Columns 0 to 3 take those, and
    // the fifth, having none, becomes kIGNR.
    window.setCDMetadataImporter(next.get());
    EXPECT_EQ(sRecordIDs(window), (std::vector<UInt32>{kDBdi, kDBtr, kDBin, kDiscTitle, kIGNR}));
}

TEST_F(CDMetadataImporterWindowsTests, AFinishedImportAnswersTrueWithItsAssets)
{
    std::unique_ptr<CCDMetadataImporter> job = makeJob("Ocean Recordings\t1\t1\nOcean Recordings\t2\t1\nBirds\t1\t1\n");
    // The identification window is not used in this test, so the columns are set directly on the
    // job.
    for (UInt32 i = 0; i < 3; i++)
        job->setColumnMetadataID(i, std::vector<UInt32>{kDBdi, kDBtr, kDBin}[i]);
    EXPECT_TRUE(controller().doImportForCDMetadataImporter(job.get()));
    EXPECT_EQ(mNewAssets.getCount(), 3U);
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.mPath + "/CDs/Ocean Recordings"));
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.mPath + "/CDs/Birds"));
    EXPECT_TRUE(mAlerts.mRequests.empty());
    // The handler must be detached when the run ends, so that the job holds no pointer to a
    // listener that has finished with it.
    EXPECT_EQ(job->getEventHandler(), nullptr);
    // The progress window keeps its last count after it closes: three rows, three assets.
    EXPECT_EQ(sText(controller().progressWindow().totalAssetsProcessedTextField()->text()), "3");
}

TEST_F(CDMetadataImporterWindowsTests, HostileCDNamesShowAsTextAndStayInsideTheLibrary)
{
    // Common Linux file systems limit a file name to 255 bytes, so 300 characters fit in the
    // asset's CD name but not in a folder name.
    std::string long300(300, 'n');
    std::unique_ptr<CCDMetadataImporter> job = makeJob("../x\t1\t1\n\x01\t1\t1\n" + long300 + "\t1\t1\n");
    CDMetadataImporterIdentifyFieldsWindow& window = controller().identifyFieldsWindow();
    window.setCDMetadataImporter(job.get());
    // previewText takes the column first and the row second: (0, 2) is the CD name of the third
    // row.
    EXPECT_EQ(sText(window.previewText(0, 0)), "../x");
    EXPECT_EQ(sText(window.previewText(0, 1)), "\x01");
    EXPECT_EQ(window.previewText(0, 2).size(), 300);
    // No column IDs are set in this test, so the run depends on those in place once the window has
    // taken the job.
    EXPECT_TRUE(controller().doImportForCDMetadataImporter(job.get()));
    std::vector<std::string> names;
    for (CMediaAsset* asset : mNewAssets)
        names.push_back(sText(asset->getString(kDBdi)));
    // A name longer than a file name may be gets a folder whose name is cut to fit.
    EXPECT_EQ(names, (std::vector<std::string>{"../x", "\x01", long300}));
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.mPath + "/CDs/" + std::string(255, 'n')));
    // Canonical paths have their ".." parts and symbolic links resolved, so a folder made through
    // "../x" would show where it really lies.
    std::string library = std::filesystem::weakly_canonical(mFolder.mPath + "/CDs").string();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.mPath)) {
        std::string path = std::filesystem::weakly_canonical(entry.path()).string();
        // The walk starts one level above the library, to catch a folder made beside it. The
        // library itself is skipped because it does not begin with its own path plus "/". That
        // slash also keeps a sibling such as "CDs2" from passing as inside.
        if (entry.is_directory() && (path != library))
            EXPECT_EQ(path.rfind(library + "/", 0), 0U) << path;
    }
}

TEST_F(CDMetadataImporterWindowsTests, NoRecordsEndTheLoopFirstThenShowTheAlert)
{
    // One row has an empty CD name and the other has track 300. Neither yields a record.
    std::unique_ptr<CCDMetadataImporter> job = makeJob("\t1\t1\nBirds\t300\t1\n");
    for (UInt32 i = 0; i < 3; i++)
        job->setColumnMetadataID(i, std::vector<UInt32>{kDBdi, kDBtr, kDBin}[i]);
    // The answer is queued beforehand because the alert comes up inside the blocking call below.
    mAlerts.script(0);
    // An import that finds nothing still answers true; false is the answer to a stopped run.
    EXPECT_TRUE(controller().doImportForCDMetadataImporter(job.get()));
    ASSERT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_EQ(mAlerts.mRequests[0].mStyle, SAlertRequest::kStyleInformational);
    EXPECT_EQ(sText(mAlerts.mRequests[0].mMessageText), "No tracks were found in the table.");
    EXPECT_EQ(mAlerts.mProgressWasVisible, (std::vector<bool>{false}));
}

TEST_F(CDMetadataImporterWindowsTests, StopAnswersFalseAndTheJobHearsNothingMore)
{
    std::string bytes;
    // Each disc takes 99 tracks: i = 98 gives "Disc 0" track 99 and i = 99 gives "Disc 1" track 1.
    // The 3000 rows leave work to be done when Stop is clicked.
    for (int i = 0; i < 3000; i++)
        bytes += "Disc " + std::to_string(i / 99) + "\t" + std::to_string(1 + i % 99) + "\t1\n";
    std::unique_ptr<CCDMetadataImporter> job = makeJob(bytes);
    for (UInt32 i = 0; i < 3; i++)
        job->setColumnMetadataID(i, std::vector<UInt32>{kDBdi, kDBtr, kDBin}[i]);
    CDMetadataImporterProgressWindow& window = controller().progressWindow();
    whenShown(window, [&window] {
        window.pauseButton()->click();
        EXPECT_TRUE(window.pauseButton()->isHidden());
        EXPECT_FALSE(window.resumeButton()->isHidden());
        window.resumeButton()->click();
        EXPECT_FALSE(window.pauseButton()->isHidden());
        window.stopButton()->click();
    });
    EXPECT_FALSE(controller().doImportForCDMetadataImporter(job.get()));
    EXPECT_EQ(job->getEventHandler(), nullptr);
    UInt32 made = mNewAssets.getCount();
    // A count of 3000 would mean that the job had finished before Stop and the test had shown
    // nothing.
    EXPECT_LT(made, 3000U);
    // The wait runs the event loop, so a work step still queued after Stop would get its chance to
    // add assets.
    QTest::qWait(50);
    EXPECT_EQ(mNewAssets.getCount(), made);
    EXPECT_TRUE(mAlerts.mRequests.empty());

    // Escape stops as Stop does.
    std::unique_ptr<CCDMetadataImporter> again = makeJob(bytes);
    whenShown(window, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_FALSE(controller().doImportForCDMetadataImporter(again.get()));
}

} // namespace
