/*
 * Drives a convert session through importing, analysing, removing, saving and reading back, using
 * small WAVE files written into a test folder, and checks its state along with the events its
 * listener and the broadcast recorders hear. A typical test gives the session files or folders,
 * imports them, then waits for the analysis. Both waits pass the run loop until the listener has
 * counted one more finish event than before. The two preferences involved outlive a session, so
 * they are removed after each test.
 */
#include "CAudioConvertSession.h"

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetAnalyzer.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CRegionSpotter.h"
#include "RegionSpotterUI.h"
#include "SessionTestSupport.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SessionTestSupport;

namespace {

// The waiting helpers use ASSERT, which returns only from the helper itself: after a timeout the
// test is marked failed, but its body runs on.
class CAudioConvertSessionTests : public SSessionTest {
protected:
    // A fixture is destroyed even when its test stopped at a failed ASSERT, so a preference set by
    // one test does not reach the next one in the process.
    ~CAudioConvertSessionTests() override
    {
        CPreferences::remove(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref);
        CPreferences::remove(CAudioConvertSession::kLastProcessSettingsPref);
    }

    // Makes the missing folders first, so a test can name "a/1.wav" in a fresh folder. Every file
    // gets the same audio; only name and place differ.
    std::string wave(const std::string& relativePath)
    {
        std::string file = path(relativePath);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ImportFixtures::sWrite(file, ImportFixtures::sMakeWAVE(1, 44100, 16, 4410));
        return file;
    }
    // Imports what the session was given, to the end.
    void import(CAudioConvertSession& session, SSessionListener& listener)
    {
        // Counted before the start, because an import with nothing to do finishes inside
        // startImport, and because the listener still holds the finishes of earlier imports.
        size_t finished = listener.count(CMediaAssetImporter::kFinishedKind);
        session.setEventHandler(&listener);
        session.startImport();
        ASSERT_TRUE(mLoop.runUntil([&] { return listener.count(CMediaAssetImporter::kFinishedKind) > finished; }));
    }
    // Passes the loop until the analyzer has nothing left, as the listener hears.
    void analyse(SSessionListener& listener)
    {
        // Only a finish heard after this call counts. Call it right after the step that sets off
        // the analysis: if the loop is passed in between, the finish may already be over and the
        // wait times out.
        size_t dry = listener.count(CMediaAssetAnalyzer::kFinishedKind);
        ASSERT_TRUE(mLoop.runUntil([&] { return listener.count(CMediaAssetAnalyzer::kFinishedKind) > dry; }));
    }
};

// Names keep the library's order, so comparing them with a list checks the order too. Each asset
// must have at least one file entry, since the first is read.
std::vector<std::string> sFileNames(const CMediaAssetLibrary& library)
{
    std::vector<std::string> names;
    for (CMediaAsset* asset : library.getAllMediaAssets())
        names.push_back(sText(asset->getFileMediaInfoAtIndex(0)->getFilename()));
    return names;
}

// The least a library is built from here, for libraries that belong to no session.
CDictionaryX sLibraryAt(const std::string& path)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("locationPath"), CString(path.c_str()));
    return dictionary;
}

using SLibraryEnds = std::vector<std::pair<OSType, const CMediaAssetLibrary*>>;

// The importer's end events of each library, as they reach the listener.
void sRecordLibraryEnds(SSessionListener& listener, SLibraryEnds& ends)
{
    // The list is held by reference, so a test can clear it between two imports without setting
    // the hook again. This takes the listener's single hook: setting mOnEvent afterwards replaces
    // it.
    listener.mOnEvent = [&ends](const CEvent& event) {
        if ((event.getKind() == CMediaAssetImporter::kLibraryEndedKind) ||
                (event.getKind() == CMediaAssetImporter::kExistingLibraryEndedKind))
            ends.push_back({event.getKind(), static_cast<const CMediaAssetLibrary*>(
                    event.getObjectParameter(CMediaAssetImporter::kLibraryParameter))});
    };
}

// The importer's end events of each library, as "folder:kind".
std::vector<std::string> sLibraryEnds(const SLibraryEnds& ends)
{
    // Folder names are read only now, through the recorded pointers, so the session must still
    // hold those libraries.
    std::vector<std::string> texts;
    for (const auto& [kind, library] : ends)
        texts.push_back(sText(library->getFolderName()) + ":" + sCode(kind));
    return texts;
}

} // namespace

