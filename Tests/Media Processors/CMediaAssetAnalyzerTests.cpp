/*
 * Steps a media asset analyzer by hand and checks that it fills in the peak, RMS and waveform
 * overview of the audio tracks it is given, then checks how the database runs such an analyzer in
 * the background. The first fixture writes WAVE files into a library folder, queues their assets
 * and calls doWork() until a new 'MAA4' event arrives, while a recorder keeps what the event
 * handler received. The second fixture installs procs that count the queued assets, starts the
 * work through CDatabase and runs passes of the main run loop until a relayed event or a measured
 * level shows up.
 */
#include "CMediaAssetAnalyzer.h"

#include "CAudioCodec.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileMediaInfo.h"
#include "CMediaAssetArray.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CTestTracksMediaFile.h"
#include "DatabaseInterface.h"
#include "SPipelineFixtures.h"
#include "../Media Files/SCodecStreamFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Spells the four bytes from the highest to the lowest, so that 'MAA1' becomes "MAA1" and a failed
// expectation prints a readable kind.
std::string sKindText(OSType kind)
{
    return {(char) (kind >> 24), (char) (kind >> 16), (char) (kind >> 8), (char) kind};
}

// What reaches a handler: the kinds in order, and the fraction, status and asset of each progress event.
class SRecorder : public CEventHandler {
public:
    // Events of different kinds carry different parameters, so each one is looked for before it is
    // read.
    SError handleEvent(const CEvent& event) override
    {
        mKinds.push_back(sKindText(event.getKind()));
        if (event.hasParameter('MeAs'))
            mAssets.push_back(event.getObjectParameter('MeAs'));
        if (event.hasParameter('StSt')) {
            mStatus = std::string(static_cast<const CString*>(event.getObjectParameter('StSt'))->getCString());
            // A status repeated by successive events is kept once: A, A, B is stored as A, B,
            // which lets a test compare the changes alone.
            if (mStatuses.empty() || (mStatuses.back() != mStatus))
                mStatuses.push_back(mStatus);
        }
        // The fraction can come under either name. 'MAA1' is a parameter name here and an event
        // kind in the condition below, which keeps the start event out of mFractions.
        for (OSType fraction : {'MAA1', 'Prg%'})
            if (event.hasParameter(fraction) && (event.getKind() != 'MAA1')) {
                Float32 value = -1.0f;
                event.getParameter(fraction, 'sing', sizeof(value), &value);
                mFractions.push_back(value);
            }
        return kNoError;
    }

    int count(const std::string& kind) const { return (int) std::count(mKinds.begin(), mKinds.end(), kind); }

    std::vector<std::string> mKinds;
    // Kept as plain addresses for comparison, so an entry may outlive its asset as long as nobody
    // dereferences it.
    std::vector<const void*> mAssets;
    std::vector<Float32> mFractions;
    std::string mStatus;
    std::vector<std::string> mStatuses;
};

// The senders of every 'AsUp' and the assets it carried.
class SUpdateRecorder : public CEventHandler {
public:
    // The key has 'Cust' in its upper 32 bits and the kind in its lower 32. The cast has to come
    // before the shift, because a 32-bit value can't be shifted by 32.
    SUpdateRecorder() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | 'AsUp', this); }
    // The registration holds a bare pointer to this recorder, so it has to end with it; a later
    // event would otherwise reach a destroyed object.
    ~SUpdateRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // An event without 'SECN' is stored as null, which keeps the number of senders equal to
        // the number of events.
        mSenders.push_back(event.hasParameter('SECN') ? event.getObjectParameter('SECN') : nullptr);
        return kNoError;
    }

    std::vector<const void*> mSenders;
};

// Announces a removal without carrying it out: the asset still exists afterwards, and a test that
// wants it gone removes it from the library itself. The array lives on this stack frame, so it is
// valid only until the function returns.
void sSendRemoved(CMediaAsset* mediaAsset)
{
    CMediaAssetArray removed(mediaAsset, false);
    CEvent event('AsRm');
    event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &removed);
    event.sendToRegisteredHandlers(nullptr);
}

