/*
 * Checks the packet-encoding side of CAudioConverter: which format pairs create refuses, what its
 * properties report and accept, and how fill behaves when input runs dry. SFeeder plays the
 * client's input callback over a vector of samples, and sPull asks for one packet at a time
 * through it. The feeder's mMore decides whether running dry means a pause or the end of the
 * stream, and its position carries over from one pull to the next.
 */
#include "CAudioConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Host;

namespace {

SAudioStreamBasicDescription sFloatPCM(uint32_t channels, double rate = 44100.0)
{
    uint32_t flags = CAudioConverter::kFormatFlagIsFloat | CAudioConverter::kFormatFlagIsPacked;
    return {rate, CAudioConverter::kFormatLinearPCM, flags, 4 * channels, 1, 4 * channels, channels, 32, 0};
}

// The packet fields stay zero for the converter to work out; the property test reads the completed
// description back through 'acod'.
SAudioStreamBasicDescription sCoded(uint32_t formatID, uint32_t channels, double rate = 44100.0)
{
    return {rate, formatID, 0, 0, 0, 0, channels, 0, 0};
}

// Hands out the frames in pieces of mPiece, then 'depl' while mMore, else the end.
struct SFeeder {
    std::vector<float> mSamples;
    uint32_t mChannels = 2;
    size_t mNext = 0;
    uint32_t mPiece = 1000;
    bool mMore = false;

    static int32_t sProc(CAudioConverter*, uint32_t* packets, SAudioBufferList* data, SAudioStreamPacketDescription**,
                         void* userData)
    {
        SFeeder& feeder = *static_cast<SFeeder*>(userData);
        // mNext counts frames, not samples. It must not pass the end of mSamples, or the unsigned
        // subtraction would wrap, so a test may shrink the vector only down to what has been
        // handed out.
        size_t frames = std::min<size_t>(feeder.mPiece, (feeder.mSamples.size() / feeder.mChannels) - feeder.mNext);
        *packets = (uint32_t) frames;
        data->mBuffers[0].mData = feeder.mSamples.data() + (feeder.mNext * feeder.mChannels);
        data->mBuffers[0].mDataByteSize = (uint32_t) (frames * feeder.mChannels * 4);
        feeder.mNext += frames;
        // Zero frames with status 0 ends the stream for good; zero frames with kStatusNoInputNow
        // only ends this pull.
        if (frames == 0)
            return feeder.mMore ? CAudioConverter::kStatusNoInputNow : 0;
        return 0;
    }
};

// Returns how many packets came out, 0 or 1, and passes fill's status on through the reference.
// The buffer must have room for the largest packet.
uint32_t sPull(CAudioConverter& converter, SFeeder& feeder, int32_t& status, std::vector<uint8_t>& buffer)
{
    uint32_t packets = 1;
    SAudioBufferList list{1, {{2, (uint32_t) buffer.size(), buffer.data()}}};
    SAudioStreamPacketDescription description{};
    status = converter.fill(SFeeder::sProc, &feeder, &packets, &list, &description);
    return packets;
}

} // namespace

TEST(CAudioConverterTests, RefusesPairsItDoesNotServe)
{
    struct SCase {
        SAudioStreamBasicDescription mSource;
        SAudioStreamBasicDescription mDestination;
    };
    SAudioStreamBasicDescription int32 = sFloatPCM(2);
    // Replacing the flags turns the same 32-bit layout into integers, a source the 'alac' row
    // expects to be refused.
    int32.mFormatFlags = CAudioConverter::kFormatFlagIsSignedInteger;
    const SCase cases[] = {
            {sFloatPCM(2), sCoded('aacl', 2)}, {int32, sCoded('alac', 2)},
            {sFloatPCM(2), sCoded('QDM2', 2)}, {sFloatPCM(2), sCoded('xxxx', 2)}, {sFloatPCM(2), sCoded('alaw', 3)},
            {sFloatPCM(9), sCoded('alac', 9)},
    };
    for (const SCase& testCase : cases) {
        // A non-null start value shows that create itself writes null on refusal. The pointer is
        // only compared, not followed.
        CAudioConverter* converter = reinterpret_cast<CAudioConverter*>(1);
        EXPECT_EQ(CAudioConverter::create(testCase.mSource, testCase.mDestination, nullptr, &converter),
                  CAudioConverter::kStatusFormatNotSupported);
        EXPECT_EQ(converter, nullptr);
    }
}

