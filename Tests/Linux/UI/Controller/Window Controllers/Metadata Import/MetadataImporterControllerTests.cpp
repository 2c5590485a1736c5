// The metadata import run from setup to end, for the database and for a convert session: which step follows each
// answer, the delegate's one message on every path, the stored choices, Stop, and an end that no progress event
// announced.

#include "SMetadataImportFixture.h"

#include "CAudioConvertSession.h"
#include "CEvent.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "Metadata Import/MetadataImporterController.h"
#include "Metadata Import/MetadataImporterControllerDelegate.h"
#include "Metadata Import/MetadataImporterProgressWindow.h"
#include "Metadata Import/MetadataImporterSetupWindows.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "WindowSheets.h"
#include "../../../../../Media Processors/ImportFixtures.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace MetadataImportFixture;

namespace {

// Counts the controller's messages and keeps the asset pointers of the latest one, so a test can
// check both that the message came once and what it carried.
struct SRecordingDelegate : MetadataImporterControllerDelegate {
    void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController& controller,
            const CMediaAssetArray& modifiedMediaAssets) override
    {
        mCalls++;
        mAssets.clear();
        for (CMediaAsset* asset : modifiedMediaAssets)
            mAssets.push_back(asset);
        // This comes last because it destroys the controller while the controller is still
        // calling. The assets have been copied by then, and neither parameter may be used
        // afterwards.
        if (mOwner != nullptr)
            mOwner->reset();
    }

    int mCalls = 0;
    std::vector<CMediaAsset*> mAssets;
    // Set: the delegate drops the controller in its message.
    std::unique_ptr<MetadataImporterController>* mOwner = nullptr;
};

// A job that changes two assets and ends without a progress event.
class SFakeImporter : public CMetadataImporter {
public:
    // The listener and the array go to the base class and are also kept here, since doWork uses
    // them directly.
    SFakeImporter(CMetadataRegistry* registry, CEventHandler* listener, CMediaAssetArray* modified,
                  std::vector<CMediaAsset*> assets) :
            CMetadataImporter(registry, listener, modified), mListener(listener), mModified(modified),
            mAssets(std::move(assets))
    {
    }
    SError start() override { return startOrRunNow(); }
    UInt64 doWork() override
    {
        park();
        // The assets are added before the end event is sent, so the listener finds the array
        // filled. No row event is sent at all. With no assets given, this same path is an import
        // that matched nothing.
        for (CMediaAsset* asset : mAssets)
            mModified->add(asset);
        CEvent(kImportEndedKind).send(mListener);
        return 0;
    }

    CEventHandler* mListener;
    CMediaAssetArray* mModified;
    std::vector<CMediaAsset*> mAssets;
};

class STestController : public MetadataImporterController {
public:
    std::vector<CMediaAsset*> mFakeAssets;
    bool mIsFaked = false;

protected:
    // Both test settings are read when the job is created, and the asset list is copied into it.
    // They must therefore be set before a run begins; a later change does not reach a job that
    // already exists.
    std::unique_ptr<CMetadataImporter> newMetadataImporter(CMetadataRegistry* registry, CEventHandler* listener,
                                                           CMediaAssetArray* modified) override
    {
        if (mIsFaked)
            return std::make_unique<SFakeImporter>(registry, listener, modified, mFakeAssets);
        return MetadataImporterController::newMetadataImporter(registry, listener, modified);
    }
};

// The actions that run can take on the windows. The first three open a file panel, kImport opens
// the confirmation alert, and the two cancel steps ask nothing.
enum class EStep { kTemplate, kSelectFile, kBack, kCancelSetup, kCancelIdentification, kImport };
enum class EShown { kSetup, kIdentification, kProgress, kNone };

// One user action with the answer to what it opens. The two cancel steps ignore mAnswer.
struct SStep {
    EStep mStep;
    // Panels: OK or not; the confirmation: the button.
    int mAnswer;
};

struct SCase {
    const char* mName;
    std::vector<SStep> mSteps;
    EShown mShown;
    int mDelegateCalls;
};

