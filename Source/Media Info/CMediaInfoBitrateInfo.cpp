/*
 * Turns two constant tables of bit rates and menu texts into lists of heap records. Each list is
 * built the first time its getter is called, and later calls return the same list with the same
 * record pointers.
 */
#include "CMediaInfoBitrateInfo.h"

namespace {

// Plain data, so the tables need no construction at start-up and the CString objects are made only
// with the records.
struct SRow {
    UInt32 mBitRate;
    const char* mName;
};

// The rate is the number in the text times 1000, not 1024: "128 kbps" is 128000.
const SRow kConstantRows[] = {
        {8000, "8 kbps"}, {16000, "16 kbps"}, {18000, "18 kbps"}, {20000, "20 kbps"}, {24000, "24 kbps"},
        {28000, "28 kbps"}, {32000, "32 kbps"}, {40000, "40 kbps"}, {48000, "48 kbps"}, {56000, "56 kbps"},
        {64000, "64 kbps"}, {72000, "72 kbps"}, {80000, "80 kbps"}, {96000, "96 kbps"}, {112000, "112 kbps"},
        {128000, "128 kbps"}, {144000, "144 kbps"}, {160000, "160 kbps"}, {192000, "192 kbps"},
        {224000, "224 kbps"}, {256000, "256 kbps"}, {288000, "288 kbps"}, {320000, "320 kbps"},
};

// The upper bound exists in the text alone; a record for "192 kbps - 228 kbps" carries just
// 192000.
const SRow kRangeRows[] = {
        {16000, "16 kbps - 18 kbps"}, {20000, "20 kbps - 22 kbps"}, {24000, "24 kbps - 27 kbps"},
        {28000, "28 kbps - 31 kbps"}, {32000, "32 kbps - 36 kbps"}, {40000, "40 kbps - 45 kbps"},
        {48000, "48 kbps - 54 kbps"}, {56000, "56 kbps - 63 kbps"}, {64000, "64 kbps - 72 kbps"},
        {72000, "72 kbps - 82 kbps"}, {80000, "80 kbps - 91 kbps"}, {96000, "96 kbps - 109 kbps"},
        {112000, "112 kbps - 127 kbps"}, {128000, "128 kbps - 145 kbps"}, {144000, "144 kbps - 164 kbps"},
        {160000, "160 kbps - 182 kbps"}, {192000, "192 kbps - 228 kbps"}, {224000, "224 kbps - 266 kbps"},
        {256000, "256 kbps - 305 kbps"}, {288000, "288 kbps - 343 kbps"}, {320000, "320 kbps - 381 kbps"},
};

// The records are never freed: codec settings lists keep pointers to them until exit.
template <size_t Count> TPtrArray<CMediaInfoBitrateInfo*>* sMakeInfos(const SRow (&rows)[Count])
{
    auto* infos = new TPtrArray<CMediaInfoBitrateInfo*>();
    for (const SRow& row : rows)
        infos->add(new CMediaInfoBitrateInfo(row.mBitRate, CString(row.mName)));
    return infos;
}

} // namespace

const TPtrArray<CMediaInfoBitrateInfo*>& CMediaInfoBitrateInfo::sGetConstantBitRateInfos()
{
    // Binding a reference to the heap list means no destructor runs for it at exit.
    static const TPtrArray<CMediaInfoBitrateInfo*>& sInfos = *sMakeInfos(kConstantRows);
    return sInfos;
}

const TPtrArray<CMediaInfoBitrateInfo*>& CMediaInfoBitrateInfo::sGetBitRateRangeInfos()
{
    static const TPtrArray<CMediaInfoBitrateInfo*>& sInfos = *sMakeInfos(kRangeRows);
    return sInfos;
}
