/*
 * Exercises a set of audio blocks that either share one allocation size or view blocks owned
 * elsewhere. The tests reach into single blocks to set bytes and counts, then check what an
 * operation on the whole array did to each. Views are handed back with takeFromView on the viewed
 * blocks, and loans depend on the order of beginPull and offerLoans calls.
 */
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CAudioDataArrayTests, SharesTheBytesEvenly)
{
    CAudioDataArray blocks(3, 16384);
    ASSERT_EQ(blocks.getAudioDataCount(), 3u);
    // 16384 / 3 is 5461.33, so each block gets 5461 bytes and the odd byte goes to none.
    for (UInt32 index = 0; index < 3; index++)
        EXPECT_EQ(blocks.getAudioData(index)->getByteCapacity(), 5461u);
    EXPECT_EQ(blocks.getTimeInfo().getSecondCount(), 0.0f);

    EXPECT_FATAL_IN(blocks.getAudioData(3), "getAudioData");
    EXPECT_FATAL_IN(CAudioDataArray(0, 16384), "CAudioDataArray");
    EXPECT_FATAL_IN(CAudioDataArray(2, 0), "CAudioDataArray");
}

TEST(CAudioDataArrayTests, ChangesEveryBlock)
{
    CAudioDataArray blocks(2, 16);
    for (UInt32 index = 0; index < 2; index++) {
        CAudioData& block = *blocks.getAudioData(index);
        // Each block holds 16 / 2 = 8 bytes. All are filled but only 4 are counted as used, so the
        // flip must change byte 3 (0x01 ^ 0x80 = 0x81) and leave byte 4.
        std::memset(block.getBytes(), 0x01, 8);
        block.setUsedByteCount(4);
        block.setFrameCount(4);
        block.setPacketCount(4);
    }

    blocks.flipSignBit8();
    for (UInt32 index = 0; index < 2; index++) {
        const UInt8* bytes = static_cast<const UInt8*>(blocks.getAudioData(index)->getBytes());
        EXPECT_EQ(bytes[3], 0x81);
        EXPECT_EQ(bytes[4], 0x01);
    }

    blocks.clear();
    for (UInt32 index = 0; index < 2; index++) {
        EXPECT_EQ(blocks.getAudioData(index)->getUsedByteCount(), 0u);
        EXPECT_EQ(blocks.getAudioData(index)->getFrameCount(), 0u);
        EXPECT_EQ(blocks.getAudioData(index)->getPacketCount(), 0u);
    }
}

TEST(CAudioDataArrayTests, AssignmentCopiesTheBlocks)
{
    CAudioDataArray source(2, 64);
    std::memset(source.getAudioData(1)->getBytes(), 0x3C, 32);
    source.getAudioData(1)->setUsedByteCount(20);
    source.getAudioData(1)->setFrameCount(5);
    source.getTimeInfo().setSecondCount(2.0f);

    // The target starts with five blocks of 2 bytes, so the assignment has to replace both the
    // number of blocks and their capacity.
    CAudioDataArray target(5, 10);
    target = source;
    ASSERT_EQ(target.getAudioDataCount(), 2u);
    const CAudioData& copy = *target.getAudioData(1);
    EXPECT_NE(copy.getBytes(), source.getAudioData(1)->getBytes());
    EXPECT_EQ(copy.getByteCapacity(), 32u);
    EXPECT_EQ(copy.getUsedByteCount(), 20u);
    EXPECT_EQ(copy.getFrameCount(), 5u);
    EXPECT_EQ(std::memcmp(copy.getBytes(), source.getAudioData(1)->getBytes(), 32), 0);
    // The time info stays behind: the source has 2.0 seconds, the target keeps its own 0.
    EXPECT_EQ(target.getTimeInfo().getSecondCount(), 0.0f);
}