// Each case starts at a newly begun setup window. For kImport, 0 imports, 1 returns to the
// identification, and 2 or Escape (-1) ends the run. Back asks for a file again: OK leads to the
// identification, Cancel leaves the setup window up. The delegate is called once in the cases that
// end with no window and not at all in the others.
const SCase kCases[] = {
        {"template OK", {{EStep::kTemplate, 1}}, EShown::kSetup, 0},
        {"template Cancel", {{EStep::kTemplate, 0}}, EShown::kSetup, 0},
        {"file Cancel", {{EStep::kSelectFile, 0}}, EShown::kSetup, 0},
        {"file OK", {{EStep::kSelectFile, 1}}, EShown::kIdentification, 0},
        {"Back, Cancel", {{EStep::kSelectFile, 1}, {EStep::kBack, 0}}, EShown::kSetup, 0},
        {"Back, OK", {{EStep::kSelectFile, 1}, {EStep::kBack, 1}}, EShown::kIdentification, 0},
        {"setup Cancel", {{EStep::kCancelSetup, 0}}, EShown::kNone, 1},
        {"identification Cancel", {{EStep::kSelectFile, 1}, {EStep::kCancelIdentification, 0}}, EShown::kNone, 1},
        {"confirmation back", {{EStep::kSelectFile, 1}, {EStep::kImport, 1}}, EShown::kIdentification, 0},
        {"confirmation end", {{EStep::kSelectFile, 1}, {EStep::kImport, 2}}, EShown::kNone, 1},
        {"confirmation Escape", {{EStep::kSelectFile, 1}, {EStep::kImport, -1}}, EShown::kNone, 1},
        {"import", {{EStep::kSelectFile, 1}, {EStep::kImport, 0}}, EShown::kNone, 1},
};

class MetadataImporterControllerTests : public SMetadataImportTest {
protected:
    // Two assets face three table rows. "none.wav" has no asset, so a full import is expected to
    // change mDoor and mBird and nothing else.
    MetadataImporterControllerTests()
    {
        mLibrary = addLibrary("SFX");
        mDoor = addAsset(mLibrary, "door.wav");
        mBird = addAsset(mLibrary, "bird.wav");
        mTablePath = writeTable("SFX\tdoor.wav\tDoors\nSFX\tbird.wav\tBirds\nSFX\tnone.wav\tNone\n");
        mController = std::make_unique<STestController>();
        mController->setDelegate(&mDelegate);
    }
    // The controller goes first, while the delegate, the session and the parent window are still
    // alive. The stored column choices are then removed, so that they do not become the starting
    // choices of a later test.
    ~MetadataImporterControllerTests() override
    {
        mController.reset();
        CPreferences::remove(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref);
    }

    // The cast holds because the constructor puts an STestController into mController and nothing
    // replaces it. It must not be used after mController has been reset.
    STestController& controller() { return static_cast<STestController&>(*mController); }

