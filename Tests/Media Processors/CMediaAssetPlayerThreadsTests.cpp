#include "CMediaAssetPlayer.h"

#include "CAudioDisplaySettings.h"
#include "CAudioOutput.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "MediaAssetPlayerUI.h"
#include "SEnvironmentScope.h"
#include "SJobHarness.h"
#include "SLogRecorder.h"
#include "SPipelineFixtures.h"
#include "../Media Files/SEditMediaFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kFrames = 24000;

// The kinds that reached the player's handler, in order.
class SPlayerListener : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        UInt32 kind = event.getKind();
        if ((kind == CMediaAssetPlayer::kProgressKind) && !mKinds.empty() && (mKinds.back() == "Ply1"))
            return kNoError;
        mKinds.push_back(std::string{(char) (kind >> 24), (char) (kind >> 16), (char) (kind >> 8), (char) kind});
        return kNoError;
    }
    bool hasStopped() const { return std::find(mKinds.begin(), mKinds.end(), "Ply2") != mKinds.end(); }

    std::vector<std::string> mKinds;
};

// An interface that records the alerts and answers each at once as scripted.
class SScriptedInterface : public CMediaAssetPlayerUIInterface {
public:
    SScriptedInterface() { MediaAssetPlayerUI::setInterface(this); }
    ~SScriptedInterface() override { MediaAssetPlayerUI::setInterface(nullptr); }

    void retainObjects(const SMediaAssetPlayerUIInfo& info) override {}
    void releaseObjects(const SMediaAssetPlayerUIInfo& info) override {}
    void showSheet(const SMediaAssetPlayerUIInfo& info) override {}
    void hideSheet(const SMediaAssetPlayerUIInfo& info) override {}
    void showMovieView(const SMediaAssetPlayerUIInfo& info, void* movie) override {}
    void showAlert(const SMediaAssetPlayerUIInfo& info, CMediaAssetPlayer& player,
                   const SMediaAssetPlayerPrompt& prompt) override
    {
        mAlerts.push_back(std::string(prompt.mKey.getCString().getBytes()) + " " +
                          prompt.mValue1.getCString().getBytes() + " " + prompt.mValue2.getCString().getBytes());
        if (prompt.mKey == CString("normalizeWillClip"))
            player.answerNormalizeWillClip(mClipChoice);
        else if (prompt.mKey == CString("cantFindFile"))
            player.continueAfterMissingFile();
        else
            player.skipCurrentItem();
    }

    UInt32 mClipChoice = 2;
    std::vector<std::string> mAlerts;
};

// A player on the null device in its test mode, a library (which owns the assets made in it) of WAVE files made
// by sox, and the main loop.
struct SPlayerStage {
    SPlayerStage()
    {
        Host::SAudioStreamBasicDescription format = {48000.0, 'lpcm', 1 | 8 | 32, 4, 1, 4, 2, 32, 0};
        Host::CAudioOutput::SNullTestMode mode = {format, nullptr, nullptr, 4 * kFrames};
        Host::CAudioOutput::setNullTestMode(&mode);
        SMediaAssetPlayerUIInfo info = {nullptr, nullptr, nullptr, 0.0};
        mPlayer.setUIInfo(info, &mListener);
    }
    ~SPlayerStage() { Host::CAudioOutput::setNullTestMode(nullptr); }

    CMediaAsset* addWave(const std::string& name, const std::vector<std::string>& synth)
    {
        std::vector<std::string> arguments = {"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2",
                                              mLibrary.getPath(name), "synth", "0.5"};
        arguments.insert(arguments.end(), synth.begin(), synth.end());
        EXPECT_EQ(sRunProgram(arguments), 0);
        return mLibrary.addAsset({name});
    }
    bool playToTheEnd()
    {
        return (mPlayer.start() == kNoError) && mStage.pumpUntil([this] { return mListener.hasStopped(); });
    }
    // What sox reads the file as, 32-bit float interleaved.
    std::vector<Float32> readWithSox(const std::string& name)
    {
        std::string bytes;
        EXPECT_EQ(sRunProgram({"sox", mLibrary.getPath(name), "-t", "f32", "-"}, &bytes), 0);
        std::vector<Float32> samples(bytes.size() / 4);
        memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }

    SEnvironmentScope mEnvironment{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
    JobHarness::SJobStage mStage;
    SPipelineLibrary mLibrary;
    SPlayerListener mListener;
    CMediaAssetPlayer mPlayer;
};

// Normalising by the method (1 peak, else RMS) from the source, to the target.
std::unique_ptr<CMediaAssetProcessSettings> sNormalizing(SInt32 method, SInt32 source, Float32 target)
{
    auto settings = std::make_unique<CMediaAssetProcessSettings>();
    settings->mNormalizeEnabled = true;
    settings->mNormalizeSettings.mMethod = method;
    settings->mNormalizeSettings.mSource = source;
    settings->mNormalizeSettings.mTargetLevel = target;
    return settings;
}

void sStoreLevels(CMediaAsset* asset, Float32 peak, Float32 rms)
{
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
    std::vector<Float32> capture = Host::CAudioOutput::getNullCapture();
    capture.resize(std::min(capture.size(), count));
    return capture;
}

}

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

TEST(CMediaAssetPlayerThreadsTests, WithoutAnInterfaceTheAlertsAnswerThemselvesOnTheNextPass)
{
    SPlayerStage stage;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440", "vol", "0.5"});
    sStoreLevels(asset, 0.5f, 0.35f);
    CMediaAsset* missing = stage.addWave("gone.wav", {"sine", "220"});
    std::filesystem::remove(stage.mLibrary.getPath("gone.wav"));
    std::unique_ptr<CMediaAssetProcessSettings> settings = sNormalizing(1, 0, 1.2f);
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
        furthest = std::max(furthest, head);
        return (furthest > 0.4f) && (head < 0.3f);
    }));
    stage.mPlayer.stopPlaying();
    EXPECT_EQ(SLogRecorder::countMessages("Setting up Process Pipeline(s) for: in.wav"), 1u);
    EXPECT_FALSE(stage.mListener.hasStopped());
}

TEST(CMediaAssetPlayerThreadsTests, AFileDeletedAfterTheEndOfTheListIsMissedAtTheNextStart)
{
    SPlayerStage stage;
    SScriptedInterface interface;
    CMediaAsset* asset = stage.addWave("in.wav", {"sine", "440"});
    stage.mPlayer.setMediaAssets(CMediaAssetArray(asset, false));
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_TRUE(interface.mAlerts.empty());
    std::filesystem::remove(stage.mLibrary.getPath("in.wav"));
    stage.mListener.mKinds.clear();
    ASSERT_TRUE(stage.playToTheEnd());
    EXPECT_EQ(interface.mAlerts, (std::vector<std::string>{"cantFindFile in.wav "}));
}

TEST(CMediaAssetPlayerThreadsTests, MuteAndSoloSilenceChannelsOfTheEditedFile)
{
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
        CFileMediaInfo info(nullptr);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setChannels(testCase.mChannels);
        track->setSampleRate(48000.0f);
        CEditMediaFile file(info);
        std::vector<Float32> samples(4800 * testCase.mChannels);
        for (size_t index = 0; index < samples.size(); index++)
            samples[index] = (Float32) (index + 1) / 16384.0f;
        ASSERT_EQ(sInsertFrames(file, samples, 0), kNoError);
        CAudioDisplaySettings display;
        display.mMuteChannelBitmap = testCase.mMute;
        display.mSoloChannelBitmap = testCase.mSolo;
        stage.mPlayer.setEditMediaFile(&file, nullptr, &display, nullptr);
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
