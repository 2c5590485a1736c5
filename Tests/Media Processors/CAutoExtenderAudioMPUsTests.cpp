/*
 * Runs audio through a head unit and a tail unit that together lengthen a stream so that an effect
 * between them can ring out. The head replaces the source's end with silence and reports how many
 * source frames it has delivered. The tail unit ends the stream, either after a fixed duration or,
 * in silence mode, at the last frame that is still loud enough. Most tests build the whole chain,
 * pull it to its end and compare the length and samples that come out; one pulls the head alone.
 */
#include "CAutoExtenderAudioMPUs.h"

#include "CAudioTrackMediaInfo.h"
#include "CExtendAudioForTailsSettings.h"
#include "CMPUSupport.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr Float32 kRate = 44100.0f;

std::vector<UInt8> sBytes(const std::vector<Float32>& samples)
{
    std::vector<UInt8> bytes(samples.size() * sizeof(Float32));
    // An empty vector may give a null data pointer, which memcpy must not receive even for a size
    // of zero.
    if (!samples.empty())
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// A frame is one 32-bit float, which matches the 4 passed to the sample sources.
void sSetFormats(CMPU& unit)
{
    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, kRate, 1, false);
    unit.setAudioTrackInFormat(0, format);
    unit.setAudioTrackOutFormat(0, format);
}

// Stands for a plug-in with a tail: after the source's end (the head's delivered-frames word) it writes the given
// samples, in order, into the silence.
class CTestTailMPU : public TRecordingMPU<CAudioMPU> {
public:
    CTestTailMPU(SMPUEvents& events, std::vector<Float32> tail) :
        TRecordingMPU("tail-maker", events, 1u, 1u), mTail(std::move(tail))
    {
    }

    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        SError error = readAudioDataFromSource(0, buffers, info, request);
        if (error != kNoError)
            return error;
        CAudioData& block = *buffers.getAudioData(0);
        auto* samples = static_cast<Float32*>(block.getBytes());
        // The delivered count already includes the block just read, so source frames lie below it
        // and stay untouched. With 5000 delivered, position 5000 takes the tail's sample 0. The
        // first comparison must come before the subtraction, which is unsigned and would wrap for
        // earlier positions.
        for (UInt32 frame = 0; frame < block.getFrameCount(); frame++, mPosition++)
            if ((mPosition >= info.mDeliveredFrameCount) && (mPosition - info.mDeliveredFrameCount < mTail.size()))
                samples[frame] = mTail[mPosition - info.mDeliveredFrameCount];
        return kNoError;
    }

private:
    std::vector<Float32> mTail;
    // Counts frames over all blocks, since the tail may start in the middle of one and run through
    // many.
    UInt64 mPosition = 0;
};

// source -> head -> [tail maker] -> tail -> counting sink.
struct SExtenderChain {
    SExtenderChain(std::vector<Float32> source, const CExtendAudioForTailsSettings& settings, Float32 tailSeconds,
                   std::vector<Float32> pluginTail = {}) :
        mSettings(settings), mSink("sink", mEvents)
    {
        mSource = new CTestSamplesSourceMPU("source", mEvents, {sBytes(source)}, 4);
        auto* head = new CAutoExtenderHeadAudioMPU;
        sSetFormats(*head);
        head->setAudioTrackInSource(0, mSource, 0);
        CMPU* upstream = head;
        // Without plug-in samples the head feeds the tail unit directly.
        if (!pluginTail.empty()) {
            upstream = new CTestTailMPU(mEvents, std::move(pluginTail));
            upstream->setAudioTrackInSource(0, head, 0);
        }
        auto* tail = new CAutoExtenderTailAudioMPU(&mSettings);
        sSetFormats(*tail);
        tail->setTailDuration(CTimeInfo(tailSeconds));
        tail->setAudioTrackOutFormat(0, *tail->getAudioTrackOutFormat(0));
        tail->setAudioTrackInSource(0, upstream, 0);
        mSink.setAudioTrackInSource(0, tail, 0);
    }

    std::vector<Float32> run()
    {
        mResult = sRunToEnd(mSink);
        return mSink.getAllFloats(0);
    }

    SMPUEvents mEvents;
    // The chain keeps its own copy because the tail unit is given a pointer to it, and callers
    // pass temporaries. It is declared before mSink, so it is destroyed after the sink.
    CExtendAudioForTailsSettings mSettings;
    CTestSamplesSourceMPU* mSource;
    CTestCaptureSinkMPU mSink;
    SError mResult = kNoError;
};

CExtendAudioForTailsSettings sSilenceMode()
{
    CExtendAudioForTailsSettings settings;
    settings.mMode = 1;
    // At 44100 frames a second this is 22050 frames.
    settings.mMinSilenceDur = CTimeInfo(0.5f);
    return settings;
}

} // namespace

TEST(CAutoExtenderAudioMPUsTests, AFixedTailAddsExactlyItsDurationAfterTheSource)
{
    SExtenderChain chain(std::vector<Float32>(10000, 0.5f), CExtendAudioForTailsSettings(), 2.0f);
    std::vector<Float32> output = chain.run();
    EXPECT_EQ(chain.mResult, kEndOfDataError);
    // 10000 source frames and 2 x 44100 frames of tail.
    ASSERT_EQ(output.size(), 98200u);
    EXPECT_EQ(output[9999], 0.5f);
    EXPECT_EQ(output[10000], 0.0f);
    EXPECT_EQ(output.back(), 0.0f);
}