// 16-bit PCM holding one constant value per channel.
SBytes sConstantPCM(UInt32 frames, const std::vector<double>& levels)
{
    SBytes bytes;
    for (UInt32 frame = 0; frame < frames; frame++)
        for (double level : levels) {
            // 0.5 becomes 16384 and -0.25 becomes -8192, both exact, so the tests can expect the
            // very same levels back. A level of 1.0 would give 32768, one more than an SInt16
            // holds.
            auto sample = (UInt16) (SInt16) std::lround(level * 32768.0);
            // Low byte first, as WAVE stores its samples.
            bytes.push_back((UInt8) sample);
            bytes.push_back((UInt8) (sample >> 8));
        }
    return bytes;
}

class CMediaAssetAnalyzerTests : public testing::Test {
protected:
    CMediaAssetAnalyzerTests() { mAnalyzer.setEventHandler(&mRecorder); }

    // A WAVE file of constant channels in the library's folder and its asset.
    CMediaAsset* addWave(const std::string& name, const std::vector<double>& levels, UInt32 frames = 44100)
    {
        SCodecStreamFixtures::sWriteWAVE(mLibrary.getFile(name), sConstantPCM(frames, levels), (UInt32) levels.size(),
                16, 44100);
        return mLibrary.addAsset({name});
    }

    // Steps until the analyzer parks (at most the given number of steps); the steps taken.
    int stepToEnd(int limit = 10000)
    {
        // Waits for one 'MAA4' more than the last call saw, so a test can queue and step several
        // times. When the limit is reached the loop just ends, and the caller's expectations have
        // to show the failure.
        int steps = 0;
        while ((mRecorder.count("MAA4") == mFinishedBefore) && (steps < limit)) {
            mAnalyzer.doWork();
            steps++;
        }
        mFinishedBefore = mRecorder.count("MAA4");
        return steps;
    }

    // The array is gone when this returns, while the work happens in later doWork() calls, so the
    // analyzer has to take what it needs during addMediaAssets().
    void queue(std::initializer_list<CMediaAsset*> mediaAssets)
    {
        CMediaAssetArray array;
        for (CMediaAsset* mediaAsset : mediaAssets)
            array.add(mediaAsset);
        mAnalyzer.addMediaAssets(array);
    }

    // Does no checking: the file and the track must exist in the asset.
    static CAudioTrackMediaInfo& sTrack(CMediaAsset* mediaAsset, UInt32 file = 0, UInt32 track = 0)
    {
        return *mediaAsset->getFileMediaInfoAtIndex(file)->getAudioTrackMediaInfoAtIndex(track);
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // analyzer goes while its event handler and the assets' library still exist.
    SPipelineLibrary mLibrary;
    SRecorder mRecorder;
    CMediaAssetAnalyzer mAnalyzer;
    int mFinishedBefore = 0;
};

} // namespace