TEST_F(CAudioConvertSessionTests, ConsecutiveFilesOfOneFolderMakeOneLibraryOfJustThoseFiles)
{
    std::vector<std::string> paths = {wave("a/1.wav"), wave("a/2.wav"), wave("b/3.wav"), wave("a/4.wav")};
    // Lies beside the given files to show that giving files does not list their folder.
    wave("a/not given.wav");
    TPtrArray<CFileX*> files(true);
    for (const std::string& file : paths)
        files.add(new CFileX(sFileAt(file)));

    CAudioConvertSession session;
    SSessionListener listener;
    SLibraryEnds ends;
    sRecordLibraryEnds(listener, ends);
    session.addFiles(files);
    // Adding alone marks the session modified, before any import has started.
    EXPECT_TRUE(session.isDirty());
    import(session, listener);

    const TPtrArray<CMediaAssetLibrary*>& libraries = session.getLibraries();
    ASSERT_EQ(libraries.getCount(), 3u);
    EXPECT_EQ(sFileNames(*libraries[0]), (std::vector<std::string>{"1.wav", "2.wav"}));
    EXPECT_EQ(sFileNames(*libraries[1]), (std::vector<std::string>{"3.wav"}));
    EXPECT_EQ(sFileNames(*libraries[2]), (std::vector<std::string>{"4.wav"}));
    // Mode 0: new libraries, nothing listed beyond the files given.
    std::vector<std::string> texts = sLibraryEnds(ends);
    // Sorted so that the check does not depend on which library ends first.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a:Imp2", "a:Imp2", "b:Imp2"}));
    EXPECT_EQ(session.getMediaAssets().getCount(), 4u);
    EXPECT_TRUE(session.containsAnyMediaAsset(libraries[1]->getMediaAssets()));
}

// Foley is imported alone first, with Steps inside it. The second call then names a folder that is
// a library, one that lies inside it, and a new one.
TEST_F(CAudioConvertSessionTests, AFolderOfALibraryIsRefreshedAndTheOthersOfTheCallBecomeLibraries)
{
    wave("Foley/door.wav");
    wave("Foley/Steps/step.wav");
    wave("Ambience/wind.wav");
    CAudioConvertSession session;
    SSessionListener listener;
    SLibraryEnds ends;
    sRecordLibraryEnds(listener, ends);
    TPtrArray<CFolderX*> first(true);
    first.add(new CFolderX(ImportFixtures::sFolder(path("Foley"))));
    session.addFolders(first);
    import(session, listener);
    ASSERT_EQ(session.getLibraries().getCount(), 1u);
    // One library holds both files, door.wav and the nested step.wav.
    EXPECT_EQ(session.getLibraries()[0]->getTotalMediaAssetCount(), 2u);
    // Compared in order: the inner folder ends before the one that holds it.
    EXPECT_EQ(sLibraryEnds(ends), (std::vector<std::string>{"Steps:Imp2", "Foley:Imp2"}));

    // The library itself, one below it, and a folder the session does not have.
    wave("Foley/Steps/stair.wav");
    // Drops the first import's ends, so what is found below comes from the second import alone.
    ends.clear();
    TPtrArray<CFolderX*> second(true);
    for (const char* folder : {"Foley", "Foley/Steps", "Ambience"})
        second.add(new CFolderX(ImportFixtures::sFolder(path(folder))));
    session.addFolders(second);
    import(session, listener);
    // Three folders were added but only Ambience makes a library; Foley and Steps are matched to
    // the library already there, whose total goes from 2 to 3 with stair.wav.
    ASSERT_EQ(session.getLibraries().getCount(), 2u);
    EXPECT_EQ(sText(session.getLibraries()[1]->getFolderName()), "Ambience");
    EXPECT_EQ(session.getLibraries()[0]->getTotalMediaAssetCount(), 3u);
    std::vector<std::string> texts = sLibraryEnds(ends);
    // Each end is looked for singly, which leaves their order and any repeats open.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Foley:Imp3"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Steps:Imp3"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ambience:Imp2"), texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Ambience:Imp3"), 0);
}

