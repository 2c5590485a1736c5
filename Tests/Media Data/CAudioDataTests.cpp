/*
 * Exercises a single audio block: a byte buffer with a capacity and counts of used bytes, packets
 * and frames. The buffer is owned, viewed in someone else's memory, or lent for a while over the
 * block's own, and much of the testing is about which of these a call reads, writes or replaces.
 * The rest covers sample conversion, which works on the used bytes and appends after them. Two
 * helpers build blocks from byte lists and read the used part back for comparison.
 */
#include "CAudioData.h"
#include "CData.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Copies the used part alone, so comparisons ignore whatever lies between the used count and the
// capacity.
std::vector<UInt8> sUsedBytes(const CAudioData& block)
{
    const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
    return std::vector<UInt8>(bytes, bytes + block.getUsedByteCount());
}

// An owned block holding the bytes as its used data.
std::unique_ptr<CAudioData> sBlock(const std::vector<UInt8>& bytes, UInt32 capacity = 0)
{
    // The capacity is raised to the number of bytes when it is smaller, as with the default 0.
    // Packet and frame counts stay 0 unless a test sets them.
    auto block = std::make_unique<CAudioData>(std::max<UInt32>(capacity, (UInt32) bytes.size()));
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(block->getBytes(), bytes.data(), bytes.size());
    block->setUsedByteCount((UInt32) bytes.size());
    return block;
}

} // namespace

TEST(CAudioDataTests, CountsStayWithinTheCapacity)
{
    CAudioData block(64);
    EXPECT_EQ(block.getByteCapacity(), 64u);
    EXPECT_EQ(block.getUsedByteCount(), 0u);
    EXPECT_EQ(block.getPacketCount(), 0u);
    EXPECT_EQ(block.getFrameCount(), 0u);
    EXPECT_EQ(block.getTimeInfo().getSecondCount(), 0.0f);

    block.setUsedByteCount(64);
    block.setPacketCount(3);
    block.setFrameCount(16);
    EXPECT_EQ(block.getUsedByteCount(), 64u);
    // The bound is inclusive: 64 of 64 bytes was accepted above, 65 ends in the fatal path.
    EXPECT_FATAL_IN(block.setUsedByteCount(65), "setUsedByteCount");

    block.clear();
    EXPECT_EQ(block.getUsedByteCount(), 0u);
    EXPECT_EQ(block.getPacketCount(), 0u);
    EXPECT_EQ(block.getFrameCount(), 0u);
    EXPECT_EQ(block.getByteCapacity(), 64u);
}

TEST(CAudioDataTests, ViewsMemoryOfOthers)
{
    UInt8 memory[16] = {};
    // The numbers are capacity, used bytes, packets and frames, in that order.
    CAudioData view(memory, sizeof(memory), 8, 1, 2);
    EXPECT_EQ(view.getBytes(), memory);
    EXPECT_EQ(view.getUsedByteCount(), 8u);
    EXPECT_EQ(view.getPacketCount(), 1u);
    EXPECT_EQ(view.getFrameCount(), 2u);

    // A view of a CData takes its whole size as used, so only the packet and frame counts are
    // passed.
    CData data((UInt32) 100);
    CAudioData dataView(data, 5, 25);
    EXPECT_EQ(dataView.getBytes(), data.getBytePtr());
    EXPECT_EQ(dataView.getByteCapacity(), 100u);
    EXPECT_EQ(dataView.getUsedByteCount(), 100u);
    EXPECT_EQ(dataView.getFrameCount(), 25u);
}

TEST(CAudioDataTests, AssignmentCopiesIntoAnOwnedBuffer)
{
    CData data((UInt32) 100);
    CAudioData target(data, 0, 0);
    auto source = sBlock(std::vector<UInt8>(4096, 0x5A));
    source->setPacketCount(2);
    source->setFrameCount(1024);
    source->getTimeInfo().setSecondCount(3.0f);

    // The target views the data's memory, so the assignment must move it to a buffer of its own
    // and not write through. Packet and frame counts come along, the time info does not: 3.0
    // seconds in the source, 0 in the target.
    target = *source;
    EXPECT_NE(target.getBytes(), data.getBytePtr());
    EXPECT_EQ(target.getByteCapacity(), 4096u);
    EXPECT_EQ(sUsedBytes(target), sUsedBytes(*source));
    EXPECT_EQ(target.getPacketCount(), 2u);
    EXPECT_EQ(target.getFrameCount(), 1024u);
    EXPECT_EQ(target.getTimeInfo().getSecondCount(), 0.0f);
    EXPECT_EQ(data, CData((UInt32) 100));

    // Viewed memory of the very size is left alone too.
    UInt8 memory[4] = {1, 2, 3, 4};
    CAudioData sameSize(memory, 4, 0, 0, 0);
    auto small = sBlock({9, 9, 9, 9});
    // Four bytes would fit in the viewed four, so a test of capacity alone would overwrite the
    // memory with nines.
    sameSize = *small;
    EXPECT_NE(sameSize.getBytes(), memory);
    EXPECT_EQ(memory[0], 1);

    // An owned buffer grows but does not shrink.
    CAudioData owned(8192);
    void* bytes = owned.getBytes();
    owned = *small;
    EXPECT_EQ(owned.getBytes(), bytes);
    EXPECT_EQ(owned.getByteCapacity(), 8192u);
    EXPECT_EQ(sUsedBytes(owned), std::vector<UInt8>({9, 9, 9, 9}));
}

