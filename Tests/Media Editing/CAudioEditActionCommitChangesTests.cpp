/*
 * Commits an edited library asset back to its files on disk, then checks the files, the asset and
 * the events sent. SCommitStage makes noise files with sox, describes them in an asset, opens it
 * in a session and clears what the opening recorded. A test then edits the working file or the
 * format, scripts the answer to the format question and calls commit(), which pumps the stage
 * until the action ends, so the script must be set first. Success shows as one 'AEA1' event at the
 * window, failure as one 'AEA2' and no 'AEA1'.
 */
#include "CAudioEditActionCommitChanges.h"
#include "CAudioEditSession.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMediaStartUp.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "SExportFixtures.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

using namespace EditHarness;
using namespace ExportFixtures;

namespace {

// Decodes with sox instead of the code under test, so a reader and a writer that share a mistake
// can't agree here. A failed run is recorded but doesn't stop the test; the samples are then
// whatever sox had put out.
std::vector<Float32> sSoxFloats(const std::string& path)
{
    std::string raw;
    EXPECT_EQ(sRunProgram({"sox", path, "-t", "f32", "-"}, &raw), 0);
    std::vector<Float32> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// Writes 16-bit mono at 44100 Hz, so "2" seconds give 88200 frames. Two such files make up the two
// channels of a split stereo asset.
void sSoxNoise(const std::string& path, const char* seconds)
{
    ASSERT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", seconds,
                           "whitenoise", "vol", "0.5"}), 0);
}

// The assets-updated events and their senders.
class SAssetUpdates : public CEventHandler {
public:
    // The 64-bit key holds 'Cust' in its upper half and the event kind in its lower half. The
    // handler hears of updates to assets other than the stage's too, so a test has to compare the
    // asset pointer.
    SAssetUpdates() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | CMediaAssetArray::kAssetsUpdatedKind, this); }
    ~SAssetUpdates() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent& event) override
    {
        const auto* assets =
                static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
        // One entry for each asset in the event: an event with two assets adds two entries with
        // the same sender.
        for (CMediaAsset* asset : *assets)
            mUpdates.emplace_back(asset, event.getObjectParameter('SECN'));
        return kNoError;
    }
    // Plain pointers, kept for comparison and never followed by the tests.
    std::vector<std::pair<const CMediaAsset*, const void*>> mUpdates;
};

// A library asset of the named files of the folder, edited in a session with a scripted window.
struct SCommitStage {
    // The extra step adds to the asset before the session opens it.
    SCommitStage(const std::vector<const char*>& names, const std::string& libraryPath = std::string(),
                 const std::function<void(SCommitStage&)>& prepare = nullptr) :
            mFolder("commit")
    {
        CMediaStartUp::run();
        // A named subfolder leaves room beside the library but still inside the temporary folder,
        // which the test of a name outside the library needs.
        mLibraryPath = libraryPath.empty() ? mFolder.mPath : mFolder.mPath + "/" + libraryPath;
        std::filesystem::create_directories(mLibraryPath);
        for (const char* name : names)
            sSoxNoise(mLibraryPath + "/" + name, "2");
        mLibrary = ImportFixtures::sMakeLibrary(mLibraryPath);
        mAsset = new CMediaAsset(mLibrary.get());
        for (const char* name : names) {
            auto* info = new CFileMediaInfo(mAsset);
            CMediaFileMetadata markup;
            EXPECT_TRUE(CMediaFileRegistry::canIDFile(
                    CFileX(ImportFixtures::sFolder(mLibraryPath), CString(name), 0), *info, markup));
            info->setFilename(CString(name));
            mAsset->addFileMediaInfo(info);
        }
        mLibrary->addMediaAsset(mAsset);
        if (prepare)
            prepare(*this);
        mSession = std::make_unique<CAudioEditSession>(mAsset);
        mWindow = std::make_unique<SEditWindow>(mStage, *mSession);
        // Opening runs as an action of its own. It has to end, and its events and requests have to
        // go, or the counts that tests take after commit() would include them.
        finish();
        mWindow->mEvents.clear();
        mUI.mRequests.clear();
    }

