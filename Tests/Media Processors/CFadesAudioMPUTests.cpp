/*
 * Runs scripted audio through CFadesAudioMPU into a capture sink and checks which samples the
 * fades change and by how much. A fade has a start and a duration on the timeline of the sound and
 * a bitmap of the buffers it touches, so the gain depends on the position a block carries and not
 * on its place in the run. Most cases run twice, with a source that copies its samples and one
 * that lends them, and mLentCount tells which way was taken.
 */
#include "CFadesAudioMPU.h"

#include "CAudioDataInputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"
#include "CMixerAudioMPU.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Start and duration are counted in samples at the given rate. Bit n of the bitmap stands for
// buffer n.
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

CFadesAudioMPU* sNewFadesUnit(const TPtrArray<CFade*>& fades)
{
    auto* fadesUnit = new CFadesAudioMPU(fades);
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, 44100.0f, 2, false);
    // The output format is set before a source is connected, and it has the 44100 Hz that
    // sNewFade() uses by default, so the fade positions match the frames.
    fadesUnit->setAudioTrackOutFormat(0, format);
    return fadesUnit;
}

// Runs two buffers of ones, 256 frames from position 50, through the fades, from a source that copies them or
// one that lends them.
CTestCaptureSinkMPU* sRunOnes(SMPUEvents& events, const TPtrArray<CFade*>& fades, bool lends = false)
{
    // The block covers positions 50 to 305, so a fade of 100 samples from 0 is already half over
    // at its first frame.
    std::vector<Float32> ones(256, 1.0f);
    auto* fadesUnit = sNewFadesUnit(fades);
    auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({ones, ones}, 50)});
    source->mLends = lends;
    fadesUnit->setAudioTrackInSource(0, source, 0);
    auto* sink = new CTestCaptureSinkMPU("sink", events, 2, 4096);
    sink->setAudioTrackInSource(0, fadesUnit, 0);
    EXPECT_EQ(sRunToEnd(*sink), kEndOfDataError);
    // One block of two buffers makes two loans, and a copying source makes none.
    EXPECT_EQ(source->mLentCount, lends ? 2u : 0u);
    // The caller deletes the sink, and must do so while events, which the units refer to, still
    // exists.
    return sink;
}

}

TEST(CFadesAudioMPUTests, AFadeInScalesOnlyTheFramesInsideIt)
{
    for (bool lends : {false, true}) {
        SMPUEvents events;
        TPtrArray<CFade*> fades(true);
        // Bitmap 3 selects both buffers, which is why they must come out equal below.
        fades.add(sNewFade(CFade::kTypeLinearIn, 0, 100, 3));
        CTestCaptureSinkMPU* sink = sRunOnes(events, fades, lends);
        std::vector<Float32> samples = sink->mBlocks[0].getFloats(0);
        ASSERT_EQ(samples.size(), 256u);
        // Frame 0 lies at position 50 and gets a gain of 0.5, and frame 49 gets 0.99. From frame
        // 50, position 100, the fade is over and the ones must stay exactly 1.
        for (UInt32 frame = 0; frame < 50; frame++)
            EXPECT_NEAR(samples[frame], (50.0f + frame) / 100.0f, 1e-6) << frame;
        for (UInt32 frame = 50; frame < 256; frame++)
            EXPECT_EQ(samples[frame], 1.0f) << frame;
        EXPECT_EQ(sink->mBlocks[0].getFloats(1), samples);
        delete sink;
    }
}

TEST(CFadesAudioMPUTests, TheBitmapChoosesTheBuffers)
{
    for (bool lends : {false, true}) {
        SMPUEvents events;
        TPtrArray<CFade*> fades(true);
        // Bitmap 1 selects the first buffer only; the second has to stay at exactly 1.
        fades.add(sNewFade(CFade::kTypeLinearIn, 0, 100, 1));
        CTestCaptureSinkMPU* sink = sRunOnes(events, fades, lends);
        EXPECT_NEAR(sink->mBlocks[0].getFloats(0)[0], 0.5f, 1e-6);
        EXPECT_EQ(sink->mBlocks[0].getFloats(1), std::vector<Float32>(256, 1.0f));
        delete sink;
    }
}

TEST(CFadesAudioMPUTests, AnEmptyListPassesTheAudio)
{
    for (bool lends : {false, true}) {
        SMPUEvents events;
        TPtrArray<CFade*> fades(true);
        std::vector<Float32> ones(256, 1.0f);
        auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({ones, ones}, 50)});
        source->mLends = lends;
        auto* fadesUnit = sNewFadesUnit(fades);
        fadesUnit->setAudioTrackInSource(0, source, 0);
        CTestCaptureSinkMPU sink("sink", events, 2, 4096);
        sink.setAudioTrackInSource(0, fadesUnit, 0);
        EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
        EXPECT_EQ(sink.mBlocks[0].getFloats(0), ones);
        // Without fades no samples are borrowed, even from a source that would lend them.
        EXPECT_EQ(source->mLentCount, 0u);
    }
}

