#include "CMediaAssetProcessor.h"

#include "CApplication.h"
#include "CAudioTrackMediaInfo.h"
#include "CErrorRegistry.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessorItem.h"
#include "CMediaFileMetadata.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "ChildProcess.h"
#include "SPipelineFixtures.h"
#include "SJobHarness.h"
#include "SProcessorJob.h"
#include "../Media Info/AssetCollectionFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ProcessorJob;

namespace {

class CMediaAssetProcessorJobThreadsTests : public SWorkerCountTest {
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Workers, CMediaAssetProcessorJobThreadsTests, testing::Values(1u, 8u));

TEST_P(CMediaAssetProcessorJobThreadsTests, ABatchOfThreeBecomesWave441Sixteen)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("tone48.wav", "48000", "24", "2");
    job.addTone("tone44.wav", "44100", "16", "1");
    job.addSilence("quiet48.wav", "48000", "24", "2");
    std::vector<std::string> sources;
    for (const char* name : {"tone48.wav", "tone44.wav", "quiet48.wav"})
        sources.push_back(sReadBytes(job.mLibrary.getPath(name)));

    ASSERT_TRUE(job.run());
    EXPECT_FALSE(job.mJob->isProcessing());
    const char* channels[] = {"2", "1", "2"};
    int index = 0;
    for (const char* name : {"tone48.wav", "tone44.wav", "quiet48.wav"}) {
        std::string path = job.outputPath(name);
        EXPECT_EQ(sSoxInfo(path, "-r"), "44100") << name;
        EXPECT_EQ(sSoxInfo(path, "-b"), "16") << name;
        EXPECT_EQ(sSoxInfo(path, "-c"), channels[index]) << name;
        EXPECT_EQ(sSoxInfo(path, "-s"), "88200") << name;
        CFileMediaInfo read(nullptr);
        CMediaFileMetadata markup;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(CFileX(job.mOutput, CString(name), 0), read, markup)) << name;
        const CAudioTrackMediaInfo& track = *read.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getSampleRate(false), 44100.0f);
        EXPECT_EQ(track.getBitDepth(), 16);
        EXPECT_EQ(track.getChannelCount(), std::stoi(channels[index]));
        EXPECT_EQ(sReadBytes(job.mLibrary.getPath(name)), sources[(size_t) index]) << "the source is only read";
        index++;
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, EventsComeInOrderWithThrottledProgress)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    CMediaAsset* first = job.addTone("a.wav", "48000", "24", "2");
    job.addTone("b.wav");
    job.addSilence("c.wav", "48000", "24", "2");
    int steps = 0;
    job.mListener.mAction = [&](const SJobEvent& event) {
        if (event.mKind == P::kKindItemDone) {
            EXPECT_EQ(event.mFiles.size(), 1u);
            steps++;
        }
    };
    ASSERT_TRUE(job.run());
    EXPECT_EQ(job.mListener.kinds(), "Pro1 Pro2 Pro3 Pro4 Pro2 Pro3 Pro4 Pro2 Pro3 Pro4 Pro5");
    EXPECT_EQ(job.mListener.mEvents.front().mStartText, "Processing 3 assets");
    EXPECT_EQ(job.mListener.of(P::kKindItemDone)[0].mAsset, first);
    EXPECT_EQ(job.mListener.of(P::kKindItemDone)[0].mFiles[0], "a.wav");
    EXPECT_EQ(steps, 3);

    // No two progress events within 0.1 s, except the one that ends a unit of work.
    std::vector<SJobEvent> progress = job.mListener.of(P::kKindProgress);
    for (size_t index = 1; index < progress.size(); index++) {
        bool endsUnit = progress[index].mPosition >= progress[index].mLength - 1e-6;
        EXPECT_TRUE(endsUnit || (progress[index].mTime - progress[index - 1].mTime >= 0.1 - 1e-9)) << index;
    }
    // One step per pass: no pass delivers two progress events.
    for (size_t index = 1; index < progress.size(); index++)
        EXPECT_NE(progress[index].mPass, progress[index - 1].mPass) << index;
    sExpectTotalsMeet(job.mListener);
    EXPECT_FALSE(job.mJob->isProcessing());
}

