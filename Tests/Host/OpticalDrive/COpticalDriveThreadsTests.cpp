// Rips read an image on several threads at once, each opening its own handle as it starts, while others open the
// same disc or ask for its title: nothing in libcdio may end the process, and every read gives the stored sectors.

#include "CDImages.h"
#include "COpticalDrive.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using Host::COpticalDrive;

TEST(COpticalDriveThreadsTests, ManyThreadsOpeningAndReadingOneImageReadWhatIsStored)
{
    constexpr int kThreads = 12;
    constexpr int kRounds = 10;
    SCDScratchFolder folder;
    std::string cuePath = sWriteCDImage(folder.mPath, "a", sDiscA());
    for (int round = 0; round < kRounds; round++) {
        std::unique_ptr<COpticalDrive> drive = COpticalDrive::open(cuePath);
        ASSERT_NE(drive, nullptr);
        std::barrier start(kThreads);
        std::vector<int> failures(kThreads, 0);
        std::vector<std::jthread> threads;
        for (int index = 0; index < kThreads; index++)
            threads.emplace_back([&, index] {
                start.arrive_and_wait();
                std::string title;
                // Two in each round open the disc again or read its CD-TEXT as the others read.
                if (index == 0)
                    failures[index] += (COpticalDrive::open(cuePath) == nullptr) ? 1 : 0;
                if (index == 1)
                    failures[index] += drive->getCDTextTitle(title) ? 0 : 1;
                uint32_t sector = (uint32_t) (index * 70);
                std::vector<uint8_t> bytes(2 * COpticalDrive::kSectorBytes);
                if (drive->readAudioSectors(sector, 2, bytes.data()) != 0)
                    failures[index]++;
                else if (std::vector<uint8_t>(bytes.begin() + COpticalDrive::kSectorBytes, bytes.end()) !=
                         sCDSectorBytes(sector + 1))
                    failures[index]++;
            });
        threads.clear();
        for (int index = 0; index < kThreads; index++)
            EXPECT_EQ(failures[index], 0) << "round " << round << ", thread " << index;
    }
}
