/*
 * Checks a converter unit that changes depth, channel count and rate while it pulls from a linked
 * source. Setup takes the two formats first, then the source is linked, and reads pull through
 * both; linking or reading without setup ends in a fatal error. The test source notes its reset
 * and its deletion in an event list shared with the test, which makes the source's lifetime
 * visible.
 */
#include "CConverterAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "FatalPathExpectations.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

void sSetFormat(CAudioTrackMediaInfo& info, UInt32 codec, UInt8 bits, UInt16 channels, Float32 rate)
{
    info.setCodecTypeID(codec);
    info.setBitDepth(bits);
    info.setChannels(channels);
    info.setSampleRate(rate);
}

// Mono 16-bit at 44100 into stereo 32-bit at 48000, so one run exercises a change of depth,
// channels and rate together.
struct SFormats {
    SFormats()
    {
        sSetFormat(mFrom, 'NONE', 16, 1, 44100.0f);
        sSetFormat(mTo, 'fPCM', 32, 2, 48000.0f);
    }

    CAudioTrackMediaInfo mFrom{nullptr};
    CAudioTrackMediaInfo mTo{nullptr};
};

} // namespace

TEST(CConverterAudioMPUTests, ReadsThroughItsInnerUnitAndFreesTheSourceWithIt)
{
    SMPUEvents events;
    SFormats formats;
    // 20000 bytes are 10000 mono 16-bit frames. At the new rate that gives 10000 * 48000 / 44100 =
    // 10884.35, hence the 10884 whole frames expected below.
    std::vector<UInt8> bytes(2 * 10000, 0x11);
    auto* source = new CTestSamplesSourceMPU("source", events, {bytes}, 2);
    auto converter = std::make_unique<CConverterAudioMPU>();
    ASSERT_EQ(converter->setup(formats.mFrom, formats.mTo), kNoError);
    converter->setAudioTrackInSource(0, source, 0);

    ASSERT_EQ(converter->getAudioTrackInFormats(0).getCount(), 1u);
    EXPECT_EQ(converter->getAudioTrackInFormats(0)[0], converter->getAudioTrackInFormat(0));
    EXPECT_TRUE(*converter->getAudioTrackOutFormats(0)[0] == formats.mTo);

    CAudioDataArray buffers(1, 16384);
    SMPUReadInfo info;
    UInt64 frames = 0;
    SError error;
    // The loop stops at whatever is not kNoError, so the check after it is what tells the normal
    // end of data from a real failure.
    while ((error = converter->readAudioData(0, buffers, info, SMPUReadRequest::getDefault())) == kNoError)
        frames += buffers.getAudioData(0)->getFrameCount();
    EXPECT_EQ(error, kEndOfDataError);
    EXPECT_EQ(frames, 10884u);

    converter->resetPipeline();
    EXPECT_EQ(events, (SMPUEvents{"reset source"}));
    // The test never deletes the source itself: linking handed it to the converter, which frees it
    // on its own destruction.
    converter.reset();
    EXPECT_EQ(events, (SMPUEvents{"reset source", "delete source"}));
}

TEST(CConverterAudioMPUTests, LogsTheSourceTreeAndTheConverterInItsPlace)
{
    SMPUEvents events;
    SFormats formats;
    auto* source = new CTestSamplesSourceMPU("source", events, {{}}, 2);
    CConverterAudioMPU converter;
    ASSERT_EQ(converter.setup(formats.mFrom, formats.mTo), kNoError);
    converter.setAudioTrackInSource(0, source, 0);

    SLogRecorder recorder;
    converter.logInstance(CMPU::kKindAudio, 0, 1);
    EXPECT_TRUE(SLogRecorder::getMessages().empty());
    converter.logAudioPipeline(0, 2);
    EXPECT_THAT(SLogRecorder::getMessages(),
                testing::ElementsAre(testing::EndsWith(" \t\tsource 'CAMI' 0"), testing::EndsWith(" \t\tAudio Converter:"),
                                     testing::HasSubstr(" \t\t\tInput Format: 'NONE', 16 bits"),
                                     testing::HasSubstr(" \t\t\tOutput Format: 'fPCM', 32 bits")));
}

TEST(CConverterAudioMPUTests, AFailedSetupReturnsTheInnerError)
{
    SFormats formats;
    // 20 bits is the one change from the working formats, so the 'fmt?' error comes from the
    // depth.
    formats.mFrom.setBitDepth(20);
    SLogRecorder recorder;
    CConverterAudioMPU converter;
    EXPECT_EQ(converter.setup(formats.mFrom, formats.mTo), makeOSStatusError('fmt?'));
    EXPECT_EQ(SLogRecorder::getMessages().size(), 18u);
}

TEST(CConverterAudioMPUTests, ConnectingOrReadingBeforeSetupIsAProgrammingError)
{
    EXPECT_FATAL_IN(
            {
                CConverterAudioMPU converter;
                converter.setAudioTrackInSource(0, nullptr, 0);
            },
            "setAudioTrackInSource");
    EXPECT_FATAL_IN(
            {
                CConverterAudioMPU converter;
                CAudioDataArray buffers(1, 64);
                SMPUReadInfo info;
                converter.readAudioData(0, buffers, info, SMPUReadRequest::getDefault());
            },
            "readAudioData");
}
