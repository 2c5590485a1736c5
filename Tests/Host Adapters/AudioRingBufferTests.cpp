/*
 * Tests an audio ring buffer that keeps one byte ring per buffer of the format and a parallel ring
 * with one flag byte per frame. A writer asks for write buffers, fills them, sets their byte sizes
 * and commits with DidWrite; a reader calls Read, which hands out frames and their combined flags,
 * and frees them with DidRead. The parameterized tests run on both mirrored and fallback memory.
 * Further tests cover the fatal consistency checks and a writer and a reader on separate threads.
 */
#include "AudioRingBuffer.h"

#include "CAudioConverter.h"
#include "CMirroredMapping.h"
#include "FatalPathExpectations.h"
#include "SMirroredFallbackScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

using Host::CAudioBufferListStorage;
using Host::CAudioConverter;
using Host::SAudioStreamBasicDescription;

namespace {

// Describes packed 32-bit float PCM with one frame per packet. Bytes per frame are counted per
// buffer: interleaved stereo has 8 in its single buffer, non-interleaved stereo has 4 in each of
// two.
SAudioStreamBasicDescription sMakeFloatFormat(UInt32 channels, bool interleaved, Float64 rate)
{
    UInt32 flags = CAudioConverter::kFormatFlagIsFloat | CAudioConverter::kFormatFlagIsPacked |
                   (interleaved ? 0 : (UInt32) CAudioConverter::kFormatFlagIsNonInterleaved);
    UInt32 bytesPerFrame = 4 * (interleaved ? channels : 1);
    return {rate, CAudioConverter::kFormatLinearPCM, flags, bytesPerFrame, 1, bytesPerFrame, channels, 32, 0};
}

// Writes frames of bytes counting on from next (per buffer an own offset), with the flag items given.
void sWrite(AudioRingBufferInfo* info, UInt32 frames, UInt32& next, const std::vector<SAudioRingBufferFlagItem>& items = {})
{
    CAudioBufferListStorage list(info->mBuffersCount);
    UInt32 writable = 0;
    AudioRingBufferGetWriteBuffers(info, list.get(), &writable);
    // A failed assertion returns from this helper alone, before anything is written or next moves
    // on.
    ASSERT_GE(writable, frames);
    UInt32 bytes = frames * info->mASBD.mBytesPerFrame;
    for (UInt32 index = 0; index < info->mBuffersCount; index++) {
        UInt8* data = static_cast<UInt8*>(list.get()->mBuffers[index].mData);
        for (UInt32 k = 0; k < bytes; k++)
            data[k] = (UInt8) (next + k + (index * 101));
        // The size must agree with the frame count given to DidWrite, which treats a mismatch as
        // fatal.
        list.get()->mBuffers[index].mDataByteSize = bytes;
    }
    next += bytes;
    AudioRingBufferDidWrite(info, list.get(), frames, items.data(), (UInt32) items.size());
}

// Holds one non-interleaved stereo ring of a quarter second at 44100 Hz. The parameter is true for
// fallback memory and false for mirrored memory.
class AudioRingBufferTests : public testing::TestWithParam<bool> {
protected:
    // The fallback scope is a member, so it is in force before the body creates the ring and lasts
    // until after the destructor has disposed of it. What creation prints to stderr is captured
    // and dropped.
    AudioRingBufferTests() : mFallback(GetParam())
    {
        testing::internal::CaptureStderr();
        mInfo = AudioRingBufferCreate(sMakeFloatFormat(2, false, 44100.0), 4 * 4096, 0.25f);
        testing::internal::GetCapturedStderr();
    }
    ~AudioRingBufferTests() override { AudioRingBufferDispose(mInfo); }

    SMirroredFallbackScope mFallback;
    AudioRingBufferInfo* mInfo;
    CAudioBufferListStorage mList{2};
};

}

TEST_P(AudioRingBufferTests, AQuarterSecondOfStereoFloatIsTwoRingsOfWholePagesAndAFlagsRing)
{
    // The lengths below hold for pages of 4096 bytes, so another page size stops the test here.
    ASSERT_EQ(Host::CMirroredMapping::getPageSize(), 4096u);
    EXPECT_EQ(mInfo->mBuffersCount, 2u);
    ASSERT_EQ(mInfo->mBuffers.size(), 2u);
    for (const SAudioRingBufferBuffer& buffer : mInfo->mBuffers) {
        // A quarter second is 11025 frames, or 44100 bytes at 4 per frame, rounded up to 11 pages:
        // 45056.
        EXPECT_EQ(buffer.ring->length, 45056u);
        EXPECT_EQ(buffer.maxBytes, 16384u);
        EXPECT_EQ(buffer.ring->isMirrored, !GetParam());
    }
    // One flag byte for each of the 45056 / 4 = 11264 frames. Mirrored memory rounds that up to 3
    // whole pages, 12288; the fallback keeps the exact count.
    EXPECT_EQ(mInfo->flagsRing->length, GetParam() ? 11264u : 12288u);
}

