/*
 * Plays generated WAVE files and edited samples through CMediaAssetPlayer on a null audio device,
 * and compares the samples the device captured with what sox reads or with computed values.
 * SPlayerStage ties the parts together: the device's test mode, a library of waves, the main loop
 * that the tests pump pass by pass, and the player, whose events SPlayerListener copies.
 * SSliceGate can hold the device back slice by slice, and SScriptedInterface stands in for the
 * windows and answers alerts. A test sets the list and settings, starts the player, pumps until an
 * event or log message appears, then checks capture, events and log.
 */
#include "CMediaAssetPlayer.h"

#include "CAudioDisplaySettings.h"
#include "CAudioOutput.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "CMPUSupport.h"
#include "CQFGainAudioPlugin.h"
#include "CQuickTimeMovie.h"
#include "FatalPathExpectations.h"
#include "MediaAssetPlayerUI.h"
#include "SEnvironmentScope.h"
#include "SJobHarness.h"
#include "SLogRecorder.h"
#include "SPipelineFixtures.h"
#include "../Media Files/SEditMediaFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The length of each generated wave: 0.5 s at 48 kHz. In slices of 512 frames that is 24000 / 512
// = 46.9, so 47 slices with the last one partly silent.
constexpr UInt32 kFrames = 24000;

std::string sKindText(UInt32 kind)
{
    // The high byte comes first, so the text reads as the literal does in the code: 'Ply1' gives
    // "Ply1". In these tests Ply1 is progress, Ply2 the stop at the end of the list and Ply5 a
    // change of the shown asset.
    return std::string{(char) (kind >> 24), (char) (kind >> 16), (char) (kind >> 8), (char) kind};
}

// One event as the player's handler got it, with the values its parameters pointed at then.
struct SPlayerEvent {
    std::string mKind;
    double mTime = 0.0;
    const void* mAsset = nullptr;
    // From here down the fields are filled for progress events only; other kinds leave them at 0
    // or empty.
    UInt32 mNumber = 0;
    UInt32 mCount = 0;
    std::string mName;
    std::string mStatus;
    double mHead = 0.0;
    double mLength = 0.0;
    double mAnalysed = 0.0;
    double mTotal = 0.0;
};

// What reached the player's handler, in order: the kinds (a run of progress events as one) and every event.
class SPlayerListener : public CEventHandler {
public:
    // The clock is held by reference, so the stage that owns it has to outlive the listener.
    explicit SPlayerListener(const JobHarness::SJobClock& clock) : mClock(clock) {}

    SError handleEvent(const CEvent& event) override
    {
        using P = CMediaAssetPlayer;
        SPlayerEvent copy;
        copy.mKind = sKindText(event.getKind());
        copy.mTime = mClock.now();
        if (event.hasParameter(P::kAssetParameter))
            copy.mAsset = event.getObjectParameter(P::kAssetParameter);
        if (event.getKind() == P::kProgressKind) {
            auto text = [&event](OSType name) {
                return JobHarness::sText(*static_cast<const CString*>(event.getObjectParameter(name)));
            };
            auto seconds = [&event](OSType name) {
                return (double) static_cast<const CTimeInfo*>(event.getObjectParameter(name))->getSecondCount();
            };
            event.getParameter(P::kItemNumberParameter, 'magn', sizeof(copy.mNumber), &copy.mNumber);
            event.getParameter(P::kItemCountParameter, 'magn', sizeof(copy.mCount), &copy.mCount);
            copy.mName = text(P::kItemNameParameter);
            copy.mStatus = text(P::kStatusParameter);
            copy.mHead = seconds(P::kPlayHeadParameter);
            copy.mLength = seconds(P::kItemLengthParameter);
            copy.mAnalysed = seconds(P::kAnalysedParameter);
            copy.mTotal = seconds(P::kTotalToAnalyseParameter);
        }
        mEvents.push_back(copy);
        // mEvents keeps each progress event while mKinds folds a run into one: Ply5, Ply1, Ply1,
        // Ply2 is kept as Ply5, Ply1, Ply2. A progress event after another kind starts a new run.
        if ((copy.mKind != "Ply1") || mKinds.empty() || (mKinds.back() != "Ply1"))
            mKinds.push_back(copy.mKind);
        return kNoError;
    }
    // Reads mKinds, not mEvents: a test that clears only mEvents still sees an earlier stop, and
    // one that waits for a second stop has to clear mKinds first.
    bool hasStopped() const { return std::find(mKinds.begin(), mKinds.end(), "Ply2") != mKinds.end(); }
    std::vector<SPlayerEvent> of(const std::string& kind) const
    {
        std::vector<SPlayerEvent> found;
        std::copy_if(mEvents.begin(), mEvents.end(), std::back_inserter(found),
                     [&kind](const SPlayerEvent& event) { return event.mKind == kind; });
        return found;
    }

    const JobHarness::SJobClock& mClock;
    std::vector<std::string> mKinds;
    std::vector<SPlayerEvent> mEvents;
};

// Lets the null device play only the slices the test hands out.
struct SSliceGate {
    static bool sIsOpen(void* context)
    {
        std::atomic<int>& permits = static_cast<SSliceGate*>(context)->mPermits;
        int left = permits.load();
        // On failure compare_exchange_weak loads the present count into left, so the loop tries
        // again with it and gives up only at zero. The count cannot go below zero this way: with 2
        // permits, three calls give true, true, false.
        while (left > 0)
            if (permits.compare_exchange_weak(left, left - 1))
                return true;
        return false;
    }

    // Starts at 0, so a gated device plays nothing until a test hands out permits.
    std::atomic<int> mPermits{0};
};

// An interface that records the alerts and answers each at once as scripted.
class SScriptedInterface : public CMediaAssetPlayerUIInterface {
public:
    // Registers itself for the whole program and takes itself off on destruction. The tests
    // declare it after the stage, so it is gone before the player is destroyed.
    SScriptedInterface() { MediaAssetPlayerUI::setInterface(this); }
    ~SScriptedInterface() override { MediaAssetPlayerUI::setInterface(nullptr); }

    void retainObjects(const SMediaAssetPlayerUIInfo& info) override {}
    void releaseObjects(const SMediaAssetPlayerUIInfo& info) override {}
    void showSheet(const SMediaAssetPlayerUIInfo& info) override {}
    void hideSheet(const SMediaAssetPlayerUIInfo& info) override {}
    void showMovieView(const SMediaAssetPlayerUIInfo& info, void* movie) override { mMovieViews.push_back(movie); }
    void showAlert(const SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                   const SMediaAssetPlayerPrompt& prompt) override
    {
        // The key and the two values are joined by spaces, and an empty value still leaves its
        // space, which is why the tests expect "cantFindFile in.wav " with a space at the end.
        mAlerts.push_back(std::string(prompt.mKey.getCString().getBytes()) + " " +
                          prompt.mValue1.getCString().getBytes() + " " + prompt.mValue2.getCString().getBytes());
        if (!mAnswersAtOnce)
            return;
        // The answer goes back into the player before showAlert has returned, so the player has to
        // bear being called from inside its own call. A key not named here, such as cantPlayAsset,
        // skips the item.
        if (prompt.mKey == CString("normalizeWillClip"))
            player.answerNormalizeWillClip(mClipChoice);
        else if (prompt.mKey == CString("cantFindFile"))
            player.continueAfterMissingFile();
        else
            player.skipCurrentItem();
    }

