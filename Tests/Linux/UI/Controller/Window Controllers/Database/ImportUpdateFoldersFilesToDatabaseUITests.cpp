/*
 * Runs folder imports and library refreshes on real files and checks what the status window shows
 * and what the database keeps. The fixture writes the sound files and answers the alerts, while a
 * recorder copies the window's fields at each library notice, because the window is gone when the
 * import ends. An import gives up its shared instance before it is freed, so tests that need it
 * completely finished wait for the count of live instances to reach zero. A hook on the importer's
 * reader holds an import still while its buttons are tried.
 */
#include "SDatabaseWindowsFixture.h"

#include "CAudioTrackMediaInfo.h"
#include "CAudioCodecRegistry.h"
#include "CAudioDisplaySettings.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileRegistry.h"
#include "CTimeInfo.h"
#include "CVideoTrackMediaInfo.h"
#include "Database/ImportAssetFields.h"
#include "Database/ImportUpdateFoldersFilesStatusWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace {

std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

std::string sText(const QLabel* label)
{
    return label->text().toStdString();
}

// The fields as the status window shows them at one moment.
struct SFieldsSnapshot {
    // The defaults describe a moment without a window and are what a notice from elsewhere gets.
    bool mIsVisible = false;
    bool mIsAppModal = false;
    // Keyed by the short names that sSnapshot gives the labels.
    std::map<std::string, std::string> mFields;
};

// Copies the texts out of the labels, so a snapshot stays as it was when the window is filled
// again or destroyed.
SFieldsSnapshot sSnapshot(const ImportUpdateFoldersFilesStatusWindow& window)
{
    const ImportAssetFields& fields = *window.assetFields();
    SFieldsSnapshot snapshot{window.isVisible(), window.windowModality() == Qt::ApplicationModal, {}};
    // The expected maps in the tests use these same names. A new label needs an entry here, and
    // also one in any test that compares the whole map.
    const std::pair<const char*, const QLabel*> labels[] = {
            {"file", fields.fileFilenameTextField()}, {"type", fields.fileFileTypeTextField()},
            {"duration", fields.fileDurationTextField()}, {"codec", fields.audioCodecTypeTextField()},
            {"bits", fields.audioBitDepthTextField()}, {"rate", fields.audioSampleRateTextField()},
            {"channels", fields.audioChannelsTextField()}, {"videoCodec", fields.videoCodecTypeTextField()},
            {"frameSize", fields.videoFrameSizeTextField()}, {"frameRate", fields.videoFramerateTextField()},
            {"library", fields.databaseLibraryTextField()}, {"disc", fields.databaseDiscTrackIndexTextField()},
            {"comment", fields.databaseSpotlightCommentsTextField()},
            {"count", window.totalAssetsProcessedTextField()}};
    for (const auto& [name, label] : labels)
        snapshot.mFields[name] = sText(label);
    return snapshot;
}