TEST_P(AudioRingBufferTests, ReadsHandOutTheStoredFramesWithoutConsumingThem)
{
    UInt32 next = 0;
    sWrite(mInfo, 1000, next, {{10, kAudioRingBufferFlagLoopStart}});
    UInt32 flags = 0;
    UInt32 framesRead = 0;
    AudioRingBufferRead(mInfo, 512, mList.get(), &flags, &framesRead);
    EXPECT_EQ(framesRead, 512u);
    EXPECT_EQ(flags, kAudioRingBufferFlagLoopStart);
    EXPECT_EQ(mList.get()->mBuffers[1].mDataByteSize, 2048u);
    // Enough frames are stored, so the list points straight into the ring and nothing is copied to
    // scratch.
    EXPECT_EQ(mList.get()->mBuffers[0].mData, mInfo->mBuffers[0].ring->buffer);
    EXPECT_EQ(static_cast<UInt8*>(mList.get()->mBuffers[1].mData)[5], (UInt8) (5 + 101));
    EXPECT_EQ(AudioRingBufferGetPendingFrames(mInfo), 512u);

    // With no DidRead in between, this read gets the same 512 frames again; had the first one
    // consumed them, just 488 would be left.
    AudioRingBufferRead(mInfo, 512, mList.get(), &flags, &framesRead);
    EXPECT_EQ(framesRead, 512u);
    AudioRingBufferDidRead(mInfo);
    EXPECT_EQ(AudioRingBufferGetPendingFrames(mInfo), 0u);
    AudioRingBufferRead(mInfo, 512, mList.get(), &flags, &framesRead);
    // DidRead freed the 512 frames of one read, not of both: 1000 - 512 = 488. The flagged frame
    // 10 went with them, so the flags are now 0.
    EXPECT_EQ(framesRead, 488u);
    EXPECT_EQ(flags, 0u);
}

TEST_P(AudioRingBufferTests, AShortReadIsZeroPaddedAndCountsOnlyTheStoredFrames)
{
    UInt32 next = 0;
    sWrite(mInfo, 100, next);
    UInt32 flags = 0;
    UInt32 framesRead = 0;
    AudioRingBufferRead(mInfo, 256, mList.get(), &flags, &framesRead);
    EXPECT_EQ(framesRead, 100u);
    for (UInt32 index = 0; index < 2; index++) {
        const UInt8* data = static_cast<const UInt8*>(mList.get()->mBuffers[index].mData);
        // A read that asks for more than is stored comes from the scratch memory, where zeros can
        // follow the audio without touching the ring.
        EXPECT_EQ(data, mInfo->mBuffers[index].scratch);
        EXPECT_EQ(mList.get()->mBuffers[index].mDataByteSize, 1024u);
        // 100 frames are 400 bytes, so 399 is the last stored one: 143 in the first buffer, and
        // (399 + 101) mod 256 = 244 in the second. Silence fills the rest up to 256 * 4 = 1024.
        EXPECT_EQ(data[399], (UInt8) (399 + (index * 101)));
        for (UInt32 k = 400; k < 1024; k++)
            ASSERT_EQ(data[k], 0) << k;
    }
}

TEST_P(AudioRingBufferTests, TheEndFlagStaysUntilEmpty)
{
    UInt32 next = 0;
    sWrite(mInfo, 64, next);
    // An end mark needs no audio: zero frames are written with one flag item.
    sWrite(mInfo, 0, next, {{0, kAudioRingBufferFlagEnd}});
    UInt32 flags = 0;
    UInt32 framesRead = 0;
    AudioRingBufferRead(mInfo, 64, mList.get(), &flags, &framesRead);
    EXPECT_EQ(framesRead, 64u);
    // The end is held back while there are frames to deliver, so a reader does not stop before it
    // has played them.
    EXPECT_EQ(flags, 0u);
    AudioRingBufferDidRead(mInfo);
    // Two passes show that DidRead does not clear the end flag; emptying the ring does.
    for (int pass = 0; pass < 2; pass++) {
        AudioRingBufferRead(mInfo, 64, mList.get(), &flags, &framesRead);
        EXPECT_EQ(framesRead, 0u);
        EXPECT_EQ(flags, kAudioRingBufferFlagEnd);
        AudioRingBufferDidRead(mInfo);
    }
    AudioRingBufferEmpty(mInfo);
    AudioRingBufferRead(mInfo, 64, mList.get(), &flags, &framesRead);
    EXPECT_EQ(flags, 0u);
}