    // Passed on as the answer to normalizeWillClip: 2 plays at the largest target that does not
    // clip, 1 at the target asked for although it clips. The last test also uses 0, for a stop.
    UInt32 mClipChoice = 2;
    // Else the alert stays open, as a sheet does, until the test answers.
    bool mAnswersAtOnce = true;
    std::vector<std::string> mAlerts;
    // A null entry is a call that hides the view.
    std::vector<void*> mMovieViews;
};

// A player on the null device in its test mode, a library (which owns the assets made in it) of WAVE files made
// by sox, and the main loop.
struct SPlayerStage {
    SPlayerStage()
    {
        // The members are all built when this body runs, the player too, so the test mode is set
        // after the player exists but before a test can start it.
        Host::CAudioOutput::setNullTestMode(&mMode);
        SMediaAssetPlayerUIInfo info = {nullptr, nullptr, nullptr, 0.0};
        mPlayer.setUIInfo(info, &mListener);
    }
    // The device goes before its test mode.
    ~SPlayerStage()
    {
        mPlayer.setMediaAssets(CMediaAssetArray());
        Host::CAudioOutput::setNullTestMode(nullptr);
    }

    // From here each slice waits for a permit of the gate.
    void useGate()
    {
        // The two belong together: sIsOpen casts the context back to an SSliceGate. The mode is
        // then set again so that the changed fields reach the device.
        mMode.mGate = &SSliceGate::sIsOpen;
        mMode.mGateContext = &mGate;
        Host::CAudioOutput::setNullTestMode(&mMode);
    }
    CMediaAsset* addWave(const std::string& name, const std::vector<std::string>& synth)
    {
        // The file is stereo whatever the effects are: a single synth such as "sine 440" goes to
        // both channels, while two of them go to left and right. The asset returned belongs to
        // mLibrary.
        makeWave(name, synth, 2);
        return mLibrary.addAsset({name});
    }
    // 0.5 s at 48 kHz, 16 bits.
    void makeWave(const std::string& name, const std::vector<std::string>& synth, UInt16 channels)
    {
        // -D turns dithering off, so the same arguments make the same samples each time and a
        // silent wave is all zeros. The caller's arguments follow the length of 0.5 s, and effects
        // such as "vol 0.5" at their end work on the finished sine.
        std::vector<std::string> arguments = {"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c",
                                              std::to_string(channels), mLibrary.getPath(name), "synth", "0.5"};
        arguments.insert(arguments.end(), synth.begin(), synth.end());
        EXPECT_EQ(sRunProgram(arguments), 0);
    }
    // a.wav then b.wav.
    CMediaAssetArray addTwoWaves()
    {
        CMediaAssetArray assets(addWave("a.wav", {"sine", "440"}), false);
        assets.add(addWave("b.wav", {"sine", "660"}));
        return assets;
    }
    // The two waves to play, each slice waiting for a permit of the gate.
    CMediaAssetArray playTwoWavesGated()
    {
        // The gate is closed at first and the player is not started here: the caller calls
        // start(), and no slice plays until it raises mPermits.
        useGate();
        CMediaAssetArray assets = addTwoWaves();
        mPlayer.setMediaAssets(assets);
        return assets;
    }
    bool playToTheEnd()
    {
        return (mPlayer.start() == kNoError) && mStage.pumpUntil([this] { return mListener.hasStopped(); });
    }
    // Until the item's pipeline was set up the count of times, and the pass that started it ran.
    bool pumpUntilSetUp(const std::string& name, size_t count = 1)
    {
        // The count is the total in the log, not how many more to wait for: after one set-up, 2
        // waits for the next one.
        std::string text = "Setting up Process Pipeline(s) for: " + name;
        bool isSetUp = mStage.pumpUntil([&text, count] { return SLogRecorder::countMessages(text) >= count; });
        mStage.pump();
        return isSetUp;
    }
    // What sox reads the file as, 32-bit float interleaved.
    std::vector<Float32> readWithSox(const std::string& name)
    {
        std::string bytes;
        EXPECT_EQ(sRunProgram({"sox", mLibrary.getPath(name), "-t", "f32", "-"}, &bytes), 0);
        // 0.5 s of stereo gives 24000 * 2 * 4 = 192000 bytes, so 48000 samples. 16-bit values fit
        // a Float32 without loss, so tests may compare for equality.
        std::vector<Float32> samples(bytes.size() / 4);
        memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }

    // The device runs at the 48 kHz of the waves that makeWave writes, so no rate conversion
    // stands between file and capture, and samples can be compared one by one.
    Host::CAudioOutput::SNullTestMode mMode = {{48000.0, 'lpcm', 1 | 8 | 32, 4, 1, 4, 2, 32, 0}, nullptr, nullptr,
                                               4 * kFrames};
    SSliceGate mGate;
    // Members are built in this order and destroyed in reverse, so the order matters: the null
    // output is chosen for as long as the player exists, and mStage outlives the listener that
    // reads its clock.
    SEnvironmentScope mEnvironment{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
    JobHarness::SJobStage mStage;
    SPipelineLibrary mLibrary;
    SPlayerListener mListener{mStage.mClock};
    CMediaAssetPlayer mPlayer;
};

// Normalising by the method (1 peak, else RMS) from the source, to the target.
std::unique_ptr<CMediaAssetProcessSettings> sNormalizing(SInt32 method, SInt32 source, Float32 target)
{
    // As the tests use the source, 0 takes the target as it is given (a peak of 0.5 and a target
    // of 1.2 make a factor of 2.4), 1 takes the lowest level among the items and 3 the highest.
    auto settings = std::make_unique<CMediaAssetProcessSettings>();
    settings->mNormalizeEnabled = true;
    settings->mNormalizeSettings.mMethod = method;
    settings->mNormalizeSettings.mSource = source;
    settings->mNormalizeSettings.mTargetLevel = target;
    return settings;
}

// Settings that preview an output of the format, nothing else.
std::unique_ptr<CMediaAssetProcessSettings> sOutputting(const SOutputFormat& format)
{
    auto settings = std::make_unique<CMediaAssetProcessSettings>();
    settings->mFileMediaInfo = *sMakeOutputInfo(format);
    return settings;
}

void sStoreLevels(CMediaAsset* asset, Float32 peak, Float32 rms)
{
    // The values are stored as given and need not match the sound. An item with stored levels is
    // not analysed unless a plugin chain changes it, so a test can choose the numbers for its
    // arithmetic. Only the first file's first track is set.
    CAudioTrackMediaInfo& track = *asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    track.setPeakValue(peak);
    track.setRMSValue(rms);
}

std::vector<Float32> sScaled(const std::vector<Float32>& samples, Float32 factor)
{
    std::vector<Float32> scaled;
    for (Float32 sample : samples)
        scaled.push_back(sample * factor);
    return scaled;
}

std::vector<Float32> sCaptured(size_t count)
{
    // The capture runs on past the item, with the silence that fills the last slices, so it is cut
    // to the count. It is not padded: a short capture stays short, so compare the sizes before
    // indexing.
    std::vector<Float32> capture = Host::CAudioOutput::getNullCapture();
    capture.resize(std::min(capture.size(), count));
    return capture;
}

// Samples that all differ: a ramp from 1/16384 up.
std::vector<Float32> sRamp(size_t count)
{
    // Division by a power of two is exact in Float32, so tests can compare for equality. No sample
    // is 0, so silence cannot pass for sound, and up to 16384 samples stay within 1.0; the tests
    // use at most 9600.
    std::vector<Float32> samples(count);
    for (size_t index = 0; index < count; index++)
        samples[index] = (Float32) (index + 1) / 16384.0f;
    return samples;
}

// A file open in the editor, at 48 kHz, that holds the interleaved samples.
struct SEditedFile {
    SEditedFile(UInt16 channels, std::vector<Float32> samples) : mInfo(nullptr), mSamples(std::move(samples))
    {
        // The track has to be described before the CEditMediaFile is made from mInfo, and the
        // samples go in after that, at frame 0. mSamples keeps the same values for the tests to
        // compare with.
        CAudioTrackMediaInfo* track = mInfo.addAudioTrackMediaInfo();
        track->setChannels(channels);
        track->setSampleRate(48000.0f);
        mFile = std::make_unique<CEditMediaFile>(mInfo);
        EXPECT_EQ(sInsertFrames(*mFile, mSamples, 0), kNoError);
    }