TEST(CAudioDataTests, SetsTheCapacity)
{
    CAudioData block(100);
    block.setUsedByteCount(80);
    void* bytes = block.getBytes();

    // With false the call only ensures room: 50 is less than the present 100, so the buffer and
    // its address stay. With true the capacity becomes exactly what is asked, even if smaller.
    block.setByteCapacity(50, false);
    EXPECT_EQ(block.getBytes(), bytes);
    EXPECT_EQ(block.getByteCapacity(), 100u);

    block.setByteCapacity(50, true);
    EXPECT_EQ(block.getByteCapacity(), 50u);
    // The used count never claims more than the new buffer holds.
    EXPECT_EQ(block.getUsedByteCount(), 50u);

    // Growing to 200 replaces the buffer, yet the used count of 50 is carried over.
    block.setByteCapacity(200, false);
    EXPECT_EQ(block.getByteCapacity(), 200u);
    EXPECT_EQ(block.getUsedByteCount(), 50u);

    UInt8 memory[8] = {};
    CAudioData view(memory, 8, 8, 1, 1);
    // A view cannot grow in memory it does not own, so it changes to a buffer of its own.
    view.setByteCapacity(16, false);
    EXPECT_NE(view.getBytes(), memory);
    EXPECT_EQ(view.getByteCapacity(), 16u);
}

TEST(CAudioDataTests, FlipsTheSignBitOfUsedBytesOnly)
{
    std::vector<UInt8> bytes = {0x00, 0x7F, 0x80, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x11, 0x22};
    auto block = sBlock(bytes);
    // Eleven is no multiple of 4 or 8, so a flip that worked in larger words would still have to
    // treat the last three bytes singly and stop before 0x11.
    block->setUsedByteCount(11);
    block->flipSignBit8();

    const UInt8* flipped = static_cast<const UInt8*>(block->getBytes());
    for (UInt32 index = 0; index < 11; index++)
        EXPECT_EQ(flipped[index], bytes[index] ^ 0x80) << index;
    EXPECT_EQ(flipped[11], 0x11);
    EXPECT_EQ(flipped[12], 0x22);
}

TEST(CAudioDataTests, UnpacksLittleEndianSamples)
{
    struct SCase {
        std::vector<UInt8> mBytes;
        UInt32 mBits;
        std::vector<SInt32> mValues;
    };
    // Samples narrower than 32 bits are sign-extended: the 24-bit bytes 00 00 80 form 0x800000,
    // and 8388608 - 16777216 = -8388608. In the last case seven bytes hold three whole 16-bit
    // samples, and the seventh byte is dropped.
    const SCase cases[] = {
            {{0xFF, 0x7F}, 16, {32767}},
            {{0x00, 0x80}, 16, {-32768}},
            {{0x00, 0x00, 0x80}, 24, {-8388608}},
            {{0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00}, 24, {8388607, 1}},
            {{0x80, 0x7F, 0xFF}, 8, {-128, 127, -1}},
            {{0x01, 0x00, 0x00, 0x80}, 32, {-2147483647}},
            {{1, 0, 2, 0, 3, 0, 4}, 16, {1, 2, 3}},
    };
    for (const SCase& testCase : cases) {
        // The frame count is left at 0, so the number of samples has to come from the used bytes.
        auto block = sBlock(testCase.mBytes);
        // The filler 12345 is in no expected list, so a sample that was never written fails the
        // comparison.
        std::vector<SInt32> values(testCase.mValues.size() + 1, 12345);
        block->unpackToInt32(values.data(), testCase.mBits);
        values.pop_back();
        EXPECT_EQ(values, testCase.mValues) << testCase.mBits;
    }

    auto block = sBlock({1, 2, 3, 4});
    SInt32 untouched = 7;
    // A width of 12 bits writes nothing and returns, whereas appendPackedInterleaved treats the
    // same width as fatal.
    block->unpackToInt32(&untouched, 12);
    EXPECT_EQ(untouched, 7);
}

