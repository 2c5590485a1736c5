/*
 * Opens edit sessions on audio files and on library assets and checks what the first action leaves
 * behind: samples, channels, name, markup, display settings, or an alert and a closed window when
 * nothing could be imported. A session opened on a plain file or an asset starts its import while
 * it is constructed, but the work is done only as the job stage is pumped, so a test must call
 * finish() before it reads results. The outcome arrives at the recording window as an event,
 * 'AEA1' for a finished action and 'AEA2' for a failed one. Expected samples come from running sox
 * on the same files, which makes sox a requirement of the sound comparisons.
 */
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionImport.h"
#include "CAudioEditSession.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CDatabase.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileMetadata.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace EditHarness;

namespace {

// Decodes with sox to raw 32-bit floats on standard output, interleaved by channel. With merge, -M
// puts the inputs' channels side by side, so two mono files give L, R, L, R; without it sox would
// join several inputs end to end.
std::vector<Float32> sSoxFloats(const std::vector<std::string>& inputs, bool merge)
{
    std::vector<std::string> arguments{"sox"};
    if (merge)
        arguments.push_back("-M");
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    arguments.insert(arguments.end(), {"-t", "f32", "-"});
    std::string raw;
    EXPECT_EQ(sRunProgram(arguments, &raw), 0);
    // Four bytes make one sample. The copy below uses this rounded-down count, so a trailing
    // partial sample is dropped and neither buffer is overrun.
    std::vector<Float32> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// Writes a file of white noise at half volume. -R puts sox in its repeatable mode, so the noise
// does not change from run to run. A fatal assertion in here leaves only this helper; the calling
// test goes on.
void sSoxNoise(const std::string& path, const char* rate, const char* channels, const char* bits, const char* seconds)
{
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", rate, "-c", channels, "-b", bits, path, "synth", seconds,
                           "whitenoise", "vol", "0.5"}), 0);
}

// Runs the media start-up before handing out the file, so a test that gets its files here needs no
// set-up call of its own before it opens a session.
CFileX sFileAt(const STemporaryFolder& folder, const char* name)
{
    CMediaStartUp::run();
    return CFileX(ImportFixtures::sFolder(folder.mPath), CString(name), 0);
}

// The order of the members matters. The stage and the scripted interface exist before the session
// is constructed, because that is when the import starts, and the window is destroyed first,
// before the session it was given.
struct SImportStage {
    // Forwards whatever a session constructor takes, so the same stage serves a file with its flag
    // and an asset alone.
    template <typename... A> explicit SImportStage(A&&... arguments) : mSession(std::forward<A>(arguments)...)
    {
        mWindow = std::make_unique<SEditWindow>(mStage, mSession);
    }
    // Pumps until the action has ended, whether it succeeded or failed; the tests tell the two
    // apart by the events. If the wait gives up, the assertion fails here but returns only from
    // finish().
    void finish() { ASSERT_TRUE(mStage.pumpUntil([this] { return !mSession.hasRunningAction(); }, 100000)); }
    CEditMediaFile& file() { return *mSession.getAudioEditActionContext()->mEditMediaFile; }

    SJobStage mStage;
    SScriptedEditUI mUI{mStage};
    CAudioEditSession mSession;
    std::unique_ptr<SEditWindow> mWindow;
};

} // namespace

TEST(CAudioEditActionImportTests, AFileImportsSampleForSampleWithItsRateAndChannels)
{
    STemporaryFolder folder("import");
    std::string path = folder.mPath + "/Noise.wav";
    sSoxNoise(path, "48000", "2", "24", "1.5");
    // With false the session begins an import at once. ASessionFileWaitsForItsLoad passes true and
    // gets no running action.
    SImportStage stage(sFileAt(folder, "Noise.wav"), false);
    // Nothing has been pumped yet, so this sees the action before it has ended. Opening a file is
    // not an edit, hence it cannot be undone.
    EXPECT_TRUE(stage.mSession.hasRunningAction());
    EXPECT_FALSE(stage.mSession.isRunningActionUndoable());
    stage.finish();
    // Fatal, because the next check indexes the first event.
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_EQ(stage.mWindow->of('AEA1')[0].mFlags, (std::vector<std::string>{"EAc1", "EAc2", "EAc3", "EAc5"}));
    EXPECT_EQ(stage.file().getSampleRate(), 48000.0f);
    EXPECT_EQ(stage.file().getChannels(), 2);
    // Exact comparison works because a 24-bit sample fits in the significand of a Float32, so
    // converting it loses nothing.
    EXPECT_EQ(sFrames(stage.file()), sSoxFloats({path}, false));
    CMediaAsset& asset = *stage.mSession.getMediaAsset();
    ASSERT_EQ(asset.getFileMediaInfoCount(), 1u);
    EXPECT_EQ(sText(asset.getFileMediaInfoAtIndex(0)->getFilename()), "Noise.wav");
    EXPECT_EQ(sText(stage.mSession.getName()), "Untitled [Noise.wav]");
    EXPECT_TRUE(stage.mSession.hasInitialState());
    // The view spans the whole file: 1.5 s at 48000 frames a second is 72000 frames.
    EXPECT_EQ(stage.mSession.getAudioDisplaySettings()->mViewWindowDuration.getSampleCount(), 72000u);
    EXPECT_EQ(stage.mSession.getAudioDisplaySettings()->mSelectionChannelCount, 2);
    EXPECT_FALSE(stage.mUI.of("view").empty());
}