// The library notices the import sends, with the status window as it was at each.
class SLibraryNoticeRecorder : public CEventHandler {
public:
    SLibraryNoticeRecorder()
    {
        // The handler is registered under a 64-bit key, with the event class 'Cust' in the upper
        // 32 bits and the kind in the lower 32.
        for (OSType kind : {CDatabase::kLibraryAddedKind, CDatabase::kLibraryUpdatedKind})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    // Without this an event sent later would reach a recorder that no longer exists.
    ~SLibraryNoticeRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    // Sorts each notice by its sender and stores it with the state of the window. It reads the
    // library's folder name straight away, so the event must carry a library.
    SError handleEvent(const CEvent& event) override
    {
        ImportUpdateFoldersFilesToDatabaseUI* import = ImportUpdateFoldersFilesToDatabaseUI::getShared();
        auto* library = static_cast<CMediaAssetLibrary*>(event.getObjectParameter(CDatabase::kLibraryParameter));
        // A notice counts as the import's own only if an import is running and the event names
        // that very instance. Notices from the database itself, or sent while none is running,
        // fail this test.
        bool isFromImport = (import != nullptr) && event.hasParameter('SECN') &&
                (event.getObjectParameter('SECN') == import);
        // The status window is read only when the import is the sender, which also guarantees that
        // the pointer isn't null.
        mNotices.push_back({event.getKind(), sText(library->getFolderName()), isFromImport,
                            isFromImport ? sSnapshot(*import->getStatusWindow()) : SFieldsSnapshot()});
        return kNoError;
    }

    struct SNotice {
        OSType mKind;
        std::string mLibraryFolderName;
        bool mIsFromImport;
        SFieldsSnapshot mSnapshot;
    };
    // The import's own notices, by library folder name.
    std::map<std::string, SNotice> fromImport() const
    {
        std::map<std::string, SNotice> notices;
        // emplace keeps the first entry for a name, so a second notice about the same folder name
        // would not replace it.
        for (const SNotice& notice : mNotices)
            if (notice.mIsFromImport)
                notices.emplace(notice.mLibraryFolderName, notice);
        return notices;
    }
    int countAdded(const std::string& folderName) const
    {
        int count = 0;
        // The condition is added as 0 or 1, so only added notices with exactly this folder name
        // count.
        for (const SNotice& notice : mNotices)
            count += (notice.mKind == CDatabase::kLibraryAddedKind) && (notice.mLibraryFolderName == folderName);
        return count;
    }
    // In the order of arrival, whoever sent them.
    std::vector<SNotice> mNotices;
};

// Looks only at the top level, so a child such as "Inner" isn't found. It returns the first exact
// match, or null.
CMediaAssetLibrary* sTopLibrary(const char* folderName)
{
    for (UInt32 index = 0; index < CDatabase::getMediaAssetLibraryCount(); index++)
        if (sText(CDatabase::getMediaAssetLibraryAtIndex(index)->getFolderName()) == folderName)
            return CDatabase::getMediaAssetLibraryAtIndex(index);
    return nullptr;
}

// Makes the event an importer sends for one step. With a null asset the window has only the text
// and the count to show.
CEvent sProgressEvent(CMediaAsset* asset, const CString& text, UInt32 count)
{
    CEvent event(CMediaAssetImporter::kFileKind);
    event.setStringParameter(CMediaAssetImporter::kFilenameParameter, text);
    event.setObjectParameter(CMediaAssetImporter::kAssetParameter, asset);
    event.setParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(count), &count);
    return event;
}

class ImportUpdateFoldersFilesTest : public SDatabaseWindowsTest {
protected:
    // Updates one library and runs the loop until the import is freed. It waits for the live count
    // because the shared pointer is already null while an instance still waits to be freed.
    void refresh(CMediaAssetLibrary* library)
    {
        TPtrArray<CMediaAssetLibrary*> libraries;
        libraries.add(library);
        CDatabase::updateMediaAssetLibraries(libraries);
        ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    }
};

// False at the start, so the hook lets readers through until a test raises it.
std::atomic<bool> sHoldReader{false};