    // A failed ASSERT leaves only this method, so a caller goes on after a timeout with the
    // failure recorded.
    void finish() { ASSERT_TRUE(mStage.pumpUntil([this] { return !mSession->hasRunningAction(); }, 200000)); }
    CEditMediaFile& file() { return *mSession->getAudioEditActionContext()->mEditMediaFile; }
    // The working file's channel, as Float32 frames.
    std::vector<Float32> channel(UInt16 index)
    {
        // Frames are interleaved: with two channels, index 1 takes the values at 1, 3, 5 and so
        // on.
        std::vector<Float32> frames = sFrames(file()), samples;
        for (size_t at = index; at < frames.size(); at += file().getChannels())
            samples.push_back(frames[at]);
        return samples;
    }
    void commit()
    {
        mSession->startCommitChanges();
        // The action must still be running when startCommitChanges returns; both checks here look
        // at it before finish() pumps it to its end.
        EXPECT_TRUE(mSession->hasRunningAction());
        EXPECT_FALSE(mSession->isRunningActionUndoable());
        finish();
    }
    // Asks for exactly one failure event and no success event, so an action that reported both, or
    // nothing, doesn't count as failed.
    bool failed() const { return (mWindow->of('AEA2').size() == 1) && mWindow->of('AEA1').empty(); }

    // Members are destroyed in reverse order: the window goes before the session it was given, the
    // session before the library, and the folder last. mUI takes mStage and so has to follow it.
    STemporaryFolder mFolder;
    std::string mLibraryPath;
    SJobStage mStage;
    SScriptedEditUI mUI{mStage};
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAsset* mAsset = nullptr;
    std::unique_ptr<CAudioEditSession> mSession;
    std::unique_ptr<SEditWindow> mWindow;
};

void sAddMarker(CAudioEditSession& session, const char* name)
{
    auto* marker = new CMarker;
    marker->mName = CString(name);
    marker->mTime = CTimeInfo(CTimeInfo::kFormatSamples, 100, 44100.0f);
    session.getMediaFileMetadata()->addMarker(marker);
}

} // namespace

TEST(CAudioEditActionCommitChangesTests, BothFilesOfATwoFileAssetTakeTheEdit)
{
    SCommitStage stage({"Drums.L.wav", "Drums.R.wav"});
    // The cut makes the working file shorter than both files on disk, so the comparisons below
    // hold only if each of them was rewritten.
    ASSERT_EQ(stage.file().deleteSamples(22050, 44100), kNoError);
    sAddMarker(*stage.mSession, "Hit");
    // Created after the stage, so updates sent while the asset was being set up aren't recorded.
    SAssetUpdates updates;
    // Answer 0 accepts the format sheet; the cancel test below answers 1.
    stage.mUI.script({0});
    stage.commit();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    ASSERT_EQ(stage.mUI.of("ask").size(), 1u);
    EXPECT_EQ(stage.mUI.of("ask")[0].mText, "fixed");
    // The listing is compared as a whole, so a temporary or backup file left behind fails the test
    // too.
    EXPECT_EQ(sListing(stage.mLibraryPath), (std::set<std::string>{"Drums.L.wav", "Drums.R.wav"}));
    EXPECT_EQ(sSoxFloats(stage.mLibraryPath + "/Drums.L.wav"), stage.channel(0));
    EXPECT_EQ(sSoxFloats(stage.mLibraryPath + "/Drums.R.wav"), stage.channel(1));
    CMediaAsset& asset = *stage.mAsset;
    ASSERT_EQ(asset.getFileMediaInfoCount(), 2u);
    EXPECT_EQ(sText(asset.getFileMediaInfoAtIndex(0)->getFilename()), "Drums.L.wav");
    EXPECT_EQ(sText(asset.getFileMediaInfoAtIndex(1)->getFilename()), "Drums.R.wav");
    for (UInt32 index = 0; index < 2; index++) {
        const CAudioTrackMediaInfo& track = *asset.getFileMediaInfoAtIndex(index)->getAudioTrackMediaInfoAtIndex(0);
        // A measured level can't be negative, so -1 shows that the levels of the audio before the
        // edit are gone.
        EXPECT_EQ(track.getPeakValue(), -1.0f);
        EXPECT_EQ(track.getRMSValue(), -1.0f);
    }
    ASSERT_EQ(asset.getMediaFileMetadata().getMarkers().getCount(), 1u);
    EXPECT_EQ(sText(asset.getMediaFileMetadata().getMarkers()[0]->mName), "Hit");
    // Counts only updates of this asset that carry a sender; updates without one may occur and are
    // passed over.
    size_t fromAction = 0;
    for (const auto& update : updates.mUpdates)
        fromAction += (update.first == &asset) && (update.second != nullptr) ? 1 : 0;
    EXPECT_EQ(fromAction, 1u);
}

