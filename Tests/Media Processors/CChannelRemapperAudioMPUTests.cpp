/*
 * Checks how the channel remapper reorders audio buffers between channel orders, along with its
 * helpers, its log line and the formats it offers. sRemap() joins a scripted source, the remapper
 * and a capturing sink, pulls one block through and returns the first sample of each output
 * buffer. As input buffer i carries the value i + 1, an expected list reads as the input channels
 * that arrive, with 0 for silence.
 */
#include "CChannelRemapperAudioMPU.h"

#include "CAudioTrackMediaInfo.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::EndsWith;

namespace {

// Buffer i of the input holds the single sample i + 1.
std::vector<std::vector<Float32>> sNumberedBuffers(UInt32 count)
{
    std::vector<std::vector<Float32>> buffers;
    for (UInt32 index = 0; index < count; index++)
        buffers.push_back({(Float32) (index + 1)});
    return buffers;
}

// The first sample of each output buffer. Connected formats, when given, are set on both sides after the maps.
std::vector<Float32> sRemap(UInt16 from, UInt16 to, UInt32 inputCount, UInt32 outputCount, SError* result = nullptr,
                            const CAudioTrackMediaInfo* connected = nullptr)
{
    SMPUEvents events;
    auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats(sNumberedBuffers(inputCount),
                                                                                      300)});
    // The maps are set once the source is in place, and the connected formats follow, which is the
    // order a later connection would bring.
    auto* remapper = new CChannelRemapperAudioMPU;
    remapper->setAudioTrackInSource(0, source, 0);
    remapper->setChannelMaps(from, to);
    if (connected != nullptr) {
        remapper->setAudioTrackOutFormat(0, *connected);
        remapper->setAudioTrackInFormat(0, *connected);
    }
    CTestCaptureSinkMPU sink("sink", events, outputCount, 16384);
    sink.setAudioTrackInSource(0, remapper, 0);
    SMPUReadInfo info;
    SError error = sink.doAudioWork(info);
    if (result != nullptr)
        *result = error;
    std::vector<Float32> firsts;
    // After a failure there may be no block to look at, so the empty list tells the caller
    // instead.
    if (error != kNoError)
        return firsts;
    for (const STestBlock::SBuffer& buffer : sink.mBlocks[0].mBuffers) {
        EXPECT_EQ(buffer.mFrameCount, 1u);
        Float32 sample;
        // The buffer holds plain bytes, so the sample is copied out and not read through a cast
        // pointer.
        std::memcpy(&sample, buffer.mBytes.data(), sizeof(sample));
        firsts.push_back(sample);
    }
    // The source's block starts at 300, and the remapper must pass that position on.
    EXPECT_EQ(sink.mBlocks[0].mPosition, 300u);
    return firsts;
}

}

TEST(CChannelRemapperAudioMPUTests, SixChannelsMoveBetweenTheOrders)
{
    struct SCase {
        UInt16 mFrom, mTo;
        std::vector<Float32> mExpected;
    };
    // The low byte is the channel count and the high byte the order. In the first case C is input
    // 3, so the output begins with 3. Where one side has no order, as with 0x0006 or 0, the
    // buffers pass through unchanged.
    const SCase cases[] = {
        // C, L, R, Ls, Rs, LFE from L R C LFE Ls Rs.
        {0x0106, 0x0406, {3, 1, 2, 5, 6, 4}},
        {0x0006, 0x0206, {1, 2, 3, 4, 5, 6}},
        {0x0406, 0x0106, {2, 3, 1, 6, 4, 5}},
        {0x0106, 0x0206, {1, 2, 5, 6, 3, 4}},
        {0x0106, 0, {1, 2, 3, 4, 5, 6}},
    };
    for (const SCase& each : cases)
        EXPECT_EQ(sRemap(each.mFrom, each.mTo, 6, 6), each.mExpected) << each.mFrom << " " << each.mTo;
}