TEST_P(CMediaAssetProcessorJobThreadsTests, AnEmptyStartSendsOnlyTheEnd)
{
    SJob job;
    job.start();
    EXPECT_EQ(job.mListener.kinds(), "Pro5");
    EXPECT_FALSE(job.mJob->isProcessing());
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ANewRunAfterAnUnfinishedOneStillRuns)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("a.wav", "44100", "16", "1", "4");
    auto held = std::make_unique<SHeldUnit>(0, 2);
    job.mListener.mAction = [&job](const SJobEvent& event) {
        if ((event.mKind == P::kKindProgress) && SHeldUnit::isHolding())
            job.mJob->pause();
    };
    job.start();
    ASSERT_TRUE(job.mStage.pumpUntil([&job] { return !job.mListener.of(P::kKindProgress).empty(); }, 1000));
    job.mListener.mAction = nullptr;
    job.mListener.mEvents.clear();
    // The held unit waits for the stop that the new start makes.
    held.reset();

    job.mAssets.removeAll();
    job.addTone("b.wav");
    ASSERT_TRUE(job.run());
    EXPECT_EQ(job.mListener.mEvents.front().mStartText, "Processing 1 asset");
    EXPECT_EQ(job.mListener.of(P::kKindFinished).size(), 1u);
    EXPECT_EQ(job.mListener.mEvents.back().mKind, P::kKindFinished);
    EXPECT_EQ(sSoxInfo(job.outputPath("b.wav"), "-s"), "88200");
    EXPECT_FALSE(sExists(job.outputPath("a.wav"))) << "the unfinished output went";
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ExistingOutputsAreReplacedSkippedOrStopTheRun)
{
    SKIP_WITHOUT_SOX();
    struct SCase {
        std::vector<EAnswer> mAnswers;
        bool mFirstReplaced, mSecondReplaced, mSecondAsked;
    };
    const SCase cases[] = {{{EAnswer::kReplace, EAnswer::kSkip}, true, false, true},
                           {{EAnswer::kSkip, EAnswer::kReplace}, false, true, true},
                           {{EAnswer::kReplaceAndRemember}, true, true, false},
                           {{EAnswer::kSkipAndRemember}, false, false, false},
                           {{EAnswer::kStop}, false, false, false}};
    for (const SCase& each : cases) {
        SJob job;
        job.addTone("a.wav");
        job.addTone("b.wav");
        job.writeFile(job.outputPath("a.wav"), "old a");
        job.writeFile(job.outputPath("b.wav"), "old b");
        for (EAnswer answer : each.mAnswers)
            job.mResponder.script({answer});
        ASSERT_TRUE(job.run());
        EXPECT_EQ(job.mResponder.mPrompts.size(), each.mSecondAsked ? 2u : 1u);
        EXPECT_EQ(job.mResponder.mPrompts[0].mKey, "fileAlreadyExists");
        EXPECT_EQ(job.mResponder.mPrompts[0].mValue, "a.wav");
        EXPECT_EQ(sReadBytes(job.outputPath("a.wav")) != "old a", each.mFirstReplaced);
        EXPECT_EQ(sReadBytes(job.outputPath("b.wav")) != "old b", each.mSecondReplaced);
        if (each.mFirstReplaced) {
            EXPECT_EQ(sSoxInfo(job.outputPath("a.wav"), "-s"), "88200");
        }
        EXPECT_EQ(job.mListener.of(P::kKindFinished).size(), 1u);
        EXPECT_GE(job.mResponder.mSheetHides, 1);
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, StoppingAtTheClippingPromptWritesNothing)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("a.wav");
    job.addTone("b.wav");
    job.mSettings.mNormalizeEnabled = true;
    job.mSettings.mNormalizeSettings.mMethod = 1;
    job.mSettings.mNormalizeSettings.mSource = 0;
    job.mSettings.mNormalizeSettings.mTargetLevel = 1.5f;
    job.mResponder.script({EAnswer::kStop});
    ASSERT_TRUE(job.run());
    EXPECT_EQ(job.mResponder.keys(), std::vector<std::string>{"normalizeWillClip"});
    EXPECT_FALSE(sExists(job.outputPath("a.wav")));
    EXPECT_EQ(job.mListener.kinds().substr(job.mListener.kinds().size() - 4), "Pro5");
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ALockedOutputRemembersItsOwnKind)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("a.wav");
    job.addTone("b.wav");
    job.addTone("c.wav");
    job.writeFile(job.outputPath("a.wav"), "locked a");
    job.writeFile(job.outputPath("b.wav"), "locked b");
    job.writeFile(job.outputPath("c.wav"), "old c");
    ASSERT_EQ(CFileX(job.mOutput, CString("a.wav"), 0).setLocked(true), kNoError);
    ASSERT_EQ(CFileX(job.mOutput, CString("b.wav"), 0).setLocked(true), kNoError);
    job.mResponder.script({EAnswer::kSkipAndRemember, EAnswer::kReplace});
    ASSERT_TRUE(job.run());
    EXPECT_EQ(job.mResponder.keys(), (std::vector<std::string>{"fileIsLocked", "fileAlreadyExists"}));
    EXPECT_EQ(sReadBytes(job.outputPath("a.wav")), "locked a");
    EXPECT_EQ(sReadBytes(job.outputPath("b.wav")), "locked b") << "answered by the remembered skip";
    EXPECT_EQ(sSoxInfo(job.outputPath("c.wav"), "-s"), "88200");
    (void) CFileX(job.mOutput, CString("a.wav"), 0).setLocked(false);
    (void) CFileX(job.mOutput, CString("b.wav"), 0).setLocked(false);
}

