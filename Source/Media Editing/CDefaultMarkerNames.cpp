#include "CDefaultMarkerNames.h"

#include "CAIFFMediaFile.h"

#include <mutex>

namespace {

struct SSequence {
    std::mutex mMutex;
    CString mBase{"unnamed"};
    UInt32 mCount = 0;
};

SSequence& sGetSequence()
{
    static SSequence sSequence;
    return sSequence;
}

const bool sIsInstalled = (CAIFFMediaFile::setDefaultMarkerNameProc(sGetNextDefaultMarkerName), true);

}

CString sGetNextDefaultMarkerName()
{
    SSequence& sequence = sGetSequence();
    std::lock_guard<std::mutex> lock(sequence.mMutex);
    UInt32 number = ++sequence.mCount;
    if (number == 1)
        return sequence.mBase;
    return sequence.mBase.isEmpty() ? CString(number) : sequence.mBase + CString(" ") + CString(number);
}

void sResetDefaultMarkerNames(const CString& base)
{
    SSequence& sequence = sGetSequence();
    std::lock_guard<std::mutex> lock(sequence.mMutex);
    sequence.mBase = base;
    sequence.mCount = 0;
}
