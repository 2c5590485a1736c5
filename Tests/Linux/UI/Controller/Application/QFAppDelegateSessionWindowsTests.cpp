// The ways into the editor and convert windows: the router's edit and import actions, session documents opened once,
// assets opened from a search window (protected and offline ones not), the new-document commands, and files that
// cannot be opened, each of which gives one alert, no window and an unchanged file.

#include "Audio Convert/AudioConvertWindowController.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "CAudioConvertSession.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CAudioTrackMediaInfo.h"
#include "CClipboard.h"
#include "CDatabase.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "CURLCFImplementation.h"
#include "ProgramRunner.h"
#include "QFAppDelegate.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFWindow.h"
#include "SAlertClicks.h"
#include "../SRecordingAlerts.h"
#include "SLogRecorder.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "Search/SearchWindowController.h"
#include "../../../../Media Info/AssetCollectionFixtures.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;

// The asset list's double-click setting that opens the editor.
constexpr UInt32 kOpenInEditorOnDoubleClick = 3;

// A quit that reaches quitMainLoop ends nothing here, so the event loop the tests turn by hand
// stays usable for the waits that follow.
class SQuietDelegate : public QFAppDelegate {
protected:
    void quitMainLoop() override {}
};

// Reads the bytes as they are, without line-ending changes, so two results can be compared for
// equality. A file that cannot be opened gives an empty string, not an error.
std::string sRead(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the caller can open the file at once.
void sWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize) bytes.size());
}

CFileX sFileAtPath(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

// Writes 0.2 seconds of stereo noise at 44100 Hz, which is 8820 frames of 16-bit samples. The -R
// switch makes sox repeat the same noise on each run. A failed assertion leaves this function
// only, so the caller goes on with a path that may have no file.
void sMakeSound(const std::string& path)
{
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.2",
                           "whitenoise", "vol", "0.5"}), 0);
}

// The session kinds' extensions, as the launch registers them, for the test's length.
struct SSessionExtensions {
    // The member initialisers below run before this body, so mEdit and mConvert already hold the
    // earlier extensions when the new ones are set.
    SSessionExtensions()
    {
        CAudioEditSession::sFileExtension = CString("snef");
        CAudioConvertSession::setSessionFileExtension(CString("sncf"));
    }
    // Both settings are static and outlive a test, so the earlier values are put back for whatever
    // runs next in the same program.
    ~SSessionExtensions()
    {
        CAudioEditSession::sFileExtension = mEdit;
        CAudioConvertSession::setSessionFileExtension(mConvert);
    }
    CString mEdit = CAudioEditSession::sFileExtension;
    CString mConvert = CAudioConvertSession::getSessionFileExtension();
};

class QFAppDelegateEditorWindowsTests : public testing::Test {
protected:
    // gtest calls this once for each suite, and the asset suite below inherits it, so with both
    // suites in one run the two calls are made twice.
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        installAudioEditActionUI();
    }

    // Loops over a copy of the list, because closing a window can take its controller out of the
    // delegate's own list during the loop. The copy also keeps each controller alive until the
    // loop ends. The wait then lets the delegate drop them all before the fixture's members go.
    void TearDown() override
    {
        for (const auto& controller : std::vector(mDelegate->getSessionWindowControllers()))
            controller->getWindow().close();
        sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }, 5000);
    }

    // Picks the controllers of one kind by their dynamic type and keeps the delegate's order,
    // which is why tests can speak of the first window as element 0. The result shares ownership,
    // so a controller in it lives on even after the delegate has let it go.
    template <typename T> std::vector<std::shared_ptr<T>> windowsOf() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& controller : mDelegate->getSessionWindowControllers())
            if (auto kind = std::dynamic_pointer_cast<T>(controller))
                found.push_back(kind);
        return found;
    }

    // The sound goes into the test's own folder. sox takes the format from the last extension, so
    // a name such as "locked.m4a.wav" still gives a WAV file.
    std::string sound(const std::string& name)
    {
        std::string path = mFolder.mPath + "/" + name;
        sMakeSound(path);
        return path;
    }

    // Every editor's load or import has ended.
    bool settleEditors()
    {
        // The list of editors is built again on each pass, so an editor that closed itself no
        // longer counts. With no editor open the answer is true at once, and false means that the
        // wait ran out.
        return sRunLoopUntil([this] {
            for (const auto& editor : windowsOf<AudioEditWindowController>())
                if (editor->getAudioEditSession().hasRunningAction())
                    return false;
            return true;
        });
    }

    // A document of an empty editor, saved as the editor saves.
    std::string savedEditDocument(const std::string& name)
    {
        std::string path = mFolder.mPath + "/" + name;
        CAudioEditSession session;
        CFileX document = sFileAtPath(path);
        CDictionaryX waveformViewSettings;
        // The save goes on as an action after this call returns. The session, the document and the
        // settings are locals, so the wait below has to end before the function does.
        session.startSave(&document, false, true, &waveformViewSettings);
        EXPECT_TRUE(sRunLoopUntil([&session] { return !session.hasRunningAction(); }));
        EXPECT_TRUE(fs::exists(path));
        return path;
    }

    // Being a set, it counts two windows at the same point once. A size equal to the number of
    // windows therefore shows that no window was opened exactly on top of another.
    std::set<std::pair<int, int>> origins() const
    {
        std::set<std::pair<int, int>> found;
        for (const auto& controller : mDelegate->getSessionWindowControllers())
            found.insert({controller->getWindow().pos().x(), controller->getWindow().pos().y()});
        return found;
    }

    SInstalledColorRegistry mColors;
    SSessionExtensions mExtensions;
    SRecordingAlerts mAlerts;
    STemporaryFolder mFolder{"WaysIn"};
    // Declared last and so destroyed first: the delegate goes while the folder, the alert
    // recorder, the extensions and the colors still exist.
    std::shared_ptr<SQuietDelegate> mDelegate = std::make_shared<SQuietDelegate>();
};