    // The choices are saved before the run so that the identification window can start from them:
    // library, file name and category match the three columns of the table. The library is then
    // picked through the outline view's callback, as a click would do.
    void beginForDatabase()
    {
        saveSelections({kLNam, kFlNm, kCategory});
        mController->beginForDatabaseWithQFMetadataRegistry(&mRegistry);
        MetadataImporterSetupForDatabaseWindow& setup = mController->setupForDatabaseWindow();
        setup.qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(*setup.selectLibraryOutlineView(), mLibrary);
    }
    // A session of one imported sound file, its folder the table's library column.
    void beginForConvertSession()
    {
        std::string folder = mFolder.make("Convert");
        std::string wave = folder + "/1.wav";
        ImportFixtures::sWrite(wave, ImportFixtures::sMakeWAVE(1, 44100, 16, 441));
        mSession = std::make_unique<CAudioConvertSession>();
        TPtrArray<CFileX*> files(true);
        files.add(new CFileX(sFileAt(wave)));
        mSession->addFiles(files);
        mSession->startImport();
        // The sound file is imported in the background, and the session's library can be read only
        // after that has ended.
        ASSERT_TRUE(sRunLoopUntil([this] { return !mSession->isImporting(); }));
        ASSERT_EQ(mSession->getLibraries().getCount(), 1U);
        CMediaAssetLibrary* library = mSession->getLibraries()[0];
        // The first column holds the folder path of the session's library, because a convert run
        // matches libraries by folder path and not by name. This table replaces the one written by
        // the constructor.
        mTablePath = writeTable(sText(library->getFolderPath()) + "\t1.wav\tDoors\n", "convert.txt");
        saveSelections({kLNam, kFlNm, sharedEditableItem()});
        mParent.resize(640, 480);
        mParent.show();
        mController->beginForAudioConvertSession(*mSession, &mParent);
    }
    // Answers the first editable file format tag with a non-empty plain name, or 0 if there is
    // none. The tests call it once to choose the third column and again to read the imported
    // value, so both calls must give the same item.
    static UInt32 sharedEditableItem()
    {
        for (const CMetadataItem* item :
             CQFMetadataRegistry::sGetShared()->getItems(CMetadataRegistry::kFamilyMaskFileFormatTags,
                                                         CMetadataRegistry::kQueryFlagEditable, 0))
            if (item->getName(CMetadataItem::kNameStylePlain).getLength() > 0)
                return item->getItemID();
        return 0;
    }
    // The position in the array is the column number: the first ID belongs to column 0.
    static void saveSelections(const std::vector<UInt32>& ids)
    {
        TNumericArray<UInt32> array;
        for (UInt32 id : ids)
            array.add(id);
        CPreferences::set(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, array);
    }

    // The presence of mSession decides which kind of run the fixture drives, here and in run and
    // runCases.
    QFWindow& setupWindow()
    {
        if (mSession != nullptr)
            return mController->setupForAudioConvertSessionWindow();
        return mController->setupForDatabaseWindow();
    }
    // Performs one step as a user would and returns when its effects have settled. The answers are
    // queued before the action, because the panel or alert takes its answer from the script once
    // it is opened.
    void run(const SStep& step)
    {
        // A non-zero answer accepts the panel with a path: the template step gets a new file to
        // write, the other steps get the existing table.
        auto panel = [this, &step] {
            if (step.mAnswer != 0)
                mPanels.scriptOK((step.mStep == EStep::kTemplate) ? mFolder.mPath + "/template.txt" : mTablePath);
            else
                mPanels.scriptCancel();
        };
        switch (step.mStep) {
            case EStep::kTemplate:
                panel();
                if (mSession != nullptr)
                    mController->setupForAudioConvertSessionWindow().generateTemplateFile();
                else
                    mController->setupForDatabaseWindow().generateTemplateFile();
                break;
            case EStep::kSelectFile:
                panel();
                if (mSession != nullptr)
                    mController->setupForAudioConvertSessionWindow().selectFile();
                else
                    mController->setupForDatabaseWindow().selectFile();
                break;
            case EStep::kBack:
                panel();
                mController->identifyFieldsWindow().back();
                break;
            case EStep::kCancelSetup:
                if (mSession != nullptr)
                    mController->setupForAudioConvertSessionWindow().cancel();
                else
                    mController->setupForDatabaseWindow().cancel();
                break;
            case EStep::kCancelIdentification:
                mController->identifyFieldsWindow().cancel();
                break;
            case EStep::kImport:
                mAlerts.script(step.mAnswer);
                mController->identifyFieldsWindow().import();
                break;
        }
        settle();
    }
    // Until every scripted answer was given and the job (if any) ended.
    void settle()
    {
        // An empty queue alone is not enough, since an answer may have been taken but not yet
        // delivered; the pending counts cover that. The progress window must be hidden too, so
        // this cannot be used while a job is meant to keep running, nor after the controller is
        // gone.
        ASSERT_TRUE(sRunLoopUntil([this] {
            return mPanels.mScript.mAnswers.empty() && (mPanels.mScript.mPending == 0) &&
                    mAlerts.mScript.mAnswers.empty() && (mAlerts.mScript.mPending == 0) &&
                    !mController->progressWindow().isVisible();
        }));
        // The last answer may have queued further work, such as showing the next window, so the
        // event loop gets a little more time before a test looks at the result.
        QTest::qWait(20);
    }
    // The windows are asked in a fixed order and the first visible one is the answer, so a second
    // window left open behind it would not be noticed.
    EShown shown()
    {
        if (setupWindow().isVisible())
            return EShown::kSetup;
        if (mController->identifyFieldsWindow().isVisible())
            return EShown::kIdentification;
        if (mController->progressWindow().isVisible())
            return EShown::kProgress;
        return EShown::kNone;
    }
    void runCases()
    {
        for (const SCase& test : kCases) {
            SCOPED_TRACE(test.mName);
            // Assigning a fresh value clears the count, the assets and mOwner but keeps the
            // object's address, so the controller's delegate pointer stays valid.
            mDelegate = SRecordingDelegate();
            // The same controller begins again for each case, which also shows that a run can
            // follow one that was cancelled, finished or left open.
            if (mSession != nullptr)
                mController->beginForAudioConvertSession(*mSession, &mParent);
            else
                beginForDatabase();
            ASSERT_EQ(shown(), EShown::kSetup);
            for (const SStep& step : test.mSteps)
                run(step);
            EXPECT_EQ(shown(), test.mShown);
            EXPECT_EQ(mDelegate.mCalls, test.mDelegateCalls);
            if (test.mShown != EShown::kNone)
                mController->setupForDatabaseWindow().hide();
            // Closes what a case may have left up, so that the next one does not start with an old
            // window on screen and have shown answer for it.
            for (QFWindow* window : {&setupWindow(), static_cast<QFWindow*>(&mController->identifyFieldsWindow())})
                window->done(0);
        }
    }

    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    QFWindow mParent;
    SRecordingDelegate mDelegate;
    std::unique_ptr<CAudioConvertSession> mSession;
    std::unique_ptr<MetadataImporterController> mController;
    CMediaAssetLibrary* mLibrary = nullptr;
    CMediaAsset* mDoor = nullptr;
    CMediaAsset* mBird = nullptr;
    std::string mTablePath;
};