    CFileMediaInfo mInfo;
    std::unique_ptr<CEditMediaFile> mFile;
    std::vector<Float32> mSamples;
};

}

// The two channels carry different tones, so swapped or mixed channels fail as well as changed
// samples. No settings alter the gain, so the comparison is exact, with no tolerance.
TEST(CMediaAssetPlayerThreadsTests, AWaveFilePlaysExactlyWhatSoxReads)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440", "sine", "660"});
    ASSERT_NE(asset, nullptr);
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    ASSERT_TRUE(stage.playToTheEnd());
    std::vector<Float32> expected = stage.readWithSox("in.wav");
    ASSERT_EQ(expected.size(), 2u * kFrames);
    EXPECT_EQ(sCaptured(expected.size()), expected);
    EXPECT_EQ(stage.mListener.mKinds.front(), "Ply5");
    EXPECT_EQ(stage.mListener.mKinds.back(), "Ply2");
}

// A stored peak of 0.5 and a target of 1.2 ask for a factor of 1.2 / 0.5 = 2.4, which takes the
// peak above 1. The alert names both targets: 1.2, which is 20 * log10(1.2) = 1.6 dB, and 1.0,
// which is 0 dB. Answer 2 plays at 1.0 / 0.5 = 2.0, answer 1 at 2.4, and the capture then holds
// samples beyond 1.
TEST(CMediaAssetPlayerThreadsTests, APeakTargetThatClipsOffersTheLargestThatDoesNotAndPlaysAtIt)
{
    for (UInt32 choice : {2u, 1u}) {
        SPlayerStage stage;
        SScriptedInterface interface;
        interface.mClipChoice = choice;
        CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440", "vol", "0.5"});
        ASSERT_NE(asset, nullptr);
        sStoreLevels(asset, 0.5f, 0.35f);
        std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 0, 1.2f);
        stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
        stage.mPlayer.setProcessSettings(settings.get());
        ASSERT_TRUE(stage.playToTheEnd());
        ASSERT_EQ(interface.mAlerts.size(), 1u);
        EXPECT_EQ(interface.mAlerts[0], "normalizeWillClip 1.6dB/120.0% 0.0dB/100.0%");
        std::vector<Float32> expected = stage.readWithSox("in.wav");
        std::vector<Float32> captured = sCaptured(expected.size());
        std::vector<Float32> scaled = sScaled(expected, (choice == 2) ? 2.0f : 2.4f);
        ASSERT_EQ(captured.size(), scaled.size());
        for (size_t index = 0; index < scaled.size(); index++)
            ASSERT_FLOAT_EQ(captured[index], scaled[index]) << index << " choice " << choice;
    }
}

// The RMS has to go from 0.2 to 0.5, a factor of 2.5, but that takes the peak of 0.8 to 2.0. The
// largest factor that fits is 1 / 0.8 = 1.25, which gives an RMS of 0.2 * 1.25 = 0.25: the alert's
// 25%, or -12 dB.
TEST(CMediaAssetPlayerThreadsTests, AnRMSTargetThatClipsOffersTheItemsRatio)
{
    SPlayerStage stage;
    SScriptedInterface interface;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440"});
    sStoreLevels(asset, 0.8f, 0.2f);
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(0, 0, 0.5f);
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.setProcessSettings(settings.get());
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_EQ(interface.mAlerts, (std::vector<std::string>{"normalizeWillClip -6.0dB/50.0% -12.0dB/25.0%"}));
}

// No interface is registered here, so the warnings in the log are the only direct trace of the two
// alerts.
TEST(CMediaAssetPlayerThreadsTests, WithoutAnInterfaceTheAlertsAnswerThemselvesOnTheNextPass)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440", "vol", "0.5"});
    sStoreLevels(asset, 0.5f, 0.35f);
    CMediaAsset* missing = stage.addWave("gone.wav", {"sine", "220"});
    std::filesystem::remove(stage.mLibrary.getPath("gone.wav"));
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 0, 1.2f);
    // The missing item goes first: if it took up even one slice, the samples of in.wav would not
    // stand at the start of the capture.
    CMediaAssetArray assets(missing, false);
    assets.add(asset);
    stage.mPlayer.setMediaAssets(assets);
    stage.mPlayer.setProcessSettings(settings.get());
    SLogRecorder recorder;
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_EQ(SLogRecorder::countWarnings("Cannot find the file gone.wav"), 1u);
    EXPECT_EQ(SLogRecorder::countWarnings("will clip"), 1u);
    // The missing item was skipped; the other played at the largest target that does not clip.
    std::vector<Float32> expected = sScaled(stage.readWithSox("in.wav"), 2.0f);
    std::vector<Float32> captured = sCaptured(expected.size());
    ASSERT_EQ(captured.size(), expected.size());
    for (size_t index = 0; index < expected.size(); index++)
        ASSERT_FLOAT_EQ(captured[index], expected[index]) << index;
}

// Scaling a silent item to a level would divide by its peak of 0, and 0 times infinity is NaN,
// which is why the whole capture is searched for NaN.
TEST(CMediaAssetPlayerThreadsTests, ASilentItemKeepsAFactorOfOne)
{
    SPlayerStage stage;
    CMediaAsset* silent = stage.addWave("silent.wav", {"sine", "440", "vol", "0"});
    CMediaAsset* loud = stage.addWave("half.wav", {"sine", "440", "vol", "0.5"});
    sStoreLevels(silent, 0.0f, 0.0f);
    sStoreLevels(loud, 0.5f, 0.35f);
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 1, 1.0f);
    CMediaAssetArray assets(silent, false);
    assets.add(loud);
    stage.mPlayer.setMediaAssets(assets);
    stage.mPlayer.setProcessSettings(settings.get());
    ASSERT_TRUE(stage.playToTheEnd());
    // The lowest level is the loud item's own (the silent one counts for nothing): it plays as it is, after the
    // silent item's 47 slices and the one that found its end.
    std::vector<Float32> captured = Host::CAudioOutput::getNullCapture();
    std::vector<Float32> expected = stage.readWithSox("half.wav");
    for (Float32 sample : captured)
        ASSERT_FALSE(std::isnan(sample));
    // 47 slices hold the 24000 frames and one more finds the end: 48 slices of 512 stereo frames
    // are 49152 samples before the second item.
    constexpr size_t kSecondItem = 2 * 48 * 512;
    ASSERT_GE(captured.size(), kSecondItem + expected.size());
    for (size_t index = 0; index < kSecondItem; index++)
        ASSERT_EQ(captured[index], 0.0f) << index;
    for (size_t index = 0; index < expected.size(); index++)
        ASSERT_FLOAT_EQ(captured[kSecondItem + index], expected[index]) << index;
}

