/*
 * Imports real WAVE files from a temporary folder and checks two results: the events the importer
 * sends while it runs and the library tree it leaves behind. The fixture sets up an importer,
 * gives it a record, starts it and turns the main loop until the recorder has seen the finish.
 * Tests that step in during a run, by stopping it or holding a reader thread, go through those
 * steps by hand. The holding tests share file-level atomics with the reader hook: they set them
 * before the start, release the readers before waiting for the finish, and then clear the hook.
 * The last test goes through the headless folder import functions instead.
 */
#include "CMediaAssetImporter.h"

#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CMediaFileMetadata.h"
#include "CMultiFileMediaInfo.h"
#include "CSplitAudioFileRegistry.h"
#include "FolderImportInterface.h"
#include "HeadlessFolderImport.h"
#include "ImportFixtures.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ImportFixtures;

namespace {

// Named for threads: the importer reads ahead on threads of its own, which the ThreadSanitizer tree checks.
class CMediaAssetImporterThreadsTests : public ::testing::Test {
protected:
    void SetUp() override { sStartMediaFileRegistry(); }

    void wave(const std::string& relativePath, uint16_t channels = 1, uint32_t cues = 0)
    {
        sWrite(mFolder.mPath + "/" + relativePath, sMakeWAVE(channels, 44100, 16, 441, cues));
    }
    // Runs one import of the library until 'Imp6'.
    void import(CMediaAssetLibrary* library, UInt32 mode, UInt32 options = 0)
    {
        mImporter.setup(&mRecorder, options);
        mImporter.addImportRecord(library, mode, nullptr);
        mImporter.start();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own checks still run after a failure here.
        ASSERT_TRUE(mLoop.runUntil([this] { return mRecorder.mIsFinished; }));
    }

    // Members are destroyed in reverse order, so the importer goes first, while the recorder it
    // reports to, the folder it reads and the loop still exist.
    SMainLoop mLoop;
    STemporaryFolder mFolder;
    CImportRecorder mRecorder;
    CMediaAssetImporter mImporter;
};

// The bytes are copied into the returned string, so the result can be compared after the CString
// is gone.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

} // namespace

TEST_F(CMediaAssetImporterThreadsTests, StartWithoutRecordsFinishesAtOnce)
{
    mImporter.setup(&mRecorder, 0);
    EXPECT_EQ(mImporter.start(), kNoError);
    // No loop pass runs between start() and this check, so the finish event has to be sent from
    // within start() itself.
    ASSERT_EQ(mRecorder.mEvents.size(), 1u);
    EXPECT_EQ(mRecorder.mEvents[0].mKind, CMediaAssetImporter::kFinishedKind);
    EXPECT_FALSE(mImporter.isRunning());
    // The qualified call asks the thread base class directly, so the importer's answer and the
    // thread's own state are checked separately.
    EXPECT_FALSE(mImporter.CThreadX::isRunning());
}

TEST_F(CMediaAssetImporterThreadsTests, SubfoldersComeFirstAndEachEndsWithItsRecord)
{
    mFolder.make("Beta");
    mFolder.make("Alpha/Deep");
    wave("own.wav");
    wave("Beta/b.wav");
    wave("Alpha/a.wav");
    wave("Alpha/Deep/d.wav");
    auto library = sMakeLibrary(mFolder.mPath);
    import(library.get(), 6);

    // Beta was made before Alpha, yet Alpha's files come first: folders go by name, and each
    // folder's subfolders come before its own files.
    EXPECT_EQ(mRecorder.getAssetNames(), (std::vector<std::string>{"d.wav", "a.wav", "b.wav", "own.wav"}));
    std::vector<std::string> ends;
    for (const SImportEvent& event : mRecorder.mEvents)
        if (event.mKind == CMediaAssetImporter::kLibraryEndedKind)
            ends.push_back(event.mLibraryName + ":" + std::to_string(event.mNumber));
    // The number counts a library's own assets and leaves out those of its children: the top
    // library reports 1 although the whole tree holds 4.
    EXPECT_EQ(ends, (std::vector<std::string>{"Deep:1", "Alpha:1", "Beta:1", "Library:1"}));
    // Each child's end comes right after its own file's asset.
    std::vector<OSType> kinds;
    // File events without an asset only report progress. Dropping them leaves a start, one asset
    // and one end for each of the four libraries, and the finish.
    for (const SImportEvent& event : mRecorder.mEvents)
        if ((event.mKind != CMediaAssetImporter::kFileKind) || (event.mAsset != nullptr))
            kinds.push_back(event.mKind);
    EXPECT_EQ(kinds, (std::vector<OSType>{'Imp1', 'Imp5', 'Imp2', 'Imp5', 'Imp2', 'Imp5', 'Imp2', 'Imp5', 'Imp2',
                                          'Imp6'}));
    ASSERT_EQ(library->getChildCount(), 2u);
    EXPECT_EQ(library->getTotalMediaAssetCount(), 4u);
}