// All or nothing: a failing second swap puts the first file back.
TEST(CAudioEditActionCommitChangesTests, AFailedSwapLeavesEveryFileAsItWas)
{
    SCommitStage stage({"Drums.L.wav", "Drums.R.wav"});
    std::string left = sBytes(stage.mLibraryPath + "/Drums.L.wav"), right = sBytes(stage.mLibraryPath + "/Drums.R.wav");
    ASSERT_EQ(stage.file().deleteSamples(22050, 44100), kNoError);
    sAddMarker(*stage.mSession, "Hit");
    SAssetUpdates updates;
    // With 2, the first file has already been swapped when the failure comes, so the test covers
    // the way back and not just an early stop. The setting is static and outlives the stage, hence
    // the reset to 0 right after the commit.
    CAudioEditActionCommitChanges::setFailingSwapForTesting(2);
    stage.mUI.script({0});
    stage.commit();
    CAudioEditActionCommitChanges::setFailingSwapForTesting(0);
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(sBytes(stage.mLibraryPath + "/Drums.L.wav"), left);
    EXPECT_EQ(sBytes(stage.mLibraryPath + "/Drums.R.wav"), right);
    EXPECT_EQ(sListing(stage.mLibraryPath), (std::set<std::string>{"Drums.L.wav", "Drums.R.wav"}));
    // The marker was added to the session's markup; after a failure it must not have reached the
    // asset, and no update may be announced.
    EXPECT_TRUE(stage.mAsset->getMediaFileMetadata().getMarkers().isEmpty());
    EXPECT_TRUE(updates.mUpdates.empty());
}

TEST(CAudioEditActionCommitChangesTests, ACommitKeepsEachFilesOwnType)
{
    SCommitStage stage({"take.wav"});
    std::string before = sBytes(stage.mLibraryPath + "/take.wav");
    // Stands for a user who picks another file type in the sheet. The commit must fail, since the
    // file keeps its name take.wav.
    stage.mUI.mFormatEdit = [](CFileMediaInfo& format) { format.setFileTypeID('AIFF'); };
    stage.mUI.script({0});
    stage.commit();
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(sBytes(stage.mLibraryPath + "/take.wav"), before);
    EXPECT_EQ(sListing(stage.mLibraryPath), (std::set<std::string>{"take.wav"}));
}

TEST(CAudioEditActionCommitChangesTests, ANewBitDepthIsWrittenUnderTheOldName)
{
    SCommitStage stage({"take.wav"});
    stage.mUI.mFormatEdit = [](CFileMediaInfo& format) { format.getAudioTrackMediaInfoAtIndex(0)->setBitDepth(24); };
    stage.mUI.script({0});
    stage.commit();
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    std::string codec;
    // These options make ffprobe print the bare codec name and a line end, which is why the
    // expected text includes the newline.
    EXPECT_EQ(sRunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                           stage.mLibraryPath + "/take.wav"}, &codec), 0);
    EXPECT_EQ(codec, "pcm_s24le\n");
    EXPECT_EQ(sSoxFloats(stage.mLibraryPath + "/take.wav"), stage.channel(0));
}

TEST(CAudioEditActionCommitChangesTests, ARecordedNameOutsideTheFolderIsRefused)
{
    // The asset names its file "../x.wav": a file beside the library's folder, not inside it.
    SCommitStage stage({}, "library", [](SCommitStage& stage) {
        sSoxNoise(stage.mFolder.mPath + "/x.wav", "1");
        auto* info = new CFileMediaInfo(stage.mAsset);
        CMediaFileMetadata markup;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(
                CFileX(ImportFixtures::sFolder(stage.mFolder.mPath), CString("x.wav"), 0), *info, markup));
        // The file is identified in its real folder first and renamed afterwards, so the asset
        // holds valid media info and only the recorded name leads out of the library.
        info->setFilename(CString("../x.wav"));
        stage.mAsset->addFileMediaInfo(info);
    });
    // One channel shows that the session did open the file through "../x.wav". The failure below
    // therefore belongs to the commit and not to the opening.
    ASSERT_EQ(stage.file().getChannels(), 1);
    std::string before = sBytes(stage.mFolder.mPath + "/x.wav");
    std::set<std::string> listing = sListing(stage.mFolder.mPath);
    stage.mUI.script({0});
    stage.commit();
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(sBytes(stage.mFolder.mPath + "/x.wav"), before);
    EXPECT_EQ(sListing(stage.mFolder.mPath), listing);
    EXPECT_TRUE(sListing(stage.mLibraryPath).empty());
}

TEST(CAudioEditActionCommitChangesTests, CancellingTheFormatSheetWritesNothing)
{
    SCommitStage stage({"take.wav"});
    stage.mUI.script({1});
    stage.commit();
    EXPECT_TRUE(stage.failed());
    EXPECT_EQ(sListing(stage.mLibraryPath), (std::set<std::string>{"take.wav"}));
}