TEST(CAudioDataTests, AppendsPackedInterleavedSamples)
{
    struct SCase {
        UInt32 mBits;
        std::vector<std::vector<SInt32>> mChannels;
        std::vector<UInt8> mBytes;
    };
    // Output goes frame by frame: the 8-bit channels {1, 2} and {-1, -2} become 1, -1, 2, -2, or
    // 01 FF 02 FE.
    const SCase cases[] = {
            {16, {{1}, {-1}}, {0x01, 0x00, 0xFF, 0xFF}},
            {8, {{1, 2}, {-1, -2}}, {0x01, 0xFF, 0x02, 0xFE}},
            {24, {{-8388608}}, {0x00, 0x00, 0x80}},
            {32, {{0x12345678}}, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const SCase& testCase : cases) {
        // One byte is already in use, so the samples must land at offset 1, which is unaligned for
        // the 16-bit and 32-bit cases, and must leave 0xAA in place.
        auto block = sBlock({0xAA}, 64);
        block->setPacketCount(1);
        block->setFrameCount(1);
        std::vector<SInt32*> channels;
        // The cases are const but the call takes pointers to mutable samples, hence the copy. It
        // must outlive the call and not be resized, as the pointers lead into it.
        std::vector<std::vector<SInt32>> values = testCase.mChannels;
        for (std::vector<SInt32>& channel : values)
            channels.push_back(channel.data());
        UInt32 frames = (UInt32) values[0].size();

        block->appendPackedInterleaved(channels.data(), (UInt32) channels.size(), frames, testCase.mBits);
        std::vector<UInt8> expected = {0xAA};
        expected.insert(expected.end(), testCase.mBytes.begin(), testCase.mBytes.end());
        EXPECT_EQ(sUsedBytes(*block), expected) << testCase.mBits;
        // Each appended frame counts as one packet too, and both counts are added to, not
        // replaced.
        EXPECT_EQ(block->getPacketCount(), 1 + frames);
        EXPECT_EQ(block->getFrameCount(), 1 + frames);
    }

    CAudioData block(16);
    SInt32 value = 0;
    SInt32* channel = &value;
    EXPECT_FATAL_IN(block.appendPackedInterleaved(&channel, 1, 1, 12), "appendPackedInterleaved");
    // Five frames of 4 bytes need 20 of the 16 bytes. The channel holds a single value, so the
    // append must stop before it reads the samples.
    EXPECT_FATAL_IN(block.appendPackedInterleaved(&channel, 1, 5, 32), "getAppendPointer");
}

TEST(CAudioDataTests, DeinterleavesAndInterleavesAgain)
{
    for (UInt32 channelCount : {1u, 2u, 6u}) {
        const UInt32 frames = 37;
        std::vector<UInt32> samples(frames * channelCount);
        // The index fills the top byte. The largest is 6 * 37 - 1 = 221, which still fits, so no
        // two samples of a run are alike and a misplaced one shows.
        for (UInt32 index = 0; index < samples.size(); index++)
            samples[index] = 0x01000000u * index + 0x0101u * channelCount;
        CAudioData source(samples.data(), (UInt32) samples.size() * 4, (UInt32) samples.size() * 4, frames, frames);

        std::vector<std::vector<UInt32>> channels(channelCount, std::vector<UInt32>(frames));
        std::vector<void*> pointers;
        for (std::vector<UInt32>& channel : channels)
            pointers.push_back(channel.data());
        source.deinterleave32(pointers.data(), channelCount);
        // Frame 1 of the last channel lies at channelCount + channelCount - 1; with six channels
        // that is sample 11.
        EXPECT_EQ(channels[channelCount - 1][1], samples[2 * channelCount - 1]) << channelCount;

        CAudioData target((UInt32) samples.size() * 4);
        target.appendInterleaved32(pointers.data(), channelCount, frames);
        EXPECT_EQ(target.getUsedByteCount(), samples.size() * 4);
        EXPECT_EQ(target.getFrameCount(), frames);
        EXPECT_EQ(target.getPacketCount(), frames);
        EXPECT_EQ(std::memcmp(target.getBytes(), samples.data(), samples.size() * 4), 0) << channelCount;
    }

    CAudioData empty(4);
    // With no channels, the null pointer list is not read.
    empty.deinterleave32(nullptr, 0);
    EXPECT_EQ(empty.getUsedByteCount(), 0u);
}

TEST(CAudioDataTests, MakesPacketLocations)
{
    // A run gives its packet count, the frames per packet and the bytes per packet.
    SAudioPacketsInfo first{2, 1024, 300};
    SAudioPacketsInfo second{1, 1024, 200};
    TPtrArray<SAudioPacketsInfo*> runs;
    runs.add(&first).add(&second);

    std::unique_ptr<TPtrArray<SAudioPacketLocationInfo*>> locations(CAudioData::sMakePacketLocationInfos(runs));
    ASSERT_EQ(locations->getCount(), 3u);
    // Offsets continue from one run into the next: the two packets of 300 bytes put the third at
    // 600.
    const UInt64 offsets[] = {0, 300, 600};
    const UInt32 sizes[] = {300, 300, 200};
    for (UInt32 index = 0; index < 3; index++) {
        EXPECT_EQ(locations->getItemAt(index)->mByteOffset, offsets[index]);
        EXPECT_EQ(locations->getItemAt(index)->mByteCount, sizes[index]);
        EXPECT_EQ(locations->getItemAt(index)->mFrameCount, 1024u);
    }
    // The array does not delete its items, so the caller frees each location as well as the array.
    for (SAudioPacketLocationInfo* location : *locations)
        delete location;
}

TEST(CAudioDataTests, OwnedBuffersStartOnACacheLine)
{
    for (UInt32 size : {1u, 100u, 8192u}) {
        CAudioData block(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.getBytes()) % 64, 0u) << size;
        // Growing allocates again, for example from 100 to 1100 bytes, so the new buffer's
        // alignment is checked separately.
        block.setByteCapacity(size + 1000, false);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.getBytes()) % 64, 0u) << size;
    }
}