TEST(CAudioEditActionImportTests, AHeadlessFileSessionSettlesItsOwnInitialState)
{
    STemporaryFolder folder("import");
    sSoxNoise(folder.mPath + "/a.wav", "44100", "1", "16", "0.2");
    // Only the job stage is set up here, with neither a scripted interface nor a window, so the
    // session has to reach its initial state without their help.
    SJobStage stage;
    CAudioEditSession session(sFileAt(folder, "a.wav"), false);
    ASSERT_TRUE(stage.pumpUntil([&] { return !session.hasRunningAction(); }, 1000));
    EXPECT_TRUE(session.hasInitialState());
    EXPECT_EQ(session.getUndoName(), nullptr);
    EXPECT_FALSE(session.isDirty());
    // 0.2 s at 44100 frames a second is 8820 frames.
    EXPECT_EQ(session.getAudioEditActionContext()->mEditMediaFile->getDuration().getSampleCount(), 8820u);
}

// Its action goes with it and never runs.
TEST(CAudioEditActionImportTests, ASessionDestroyedBeforeItsImportRanStopsIt)
{
    STemporaryFolder folder("import");
    sSoxNoise(folder.mPath + "/short.wav", "44100", "2", "16", "1");
    SJobStage stage;
    SScriptedEditUI ui(stage);
    // Held by pointer so that the test can end the session's life while its import is still
    // pending.
    auto session = std::make_unique<CAudioEditSession>(sFileAt(folder, "short.wav"), false);
    EXPECT_TRUE(session->hasRunningAction());
    session.reset();
    // Gives any job left behind its chance to run. One that still reached the interface would show
    // up as a recorded request.
    stage.pump();
    stage.pump();
    EXPECT_TRUE(ui.mRequests.empty());
}

TEST(CAudioEditActionImportTests, AMonoFilesMarkersReachTheMarkup)
{
    STemporaryFolder folder("import");
    // A mono 16-bit file of 100 frames with three cue points, which are expected below at frames
    // 10, 20 and 30.
    ImportFixtures::sWrite(folder.mPath + "/cues.wav", ImportFixtures::sMakeWAVE(1, 44100, 16, 100, 3));
    SImportStage stage(sFileAt(folder, "cues.wav"), false);
    stage.finish();
    std::vector<UInt64> times;
    for (CMarker* marker : stage.mSession.getMediaFileMetadata()->getMarkers())
        times.push_back(marker->mTime.getSampleCount());
    EXPECT_EQ(times, (std::vector<UInt64>{10, 20, 30}));
    EXPECT_EQ(stage.file().getChannels(), 1);
    // The selection keeps to the channel the file has.
    EXPECT_EQ(stage.mSession.getAudioDisplaySettings()->mSelectionChannelCount, 1);
    // Only bit 0 is set, which agrees with a channel count of 1.
    EXPECT_EQ(stage.mSession.getAudioDisplaySettings()->mSelectionChannelBitmap, 1u);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 100u);
}

TEST(CAudioEditActionImportTests, AFileNoFormatAcceptsIsRefused)
{
    STemporaryFolder folder("import");
    ImportFixtures::sWrite(folder.mPath + "/notes.txt", "not a sound at all\n");
    SImportStage stage(sFileAt(folder, "notes.txt"), false);
    stage.finish();
    // A refusal ends the action with the failed event, closes the window and raises a single alert
    // that carries the file's name.
    ASSERT_EQ(stage.mWindow->of('AEA2').size(), 1u);
    EXPECT_TRUE(stage.mWindow->mClosed);
    std::vector<SEditRequest> alerts = stage.mUI.of("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mKey, "AudioEditActionImportFileUI.cantOpenFile");
    EXPECT_EQ(alerts[0].mText, "notes.txt");
}

TEST(CAudioEditActionImportTests, WithoutAnInterfaceAnAlertIsLoggedAsAWarning)
{
    STemporaryFolder folder("import");
    ImportFixtures::sWrite(folder.mPath + "/notes.txt", "text");
    // No scripted interface is made, so the alert has nowhere to be shown and must turn up in the
    // log instead.
    SJobStage stage;
    CAudioEditSession session(sFileAt(folder, "notes.txt"), false);
    ASSERT_TRUE(stage.pumpUntil([&] { return !session.hasRunningAction(); }, 100));
    EXPECT_EQ(SLogRecorder::countWarnings("cantOpenFile"), 1u);
    EXPECT_FALSE(session.hasInitialState());
}

TEST(CAudioEditActionImportTests, ASessionFileWaitsForItsLoad)
{
    STemporaryFolder folder("import");
    // The content need not be a real session, as the test never starts the load.
    ImportFixtures::sWrite(folder.mPath + "/doc.snef", "x");
    SImportStage stage(sFileAt(folder, "doc.snef"), true);
    EXPECT_FALSE(stage.mSession.hasRunningAction());
    EXPECT_EQ(sText(stage.mSession.getFile().getName()), "doc.snef");
    // Also rules out an import that was queued for later rather than started in the constructor.
    stage.mStage.pump();
    EXPECT_TRUE(stage.mWindow->mEvents.empty());
}

namespace {

// An asset of the library over the named files, described as the registry reads them.
CMediaAsset* sMakeAsset(CMediaAssetLibrary& library, const STemporaryFolder& folder,
                        const std::vector<const char*>& names)
{
    auto* asset = new CMediaAsset(&library);
    for (const char* name : names) {
        auto* info = new CFileMediaInfo(asset);
        CMediaFileMetadata markup;
        // Reads the file itself, so it has to exist by now. A test about a missing file must
        // delete it after this call.
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(sFileAt(folder, name), *info, markup)) << name;
        info->setFilename(CString(name));
        asset->addFileMediaInfo(info);
    }
    return asset;
}

} // namespace

