// One bit-rate choice of the menus: a rate in bits per second and its text. The two built-in lists hold records
// made once and kept for the program's life; lists of choices never own their records.

#pragma once

#include "CArray.h"
#include "CString.h"

class CMediaInfoBitrateInfo {
public:
    CMediaInfoBitrateInfo(UInt32 bitRate, const CString& name) : mBitRate(bitRate), mName(name) {}

    // Constant rates from "8 kbps" to "320 kbps", and ranges from "16 kbps - 18 kbps" to "320 kbps - 381 kbps"
    // whose rate is the lower bound.
    static const TPtrArray<CMediaInfoBitrateInfo*>& sGetConstantBitRateInfos();
    static const TPtrArray<CMediaInfoBitrateInfo*>& sGetBitRateRangeInfos();

    UInt32 mBitRate;
    CString mName;
};