TEST(CMediaAssetPlayerThreadsTests, AProtectedAssetNeedsAMovieAndCannotBePlayed)
{
    // The file readers identify no video tracks, so a protected codec is what asks for a movie here.
    SPlayerStage stage;
    SScriptedInterface interface;
    CMediaAsset* asset = stage.addWave("protected.wav", {"sine", "440"});
    asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setCodecTypeID('drms');
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_EQ(interface.mAlerts, (std::vector<std::string>{"cantPlayAsset protected.wav "}));
    EXPECT_TRUE(Host::CAudioOutput::getNullCapture().empty());
}

// A looping list has no end, so the test cannot wait for a stop event. It watches the head instead
// and then stops the player itself, which sends no stop event either.
TEST(CMediaAssetPlayerThreadsTests, LoopingAllOfOneItemLoopsInsideItsPipeline)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440"});
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.setLoopMode(CMediaAssetPlayer::kPlayerLoopAll);
    SLogRecorder recorder;
    ASSERT_EQ(stage.mPlayer.start(), kNoError);
    // The head comes back to the start once the file has played through: one pass, and still one pipeline.
    Float32 furthest = 0.0f;
    ASSERT_TRUE(stage.mStage.pumpUntil([&stage, &furthest] {
        Float32 head = stage.mPlayer.getPlaybackHead().getSecondCount();
        // Both conditions are needed: the head is also under 0.3 s at the beginning of the first
        // pass, so it must first have been beyond 0.4 s of the 0.5 s.
        furthest = std::max(furthest, head);
        return (furthest > 0.4f) && (head < 0.3f);
    }));
    stage.mPlayer.stopPlaying();
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: in.wav"), 1u);
    EXPECT_FALSE(stage.mListener.hasStopped());
}

// The file checks have to run again at each start, even for a list that has already played
// through.
TEST(CMediaAssetPlayerThreadsTests, AFileDeletedAfterTheEndOfTheListIsMissedAtTheNextStart)
{
    SPlayerStage stage;
    SScriptedInterface interface;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440"});
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_TRUE(interface.mAlerts.empty());
    std::filesystem::remove(stage.mLibrary.getPath("in.wav"));
    // Without this the stop event of the first play would satisfy playToTheEnd before the second
    // play had done anything.
    stage.mListener.mKinds.clear();
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_EQ(interface.mAlerts, (std::vector<std::string>{"cantFindFile in.wav "}));
}

TEST(CMediaAssetPlayerThreadsTests, MuteAndSoloSilenceChannelsOfTheEditedFile)
{
    // Bit n of a bitmap stands for channel n. When a solo bit is set only soloed channels sound,
    // and mute wins over solo: mute 01 with solo 01 silences both. A mono file with solo 10 is
    // silent, since the solo is on a channel that it does not have.
    struct SCase {
        UInt16 mChannels;
        UInt64 mMute;
        UInt64 mSolo;
        Float32 mLeft;
        Float32 mRight;
    };
    // The gain of each device channel; a mono file feeds both with its one channel.
    const SCase cases[] = {
        {2, 0b00, 0b00, 1, 1}, {2, 0b01, 0b00, 0, 1}, {2, 0b00, 0b01, 1, 0},
        {2, 0b01, 0b01, 0, 0}, {2, 0b10, 0b11, 1, 0}, {1, 0b00, 0b00, 1, 1},
        {1, 0b01, 0b00, 0, 0}, {1, 0b00, 0b10, 0, 0},
    };
    for (const SCase& testCase : cases) {
        SPlayerStage stage;
        SEditedFile edited(testCase.mChannels, sRamp(4800 * testCase.mChannels));
        const std::vector<Float32>& samples = edited.mSamples;
        CAudioDisplaySettings display;
        display.mMuteChannelBitmap = testCase.mMute;
        display.mSoloChannelBitmap = testCase.mSolo;
        stage.mPlayer.setEditMediaFile(edited.mFile.get(), nullptr, &display, nullptr);
        ASSERT_TRUE(stage.playToTheEnd());
        std::vector<Float32> captured = sCaptured(2 * 4800);
        ASSERT_EQ(captured.size(), 2u * 4800);
        for (size_t frame = 0; frame < 4800; frame++) {
            size_t left = frame * testCase.mChannels;
            size_t right = (testCase.mChannels == 1) ? left : left + 1;
            ASSERT_EQ(captured[2 * frame], samples[left] * testCase.mLeft) << frame << " mute " << testCase.mMute
                                                                            << " solo " << testCase.mSolo;
            ASSERT_EQ(captured[(2 * frame) + 1], samples[right] * testCase.mRight) << frame;
        }
    }
}

// Two slices are 1024 frames, so the 48 slices of an item take 24 passes, or 1.2 s on the harness
// clock. At one event in 0.1 s that leaves room for about a dozen progress events an item, well
// above the four asked for.
TEST(CMediaAssetPlayerThreadsTests, ProgressCarriesTheItemNumbersAndTheBoundValuesAtMostEveryTenthOfASecond)
{
    SPlayerStage stage;
    CMediaAssetArray assets = stage.playTwoWavesGated();
    CMediaAsset* first = assets[0];
    CMediaAsset* second = assets[1];
    // Two slices a pass: each item plays over some 24 passes of 0.05 s.
    ASSERT_EQ(stage.mPlayer.start(), kNoError);
    ASSERT_TRUE(stage.mStage.pumpUntil([&stage] {
        // A store, not an addition: permits that were not used do not pile up from pass to pass,
        // which would let the device run ahead.
        stage.mGate.mPermits = 2;
        return stage.mListener.hasStopped();
    }));
    std::vector<SPlayerEvent> progress = stage.mListener.of("Ply1");
    ASSERT_GE(progress.size(), 4u);
    std::set<UInt32> numbers;
    for (size_t index = 0; index < progress.size(); index++) {
        const SPlayerEvent& event = progress[index];
        ASSERT_TRUE((event.mNumber == 1) || (event.mNumber == 2)) << index;
        numbers.insert(event.mNumber);
        EXPECT_EQ(event.mCount, 2u) << index;
        EXPECT_EQ(event.mAsset, (event.mNumber == 1) ? first : second) << index;
        EXPECT_EQ(event.mName, (event.mNumber == 1) ? "a.wav" : "b.wav") << index;
        EXPECT_EQ(event.mStatus, "") << index;
        EXPECT_FLOAT_EQ(event.mLength, 0.5) << index;
        EXPECT_GE(event.mHead, 0.0) << index;
        EXPECT_LE(event.mHead, 0.5) << index;
        if (index == 0)
            continue;
        // The clock moves in steps of 0.05 s, so the 1e-6 below only allows for rounding in their
        // sum.
        const SPlayerEvent& previous = progress[index - 1];
        // The harness clock, not the machine's: a pass is 0.05 s.
        EXPECT_GT(event.mTime - previous.mTime, 0.1 - 1e-6) << index;
        EXPECT_GE(event.mNumber, previous.mNumber) << index;
        // The head is compared only within an item, since it goes back to the start with the next
        // one.
        if (event.mNumber == previous.mNumber) {
            EXPECT_GE(event.mHead, previous.mHead) << index;
        }
    }
    EXPECT_EQ(numbers, (std::set<UInt32>{1, 2}));
}