TEST_F(MetadataImporterControllerTests, EachAnswerOfADatabaseRunLeadsToItsStep)
{
    runCases();
    // The file comes from the first case, "template OK". The cancelled panel in the case after it
    // writes nothing and must not remove it.
    EXPECT_TRUE(std::filesystem::exists(mFolder.mPath + "/template.txt"));
}

TEST_F(MetadataImporterControllerTests, EachAnswerOfAConvertRunLeadsToItsStepOnSheets)
{
    beginForConvertSession();
    ASSERT_NE(mController->metadataImporter(), nullptr);
    // A convert run has no choices for libraries and separator in its setup, so these values must
    // be in place as soon as the run has begun.
    EXPECT_EQ(mController->metadataImporter()->getIncludeChildLibraries(), CMetadataImporter::kLibraryModeFolderPath);
    EXPECT_EQ(mController->metadataImporter()->getMetadataRegistry(), CQFMetadataRegistry::sGetShared());
    EXPECT_EQ(sText(mController->metadataImporter()->getLibraryTreePathSeparator()), "/");
    EXPECT_EQ(mController->metadataImporter()->getMediaAssetLibraries().getCount(), 1U);
    EXPECT_TRUE(mController->setupForAudioConvertSessionWindow().isVisible());
    EXPECT_TRUE(WindowSheets::hasSheet(&mParent));
    // Cancelling takes the sheet off the parent window, which leaves it free for the runs that
    // follow.
    mController->setupForAudioConvertSessionWindow().cancel();
    settle();
    EXPECT_FALSE(WindowSheets::hasSheet(&mParent));
    runCases();
}