TEST_P(CMediaAssetProcessorJobThreadsTests, AnOutputIntoItsSourceIsNeverWritten)
{
    SKIP_WITHOUT_SOX();
    for (bool silent : {false, true}) {
        SJob job;
        job.addTone("a.wav");
        std::string source = sReadBytes(job.mLibrary.getPath("a.wav"));
        job.mSettings.mNamingOption = 3;
        job.mSettings.mDestFolder = job.mLibrary.mFolder;
        if (silent)
            job.setSilent();
        else
            job.mResponder.script({EAnswer::kSkip});
        ASSERT_TRUE(job.run());
        EXPECT_EQ(sReadBytes(job.mLibrary.getPath("a.wav")), source);
        if (silent)
            EXPECT_EQ(job.errors("Destination file same as source file: \"a.wav\", skipping").size(), 1u);
        else
            EXPECT_EQ(job.mResponder.keys(), std::vector<std::string>{"overwritingSourceFile"});
        EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 0u);
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ACDTrackNeverReplacesAnotherAssetsFile)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("Audio CD.wav");
    std::string ripped = sReadBytes(job.mLibrary.getPath("Audio CD.wav"));
    job.mAssets.removeAll();
    job.addCDTrack(1, "Audio CD");
    job.mSettings.mDestFolderOption = 0;
    std::string candidate;
    job.start();
    ASSERT_TRUE(job.mStage.pumpUntil([&] {
        if (!job.mJob->getItems().isEmpty() && candidate.empty())
            candidate = sText(job.mJob->getItems()[0]->mOutputs.getFileNames());
        return job.mListener.hasFinished();
    }));
    EXPECT_EQ(candidate, "Audio CD 2.wav");
    EXPECT_EQ(sReadBytes(job.mLibrary.getPath("Audio CD.wav")), ripped);
    // The CD reader is not hosted: the track fails at its set-up, and says so.
    EXPECT_EQ(job.errors("Can't convert").size(), 1u);
    EXPECT_EQ(job.mListener.of(P::kKindFinished).size(), 1u);
}

namespace {

// An asset of one existing file whose description the test writes.
CMediaAsset* sAddDescribedAsset(SJob& job, const std::string& name, bool hasAudio, UInt32 codec)
{
    job.writeFile(job.mLibrary.getPath(name), "not audio");
    auto* asset = new CMediaAsset(job.mLibrary.mLibrary.get());
    auto* info = new CFileMediaInfo(nullptr);
    info->setFileTypeID('WAVE');
    info->setFilename(CString(name.c_str()));
    if (hasAudio) {
        CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
        track->setCodecTypeID(codec);
        track->setBitDepth(16);
        track->setSampleRate(44100.0f);
        track->setChannels(1);
    }
    asset->addFileMediaInfo(info);
    job.mAssets.add(asset);
    return asset;
}

} // namespace

TEST_P(CMediaAssetProcessorJobThreadsTests, SilentModeLogsEachSkippedAssetOnce)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.setSilent();
    sAddDescribedAsset(job, "video.mov", false, 0);
    sAddDescribedAsset(job, "song.m4p", true, 'drms');
    job.addTone("gone.wav");
    ASSERT_EQ(std::remove(job.mLibrary.getPath("gone.wav").c_str()), 0);
    job.addTone("kept.wav");
    SInt32 modeDuringRun = -1;
    job.mListener.mAction = [&](const SJobEvent&) { modeDuringRun = gErrorReportingMode; };
    ASSERT_TRUE(job.run());
    EXPECT_EQ(job.errors("Asset \"video.mov\" has no audio, skipping").size(), 1u);
    EXPECT_EQ(job.errors("Asset \"song.m4p\" is protected by Apple DRM, skipping").size(), 1u);
    EXPECT_EQ(job.errors("Asset \"gone.wav\" is missing or not online").size(), 1u);
    EXPECT_EQ(SLogRecorder::getErrors().size(), 3u);
    EXPECT_TRUE(job.mResponder.mPrompts.empty());
    EXPECT_EQ(sSoxInfo(job.outputPath("kept.wav"), "-s"), "88200");
    EXPECT_EQ(modeDuringRun, 1);
    EXPECT_EQ(gErrorReportingMode.load(), 0);
}

TEST_P(CMediaAssetProcessorJobThreadsTests, CollidingDestinationsStopOrAskOnce)
{
    SKIP_WITHOUT_SOX();
    for (bool silent : {true, false}) {
        SJob job;
        CFolderX second(job.mLibrary.mFolder, CString("second"));
        ASSERT_EQ(second.create(), kNoError);
        job.addTone("a.wav");
        job.addTone("b.wav");
        job.addTone("c.wav");
        // Registry-free naming option 3 keeps each name: the same three names from a second library collide.
        SPipelineLibrary other(second);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            ASSERT_EQ(sRunProgram({"cp", job.mLibrary.getPath(name), other.getPath(name)}), 0);
            job.mAssets.add(other.addAsset({name}));
        }
        if (silent)
            job.setSilent();
        else
            job.mResponder.script({EAnswer::kStop});
        ASSERT_TRUE(job.run());
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            EXPECT_FALSE(sExists(job.outputPath(name))) << name;
        if (silent) {
            std::vector<std::string> entries = job.errors("Multiple destination files will have the same name: ");
            ASSERT_EQ(entries.size(), 3u);
            EXPECT_NE(entries[0].find(job.outputPath("a.wav") + ", stopping"), std::string::npos) << entries[0];
        } else {
            EXPECT_EQ(job.mResponder.keys(), std::vector<std::string>{"filesAreIdentical"});
            EXPECT_EQ(job.mResponder.mPrompts[0].mValue, job.outputPath("a.wav"));
        }
        EXPECT_EQ(job.mListener.kinds(), "Pro1 Pro5");
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, APausedRunWritesWhatAnUnpausedOneWrites)
{
    SKIP_WITHOUT_SOX();
    std::string outputs[2];
    for (int paused = 0; paused < 2; paused++) {
        SJob job;
        job.addTone("a.wav", "48000", "24", "2");
        job.mSettings.mDitheringOption = 0;
        int blocks = 0;
        job.mListener.mAction = [&](const SJobEvent& event) {
            if (paused && (event.mKind == P::kKindProgress) && (++blocks == 2))
                job.mJob->pause();
        };
        job.start();
        ASSERT_TRUE(job.mStage.pumpUntil([&] { return job.mListener.hasFinished() || (paused && blocks >= 2); }));
        if (paused) {
            int before = (int) job.mListener.mEvents.size();
            for (int pass = 0; pass < 20; pass++)
                job.mStage.pump();
            EXPECT_EQ((int) job.mListener.mEvents.size(), before) << "a paused job takes no steps";
            job.mJob->runNow();
            ASSERT_TRUE(job.finishRun());
        }
        // The audio: the file's other chunks carry the time it was made.
        std::vector<SInt16> samples = sReadSamples(job.outputPath("a.wav"));
        outputs[paused] = std::string((const char*) samples.data(), samples.size() * sizeof(SInt16));
    }
    EXPECT_EQ(outputs[0].size(), 88200u * 2 * sizeof(SInt16));
    EXPECT_EQ(outputs[0], outputs[1]);
}