// A loan points the block at its lender's samples; the block's own buffer, untouched, returns when it ends, is
// resized or is assigned; keeping a loan copies the samples into it. The lent memory is never freed (ASan).
TEST(CAudioDataTests, LoansLeaveTheOwnBufferAndComeBack)
{
    std::vector<UInt8> lent = {1, 2, 3, 4, 5, 6, 7, 8};
    CAudioData block(16);
    void* own = block.getBytes();
    // The fill pattern shows later that the loan wrote nothing into the own buffer.
    std::memset(own, 0xEE, 16);
    EXPECT_FALSE(block.isLent());

    block.lend(lent.data(), 8, 2, 4);
    EXPECT_TRUE(block.isLent());
    EXPECT_EQ(block.getBytes(), lent.data());
    // The capacity is still that of the own buffer, 16, not the 8 bytes lent.
    EXPECT_EQ(block.getByteCapacity(), 16u);
    EXPECT_EQ(block.getUsedByteCount(), 8u);
    EXPECT_EQ(block.getPacketCount(), 2u);
    EXPECT_EQ(block.getFrameCount(), 4u);
    block.endLoan();
    EXPECT_FALSE(block.isLent());
    EXPECT_EQ(block.getBytes(), own);
    EXPECT_EQ(static_cast<const UInt8*>(own)[0], 0xEE);

    block.lend(lent.data(), 8, 2, 4);
    block.keepLoan();
    EXPECT_FALSE(block.isLent());
    EXPECT_EQ(block.getBytes(), own);
    EXPECT_EQ(sUsedBytes(block), lent);

    block.lend(lent.data(), 8, 2, 4);
    block.setByteCapacity(64, false);
    EXPECT_FALSE(block.isLent());
    EXPECT_NE(block.getBytes(), lent.data());

    block.lend(lent.data(), 8, 2, 4);
    *sBlock({9, 9}) = block;
    // This block is itself on loan and owns just 4 bytes. Assigning 8 must end its loan and
    // enlarge its own buffer; writing to the current pointer would change the lender's samples,
    // which the last comparison would show.
    CAudioData copy(4);
    copy.lend(lent.data(), 4, 1, 1);
    copy = block;
    EXPECT_FALSE(copy.isLent());
    EXPECT_EQ(sUsedBytes(copy), lent);
    EXPECT_EQ(lent, (std::vector<UInt8>{1, 2, 3, 4, 5, 6, 7, 8}));

    // The block's own capacity, 64 since the resize, limits a loan, so that keepLoan has room to
    // copy it.
    EXPECT_FATAL_IN(block.lend(lent.data(), 65, 1, 1), "lend");
    // Deleted while lent.
    auto lentAtTheEnd = std::make_unique<CAudioData>(8);
    lentAtTheEnd->lend(lent.data(), 8, 1, 1);
}

// A view that was lent samples gives them back by copying; a view filled in place gives only its counts.
TEST(CAudioDataTests, TakingFromALentViewCopiesTheSamples)
{
    std::vector<UInt8> lent = {4, 3, 2, 1};
    CAudioData target(8);
    // The view lies on the target's own bytes. Whether it still points there decides if
    // takeFromView has to copy.
    CAudioData view(target.getBytes(), 8, 0, 0, 0);
    view.lend(lent.data(), 4, 1, 1);
    target.takeFromView(view);
    EXPECT_EQ(sUsedBytes(target), lent);
    EXPECT_EQ(target.getFrameCount(), 1u);

    // The view is back on the target's bytes, so only the count of 2 is taken. The 4 and 3 read
    // below are left from the copy made before.
    view.endLoan();
    view.setUsedByteCount(2);
    target.takeFromView(view);
    EXPECT_EQ(sUsedBytes(target), (std::vector<UInt8>{4, 3}));
}