TEST(CAutoExtenderAudioMPUsTests, SilenceModeWithADryChainGivesExactlyTheSource)
{
    SExtenderChain chain(std::vector<Float32>(30000, 0.25f), sSilenceMode(), 0.0f);
    std::vector<Float32> output = chain.run();
    EXPECT_EQ(chain.mResult, kEndOfDataError);
    // The silence that the head added after the source must not show up in the output.
    EXPECT_EQ(output, std::vector<Float32>(30000, 0.25f));
}

TEST(CAutoExtenderAudioMPUsTests, ADecayingTailEndsAtItsLastFrameThatReachesTheThreshold)
{
    // Negative samples count by their magnitude; exactly the threshold is still sound.
    std::vector<Float32> tail(20000, -0.01f);
    // This changes the last of the 20000 samples, before two quieter ones are added. Sound
    // therefore ends at frame 5000 + 20000 = 25000, and index 24999 is the last one kept.
    tail.back() = -0.001f;
    tail.push_back(0.0009f);
    tail.push_back(-0.0009f);
    SExtenderChain chain(std::vector<Float32>(5000, 0.5f), sSilenceMode(), 0.0f, tail);
    std::vector<Float32> output = chain.run();
    EXPECT_EQ(chain.mResult, kEndOfDataError);
    ASSERT_EQ(output.size(), 25000u);
    EXPECT_EQ(output[24999], -0.001f);
    EXPECT_EQ(output[5000], -0.01f);
}

TEST(CAutoExtenderAudioMPUsTests, ASourceErrorReachesTheOutputInBothModes)
{
    // A positive duration picks the fixed tail and zero picks silence mode.
    for (Float32 tailSeconds : {1.0f, 0.0f}) {
        SExtenderChain chain(std::vector<Float32>(40000, 0.5f),
                             (tailSeconds > 0.0f) ? CExtendAudioForTailsSettings() : sSilenceMode(), tailSeconds);
        // Setting this after the chain is built is early enough, since pulling starts in run().
        chain.mSource->mFailingPull = 2;
        chain.mSource->mFailure = makeError('MFil', 4);
        chain.run();
        EXPECT_EQ(chain.mResult, makeError('MFil', 4)) << tailSeconds;
    }
}

TEST(CAutoExtenderAudioMPUsTests, TheHeadsBlockAtTheSourcesEndIsSilence)
{
    SMPUEvents events;
    auto* source = new CTestSamplesSourceMPU("source", events, {sBytes(std::vector<Float32>(100, 0.75f))}, 4);
    auto* head = new CAutoExtenderHeadAudioMPU;
    sSetFormats(*head);
    head->setAudioTrackInSource(0, source, 0);
    // 400 bytes hold exactly the source's 100 frames, so the second pull gets no source frames at
    // all.
    CTestCaptureSinkMPU sink("sink", events, 1, 400);
    sink.setAudioTrackInSource(0, head, 0);
    SMPUReadInfo info, videoInfo;
    ASSERT_EQ(sink.doWork(info, videoInfo), kNoError);
    EXPECT_EQ(info.mDeliveredFrameCount, 100u);
    // The head answers success with a full block of silence, and the delivered count stays at 100.
    // It goes on like this on the next pull, so ending the stream is left to the tail unit.
    ASSERT_EQ(sink.doWork(info, videoInfo), kNoError);
    EXPECT_EQ(info.mDeliveredFrameCount, 100u);
    EXPECT_EQ(sink.mBlocks[1].mBuffers[0].mFrameCount, 100u);
    EXPECT_EQ(sink.mBlocks[1].getFloats(0), std::vector<Float32>(100, 0.0f));
    ASSERT_EQ(sink.doWork(info, videoInfo), kNoError);
    EXPECT_EQ(sink.mBlocks[2].getFloats(0), std::vector<Float32>(100, 0.0f));
}

TEST(CAutoExtenderAudioMPUsTests, AnEmptySourceStillEnds)
{
    SExtenderChain fixed({}, CExtendAudioForTailsSettings(), 2.0f);
    // Two seconds of tail are added even when no source frame came before them.
    EXPECT_EQ(fixed.run().size(), 88200u);
    EXPECT_EQ(fixed.mResult, kEndOfDataError);

    SExtenderChain silence({}, sSilenceMode(), 0.0f);
    EXPECT_TRUE(silence.run().empty());
    EXPECT_EQ(silence.mResult, kEndOfDataError);
}

TEST(CAutoExtenderAudioMPUsTests, TheUnitsDescribeThemselves)
{
    CExtendAudioForTailsSettings settings;
    // No source is connected to either unit, so the format lists must be available without one.
    CAutoExtenderHeadAudioMPU head;
    CAutoExtenderTailAudioMPU tail(&settings);
    EXPECT_EQ(head.getAudioTrackOutFormats(0).getCount(), 4u);
    EXPECT_EQ(tail.getAudioTrackOutFormats(0).getCount(), 2u);
    EXPECT_TRUE(tail.getAudioTrackOutFormats(0)[1]->isInterleaved());
}