TEST_P(AudioRingBufferTests, AWrongBufferCountIsReportedAndIgnored)
{
    CAudioBufferListStorage single(1);
    UInt32 frames = 77;
    testing::internal::CaptureStderr();
    AudioRingBufferGetWriteBuffers(mInfo, single.get(), &frames);
    AudioRingBufferDidWrite(mInfo, single.get(), 0, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "AudioRingBuffer bufferList->mNumberBuffers 1 != info->mBuffersCount 2\n"
              "AudioRingBuffer bufferList->mNumberBuffers 1 != info->mBuffersCount 2\n");
    // The refused call leaves the output count as the caller set it.
    EXPECT_EQ(frames, 77u);
    EXPECT_EQ(MirroredRingBufferGetStored(mInfo->flagsRing), 0u);
}

TEST_P(AudioRingBufferTests, ReadingAcrossTheEndDeliversEveryWrittenByteWithoutAGap)
{
    // One and a half ring lengths in chunks of odd sizes, read in slices of 512 frames.
    UInt32 ringFrames = mInfo->mBuffers[0].ring->length / 4;
    // 11264 frames make one lap, so the total is 16896. Full chunks of 700 against reads of 512
    // make the 17th write start at frame 11200 and run over the ring's end.
    UInt32 total = ringFrames + (ringFrames / 2);
    UInt32 next = 0;
    UInt32 written = 0;
    UInt32 expected = 0;
    std::vector<UInt8> received;
    while (expected < total * 4) {
        CAudioBufferListStorage list(2);
        UInt32 writable = 0;
        AudioRingBufferGetWriteBuffers(mInfo, list.get(), &writable);
        // The last chunks shrink to what is left, and then nothing more is written while the reads
        // drain the backlog.
        UInt32 chunk = std::min({writable, 700u, total - written});
        if (chunk > 0) {
            sWrite(mInfo, chunk, next);
            written += chunk;
        }
        UInt32 flags = 0;
        UInt32 framesRead = 0;
        AudioRingBufferRead(mInfo, 512, mList.get(), &flags, &framesRead);
        // expected counts bytes, so a quarter of it is the frames already read, and the difference
        // is what the ring holds.
        ASSERT_EQ(framesRead, std::min(512u, written - (expected / 4)));
        const UInt8* data = static_cast<const UInt8*>(mList.get()->mBuffers[0].mData);
        received.insert(received.end(), data, data + (framesRead * 4));
        expected += framesRead * 4;
        AudioRingBufferDidRead(mInfo);
    }
    ASSERT_EQ(received.size(), total * 4);
    // The first buffer has no offset and next began at 0, so byte k of the stream is k mod 256.
    for (UInt32 k = 0; k < received.size(); k++)
        ASSERT_EQ(received[k], (UInt8) k) << k;
}

