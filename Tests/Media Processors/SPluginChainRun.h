// A chain of plug-ins as a conversion builds it (CProcessingServices::createPluginAudioMPUs), between a source of
// mono 32-bit float samples at 44100 Hz, all of one value, and a capture sink.

#pragma once

#include "CExtendAudioForTailsSettings.h"
#include "CMPUSupport.h"
#include "CProcessingServices.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Mono 32-bit float at 44100 Hz, the one format both ends offer.
inline TPtrArray<CAudioTrackMediaInfo*> sFloatFormats()
{
    // Built on the first call and kept for the program's life; source and sink both answer from
    // this one table, so their formats can't drift apart.
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('fPCM', 32, 44100.0f, 1, false)});
    return sFormats;
}

class CFloatSourceMPU : public CTestScriptedSourceMPU {
public:
    CFloatSourceMPU(SMPUEvents& events, UInt32 frames, Float32 value) :
        CTestScriptedSourceMPU("source", events, sScript(frames, value))
    {
    }
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override { return sFloatFormats(); }

private:
    // Static because its result is an argument to the base constructor, which runs before this
    // object is initialised.
    static std::vector<STestBlock> sScript(UInt32 frames, Float32 value)
    {
        std::vector<STestBlock> script;
        // Blocks hold at most 4096 frames and the last takes the rest: 10000 frames give 4096,
        // 4096 and 1808; 0 frames give an empty script.
        for (UInt32 done = 0; done < frames; done += 4096)
            script.push_back(STestBlock::sFloats({std::vector<Float32>(std::min(4096u, frames - done), value)}));
        return script;
    }
};

class CFloatSinkMPU : public CTestCaptureSinkMPU {
public:
    explicit CFloatSinkMPU(SMPUEvents& events) : CTestCaptureSinkMPU("sink", events) {}
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override { return sFloatFormats(); }
};

// The constructor builds from the sink backwards and leaves the outcome in mResult, which a test
// checks before it calls run().
struct SChainRun {
    SChainRun(const TPtrArray<CAudioPlugin*>& plugins, bool extend, UInt32 frames = 10000) : mSink(mEvents)
    {
        mResult = CProcessingServices::createPluginAudioMPUs(plugins, extend, mSettings, &mSink, 0, 32, 44100.0f,
                                                             0.0f, 0.0f, 1, mHead);
        // When the head is still the sink, no plug-in stage stands before it: no source is made
        // and mSource stays null.
        if ((mResult == kNoError) && (mHead != &mSink)) {
            mSource = new CFloatSourceMPU(mEvents, frames, 0.5f);
            mResult = CProcessingServices::connectAudioMPUs(mSource, 0, mHead, 0, 32, 1, 44100.0f, 0.0f, 44100.0f);
        }
    }
    std::vector<Float32> run()
    {
        // A run that ends well reports kEndOfDataError, not kNoError; a mismatch fails the test
        // but still returns the captured samples.
        EXPECT_EQ(sRunToEnd(mSink), kEndOfDataError);
        return mSink.getAllFloats(0);
    }

    // Declared before mSink, whose constructor takes it by reference.
    SMPUEvents mEvents;
    CExtendAudioForTailsSettings mSettings;
    CFloatSinkMPU mSink;
    CMPU* mHead = nullptr;
    CFloatSourceMPU* mSource = nullptr;
    SError mResult = kNoError;
};