// The folder stands between the two files, so the test also shows that an entry which opens
// nothing does not stop the ones after it.
TEST_F(QFAppDelegateEditorWindowsTests, EditOpensAnEditorPerFileAndNoneForAFolder)
{
    std::string first = sound("first.wav"), second = sound("second.wav");
    fs::create_directories(mFolder.mPath + "/Folder");
    EXPECT_TRUE(mDelegate->performAction(QFAppDelegate::kActionEdit, {first, mFolder.mPath + "/Folder", second}, {},
                                         {}));
    std::vector<std::shared_ptr<AudioEditWindowController>> editors = windowsOf<AudioEditWindowController>();
    ASSERT_EQ(editors.size(), 2U);
    // Counts windows of every kind, so the folder has not opened some other sort of window either.
    ASSERT_EQ(mDelegate->getSessionWindowControllers().size(), 2U);
    EXPECT_EQ(origins().size(), 2U);
    for (const auto& editor : editors) {
        EXPECT_TRUE(editor->getWindow().isVisible());
        EXPECT_EQ(editor->getDelegate(), mDelegate.get());
        EXPECT_EQ(editor->getAudioEditDelegate(), mDelegate.get());
    }
    // The durations compared below are final only when both imports have ended. The two sounds are
    // equally long, so their strings must agree.
    EXPECT_TRUE(settleEditors());
    EXPECT_TRUE(mAlerts.getShown().empty());
    EXPECT_EQ(editors[0]->getAudioEditSession().getDurationString(),
              editors[1]->getAudioEditSession().getDurationString());
    EXPECT_FALSE(mDelegate->getExitUponCompletionOfRapidConvert());
}

// The new-document commands and a copy's new window; garbage on the clipboard gives an empty editor.
TEST_F(QFAppDelegateEditorWindowsTests, NewDocumentsOpenPlacedOffTheOpenWindows)
{
    const char garbage[] = "no audio copied from an editor";
    // The bytes are stored under the editor's own type, so the paste finds data of the kind it
    // looks for and fails only in reading it. The size includes the terminating zero of the text.
    ASSERT_EQ(CClipboard::putDataOnClipboard(CData(garbage, sizeof(garbage)), CAudioEditAction::mEditInfoTypeIdentifier,
                                             CClipboard::mClipboardName), kNoError);
    mDelegate->createNewAudioEditSession();
    mDelegate->createNewAudioEditSessionFromPasteboard();
    std::vector<std::shared_ptr<AudioEditWindowController>> editors = windowsOf<AudioEditWindowController>();
    ASSERT_EQ(editors.size(), 2U);
    // Hands the same bytes straight to the delegate, as an editor does for a copy's new window,
    // without passing through the clipboard.
    mDelegate->audioEditWindowControllerCreateAudioEditSessionWithData(*editors[0], CData(garbage, sizeof(garbage)));
    ASSERT_EQ(windowsOf<AudioEditWindowController>().size(), 3U);
    EXPECT_EQ(origins().size(), 3U);
    EXPECT_TRUE(settleEditors());
    for (const auto& editor : windowsOf<AudioEditWindowController>()) {
        EXPECT_TRUE(editor->getWindow().isVisible());
        // The first editor was made without any data, so it serves as the measure of an empty one.
        // Equal durations show that the garbage added nothing to the other two.
        EXPECT_EQ(editor->getAudioEditSession().getDurationString(),
                  editors[0]->getAudioEditSession().getDurationString());
    }
    EXPECT_TRUE(mAlerts.getShown().empty());
}