// The gate stays closed, so a.wav cannot end by itself and each change comes from the action. Next
// goes to b.wav; previous wraps to b.wav only when the whole list loops, and without a loop it
// ends the play. With the current item looping, both set up a.wav again. A stop sets nothing up
// and sends no stop event.
TEST(CMediaAssetPlayerThreadsTests, NextPreviousAndStopMoveThroughTheItemsByTheLoopMode)
{
    enum EAction { kNext, kPrevious, kStop };
    struct SCase {
        UInt32 mLoopMode;
        EAction mAction;
        // The item set up after the action ("" for none) and the count of its set-ups by then.
        std::string mSetUp;
        size_t mSetUpCount;
        bool mStops;
    };
    const SCase cases[] = {
        {CMediaAssetPlayer::kPlayerLoopNone, kNext, "b.wav", 1, false},
        {CMediaAssetPlayer::kPlayerLoopCurrent, kNext, "a.wav", 2, false},
        {CMediaAssetPlayer::kPlayerLoopNone, kPrevious, "", 0, true},
        {CMediaAssetPlayer::kPlayerLoopAll, kPrevious, "b.wav", 1, false},
        {CMediaAssetPlayer::kPlayerLoopCurrent, kPrevious, "a.wav", 2, false},
        {CMediaAssetPlayer::kPlayerLoopNone, kStop, "", 0, false},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << testCase.mLoopMode << " action " << testCase.mAction);
        SPlayerStage stage;
        CMediaAssetArray assets = stage.playTwoWavesGated();
        CMediaAsset* first = assets[0];
        CMediaAsset* second = assets[1];
        stage.mPlayer.setLoopMode(testCase.mLoopMode);
        ASSERT_EQ(stage.mPlayer.start(), kNoError);
        ASSERT_TRUE(stage.pumpUntilSetUp("a.wav"));
        // Drops the events of the start, so that the one Ply5 and the Ply2 counted below come from
        // the action.
        stage.mListener.mEvents.clear();
        if (testCase.mAction == kNext)
            stage.mPlayer.playNextItem();
        else if (testCase.mAction == kPrevious)
            stage.mPlayer.playPreviousItem();
        else
            stage.mPlayer.stopPlaying();
        if (!testCase.mSetUp.empty()) {
            ASSERT_TRUE(stage.pumpUntilSetUp(testCase.mSetUp, testCase.mSetUpCount));
        }
        // Ten more passes give a second change or a late stop event the time to show up.
        for (int pass = 0; pass < 10; pass++)
            stage.mStage.pump();
        std::vector<SPlayerEvent> changes = stage.mListener.of("Ply5");
        ASSERT_EQ(changes.size(), 1u);
        // An empty mSetUp also leads to the first item, as the player rests there after a stop.
        CMediaAsset* expected = (testCase.mSetUp == "b.wav") ? second : first;
        EXPECT_EQ(changes[0].mAsset, expected);
        EXPECT_EQ(stage.mListener.of("Ply2").size(), testCase.mStops ? 1u : 0u);
        EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: a.wav"),
                  (testCase.mSetUp == "a.wav") ? 2u : 1u);
    }
}

// After the stop, the second start must not go on with b.wav, where the player was: a.wav is set
// up a second time while the count of b.wav stays at 1. It goes to 2 only when the play has moved
// on from a.wav.
TEST(CMediaAssetPlayerThreadsTests, StopRestsOnTheFirstItemAndTheNextStartPlaysIt)
{
    SPlayerStage stage;
    CMediaAssetArray assets = stage.playTwoWavesGated();
    CMediaAsset* first = assets[0];
    ASSERT_EQ(stage.mPlayer.start(), kNoError);
    ASSERT_TRUE(stage.pumpUntilSetUp("a.wav"));
    stage.mPlayer.playNextItem();
    ASSERT_TRUE(stage.pumpUntilSetUp("b.wav"));
    stage.mListener.mEvents.clear();
    stage.mPlayer.stopPlaying();
    for (int pass = 0; pass < 10; pass++)
        stage.mStage.pump();
    // Resting: nothing set up, and the first asset shown.
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: a.wav"), 1u);
    std::vector<SPlayerEvent> changes = stage.mListener.of("Ply5");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mAsset, first);
    EXPECT_TRUE(stage.mListener.of("Ply2").empty());
    ASSERT_EQ(stage.mPlayer.start(), kNoError);
    ASSERT_TRUE(stage.pumpUntilSetUp("a.wav", 2));
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: b.wav"), 1u);
    // The whole of the first item, then the second.
    stage.mGate.mPermits = 1000000;
    // The two items need 2 * 48 = 96 slices, so the permits given above are as good as an open
    // gate.
    ASSERT_TRUE(stage.mStage.pumpUntil([&stage] { return stage.mListener.hasStopped(); }));
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: b.wav"), 2u);
}

namespace {

// Interleaved samples from the frame on.
std::vector<Float32> sFromFrame(const std::vector<Float32>& samples, size_t frame, UInt32 channels = 2)
{
    // The frame is multiplied by the channels: frame 12000 of a stereo wave is sample 24000. It
    // must not lie beyond the end of the samples.
    return std::vector<Float32>(samples.begin() + (std::ptrdiff_t) (frame * channels), samples.end());
}

}

TEST(CMediaAssetPlayerThreadsTests, AStopAtAnyPassOfTheStartRestsAndTheNextStartPlays)
{
    // Each early pass in turn: the file checks, the pass after them, the set-up.
    for (int passes = 0; passes < 6; passes++) {
        SCOPED_TRACE(passes);
        SLogRecorder::clear();
        SPlayerStage stage;
        stage.playTwoWavesGated();
        ASSERT_EQ(stage.mPlayer.start(), kNoError);
        for (int pass = 0; pass < passes; pass++)
            stage.mStage.pump();
        stage.mPlayer.stopPlaying();
        for (int pass = 0; pass < 10; pass++)
            stage.mStage.pump();
        // This is 0 or 1, as the stop may have come before or after the first set-up. The second
        // start has to add one in both cases.
        size_t setUps = SLogRecorder::countMessages("Setting up Process Pipeline(s) for: a.wav");
        ASSERT_EQ(stage.mPlayer.start(), kNoError);
        EXPECT_TRUE(stage.pumpUntilSetUp("a.wav", setUps + 1));
    }
}

TEST(CMediaAssetPlayerThreadsTests, AHeadMoveBeforeTheStartPlaysFromTheNewTime)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440", "sine", "660"});
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.startPlaybackHeadMove();
    // With false the head moves in silence, so the capture begins with what the start plays: 0.25
    // s is frame 12000.
    stage.mPlayer.setPlaybackHead(CTimeInfo(0.25f), false);
    stage.mPlayer.finishPlaybackHeadMove();
    EXPECT_FLOAT_EQ(stage.mPlayer.getPlaybackHead().getSecondCount(), 0.25f);
    ASSERT_TRUE(stage.playToTheEnd());
    // One pipeline: the start goes on with the one the move set up, from the frame it moved to.
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: in.wav"), 1u);
    std::vector<Float32> expected = sFromFrame(stage.readWithSox("in.wav"), 12000);
    EXPECT_EQ(sCaptured(expected.size()), expected);
}

TEST(CMediaAssetPlayerThreadsTests, AScrubBeforeTheStartPlaysSnippetsAndTheStartGoesOnFromTheLastOne)
{
    // Sweeps: no stretch of the file repeats another.
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "300-3000", "sine", "500-5000"});
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.startPlaybackHeadMove();
    // With true a snippet of 0.1 s plays at each time. The last one begins at 0.3 s, frame 14400,
    // and ends at 0.4 s, frame 19200, which is where the start has to go on.
    for (Float32 seconds : {0.1f, 0.3f})
        stage.mPlayer.setPlaybackHead(CTimeInfo(seconds), true);
    stage.mPlayer.finishPlaybackHeadMove();
    EXPECT_FLOAT_EQ(stage.mPlayer.getPlaybackHead().getSecondCount(), 0.3f);
    ASSERT_TRUE(stage.playToTheEnd());
    // The last snippet's 0.1 s goes on, seamlessly, to the end of the file.
    std::vector<Float32> expected = sFromFrame(stage.readWithSox("in.wav"), 19200);
    std::vector<Float32> captured = Host::CAudioOutput::getNullCapture();
    // Searched for rather than compared from the beginning, because the capture holds sound of the
    // snippets first. As the sweeps do not repeat, a match can only be the right part of the file.
    EXPECT_NE(std::search(captured.begin(), captured.end(), expected.begin(), expected.end()), captured.end());
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: in.wav"), 1u);
}