TEST_F(CMediaAssetAnalyzerTests, AStereoTrackGetsItsLevelsAndOverviewAndTheAssetIsAnnounced)
{
    CMediaAsset* asset = addWave("Hit.wav", {0.5, -0.25});
    // Adding the asset may have marked the library as modified; cleared here, the flag tested
    // below can come from the analysis alone.
    mLibrary.mLibrary->setModified(false);
    // Made after the asset, so that nothing sent while the asset was added is counted.
    SUpdateRecorder updates;
    queue({asset});
    stepToEnd();

    CAudioTrackMediaInfo& track = sTrack(asset);
    EXPECT_FLOAT_EQ(track.getPeakValue(), 0.5f);
    // The peak is the largest magnitude of both channels, while the RMS takes them together: (0.25
    // + 0.0625) / 2 = 0.15625, whose root is about 0.3953.
    EXPECT_NEAR(track.getRMSValue(), std::sqrt((0.25 + 0.0625) / 2), 1e-6);
    // 44100 frames in blocks of 256, the last one partial.
    track.getWaveformOverview()->closeBlock();
    // 172 full blocks cover 44032 frames, and the remaining 68 make the 173rd.
    EXPECT_EQ(track.getWaveformOverview()->getBlockCount(), 173u);
    EXPECT_TRUE(mLibrary.mLibrary->isModified());
    EXPECT_EQ(mRecorder.mKinds.front(), "MAA1");
    EXPECT_EQ(mRecorder.mKinds.back(), "MAA4");
    EXPECT_EQ(mRecorder.mStatus, "Analyzing Hit.wav");
    ASSERT_FALSE(mRecorder.mFractions.empty());
    EXPECT_FLOAT_EQ(mRecorder.mFractions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(mRecorder.mFractions.begin(), mRecorder.mFractions.end()));
    ASSERT_EQ(updates.mSenders.size(), 1u);
    // The sender is the address of the CThreadX base, which need not equal the address of the
    // whole analyzer, and untyped pointers are compared without any adjustment. Hence the cast.
    EXPECT_EQ(updates.mSenders[0], static_cast<CThreadX*>(&mAnalyzer));
}

TEST_F(CMediaAssetAnalyzerTests, ProgressComesAtMostEveryTenthOfASecondButTheEndAlways)
{
    // Ten seconds take many pulls, all within far less than 0.1 s of each other here.
    queue({addWave("Long.wav", {0.1}, 441000)});
    auto start = std::chrono::steady_clock::now();
    int steps = stepToEnd();
    // The limit below follows the measured time, because a slow machine lets more reports through:
    // 0.35 s would allow 2 + 3 + 1 = 6.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Makes sure there were far more steps than permitted reports; with a handful of steps the
    // limit would prove nothing.
    EXPECT_GT(steps, 100);
    // The first, one per tenth of a second after it, and the end.
    EXPECT_LE(mRecorder.count("MAA2"), 2 + (int) (seconds / 0.1) + 1);
    EXPECT_FLOAT_EQ(mRecorder.mFractions.back(), 1.0f);
}

TEST_F(CMediaAssetAnalyzerTests, WhatIsMeasuredAlreadyIsPassedOver)
{
    // The state a track starts in and whether it should be measured from there. A level of -1
    // means not measured yet.
    struct SCase {
        const char* mName;
        Float32 mPeak;
        Float32 mRMS;
        bool mHasOverview;
        UInt32 mCodec;
        bool mIsAnalyzed;
    };
    // A missing overview or a missing RMS is enough for a new analysis, even with the other values
    // there. A 'drms' track is passed over although it has no values at all.
    const SCase cases[] = {
            {"unmeasured", -1.0f, -1.0f, false, 'NONE', true},
            {"levels without an overview", 0.3f, 0.2f, false, 'NONE', true},
            {"overview without RMS", 0.3f, -1.0f, true, 'NONE', true},
            {"fully measured", 0.3f, 0.2f, true, 'NONE', false},
            {"protected", -1.0f, -1.0f, false, 'drms', false},
    };
    // Analyzed first to obtain a real overview, which the cases that need one are given.
    CMediaAsset* measured = addWave("Measured.wav", {0.5});
    queue({measured});
    stepToEnd();
    CAudioWaveformOverview& overview = *sTrack(measured).getWaveformOverview();
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        CMediaAsset* asset = addWave("Case.wav", {0.5});
        CAudioTrackMediaInfo& track = sTrack(asset);
        track.setPeakValue(testCase.mPeak);
        track.setRMSValue(testCase.mRMS);
        if (testCase.mHasOverview)
            track.setWaveformOverview(overview);
        track.setCodecTypeID(testCase.mCodec);
        EXPECT_EQ(CMediaAssetAnalyzer::sNeedsAnalysis(*asset), testCase.mIsAnalyzed);
        // The recorder lives through all the cases, so each case counts from the number of starts
        // before it.
        int started = mRecorder.count("MAA1");
        queue({asset});
        stepToEnd();
        EXPECT_EQ(mRecorder.count("MAA1") - started, testCase.mIsAnalyzed ? 1 : 0);
    }
}