// 4 imports into the latest convert window (a new one when there is none), 3 into a new one, a drop into the
// window dropped on.
TEST_F(QFAppDelegateEditorWindowsTests, ImportsGoToTheirConvertWindow)
{
    std::string sounds[] = {sound("a.wav"), sound("b.wav"), sound("c.wav"), sound("d.wav")};
    // One number per convert window, in the delegate's order: {2, 1} means two assets in the first
    // window and one in the second.
    auto counts = [this] {
        std::vector<UInt32> found;
        for (const auto& converter : windowsOf<AudioConvertWindowController>())
            found.push_back(converter->getAudioConvertSession().getMediaAssets().getCount());
        return found;
    };
    // An import goes on after the router returns, so the counts can be compared only after this
    // wait. It covers all convert windows, not just the one imported into.
    auto importsEnd = [this] {
        return sRunLoopUntil([this] {
            for (const auto& converter : windowsOf<AudioConvertWindowController>())
                if (converter->getAudioConvertSession().isImporting())
                    return false;
            return true;
        });
    };

    EXPECT_TRUE(mDelegate->performAction(QFAppDelegate::kActionImportToExistingConvertSession, {sounds[0]}, {}, {}));
    ASSERT_TRUE(importsEnd());
    EXPECT_EQ(counts(), std::vector<UInt32>{1});
    mDelegate->performAction(QFAppDelegate::kActionImportToExistingConvertSession, {sounds[1]}, {}, {});
    ASSERT_TRUE(importsEnd());
    EXPECT_EQ(counts(), std::vector<UInt32>{2});
    mDelegate->performAction(QFAppDelegate::kActionImportToNewConvertSession, {sounds[2]}, {}, {});
    ASSERT_TRUE(importsEnd());
    EXPECT_EQ(counts(), (std::vector<UInt32>{2, 1}));
    // The drop goes to the first window although the second is newer, so {2, 1} becomes {3, 1}.
    // Had the drop followed the rule of the latest window, the result would be {2, 2}.
    std::shared_ptr<AudioConvertWindowController> first = windowsOf<AudioConvertWindowController>()[0];
    mDelegate->audioConvertWindowControllerReceivedURLs(*first,
                                                        {QUrl::fromLocalFile(QString::fromStdString(sounds[3]))});
    ASSERT_TRUE(importsEnd());
    EXPECT_EQ(counts(), (std::vector<UInt32>{3, 1}));
    EXPECT_EQ(origins().size(), 2U);
    EXPECT_EQ(first->getAudioConvertDelegate(), mDelegate.get());
    EXPECT_TRUE(mAlerts.getShown().empty());
}

// An action the router does not know is logged and does nothing.
TEST_F(QFAppDelegateEditorWindowsTests, AnUnknownActionOnlyLogs)
{
    std::string take = sound("take.wav");
    SLogRecorder log;
    // Both paths exist, so the action number is the one thing that can be refused here.
    EXPECT_FALSE(mDelegate->performAction(9, {take, mFolder.mPath}, {}, {}));
    EXPECT_EQ(log.countMessages("QFAppDelegate - performAction unknown action"), 1U);
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());
}