TEST(CAudioEditActionImportTests, ASplitAssetImportsAsTheMergedChannels)
{
    STemporaryFolder folder("import");
    sSoxNoise(folder.mPath + "/Drums.L.wav", "44100", "1", "16", "0.5");
    sSoxNoise(folder.mPath + "/Drums.R.wav", "44100", "1", "16", "0.5");
    auto library = ImportFixtures::sMakeLibrary(folder.mPath);
    // The order of the names sets the order of the channels: left becomes channel 0 and right
    // channel 1, as in the sox merge below.
    CMediaAsset* asset = sMakeAsset(*library, folder, {"Drums.L.wav", "Drums.R.wav"});
    SImportStage stage(asset);
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_EQ(stage.mWindow->of('AEA1')[0].mFlags, (std::vector<std::string>{"EAc1", "EAc2", "EAc5"}));
    EXPECT_EQ(stage.file().getChannels(), 2);
    EXPECT_EQ(sFrames(stage.file()),
              sSoxFloats({folder.mPath + "/Drums.L.wav", folder.mPath + "/Drums.R.wav"}, true));
    EXPECT_EQ(stage.mSession.getOriginalMediaAsset(), asset);
    EXPECT_TRUE(stage.mSession.isEditingMediaAsset(asset));
    EXPECT_EQ(sText(stage.mSession.getName()), "Untitled [Drums.L.wav, Drums.R.wav]");
    EXPECT_EQ(stage.mSession.getMediaAssetProcessSettings()->mSplitAudioFileOption, 1);

    // The database removes the asset: the session still knows it by its folder and file names.
    CMediaAssetArray removed(asset, false);
    CEvent event(CDatabase::kAssetsRemovedKind);
    event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &removed);
    event.sendToRegisteredHandlers(nullptr);
    // The session gives up its pointer on the event alone. The asset is in fact still alive here,
    // which is what allows it to be passed in once more below.
    EXPECT_EQ(stage.mSession.getOriginalMediaAsset(), nullptr);
    EXPECT_TRUE(stage.mSession.isEditingMediaAsset(asset));
}

TEST(CAudioEditActionImportTests, AnAssetWithAMissingFileImportsNothing)
{
    STemporaryFolder folder("import");
    sSoxNoise(folder.mPath + "/Drums.L.wav", "44100", "1", "16", "0.1");
    sSoxNoise(folder.mPath + "/Drums.R.wav", "44100", "1", "16", "0.1");
    auto library = ImportFixtures::sMakeLibrary(folder.mPath);
    CMediaAsset* asset = sMakeAsset(*library, folder, {"Drums.L.wav", "Drums.R.wav"});
    // Deleted only after the asset was described, so the asset still lists two files while one of
    // them is gone.
    std::filesystem::remove(folder.mPath + "/Drums.R.wav");
    SImportStage stage(asset);
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA2').size(), 1u);
    EXPECT_TRUE(stage.mWindow->mClosed);
    std::vector<SEditRequest> alerts = stage.mUI.of("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mKey, "AudioEditActionImportAssetUI.cantFindFile");
    // The text lists both of the asset's files, not just the one that is missing.
    EXPECT_EQ(alerts[0].mText, "Drums.L.wav, Drums.R.wav");
    // The left channel could still be read, but half an asset is not imported: the edit file stays
    // empty.
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 0u);
}

// A damaged database may hold an asset with no files at all: as missing as one whose files went.
TEST(CAudioEditActionImportTests, AnAssetWithoutFilesImportsNothing)
{
    STemporaryFolder folder("import");
    auto library = ImportFixtures::sMakeLibrary(folder.mPath);
    // With no names the loop in sMakeAsset does not run, and the asset is left with an empty file
    // list.
    CMediaAsset* asset = sMakeAsset(*library, folder, {});
    SImportStage stage(asset);
    stage.finish();
    ASSERT_EQ(stage.mWindow->of('AEA2').size(), 1u);
    EXPECT_TRUE(stage.mWindow->mClosed);
    std::vector<SEditRequest> alerts = stage.mUI.of("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].mKey, "AudioEditActionImportAssetUI.cantFindFile");
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 0u);
}
