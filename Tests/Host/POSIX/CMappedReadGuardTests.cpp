#include "CMappedReadGuard.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Host;

namespace {

// A file of the given number of pages, each filled with its number plus one, mapped for reading.
struct SMappedFile {
    explicit SMappedFile(size_t pageCount) : mSize(pageCount * (size_t) ::sysconf(_SC_PAGESIZE))
    {
        char path[] = "/tmp/CMappedReadGuardTests-XXXXXX";
        mDescriptor = ::mkstemp(path);
        ::unlink(path);
        size_t pageSize = mSize / pageCount;
        for (size_t page = 0; page < pageCount; page++) {
            std::vector<uint8_t> bytes(pageSize, (uint8_t) (page + 1));
            EXPECT_EQ(::write(mDescriptor, bytes.data(), bytes.size()), (ssize_t) bytes.size());
        }
        mBytes = static_cast<const volatile uint8_t*>(::mmap(nullptr, mSize, PROT_READ, MAP_SHARED, mDescriptor, 0));
    }
    ~SMappedFile()
    {
        ::munmap(const_cast<uint8_t*>(mBytes), mSize);
        ::close(mDescriptor);
    }

    void cutTo(size_t size) { EXPECT_EQ(::ftruncate(mDescriptor, (off_t) size), 0); }

    size_t mSize;
    int mDescriptor;
    const volatile uint8_t* mBytes;
};

}  // namespace

// Another program may cut a file short under its reader: the pages it lost read as zeros, the others as before.
TEST(CMappedReadGuardTests, PagesCutOffAGuardedMappingReadAsZeros)
{
    SMappedFile file(4);
    CMappedReadGuard guard;
    ASSERT_TRUE(guard.guard(const_cast<uint8_t*>(file.mBytes), file.mSize));
    size_t pageSize = file.mSize / 4;
    file.cutTo(pageSize);

    EXPECT_EQ(file.mBytes[0], 1);
    EXPECT_EQ(file.mBytes[pageSize - 1], 1);
    EXPECT_EQ(file.mBytes[pageSize], 0);
    EXPECT_EQ(file.mBytes[file.mSize - 1], 0);
    EXPECT_EQ(file.mBytes[2 * pageSize], 0);
}

// Past the guarded mappings, or once a guard is released, a bus error goes where it would without guards: here it
// ends the child (the sanitizers report it and exit).
TEST(CMappedReadGuardTests, FaultsOutsideGuardedMappingsStillEndTheProcess)
{
    for (bool isReleased : {false, true}) {
        SCOPED_TRACE(isReleased);
        SChildResult result = sRunInChild([isReleased] {
            SMappedFile guarded(2), unguarded(2);
            CMappedReadGuard guard;
            guard.guard(const_cast<uint8_t*>(guarded.mBytes), guarded.mSize);
            if (isReleased)
                guard.release();
            guarded.cutTo(0);
            unguarded.cutTo(0);
            volatile uint8_t byte = isReleased ? guarded.mBytes[0] : unguarded.mBytes[0];
            std::printf("read %d", byte);
        });
        EXPECT_FALSE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mStatus;
        EXPECT_EQ(result.mOutput, "");
    }
}

// Guards are few and shared by the process: once all are taken, a mapping is left unguarded until one is released.
TEST(CMappedReadGuardTests, GuardsAreTakenUpToTheMaximumAndGivenBack)
{
    SChildResult result = sRunInChild([] {
        static uint8_t bytes[CMappedReadGuard::kMaximumCount + 1];
        std::vector<CMappedReadGuard> guards(CMappedReadGuard::kMaximumCount + 1);
        size_t taken = 0;
        for (size_t i = 0; i < guards.size(); i++)
            taken += guards[i].guard(bytes + i, 1);
        bool isLastGuarded = guards.back().isGuarding();
        guards.front().release();
        bool isGuardedOnceGiven = guards.back().guard(bytes, 1);
        std::_Exit(((taken == CMappedReadGuard::kMaximumCount) && !isLastGuarded && isGuardedOnceGiven) ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mStatus;
}