// Opening a document that is open raises its window instead.
TEST_F(QFAppDelegateEditorWindowsTests, ASessionDocumentOpensInOneWindow)
{
    std::string convertDocument = mFolder.mPath + "/Batch.sncf";
    // The session is written straight to the file and the result is known on return, unlike the
    // editor's save, which has to be waited for.
    ASSERT_EQ(CAudioConvertSession(sFileAtPath(convertDocument)).writeToFile(), kNoError);
    std::string editDocument = savedEditDocument("Take.snef");
    // Two documents asked for twice make four requests but must leave two windows. The action is
    // an import, yet the paths are session documents and are opened as such. Settling inside the
    // loop makes sure the first editor has loaded before it is asked for again.
    for (int time = 0; time < 2; time++) {
        EXPECT_TRUE(mDelegate->performAction(QFAppDelegate::kActionImportToExistingConvertSession,
                                             {convertDocument, editDocument}, {}, {}));
        EXPECT_TRUE(settleEditors());
    }
    EXPECT_EQ(windowsOf<AudioConvertWindowController>().size(), 1U);
    ASSERT_EQ(windowsOf<AudioEditWindowController>().size(), 1U);
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 2U);
    // The file object is built anew from the path, so the window is found by the place it names
    // and not by the identity of the object that opened it.
    EXPECT_EQ(mDelegate->sessionWindowControllerForSessionFile(sFileAtPath(editDocument)),
              windowsOf<AudioEditWindowController>()[0]);
    EXPECT_EQ(mDelegate->sessionWindowControllerForSessionFile(sFileAtPath(mFolder.mPath + "/Other.snef")), nullptr);
    EXPECT_TRUE(mAlerts.getShown().empty());
}

// What the user is shown: the alerts, and the error reports, each of which the program shows as an alert.
size_t sShownReports(SRecordingAlerts& alerts)
{
    // The two counts are added, so a failure that is shown as an alert and also reported as an
    // error counts as 2 and breaks a test that expects 1.
    return alerts.getShown().size() + SLogRecorder::getErrors().size();
}

// Files that cannot be opened: one alert each, no window kept, the file as it was.
TEST_F(QFAppDelegateEditorWindowsTests, AnUnreadableFileGivesOneAlertAndNoWindow)
{
    // A real document is the source of the truncated one below, so its first half is genuine
    // content that stops too early.
    std::string saved = sRead(savedEditDocument("Whole.snef"));
    struct SCase {
        const char* mName;
        std::string mBytes;
        UInt32 mAction;
    };
    // The explicit length of the random bytes matters because they contain a zero: without it the
    // string would end after three bytes. The two documents go in with no action, while the text
    // file needs the edit action to be taken for a sound.
    const SCase cases[] = {
            {"Half.snef", saved.substr(0, saved.size() / 2), QFAppDelegate::kActionNone},
            {"Random.snef", std::string("\x93\x11\xfe\x00\x42 random bytes \x07\x80", 22),
             QFAppDelegate::kActionNone},
            {"Text.wav", "these are words, not a sound\n", QFAppDelegate::kActionEdit},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::string path = mFolder.mPath + "/" + test.mName;
        sWrite(path, test.mBytes);
        // The recorder of alerts belongs to the fixture and lasts for all the cases, so what the
        // case before has shown must go or the next count would reach 2.
        mAlerts.mShown.clear();
        SLogRecorder log;
        mDelegate->performAction(test.mAction, {path}, {}, {});
        // An editor may open first and close again once its load has failed, so the test waits for
        // the empty list instead of expecting it at once.
        EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }));
        EXPECT_TRUE(sRunLoopUntil([this] { return sShownReports(mAlerts) != 0; }));
        // The wait above ends with the first report. This pause gives a second one time to arrive,
        // so that the exact count below can notice it.
        QTest::qWait(20);
        EXPECT_EQ(sShownReports(mAlerts), 1U) << ::testing::PrintToString(SLogRecorder::getErrors());
        EXPECT_EQ(sRead(path), test.mBytes);
    }
}