TEST_F(CMediaAssetImporterThreadsTests, SplitMonoFilesBecomeOneAssetInChannelOrder)
{
    // The two halves get different cue counts so that the markers show their source: the single
    // marker expected below is that of the left file, which comes first in channel order, and not
    // the three of the right one.
    wave("Gun.R.wav", 1, 3);
    wave("Gun.L.wav", 1, 1);
    wave("Solo.L.wav");
    wave("Zed.wav", 2);
    auto library = sMakeLibrary(mFolder.mPath);
    import(library.get(), 6);

    CMediaAssetArray assets = library->getMediaAssets();
    ASSERT_EQ(assets.getCount(), 3u);
    CMediaAsset* gun = assets[0];
    ASSERT_EQ(gun->getFileMediaInfoCount(), 2u);
    EXPECT_EQ(sText(gun->getFileMediaInfoAtIndex(0)->getFilename()), "Gun.L.wav");
    EXPECT_EQ(sText(gun->getFileMediaInfoAtIndex(1)->getFilename()), "Gun.R.wav");
    CSplitAudioFileExtensionSet* stereo = CSplitAudioFileRegistry::getDefaultExtensionSet(2);
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(gun->getAudioChannelMap(0), CSplitAudioFileRegistry::getChannelMap(*stereo));
    EXPECT_EQ(gun->getMediaFileMetadata().getMarkers().getCount(), 1u);
    // The held-back file without a partner, and the stereo file.
    EXPECT_EQ(assets[1]->getFileMediaInfoCount(), 1u);
    EXPECT_EQ(sText(assets[1]->getFileMediaInfoAtIndex(0)->getFilename()), "Solo.L.wav");
    EXPECT_EQ(sText(assets[2]->getFileMediaInfoAtIndex(0)->getFilename()), "Zed.wav");
}

TEST_F(CMediaAssetImporterThreadsTests, SameBaseNameNotMonoBecomesAnAssetAtOnce)
{
    // The left file sorts first and is held back for a mono partner. The right file shares its
    // base name but has two channels, so it can't complete the pair, and each file ends up in an
    // asset of its own.
    wave("Hit.L.wav");
    wave("Hit.R.wav", 2);
    auto library = sMakeLibrary(mFolder.mPath);
    import(library.get(), 6);
    // The stereo file comes out first, while the mono one is still held back; both events name the file
    // processed last.
    EXPECT_EQ(mRecorder.getAssetNames(), (std::vector<std::string>{"Hit.R.wav", "Hit.L.wav"}));
    for (const SImportEvent& event : mRecorder.mEvents) {
        if (event.mAsset != nullptr) {
            EXPECT_EQ(event.mName, "Hit.R.wav");
        }
    }
    // The library keeps assets in the order they were made, here the reverse of name order.
    CMediaAssetArray assets = library->getMediaAssets();
    ASSERT_EQ(assets.getCount(), 2u);
    EXPECT_EQ(sText(assets[0]->getFileMediaInfoAtIndex(0)->getFilename()), "Hit.R.wav");
    EXPECT_EQ(sText(assets[1]->getFileMediaInfoAtIndex(0)->getFilename()), "Hit.L.wav");
}