// Only starts and ends are counted, so the test holds whether the second entry is refused when
// queued or passed over when its turn comes.
TEST_F(CMediaAssetAnalyzerTests, AnAssetQueuedTwiceIsAnalyzedOnce)
{
    CMediaAsset* asset = addWave("Twice.wav", {0.5});
    queue({asset, asset});
    stepToEnd();
    EXPECT_EQ(mRecorder.count("MAA1"), 1);
    EXPECT_EQ(mRecorder.count("MAA4"), 1);
}

TEST_F(CMediaAssetAnalyzerTests, ASplitAssetKeepsEachChannelsLevelsInItsOwnFile)
{
    SCodecStreamFixtures::sWriteWAVE(mLibrary.getFile("Gun.L.wav"), sConstantPCM(22050, {0.5}), 1, 16, 44100);
    SCodecStreamFixtures::sWriteWAVE(mLibrary.getFile("Gun.R.wav"), sConstantPCM(22050, {0.0}), 1, 16, 44100);
    CMediaAsset* asset = mLibrary.addAsset({"Gun.L.wav", "Gun.R.wav"});
    queue({asset});
    stepToEnd();
    EXPECT_FLOAT_EQ(sTrack(asset, 0).getPeakValue(), 0.5f);
    EXPECT_FLOAT_EQ(sTrack(asset, 0).getRMSValue(), 0.5f);
    // Silence has to count as measured: both levels become 0 instead of staying at -1, and the
    // overview gets blocks.
    EXPECT_FLOAT_EQ(sTrack(asset, 1).getPeakValue(), 0.0f);
    EXPECT_FLOAT_EQ(sTrack(asset, 1).getRMSValue(), 0.0f);
    EXPECT_GT(sTrack(asset, 1).getWaveformOverview()->getBlockCount(), 0u);
    EXPECT_EQ(mRecorder.mStatus, "Analyzing Gun.L.wav, Gun.R.wav");
}

TEST_F(CMediaAssetAnalyzerTests, EachTrackOfAFileIsAnalyzedOnItsOwn)
{
    sStartMediaFileRegistry();
    // The info with its two tracks is built by sMakeInfo(2) below instead of being identified from
    // these 16 zero bytes.
    SCodecStreamFixtures::sWriteBytes(mLibrary.getFile("Two.ttrk"), SBytes(16, 0));
    std::unique_ptr<CFileMediaInfo> info = CTestTracksMediaFile::sMakeInfo(2);
    info->setFilename(CString("Two.ttrk"));
    auto* asset = new CMediaAsset(mLibrary.mLibrary.get());
    // release() gives up the pointer, so from here on the info belongs to the asset.
    asset->addFileMediaInfo(info.release());
    asset->updateAvailability();
    queue({asset});
    stepToEnd();
    EXPECT_EQ(mRecorder.count("MAA1"), 2);
    // The status names the track here, while an asset with one track in a file shows the file name
    // alone, as in "Analyzing Hit.wav".
    EXPECT_EQ(mRecorder.mStatuses, (std::vector<std::string>{"Analyzing Two.ttrk, Audio Track 1",
            "Analyzing Two.ttrk, Audio Track 2"}));
    for (UInt32 track = 0; track < 2; track++) {
        EXPECT_FLOAT_EQ(sTrack(asset, 0, track).getPeakValue(), 0.0f);
        EXPECT_GT(sTrack(asset, 0, track).getWaveformOverview()->getBlockCount(), 0u);
    }
}