TEST_F(MetadataImporterControllerTests, AConvertImportUpdatesTheSessionsAssetByItsFolderPath)
{
    beginForConvertSession();
    run({EStep::kSelectFile, 1});
    EXPECT_TRUE(mController->identifyFieldsWindow().importButton()->isEnabled());
    run({EStep::kImport, 0});
    ASSERT_EQ(mDelegate.mCalls, 1);
    ASSERT_EQ(mDelegate.mAssets.size(), 1U);
    EXPECT_EQ(sText(mDelegate.mAssets[0]->getString(sharedEditableItem())), "Doors");
    // The single request is the confirmation. A second one would be the alert for an import that
    // matched nothing.
    EXPECT_TRUE(mAlerts.mRequests.size() == 1U);
}

TEST_F(MetadataImporterControllerTests, ADatabaseImportReportsTheAssetsItChanged)
{
    beginForDatabase();
    run({EStep::kSelectFile, 1});
    run({EStep::kImport, 0});
    ASSERT_EQ(mDelegate.mCalls, 1);
    // The order is that of the table's rows, and the unmatched third row adds nothing.
    EXPECT_EQ(mDelegate.mAssets, (std::vector<CMediaAsset*>{mDoor, mBird}));
    EXPECT_EQ(sText(mDoor->getString(kCategory)), "Doors");
    EXPECT_EQ(sText(mBird->getString(kCategory)), "Birds");
    ASSERT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_EQ(mAlerts.mRequests[0].mStyle, SAlertRequest::kStyleCritical);
    EXPECT_EQ(sText(mAlerts.mRequests[0].mMessageText), "Import the metadata into the matching assets?");
}

TEST_F(MetadataImporterControllerTests, TheChoicesAreStoredBeforeTheConfirmationAndSurviveGoingBack)
{
    beginForDatabase();
    run({EStep::kSelectFile, 1});
    IdentifyFieldsColumnRecord& record = *mController->identifyFieldsWindow().columnRecords()[2];
    record.setMetadataID(kTempo);
    // The stored choices are removed first, so whatever is read back below must have been written
    // by this Import click, although its confirmation is answered with going back.
    CPreferences::remove(MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref);
    run({EStep::kImport, 1});
    TNumericArray<UInt32> stored = CPreferences::getUInt32Array(
            MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref, CString::mEmpty);
    ASSERT_EQ(stored.getCount(), 3U);
    EXPECT_EQ(stored[2], kTempo);
    EXPECT_EQ(shown(), EShown::kIdentification);
    EXPECT_EQ(mController->identifyFieldsWindow().columnRecords()[2]->metadataID(), kTempo);
    EXPECT_EQ(sText(mController->identifyFieldsWindow().columnRecords()[2]->textField()->text()), "Tempo");
}

TEST_F(MetadataImporterControllerTests, StopAfterTwoRowsReportsTheAssetsUpdatedSoFar)
{
    beginForDatabase();
    run({EStep::kSelectFile, 1});
    // run is not used here, because its settle would wait for the progress window to close, and
    // the job has to be caught while that window is up.
    mAlerts.script(0);
    mController->identifyFieldsWindow().import();
    CMetadataImporter& job = *mController->metadataImporter();
    // With the job paused, its steps are the two doWork calls below. Stop then comes after two of
    // the three rows.
    job.pause();
    EXPECT_TRUE(mController->progressWindow().isVisible());
    // A second between the steps: each ends with its row's progress.
    for (double time : {1.0, 2.0}) {
        Host::CRunLoop::setCurrentTime(Host::CRunLoop::getCurrentTime() + time);
        job.doWork();
    }
    // The monotonic clock is back in use before settle and the later wait, so they run on real
    // time again.
    Host::CRunLoop::useMonotonicClock();
    mController->progressWindow().stop();
    settle();
    EXPECT_EQ(shown(), EShown::kNone);
    ASSERT_EQ(mDelegate.mCalls, 1);
    EXPECT_EQ(mDelegate.mAssets, (std::vector<CMediaAsset*>{mDoor, mBird}));
    // A second message could come from work that was still queued at Stop. The wait gives it time
    // to arrive before the count is checked again.
    QTest::qWait(50);
    EXPECT_EQ(mDelegate.mCalls, 1);
}