TEST(CChannelRemapperAudioMPUTests, StereoTo51PassesLeftAndRightAndSilenceAfterThem)
{
    // Starts as an error, so that kNoError below shows that the result was really written.
    SError result = kParameterError;
    EXPECT_EQ(sRemap(0x0002, 0x0106, 2, 6, &result), (std::vector<Float32>{1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(result, kNoError);
    EXPECT_EQ(sRemap(0x0106, 0x0002, 6, 2, &result), (std::vector<Float32>{1, 2}));
}

TEST(CChannelRemapperAudioMPUTests, ARemapIsNeededBetweenDifferentCodesWithA51Order)
{
    struct SCase {
        UInt16 mSource, mDestination;
        bool mExpected;
    };
    // Stereo to mono differs too, but neither code has a 5.1 order, so no remap is needed. One
    // such order on either side is enough.
    for (const SCase& each : {SCase{0x0106, 0x0106, false}, SCase{0x0006, 0x0306, true},
                              SCase{0x0002, 0x0001, false}, SCase{0x0406, 0x0002, true}})
        EXPECT_EQ(CChannelRemapperAudioMPU::sIsRemapNeeded(each.mSource, each.mDestination), each.mExpected);
}

TEST(CChannelRemapperAudioMPUTests, TheLogLineNamesBothOrders)
{
    // The recorder has to exist before the line is logged.
    SLogRecorder recorder;
    CChannelRemapperAudioMPU remapper;
    remapper.setChannelMaps(0x0106, 0x0406);
    remapper.logInstance(CMPU::kKindAudio, 0, 0);
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    EXPECT_THAT(SLogRecorder::getMessages().back(),
                EndsWith(" ChannelRemapper Audio MPU (5.1 - L R C LFE Ls Rs to 5.1 - C L R Ls Rs LFE)"));
}

TEST(CChannelRemapperAudioMPUTests, TheOutputOffersAnyIntegerOrFloatLayout)
{
    CChannelRemapperAudioMPU remapper;
    TPtrArray<CAudioTrackMediaInfo*> formats = remapper.getAudioTrackOutFormats(0);
    ASSERT_EQ(formats.getCount(), 2u);
    EXPECT_EQ(formats[0]->getCodecTypeID(), (UInt32) 'NONE');
    EXPECT_EQ(formats[1]->getCodecTypeID(), (UInt32) 'fPCM');
    EXPECT_EQ(formats[1]->getChannels(), 0xFFFF);
}

TEST(CChannelRemapperAudioMPUTests, FormatsOfLaterConnectionsKeepTheOrders)
{
    // A pipeline connects the remapper after its maps are set, with formats that carry only a channel count.
    CAudioTrackMediaInfo counted(nullptr);
    counted.setCodecTypeID('fPCM');
    counted.setBitDepth(32);
    counted.setSampleRate(44100.0f);
    counted.setChannels(6);
    // If the bare count of 6 replaced the maps, the samples would come out as 1 to 6.
    EXPECT_EQ(sRemap(0x0106, 0x0406, 6, 6, nullptr, &counted), (std::vector<Float32>{3, 1, 2, 5, 6, 4}));
}

TEST(CChannelRemapperAudioMPUTests, SpeakerBuffersAreKnownForTheFiveOneOrdersOnly)
{
    struct SCase {
        UInt16 mChannels;
        std::vector<UInt8> mBuffers;
    };
    // Entry i is the buffer that holds speaker i, counted as L, R, C, Ls, Rs, LFE. With 0x0106 the
    // buffers are L R C LFE Ls Rs, so Ls, Rs and LFE are found in 4, 5 and 3.
    const SCase cases[] = {{0x0106, {0, 1, 2, 4, 5, 3}}, {0x0306, {0, 2, 1, 3, 4, 5}}, {0x0406, {1, 2, 0, 3, 4, 5}},
                           {0x0006, {}}, {0x0606, {}}, {0x0002, {}}};
    for (const SCase& each : cases) {
        const UInt8* buffers = CChannelRemapperAudioMPU::sGetSpeakerBuffers(each.mChannels);
        EXPECT_EQ(buffers == nullptr, each.mBuffers.empty()) << each.mChannels;
        if (buffers != nullptr) {
            // The table comes as a bare pointer without a length; six entries are read, one for
            // each speaker.
            EXPECT_EQ(std::vector<UInt8>(buffers, buffers + 6), each.mBuffers) << each.mChannels;
        }
    }
    // Six channels without an order are taken as 0x0106; a code with an order, or another count,
    // comes back as it is.
    EXPECT_EQ(CChannelRemapperAudioMPU::sResolveUnorderedSix(0x0006), 0x0106);
    EXPECT_EQ(CChannelRemapperAudioMPU::sResolveUnorderedSix(0x0406), 0x0406);
    EXPECT_EQ(CChannelRemapperAudioMPU::sResolveUnorderedSix(0x0005), 0x0005);
}