// With one worker an item is set up only once the one before it is done, as in the serial order: a source that goes
// meanwhile fails its item (more workers may have opened it already).
TEST(CMediaAssetProcessorJobTests, ASourceDeletedDuringTheRunFailsOnlyItsItem)
{
    SKIP_WITHOUT_SOX();
    SWorkerCount serial(1);
    SJob job;
    job.addTone("a.wav");
    job.addTone("b.wav");
    job.addTone("c.wav");
    job.removeSourceAtFirstItemDone("c.wav");
    ASSERT_TRUE(job.run());
    std::vector<std::string> entries = job.errors("Can't convert \"c.wav\" error ");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(", skipping."), std::string::npos);
    EXPECT_NE(entries[0].find("CMediaAssetProcessor"), std::string::npos);
    EXPECT_FALSE(sExists(job.outputPath("c.wav")));
    EXPECT_EQ(sSoxInfo(job.outputPath("b.wav"), "-s"), "88200");
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 2u);
    sExpectTotalsMeet(job.mListener);
}

TEST_P(CMediaAssetProcessorJobThreadsTests, AFullDiskFailsOnlyItsFile)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("a.wav");
    job.addTone("b.wav");
    job.addTone("c.wav");
    SFailingWAVEOutput fullDisk("b.wav", 3, ENOSPC);
    ASSERT_TRUE(job.run());
    std::vector<std::string> entries = job.errors("Can't convert \"b.wav\" error ");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(sExists(job.outputPath("b.wav")));
    EXPECT_EQ(sSoxInfo(job.outputPath("a.wav"), "-s"), "88200");
    EXPECT_EQ(sSoxInfo(job.outputPath("c.wav"), "-s"), "88200");
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 2u);
    sExpectTotalsMeet(job.mListener);
}