// Installed as the importer's reader hook; it keeps the reader waiting until the flag drops.
void sWaitWhileHeld()
{
    while (sHoldReader.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST_F(ImportUpdateFoldersFilesTest, AFolderImportShowsEveryFieldOfEachAssetAndEndsSaved)
{
    mFolder.make("Discs");
    // The inner folder lets the test tell a child library from a top one.
    mFolder.make("Notes/Inner");
    wave("Discs/Disc_03_01.wav");
    wave("Notes/Inner/note.wav");
    std::string notePath = mFolder.mPath + "/Notes/Inner/note.wav";
    // The comment is an extended attribute of the file. Its length is given without a terminator:
    // "a note" has 6 bytes.
    ASSERT_EQ(::setxattr(notePath.c_str(), "user.xdg.comment", "a note", 6, 0), 0);
    // Other timers run meanwhile: the window still shows at the first progress event.
    QTimer otherTimer;
    otherTimer.start(1);
    // Must exist before the import starts, or it would miss the notices of the libraries being
    // made.
    SLibraryNoticeRecorder recorder;
    importFolders({"Discs", "Notes"});

    // Each new library is announced once: the top ones by the database that made them, the child by the import;
    // the import tells of the top ones as updated.
    for (const char* name : {"Discs", "Notes", "Inner"})
        EXPECT_EQ(recorder.countAdded(name), 1) << name;
    std::map<std::string, SLibraryNoticeRecorder::SNotice> notices = recorder.fromImport();
    // Checked with ASSERT, because the lookups below throw when a name is missing.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices.at("Discs").mKind, CDatabase::kLibraryUpdatedKind);
    EXPECT_EQ(notices.at("Notes").mKind, CDatabase::kLibraryUpdatedKind);
    EXPECT_EQ(notices.at("Inner").mKind, CDatabase::kLibraryAddedKind);
    for (const auto& [name, notice] : notices) {
        EXPECT_TRUE(notice.mSnapshot.mIsVisible) << name;
        EXPECT_TRUE(notice.mSnapshot.mIsAppModal) << name;
    }

    CMediaAssetLibrary* discs = sTopLibrary("Discs");
    ASSERT_NE(discs, nullptr);
    ASSERT_EQ(discs->getMediaAssets().getCount(), 1u);
    CMediaAsset* disc = discs->getMediaAssets()[0];
    CFileMediaInfo* file = disc->getFileMediaInfoAtIndex(0);
    ASSERT_GT(file->getAudioTrackMediaInfoCount(), 0u);
    CAudioTrackMediaInfo* track = file->getAudioTrackMediaInfoAtIndex(0);
    // The duration is formatted with the flags of the default time units, so the expected text
    // follows those settings.
    UInt32 timeFlags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
    // Most of the format texts are worked out from the stored asset with the same registries and
    // helpers, so a change of wording there doesn't break the test. The texts fixed here come from
    // the file itself, such as its name and its 16 bits.
    const std::map<std::string, std::string> discFields = {
            {"file", "Disc_03_01.wav"},
            {"type", sText(CMediaFileRegistry::getFileTypeNameForID(file->getFileTypeID()))},
            {"duration", sText(disc->getDuration().getTimeString(timeFlags))},
            {"codec", sText(CAudioCodecRegistry::getDecoderNameForID(track->getCodecTypeID()))},
            {"bits", "16"},
            {"rate", sText(track->getSampleRateAsString(true))},
            {"channels", sText(track->getChannelsAsString(true))},
            {"videoCodec", ""},
            {"frameSize", ""},
            {"frameRate", ""},
            {"library", "Discs"},
            {"disc", "Disc_03_01"},
            {"comment", ""},
            {"count", "1"}};
    EXPECT_EQ(notices.at("Discs").mSnapshot.mFields, discFields);
    // These expected texts were computed. If one were empty it would match an empty label and hide
    // a missing value.
    for (const char* field : {"type", "duration", "codec", "rate", "channels"})
        EXPECT_FALSE(discFields.at(field).empty()) << field;

    const auto& note = notices.at("Inner").mSnapshot.mFields;
    EXPECT_EQ(note.at("file"), "note.wav");
    // The library row shows the path from the top library down, joined by a single backslash.
    EXPECT_EQ(note.at("library"), "Notes\\Inner");
    EXPECT_EQ(note.at("comment"), "a note");
    // The name "note" has no disc and track number to decode, unlike "Disc_03_01", so this row
    // stays empty.
    EXPECT_EQ(note.at("disc"), "");
    // The count runs on across folders: it was 1 at the notice for Discs and is 2 here.
    EXPECT_EQ(note.at("count"), "2");

    EXPECT_TRUE(mAlerts.mRequests.empty());
    EXPECT_FALSE(CDatabase::isModified());
    // The import has saved the database and given up its shared instance without asking anything.
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getShared(), nullptr);
}

TEST_F(ImportUpdateFoldersFilesTest, ThePreferencePairsHideRowsAndClearOptionBits)
{
    mFolder.make("Discs");
    wave("Discs/Disc_03_01.wav");
    std::string path = mFolder.mPath + "/Discs/Disc_03_01.wav";
    // The file always has a comment, so an empty one in the database can only come from the
    // preference.
    ASSERT_EQ(::setxattr(path.c_str(), "user.xdg.comment", "seen", 4, 0), 0);
    // All four combinations are tried, so that neither preference can affect the other's rows or
    // values unnoticed.
    for (UInt32 decode : {0u, 1u}) {
        for (UInt32 comments : {0u, 1u}) {
            SCOPED_TRACE("decode " + std::to_string(decode) + " comments " + std::to_string(comments));
            CPreferences::set(kImporterDecodeFilenameFlagPref, decode);
            CPreferences::set(kImporterImportFinderCommentFlagPref, comments);
            // Built after the preferences are set, as it picks its rows then. It is never shown,
            // so the checks use isHidden(), which tells a row hidden on purpose from one whose
            // window just isn't open.
            ImportUpdateFoldersFilesStatusWindow window;
            const ImportAssetFields& fields = *window.assetFields();
            EXPECT_EQ(fields.databaseDiscTrackIndexTitleTextField()->isHidden(), decode == 0);
            EXPECT_EQ(fields.databaseDiscTrackIndexTextField()->isHidden(), decode == 0);
            EXPECT_EQ(fields.databaseSpotlightCommentsTitleTextField()->isHidden(), comments == 0);
            EXPECT_EQ(fields.databaseSpotlightCommentsTextField()->isHidden(), comments == 0);

            // The same preferences also decide what the importer stores. With decode 1 and
            // comments 0, for instance, the asset gets "Disc_03_01" and an empty comment.
            importFolders({"Discs"});
            CMediaAssetLibrary* library = sTopLibrary("Discs");
            ASSERT_NE(library, nullptr);
            ASSERT_EQ(library->getMediaAssets().getCount(), 1u);
            CMediaAsset* asset = library->getMediaAssets()[0];
            EXPECT_EQ(sText(asset->getString('DBdt')), (decode == 1) ? "Disc_03_01" : "");
            EXPECT_EQ(sText(asset->getString('FlFC')), (comments == 1) ? "seen" : "");
            // Emptied so that the next round makes the library anew, under its new preferences and
            // with one asset again.
            sEmptyDatabase();
        }
    }
}

TEST_F(ImportUpdateFoldersFilesTest, ProgressEventsFillTheFieldsOfTheirAssetOrShowTheirTextAlone)
{
    CMediaAssetLibrary* library = addLibrary("Clips");
    // A video asset as the importer would make it from a film.
    auto* video = new CMediaAsset(library);
    // The file has a video track and no audio track, so the audio rows must come out empty.
    auto* file = new CFileMediaInfo(video);
    file->setFilename(CString("clip.mov"));
    CVideoTrackMediaInfo* track = file->addVideoTrackMediaInfo();
    track->setFrameSize(640, 480);
    track->setFrameRate(25);
    video->addFileMediaInfo(file);
    // An asset of a CD track that was never ripped.
    auto* unripped = new CMediaAsset(library);
    // Far longer than the row is wide; the label's text must still hold all 4000 characters.
    std::string longName(4000, 'n');

    struct SCase {
        const char* mName;
        CMediaAsset* mAsset;
        CString mText;
        // Only the fields listed are compared, so a case can leave out those it doesn't care
        // about.
        std::map<std::string, std::string> mExpected;
    };
    const SCase cases[] = {
            {"video", video, CString::mEmpty,
             {{"file", "clip.mov"}, {"frameSize", "640 x 480"}, {"frameRate", "25 fps"}, {"codec", ""},
              {"bits", ""}, {"rate", ""}, {"channels", ""}, {"library", "Clips"}, {"count", "7"}}},
            {"no file", unripped, CString::mEmpty,
             {{"file", "**needs to be ripped from CD**"}, {"type", ""}, {"codec", ""}, {"frameSize", ""},
              {"videoCodec", ""}, {"library", "Clips"}, {"count", "7"}}},
            {"text only", nullptr, CString("Reading contents..."),
             {{"file", "Reading contents..."}, {"type", ""}, {"duration", ""}, {"codec", ""}, {"bits", ""},
              {"rate", ""}, {"channels", ""}, {"videoCodec", ""}, {"frameSize", ""}, {"frameRate", ""},
              {"library", ""}, {"disc", ""}, {"comment", ""}, {"count", "7"}}},
            {"line break", nullptr, CString("two\nlines <b>bold</b>"), {{"file", "two\nlines <b>bold</b>"}}},
            {"long name", nullptr, CString(longName.c_str()), {{"file", longName}}},
            {"invalid UTF-8", nullptr, CString("bad \xff name"), {{"file", sText(CString("bad \xff name"))}}},
    };
    // One window serves all the cases, so a field that isn't cleared between events would show up.
    ImportUpdateFoldersFilesStatusWindow window;
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Each case starts from fields that an earlier asset filled.
        window.assetFields()->update(nullptr, CString("stale"));
        // The count is 7 in each event, and shows whether or not the event has an asset.
        window.updateUIFromEvent(sProgressEvent(testCase.mAsset, testCase.mText, 7));
        SFieldsSnapshot snapshot = sSnapshot(window);
        // The text for the invalid bytes is expected as CString itself converts it, so the test
        // requires only that the window changes nothing further.
        for (const auto& [field, text] : testCase.mExpected)
            EXPECT_EQ(snapshot.mFields.at(field), text) << field;
    }
    // text() returns the raw string in either format, so the comparisons above can't see whether a
    // name with tags would be drawn as markup. Plain text makes sure that "<b>bold</b>" appears as
    // written.
    EXPECT_EQ(window.assetFields()->fileFilenameTextField()->textFormat(), Qt::PlainText);
}

