#include "CChannelOverview.h"

#include "Assertions.h"
#include "CMappedRecords.h"

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct SEntry {
    Float32 mMin;
    Float32 mMax;
};

constexpr UInt32 kLevelCount = 4;
// log2 of the frames per entry of each level.
constexpr UInt32 kLevelShifts[kLevelCount] = {4, 8, 12, 16};

// The in-order fold of a run of one channel's samples.
void sFoldRun(const Float32* samples, UInt64 run, UInt64 stride, Float32& low, Float32& high)
{
    low = high = samples[0];
    for (UInt64 index = 1; index < run; index++) {
        low = std::min(low, samples[index * stride]);
        high = std::max(high, samples[index * stride]);
    }
}

#if defined(__SSE2__)
// Both channels of 16 interleaved stereo frames folded at once. The value of a minimum or a maximum does not
// depend on the order of the fold, but which of two zeros it is and whether a NaN counts do: false for frames with
// a NaN or a zero answer, which are then folded in order.
bool sFoldStereoRun(const Float32* frames, Float32 lows[2], Float32 highs[2])
{
    __m128 low = _mm_loadu_ps(frames), high = low;
    __m128 unordered = _mm_cmpunord_ps(low, low);
    for (UInt64 index = 4; index < 32; index += 4) {
        __m128 pair = _mm_loadu_ps(frames + index);
        low = _mm_min_ps(low, pair);
        high = _mm_max_ps(high, pair);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(pair, pair));
    }
    // Lanes hold left, right, left, right: the two halves meet.
    low = _mm_min_ps(low, _mm_movehl_ps(low, low));
    high = _mm_max_ps(high, _mm_movehl_ps(high, high));
    alignas(16) Float32 lowLanes[4], highLanes[4];
    _mm_store_ps(lowLanes, low);
    _mm_store_ps(highLanes, high);
    for (UInt32 channel = 0; channel < 2; channel++) {
        lows[channel] = lowLanes[channel];
        highs[channel] = highLanes[channel];
    }
    return (_mm_movemask_ps(unordered) == 0) && (lows[0] != 0.0f) && (lows[1] != 0.0f) && (highs[0] != 0.0f) &&
           (highs[1] != 0.0f);
}
#endif

}

// The coarse levels and the count lead, next to the first fine entries: a short block, as a paste makes, then
// touches one or two fresh pages of its record rather than both ends of it.
struct CChannelOverviewInternals {
    UInt64 mCount;
    SEntry mLevel4[1];
    SEntry mLevel3[16];
    SEntry mLevel2[256];
    SEntry mLevel1[4096];

    SEntry* getLevel(UInt32 level)
    {
        SEntry* levels[kLevelCount] = {mLevel1, mLevel2, mLevel3, mLevel4};
        return levels[level - 1];
    }
};

static_assert(sizeof(CChannelOverviewInternals) == 34960, "an overview is a fixed record");

// Entries are set by their first frame and never read before, so a new record is left untouched: a short block
// costs only the pages its frames reach.
CChannelOverview::CChannelOverview() : mInternals(new CChannelOverviewInternals)
{
    mInternals->mCount = 0;
}

CChannelOverview::CChannelOverview(Host::CMappedRecords& records)
{
    AssertFailUnless(records.getRecordBytes() == sizeof(CChannelOverviewInternals));
    void* record = records.allocate();
    if (record != nullptr) {
        mInternals = new (record) CChannelOverviewInternals;
        mRecords = &records;
    } else {
        mInternals = new CChannelOverviewInternals;
    }
    mInternals->mCount = 0;
}

CChannelOverview::~CChannelOverview()
{
    if (mRecords != nullptr)
        mRecords->release(mInternals);
    else
        delete mInternals;
}

void CChannelOverview::addSample(Float32 x)
{
    addSamples(&x, 1, 1);
}

void CChannelOverview::addSamples(const Float32* samples, UInt64 count, UInt64 stride)
{
    AssertFailUnless(count <= kMaxFrameCount - mInternals->mCount);

    // A run within one finest entry widens each level's entry once.
    while (count > 0) {
        UInt64 run = std::min(count, 16 - (mInternals->mCount & 15));
        Float32 low = 0.0f, high = 0.0f;
        sFoldRun(samples, run, stride, low, high);
        widen(run, low, high);
        samples += run * stride;
        count -= run;
    }
}

void CChannelOverview::addStereoSamples(CChannelOverview& left, CChannelOverview& right, const Float32* frames,
                                        UInt64 count)
{
    AssertFailUnless((left.getCount() == right.getCount()) && (count <= kMaxFrameCount - left.getCount()));
    CChannelOverview* overviews[2] = {&left, &right};
    while (count > 0) {
        UInt64 run = std::min(count, 16 - (left.getCount() & 15));
        Float32 lows[2] = {}, highs[2] = {};
        bool isFolded = false;
#if defined(__SSE2__)
        isFolded = (run == 16) && sFoldStereoRun(frames, lows, highs);
#endif
        for (UInt32 channel = 0; channel < 2; channel++) {
            if (!isFolded)
                sFoldRun(frames + channel, run, 2, lows[channel], highs[channel]);
            overviews[channel]->widen(run, lows[channel], highs[channel]);
        }
        frames += run * 2;
        count -= run;
    }
}

void CChannelOverview::widen(UInt64 run, Float32 low, Float32 high)
{
    UInt64 n = mInternals->mCount;
    SEntry* entries[kLevelCount] = {&mInternals->mLevel1[n >> 4], &mInternals->mLevel2[n >> 8],
                                    &mInternals->mLevel3[n >> 12], &mInternals->mLevel4[0]};
    for (UInt32 level = 0; level < kLevelCount; level++) {
        SEntry& entry = *entries[level];
        bool isFirst = (n & ((UInt64(1) << kLevelShifts[level]) - 1)) == 0;
        entry.mMin = isFirst ? low : std::min(entry.mMin, low);
        entry.mMax = isFirst ? high : std::max(entry.mMax, high);
    }
    mInternals->mCount = n + run;
}

UInt64 CChannelOverview::getCount() const
{
    return mInternals->mCount;
}

void CChannelOverview::getMinMax(UInt64 start, UInt64& remaining, Float32& min, Float32& max) const
{
    UInt64 count = mInternals->mCount;
    UInt64 request = remaining;
    // A start at or past the count supplies nothing: count - start would wrap.
    UInt64 n = (start >= count) ? 0 : std::min(request, count - start);
    remaining = request - n;
    if (n == 0)
        return;

    UInt32 level = sGetLevel(request);
    UInt32 shift = kLevelShifts[level - 1];
    const SEntry* entries = mInternals->getLevel(level);
    // Every entry that holds a frame of [start, start + n) is taken whole, the last partial one included.
    UInt64 last = (start + n - 1) >> shift;
    for (UInt64 index = start >> shift; index <= last; index++) {
        min = std::min(min, entries[index].mMin);
        max = std::max(max, entries[index].mMax);
    }
}

size_t CChannelOverview::getRecordBytes()
{
    return sizeof(CChannelOverviewInternals);
}

UInt32 CChannelOverview::sGetLevel(UInt64 requestFrames)
{
    return (requestFrames >= 65536) ? 4 : (requestFrames >= 4096) ? 3 : (requestFrames >= 256) ? 2 : 1;
}