namespace {

// Every name in the program's temporary folder, hidden ones too, and in the folders under it.
std::set<std::string> sTemporaryNames()
{
    std::set<std::string> names;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(JobHarness::sText(CFolderX::getTemporaryFolder()->getPath())))
        names.insert(entry.path().string());
    return names;
}

}

TEST(CMediaAssetPlayerThreadsTests, NothingIsLeftInTheTemporaryFolderAfterPlayStopAndDestroy)
{
    // Without settings, and with an output whose writer tells the format it takes.
    for (bool withOutput : {false, true}) {
        SCOPED_TRACE(withOutput);
        SPlayerStage stage;
        CMediaAssetArray assets = stage.addTwoWaves();
        std::unique_ptr<CMediaAssetProcessSettings> settings = sOutputting({'WAVE', 'NONE', 24, 2, 44100.0f});
        // Taken after the waves were made, so files that the stage itself put there do not count
        // as left over.
        std::set<std::string> before = sTemporaryNames();
        {
            // A player of its own, not the stage's, so that the end of the block destroys it in
            // the middle of a play.
            CMediaAssetPlayer player;
            SMediaAssetPlayerUIInfo info = {nullptr, nullptr, nullptr, 0.0};
            player.setUIInfo(info, &stage.mListener);
            player.setMediaAssets(assets);
            // The player gets a plain pointer, so the settings are declared outside the block and
            // outlive it.
            player.setProcessSettings(withOutput ? settings.get() : nullptr);
            ASSERT_EQ(player.start(), kNoError);
            ASSERT_TRUE(stage.mStage.pumpUntil([&stage] { return stage.mListener.hasStopped(); }));
            EXPECT_EQ(sTemporaryNames(), before);
            ASSERT_EQ(player.start(), kNoError);
            ASSERT_TRUE(stage.pumpUntilSetUp("a.wav", 2));
            player.stopPlaying();
            EXPECT_EQ(sTemporaryNames(), before);
            ASSERT_EQ(player.start(), kNoError);
            ASSERT_TRUE(stage.pumpUntilSetUp("a.wav", 3));
        }
        EXPECT_EQ(sTemporaryNames(), before);
        // Two for the first play, a.wav and b.wav, then one for each of the two later starts,
        // which are cut short at a.wav: 2 + 1 + 1 = 4.
        EXPECT_EQ(SLogRecorder::countMessages("Media Asset Player - Process Pipeline(s):"), 4u);
    }
}

// The known item has the higher peak, 0.5, so it keeps a factor of 1 and is compared exactly. The
// quiet one, with a peak of about 0.2, gets about 0.5 / 0.2 = 2.5.
TEST(CMediaAssetPlayerThreadsTests, ItemsWithoutStoredLevelsAreAnalysedAndPlayNormalised)
{
    SPlayerStage stage;
    CMediaAsset* known = stage.addWave("known.wav", {"sine", "440", "vol", "0.5"});
    CMediaAsset* measured = stage.addWave("quiet.wav", {"sine", "440", "vol", "0.2"});
    sStoreLevels(known, 0.5f, 0.35f);
    std::vector<Float32> quiet = stage.readWithSox("quiet.wav");
    Float32 peak = 0.0f;
    for (Float32 sample : quiet)
        peak = std::max(peak, std::fabs(sample));
    // Peaks, from the loudest item: the quiet one comes up to the known one's 0.5.
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 3, 1.0f);
    CMediaAssetArray assets(known, false);
    assets.add(measured);
    stage.mPlayer.setMediaAssets(assets);
    stage.mPlayer.setProcessSettings(settings.get());
    ASSERT_TRUE(stage.playToTheEnd());

    // Only the item without levels was analysed, and its levels are stored now.
    EXPECT_EQ(SLogRecorder::countMessages("Asset Analysis Chain:"), 1u);
    EXPECT_FLOAT_EQ(measured->getAudioPeakValue(0), peak);
    EXPECT_GT(measured->getAudioRMSValue(0), 0.0f);
    std::vector<SPlayerEvent> analysing;
    for (const SPlayerEvent& event : stage.mListener.of("Ply1"))
        if (event.mStatus == "Analyzing...")
            analysing.push_back(event);
    ASSERT_FALSE(analysing.empty());
    for (const SPlayerEvent& event : analysing) {
        // Number and count are those of the items to analyse, of which there is one, not of the
        // two in the list.
        EXPECT_EQ(event.mNumber, 1u);
        EXPECT_EQ(event.mCount, 1u);
        EXPECT_FLOAT_EQ(event.mTotal, 0.5);
        EXPECT_FLOAT_EQ(event.mLength, 0.5);
        EXPECT_LE(event.mAnalysed, 0.5);
    }
    // Each item fills 48 slices: 47, the last part silence, and the one that found its end.
    constexpr size_t kSecondItem = 2 * 48 * 512;
    std::vector<Float32> captured = Host::CAudioOutput::getNullCapture();
    std::vector<Float32> loud = stage.readWithSox("known.wav");
    std::vector<Float32> louder = sScaled(quiet, 0.5f / peak);
    ASSERT_GE(captured.size(), kSecondItem + louder.size());
    for (size_t index = 0; index < loud.size(); index++)
        ASSERT_EQ(captured[index], loud[index]) << index;
    for (size_t index = 0; index < louder.size(); index++)
        ASSERT_FLOAT_EQ(captured[kSecondItem + index], louder[index]) << index;
}

// The stored 0.9 and 0.6 are not the levels of this wave, which are about 0.5 and 0.35. If the
// analysis wrote its result back to the track, the checks at the end would see the difference.
TEST(CMediaAssetPlayerThreadsTests, APluginChainHasEveryItemAnalysedAndItsLevelsLeftAsStored)
{
    // The chain changes what is heard, so the stored levels of the source say nothing of it.
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("known.wav", {"sine", "440", "vol", "0.5"});
    sStoreLevels(asset, 0.9f, 0.6f);
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 0, 1.0f);
    settings->mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CQFGainAudioPluginSettings()));
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.setProcessSettings(settings.get());
    ASSERT_TRUE(stage.playToTheEnd());

    EXPECT_EQ(SLogRecorder::countMessages("Asset Analysis Chain:"), 1u);
    const CAudioTrackMediaInfo& track = *asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track.getPeakValue(), 0.9f);
    EXPECT_EQ(track.getRMSValue(), 0.6f);
}

namespace {

// Plays a stereo WAVE of two sines through settings that preview an output of the format: what sox reads from the
// file, and as many samples of what played.
void sPlayWithOutput(const SOutputFormat& format, std::vector<Float32>& source, std::vector<Float32>& captured)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440", "sine", "660"});
    std::unique_ptr<CMediaAssetProcessSettings> settings = sOutputting(format);
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.setProcessSettings(settings.get());
    ASSERT_TRUE(stage.playToTheEnd());
    source = stage.readWithSox("in.wav");
    captured = sCaptured(source.size());
}

}