INSTANTIATE_TEST_SUITE_P(Rings, AudioRingBufferTests, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Fallback" : "Mirrored"; });

TEST(AudioRingBufferDeathTests, AFrameCountThatDisagreesWithTheListIsFatal)
{
    AudioRingBufferInfo* info = AudioRingBufferCreate(sMakeFloatFormat(2, true, 48000.0), 8192, 0.1f);
    CAudioBufferListStorage list(1);
    UInt32 frames = 0;
    AudioRingBufferGetWriteBuffers(info, list.get(), &frames);
    // Interleaved stereo float takes 8 bytes per frame, so 80 bytes are 10 frames, not the 11
    // passed below.
    list.get()->mBuffers[0].mDataByteSize = 80;
    EXPECT_FATAL_IN(AudioRingBufferDidWrite(info, list.get(), 11, nullptr, 0), "AudioRingBufferDidWrite");
    AudioRingBufferDispose(info);
}

TEST(AudioRingBufferDeathTests, FramesWithoutFlagBytesAreFatal)
{
    AudioRingBufferInfo* info = AudioRingBufferCreate(sMakeFloatFormat(1, true, 48000.0), 8192, 0.1f);
    // Writing to the audio ring directly stores 64 bytes, 16 mono frames, but no flag bytes. Read
    // requires both rings to agree.
    MirroredRingBufferDidWrite(info->mBuffers[0].ring, 64);
    CAudioBufferListStorage list(1);
    UInt32 flags = 0;
    UInt32 framesRead = 0;
    EXPECT_FATAL_IN(AudioRingBufferRead(info, 16, list.get(), &flags, &framesRead), "AudioRingBufferRead");
    AudioRingBufferDispose(info);
}

// The writer stores the frame number in one sample and its complement in the other, so a lost,
// repeated or torn frame shows up in the reader's check. Fixed random seeds repeat the same
// sequence of sizes, though thread timing still varies.
TEST(AudioRingBufferThreadsTests, AWriterAndAReaderOfRandomSizesPassTheStreamIntact)
{
    for (bool fallback : {false, true}) {
        SMirroredFallbackScope scope(fallback);
        testing::internal::CaptureStderr();
        // At 8000 Hz, 0.05 seconds is 400 frames, far below the 200000 sent, so the stream goes
        // round the ring many times.
        AudioRingBufferInfo* info = AudioRingBufferCreate(sMakeFloatFormat(2, true, 8000.0), 8 * 1024, 0.05f);
        testing::internal::GetCapturedStderr();
        constexpr UInt32 kTotalFrames = 200000;
        std::thread writer([info] {
            std::minstd_rand random(7);
            CAudioBufferListStorage list(1);
            UInt32 frame = 0;
            while (frame < kTotalFrames) {
                UInt32 writable = 0;
                AudioRingBufferGetWriteBuffers(info, list.get(), &writable);
                UInt32 frames = std::min({writable, (UInt32) (random() % 900) + 1, kTotalFrames - frame});
                // The ring is full: let the reader run, then ask again.
                if (frames == 0) {
                    std::this_thread::yield();
                    continue;
                }
                UInt32* samples = static_cast<UInt32*>(list.get()->mBuffers[0].mData);
                for (UInt32 k = 0; k < frames; k++) {
                    // The raw bit patterns are stored in float slots; the test relies on the ring
                    // passing bytes through without converting them.
                    samples[2 * k] = frame + k;
                    samples[(2 * k) + 1] = ~(frame + k);
                }
                list.get()->mBuffers[0].mDataByteSize = frames * 8;
                // Every 1000th frame carries the loop-start flag, so the reader can check where the flags land.
                std::vector<SAudioRingBufferFlagItem> items;
                for (UInt32 k = 0; k < frames; k++)
                    if (((frame + k) % 1000) == 0)
                        items.push_back({k, kAudioRingBufferFlagLoopStart});
                AudioRingBufferDidWrite(info, list.get(), frames, items.data(), (UInt32) items.size());
                frame += frames;
            }
            list.get()->mBuffers[0].mDataByteSize = 0;
            SAudioRingBufferFlagItem end = {0, kAudioRingBufferFlagEnd};
            AudioRingBufferDidWrite(info, list.get(), 0, &end, 1);
        });

        std::minstd_rand random(11);
        CAudioBufferListStorage list(1);
        UInt32 frame = 0;
        bool intact = true;
        while ((frame < kTotalFrames) && intact) {
            UInt32 asked = (random() % 1024) + 1;
            UInt32 flags = 0;
            UInt32 framesRead = 0;
            AudioRingBufferRead(info, asked, list.get(), &flags, &framesRead);
            const UInt32* samples = static_cast<const UInt32*>(list.get()->mBuffers[0].mData);
            bool flagged = false;
            for (UInt32 k = 0; k < framesRead; k++) {
                // Frames beyond framesRead are padding and are not compared.
                intact = intact && (samples[2 * k] == frame + k) && (samples[(2 * k) + 1] == ~(frame + k));
                flagged = flagged || (((frame + k) % 1000) == 0);
            }
            // The combined flags must name the loop start exactly when a multiple of 1000 lies
            // among the frames delivered. An empty read has none, so it must not report one.
            intact = intact && ((flags == kAudioRingBufferFlagLoopStart) == flagged);
            frame += framesRead;
            AudioRingBufferDidRead(info);
        }
        writer.join();
        EXPECT_TRUE(intact) << "at frame " << frame << (fallback ? " (fallback)" : " (mirrored)");
        AudioRingBufferDispose(info);
    }
}
