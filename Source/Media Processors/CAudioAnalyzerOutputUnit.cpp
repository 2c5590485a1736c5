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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The lowest and highest sample of a run over all its channels, NaN counted as silence, as the overview takes it.
struct SExtremes {
    Float32 mLowest = 1.0f;
    Float32 mHighest = -1.0f;
};

// One run of frames of kWidth channels, a sample every stride: peaks and sums carried from the run before.
// Each channel's sum is one chain of additions in frame order, the order every split of a block into runs keeps;
// the channels measured side by side run their chains at once.
template <UInt16 kWidth>
void sMeasureRun(const Float32* samples, UInt32 frames, UInt16 stride, Float32* peaks, Float64* sums,
                 SExtremes& extremes)
{
    for (size_t frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < kWidth; channel++) {
            Float32 x = samples[frame * stride + channel];
            peaks[channel] = std::max(peaks[channel], std::fabs(x));
            sums[channel] += (Float64) x * x;
            Float32 sample = (x == x) ? x : 0.0f;
            extremes.mLowest = std::min(extremes.mLowest, sample);
            extremes.mHighest = std::max(extremes.mHighest, sample);
        }
}

#if defined(__SSE2__)
// Two samples in the low lanes, zeros in the high ones.
__m128 sLoadPair(const Float32* samples)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples)));
}

// A pair of channels in the lanes of one register, each lane its channel's chain as above, the pair's sums in
// double precision side by side. The comparisons keep the running value on NaN, as std::max does.
template <>
void sMeasureRun<2>(const Float32* samples, UInt32 frames, UInt16 stride, Float32* peaks, Float64* sums,
                    SExtremes& extremes)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peak = sLoadPair(peaks);
    __m128d sum = _mm_loadu_pd(sums);
    __m128 lowest = _mm_set1_ps(extremes.mLowest), highest = _mm_set1_ps(extremes.mHighest);
    for (size_t frame = 0; frame < frames; frame++) {
        // The high lanes' zeros are left out at the end.
        __m128 x = sLoadPair(samples + frame * stride);
        peak = _mm_max_ps(_mm_and_ps(x, magnitude), peak);
        __m128d wide = _mm_cvtps_pd(x);
        sum = _mm_add_pd(sum, _mm_mul_pd(wide, wide));
        __m128 sample = _mm_and_ps(x, _mm_cmpord_ps(x, x));
        lowest = _mm_min_ps(sample, lowest);
        highest = _mm_max_ps(sample, highest);
    }
    alignas(16) Float32 lanes[3][4];
    _mm_store_ps(lanes[0], peak);
    _mm_store_ps(lanes[1], lowest);
    _mm_store_ps(lanes[2], highest);
    _mm_storeu_pd(sums, sum);
    for (UInt16 channel = 0; channel < 2; channel++)
        peaks[channel] = lanes[0][channel];
    extremes.mLowest = std::min(lanes[1][0], lanes[1][1]);
    extremes.mHighest = std::max(lanes[2][0], lanes[2][1]);
}
#endif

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
    // A block's running peaks and its sums, which meet the totals once the block is measured.
    std::vector<Float32> mPeaks;
    std::vector<Float64> mSums;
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
    std::vector<Float32>& peaks = mInternals->mPeaks;
    std::vector<Float64>& sums = mInternals->mSums;
    peaks.resize(channelCount);
    sums.assign(channelCount, 0.0);
    for (UInt16 channel = 0; channel < channelCount; channel++)
        peaks[channel] = infos[channel].mPeak;
    CAudioWaveformOverview* overview = mInternals->mMakesWaveformOverview ? &mInternals->mWaveformOverview : nullptr;
    for (UInt32 frame = 0; frame < frames;) {
        // Runs end where the overview's blocks end, so that each run's extremes belong to one of them.
        UInt32 run = (overview != nullptr) ? std::min(frames - frame, overview->getFramesLeftInBlock()) :
                                             (frames - frame);
        SExtremes extremes;
        const Float32* first = samples + (size_t) frame * channelCount;
        UInt16 channel = 0;
        for (; (channel + 2) <= channelCount; channel += 2)
            sMeasureRun<2>(first + channel, run, channelCount, &peaks[channel], &sums[channel], extremes);
        if (channel < channelCount)
            sMeasureRun<1>(first + channel, run, channelCount, &peaks[channel], &sums[channel], extremes);
        if (overview != nullptr)
            overview->addFloatRun(run, extremes.mLowest, extremes.mHighest);
        frame += run;
    }
    for (UInt16 channel = 0; channel < channelCount; channel++) {
        infos[channel].mPeak = peaks[channel];
        infos[channel].mSumOfSquares += sums[channel];
        infos[channel].mFrameCount += frames;
    }

    return kNoError;
}
