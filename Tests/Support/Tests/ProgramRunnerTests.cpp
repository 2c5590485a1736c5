#include "ChildProcess.h"
#include "OpenDescriptors.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// How many of the program's descriptors are the pipe its standard output goes to.
const char* sCountStandardOutputCopies =
        "import os\n"
        "pipe = os.readlink('/proc/self/fd/1')\n"
        "print(sum(os.readlink('/proc/self/fd/' + name) == pipe for name in os.listdir('/proc/self/fd')\n"
        "          if os.path.exists('/proc/self/fd/' + name)))\n";

} // namespace

TEST(ProgramRunnerTests, AProgramWhoseOutputIsCollectedHoldsNoOtherEndOfItsPipe)
{
    std::string output;
    ASSERT_EQ(sRunProgram({"python3", "-c", sCountStandardOutputCopies}, &output), 0);
    EXPECT_EQ(output, "1\n");
}

TEST(ProgramRunnerTests, AProgramStartedInAChildHoldsNoOtherEndOfTheChildsPipe)
{
    // The program writes to the child's standard output, which the child's pipe collects.
    SChildResult result = sRunInChild([] { sRunProgram({"python3", "-c", sCountStandardOutputCopies}); });
    EXPECT_EQ(result.mOutput, "1\n");
}

TEST(OpenDescriptorsTests, EachOpenDescriptorCountsOnce)
{
    int before = sCountOpenDescriptors();
    ASSERT_GE(before, 3);
    int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(sCountOpenDescriptors(), before + 1);
    close(descriptor);
    EXPECT_EQ(sCountOpenDescriptors(), before);
}

// A child that never ends (as one stuck on a lock copied by the fork) is ended and the body run in a new child;
// one that hangs every time gives status -1.
TEST(ProgramRunnerTests, AHungChildIsEndedAndItsBodyRunAgain)
{
    std::string marker = testing::TempDir() + "/hung-child-" + std::to_string(getpid());
    unlink(marker.c_str());
    SChildResult result = sRunInChild([&marker] {
        if (access(marker.c_str(), F_OK) != 0) {
            close(open(marker.c_str(), O_CREAT | O_WRONLY, 0600));
            for (;;)
                pause();
        }
        std::printf("second");
        std::fflush(stdout);
    }, std::chrono::milliseconds(300));
    unlink(marker.c_str());
    ASSERT_TRUE(WIFEXITED(result.mStatus)) << result.mErrorOutput;
    EXPECT_EQ(result.mOutput, "second");

    SChildResult hung = sRunInChild([] {
        for (;;)
            pause();
    }, std::chrono::milliseconds(100));
    EXPECT_EQ(hung.mStatus, -1);
}