// A destination that takes no more bytes, whichever writer meets it: the process's file-size limit, which the
// kernel enforces on every write as a full disk would, fails the item with the system's reason and leaves nothing
// under the output's name.
TEST(CMediaAssetProcessorJobTests, AWriteTheDiskRefusesFailsTheItemWithItsReason)
{
    SKIP_WITHOUT_SOX();
    // Past the source's header, made before the limit, and below every output's size.
    constexpr rlim_t kLimit = 64 << 10;
    const SOutputFormat formats[] = {{'WAVE', 'NONE', 16, 2}, {'AIFF', 'NONE', 16, 2}, {'FLAC', 'FLAC', 16, 2},
                                     {'MP3 ', 'LAME', 16, 2}, {'MP4 ', 'mp4a', 16, 2}};
    const std::string expected = "Can't convert \"long.wav\" error " +
            std::string(CErrorRegistry::getMessage(makePOSIXError(EFBIG)).getCString().getBytes()) + ", skipping.";
    for (const SOutputFormat& format : formats) {
        SCOPED_TRACE(EventTestSupport::sCodeText(format.mFileTypeID));
        SJob job;
        job.addTone("long.wav", "44100", "16", "2", "30");
        job.setSilent();
        job.mSettings.mFileMediaInfo = *sMakeOutputInfo(format);
        SChildResult result = sRunInChild([&job] {
            SLogRecorder log;
            struct rlimit limit = {kLimit, kLimit};
            ::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            bool finished = job.run();
            for (const std::string& line : job.errors("Can't convert"))
                std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            ::_exit(finished ? 0 : 1);
        });
        EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
        EXPECT_NE(result.mOutput.find(expected), std::string::npos) << result.mOutput;
        for (const auto& entry : std::filesystem::directory_iterator(job.outputPath("")))
            EXPECT_TRUE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, NormalizingGainsAreAlwaysFiniteAndPositive)
{
    SKIP_WITHOUT_SOX();
    struct SCase {
        SInt32 mMethod, mSource;
        bool mFailsAnalysis, mHasCDTrack;
    };
    std::vector<SCase> cases;
    for (SInt32 method : {1, 0})
        for (SInt32 source = 0; source < 4; source++)
            for (int extra = 0; extra < 3; extra++)
                cases.push_back({method, source, extra == 1, extra == 2});
    for (const SCase& each : cases) {
        SJob job;
        job.mSettings.mDitheringOption = 0;
        job.mSettings.mNormalizeEnabled = true;
        job.mSettings.mNormalizeSettings.mMethod = each.mMethod;
        job.mSettings.mNormalizeSettings.mSource = each.mSource;
        job.mSettings.mNormalizeSettings.mTargetLevel = 0.25f;
        job.addSilence("quiet.wav");
        job.addTone("tone.wav", "44100", "16", "1", "2", "0.5");
        if (each.mFailsAnalysis)
            job.addTone("doomed.wav");
        if (each.mHasCDTrack) {
            job.addCDTrack(2, "Disc");
        }
        job.mSettings.mDestFolderOption = 1;
        bool checked = false;
        job.mListener.mAction = [&](const SJobEvent& event) {
            if ((event.mKind == P::kKindProgress) && each.mFailsAnalysis && sExists(job.mLibrary.getPath("doomed.wav")))
                std::remove(job.mLibrary.getPath("doomed.wav").c_str());
            if ((event.mKind == P::kKindItemStarted) && !checked) {
                checked = true;
                for (CMediaAssetProcessorItem* item : job.mJob->getItems())
                    EXPECT_TRUE(std::isfinite(item->mGain) && (item->mGain > 0.0f)) << item->mGain;
            }
        };
        job.setSilent();
        ASSERT_TRUE(job.run());
        EXPECT_TRUE(checked);
        std::vector<SInt16> quiet = sReadSamples(job.outputPath("quiet.wav"));
        ASSERT_EQ(quiet.size(), 88200u);
        EXPECT_EQ(sPeak(quiet), 0) << each.mMethod << " " << each.mSource;
        int peak = sPeak(sReadSamples(job.outputPath("tone.wav")));
        // The only measured item sets every target; by RMS the tone's peak is its crest factor times the target.
        double target = (each.mSource == 0) ? 0.25 : (each.mMethod == 1) ? 0.5 : 0.5 / std::sqrt(2.0);
        double expected = (each.mMethod == 1) ? target : target * std::sqrt(2.0);
        EXPECT_NEAR(peak, expected * 32767.0, 2.0) << each.mMethod << " " << each.mSource;
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ClippingIsAskedOrLimitedInSilence)
{
    SKIP_WITHOUT_SOX();
    for (bool silent : {false, true}) {
        SJob job;
        job.mSettings.mDitheringOption = 0;
        job.mSettings.mNormalizeEnabled = true;
        job.mSettings.mNormalizeSettings.mMethod = 1;
        job.mSettings.mNormalizeSettings.mSource = 0;
        job.mSettings.mNormalizeSettings.mTargetLevel = 1.5f;
        job.addTone("tone.wav", "44100", "16", "1", "2", "0.5");
        if (silent)
            job.setSilent();
        else
            job.mResponder.script({EAnswer::kLimitedTarget});
        ASSERT_TRUE(job.run());
        if (silent) {
            std::vector<std::string> warnings;
            for (const std::string& line : SLogRecorder::getWarnings())
                if (line.find("Normalizing will produce clipping, preventing clipping") != std::string::npos)
                    warnings.push_back(line);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("          Current Setting: "), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find("          New Setting: "), std::string::npos) << warnings[0];
        } else {
            ASSERT_EQ(job.mResponder.keys(), std::vector<std::string>{"normalizeWillClip"});
            EXPECT_NE(job.mResponder.mPrompts[0].mValue.find("/"), std::string::npos);
        }
        std::vector<SInt16> source = sReadSamples(job.mLibrary.getPath("tone.wav"));
        double scale = 1.0 / (sPeak(source) / 32768.0);
        std::vector<SInt16> output = sReadSamples(job.outputPath("tone.wav"));
        ASSERT_EQ(output.size(), source.size());
        for (size_t index = 0; index < source.size(); index += 97)
            EXPECT_NEAR(output[index], std::clamp(source[index] * scale, -32768.0, 32767.0), 1.01) << index;
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, OnlyWholeAssetsWithoutPlugInsStoreTheirLevels)
{
    SKIP_WITHOUT_SOX();
    for (int portion = 0; portion < 2; portion++) {
        SJob job;
        job.mSettings.mNormalizeEnabled = true;
        job.mSettings.mNormalizeSettings.mMethod = 1;
        job.mSettings.mNormalizeSettings.mSource = 0;
        job.mSettings.mNormalizeSettings.mTargetLevel = 1.0f;
        job.mSettings.mExportPortionOption = portion;
        job.mSettings.mExportSpecifiedPortionSettings.mOptions = 1;
        job.mSettings.mExportSpecifiedPortionSettings.mStart = CTimeInfo(0.5f);
        job.mSettings.mExportSpecifiedPortionSettings.mDuration = CTimeInfo(1.0f);
        CMediaAsset* asset = job.addTone("tone.wav", "44100", "16", "1", "2", "0.5");
        asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(-1.0f);
        ASSERT_TRUE(job.run());
        Float32 peak = asset->getAudioPeakValue(0);
        if (portion == 0)
            EXPECT_NEAR(peak, 0.5f, 0.01f);
        else
            EXPECT_EQ(peak, -1.0f);
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, AMissingDestinationAsksForAFolderEvenInSilence)
{
    SKIP_WITHOUT_SOX();
    for (bool cancel : {true, false}) {
        SJob job;
        job.setSilent();
        job.addTone("a.wav");
        CFolderX chosen(job.mLibrary.mFolder, CString("chosen"));
        ASSERT_EQ(chosen.create(), kNoError);
        job.mSettings.mDestFolder = CFolderX(job.mLibrary.mFolder, CString("missing"));
        if (cancel)
            job.mResponder.script({EAnswer::kCancel});
        else
            job.mResponder.scriptFolder(chosen);
        ASSERT_TRUE(job.run());
        EXPECT_EQ(job.mResponder.keys(), std::vector<std::string>{"chooseFolder"});
        EXPECT_EQ(CFileX(chosen, CString("a.wav"), 0).doesExist(), !cancel);
        if (!cancel)
            sExpectTotalsMeet(job.mListener);
        else
            EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 0u);
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, AnUnsupportedFormatIsBoundedSkippedOrLogged)
{
    SKIP_WITHOUT_SOX();
    const SUInt32Pref bound("converterAutoBoundOutputFormat", 1);
    struct SCase {
        bool mSilent;
        EAnswer mAnswer;
        bool mWritten;
    };
    for (const SCase& each : {SCase{false, EAnswer::kOK, true}, SCase{false, EAnswer::kSkip, false},
                              SCase{true, EAnswer::kSkip, false}}) {
        SJob job;
        CPreferences::set(bound, 0);
        std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{'WAVE', 0x6D730011, 4, 1, 192000.0f});
        job.mSettings.mFileMediaInfo = *format;
        job.addTone("a.wav");
        if (each.mSilent)
            job.setSilent();
        else
            job.mResponder.script({each.mAnswer});
        ASSERT_TRUE(job.run());
        CPreferences::remove(bound);
        EXPECT_EQ(job.outputPath("a.wav").empty() ? false : sExists(job.outputPath("a.wav")), each.mWritten);
        if (each.mSilent) {
            std::vector<std::string> entries = job.errors("Output format not supported for a.wav, Skipping");
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].find("\n          Source Format: "), std::string::npos) << entries[0];
            EXPECT_NE(entries[0].find("\n          Dest Format: "), std::string::npos) << entries[0];
        } else
            EXPECT_EQ(job.mResponder.keys(), std::vector<std::string>{"formatNotSupported"});
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ASplitWithoutAnExtensionSetIsAskedOrLogged)
{
    SKIP_WITHOUT_SOX();
    for (bool silent : {false, true}) {
        SJob job;
        job.addTone("a.wav", "44100", "16", "3");
        job.mSettings.mSplitAudioFileOption = 1;
        if (silent)
            job.setSilent();
        else
            job.mResponder.script({EAnswer::kSkip});
        ASSERT_TRUE(job.run());
        if (silent)
            EXPECT_EQ(job.errors("No extension set defined for 3 channels.").size(), 1u);
        else {
            ASSERT_EQ(job.mResponder.keys(), std::vector<std::string>{"noExtensionSetDefined"});
            EXPECT_EQ(job.mResponder.mPrompts[0].mValue, "3");
        }
        EXPECT_EQ(job.mListener.kinds(), "Pro1 Pro5");
    }
}

TEST_P(CMediaAssetProcessorJobThreadsTests, OpenWithGetsTheWrittenOutputs)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    std::string record = std::string(job.mLibrary.mFolder.getPath().getCString().getBytes()) + "/opened.txt";
    std::string script = std::string(job.mLibrary.mFolder.getPath().getCString().getBytes()) + "/record.sh";
    job.writeFile(script, "#!/bin/sh\nfor f in \"$@\"; do echo \"$f\" >> '" + record + "'; done\n");
    chmod(script.c_str(), 0755);
    CFolderX applications(job.mLibrary.mFolder, CString("apps"));
    ASSERT_EQ(applications.create(), kNoError);
    std::string desktop = std::string(applications.getPath().getCString().getBytes()) + "/recorder.desktop";
    job.writeFile(desktop, "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + script + "\" %F\n");
    CFolderX application(applications, CString("recorder.desktop"));
    job.mSettings.mOpenWithEnabled = true;
    job.mSettings.mOpenWithApp = &application;
    job.addTone("a.wav");
    job.addTone("b.wav");
    SFailingWAVEOutput fullDisk("b.wav", 3, ENOSPC);
    ASSERT_TRUE(job.run());
    job.mSettings.mOpenWithApp = nullptr;
    // The application runs on its own: its record comes when it has.
    for (int wait = 0; (wait < 1000) && (sReadBytes(record).find('\n') == std::string::npos); wait++)
        usleep(10000);
    EXPECT_EQ(sReadBytes(record), job.outputPath("a.wav") + "\n");
}