// A name with a line break opens like any other; one whose bytes are not UTF-8 gets one alert that shows it, and
// the file is left as it was.
TEST_F(QFAppDelegateEditorWindowsTests, OddNamesOpenOrFailWithOneAlertNamingThem)
{
    // The second member is the name as the alert must show it, with each byte that is not UTF-8
    // written as a backslash, an x and two capital hex digits. A null pointer there marks a name
    // that must open.
    const std::pair<const char*, const char*> cases[] = {{"line\nbreak.wav", nullptr},
                                                         {"bad\xff\xfe name.wav", "bad\\xFF\\xFE name.wav"}};
    for (const auto& [name, shownName] : cases) {
        SCOPED_TRACE(name);
        std::string path = mFolder.mPath + "/" + name;
        // The sound is made under a plain name and then renamed, so sox never has to deal with the
        // odd one. The rename also frees "plain.wav" for the next case.
        fs::rename(sound("plain.wav"), path);
        std::string before = sRead(path);
        mAlerts.mShown.clear();
        SLogRecorder log;
        mDelegate->performAction(QFAppDelegate::kActionEdit, {path}, {}, {});
        EXPECT_TRUE(settleEditors());
        QTest::qWait(20);
        EXPECT_EQ(windowsOf<AudioEditWindowController>().size(), (shownName == nullptr) ? 1U : 0U);
        EXPECT_EQ(sShownReports(mAlerts), (shownName == nullptr) ? 0U : 1U)
                << ::testing::PrintToString(SLogRecorder::getErrors());
        if (shownName != nullptr) {
            // An error report alone would satisfy the sum above, but the name can be looked for
            // only in a recorded alert, so there has to be one.
            ASSERT_EQ(mAlerts.getShown().size(), 1U);
            EXPECT_NE(std::string(mAlerts.getShown()[0].mInformativeText.getCString().getBytes()).find(shownName),
                      std::string::npos);
        }
        EXPECT_EQ(sRead(path), before);
        // Closes the editor of this case, since otherwise the next one would find a window where
        // it expects none. gtest calls TearDown again after the test, when nothing is left to
        // close.
        TearDown();
    }
}

// Assets of the library opened from a search window: a double click opens one editor and then raises it; a
// protected asset gets one alert naming its file and an offline one is skipped.
class QFAppDelegateAssetEditorsTests : public QFAppDelegateEditorWindowsTests {
protected:
    // The base fixture's members exist by now, so the library can be rooted in the temporary
    // folder. The database is shared by the whole program, so libraries left by others are removed
    // first.
    QFAppDelegateAssetEditorsTests()
    {
        CDatabase::removeAllMediaAssetLibraries();
        mLibrary = CDatabase::addMediaAssetLibrary(
                AssetCollectionFixtures::sLibraryForm("Takes", CString(mFolder.mPath.c_str())), 0);
    }
    // gtest runs TearDown before the destructor, so the editors on the library's assets are closed
    // before the libraries are removed.
    ~QFAppDelegateAssetEditorsTests() override { CDatabase::removeAllMediaAssetLibraries(); }

    // Builds an asset from a real sound that the registry identifies. A codec other than 0
    // replaces the one found, but in the asset's record only: the file on disk stays an ordinary
    // WAV.
    CMediaAsset* addAsset(const std::string& name, UInt32 codec = 0)
    {
        std::string path = sound(name);
        auto* asset = new CMediaAsset(mLibrary);
        auto* info = new CFileMediaInfo(asset);
        CMediaFileMetadata markup;
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(sFileAtPath(path), *info, markup));
        // Only the bare name is stored, without the folder, which the library was given as its own
        // place.
        info->setFilename(CString(name.c_str()));
        if (codec != 0)
            info->getAudioTrackMediaInfoAtIndex(0)->setCodecTypeID(codec);
        asset->addFileMediaInfo(info);
        // Comes after the file's info has been added, because there is no file to look for before
        // that. The answer is kept: removing the file later does not change it until this is
        // called again.
        asset->updateAvailability();
        return asset;
    }

    CMediaAssetLibrary* mLibrary = nullptr;
};