TEST_F(ImportUpdateFoldersFilesTest, RefreshesAskAboutMissingAssetsOnceEachAndTheSecondButtonRemoves)
{
    mFolder.make("Takes");
    for (int take = 1; take <= 5; take++)
        wave("Takes/take" + std::to_string(take) + ".wav");
    importFolders({"Takes"});
    CMediaAssetLibrary* library = sTopLibrary("Takes");
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->getMediaAssets().getCount(), 5u);

    std::filesystem::remove(mFolder.mPath + "/Takes/take1.wav");
    // The alert is answered with its first button, which keeps the missing asset.
    mAlerts.mButtons = {0};
    refresh(library);
    ASSERT_EQ(mAlerts.mRequests.size(), 1u);
    EXPECT_EQ(mAlerts.mRequests[0].mStyle, SAlertRequest::kStyleWarning);
    // A single missing asset has its own wording, without a number.
    EXPECT_EQ(sText(mAlerts.mRequests[0].mMessageText), "One asset of the updated libraries is missing or offline.");
    EXPECT_EQ(library->getMediaAssets().getCount(), 5u);

    // Two more files go, while the asset of take1 is still in the library without its file.
    std::filesystem::remove(mFolder.mPath + "/Takes/take2.wav");
    std::filesystem::remove(mFolder.mPath + "/Takes/take3.wav");
    // This time the second button is pressed, which removes the missing assets.
    mAlerts.mButtons = {1};
    refresh(library);
    // Two requests after two refreshes: several missing assets share a single question.
    ASSERT_EQ(mAlerts.mRequests.size(), 2u);
    // The number is 3 and not 2, because the asset kept the first time is missing again.
    EXPECT_EQ(sText(mAlerts.mRequests[1].mMessageText), "3 assets of the updated libraries are missing or offline.");
    ASSERT_EQ(mAlerts.mRequests[1].mButtonTitles.size(), 2u);
    // Of the five assets, the three missing ones are removed.
    EXPECT_EQ(library->getMediaAssets().getCount(), 2u);
    EXPECT_FALSE(CDatabase::isModified());
}