TEST_F(CAudioConvertSessionTests, AssetsUpdatedByItsOwnAnalyzerLeaveItUnmodifiedAndByOthersMarkIt)
{
    TPtrArray<CFileX*> files(true);
    files.add(new CFileX(sFileAt(wave("take.wav"))));
    CAudioConvertSession session;
    SSessionListener listener;
    session.addFiles(files);
    SBroadcastRecorder updates({CMediaAssetArray::kAssetsUpdatedKind}, CMediaAssetArray::kAssetsParameter);
    import(session, listener);
    // The import has modified the session, so the flag is cleared to let the next check show the
    // analysis alone.
    session.setDirty(false);
    analyse(listener);
    // Without at least one update heard, the unmodified session below would prove nothing.
    ASSERT_FALSE(updates.mKinds.empty());
    EXPECT_FALSE(session.isDirty());

    // Assets of no library of the session change nothing.
    CMediaAssetLibrary elsewhere(nullptr, sLibraryAt(mFolder.mPath), 0);
    CMediaAsset* stranger = new CMediaAsset(&elsewhere);
    // Only its address matters: it stands for a sender that is neither the session nor its
    // analyzer.
    int sender = 0;
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(stranger, false), &sender);
    EXPECT_FALSE(session.isDirty());

    // The session's own asset changed elsewhere: modified, and measured again.
    CMediaAsset* asset = session.getMediaAssets()[0];
    // Not measured: the analyzer takes it again.
    asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(-1.0f);
    // Taken before the update is posted, so that a greater count later proves a new measurement.
    size_t started = listener.count(CMediaAssetAnalyzer::kTrackStartedKind);
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(asset, false), &sender);
    EXPECT_TRUE(session.isDirty());
    analyse(listener);
    EXPECT_GT(listener.count(CMediaAssetAnalyzer::kTrackStartedKind), started);
}

// Covers three stages: the preference off, an import running with it on, and the preference's
// notice sent to a session already open.
TEST_F(CAudioConvertSessionTests, AnalysisRestsWhileAJobRunsAndWakesAfterItByThePreference)
{
    CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 0u);
    CAudioConvertSession session;
    SSessionListener listener;
    TPtrArray<CFileX*> first(true);
    first.add(new CFileX(sFileAt(wave("one.wav"))));
    session.addFiles(first);
    import(session, listener);
    // The absence of an event cannot be waited for, so the loop is passed a fixed number of times
    // to give a wrongly started analysis its chance.
    for (int pass = 0; pass < 50; pass++)
        mLoop.get().runOnePass();
    // Queued at the import's end, but the preference keeps the analyzer asleep.
    EXPECT_EQ(listener.count(CMediaAssetAnalyzer::kTrackStartedKind), 0u);

    CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 1u);
    TPtrArray<CFileX*> second(true);
    second.add(new CFileX(sFileAt(wave("two.wav"))));
    session.addFiles(second);
    // Set from inside the event, since only at that moment can it be seen whether an import was
    // still running.
    bool analysedWhileImporting = false;
    listener.mOnEvent = [&](const CEvent& event) {
        if ((event.getKind() == CMediaAssetAnalyzer::kTrackStartedKind) && session.isImporting())
            analysedWhileImporting = true;
    };
    // Started by hand rather than through import(), so that the running state can be checked
    // between the start and the finish.
    session.setEventHandler(&listener);
    session.startImport();
    EXPECT_TRUE(session.isImporting());
    // The listener still holds the first import's finish, so the second one makes 2.
    ASSERT_TRUE(mLoop.runUntil([&] { return listener.count(CMediaAssetImporter::kFinishedKind) == 2; }));
    EXPECT_FALSE(analysedWhileImporting);
    analyse(listener);
    // One start for one.wav, which had waited since the first import, and one for two.wav.
    EXPECT_EQ(listener.count(CMediaAssetAnalyzer::kTrackStartedKind), 2u);

    // The preference's notice rests and wakes every session's analysis.
    CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 0u);
    // The notice carries no value, so the preference has to be set before it is posted.
    CAudioConvertSession::postAnalysisSettingChanged();
    CMediaAsset* asset = session.getMediaAssets()[0];
    asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(-1.0f);
    int sender = 0;
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(asset, false), &sender);
    for (int pass = 0; pass < 50; pass++)
        mLoop.get().runOnePass();
    // The update asked for asset 0 to be measured again, but the count stays at 2 while the
    // analysis rests.
    EXPECT_EQ(listener.count(CMediaAssetAnalyzer::kTrackStartedKind), 2u);
    CPreferences::set(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, 1u);
    CAudioConvertSession::postAnalysisSettingChanged();
    analyse(listener);
    // The waiting asset is taken up once the analysis wakes, without a second update: 2 starts
    // become 3.
    EXPECT_EQ(listener.count(CMediaAssetAnalyzer::kTrackStartedKind), 3u);
}

