#include "CLargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace Host;

// Sizes below, at and past a large page: each mapping starts on a large-page boundary, reads as zeros and takes
// writes up to its last byte.
TEST(CLargePagesTests, MappingsAreAlignedZeroedAndWritable)
{
    for (size_t size : {(size_t) 1, CLargePages::kPageSize, 3 * CLargePages::kPageSize + 100}) {
        SCOPED_TRACE(size);
        auto* bytes = static_cast<uint8_t*>(CLargePages::map(size));
        EXPECT_EQ((uintptr_t) bytes % CLargePages::kPageSize, 0u);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[size - 1], 0);
        std::memset(bytes, 0xA5, size);
        EXPECT_EQ(bytes[size - 1], 0xA5);
        CLargePages::unmap(bytes, size);
    }
}
