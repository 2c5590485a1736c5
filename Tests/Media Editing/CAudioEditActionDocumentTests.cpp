/*
 * Saves an edit session as a document, loads it into a new session and checks both ways, including
 * damaged input, failing writes and a killed process. SDocumentStage supplies a session with known
 * audio, markup and view state, its save() writes the document, and sLoadDocument opens one. As
 * with other edit actions, 'AEA1' at the window means success and 'AEA2' failure; a failed load
 * also closes the window. sInMemoryDocument builds the same document without the save action, as a
 * reference for the streamed bytes and as a base for documents with one wrong value.
 */
#include "CArrayX.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionDocument.h"
#include "CAudioEditSession.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileX.h"
#include "CMediaFileMetadata.h"
#include "CNumber.h"
#include "CReadArchive.h"
#include "CRecentItemsRegistry.h"
#include "CSessionDocument.h"
#include "CURLCFImplementation.h"
#include "CWriteArchive.h"
#include "ChildProcess.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "SPasteFixtures.h"
#include "STemporaryFolder.h"
#include "SUniversalTime.h"
#include "../Platform/Document Storage/DocumentStorageTestSupport.h"
#include "TestUniversalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/resource.h>

using namespace DocumentStorageTestSupport;
using namespace EditHarness;
using namespace PasteFixtures;

namespace {

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

// What the editor window got when the document was loaded.
struct SLoadUI : SScriptedEditUI {
    using SScriptedEditUI::SScriptedEditUI;
    // The dictionary is copied because the tests read it after the load has ended. The pointer is
    // followed without a check, so the load has to pass one.
    void updateUIFromLoad(SAudioEditActionUIInfo*, CEditMediaFile*, CAudioDisplaySettings*, bool movie,
                          bool overview, const CDictionaryX* waveformViewSettings) override
    {
        mLoads++;
        mMovie = movie;
        mOverview = overview;
        mWaveformViewSettings = *waveformViewSettings;
    }
    int mLoads = 0;
    bool mMovie = false, mOverview = false;
    CDictionaryX mWaveformViewSettings;
};

// Registers the recent items category for the length of a test and clears it at the end, so names
// don't carry over into the next test. It has to exist before the save whose name is looked up.
struct SRecentDocuments {
    SRecentDocuments() { CRecentItemsRegistry::registerCategory(CSessionDocument::kRecentItemsCategory, CString("Docs")); }
    ~SRecentDocuments() { CRecentItemsRegistry::clearCategory(CSessionDocument::kRecentItemsCategory); }
    static std::string first()
    {
        // An empty list gives an empty string, so a test that expects a name fails plainly instead
        // of asking for an item that isn't there.
        return (CRecentItemsRegistry::getItemCount(CSessionDocument::kRecentItemsCategory) == 0) ? std::string() :
                sText(CRecentItemsRegistry::getItemNameAtIndex(CSessionDocument::kRecentItemsCategory, 0));
    }
};

// A stereo session with a ramp, markup of every kind and a view state of its own.
struct SDocumentStage : SEditSessionStage {
    explicit SDocumentStage(UInt64 frames = 3000)
    {
        // The ramp is counted in samples, not frames: 3000 stereo frames take 6000 values.
        EXPECT_EQ(sInsertFrames(file(), sRamp(2 * frames), 0), kNoError);
        CMediaFileMetadata& metadata = *mSession->getMediaFileMetadata();
        auto* marker = new CMarker;
        marker->mName = CString("Hit");
        marker->mTime = samples(100);
        metadata.addMarker(marker);
        auto* region = new CRegion;
        region->mStartTime = samples(200);
        region->mDuration = samples(300);
        metadata.addRegion(region);
        auto* loop = new CLoop;
        loop->mStartTime = samples(10);
        loop->mDuration = samples(20);
        metadata.addLoop(loop);
        // The numbers here and in the markup differ from each other, so a load that mixed up two
        // fields would show.
        mSession->setSelection(samples(50), samples(70), 1, 2);
        mSession->setViewWindow(samples(5), samples(900));
        mSession->setHorizontalUnits(2);
        // A toggle moves the option away from its starting value; a load that merely kept the
        // defaults would then differ from the source.
        mSession->toggleDisplayLoops();
        mWaveformViewSettings.setUInt32(CString("zoom"), 7);
    }
    void save(const std::string& path)
    {
        CFileX document = sFileAt(path);
        // The action gets the address of a local variable, so settle() must run before this method
        // returns.
        mSession->startSave(&document, false, true, &mWaveformViewSettings);
        EXPECT_TRUE(settle());
    }
    CDictionaryX mWaveformViewSettings;
};

// Returns the stage whether the load succeeded or failed; the caller tells which from the window's
// events. Making the session doesn't load anything yet, startLoad does.
std::unique_ptr<SEditSessionStage> sLoadDocument(const std::string& path)
{
    auto stage = std::make_unique<SEditSessionStage>([&path] {
        return std::make_unique<CAudioEditSession>(sFileAt(path), true);
    });
    stage->mSession->startLoad();
    EXPECT_TRUE(stage->settle());
    return stage;
}

} // namespace