TEST_F(CAudioConvertSessionTests, EventsAreRelayedHandledOrRefusedByKind)
{
    // Each row is sent as a bare event of that kind. Among them only 'Imp3' and 'Imp5' mark the
    // session modified.
    struct SCase {
        OSType mKind;
        bool mIsRelayed;
        bool mMarksModified;
    } cases[] = {
        {'Imp1', true, false}, {'Imp2', true, false}, {'Imp3', true, true}, {'Imp4', true, false},
        {'Imp5', true, true},  {'Imp6', true, false}, {'Pro1', true, false}, {'Pro3', true, false},
        {'Pro4', true, false}, {'Pro5', true, false}, {'RSp1', true, false}, {'RSp2', true, false},
        {'RSp3', true, false}, {'AsUp', false, false}, {'ACSa', false, false}, {'Pro2', false, false},
        {'MAA1', false, false}, {'XXXX', false, false},
    };
    CAudioConvertSession session;
    SSessionListener listener;
    session.setEventHandler(&listener);
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(sCode(testCase.mKind));
        // Cleared before the listener's events are, so that a notice sent by this call is dropped
        // and does not mix with those of the tested event.
        session.setDirty(false);
        listener.mEvents.clear();
        SError result = session.handleEvent(CEvent(testCase.mKind));
        bool isHandledHere = (testCase.mKind == 'AsUp') || (testCase.mKind == 'ACSa');
        // The result tells the three routes apart: a relayed kind returns the listener's own mark,
        // 'AsUp' and 'ACSa' return kNoError without reaching the listener, and the rest, such as
        // 'Pro2', are refused.
        SError expected = testCase.mIsRelayed ? SSessionListener::kMark :
                (isHandledHere ? kNoError : CEvent::kNotHandledError);
        EXPECT_EQ(result, expected);
        // 'Ses1' from setDirty reaches the listener too.
        EXPECT_EQ(listener.count(testCase.mKind), testCase.mIsRelayed ? 1u : 0u);
        EXPECT_EQ(session.isDirty(), testCase.mMarksModified);
    }
    // Without a listener a relay answers 0.
    session.setEventHandler(nullptr);
    EXPECT_EQ(session.handleEvent(CEvent('Pro3')), kNoError);
    // Refusal depends on the kind alone, so it is the same with or without a listener.
    EXPECT_EQ(session.handleEvent(CEvent('Pro2')), CEvent::kNotHandledError);
}

TEST_F(CAudioConvertSessionTests, AnUnwritableOutputTypeFallsBackToWAVEAsTheSource)
{
    CMediaAssetProcessSettings stored;
    stored.mFileMediaInfo.setFileTypeID('Xnot');
    CAudioTrackMediaInfo* track = stored.mFileMediaInfo.addAudioTrackMediaInfo();
    // These fields get values other than those expected after the fallback, so each check below
    // shows a real reset: 24 bits, 48000 Hz and 2 channels all become 0.
    track->setCodecTypeID('mp3 ');
    track->setBitDepth(24);
    track->setSampleRate(48000.0f);
    track->setChannels(2);
    CDocumentContext context;
    // Has to be stored before the session is made, because the test reads the settings straight
    // after construction.
    sSetDictionaryXPref(CAudioConvertSession::kLastProcessSettingsPref, stored.getAsDictionary(context));

    CAudioConvertSession session;
    const CFileMediaInfo& format = session.getProcessSettings().mFileMediaInfo;
    EXPECT_EQ(sCode(format.getFileTypeID()), "WAVE");
    // Asserted because the track at index 0 is dereferenced next.
    ASSERT_EQ(format.getAudioTrackMediaInfoCount(), 1u);
    const CAudioTrackMediaInfo& fallback = *format.getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(sCode(fallback.getCodecTypeID()), "NONE");
    EXPECT_EQ(fallback.getCodecSettings().getSize(), 0u);
    EXPECT_EQ(fallback.getBitDepth(), 0u);
    EXPECT_EQ(fallback.getSampleRate(false), 0.0f);
    EXPECT_EQ(fallback.getChannels(), 0u);
    EXPECT_TRUE(fallback.isBigEndian());

    // A format that can be written stays, and saving as last keeps it for the next session.
    CMediaAssetProcessSettings& settings = session.getProcessSettings();
    settings.mFileMediaInfo.setFileTypeID('AIFF');
    settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBitDepth(16);
    // The edits above went through a reference into the session's own settings, so they are what
    // is saved here.
    session.saveProcessSettingsAsLast();
    CAudioConvertSession next;
    EXPECT_EQ(sCode(next.getProcessSettings().mFileMediaInfo.getFileTypeID()), "AIFF");
    EXPECT_EQ(next.getProcessSettings().mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getBitDepth(), 16u);
}