TEST_F(QFAppDelegateAssetEditorsTests, ADoubleClickedRowOpensOneEditorAndThenRaisesIt)
{
    UInt32 savedAction = QFMediaAssetsOutlineView::assetListDoubleClickAction();
    // The setting is static and so shared with other tests. The value read above is put back at
    // the end.
    QFMediaAssetsOutlineView::setAssetListDoubleClickAction(kOpenInEditorOnDoubleClick);
    CMediaAssetArray assets;
    assets.add(addAsset("take.wav"));
    std::shared_ptr<SearchWindowController> search = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    ASSERT_NE(search, nullptr);
    // Gives the search window its assets through the call its master list makes, so no search has
    // to run.
    search->qfSearchMasterOutlineViewShowMediaAssets(search->getSearchMasterOutlineView(), assets);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search->getWindow()));
    QFMediaAssetsOutlineView& list = search->getMediaAssetsOutlineView();
    ASSERT_EQ(list.model()->rowCount(), 1);
    QModelIndex row;
    // A hidden column has an empty rectangle, and a click at its centre would miss the row. The
    // loop therefore stops at the first column that can be seen, and the row stays invalid if
    // there is none.
    for (int column = 0; (column < list.model()->columnCount()) && !row.isValid(); column++)
        if (!list.visualRect(list.model()->index(0, column)).isEmpty())
            row = list.model()->index(0, column);
    ASSERT_TRUE(row.isValid());
    for (int time = 0; time < 2; time++) {
        list.selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(row).center());
        // In the second pass this is true from the start, so it proves nothing about the second
        // click. That is left to the count after the loop, taken once the editors have settled.
        ASSERT_TRUE(sRunLoopUntil([this] { return windowsOf<AudioEditWindowController>().size() == 1; }));
        EXPECT_TRUE(settleEditors());
    }
    EXPECT_EQ(windowsOf<AudioEditWindowController>().size(), 1U);
    EXPECT_EQ(mDelegate->audioEditWindowControllerForMediaAsset(assets[0]), windowsOf<AudioEditWindowController>()[0]);
    EXPECT_TRUE(mAlerts.getShown().empty());
    QFMediaAssetsOutlineView::setAssetListDoubleClickAction(savedAction);
}

// The file went after the library last looked: the import's alert, and the editor closes unasked.
TEST_F(QFAppDelegateAssetEditorsTests, AnAssetWhoseFileWentClosesItsEditorWithOneAlert)
{
    CMediaAssetArray assets;
    assets.add(addAsset("went.wav"));
    fs::remove(mFolder.mPath + "/went.wav");
    // The library still holds the file to be present, so the asset is not skipped as offline and
    // an editor is really opened for it.
    ASSERT_EQ(assets[0]->getAvailability(), CMediaAsset::kAvailabilityPresent);
    // True means that an editor was opened, not that its import succeeded. The failure comes later
    // and shows in the alert and the closing window.
    EXPECT_TRUE(mDelegate->openMediaAssetsInWaveformEditor(assets));
    EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }));
    ASSERT_EQ(mAlerts.getShown().size(), 1U);
    EXPECT_NE(std::string(mAlerts.getShown()[0].mInformativeText.getCString().getBytes()).find("went.wav"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(mFolder.mPath + "/went.wav"));
}

TEST_F(QFAppDelegateAssetEditorsTests, AProtectedAssetGetsAnAlertAndAnOfflineOneIsSkipped)
{
    CMediaAssetArray assets;
    assets.add(addAsset("one.wav"));
    // The codec type alone makes this asset a protected one. The file itself could be read like
    // the other three.
    assets.add(addAsset("locked.m4a.wav", 'drms'));
    assets.add(addAsset("gone.wav"));
    assets.add(addAsset("two.wav"));
    fs::remove(mFolder.mPath + "/gone.wav");
    // Looks again after the removal, so this asset is known to be offline. In the test above the
    // look is left out and the import fails instead.
    assets[2]->updateAvailability();
    ASSERT_NE(assets[2]->getAvailability(), CMediaAsset::kAvailabilityPresent);

    // Four assets give two editors and one alert: the first and last open, the second is refused
    // with the alert, and the third is passed over silently. The result is true because at least
    // one opened.
    EXPECT_TRUE(mDelegate->openMediaAssetsInWaveformEditor(assets));
    EXPECT_EQ(windowsOf<AudioEditWindowController>().size(), 2U);
    ASSERT_EQ(mAlerts.getShown().size(), 1U);
    EXPECT_EQ(mAlerts.getShown()[0].mStyle, SAlertRequest::kStyleInformational);
    EXPECT_NE(std::string(mAlerts.getShown()[0].mInformativeText.getCString().getBytes()).find("locked.m4a.wav"),
              std::string::npos);
    EXPECT_EQ(mDelegate->audioEditWindowControllerForMediaAsset(assets[2]), nullptr);
    EXPECT_TRUE(settleEditors());

    CMediaAssetArray onlyOffline;
    onlyOffline.add(assets[2]);
    // With the offline asset alone nothing opens, so the result is false and the two earlier
    // editors remain the only ones.
    EXPECT_FALSE(mDelegate->openMediaAssetsInWaveformEditor(onlyOffline));
    EXPECT_EQ(windowsOf<AudioEditWindowController>().size(), 2U);
}

} // namespace