TEST(CAudioEditActionDocumentTests, ASavedDocumentLoadsBackFieldByField)
{
    SRecentDocuments recent;
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    SDocumentStage source;
    source.save(path);
    ASSERT_EQ(source.mWindow.of('AEA1').size(), 1u);
    // The success event of a save must carry exactly this one flag.
    EXPECT_EQ(source.mWindow.of('AEA1')[0].mFlags, std::vector<std::string>{"EAc7"});
    EXPECT_FALSE(source.mSession->isDirty());
    EXPECT_EQ(recent.first(), "Take.snef");
    EXPECT_EQ(sName(source.mSession->getUndoName()), "(none)");

    auto loaded = sLoadDocument(path);
    ASSERT_EQ(loaded->mWindow.of('AEA1').size(), 1u);
    EXPECT_FALSE(loaded->mWindow.mClosed);
    EXPECT_EQ(sFrames(loaded->file()), sFrames(source.file()));
    const CAudioDisplaySettings& from = *source.mSession->getAudioDisplaySettings();
    const CAudioDisplaySettings& to = *loaded->mSession->getAudioDisplaySettings();
    EXPECT_TRUE(from.getDictionary() == to.getDictionary());
    // Two equal dictionaries could both lack a value, so three settings are also compared with the
    // numbers SDocumentStage chose: selection start 50, channel bitmap 2 and view duration 900.
    EXPECT_EQ(to.mSelectionStartTime.getSampleCount(), 50u);
    EXPECT_EQ(to.mSelectionChannelBitmap, 2u);
    EXPECT_EQ(to.mViewWindowDuration.getSampleCount(), 900u);
    CMediaFileMetadata& metadata = *loaded->mSession->getMediaFileMetadata();
    ASSERT_EQ(metadata.getMarkers().getCount(), 1u);
    EXPECT_EQ(sText(metadata.getMarkers()[0]->mName), "Hit");
    EXPECT_EQ(metadata.getMarkers()[0]->mTime.getSampleCount(), 100u);
    ASSERT_EQ(metadata.getRegions().getCount(), 1u);
    ASSERT_EQ(metadata.getLoops().getCount(), 1u);
    EXPECT_TRUE(loaded->mSession->hasInitialState());
}

TEST(CAudioEditActionDocumentTests, TheLoadHandsTheViewOptionsToTheEditor)
{
    SRecentDocuments recent;
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    {
        // The source stage lives in its own block, so its session and window are gone before the
        // second stage starts to load.
        SDocumentStage source(10);
        source.save(path);
    }
    SEditSessionStage stage([&path] { return std::make_unique<CAudioEditSession>(sFileAt(path), true); });
    // Has to be in place before startLoad, because the view options are handed over during the
    // load.
    SLoadUI ui(stage.mStage);
    stage.mSession->startLoad();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(ui.mLoads, 1);
    // These are the false and true that save() passes to startSave, and 7 is the zoom from
    // SDocumentStage.
    EXPECT_FALSE(ui.mMovie);
    EXPECT_TRUE(ui.mOverview);
    EXPECT_EQ(ui.mWaveformViewSettings.getUInt32(CString("zoom"), 0), 7u);
    EXPECT_EQ(recent.first(), "Take.snef");
}