TEST_P(CMediaAssetProcessorJobThreadsTests, WithoutAnInterfacePromptsAnswerAsSilenceWould)
{
    SKIP_WITHOUT_SOX();
    {
        SJob job;
        CMediaAssetProcessorUI::setInterface(nullptr);
        job.addTone("a.wav");
        job.addTone("b.wav");
        job.writeFile(job.outputPath("a.wav"), "old a");
        ASSERT_TRUE(job.run());
        EXPECT_EQ(sReadBytes(job.outputPath("a.wav")), "old a") << "skipped";
        EXPECT_EQ(sSoxInfo(job.outputPath("b.wav"), "-s"), "88200");
    }
    SJob cancelled;
    CMediaAssetProcessorUI::setInterface(nullptr);
    cancelled.addTone("a.wav");
    cancelled.mSettings.mDestFolder = CFolderX(cancelled.mLibrary.mFolder, CString("missing"));
    ASSERT_TRUE(cancelled.run());
    EXPECT_EQ(cancelled.mListener.of(P::kKindItemDone).size(), 0u) << "a folder choice is cancelled";
}

TEST_P(CMediaAssetProcessorJobThreadsTests, TheProgressSheetIsShownAtMostEveryTenthOfASecond)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    job.addTone("a.wav", "44100", "16", "1", "4");
    job.mStage.mPassStep = 0.03;
    ASSERT_TRUE(job.run());
    int passes = job.mStage.mPasses;
    EXPECT_GT(job.mResponder.mSheetShows, 0);
    EXPECT_LE(job.mResponder.mSheetShows, passes * 0.03 / 0.1 + 1) << passes;
}