TEST_F(CMediaAssetAnalyzerTests, UnavailableAssetsAndFailingPipelinesArePassedOver)
{
    CMediaAsset* missing = addWave("Missing.wav", {0.5});
    (void) mLibrary.getFile("Missing.wav").remove();
    // The file was there when the asset was added, so the availability has to be determined again
    // after its removal.
    missing->updateAvailability();
    CMediaAsset* broken = addWave("Broken.wav", {0.5});
    // The file changed after it was identified: nothing can read it now.
    SCodecStreamFixtures::sWriteBytes(mLibrary.getFile("Broken.wav"), SBytes(100, 0x55));
    // Queued last, so its measured level proves that the analyzer got past the two others.
    CMediaAsset* good = addWave("Good.wav", {0.25});
    queue({missing, broken, good});
    stepToEnd();
    EXPECT_EQ(sTrack(missing).getPeakValue(), -1.0f);
    EXPECT_EQ(sTrack(broken).getPeakValue(), -1.0f);
    EXPECT_FLOAT_EQ(sTrack(good).getPeakValue(), 0.25f);
}

TEST_F(CMediaAssetAnalyzerTests, RemovingTheCurrentAssetDropsItsPipelineAndTheNextOneFollows)
{
    for (bool isFromAnotherThread : {false, true}) {
        SCOPED_TRACE(isFromAnotherThread ? "from another thread" : "on the main thread");
        // 441000 frames take more than 100 steps, as the progress test shows, so this asset is
        // still in work after the two steps below.
        CMediaAsset* first = addWave("First.wav", {0.5}, 441000);
        CMediaAsset* second = addWave("Second.wav", {0.25});
        int started = mRecorder.count("MAA1");
        queue({first, second});
        mAnalyzer.doWork();
        mAnalyzer.doWork();
        ASSERT_EQ(mRecorder.count("MAA1") - started, 1);
        if (isFromAnotherThread) {
            // Only marked there: the next step drops the pipeline without touching the asset.
            std::thread([first] { sSendRemoved(first); }).join();
        } else {
            // The announcement has to precede the removal: the analyzer lets go of the asset while
            // it still exists, and only then is it freed.
            sSendRemoved(first);
            mLibrary.mLibrary->removeMediaAsset(first);
        }
        stepToEnd();
        EXPECT_EQ(mRecorder.count("MAA1") - started, 2);
        EXPECT_EQ(mRecorder.mAssets.back(), second);
        EXPECT_FLOAT_EQ(sTrack(second).getPeakValue(), 0.25f);
        // Only in this pass does the first asset still exist to be looked at. Its peak is unset
        // because the pipeline was dropped before its end.
        if (isFromAnotherThread) {
            EXPECT_EQ(sTrack(first).getPeakValue(), -1.0f);
        }
    }
}

TEST_F(CMediaAssetAnalyzerTests, AnAssetQueuedTwiceAndRemovedIsNeverTouchedAgain)
{
    CMediaAsset* asset = addWave("A.wav", {0.5});
    CMediaAsset* other = addWave("B.wav", {0.5});
    // The asset stands on both sides of the other one, so the removal has to clear every entry and
    // not just the first it finds.
    queue({asset, other, asset});
    sSendRemoved(asset);
    // Freed: the address sanitizer catches any later use.
    mLibrary.mLibrary->removeMediaAsset(asset);
    stepToEnd();
    EXPECT_EQ(mRecorder.count("MAA1"), 1);
    EXPECT_EQ(mRecorder.count("MAA4"), 1);
}

TEST_F(CMediaAssetAnalyzerTests, AStepLooksAtABoundedNumberOfQueuedAssets)
{
    CMediaAsset* asset = addWave("Done.wav", {0.5}, 1000);
    queue({asset});
    stepToEnd();
    CMediaAssetArray many;
    // Repeating an asset that is already measured gives entries that are looked at and passed over
    // without building a pipeline, so the steps depend on the number of entries alone.
    for (UInt32 i = 0; i < 2 * CMediaAssetAnalyzer::kAssetsPerStep + 1; i++)
        many.add(asset);
    mAnalyzer.addMediaAssets(many);
    // Two full steps and one for the last entry. That third step also has to notice the empty
    // queue and send 'MAA4', or a fourth would be counted.
    EXPECT_EQ(stepToEnd(), 3);
}