TEST_F(CMediaAssetImporterThreadsTests, KnownFilesMakeNoAssetAndNoEvent)
{
    wave("Same.wav");
    wave("Changed.wav");
    auto library = sMakeLibrary(mFolder.mPath);
    import(library.get(), 6);
    ASSERT_EQ(library->getMediaAssetCount(), 2u);
    // Assets follow name order here, so index 0 is Changed.wav and index 1 is Same.wav.
    CMediaAsset* changed = library->getMediaAssets()[0];
    CMediaAsset* same = library->getMediaAssets()[1];
    // This string is set only in memory. It is still there after the second run only if that run
    // leaves the file info alone.
    same->getFileMediaInfoAtIndex(0)->setString('DBdi', CString("kept"));

    // A rewrite with another size is identified again; the other keeps its file info as it was.
    sWrite(mFolder.mPath + "/Changed.wav", sMakeWAVE(2, 48000, 16, 100));
    wave("New.wav");
    mRecorder.mEvents.clear();
    // The flag is still true from the first run. Without this reset the second import would stop
    // waiting before it had finished.
    mRecorder.mIsFinished = false;
    import(library.get(), 3);

    EXPECT_EQ(mRecorder.getAssetNames(), std::vector<std::string>{"New.wav"});
    for (const SImportEvent& event : mRecorder.mEvents)
        EXPECT_FALSE((event.mAsset == nullptr) && ((event.mName == "Same.wav") || (event.mName == "Changed.wav")));
    EXPECT_EQ(library->getMediaAssetCount(), 3u);
    // The pointer was taken before the second run, so the new channel count shows that the
    // existing asset was updated in place and not replaced.
    EXPECT_EQ(changed->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->getChannelCount(), 2);
    EXPECT_EQ(sText(same->getFileMediaInfoAtIndex(0)->getString('DBdi')), "kept");
    EXPECT_EQ(mRecorder.mEvents.back().mKind, CMediaAssetImporter::kFinishedKind);
}

TEST_F(CMediaAssetImporterThreadsTests, EmptyChildIsRemovedAndTheTopLibraryStays)
{
    mFolder.make("Empty");
    sWrite(mFolder.mPath + "/Empty/notes.txt", "text");
    auto library = sMakeLibrary(mFolder.mPath);
    import(library.get(), 6);

    ASSERT_EQ(mRecorder.count(CMediaAssetImporter::kLibraryEmptyKind), 1u);
    EXPECT_EQ(library->getChildCount(), 0u);
    EXPECT_EQ(mRecorder.count(CMediaAssetImporter::kLibraryEndedKind), 1u);
    // The last event is the finish, so the one before it has to be the top library's end. It ends
    // in the normal way although it has no assets either.
    EXPECT_EQ(mRecorder.mEvents[mRecorder.mEvents.size() - 2].mLibrary, library.get());
}

