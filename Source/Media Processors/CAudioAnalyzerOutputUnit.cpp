#include "CAudioAnalyzerOutputUnit.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CDictionaryX.h"
#include "CLogServices.h"
#include "CMPUSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

struct SChannelInfo {
    Float32 mPeak = 0.0f;
    Float64 mSumOfSquares = 0.0;
    UInt64 mFrameCount = 0;
};

const TPtrArray<CAudioTrackMediaInfo*>& sGetInFormats()
{
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, true)});
    return sFormats;
}

Float32 sRMS(Float64 sumOfSquares, UInt64 sampleCount)
{
    return (sampleCount == 0) ? 0.0f : (Float32) std::sqrt(sumOfSquares / (Float64) sampleCount);
}

}

struct CAudioAnalyzerOutputUnitInternals {
    explicit CAudioAnalyzerOutputUnitInternals(bool makesWaveformOverview) :
        mMakesWaveformOverview(makesWaveformOverview),
        mWaveformOverview(CDictionaryX(), CAudioWaveformOverview::kDefaultSamplesPerBlock)
    {
    }

    bool mMakesWaveformOverview;
    // Made by the first pull: an analysis stopped before it did any work (an undo in a row of them) makes none.
    std::optional<CAudioDataArray> mWorkBlock;
    CAudioWaveformOverview mWaveformOverview;
    std::vector<SChannelInfo> mChannelInfos;
};

CAudioAnalyzerOutputUnit::CAudioAnalyzerOutputUnit(bool makesWaveformOverview) :
    CAudioOutputUnitMPU(1), mInternals(new CAudioAnalyzerOutputUnitInternals(makesWaveformOverview))
{
}

CAudioAnalyzerOutputUnit::~CAudioAnalyzerOutputUnit()
{
    delete mInternals;
}

void CAudioAnalyzerOutputUnit::getPeakRMSValues(UInt16 channel, Float32* peak, Float32* rms) const
{
    const std::vector<SChannelInfo>& infos = mInternals->mChannelInfos;
    Float32 peakValue = 0.0f, rmsValue = 0.0f;
    if (infos.empty()) {
        // Nothing analyzed yet.
    } else if (channel == kAllChannels) {
        Float64 sum = 0.0;
        for (const SChannelInfo& info : infos) {
            peakValue = std::max(peakValue, info.mPeak);
            sum += info.mSumOfSquares;
        }
        rmsValue = sRMS(sum, infos.size() * infos[0].mFrameCount);
    } else {
        AssertFailUnless(channel < infos.size());
        peakValue = infos[channel].mPeak;
        rmsValue = sRMS(infos[channel].mSumOfSquares, infos[channel].mFrameCount);
    }
    if (peak != nullptr)
        *peak = peakValue;
    if (rms != nullptr)
        *rms = rmsValue;
}

CAudioWaveformOverview* CAudioAnalyzerOutputUnit::getWaveformOverview() const
{
    return &mInternals->mWaveformOverview;
}

TPtrArray<CAudioTrackMediaInfo*> CAudioAnalyzerOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    return sGetInFormats();
}

void CAudioAnalyzerOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Analyzer Output Unit"));
}

SError CAudioAnalyzerOutputUnit::doAudioWork(SMPUReadInfo& info)
{
    if (!mInternals->mWorkBlock)
        mInternals->mWorkBlock.emplace(1, 16384);
    CAudioDataArray& work = *mInternals->mWorkBlock;
    bool wasSuppressed = CLogServices::isAlertReportingSuppressed();
    CLogServices::setAlertReportingSuppressed(true);
    SError error = readAudioDataFromSource(0, work, info, SMPUReadRequest::getDefault());
    CLogServices::setAlertReportingSuppressed(wasSuppressed);
    if (error != kNoError)
        return error;

    UInt16 channelCount = getAudioTrackInFormat(0)->getChannelCount();
    const CAudioData& block = *work.getAudioData(0);
    const auto* samples = static_cast<const Float32*>(block.getBytes());
    UInt32 frames = block.getFrameCount();
    std::vector<SChannelInfo>& infos = mInternals->mChannelInfos;
    if (infos.size() < channelCount)
        infos.resize(channelCount);
    for (UInt16 channel = 0; channel < channelCount; channel++) {
        SChannelInfo& channelInfo = infos[channel];
        Float32 peak = channelInfo.mPeak;
        Float64 sum = 0.0;
        for (UInt32 frame = 0; frame < frames; frame++) {
            Float32 x = samples[(size_t) frame * channelCount + channel];
            peak = std::max(peak, std::fabs(x));
            sum += (Float64) x * x;
        }
        channelInfo.mPeak = peak;
        channelInfo.mSumOfSquares += sum;
        channelInfo.mFrameCount += frames;
    }
    if (mInternals->mMakesWaveformOverview)
        mInternals->mWaveformOverview.addFloatSamples(block, channelCount);

    return kNoError;
}