TEST(CMediaAssetPlayerThreadsTests, AnOutputFormatIsHeardAsTheFileWouldHoldIt)
{
    // 8 bits: every sample played is one of the 256 levels of the file.
    std::vector<Float32> expected, captured;
    sPlayWithOutput({'WAVE', 'NONE', 8, 2, 48000.0f}, expected, captured);
    ASSERT_EQ(captured.size(), expected.size());
    size_t different = 0;
    for (size_t index = 0; index < captured.size(); index++) {
        // A level of the 8-bit file is n / 128 with n whole, so this product has to be a whole
        // number. A source sample of 0.3 is 38.4 steps and may come out as 38 or 39, each less
        // than one step away.
        Float32 level = captured[index] * 128.0f;
        ASSERT_EQ(level, std::round(level)) << index;
        ASSERT_NEAR(captured[index], expected[index], 1.0f / 128.0f) << index;
        different += (captured[index] != expected[index]) ? 1 : 0;
    }
    // Shows that the conversion took place: few 16-bit samples of a sine fall on one of the 256
    // levels.
    EXPECT_GT(different, captured.size() / 2);
}

// The channels hold different tones, so their mean is not simply one of them. The mean of two
// 16-bit samples can fall half a step between two values, so the tolerance is one step of 1 /
// 32768 and a little for Float32 rounding.
TEST(CMediaAssetPlayerThreadsTests, AMonoOutputMixesAStereoAssetDownAndPlaysItOnBothChannels)
{
    std::vector<Float32> source, captured;
    sPlayWithOutput({'WAVE', 'NONE', 16, 1, 48000.0f}, source, captured);
    ASSERT_EQ(captured.size(), source.size());
    for (size_t frame = 0; frame < kFrames; frame++) {
        ASSERT_EQ(captured[2 * frame], captured[(2 * frame) + 1]) << frame;
        // The mean, at the 16 bits of the file.
        ASSERT_NEAR(captured[2 * frame], (source[2 * frame] + source[(2 * frame) + 1]) / 2.0f, 1.01f / 32768.0f)
                << frame;
    }
}

TEST(CMediaAssetPlayerThreadsTests, TheEditedFilePlaysWithItsFades)
{
    SPlayerStage stage;
    // 0.2 s of a constant 0.5, so every change in the capture is the work of a fade.
    SEditedFile edited(2, std::vector<Float32>(2 * 9600, 0.5f));
    const std::vector<Float32>& samples = edited.mSamples;
    CMediaFileMetadata metadata;
    // In over the first 0.05 s on both channels; out over the last 0.05 s on the right one.
    for (auto [type, start, bitmap] : {std::tuple{CFade::kTypeLinearIn, 0ULL, 3ULL},
                                       std::tuple{CFade::kTypeLogarithmic1Out, 7200ULL, 2ULL}}) {
        auto* fade = new CFade;
        fade->mType = type;
        fade->mStartTime = CMPUSupport::makeSamples(start, 48000.0f);
        fade->mDuration = CMPUSupport::makeSamples(2400, 48000.0f);
        // A bit for each channel: 3 has the bits of both set, 2 only that of the right one.
        fade->mChannelBitmap = bitmap;
        fade->mChannelCount = 2;
        metadata.getEditableFades().add(fade);
    }
    stage.mPlayer.setEditMediaFile(edited.mFile.get(), nullptr, nullptr, &metadata);
    ASSERT_TRUE(stage.playToTheEnd());
    // Each channel by the fades of its bit.
    std::vector<Float32> expected = samples;
    for (UInt32 channel = 0; channel < 2; channel++) {
        // The expected values come from CFade itself, applied to one channel at a time. So the
        // test checks which channels and frames the player gives to each fade, not the shape of
        // the curves.
        std::vector<Float32> mono(9600, 0.5f);
        for (const CFade* fade : metadata.getFades())
            if ((fade->mChannelBitmap & (1ULL << channel)) != 0)
                fade->applyToSamples(mono.data(), 9600, 0, 1);
        for (size_t frame = 0; frame < 9600; frame++)
            expected[(2 * frame) + channel] = mono[frame];
    }
    // If the fades changed nothing, the comparison below would pass for a player that leaves them
    // out.
    ASSERT_NE(expected, samples);
    std::vector<Float32> captured = sCaptured(expected.size());
    ASSERT_EQ(captured.size(), expected.size());
    for (size_t index = 0; index < expected.size(); index++)
        ASSERT_FLOAT_EQ(captured[index], expected[index]) << index;
}

// Runs with and without an interface because the view and the error depend on a window, while the
// sound and the movie's unit have to be there in both cases.
TEST(CMediaAssetPlayerThreadsTests, TheEditedFilesMovieGetsAUnitAndTheViewButNoPictureWhileTheSoundPlays)
{
    for (bool withInterface : {false, true}) {
        SCOPED_TRACE(withInterface);
        SPlayerStage stage;
        std::unique_ptr<SScriptedInterface> interface(withInterface ? new SScriptedInterface : nullptr);
        SEditedFile edited(2, sRamp(2 * 4800));
        const std::vector<Float32>& samples = edited.mSamples;
        CQuickTimeMovie movie;
        stage.mPlayer.setEditMediaFile(edited.mFile.get(), &movie, nullptr, nullptr);
        ASSERT_TRUE(stage.playToTheEnd());
        EXPECT_EQ(SLogRecorder::countMessages("Quicktime Movie Player Output Unit"), 1u);
        EXPECT_EQ(sCaptured(samples.size()), samples);
        // The view shows the movie while it plays and hides after; only a window says why there is no picture.
        EXPECT_EQ(SLogRecorder::countErrors("Video playback unavailable in this version of the application."),
                  withInterface ? 1u : 0u);
        if (withInterface) {
            EXPECT_EQ(interface->mMovieViews, (std::vector<void*>{&movie, nullptr}));
        }
    }
}

TEST(CMediaAssetPlayerThreadsTests, AnOutputTypeWithoutAWriterIsABrokenPrecondition)
{
    // The whole stage is built inside the lambda, so it belongs to the call that is expected to
    // end fatally. The result of playToTheEnd is dropped because that call is not expected to
    // return.
    auto play = [] {
        SPlayerStage stage;
        CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440"});
        std::unique_ptr<CMediaAssetProcessSettings> settings = sOutputting({'none', 'NONE', 16, 2, 48000.0f});
        stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
        stage.mPlayer.setProcessSettings(settings.get());
        stage.playToTheEnd();
    };
    EXPECT_FATAL_IN(play(), "sGetWriterFormat");
}

TEST(CMediaAssetPlayerThreadsTests, APlaybackRangePlaysThatPartOfTheItem)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "300-3000", "sine", "500-5000"});
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    // The second time is a length, not an end: 0.1 s and 0.2 s play frames 4800 to 14400, which is
    // 0.1 s to 0.3 s.
    stage.mPlayer.setPlaybackRange(CTimeInfo(0.1f), CTimeInfo(0.2f), false);
    ASSERT_TRUE(stage.playToTheEnd());
    std::vector<Float32> source = stage.readWithSox("in.wav");
    std::vector<Float32> expected(source.begin() + (2 * 4800), source.begin() + (2 * 14400));
    std::vector<Float32> captured = Host::CAudioOutput::getNullCapture();
    EXPECT_EQ(sCaptured(expected.size()), expected);
    // Then only the slice that found the end.
    for (size_t index = expected.size(); index < captured.size(); index++)
        ASSERT_EQ(captured[index], 0.0f) << index;
}

