#include "CDImages.h"
#include "CDiscMonitor.h"

#include <gtest/gtest.h>

#include <mutex>

using Host::CDiscMonitor;

namespace {

struct SRecorder {
    std::mutex mMutex;
    std::vector<std::pair<int, int16_t>> mChanges;

    static void sProc(int kind, int16_t reference, void* userData)
    {
        auto* recorder = static_cast<SRecorder*>(userData);
        std::lock_guard<std::mutex> lock(recorder->mMutex);
        recorder->mChanges.emplace_back(kind, reference);
    }
    std::vector<std::pair<int, int16_t>> take()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::exchange(mChanges, {});
    }
};

} // namespace

TEST(CDiscMonitorTests, InsertingAndRemovingAnImagePostsBothKinds)
{
    SCDScratchFolder folder;
    std::string cuePath = sWriteCDImage(folder.mPath, "a", sDiscA());
    SRecorder recorder;
    CDiscMonitor monitor(SRecorder::sProc, &recorder);
    CDiscMonitor::pollNow();
    recorder.take();

    CDiscMonitor::insertImage(cuePath);
    CDiscMonitor::pollNow();
    auto changes = recorder.take();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, CDiscMonitor::kInserted);
    CDiscMonitor::SVolume volume;
    ASSERT_TRUE(CDiscMonitor::getVolume(changes[0].second, volume));
    EXPECT_EQ(volume.mName, "Ocean Recordings");
    EXPECT_EQ(volume.mFileSystemID, 0x4A48);
    EXPECT_EQ(volume.mDrivePath, cuePath);
    CDiscMonitor::pollNow();
    EXPECT_TRUE(recorder.take().empty()) << "a disc that stays is reported once";

    CDiscMonitor::removeImage(cuePath);
    CDiscMonitor::pollNow();
    changes = recorder.take();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, CDiscMonitor::kRemoved);
    EXPECT_FALSE(CDiscMonitor::getVolume(changes[0].second, volume));
}

TEST(CDiscMonitorTests, EjectingAnImageVolumeTakesItOut)
{
    SCDScratchFolder folder;
    std::string cuePath = sWriteCDImage(folder.mPath, "plain", sEvenDisc(2, 100));
    SRecorder recorder;
    CDiscMonitor monitor(SRecorder::sProc, &recorder);
    CDiscMonitor::insertImage(cuePath);
    CDiscMonitor::pollNow();
    auto changes = recorder.take();
    ASSERT_EQ(changes.size(), 1u);
    CDiscMonitor::SVolume volume;
    ASSERT_TRUE(CDiscMonitor::getVolume(changes[0].second, volume));
    EXPECT_EQ(volume.mName, "Audio CD");
    EXPECT_EQ(CDiscMonitor::ejectVolume(volume.mReference), 0);
    CDiscMonitor::pollNow();
    changes = recorder.take();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair((int) CDiscMonitor::kRemoved, volume.mReference));
    EXPECT_EQ(CDiscMonitor::ejectVolume(volume.mReference), ENOENT);
}

TEST(CDiscMonitorTests, VolumeNamesAreCleanedTitles)
{
    const std::pair<std::string, std::string> cases[] = {
            {"", "Audio CD"},
            {"Ocean Recordings", "Ocean Recordings"},
            {"a\x01" "b", "a_b"},
            {std::string("cut\0here", 8), "cut"},
            {"caf\xC3\xA9", "caf\xC3\xA9"},
            {"bad\xC3", "bad_"},
            {"\xFF\xFE", "__"},
            {"over\xC0\xAFlong", "over__long"},
            {"tab\tdel\x7F", "tab_del_"},
            {"../x", "../x"},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(CDiscMonitor::makeVolumeName(title), name) << title;
}