TEST_F(ImportUpdateFoldersFilesTest, PauseAndResumeSwapAndStopWhilePausedSavesAndAsksNothing)
{
    mFolder.make("Slow");
    for (int take = 1; take <= 3; take++)
        wave("Slow/take" + std::to_string(take) + ".wav");
    importFolders({"Slow"});
    CMediaAssetLibrary* library = sTopLibrary("Slow");
    ASSERT_NE(library, nullptr);
    // With a file missing, a refresh that ran to its end would ask about it. The absence of alerts
    // at the end therefore shows that a stopped one doesn't.
    std::filesystem::remove(mFolder.mPath + "/Slow/take1.wav");

    // The reader waits, so the import stays at its first progress event.
    sHoldReader = true;
    // The flag and the hook are in place before the refresh starts, so the reader is held from the
    // beginning.
    setMediaAssetImporterReaderHook(sWaitWhileHeld);
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(library);
    CDatabase::updateMediaAssetLibraries(libraries);
    ImportUpdateFoldersFilesToDatabaseUI* import = ImportUpdateFoldersFilesToDatabaseUI::getShared();
    ASSERT_NE(import, nullptr);
    ImportUpdateFoldersFilesStatusWindow* window = import->getStatusWindow();
    // The window isn't shown by the call above but while the loop runs, once progress is reported.
    EXPECT_TRUE(sRunLoopUntil([window] { return window->isVisible(); }));

    QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(window->pauseButton()->isHidden());
    EXPECT_FALSE(window->resumeButton()->isHidden());
    QTest::mouseClick(window->resumeButton(), Qt::LeftButton);
    EXPECT_FALSE(window->pauseButton()->isHidden());
    EXPECT_TRUE(window->resumeButton()->isHidden());
    // Paused once more, so that Stop is tried on an import that is waiting and not running.
    QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
    // Stopped from its own button: the window goes at once, the instance on the next turn.
    EXPECT_FALSE(window->isVisible());
    // The shared pointer is cleared at once, so a new import needn't wait for the old one to be
    // freed.
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getShared(), nullptr);
    EXPECT_FALSE(CDatabase::isModified());
    // Released before the wait below, since the reader can't leave the hook until the flag drops.
    sHoldReader = false;
    EXPECT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    // Taken out only after the instance has gone, when its reader no longer needs the hook.
    setMediaAssetImporterReaderHook(nullptr);
    EXPECT_TRUE(mAlerts.mRequests.empty());
}