// Fades over the same buffers one after another, from a lending source and from a copying one, bit for bit
// alike: the first fade of a lent buffer writes it, the later ones work on what it wrote; an untouched buffer
// gets its lent samples copied.
TEST(CFadesAudioMPUTests, LentSamplesFadeAsCopiedOnesDo)
{
    // Index 0 keeps the result of the copying run and index 1 that of the lending run.
    std::vector<std::vector<Float32>> outputs[2];
    for (bool lends : {false, true}) {
        std::vector<Float32> left, middle, right;
        for (UInt32 frame = 0; frame < 300; frame++) {
            left.push_back(std::sin(0.05f * frame));
            middle.push_back(0.25f);
            right.push_back(-0.5f + frame / 600.0f);
        }
        SMPUEvents events;
        TPtrArray<CFade*> fades(true);
        // Bitmap 5 is 0b101, the first and third buffer; the second fade touches only the first.
        // On that buffer both apply from 100 to 250, and the second fade runs on to 500, across
        // the border between the blocks at 300.
        fades.add(sNewFade(CFade::kTypeLinearIn, 0, 250, 5));
        fades.add(sNewFade(CFade::kTypeLogarithmic2Out, 100, 400, 1));
        auto* source = new CTestScriptedSourceMPU("source", events,
                                                  {STestBlock::sFloats({left, middle, right}, 0),
                                                   STestBlock::sFloats({left, middle, right}, 300)});
        source->mLends = lends;
        auto* fadesUnit = sNewFadesUnit(fades);
        fadesUnit->setAudioTrackInSource(0, source, 0);
        CTestCaptureSinkMPU sink("sink", events, 3, 3 * 4096);
        sink.setAudioTrackInSource(0, fadesUnit, 0);
        EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
        // Two blocks of three buffers each.
        EXPECT_EQ(source->mLentCount, lends ? 6u : 0u);
        for (UInt32 buffer = 0; buffer < 3; buffer++)
            outputs[lends].push_back(sink.getAllFloats(buffer));
        EXPECT_EQ(outputs[lends][1], std::vector<Float32>(600, 0.25f));
        // Frame 120 of the first buffer lies in both fades, frame 20 of the third only in the
        // first fade. Without these checks, two runs that both faded nothing would also agree.
        EXPECT_NE(outputs[lends][0][120], left[120]);
        EXPECT_NE(outputs[lends][2][20], right[20]);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// A borrower pulling from the fades: the fades borrow the caller's blocks for their own pull and hand the
// caller only samples in its own buffers.
TEST(CFadesAudioMPUTests, AMixerPullingThroughTheFadesGetsTheFadedSamples)
{
    SMPUEvents events;
    TPtrArray<CFade*> fades(true);
    fades.add(sNewFade(CFade::kTypeLinearIn, 0, 100, 3));
    std::vector<Float32> ones(100, 1.0f);
    auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({ones, ones}, 0)});
    source->mLends = true;
    auto* fadesUnit = sNewFadesUnit(fades);
    fadesUnit->setAudioTrackInSource(0, source, 0);
    auto* mixer = new CMixerAudioMPU;
    mixer->setAudioTrackInSource(0, fadesUnit, 0);
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, mixer, 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    // The source lends its two buffers to the fades, although the unit that starts the pull is the
    // mixer.
    EXPECT_EQ(source->mLentCount, 2u);
    std::vector<Float32> mono = sink.getAllFloats();
    ASSERT_EQ(mono.size(), 100u);
    // Both buffers carry the same ramp, and the mono mix must equal it, neither doubled nor
    // halved.
    for (UInt32 frame = 0; frame < 100; frame++)
        EXPECT_EQ(mono[frame], (Float32) frame / 100.0f) << frame;
}

TEST(CFadesAudioMPUTests, TheCallersFadesStayAsTheyWereAtAnotherRate)
{
    TPtrArray<CFade*> fades(true);
    // Starts at 1 second and lasts half a second at 44100 Hz. At the unit's 48000 Hz that would be
    // 48000 and 24000 samples, so a conversion done in the caller's objects would show in the
    // counts below.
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
    // The format and this data are passed to the input unit by address, so both are declared
    // before the sink and outlive it.
    CData data(ones.data(), kFrames * 4);
    TPtrArray<CFade*> fades(true);
    fades.add(sNewFade(CFade::kTypeLinearIn, 0, kRate, 1, (Float32) kRate));
    // Built here because sNewFadesUnit() would set two channels that are not interleaved, and this
    // source is mono.
    auto* fadesUnit = new CFadesAudioMPU(fades);
    fadesUnit->setAudioTrackOutFormat(0, format);
    fadesUnit->setAudioTrackInSource(0, new CAudioDataInputUnit(&format, &data), 0);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, fadesUnit, 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);

    std::vector<Float32> samples = sink.getAllFloats();
    ASSERT_EQ(samples.size(), kFrames);
    // A step of 997 samples the ramp at 45 places. Past the fade each frame is checked, with
    // ASSERT, so that one failure ends the test in place of up to 88200 reports.
    for (UInt32 frame = 0; frame < kRate; frame += 997)
        EXPECT_NEAR(samples[frame], (Float32) frame / kRate, 1e-5) << frame;
    for (UInt32 frame = kRate; frame < kFrames; frame++)
        ASSERT_EQ(samples[frame], 1.0f) << frame;
}