TEST(CAudioEditActionDocumentTests, PlistlibReadsTheFiveKeysAndTheBigEndianSamples)
{
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    SDocumentStage source(4);
    source.save(path);
    std::string output;
    // Python's plistlib reads the document independently of the code under test. audioData is a
    // property list inside the property list and is parsed a second time. Four stereo frames are 8
    // big-endian floats, 32 bytes; struct.unpack raises an error for any other length, which makes
    // the status non-zero.
    int status = sRunProgram({"python3", "-c",
            "import plistlib,sys,struct\n"
            "d=plistlib.load(open(sys.argv[1],'rb'))\n"
            "a=plistlib.loads(d['audioData'])\n"
            "print(sorted(d.keys()), d['displayMovieView'], d['displayWaveformOverview'], d['waveformViewSettings'])\n"
            "print(a['channelCount'], a['channelBitmap'], a['sampleRate'], struct.unpack('>8f', a['samples']))\n",
            path}, &output);
    ASSERT_EQ(status, 0) << output;
    // After the zoom come 2 channels, bitmap 3 (binary 11, both channels) and the rate. The
    // compared text ends at the bracket before the samples.
    EXPECT_NE(output.find("['audioData', 'audioTrackMetaInfo', 'displayMovieView', 'displayWaveformOverview', "
                          "'waveformViewSettings'] 0 1 {'zoom': 7}\n2 3 44100.0 ("), std::string::npos) << output;
}

TEST(CAudioEditActionDocumentTests, AnExistingDocumentIsReplacedThroughATemporaryFile)
{
    SRecentDocuments recent;
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    sSave("old bytes", path);
    // The mode is set explicitly so that the check after the save can tell a kept mode from that
    // of a newly created file.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    // The fallback name uses the clock's whole seconds: 7000.5 gives .tempSave7000. A fixed clock
    // makes that name predictable.
    TestClock::setUniversalTime(7000.5);
    // Occupies the first choice of temporary name, which forces the save to take another.
    sSave("left over", folder.mPath + "/.tempSave");
    SDocumentStage source(10);
    source.save(path);
    ASSERT_EQ(source.mWindow.of('AEA1').size(), 1u);
    EXPECT_NE(sLoad(std::filesystem::path(path)), "old bytes");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
    // The leftover stays; the temporary took the next name and went.
    EXPECT_EQ(sLoad(folder.mPath + "/.tempSave"), "left over");
    EXPECT_FALSE(std::filesystem::exists(folder.mPath + "/.tempSave7000"));
    auto loaded = sLoadDocument(path);
    EXPECT_EQ(sFrames(loaded->file()), sRamp(20));
}