TEST_F(CMediaAssetAnalyzerTests, AnEmptyQueueParksTheJobUntilItIsWoken)
{
    Host::CRunLoop& loop = Host::CRunLoop::getMain();
    for (int pass = 0; pass < 5; pass++)
        loop.runOnePass();
    // Five passes but one 'MAA4': the job reports the empty queue once and then sleeps.
    EXPECT_EQ(mRecorder.count("MAA4"), 1);
    queue({addWave("Woken.wav", {0.5}, 1000)});
    for (int pass = 0; pass < 5; pass++)
        loop.runOnePass();
    // Queueing alone does not wake this analyzer; nothing starts until runNow() is called.
    EXPECT_EQ(mRecorder.count("MAA1"), 0);
    mAnalyzer.runNow();
    for (int pass = 0; (pass < 100) && (mRecorder.count("MAA4") < 2); pass++)
        loop.runOnePass();
    EXPECT_EQ(mRecorder.count("MAA1"), 1);
    EXPECT_EQ(mRecorder.count("MAA4"), 2);
}

TEST_F(CMediaAssetAnalyzerTests, WithoutAHandlerOnlyTheUpdateIsSent)
{
    // A separate analyzer, because the fixture's own has the recorder as its event handler.
    CMediaAssetAnalyzer analyzer;
    SUpdateRecorder updates;
    CMediaAsset* asset = addWave("Quiet.wav", {0.5}, 1000);
    analyzer.addMediaAssets(CMediaAssetArray(asset, false));
    // With no handler there is no 'MAA4' to wait for, so the peak turning from -1 to a real level
    // marks the end.
    for (int step = 0; (step < 100) && sTrack(asset).getPeakValue() < 0.0f; step++)
        analyzer.doWork();
    EXPECT_FLOAT_EQ(sTrack(asset).getPeakValue(), 0.5f);
    EXPECT_EQ(updates.mSenders.size(), 1u);
}

// MARK: The database's background analysis

namespace {

// The database's analyzer, made by the test so that it can count what is queued.
struct SCountingAnalyzer {
    static void sInstall()
    {
        CDatabase::SAnalyzerProcs procs;
        procs.mCreate = []() -> CThreadX* { return new CMediaAssetAnalyzer; };
        // Counts the assets, then hands them on. The cast is valid because mCreate above makes
        // nothing but CMediaAssetAnalyzer objects.
        procs.mAddMediaAssets = [](CThreadX& analyzer, const CMediaAssetArray& mediaAssets) {
            sQueued += (int) mediaAssets.getCount();
            static_cast<CMediaAssetAnalyzer&>(analyzer).addMediaAssets(mediaAssets);
        };
        procs.mNeedsAnalysis = CMediaAssetAnalyzer::sNeedsAnalysis;
        CDatabase::setBackgroundAnalyzerProcs(procs);
    }

    // Shared by all tests of the process, which is why SetUp() sets it back to 0.
    static inline int sQueued = 0;
};

// Feeds the database's own events into the inherited recorder. In the tests below 'DBA1' brings
// progress, 'DBA2' follows a stop and 'DBA3' the end of the queue.
class SDatabaseRecorder : public SRecorder {
public:
    SDatabaseRecorder()
    {
        for (OSType kind : {'DBA1', 'DBA2', 'DBA3'})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    ~SDatabaseRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }
};

class CDatabaseBackgroundAnalysisTests : public testing::Test {
protected:
    void SetUp() override
    {
        SCountingAnalyzer::sInstall();
        SCountingAnalyzer::sQueued = 0;
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 1);
        CDictionaryX form;
        form.setString(CString("name"), CString("Library"));
        form.setString(CString("locationPath"), mFolder.mFolder.getPath());
        mLibrary = CDatabase::addMediaAssetLibrary(form, 0);
    }
    // Takes mLibrary and its assets away as well, so the next test starts with an empty database;
    // the test that reads a database back counts on finding one asset.
    void TearDown() override { CDatabase::removeAllMediaAssetLibraries(); }

