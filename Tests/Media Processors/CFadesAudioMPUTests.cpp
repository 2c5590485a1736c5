#include "CFadesAudioMPU.h"

#include "CAudioDataInputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

namespace {

CFade* sNewFade(UInt32 type, UInt64 start, UInt64 duration, UInt64 bitmap, Float32 rate = 44100.0f)
{
    auto* fade = new CFade;
    fade->mType = type;
    fade->mStartTime = CMPUSupport::makeSamples(start, rate);
    fade->mDuration = CMPUSupport::makeSamples(duration, rate);
    fade->mChannelBitmap = bitmap;
    fade->mChannelCount = 2;
    return fade;
}

// Runs two buffers of ones, 256 frames from position 50, through the fades.
CTestCaptureSinkMPU* sRunOnes(SMPUEvents& events, const TPtrArray<CFade*>& fades)
{
    std::vector<Float32> ones(256, 1.0f);
    auto* fadesUnit = new CFadesAudioMPU(fades);
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, 44100.0f, 2, false);
    fadesUnit->setAudioTrackOutFormat(0, format);
    fadesUnit->setAudioTrackInSource(0, new CTestScriptedSourceMPU("source", events,
                                                                   {STestBlock::sFloats({ones, ones}, 50)}), 0);
    auto* sink = new CTestCaptureSinkMPU("sink", events, 2, 4096);
    sink->setAudioTrackInSource(0, fadesUnit, 0);
    EXPECT_EQ(sRunToEnd(*sink), kEndOfDataError);
    return sink;
}

}

TEST(CFadesAudioMPUTests, AFadeInScalesOnlyTheFramesInsideIt)
{
    SMPUEvents events;
    TPtrArray<CFade*> fades(true);
    fades.add(sNewFade(CFade::kTypeLinearIn, 0, 100, 3));
    CTestCaptureSinkMPU* sink = sRunOnes(events, fades);
    std::vector<Float32> samples = sink->mBlocks[0].getFloats(0);
    ASSERT_EQ(samples.size(), 256u);
    for (UInt32 frame = 0; frame < 50; frame++)
        EXPECT_NEAR(samples[frame], (50.0f + frame) / 100.0f, 1e-6) << frame;
    for (UInt32 frame = 50; frame < 256; frame++)
        EXPECT_EQ(samples[frame], 1.0f) << frame;
    EXPECT_EQ(sink->mBlocks[0].getFloats(1), samples);
    delete sink;
}

TEST(CFadesAudioMPUTests, TheBitmapChoosesTheBuffers)
{
    SMPUEvents events;
    TPtrArray<CFade*> fades(true);
    fades.add(sNewFade(CFade::kTypeLinearIn, 0, 100, 1));
    CTestCaptureSinkMPU* sink = sRunOnes(events, fades);
    EXPECT_NEAR(sink->mBlocks[0].getFloats(0)[0], 0.5f, 1e-6);
    EXPECT_EQ(sink->mBlocks[0].getFloats(1), std::vector<Float32>(256, 1.0f));
    delete sink;
}

TEST(CFadesAudioMPUTests, AnEmptyListPassesTheAudio)
{
    SMPUEvents events;
    TPtrArray<CFade*> fades(true);
    CTestCaptureSinkMPU* sink = sRunOnes(events, fades);
    EXPECT_EQ(sink->mBlocks[0].getFloats(0), std::vector<Float32>(256, 1.0f));
    delete sink;
}

TEST(CFadesAudioMPUTests, TheCallersFadesStayAsTheyWereAtAnotherRate)
{
    TPtrArray<CFade*> fades(true);
    fades.add(sNewFade(CFade::kTypeLinearIn, 44100, 22050, 1));
    CFadesAudioMPU unit(fades);
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, 48000.0f, 1, false);
    unit.setAudioTrackOutFormat(0, format);
    EXPECT_EQ(fades[0]->mStartTime.getSampleCount(), 44100u);
    EXPECT_EQ(fades[0]->mStartTime.getSampleRate(), 44100.0f);
    EXPECT_EQ(fades[0]->mDuration.getSampleCount(), 22050u);
}

// A memory source at the processing rate, with no converter in front of the fades: only its first second fades.
TEST(CFadesAudioMPUTests, AFadeInOfOneSecondOnAMonoFloatSourceChangesOnlyItsFirstSecond)
{
    constexpr UInt32 kRate = 44100, kFrames = 3 * kRate;
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, (Float32) kRate, 1, true);
    std::vector<Float32> ones(kFrames, 1.0f);
    CData data(ones.data(), kFrames * 4);
    TPtrArray<CFade*> fades(true);
    fades.add(sNewFade(CFade::kTypeLinearIn, 0, kRate, 1, (Float32) kRate));
    auto* fadesUnit = new CFadesAudioMPU(fades);
    fadesUnit->setAudioTrackOutFormat(0, format);
    fadesUnit->setAudioTrackInSource(0, new CAudioDataInputUnit(&format, &data), 0);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, fadesUnit, 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);

    std::vector<Float32> samples = sink.getAllFloats();
    ASSERT_EQ(samples.size(), kFrames);
    for (UInt32 frame = 0; frame < kRate; frame += 997)
        EXPECT_NEAR(samples[frame], (Float32) frame / kRate, 1e-5) << frame;
    for (UInt32 frame = kRate; frame < kFrames; frame++)
        ASSERT_EQ(samples[frame], 1.0f) << frame;
}