TEST_F(CMediaAssetImporterThreadsTests, ItemsThatAreNotRegularFilesArePassedOver)
{
    wave("Good.wav");
    wave(".Hidden.wav");
    ASSERT_EQ(symlink("Good.wav", (mFolder.mPath + "/Link.wav").c_str()), 0);
    // This link points to its own folder, so following it would descend without end. The child
    // count of zero below shows that it wasn't taken as a folder.
    ASSERT_EQ(symlink(".", (mFolder.mPath + "/Loop").c_str()), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so an importer that tried
    // to read this one could hang.
    ASSERT_EQ(mkfifo((mFolder.mPath + "/Pipe.wav").c_str(), 0600), 0);
    // The byte 0xFF can't occur in UTF-8, so this name isn't valid text. The file gets neither an
    // asset nor an event under its name.
    wave("Bad\xFF.wav");
    auto library = sMakeLibrary(mFolder.mPath);
    import(library.get(), 6);

    EXPECT_EQ(mRecorder.getAssetNames(), std::vector<std::string>{"Good.wav"});
    std::vector<std::string> passed;
    for (const SImportEvent& event : mRecorder.mEvents)
        if ((event.mKind == CMediaAssetImporter::kFileKind) && (event.mAsset == nullptr))
            passed.push_back(event.mName);
    // Sorting keeps the check independent of the order in which the items were passed over.
    std::sort(passed.begin(), passed.end());
    EXPECT_EQ(passed, (std::vector<std::string>{".Hidden.wav", "Link.wav", "Loop", "Pipe.wav", "Reading contents..."}));
    EXPECT_EQ(library->getChildCount(), 0u);
}

TEST_F(CMediaAssetImporterThreadsTests, StopEndsEveryRecordWithoutFinishing)
{
    mFolder.make("A");
    mFolder.make("B");
    for (const char* name : {"A/1.wav", "A/2.wav", "B/1.wav", "3.wav"})
        wave(name);
    auto library = sMakeLibrary(mFolder.mPath);
    // The stop is made from inside the importer's own event, at the first asset. That is A/1.wav,
    // since A comes before B, so A/2.wav, B and the top folder's file are still to come.
    mRecorder.mOnEvent = [this](const SImportEvent& event) {
        if ((event.mKind == CMediaAssetImporter::kFileKind) && (event.mName == "1.wav") && (event.mAsset != nullptr))
            mImporter.stop();
    };
    mImporter.setup(&mRecorder, 0);
    mImporter.addImportRecord(library.get(), 6, nullptr);
    mImporter.start();
    // The wait is on isRunning() because a stopped import sends no finish event.
    ASSERT_TRUE(mLoop.runUntil([this] { return !mImporter.isRunning(); }));
    // The extra passes give a late event the chance to arrive before the counts are checked.
    for (int i = 0; i < 10; i++)
        mLoop.get().runOnePass();

    std::vector<std::string> ends;
    for (const SImportEvent& event : mRecorder.mEvents)
        if ((event.mKind == CMediaAssetImporter::kLibraryEndedKind) ||
                (event.mKind == CMediaAssetImporter::kLibraryEmptyKind))
            ends.push_back(event.mLibraryName);
    // B and the top library get their end too, children still before their parent, though the stop
    // came while A was being imported.
    EXPECT_EQ(ends, (std::vector<std::string>{"A", "B", "Library"}));
    EXPECT_EQ(mRecorder.count(CMediaAssetImporter::kFinishedKind), 0u);
}

namespace {

std::atomic<bool> sIsReaderHeld(false);

// Blocks the calling reader thread until the flag is cleared, so a test has to clear it before it
// waits for the import to finish.
void sHoldReader()
{
    while (sIsReaderHeld.load())
        usleep(1000);
}

// Counts how often the importer's thread work is run and passes the result through unchanged, so
// the scheduling stays that of the base class.
class CCountingImporter : public CMediaAssetImporter {
public:
    UInt64 doWork() override
    {
        mSteps++;
        return CMediaAssetImporter::doWork();
    }

    std::atomic<int> mSteps{0};
};

} // namespace

TEST_F(CMediaAssetImporterThreadsTests, AHeldReaderParksTheImporterAndNotTheLoop)
{
    wave("One.wav");
    auto library = sMakeLibrary(mFolder.mPath);
    CCountingImporter importer;
    importer.setup(&mRecorder, 0);
    importer.addImportRecord(library.get(), 6, nullptr);
    sIsReaderHeld = true;
    setMediaAssetImporterReaderHook(sHoldReader);
    int fires = 0;
    // With no delay and no interval the timer is due on every pass, so at least 200 fires in 200
    // passes show that the loop kept turning.
    Host::CRunLoopTimer timer(mLoop.get(), 0.0, 0.0, [](Host::CRunLoopTimer&, void* count) {
        (*static_cast<int*>(count))++;
    }, &fires);
    importer.start();
    for (int i = 0; i < 200; i++)
        mLoop.get().runOnePass();
    // Read before the release, so it covers only the held time. An importer that polled for its
    // reader would come near 200 steps, while a parked one stays within 2.
    int heldSteps = importer.mSteps;
    sIsReaderHeld = false;
    EXPECT_TRUE(mLoop.runUntil([this] { return mRecorder.mIsFinished; }));
    setMediaAssetImporterReaderHook(nullptr);

    EXPECT_GE(fires, 200);
    EXPECT_LE(heldSteps, 2);
    EXPECT_EQ(mRecorder.getAssetNames(), std::vector<std::string>{"One.wav"});
}

namespace {

std::atomic<std::thread::id> sFirstReader;
std::atomic<int> sFirstReaderJobs(0);
std::atomic<bool> sWasOtherReaderHeld(false);

// The first thread to take a job lists the top folder: it goes on, every other reader is held.
void sHoldAllButTheFirstReader()
{
    std::thread::id none;
    std::thread::id self = std::this_thread::get_id();
    // The exchange succeeds only while no thread has been recorded. Later calls fail and merely
    // overwrite the local value, so the first thread's id stays in place.
    sFirstReader.compare_exchange_strong(none, self);
    if (sFirstReader.load() == self) {
        sFirstReaderJobs++;
        return;
    }
    sWasOtherReaderHeld = true;
    sHoldReader();
}

} // namespace

TEST_F(CMediaAssetImporterThreadsTests, TheNextTwoFoldersAreListedWhileAFileIsRead)
{
    for (const char* name : {"A", "B", "C"})
        mFolder.make(name);
    for (const char* name : {"A/1.wav", "B/2.wav", "C/3.wav"})
        wave(name);
    auto library = sMakeLibrary(mFolder.mPath);
    mImporter.setup(&mRecorder, 0);
    mImporter.addImportRecord(library.get(), 6, nullptr);
    // A default id means that no thread has been recorded yet. It has to be set before the start,
    // or an id left from an earlier run would keep the new first reader from being let through.
    sFirstReader = std::thread::id();
    sFirstReaderJobs = 0;
    sWasOtherReaderHeld = false;
    sIsReaderHeld = true;
    setMediaAssetImporterReaderHook(sHoldAllButTheFirstReader);
    mImporter.start();
    // The top folder, the folder whose file is held and the next two.
    bool wasListedBeside = mLoop.runUntil([] { return sWasOtherReaderHeld && (sFirstReaderJobs == 4); }, 30.0);
    // The outcome is kept in a variable and checked at the end, so the readers are released and
    // the hook removed whether or not the folders were listed.
    sIsReaderHeld = false;
    EXPECT_TRUE(mLoop.runUntil([this] { return mRecorder.mIsFinished; }));
    setMediaAssetImporterReaderHook(nullptr);

    EXPECT_TRUE(wasListedBeside);
    EXPECT_EQ(mRecorder.getAssetNames(), (std::vector<std::string>{"1.wav", "2.wav", "3.wav"}));
}

TEST_F(CMediaAssetImporterThreadsTests, GivenFilesAreImportedInNameOrder)
{
    wave("b.wav");
    wave("a.wav");
    wave("c.wav");
    auto library = sMakeLibrary(mFolder.mPath);
    TPtrArray<CFileX*> files(true);
    // The files are given out of order and b.wav is left out, so the result shows both the sorting
    // and that the rest of the folder isn't imported.
    for (const char* name : {"c.wav", "a.wav"})
        files.add(new CFileX(sFolder(mFolder.mPath), CString(name), 0));
    mImporter.setup(&mRecorder, 0);
    mImporter.addImportRecord(library.get(), 1, &files);
    mImporter.start();
    ASSERT_TRUE(mLoop.runUntil([this] { return mRecorder.mIsFinished; }));
    EXPECT_EQ(mRecorder.getAssetNames(), (std::vector<std::string>{"a.wav", "c.wav"}));
    EXPECT_EQ(mRecorder.count(CMediaAssetImporter::kExistingLibraryEndedKind), 1u);
}

namespace {

class CAssetsUpdatedRecorder : public CEventHandler {
public:
    // The event's key is one 64-bit number with the first four-character code in the upper half
    // and the second in the lower.
    CAssetsUpdatedRecorder() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | 'AsUp', this); }
    // Unregistering here keeps later events from reaching a destroyed handler.
    ~CAssetsUpdatedRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent& event) override
    {
        auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA'));
        // Counts are added up, so the total is the same whether the assets come in one event or
        // several. An event without the array adds nothing.
        mCount += (assets != nullptr) ? assets->getCount() : 0;
        return kNoError;
    }

    UInt32 mCount = 0;
};

} // namespace

TEST_F(CMediaAssetImporterThreadsTests, HeadlessFolderImportSendsTheImportedAssets)
{
    wave("One.wav");
    wave("Two.wav");
    auto library = sMakeLibrary(mFolder.mPath);
    CAssetsUpdatedRecorder updates;
    // The headless import keeps its state outside this test, so it is cancelled before and after
    // to keep records from carrying over between tests.
    cancelFolderImport();
    addFolderImport(library.get(), SFolderImportInterface::kModeWholeFolder, TPtrArray<CFileX*>());
    startFolderImport();
    ASSERT_TRUE(mLoop.runUntil([] { return !isHeadlessFolderImportRunning(); }));
    EXPECT_EQ(updates.mCount, 2u);
    EXPECT_EQ(library->getMediaAssetCount(), 2u);
    cancelFolderImport();
}