    CMediaAsset* addWave(const std::string& name)
    {
        SCodecStreamFixtures::sWriteWAVE(mFolder.getFile(name), sConstantPCM(44100, {0.5}), 1, 16, 44100);
        auto* asset = new CMediaAsset(mLibrary);
        auto* info = new CFileMediaInfo(nullptr);
        // Fills the info and the asset's metadata from the file itself. ASSERT_TRUE can't be used
        // here, since it returns without a value and this method has to return the asset.
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(mFolder.getFile(name), *info, asset->getMediaFileMetadata()));
        info->setFilename(CString(name.c_str()));
        asset->addFileMediaInfo(info);
        asset->updateAvailability();
        return asset;
    }

    // Passes of the main loop until the condition holds, for a minute at most: the importer's reader thread and
    // a loaded machine set the pace.
    template <typename Condition> static void sRunUntil(Condition condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition() && (std::chrono::steady_clock::now() < deadline)) {
            Host::CRunLoop::getMain().runOnePass();
            std::this_thread::yield();
        }
    }

    void runUntil(const std::string& kind, int count)
    {
        sRunUntil([this, &kind, count] { return mRecorder.count(kind) >= count; });
    }

    static void sRunUntilMeasured(CMediaAsset* asset)
    {
        sRunUntil([asset] { return asset->getAudioPeakValue(-1) >= 0.0f; });
        // The level can be seen before the events that follow it have gone out. These extra passes
        // deliver them, so that an asset queued again by mistake would show in sQueued.
        for (int pass = 0; pass < 5; pass++)
            Host::CRunLoop::getMain().runOnePass();
    }

    SPipelineLibrary mFolder;
    CMediaAssetLibrary* mLibrary = nullptr;
    SDatabaseRecorder mRecorder;
};

} // namespace

TEST_F(CDatabaseBackgroundAnalysisTests, TheAnalyzersProgressAndEndAreRelayed)
{
    CMediaAsset* asset = addWave("Relay.wav");
    CDatabase::startBackgroundAnalysis();
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
    runUntil("DBA3", 1);
    EXPECT_EQ(mRecorder.count("DBA3"), 1);
    ASSERT_GE(mRecorder.count("DBA1"), 1);
    EXPECT_EQ(mRecorder.mStatus, "Analyzing Relay.wav");
    EXPECT_FLOAT_EQ(mRecorder.mFractions.back(), 1.0f);
    EXPECT_FLOAT_EQ(asset->getAudioPeakValue(-1), 0.5f);

    // Measured assets are not queued at the next start.
    CDatabase::startBackgroundAnalysis();
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
    CDatabase::stopBackgroundAnalysis();
    EXPECT_EQ(mRecorder.count("DBA2"), 1);
}

TEST_F(CDatabaseBackgroundAnalysisTests, ChangedAssetsOfTheDatabaseAreQueuedUnlessTheAnalyzerChangedThem)
{
    CDatabase::startBackgroundAnalysis();
    // Waits until the empty queue has been reported, so that the change below meets a sleeping
    // analyzer.
    runUntil("DBA3", 1);
    CMediaAsset* asset = addWave("Changed.wav");
    CMediaAssetArray::sPostMediaAssetUpdated(asset, nullptr);
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
    // Woken by the queueing alone.
    sRunUntilMeasured(asset);
    EXPECT_FLOAT_EQ(asset->getAudioPeakValue(-1), 0.5f);
    // The analyzer announced the asset it measured: that was not queued again.
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);

    // This library was never added to the database, so a change to its asset must leave the count
    // alone.
    CMediaAssetLibrary outside(nullptr, CDictionaryX(), 0);
    auto* stray = new CMediaAsset(&outside);
    CMediaAssetArray::sPostMediaAssetUpdated(stray, nullptr);
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
}