TEST(CAudioEditActionDocumentTests, AFailedSaveKeepsTheDocumentTheFlagAndTheUndoState)
{
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    sSave("old bytes", path);
    // The file size limit and the ignored signal apply to a whole process, and a lowered hard
    // limit can't normally be raised again. A child process keeps them away from the other tests.
    SChildResult result = sRunInChild([&] {
        // 20000 stereo frames are 160000 bytes of samples, far above the limit of 4096 even after
        // the short selection is deleted.
        SDocumentStage source(20000);
        // Leaves an undoable action behind, so the check below can tell whether the failed save
        // dropped it.
        source.mSession->startDelete();
        source.settle();
        source.mSession->setDirty(true);
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns
        // an error instead, and that is the path the save has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        source.save(path);
        bool kept = (source.mWindow.of('AEA2').size() == 1) && source.mSession->isDirty() &&
                (sName(source.mSession->getUndoName()) == "Delete");
        // _exit skips the destructors and the test runner's own shutdown in the child; the exit
        // code is how the result gets back to the parent.
        _exit(kept ? 0 : 3);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
    std::string log = result.mOutput + result.mErrorOutput;
    // The message shows that the save failed while writing data and not at some earlier step,
    // which would leave the old document intact as well.
    EXPECT_NE(log.find("writing data to temporary file"), std::string::npos) << log;
    EXPECT_EQ(sLoad(std::filesystem::path(path)), "old bytes");
    EXPECT_FALSE(std::filesystem::exists(folder.mPath + "/.tempSave"));
}

TEST(CAudioEditActionDocumentTests, UnreadableDocumentsFailTheLoadAndCloseTheWindow)
{
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    std::string whole;
    {
        SDocumentStage source(10);
        source.save(path);
        whole = sLoad(std::filesystem::path(path));
    }
    // Wraps an audio info in an archive that has no other key. The archive is closed and destroyed
    // before the bytes are read from the data it writes into.
    auto withAudio = [](const CDictionaryX& info) {
        CData data;
        {
            CWriteArchive archive(data, 0, CSessionDocument::kReferenceWidthCode);
            archive.open();
            archive.getRootDictionary()->setData(CString("audioData"), info.getBinaryPropertyListData());
            archive.close();
        }
        return sBytes(data);
    };
    struct SCase {
        std::string mName;
        std::string mBytes;
    };
    // Starts from a valid info of two channels and four samples, that is two frames, and applies a
    // single change, so a failed load can be put down to that change.
    auto changed = [&](const std::function<void(CDictionaryX&)>& change) {
        CDictionaryX info = sEditInfo(2, 3, sRamp(4));
        change(info);
        return withAudio(info);
    };
    std::vector<SCase> cases;
    for (const SInfoChange& change : sUnreadableInfoChanges())
        cases.push_back({change.mName, changed(change.mChange)});
    cases.push_back({"audioData without audio", withAudio(CDictionaryX())});
    cases.push_back({"cut in half", whole.substr(0, whole.size() / 2)});
    cases.push_back({"random bytes", std::string(4000, '\x5a')});
    for (const SCase& testCase : cases) {
        // Each case overwrites the same path, and the name in the messages tells which one failed.
        sSave(testCase.mBytes, path);
        auto loaded = sLoadDocument(path);
        EXPECT_EQ(loaded->mWindow.of('AEA2').size(), 1u) << testCase.mName;
        EXPECT_TRUE(loaded->mWindow.mClosed) << testCase.mName;
        // A load that fails partway must not leave audio in the working file.
        EXPECT_EQ(loaded->file().getDuration().getSampleCount(), 0u) << testCase.mName;
    }
    // A bitmap that disagrees with its count still names the document's whole channels.
    sSave(changed([](CDictionaryX& d) { d.setUInt64(CString("channelBitmap"), 0b101); }), path);
    // 0b101 names channels 0 and 2, though the document has channels 0 and 1; all four samples
    // still come back. It also shows that the missing other keys aren't what makes the cases above
    // fail, since this document lacks them too.
    auto loaded = sLoadDocument(path);
    EXPECT_EQ(loaded->mWindow.of('AEA1').size(), 1u);
    EXPECT_EQ(sFrames(loaded->file()), sRamp(4));
}

namespace {

// The document as the in-memory writers give it: the info of the whole file from the dictionary writer, inside a
// session archive holding the same settings, first changed where the test asks.
std::string sInMemoryDocument(SDocumentStage& stage, const std::vector<Float32>& frames,
                              const std::function<void(CDictionaryX& root, CDictionaryX& metaInfo)>& change = {})
{
    CDictionaryX root;
    // 2 is the channel count and 3 the bitmap of both channels. The frames come from the caller
    // and needn't match the stage's working file.
    root.setData(CString("audioData"), sEditInfo(2, 3, frames).getBinaryPropertyListData());
    CDictionaryX metaInfo = stage.mSession->getAudioDisplaySettings()->getDictionary();
    // Display settings and markup share one flat dictionary, so "selectionStartTime" and "markers"
    // are neighbours under audioTrackMetaInfo.
    metaInfo.addFrom(stage.mSession->getMediaFileMetadata()->getAsDictionary(CDocumentContext()));
    // Kept itself: the test's changes to the markup show in the root.
    root.setDictionary(CString("audioTrackMetaInfo"), metaInfo);
    root.setUInt32(CString("displayMovieView"), 0);
    root.setUInt32(CString("displayWaveformOverview"), 1);
    root.setDictionary(CString("waveformViewSettings"), stage.mWaveformViewSettings);
    // Runs after the root is complete and before it goes into the archive, so a test can replace a
    // top-level value or one inside the meta info.
    if (change)
        change(root, metaInfo);
    CData document;
    CWriteArchive archive(document, 0, CSessionDocument::kReferenceWidthCode);
    EXPECT_EQ(archive.open(), kNoError);
    archive.getRootDictionary()->addFrom(root);
    EXPECT_EQ(archive.close(), kNoError);
    return sBytes(document);
}

} // namespace

// Every time of the markup and the view state is rescaled to the audio's rate once loaded: a rate that no count can
// take, or a value of another kind where the load expects a dictionary, array or number, fails the load instead.
TEST(CAudioEditActionDocumentTests, DocumentsWithUnusableTimesOrWrongKindsFailTheLoad)
{
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    const Float32 infinity = std::numeric_limits<Float32>::infinity();
    struct SCase {
        std::string mName;
        std::function<void(SDocumentStage&)> mChange;
        bool mLoads;
    };
    // The marker is changed in the live session, and the bad time reaches the document through the
    // session's own markup dictionary.
    auto markerAt = [](CTimeInfo time) {
        return [time](SDocumentStage& stage) { stage.mSession->getMediaFileMetadata()->getMarkers()[0]->mTime = time; };
    };
    // Uses a time counted in frames, so the check isn't limited to times counted in samples.
    auto regionFramesAt = [](Float32 rate) {
        return [rate](SDocumentStage& stage) {
            stage.mSession->getMediaFileMetadata()->getRegions()[0]->mDuration =
                    CTimeInfo(CTimeInfo::kFormatFrames, 30, rate);
        };
    };
    // The first case is the control: the same change with an ordinary rate must load. 8e23 and
    // 1e30 are finite as Float32 but larger than any 64-bit integer, which goes up to about
    // 1.8e19. The last case puts the rate into the view state instead of the markup.
    std::vector<SCase> cases = {
            {"a marker at 44100", markerAt(CTimeInfo::samples(4, 44100)), true},
            {"a marker at 8e23", markerAt(CTimeInfo::samples(4, 8e23f)), false},
            {"a marker at an infinite rate", markerAt(CTimeInfo::samples(4, infinity)), false},
            {"a marker at no rate", markerAt(CTimeInfo::samples(4, std::nanf(""))), false},
            {"a marker at a negative rate", markerAt(CTimeInfo::samples(4, -44100)), false},
            {"a marker at rate 0", markerAt(CTimeInfo::samples(4, 0)), false},
            {"a marker at infinite seconds", markerAt(CTimeInfo(infinity)), false},
            {"a region of frames at 1e30", regionFramesAt(1e30f), false},
            {"a selection at 8e23", [](SDocumentStage& stage) {
                 stage.mSession->getAudioDisplaySettings()->mSelectionStartTime = CTimeInfo::samples(4, 8e23f);
             }, false}};
    for (const SCase& testCase : cases) {
        SDocumentStage source(10);
        testCase.mChange(source);
        sSave(sInMemoryDocument(source, sRamp(4)), path);
        auto loaded = sLoadDocument(path);
        // Exactly one of the two events is expected, and the window has to close just when the
        // load fails.
        EXPECT_EQ(loaded->mWindow.of('AEA1').size(), testCase.mLoads ? 1u : 0u) << testCase.mName;
        EXPECT_EQ(loaded->mWindow.of('AEA2').size(), testCase.mLoads ? 0u : 1u) << testCase.mName;
        EXPECT_EQ(loaded->mWindow.mClosed, !testCase.mLoads) << testCase.mName;
    }

    // Values of another kind under the keys the load reads.
    auto setString = [](const char* key) {
        return [key](CDictionaryX& root, CDictionaryX&) { root.setString(CString(key), CString("nothing")); };
    };
    // An array with the right kind of container but the wrong kind of element: the load expects
    // dictionaries in it. The case below captures it by reference, so it has to outlive the loop.
    CArrayX numbers;
    numbers += CNumber((SInt32) 4);
    struct SKindCase {
        const char* mName;
        std::function<void(CDictionaryX& root, CDictionaryX& metaInfo)> mChange;
    };
    for (const SKindCase& kind : {
                 SKindCase{"audioTrackMetaInfo", setString("audioTrackMetaInfo")},
                 SKindCase{"waveformViewSettings", setString("waveformViewSettings")},
                 SKindCase{"displayMovieView", setString("displayMovieView")},
                 SKindCase{"displayWaveformOverview", setString("displayWaveformOverview")},
                 SKindCase{"markers", [](CDictionaryX&, CDictionaryX& metaInfo) {
                               metaInfo.setString(CString("markers"), CString("x"));
                           }},
                 SKindCase{"regions of numbers", [&numbers](CDictionaryX&, CDictionaryX& metaInfo) {
                               metaInfo.setArray(CString("regions"), numbers);
                           }},
                 SKindCase{"a marker's time", [](CDictionaryX&, CDictionaryX& metaInfo) {
                               // The wrong value sits three levels down. Each level is taken out,
                               // changed and put back, so the change arrives whether the getters
                               // hand out copies or shared data.
                               CArrayX markers = metaInfo.getArray(CString("markers"));
                               CDictionaryX marker = markers.getDictionaryAtIndex(0);
                               marker.setString(CString("time"), CString("noon"));
                               markers.setAtIndex(marker, 0);
                               metaInfo.setArray(CString("markers"), markers);
                           }},
                 SKindCase{"the selection's rate", [](CDictionaryX&, CDictionaryX& metaInfo) {
                               // Put back in the same way; here the time itself stays a dictionary
                               // and only its rate becomes text.
                               CDictionaryX start = metaInfo.getDictionary(CString("selectionStartTime"));
                               start.setString(CString("sampleRate"), CString("fast"));
                               metaInfo.setDictionary(CString("selectionStartTime"), start);
                           }},
                 SKindCase{"a display option", [](CDictionaryX&, CDictionaryX& metaInfo) {
                               metaInfo.setString(CString("displayFades"), CString("yes"));
                           }}}) {
        SDocumentStage source(10);
        sSave(sInMemoryDocument(source, sRamp(4), kind.mChange), path);
        auto loaded = sLoadDocument(path);
        EXPECT_EQ(loaded->mWindow.of('AEA2').size(), 1u) << kind.mName;
        EXPECT_TRUE(loaded->mWindow.mClosed) << kind.mName;
    }
}

TEST(CAudioEditActionDocumentTests, TheStreamedDocumentIsByteForByteTheInMemoryOne)
{
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    // At 8 bytes a stereo frame, 300001 frames are 2400008 bytes, more than two megabytes and not
    // a whole number of them. The silence case has 220001 frames or 1760008 bytes, with the
    // silence starting at frame 35000.
    struct SCase {
        const char* mName;
        UInt64 mFrames;
        UInt64 mSilence;
    };
    // Across the windows of the working file and the megabyte pieces, with a silence piece in between.
    const SCase cases[] = {{"empty", 0, 0}, {"one frame", 1, 0}, {"many pieces", 300001, 0},
                           {"a silence piece", 70000, 150001}};
    for (const SCase& testCase : cases) {
        SDocumentStage stage(testCase.mFrames);
        if (testCase.mSilence != 0)
            ASSERT_EQ(stage.file().insertSilence(testCase.mFrames / 2, testCase.mSilence), kNoError);
        // Read from the working file after the silence went in, so the reference document holds
        // the same frames as the save.
        std::vector<Float32> frames = sFrames(stage.file());
        // Without the last round's document, each case writes a new file and doesn't replace an
        // old one.
        std::filesystem::remove(path);
        stage.save(path);
        ASSERT_EQ(stage.mWindow.of('AEA1').size(), 1u) << testCase.mName;
        std::string saved = sLoad(std::filesystem::path(path));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data.
        EXPECT_TRUE(saved == sInMemoryDocument(stage, frames)) << testCase.mName;
        // The audio part is then compared alone, so a failure can be placed in the audio or in
        // what surrounds it.
        CReadArchive archive(sFileAt(path), false);
        ASSERT_EQ(archive.open(), kNoError);
        EXPECT_TRUE(sBytes(archive.getRootDictionary()->getData(CString("audioData"))) ==
                    sBytes(sEditInfo(2, 3, frames).getBinaryPropertyListData())) << testCase.mName;
        auto loaded = sLoadDocument(path);
        EXPECT_EQ(sFrames(loaded->file()), frames) << testCase.mName;
    }
}

// The parent kills the child once the temporary file has passed a few megabytes of the 300 MB document.
TEST(CAudioEditActionDocumentTests, ASaveKilledMidWriteLeavesTheDocumentAndTheNextSaveSucceeds)
{
    STemporaryFolder folder("editdoc");
    std::string path = folder.mPath + "/Take.snef";
    std::string temporary = folder.mPath + "/.tempSave";
    sSave("old bytes", path);
    // A fork copies unwritten output buffers as well; without the flush, the child could print the
    // parent's text a second time.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        SDocumentStage source(10);
        // 300000000 / 8 is 37500000 frames, which at 8 bytes each make 300 MB. That keeps the save
        // busy long enough for the parent to catch it.
        source.file().insertSilence(5, 300000000 / 8);
        source.save(path);
        // Reached only if the save ends before the signal arrives; the parent then sees a normal
        // exit and not a kill.
        _exit(3);
    }
    ASSERT_GT(child, 0);
    bool killedMidWrite = false;
    // At least 100 microseconds a round, so the loop waits a minute or more before it gives up.
    for (int i = 0; (i < 600000) && !killedMidWrite; i++) {
        // The temporary file may not exist yet. With an error code, file_size doesn't throw but
        // returns a huge number, so the error has to be tested before the size. The threshold is 8
        // << 20, or 8388608 bytes.
        std::error_code error;
        UInt64 size = std::filesystem::file_size(temporary, error);
        if (!error && (size >= (8u << 20))) {
            kill(child, SIGKILL);
            killedMidWrite = true;
        } else if (waitpid(child, nullptr, WNOHANG) == child) {
            break;
        } else {
            usleep(100);
        }
    }
    if (!killedMidWrite)
        kill(child, SIGKILL);
    int status = 0;
    // Waits until the killed child is really gone, so nothing is still writing when the files are
    // checked.
    waitpid(child, &status, 0);
    ASSERT_TRUE(killedMidWrite);
    EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL));
    EXPECT_EQ(sLoad(std::filesystem::path(path)), "old bytes");
    // A killed process can't clean up, so its temporary file stays and blocks the first name for
    // the next save.
    EXPECT_TRUE(std::filesystem::exists(temporary));

    // Gives the next save a known second name, .tempSave9000, which must be gone once it has
    // replaced the document.
    TestClock::setUniversalTime(9000.5);
    SDocumentStage next(10);
    next.save(path);
    ASSERT_EQ(next.mWindow.of('AEA1').size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.mPath + "/.tempSave9000"));
    // The leftover keeps its size: the next save neither reused nor shortened it.
    EXPECT_GE(std::filesystem::file_size(temporary), (8u << 20));
    auto loaded = sLoadDocument(path);
    // Ten stereo frames are 20 samples, so the document now holds the second save and nothing of
    // the interrupted one.
    EXPECT_EQ(sFrames(loaded->file()), sRamp(20));
}
