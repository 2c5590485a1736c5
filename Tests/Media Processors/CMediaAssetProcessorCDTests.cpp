#include "CMediaAssetProcessorWorkers.h"
#include "SInsertedCD.h"
#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

using namespace ProcessorJob;

namespace {

class CMediaAssetProcessorCDThreadsTests : public SWorkerCountTest {
};

std::vector<std::string> sNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Workers, CMediaAssetProcessorCDThreadsTests, testing::Values(1u, 8u));

TEST_P(CMediaAssetProcessorCDThreadsTests, TheTracksOfTheDiscInTheDriveConvertSectorForSector)
{
    SInsertedCD disc(sDiscA());
    ASSERT_EQ(disc.mError, kNoError);
    SJob job;
    job.mSettings.mDitheringOption = 0;
    for (UInt32 track = 1; track <= 3; track++)
        job.addCDTrack(track, ("Ocean_0" + std::to_string(track)).c_str());
    ASSERT_TRUE(job.run());
    EXPECT_TRUE(job.errors("Can't convert").empty()) << testing::PrintToString(SLogRecorder::getErrors());
    std::vector<std::string> names = sNames(std::string(job.mOutput.getPath().getCString().getBytes()));
    ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
    const std::pair<UInt32, UInt32> bounds[] = {{0, 225}, {375, 675}, {675, 750}};
    for (size_t i = 0; i < 3; i++) {
        std::vector<SInt16> samples = sReadSamples(job.outputPath(names[i]));
        EXPECT_EQ(samples.size(), (bounds[i].second - bounds[i].first) * 2 * CCDManager::kFramesPerSector);
        EXPECT_TRUE(samples == sCDSectorSamples(bounds[i].first, bounds[i].second)) << names[i];
    }
}

// The BIN ends inside track 2, before track 3 starts: both fail as read errors and leave no file; track 1 converts.
TEST_P(CMediaAssetProcessorCDThreadsTests, ATrackPastTheImagesEndFailsAndLeavesNoFile)
{
    SCDImage image = sEvenDisc(3, 100);
    image.mBinSectorCount = 150;
    SInsertedCD disc(image);
    SJob job;
    job.setSilent();
    for (UInt32 track = 1; track <= 3; track++)
        job.addCDTrack(track, ("Short_0" + std::to_string(track)).c_str());
    ASSERT_TRUE(job.run());
    std::vector<std::string> names = sNames(std::string(job.mOutput.getPath().getCString().getBytes()));
    ASSERT_EQ(names.size(), 1u) << testing::PrintToString(names);
    EXPECT_EQ(sReadSamples(job.outputPath(names[0])), sCDSectorSamples(0, 100));
    std::vector<std::string> failures = job.errors("Can't convert");
    ASSERT_EQ(failures.size(), 2u) << testing::PrintToString(failures);
    for (const std::string& failure : failures)
        EXPECT_NE(failure.find("error Read Error"), std::string::npos) << failure;
    EXPECT_EQ(job.mListener.of(P::kKindItemDone).size(), 1u);
}

namespace {

// The threads the job's blocks ran on.
std::mutex sBlockThreadsMutex;
std::set<std::thread::id> sBlockThreads;

void sNoteBlockThread(UInt32, const std::atomic<bool>&)
{
    std::lock_guard<std::mutex> lock(sBlockThreadsMutex);
    sBlockThreads.insert(std::this_thread::get_id());
}

} // namespace

// A disc read through paranoia, as a drive is, gives its tracks one at a time whatever the workers: read in turn
// it would seek between them.
TEST_P(CMediaAssetProcessorCDThreadsTests, ADiscReadThroughParanoiaIsReadOneTrackAtATime)
{
    Host::COpticalDrive::setForcesParanoia(true);
    SInsertedCD disc(sDiscA());
    ASSERT_EQ(disc.mError, kNoError);
    sBlockThreads.clear();
    CMediaAssetProcessorWorkers::setBlockHook(sNoteBlockThread);
    SJob job;
    job.mSettings.mDitheringOption = 0;
    for (UInt32 track = 1; track <= 3; track++)
        job.addCDTrack(track, ("Ocean_0" + std::to_string(track)).c_str());
    bool isRun = job.run();
    CMediaAssetProcessorWorkers::setBlockHook(nullptr);
    Host::COpticalDrive::setForcesParanoia(false);
    ASSERT_TRUE(isRun);
    {
        std::lock_guard<std::mutex> lock(sBlockThreadsMutex);
        EXPECT_EQ(sBlockThreads.size(), 1u);
    }
    std::vector<std::string> names = sNames(std::string(job.mOutput.getPath().getCString().getBytes()));
    ASSERT_EQ(names.size(), 3u) << testing::PrintToString(names);
    EXPECT_TRUE(sReadSamples(job.outputPath(names[1])) == sCDSectorSamples(375, 675)) << names[1];
}