TEST_F(CDatabaseBackgroundAnalysisTests, WithThePreferenceOffNothingStarts)
{
    CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
    CMediaAsset* asset = addWave("Off.wav");
    CDatabase::startBackgroundAnalysis();
    EXPECT_EQ(SCountingAnalyzer::sQueued, 0);
    CDatabase::setBackgroundAnalysisFromPreferences();
    EXPECT_EQ(mRecorder.count("DBA2"), 1);
    // Queued but left asleep.
    CMediaAssetArray::sPostMediaAssetUpdated(asset, nullptr);
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
    // There is no event to wait for when nothing should happen, so a fixed number of passes gives
    // a wrongly woken analyzer the chance to show itself.
    for (int pass = 0; pass < 20; pass++)
        Host::CRunLoop::getMain().runOnePass();
    EXPECT_EQ(asset->getAudioPeakValue(-1), -1.0f);
}

TEST_F(CDatabaseBackgroundAnalysisTests, TheAssetsOfAnImportedFolderAreMeasured)
{
    CDatabase::startBackgroundAnalysis();
    SPipelineLibrary imported;
    SCodecStreamFixtures::sWriteWAVE(imported.getFile("Imported.wav"), sConstantPCM(44100, {0.5}), 1, 16, 44100);
    // Answers the question for a library name in place of a user: the import gets a library of its
    // own.
    SDatabaseInterface::sGet().mAskLibraryNameChoice = [](CString*, bool) {
        return (UInt32) SDatabaseInterface::kLibraryNameNew;
    };
    TPtrArray<CFolderX*> folders;
    folders.add(&imported.mFolder);
    TPtrArray<CFileX*> files;
    CDatabase::importFoldersAndFiles(folders, files);
    // The interface is shared by the whole process; left in place, the scripted answer would reach
    // later tests.
    SDatabaseInterface::sGet() = SDatabaseInterface();

    CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryForFolder(imported.mFolder);
    ASSERT_NE(library, nullptr);
    // The count is tested first because the asset appears while the loop runs, and index 0 must
    // not be read before that.
    auto isMeasured = [library] {
        return (library->getMediaAssetCount() == 1) && (library->getMediaAssets()[0]->getAudioPeakValue(-1) >= 0.0f);
    };
    sRunUntil(isMeasured);
    // sRunUntil() gives up silently at its deadline, so the condition is tested again before the
    // asset is used.
    ASSERT_TRUE(isMeasured());
    EXPECT_FLOAT_EQ(library->getMediaAssets()[0]->getAudioPeakValue(-1), 0.5f);
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
}

TEST_F(CDatabaseBackgroundAnalysisTests, ADatabaseReadStartsTheAnalysisOfWhatItBrought)
{
    addWave("Stored.wav");
    CFileX file = CDatabase::findDatabaseFile(true);
    // The test relies on both thread calls, made with true, being finished when they return: the
    // library is removed right after the write, and the assets are counted right after the read.
    CDatabase::startWriteThread(file, true);
    CDatabase::removeAllMediaAssetLibraries();
    SCountingAnalyzer::sQueued = 0;
    CDatabase::startReadThread(file, true);
    ASSERT_EQ(CDatabase::getMediaAssetCount(), 1u);
    EXPECT_EQ(SCountingAnalyzer::sQueued, 1);
    // An object made by the read; the one from addWave() went away with its library.
    CMediaAsset* stored = CDatabase::getAllMediaAssets()[0];
    sRunUntilMeasured(stored);
    EXPECT_FLOAT_EQ(stored->getAudioPeakValue(-1), 0.5f);
}