TEST_F(ImportUpdateFoldersFilesTest, AnEmptyPendingListEndsInsideStartShowsNothingAndFreesOnePassLater)
{
    // Nothing to save: the instance that ended inside start goes on the next pass.
    CDatabase::saveIfModified();
    ASSERT_FALSE(CDatabase::isModified());
    // No folder or library is pending, so the import ends within this call. The shared pointer is
    // already null while the instance is still counted.
    ImportUpdateFoldersFilesToDatabaseUI::start();
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getShared(), nullptr);
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount(), 1u);
    // A status window may exist at this point, but it must not be visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE((dynamic_cast<ImportUpdateFoldersFilesStatusWindow*>(widget) != nullptr) && widget->isVisible());
    // One pass of the loop is enough to free the instance.
    QCoreApplication::processEvents();
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount(), 0u);

    // A modified database is saved from inside start, whose wait for the write runs that pass already.
    addLibrary("Unsaved")->setModified(true);
    ASSERT_TRUE(CDatabase::isModified());
    ImportUpdateFoldersFilesToDatabaseUI::start();
    // The save has finished by the time start returns, even though there was nothing to import.
    EXPECT_FALSE(CDatabase::isModified());
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getShared(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount(), 0u);
    EXPECT_TRUE(mAlerts.mRequests.empty());
}

TEST_F(ImportUpdateFoldersFilesTest, ARefusedLibraryNameDropsEveryPendingRecord)
{
    mFolder.make("First");
    mFolder.make("Second");
    wave("First/a.wav");
    wave("Second/b.wav");
    // The answer below captures nothing and so needs a static counter. It is reset by hand because
    // a static keeps its value if the test is run again in the same process.
    static int sAsked;
    sAsked = 0;
    SDatabaseInterface::sGet().mAskLibraryNameChoice = [](CString*, bool) {
        // The first question, for First, raises the counter to 1 and is answered with a new
        // library. The second, for Second, raises it to 2 and is cancelled.
        return (UInt32) ((++sAsked == 1) ? SDatabaseInterface::kLibraryNameNew : SDatabaseInterface::kLibraryNameCancel);
    };
    SLibraryNoticeRecorder recorder;
    importFolders({"First", "Second"});
    EXPECT_EQ(sAsked, 2);
    // The cancel also drops the record of First, although its name had been accepted.
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getPendingCount(), 0u);
    // No notice comes from an import, so neither folder was read.
    for (const auto& notice : recorder.mNotices)
        EXPECT_FALSE(notice.mIsFromImport);
    // Libraries may have been made before the cancel, so their number isn't checked, only that
    // they hold no assets.
    for (UInt32 index = 0; index < CDatabase::getMediaAssetLibraryCount(); index++)
        EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(index)->getTotalMediaAssetCount(), 0u);
}