// Three files make two libraries, a with two assets and b with one. Assets are then removed in
// three ways: foreign ones, one of the session's own, and the rest by destroying the session.
TEST_F(CAudioConvertSessionTests, RemovingAndDestroyingSendAssetsRemovedForItsOwnAssets)
{
    TPtrArray<CFileX*> files(true);
    for (const char* name : {"a/1.wav", "a/2.wav", "b/3.wav"})
        files.add(new CFileX(sFileAt(wave(name))));
    // Held by pointer so that it can be destroyed while the recorder is still listening.
    auto session = std::make_unique<CAudioConvertSession>();
    SSessionListener listener;
    session->addFiles(files);
    import(*session, listener);
    session->setDirty(false);

    std::vector<UInt32> counts;
    SBroadcastRecorder removals({CDatabase::kAssetsRemovedKind}, CMediaAssetArray::kAssetsParameter);
    // The size is noted during the event, so the check does not rely on the array after the
    // broadcast has returned.
    removals.mOnEvent = [&](const CEvent& event) {
        counts.push_back(static_cast<const CMediaAssetArray*>(
                event.getObjectParameter(CMediaAssetArray::kAssetsParameter))->getCount());
    };
    CMediaAssetLibrary elsewhere(nullptr, sLibraryAt(mFolder.mPath), 0);
    CMediaAssetArray others(new CMediaAsset(&elsewhere), false);
    // Assets of another library are ignored: no broadcast, no modification, and the foreign
    // library keeps its one asset.
    session->removeMediaAssets(others);
    EXPECT_TRUE(removals.mKinds.empty());
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(elsewhere.getMediaAssetCount(), 1u);

    session->removeMediaAssets(CMediaAssetArray(session->getLibraries()[0]->getMediaAssets()[0], false));
    // Asserted, since the first sender is read next.
    ASSERT_EQ(counts, (std::vector<UInt32>{1}));
    EXPECT_EQ(removals.mSenders[0], session.get());
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(session->getMediaAssets().getCount(), 2u);

    session.reset();
    // Two assets were left, 2.wav in a and 3.wav in b, and destroying the session adds two
    // broadcasts of one asset each.
    EXPECT_EQ(counts, (std::vector<UInt32>{1, 1, 1}));
}

TEST_F(CAudioConvertSessionTests, TheExtensionsAreCompared)
{
    EXPECT_EQ(sText(CAudioConvertSession().getFileExtension()), "sncf");
    for (const char* extension : {"sncf", "tycf", "rbcf", "rkcf"})
        EXPECT_TRUE(CAudioConvertSession::isSessionFileExtension(CString(extension))) << extension;
    // The match is exact: upper case, an empty text and a trailing space all fail.
    for (const char* extension : {"SNCF", "snsf", "", "sncf "})
        EXPECT_FALSE(CAudioConvertSession::isSessionFileExtension(CString(extension))) << extension;
}