TEST_P(CMediaAssetProcessorJobThreadsTests, AutomaticRegionsAreFoundThenWritten)
{
    SKIP_WITHOUT_SOX();
    SJob job;
    CMediaAsset* asset = job.addTwoRegionTake();
    ASSERT_NE(asset, nullptr);
    job.mSettings.mExportPortionOption = 2;
    job.mSettings.mExportRegionsSettings.mOptions = 0x13;

    struct SUpdates : CEventHandler {
        SError handleEvent(const CEvent& event) override
        {
            senders.push_back(event.getObjectParameter('SECN'));
            auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
            updated.push_back((*assets)[0]);
            return kNoError;
        }
        std::vector<const void*> senders;
        std::vector<const CMediaAsset*> updated;
    } updates;
    UInt64 kind = ((UInt64) CEvent::kClassCustom << 32) | CMediaAssetArray::kAssetsUpdatedKind;
    CEvent::registerHandler(kind, &updates);
    ASSERT_TRUE(job.run());
    CEvent::unregisterHandlerFromAllEvents(&updates);

    std::vector<SJobEvent> progress = job.mListener.of(P::kKindProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().mStatus, "Regioning...");
    ASSERT_EQ(updates.updated.size(), 1u);
    EXPECT_EQ(updates.updated[0], asset);
    EXPECT_EQ(updates.senders[0], job.mJob.get());
    EXPECT_EQ(asset->getMediaFileMetadata().getRegions().getCount(), 2u);
    EXPECT_TRUE(sExists(job.outputPath("take_Region1.wav")));
    EXPECT_TRUE(sExists(job.outputPath("take_Region2.wav")));
    sExpectTotalsMeet(job.mListener);
}

TEST_P(CMediaAssetProcessorJobThreadsTests, ACDTrackOutsideItsRangeIsLoggedAndSkippedInEveryMode)
{
    for (bool silent : {false, true}) {
        SJob job;
        if (silent)
            job.setSilent();
        job.addCDTrack(0, "Disc");
        job.addCDTrack(100, "Disc");
        job.addCDTrack(257, "Disc");
        ASSERT_TRUE(job.run());
        EXPECT_EQ(job.errors("is outside 1-99, skipping").size(), 3u);
        EXPECT_TRUE(job.mResponder.mPrompts.empty());
        EXPECT_EQ(job.mListener.kinds(), "Pro1 Pro5");
    }
}

namespace {

// Every path below the folder but those below the skipped one, with the size and a hash of each file.
std::map<std::string, std::string> sSnapshot(const CFolderX& folder, const CFolderX& skipped)
{
    std::map<std::string, std::string> entries;
    std::string skippedPath = skipped.getPath().getCString().getBytes();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.getPath().getCString().getBytes())) {
        std::string path = entry.path().string();
        if (path.starts_with(skippedPath))
            continue;
        std::string bytes = entry.is_regular_file() ? sReadBytes(path) : std::string();
        entries[path] = std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return entries;
}

// An identified asset of a file made by sox in the library's folder.
CMediaAsset* sAddToneAsset(CMediaAssetLibrary& library, const std::string& name)
{
    std::string path = std::string(library.getFolder().getPath().getCString().getBytes()) + "/" + name;
    if (sRunProgram({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "1", path, "synth", "1", "sine", "440"}) != 0)
        return nullptr;
    auto* asset = new CMediaAsset(&library);
    auto* info = new CFileMediaInfo(nullptr);
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(CFileX(library.getFolder(), CString(name.c_str()), 0), *info,
                                              asset->getMediaFileMetadata()));
    info->setFilename(CString(name.c_str()));
    asset->addFileMediaInfo(info);
    return asset;
}

CMediaAssetLibrary* sAddChild(CMediaAssetLibrary& parent, const char* name, const char* folderName)
{
    CDictionaryX form;
    form.setString(CString("name"), CString(name));
    form.setString(CString("folderName"), CString(folderName));
    return parent.addChildLibrary(form, 0);
}

} // namespace