// The names are joined with a comma and a space, in the order in which addAsset got the files.
TEST(CMediaAssetPlayerThreadsTests, AnAssetOfThreeFilesIsNamedByItsThreeNames)
{
    SPlayerStage stage;
    for (const char* name : {"t.L.wav", "t.C.wav", "t.R.wav"})
        stage.makeWave(name, {"sine", "440"}, 1);
    CMediaAsset* asset = stage.mLibrary.addAsset({"t.L.wav", "t.C.wav", "t.R.wav"});
    ASSERT_NE(asset, nullptr);
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    ASSERT_TRUE(stage.playToTheEnd());
    std::vector<SPlayerEvent> progress = stage.mListener.of("Ply1");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().mName, "t.L.wav, t.C.wav, t.R.wav");
}

TEST(CMediaAssetPlayerThreadsTests, AnAnalysedSplitAssetStoresEachChannelsLevelsInItsFile)
{
    // L at a constant 0.5, R silent; the name is the files' names.
    SPlayerStage stage;
    // A sine of 0 Hz is silence, and dcshift lifts it to a constant 0.5, whose peak and RMS are
    // the same. That lets one level serve for both checks below.
    stage.makeWave("s.L.wav", {"sine", "0", "dcshift", "0.5"}, 1);
    stage.makeWave("s.R.wav", {"sine", "440", "vol", "0"}, 1);
    CMediaAsset* asset = stage.mLibrary.addAsset({"s.L.wav", "s.R.wav"});
    ASSERT_NE(asset, nullptr);
    // Going from a peak of 0.5 to a target of 1.0 takes a factor of 2 and does not clip, so no
    // alert comes up.
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 0, 1.0f);
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    stage.mPlayer.setProcessSettings(settings.get());
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_EQ(SLogRecorder::countMessages("Asset Analysis Chain:"), 1u);
    for (auto [file, level] : {std::pair{0u, 0.5f}, std::pair{1u, 0.0f}}) {
        const CAudioTrackMediaInfo& track = *asset->getFileMediaInfoAtIndex(file)->getAudioTrackMediaInfoAtIndex(0);
        EXPECT_NEAR(track.getPeakValue(), level, 1e-4f) << file;
        EXPECT_NEAR(track.getRMSValue(), level, 1e-4f) << file;
    }
    std::vector<SPlayerEvent> progress = stage.mListener.of("Ply1");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().mName, "s.L.wav, s.R.wav");
}

namespace {

// A press of the space bar as the playback controls give it: the slider and the volume are brought up to date
// (head, item length, gain, loop mode), then the player starts or pauses.
void sPressPlayPause(CMediaAssetPlayer& player, bool starts)
{
    // The values are not used; the calls are made because the controls make them, and so they too
    // reach the player at any pass of a start.
    player.getPlaybackHead();
    player.getCurrentItemDuration();
    player.applyGain();
    player.setLoopMode(CMediaAssetPlayer::kPlayerLoopNone);
    if (starts)
        EXPECT_EQ(player.start(), kNoError);
    else
        player.pause();
}

}

// Two lists, three scenes and four gaps make 24 runs, each on a new stage. With a gap of 0 the
// nine presses reach the player without a pass of the loop between them.
TEST(CMediaAssetPlayerThreadsTests, PlayAndPauseInQuickSuccessionAtAnyPassPlayTheListToItsEnd)
{
    enum EScene { kFirstStart, kAfterTheEnd, kAssetsChange };
    // One item and two: lists whose item storage holds no more than the items.
    for (bool twoItems : {false, true}) {
        for (EScene scene : {kFirstStart, kAfterTheEnd, kAssetsChange}) {
            // The passes between two presses: every early pass of the start is hit by some press.
            for (int passes = 0; passes < 4; passes++) {
                SCOPED_TRACE(testing::Message() << "items " << (twoItems ? 2 : 1) << " scene " << scene
                                                << " passes " << passes);
                SLogRecorder::clear();
                SPlayerStage stage;
                CMediaAssetArray assets = stage.addTwoWaves();
                if (!twoItems)
                    assets.removeAtIndex(1);
                CMediaAssetArray other(stage.addWave("c.wav", {"sine", "880"}), false);
                stage.mPlayer.setMediaAssets(assets);
                if (scene == kAfterTheEnd) {
                    ASSERT_TRUE(stage.playToTheEnd());
                    stage.mListener.mKinds.clear();
                }
                // An odd count: the last press starts.
                for (int press = 0; press < 9; press++) {
                    // The list changes under a paused player; the controls are then ready to start.
                    if ((scene == kAssetsChange) && (press == 4))
                        stage.mPlayer.setMediaAssets(other);
                    // Presses 0, 2, 4, 6 and 8 start and the odd ones pause. The list changes just
                    // before press 4, after a pause, so that press is the first to start the new
                    // list.
                    sPressPlayPause(stage.mPlayer, (press % 2) == 0);
                    for (int pass = 0; pass < passes; pass++)
                        stage.mStage.pump();
                }
                ASSERT_TRUE(stage.mStage.pumpUntil([&stage] { return stage.mListener.hasStopped(); }));
                const char* last = (scene == kAssetsChange) ? "c.wav" : twoItems ? "b.wav" : "a.wav";
                EXPECT_GE(SLogRecorder::countMessages(std::string("Setting up Process Pipeline(s) for: ") + last), 1u);
                std::vector<SPlayerEvent> changes = stage.mListener.of("Ply5");
                ASSERT_FALSE(changes.empty());
                // At the end the player goes back to the first asset, so the last change names
                // a.wav even when b.wav was the last to play.
                EXPECT_EQ(changes.back().mAsset, (scene == kAssetsChange) ? other[0] : assets[0]);
            }
        }
    }
}

TEST(CMediaAssetPlayerThreadsTests, AnAnswerThatComesAfterTheListChangedIsDropped)
{
    enum EAnswer { kContinue, kSkip, kLargestTarget, kTarget, kStop };
    // Each answer is tried on the alert of a missing file, also those that belong to the clipping
    // alert: a late answer has to be dropped whatever it is.
    for (EAnswer answer : {kContinue, kSkip, kLargestTarget, kTarget, kStop}) {
        SCOPED_TRACE(answer);
        SLogRecorder::clear();
        SPlayerStage stage;
        SScriptedInterface interface;
        interface.mAnswersAtOnce = false;
        CMediaAsset* missing = stage.addWave("gone.wav", {"sine", "220"});
        std::filesystem::remove(stage.mLibrary.getPath("gone.wav"));
        stage.mPlayer.setMediaAssets(CMediaAssetArray(missing, false));
        ASSERT_EQ(stage.mPlayer.start(), kNoError);
        ASSERT_TRUE(stage.mStage.pumpUntil([&interface] { return !interface.mAlerts.empty(); }));
        // The alert is still open when the list changes; its answer comes after.
        CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440"});
        stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
        if (answer == kContinue)
            stage.mPlayer.continueAfterMissingFile();
        else if (answer == kSkip)
            stage.mPlayer.skipCurrentItem();
        else
            stage.mPlayer.answerNormalizeWillClip((answer == kLargestTarget) ? 2 : (answer == kTarget) ? 1 : 0);
        for (int pass = 0; pass < 10; pass++)
            stage.mStage.pump();
        // Nothing went on: no set-up, no stop, until the next start plays the new list.
        EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for:"), 0u);
        EXPECT_FALSE(stage.mListener.hasStopped());
        ASSERT_TRUE(stage.playToTheEnd());
        // The dropped answer must leave nothing behind that would make the new item start twice or
        // be skipped.
        EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: in.wav"), 1u);
    }
}