TEST_F(CAudioConvertSessionTests, SavedLibrariesSettingsAndWindowKeysReadBackEqual)
{
    TPtrArray<CFileX*> files(true);
    for (const char* name : {"a/1.wav", "a/2.wav", "b/3.wav"})
        files.add(new CFileX(sFileAt(wave(name))));
    std::string document = path("Convert.sncf");
    CAudioConvertSession session(sFileAt(document));
    SSessionListener listener;
    session.addFiles(files);
    import(session, listener);
    session.getProcessSettings().mNamingOption = 3;
    session.getProcessSettings().mNormalizeEnabled = true;
    CDictionaryX window;
    window.setString(CString("windowFrame"), CString("{{5, 5}, {700, 500}}"));
    // These keys belong to the window rather than to the session, yet they are saved with the
    // document.
    session.setSettings(window);
    ASSERT_EQ(session.writeToFile(), kNoError);
    EXPECT_FALSE(session.isDirty());
    // The window key is written at the root, beside the session's own two keys.
    EXPECT_EQ(sWitnessRootKeys(document), "DBMediaObjectConvertSettings libraries windowFrame");
    // Writing also puts the document first among the recent ones.
    EXPECT_EQ(sFirstRecentDocument(), "Convert.sncf");

    CAudioConvertSession read(sFileAt(document));
    ASSERT_EQ(read.readFromFile(), kNoError);
    // Reading fills the libraries and settings but does not count as a modification.
    EXPECT_FALSE(read.isDirty());
    // Asserted because the loop below indexes two libraries.
    ASSERT_EQ(read.getLibraries().getCount(), 2u);
    for (UInt32 i = 0; i < 2; i++) {
        const CMediaAssetLibrary& original = *session.getLibraries()[i];
        const CMediaAssetLibrary& copy = *read.getLibraries()[i];
        EXPECT_EQ(sFileNames(copy), sFileNames(original));
        EXPECT_EQ(sText(copy.getFolderPath()), sText(original.getFolderPath()));
        EXPECT_EQ(sText(copy.getName()), sText(original.getName()));
    }
    EXPECT_TRUE(read.getProcessSettings() == session.getProcessSettings());
    // Just the window key comes back: the session's own root keys are kept out of these settings.
    EXPECT_EQ(read.getSettings().getCount(), 1u);
    EXPECT_EQ(sText(read.getSettings().getString(CString("windowFrame"), CString())), "{{5, 5}, {700, 500}}");
    // What was read is queued for analysis, which finds the levels measured and stored already.
    EXPECT_EQ(read.getMediaAssets().getCount(), 3u);
}

// Runs each of the three kinds of job with nothing to work on. Each must still report its finish
// and leave its running state, or the analysis would go on resting behind it.
TEST_F(CAudioConvertSessionTests, JobsWithNothingToDoFinishThroughTheListenerAndReleaseTheAnalysis)
{
    CAudioConvertSession session;
    SSessionListener listener;
    session.setEventHandler(&listener);
    EXPECT_EQ(session.startProcessing(nullptr, CMediaAssetArray(), nullptr), kNoError);
    // Checked without passing the loop: an empty processing job finishes inside the call that
    // starts it.
    EXPECT_EQ(listener.count(CMediaAssetProcessor::kKindFinished), 1u);
    EXPECT_FALSE(session.isProcessing());
    SRegionSpotterUIInfo info = {nullptr, nullptr};
    session.startRegionSpotting(info, kRegionSpotterDestinationProTools, 0, CMediaAssetArray());
    // Unlike the other two jobs, this finish is awaited through the loop.
    ASSERT_TRUE(mLoop.runUntil([&] { return listener.count(CRegionSpotter::kFinishedKind) == 1; }, 10.0));
    EXPECT_FALSE(session.isRegionSpotting());
    session.startImport();
    EXPECT_EQ(listener.count(CMediaAssetImporter::kFinishedKind), 1u);
    EXPECT_FALSE(session.isImporting());

    // The analysis is free again: a file imported and not yet measured is analysed.
    TPtrArray<CFileX*> files(true);
    files.add(new CFileX(sFileAt(wave("late.wav"))));
    session.addFiles(files);
    import(session, listener);
    analyse(listener);
    // Exactly one start, for late.wav, shows that none of the three empty jobs still holds the
    // analysis back.
    EXPECT_EQ(listener.count(CMediaAssetAnalyzer::kTrackStartedKind), 1u);
}