TEST_F(MetadataImporterControllerTests, AnEndWithoutProgressStillReportsTheChangedAssets)
{
    controller().mIsFaked = true;
    controller().mFakeAssets = {mDoor, mBird};
    beginForDatabase();
    run({EStep::kSelectFile, 1});
    run({EStep::kImport, 0});
    // The total stays 0 because no row event arrived. The report must therefore depend on the
    // array of changed assets; judged by this total, the run would look as if nothing had matched.
    EXPECT_EQ(mController->totalAssetsUpdated(), 0U);
    ASSERT_EQ(mDelegate.mCalls, 1);
    EXPECT_EQ(mDelegate.mAssets, (std::vector<CMediaAsset*>{mDoor, mBird}));
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);
}

TEST_F(MetadataImporterControllerTests, NothingMatchedShowsTheAlertThenTellsTheDelegate)
{
    // mFakeAssets stays empty, so the job ends with no changed asset.
    controller().mIsFaked = true;
    beginForDatabase();
    run({EStep::kSelectFile, 1});
    // Two alerts come in this run. This answer and the one queued by run are both 0, so it does
    // not matter which alert takes which: one confirms the import, the other dismisses the message
    // that nothing matched.
    mAlerts.script(0);
    run({EStep::kImport, 0});
    ASSERT_EQ(mAlerts.mRequests.size(), 2U);
    EXPECT_EQ(sText(mAlerts.mRequests[1].mMessageText), "No assets matched the table.");
    EXPECT_EQ(mAlerts.mRequests[1].mStyle, SAlertRequest::kStyleCritical);
    EXPECT_EQ(mDelegate.mCalls, 1);
    EXPECT_TRUE(mDelegate.mAssets.empty());
}

TEST_F(MetadataImporterControllerTests, ADelegateMayDropTheControllerInItsMessage)
{
    mDelegate.mOwner = &mController;
    beginForDatabase();
    run({EStep::kSelectFile, 1});
    // The import is started without run, because settle reads mController, which becomes null
    // during this import. The loop below waits for exactly that.
    mAlerts.script(0);
    mController->identifyFieldsWindow().import();
    ASSERT_TRUE(sRunLoopUntil([this] { return mController == nullptr; }));
    EXPECT_EQ(mDelegate.mCalls, 1);
    // The assets belong to the fixture's library and not to the controller, and the delegate had
    // copied the pointers before it dropped the controller.
    EXPECT_EQ(mDelegate.mAssets.size(), 2U);
}

} // namespace

namespace {

TEST_F(MetadataImporterControllerTests, AConvertWindowThatGoesTakesItsSheetAlongAndTheNextRunHasItsOwn)
{
    // The session is local, so the controller is dropped at the end of the test, before the
    // session goes out of scope.
    CAudioConvertSession session;
    auto window = std::make_unique<QFWindow>();
    window->show();
    mController->beginForAudioConvertSession(session, window.get());
    EXPECT_TRUE(mController->setupForAudioConvertSessionWindow().isVisible());
    // Destroying the parent must hide the sheet without destroying the setup window, which belongs
    // to the controller. The reference taken next is used again after a new run begins, and the
    // same object must then be a sheet on mParent.
    window.reset();
    QFWindow& setup = mController->setupForAudioConvertSessionWindow();
    EXPECT_FALSE(setup.isVisible());
    mController->beginForAudioConvertSession(session, &mParent);
    EXPECT_EQ(&mController->setupForAudioConvertSessionWindow(), &setup);
    EXPECT_TRUE(WindowSheets::hasSheet(&mParent));
    // Dropping the controller while its sheet is up must also free the parent, or mParent would be
    // left with a sheet that no longer exists.
    mController.reset();
    EXPECT_FALSE(WindowSheets::hasSheet(&mParent));
}

} // namespace
