#include "CChannelOverview.h"

#include "Assertions.h"

#include <algorithm>

namespace {

struct SEntry {
    Float32 mMin;
    Float32 mMax;
};

constexpr UInt32 kLevelCount = 4;
// log2 of the frames per entry of each level.
constexpr UInt32 kLevelShifts[kLevelCount] = {4, 8, 12, 16};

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

CChannelOverview::~CChannelOverview()
{
    delete mInternals;
}

void CChannelOverview::addSample(Float32 x)
{
    addSamples(&x, 1, 1);
}

void CChannelOverview::addSamples(const Float32* samples, UInt64 count, UInt64 stride)
{
    UInt64 n = mInternals->mCount;
    AssertFailUnless(count <= kMaxFrameCount - n);

    // A run within one finest entry widens each level's entry once.
    while (count > 0) {
        UInt64 run = std::min(count, 16 - (n & 15));
        Float32 low = samples[0], high = samples[0];
        for (UInt64 index = 1; index < run; index++) {
            low = std::min(low, samples[index * stride]);
            high = std::max(high, samples[index * stride]);
        }
        SEntry* entries[kLevelCount] = {&mInternals->mLevel1[n >> 4], &mInternals->mLevel2[n >> 8],
                                        &mInternals->mLevel3[n >> 12], &mInternals->mLevel4[0]};
        for (UInt32 level = 0; level < kLevelCount; level++) {
            SEntry& entry = *entries[level];
            bool isFirst = (n & ((UInt64(1) << kLevelShifts[level]) - 1)) == 0;
            entry.mMin = isFirst ? low : std::min(entry.mMin, low);
            entry.mMax = isFirst ? high : std::max(entry.mMax, high);
        }
        n += run;
        samples += run * stride;
        count -= run;
    }
    mInternals->mCount = n;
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

UInt32 CChannelOverview::sGetLevel(UInt64 requestFrames)
{
    return (requestFrames >= 65536) ? 4 : (requestFrames >= 4096) ? 3 : (requestFrames >= 256) ? 2 : 1;
}