// A database made elsewhere: libraries two levels of ".." below one two folders deep point at the job's own
// library folder, which holds the destination.
TEST_P(CMediaAssetProcessorJobThreadsTests, ADatabaseNeverLeadsARetainedStructureOutOfTheDestination)
{
    SKIP_WITHOUT_SOX();
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "replace answered");
        SJob job;
        CFolderX deep(CFolderX(job.mLibrary.mFolder, CString("x")), CString("y"));
        ASSERT_EQ(deep.getParentFolder().create(), kNoError);
        ASSERT_EQ(deep.create(), kNoError);
        ASSERT_EQ(CFolderX(deep, CString("Sub")).create(), kNoError);
        SPipelineLibrary made(deep);
        CMediaAssetLibrary* up = sAddChild(*sAddChild(*made.mLibrary, "Up", ".."), "Up again", "..");
        ASSERT_NE(sAddToneAsset(*up, "s.aif"), nullptr);
        ASSERT_NE(sAddToneAsset(*sAddChild(*made.mLibrary, "Here", "."), "h.aif"), nullptr);
        ASSERT_NE(sAddToneAsset(*sAddChild(*made.mLibrary, "Sub", "Sub"), "c.aif"), nullptr);
        if (!silent)
            job.writeFile(job.mLibrary.getPath("s.wav"), "old s");
        std::map<std::string, std::string> before = sSnapshot(job.mLibrary.mFolder, job.mOutput);

        // Read back as a database load reads its libraries.
        SLogRecorder log;
        CMediaAssetLibrary readBack(nullptr, AssetCollectionFixtures::sFormOf(*made.mLibrary), 0);
        EXPECT_EQ(SLogRecorder::countErrors("refused the library \"Up\" in \"Pipeline\""), 1u);
        EXPECT_EQ(SLogRecorder::countErrors("refused the library \"Here\" in \"Pipeline\""), 1u);
        job.mAssets = readBack.getAllMediaAssets(nullptr, nullptr);
        job.mSettings.mRetainStructure = true;
        if (silent)
            job.setSilent();
        else
            job.mResponder.script({EAnswer::kReplaceAndRemember});
        ASSERT_TRUE(job.run());

        EXPECT_EQ(sSnapshot(job.mLibrary.mFolder, job.mOutput), before);
        EXPECT_EQ(sSoxInfo(job.outputPath("y/Sub/c.wav"), "-s"), "44100");
        EXPECT_TRUE(job.mResponder.mPrompts.empty());
    }
}

// A run killed part-way, as by a power cut, leaves no output under its final name, and the next run writes it.
TEST_P(CMediaAssetProcessorJobThreadsTests, AConversionKilledHalfWayLeavesNoOutputForTheNextRunToSkip)
{
    SKIP_WITHOUT_SOX();
    if (!sHasProgram("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    const SOutputFormat formats[] = {{'WAVE', 'NONE', 16, 1}, {'AIFF', 'NONE', 16, 1}, {'FLAC', 'FLAC', 16, 1},
                                     {'MP3 ', 'LAME', 16, 1}, {'MP4 ', 'mp4a', 16, 1}};
    for (const SOutputFormat& format : formats) {
        SCOPED_TRACE(EventTestSupport::sCodeText(format.mFileTypeID));
        SJob job;
        job.addTone("a.wav", "44100", "16", "1", "60");
        std::string source = sReadBytes(job.mLibrary.getPath("a.wav"));
        job.mSettings.mFileMediaInfo = *sMakeOutputInfo(format);
        job.setSilent();
        int halfWay[2];
        ASSERT_EQ(pipe(halfWay), 0);
        pid_t child = fork();
        if (child == 0) {
            close(halfWay[0]);
            // The unit is held half way, so that a loaded machine cannot finish the file before the kill.
            SHeldUnit held(0, 160);
            job.mListener.mAction = [&](const SJobEvent& event) {
                if ((event.mKind != P::kKindProgress) || !SHeldUnit::isHolding())
                    return;
                char byte = 1;
                (void) !write(halfWay[1], &byte, 1);
                for (;;)
                    pause();
            };
            job.run();
            _exit(0);
        }
        close(halfWay[1]);
        struct pollfd wait{halfWay[0], POLLIN, 0};
        bool reached = (poll(&wait, 1, 120000) == 1) && (read(halfWay[0], &wait.revents, 1) == 1);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(halfWay[0]);
        ASSERT_TRUE(reached);

        auto visible = [&job] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(job.mOutput.getPath().getCString().getBytes()))
                if (!entry.path().filename().string().starts_with("."))
                    names.push_back(entry.path().filename().string());
            return names;
        };
        EXPECT_TRUE(visible().empty());
        EXPECT_FALSE(std::filesystem::is_empty(job.mOutput.getPath().getCString().getBytes())) << "nothing was staged";

        ASSERT_TRUE(job.run());
        EXPECT_TRUE(job.errors("skipping").empty());
        std::vector<std::string> names = visible();
        ASSERT_EQ(names.size(), 1u);
        std::string duration;
        sRunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                     job.outputPath(names[0])}, &duration);
        EXPECT_NEAR(std::atof(duration.c_str()), 60.0, 0.2) << names[0];
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(job.mOutput.getPath().getCString().getBytes()),
                                std::filesystem::directory_iterator()), 1) << "the staged file of the killed run went";
        EXPECT_EQ(sReadBytes(job.mLibrary.getPath("a.wav")), source);
    }
}