TEST(CAudioDataArrayTests, ViewsAreFilledBackIntoTheViewedBlocks)
{
    CAudioData first(16), second(16);
    first.setUsedByteCount(16);
    TPtrArray<CAudioData*> viewed;
    // The blocks are added in reverse so that the checks show the view following the list's order.
    viewed.add(&second);
    viewed.add(&first);
    CAudioDataArray view(viewed);
    ASSERT_EQ(view.getAudioDataCount(), 2u);
    EXPECT_EQ(view.getAudioData(0)->getBytes(), second.getBytes());
    // A view starts with a used count of 0, although the block it views, first, has 16 bytes in
    // use.
    EXPECT_EQ(view.getAudioData(1)->getUsedByteCount(), 0u);

    // Filled in place: only the counts go back. Given a buffer of its own: the bytes go back too.
    std::memset(view.getAudioData(0)->getBytes(), 0x11, 8);
    view.getAudioData(0)->setUsedByteCount(8);
    view.getAudioData(0)->setFrameCount(2);
    // At 24 bytes this is larger than the 16 of first, so taking the view back must also enlarge
    // first.
    CAudioData other(24);
    std::memset(other.getBytes(), 0x22, 24);
    other.setUsedByteCount(24);
    other.setPacketCount(3);
    *view.getAudioData(1) = other;
    EXPECT_NE(view.getAudioData(1)->getBytes(), first.getBytes());
    second.takeFromView(*view.getAudioData(0));
    first.takeFromView(*view.getAudioData(1));
    EXPECT_EQ(second.getUsedByteCount(), 8u);
    EXPECT_EQ(second.getFrameCount(), 2u);
    EXPECT_EQ(static_cast<const UInt8*>(second.getBytes())[7], 0x11);
    EXPECT_EQ(first.getUsedByteCount(), 24u);
    EXPECT_EQ(first.getPacketCount(), 3u);
    EXPECT_EQ(static_cast<const UInt8*>(first.getBytes())[23], 0x22);

    EXPECT_FATAL_IN(CAudioDataArray(TPtrArray<CAudioData*>()), "CAudioDataArray");
}

// Only the borrower's own pulls take loans, never a pull by another unit through the same blocks; each pull
// starts with the blocks' own buffers.
TEST(CAudioDataArrayTests, LoansAreOpenToTheBorrowersPullsAlone)
{
    // Only the addresses of these two serve, as the identities of two pulling units.
    int borrower = 0, other = 0;
    UInt8 lent[8] = {};
    CAudioDataArray blocks(2, 32);
    void* own = blocks.getAudioData(1)->getBytes();
    blocks.beginPull(&borrower);
    EXPECT_FALSE(blocks.takesLoans());

    // The offer returns the borrower it replaces: null here, and &borrower at the later offer to
    // other. It counts for the pulls begun after it.
    EXPECT_EQ(blocks.offerLoans(&borrower), nullptr);
    blocks.beginPull(&other);
    EXPECT_FALSE(blocks.takesLoans());
    blocks.beginPull(&borrower);
    EXPECT_TRUE(blocks.takesLoans());

    blocks.getAudioData(1)->lend(lent, 8, 1, 2);
    // A loan left over from the last pull ends here, which puts the block back on its own buffer.
    blocks.beginPull(&borrower);
    EXPECT_FALSE(blocks.getAudioData(1)->isLent());
    EXPECT_EQ(blocks.getAudioData(1)->getBytes(), own);

    blocks.getAudioData(0)->lend(lent, 8, 1, 2);
    blocks.endLoans();
    EXPECT_FALSE(blocks.getAudioData(0)->isLent());

    blocks.beginPull(&borrower);
    // A new offer takes effect at once: the running pull of the former borrower loses its right to
    // loans, and so do its later pulls.
    EXPECT_EQ(blocks.offerLoans(&other), &borrower);
    EXPECT_FALSE(blocks.takesLoans());
    blocks.beginPull(&borrower);
    EXPECT_FALSE(blocks.takesLoans());
}
