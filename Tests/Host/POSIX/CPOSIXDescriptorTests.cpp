/*
 * Checks that writeAll sends a whole buffer or returns false with the cause in errno.
 */
#include "CPOSIXDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

// A pipe takes at most its buffer per call, so a large write arrives in pieces that must all be sent.
TEST(CPOSIXDescriptorTests, WritesEverythingThroughShortWrites)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string sent(1 << 20, '\0');
    for (size_t index = 0; index < sent.size(); index++)
        sent[index] = (char) (index * 7);
    std::string received;
    // The reader must run during the write: 1 MiB exceeds a pipe's usual buffer, so writeAll would
    // block forever without it.
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t count; (count = read(ends[0], buffer, sizeof(buffer))) > 0;)
            received.append(buffer, (size_t) count);
    });
    EXPECT_TRUE(CPOSIXDescriptor::writeAll(ends[1], sent.data(), sent.size()));
    // Closing the write end gives the reader its end of file; join would otherwise never return.
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(received, sent);
}

TEST(CPOSIXDescriptorTests, AFullDeviceOrAClosedDescriptorFails)
{
    int full = open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    errno = 0;
    EXPECT_FALSE(CPOSIXDescriptor::writeAll(full, "x", 1));
    EXPECT_EQ(errno, ENOSPC);
    close(full);

    EXPECT_FALSE(CPOSIXDescriptor::writeAll(full, "x", 1));
    EXPECT_EQ(errno, EBADF);
    // With nothing to write, even a closed descriptor succeeds.
    EXPECT_TRUE(CPOSIXDescriptor::writeAll(full, "", 0));
}