TEST(CAudioConverterTests, PropertiesFillInAndRefuse)
{
    CAudioConverter* made = nullptr;
    ASSERT_EQ(CAudioConverter::create(sFloatPCM(2), sCoded('aac ', 2), nullptr, &made), 0);
    std::unique_ptr<CAudioConverter> converter(made);
    SAudioStreamBasicDescription output{};
    // The size goes in as the room available, so it is set again before each query.
    uint32_t size = sizeof(output);
    ASSERT_EQ(converter->getProperty('acod', &size, &output), 0);
    EXPECT_EQ(output.mFramesPerPacket, 1024u);
    uint32_t value = 0;
    size = 4;
    ASSERT_EQ(converter->getProperty('xops', &size, &value), 0);
    // 768 bytes per channel give 1536 for stereo, the buffer size the pull test uses.
    EXPECT_EQ(value, 768u * 2);
    uint32_t priming[2] = {0, 0};
    size = 8;
    ASSERT_EQ(converter->getProperty('prim', &size, priming), 0);
    EXPECT_EQ(priming[0], 1024u);

    struct SCase {
        uint32_t mPropertyID;
        uint32_t mValue;
        int32_t mStatus;
    };
    // The highest accepted rate follows from 6144 bits per channel and packet: 6144 * 2 * 44100 /
    // 1024 is 529200, so 529201 is refused. 0xFFFFFFFF is far above that and still accepted, so it
    // must be treated apart from ordinary rates. The 'cdqu' and 'acbf' rows sit on both sides of
    // their upper limits, 127 and 3.
    const SCase cases[] = {
            {'brat', 0xFFFFFFFF, 0},
            {'brat', 256000, 0},
            {'brat', (6144 * 2 * 44100 / 1024) + 1, CAudioConverter::kStatusBadValue},
            {'cdqu', 127, 0},        {'cdqu', 128, CAudioConverter::kStatusBadValue},
            {'acbf', 3, 0},          {'acbf', 4, CAudioConverter::kStatusBadValue},
            {'what', 1, CAudioConverter::kStatusUnknownProperty},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(converter->setProperty(testCase.mPropertyID, 4, &testCase.mValue), testCase.mStatus);
    EXPECT_EQ(converter->getPropertyInfo('what', nullptr, nullptr), CAudioConverter::kStatusUnknownProperty);

    CAudioConverter* adpcm = nullptr;
    ASSERT_EQ(CAudioConverter::create(sFloatPCM(2), sCoded('ima4', 2), nullptr, &adpcm), 0);
    size = sizeof(output);
    ASSERT_EQ(adpcm->getProperty('acod', &size, &output), 0);
    // 34 bytes per channel make 68 for stereo.
    EXPECT_EQ(output.mBytesPerPacket, 68u);
    EXPECT_EQ(output.mFramesPerPacket, 64u);
    // The known properties depend on the destination format: 'brat' works for 'aac ' above but not
    // here.
    EXPECT_EQ(adpcm->setProperty('brat', 4, &value), CAudioConverter::kStatusUnknownProperty);
    delete adpcm;
}

TEST(CAudioConverterTests, NoInputNowKeepsPartialInput)
{
    CAudioConverter* made = nullptr;
    ASSERT_EQ(CAudioConverter::create(sFloatPCM(2), sCoded('aac ', 2), nullptr, &made), 0);
    std::unique_ptr<CAudioConverter> converter(made);
    SFeeder feeder;
    for (uint32_t frame = 0; frame < 3000; frame++)
        feeder.mSamples.insert(feeder.mSamples.end(), 2, 0.5f * (float) std::sin(0.1 * frame));
    feeder.mMore = true;
    std::vector<uint8_t> buffer(1536);
    int32_t status;

    // 1000 frames are no whole packet: the pull ends with what is ready (nothing) and keeps them.
    feeder.mSamples.resize(2000);
    EXPECT_EQ(sPull(*converter, feeder, status, buffer), 0u);
    EXPECT_EQ(status, CAudioConverter::kStatusNoInputNow);
    // The feeder goes on from frame 1000, as mNext is kept, so the first 1000 frames are not
    // handed out again. If the converter dropped them, the packet count below would come out
    // short.
    feeder.mSamples.resize(6000);
    uint32_t packets = 0;
    while (sPull(*converter, feeder, status, buffer) == 1)
        packets++;
    EXPECT_EQ(status, CAudioConverter::kStatusNoInputNow);
    // From here an empty answer means the end, which lets the converter finish the last, partly
    // filled packet.
    feeder.mMore = false;
    while (sPull(*converter, feeder, status, buffer) == 1)
        packets++;
    EXPECT_EQ(status, 0);
    // 1024 frames of priming and 3000 of audio need four packets.
    EXPECT_EQ(packets, 4u);
    uint32_t size = 0;
    ASSERT_EQ(converter->getPropertyInfo('cmgc', &size, nullptr), 0);
    EXPECT_GT(size, 30u);
}
