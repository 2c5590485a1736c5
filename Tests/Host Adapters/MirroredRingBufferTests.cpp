/*
 * Checks a ring buffer in both forms it can take: memory mapped twice in a row, so that one run of
 * bytes can cross the end, and ordinary memory, used when that mapping fails. The fixture makes
 * one ring per test and runs its tests for both forms, whose lengths and longest runs differ. The
 * last test makes its own rings and fails the mapping at one step after another.
 */
#include "MirroredRingBuffer.h"

#include "CMirroredMapping.h"
#include "SMirroredFallbackScope.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class MirroredRingBufferTests : public testing::TestWithParam<bool> {
protected:
    // mFallback is constructed before this body runs, so the failing step is already in force when
    // the ring is made. Standard error is captured round that one call, and the length test
    // compares the text.
    MirroredRingBufferTests() : mFallback(GetParam())
    {
        testing::internal::CaptureStderr();
        mRing = MirroredRingBufferCreate(kCapacity);
        mMessages = testing::internal::GetCapturedStderr();
    }
    ~MirroredRingBufferTests() override { MirroredRingBufferDispose(mRing); }

    bool isFallback() const { return GetParam(); }

    // One byte over 4096, so with 4096-byte pages a mirrored ring has to round up, while a
    // fallback ring keeps the odd length.
    static constexpr UInt32 kCapacity = 4097;
    SMirroredFallbackScope mFallback;
    MirroredRingBuffer* mRing;
    std::string mMessages;
};

}

TEST_P(MirroredRingBufferTests, LengthIsWholePagesOnlyWhenMirrored)
{
    UInt32 pageSize = (UInt32) Host::CMirroredMapping::getPageSize();
    EXPECT_EQ(mRing->isMirrored, !isFallback());
    EXPECT_EQ(mRing->length, isFallback() ? kCapacity : ((kCapacity + pageSize - 1) / pageSize) * pageSize);
    EXPECT_EQ(mRing->bufferEnd, mRing->buffer + mRing->length);
    EXPECT_EQ(mMessages, isFallback() ? "vm_allocate initial chunk: Invalid argument\n" : "");
    // (4097 + 4095) / 4096 is 2, and two pages are 8192 bytes.
    if (!isFallback() && (pageSize == 4096)) {
        EXPECT_EQ(mRing->length, 8192u);
    }
}

TEST_P(MirroredRingBufferTests, TheSecondCopyShowsTheFirst)
{
    if (isFallback())
        GTEST_SKIP() << "only a mirrored ring has a second copy";
    for (UInt32 k = 0; k < mRing->length; k++)
        mRing->buffer[k] = (UInt8) (k * 13);
    // Index length + k lies past bufferEnd, in the second mapping, where bytes written through the
    // first must show without being copied.
    for (UInt32 k = 0; k < mRing->length; k++)
        ASSERT_EQ(mRing->buffer[mRing->length + k], mRing->buffer[k]) << k;
}

TEST_P(MirroredRingBufferTests, FillingEveryWritableByteAndReadingItAllEmptiesTheRing)
{
    UInt8* writePointer = nullptr;
    UInt32 writable = MirroredRingBufferGetWritable(mRing, &writePointer);
    EXPECT_EQ(writable, mRing->length);
    EXPECT_EQ(writePointer, mRing->buffer);
    MirroredRingBufferDidWrite(mRing, writable);
    UInt8* readPointer = nullptr;
    // After length bytes the write position has come round to the read position, just as in an
    // empty ring, so the stored amount has to tell full from empty.
    EXPECT_EQ(MirroredRingBufferGetReadable(mRing, &readPointer), mRing->length);
    EXPECT_EQ(readPointer, mRing->buffer);
    EXPECT_EQ(MirroredRingBufferGetWritable(mRing, nullptr), 0u);

    MirroredRingBufferDidRead(mRing, mRing->length);
    EXPECT_EQ(MirroredRingBufferGetReadable(mRing, &readPointer), 0u);
    EXPECT_EQ(readPointer, nullptr);
}

TEST_P(MirroredRingBufferTests, AfterAWrapOnlyTheMirroredRingOffersOneRun)
{
    UInt32 length = mRing->length;
    // Leaves 100 bytes stored from length - 200 on. The free space is length - 100, but a fallback
    // run stops at the end of the memory: 100 of 3997 free bytes when the length is 4097.
    MirroredRingBufferDidWrite(mRing, length - 100);
    MirroredRingBufferDidRead(mRing, length - 200);
    UInt8* writePointer = nullptr;
    EXPECT_EQ(MirroredRingBufferGetWritable(mRing, &writePointer), isFallback() ? 100u : length - 100);
    EXPECT_EQ(writePointer, mRing->buffer + length - 100);
    // Both forms take 300 bytes, the fallback ring in two steps because its first run holds only
    // 100. The write position wraps to 200.
    MirroredRingBufferDidWrite(mRing, isFallback() ? 100 : 300);
    if (isFallback())
        MirroredRingBufferDidWrite(mRing, 200);

    UInt8* readPointer = nullptr;
    EXPECT_EQ(MirroredRingBufferGetReadable(mRing, &readPointer), isFallback() ? 200u : 400u);
    EXPECT_EQ(readPointer, mRing->buffer + length - 200);
    EXPECT_EQ(MirroredRingBufferGetStored(mRing), 400u);
    // From 200 the free run ends at the read position, length - 200, before the end of the memory,
    // so both forms offer the same amount.
    EXPECT_EQ(MirroredRingBufferGetWritable(mRing, &writePointer), length - 400);
    EXPECT_EQ(writePointer, mRing->buffer + 200);
}

TEST_P(MirroredRingBufferTests, ZeroCountsChangeNothing)
{
    MirroredRingBufferDidWrite(mRing, 10);
    MirroredRingBufferDidWrite(mRing, 0);
    MirroredRingBufferDidRead(mRing, 0);
    UInt8* readPointer = nullptr;
    EXPECT_EQ(MirroredRingBufferGetReadable(mRing, &readPointer), 10u);
    EXPECT_EQ(readPointer, mRing->buffer);
    MirroredRingBufferEmpty(mRing);
    EXPECT_EQ(MirroredRingBufferGetReadable(mRing, &readPointer), 0u);
    // A fallback ring can offer its whole length in one run only from the start of the buffer, so
    // emptying must also have moved the write position back from 10.
    EXPECT_EQ(MirroredRingBufferGetWritable(mRing, nullptr), mRing->length);
}

TEST_P(MirroredRingBufferTests, CopyOutJoinsTheRunsRoundTheEnd)
{
    UInt32 length = mRing->length;
    for (UInt32 k = 0; k < length; k++)
        mRing->buffer[k] = (UInt8) k;
    // Brings both positions to length - 2 with nothing stored, so the next four bytes straddle the
    // end. For a length of 4097 they are indexes 4095, 4096, 0 and 1, holding 255, 0, 0 and 1.
    MirroredRingBufferDidWrite(mRing, length - 2);
    MirroredRingBufferDidRead(mRing, length - 2);
    MirroredRingBufferDidWrite(mRing, 2);
    MirroredRingBufferDidWrite(mRing, 2);
    UInt8 bytes[4] = {};
    MirroredRingBufferCopyOut(mRing, 0, 4, bytes);
    EXPECT_EQ(bytes[0], (UInt8) (length - 2));
    EXPECT_EQ(bytes[1], (UInt8) (length - 1));
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 1);
}

INSTANTIATE_TEST_SUITE_P(Rings, MirroredRingBufferTests, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Fallback" : "Mirrored"; });

TEST(MirroredRingBufferFallbackTests, EveryFailingStepFallsBackToAWorkingRing)
{
    for (auto step : {Host::CMirroredMapping::kStepCreateFile, Host::CMirroredMapping::kStepSizeFile,
                      Host::CMirroredMapping::kStepReserve, Host::CMirroredMapping::kStepMapFirst,
                      Host::CMirroredMapping::kStepMapSecond}) {
        Host::CMirroredMapping::setFailingStep(step);
        testing::internal::CaptureStderr();
        MirroredRingBuffer* ring = MirroredRingBufferCreate(1000);
        std::string messages = testing::internal::GetCapturedStderr();
        // Cleared straight after the ring is made, since the setting outlives the call and would
        // make later rings fall back too.
        Host::CMirroredMapping::setFailingStep(Host::CMirroredMapping::kStepNone);
        EXPECT_FALSE(ring->isMirrored) << step;
        EXPECT_NE(messages.find(": Invalid argument\n"), std::string::npos) << step;
        EXPECT_EQ(ring->length, 1000u);
        UInt8* writePointer = nullptr;
        EXPECT_EQ(MirroredRingBufferGetWritable(ring, &writePointer), 1000u);
        memset(writePointer, 0x5A, 1000);
        MirroredRingBufferDidWrite(ring, 1000);
        EXPECT_EQ(MirroredRingBufferGetStored(ring), 1000u);
        MirroredRingBufferDispose(ring);
    }
}
