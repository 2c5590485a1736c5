/*
 * Gives out numbered default names. Each sequence keeps a base text and a counter behind a mutex:
 * taking a name advances the counter, while learning or resetting replaces both under one lock.
 * The loop, marker and region sequences are function-local statics made on first use, so the AIFF
 * reader can be given the marker function during static initialisation.
 */
#include "CDefaultMarkerNames.h"

#include "CAIFFMediaFile.h"

#include <mutex>

struct CDefaultNameSequence::SInternals {
    std::mutex mMutex;
    CString mBase;
    // The number of the last name given, less one; 0 before any.
    UInt32 mCounter = 0;
};

namespace {

// The comma expression runs the registration for its effect and yields true.
const bool sIsInstalled = (CAIFFMediaFile::setDefaultMarkerNameProc(sGetNextDefaultMarkerName), true);

bool sIsTrimmed(UInt32 character)
{
    return (character == ' ') || (character == '\t') || (character == '\n') || (character == '\r');
}

CString sTrimmed(const CString& text)
{
    UInt32 start = 0, end = text.getLength();
    while ((start < end) && sIsTrimmed(text.getCharacterAtIndex(start)))
        start++;
    while ((end > start) && sIsTrimmed(text.getCharacterAtIndex(end - 1)))
        end--;
    return text.getSubString(start, end - start);
}

}

CDefaultNameSequence::CDefaultNameSequence(const CString& base) : mInternals(new SInternals)
{
    mInternals->mBase = base;
}

CDefaultNameSequence::~CDefaultNameSequence()
{
    delete mInternals;
}

CString CDefaultNameSequence::getNextName()
{
    std::lock_guard<std::mutex> lock(mInternals->mMutex);
    UInt32 value = mInternals->mCounter;
    // At the limit the counter stays put, so 4294967295 is given again and again.
    if (value < kMaxCounter)
        mInternals->mCounter = value + 1;
    if (value == 0)
        return mInternals->mBase;
    CString number((UInt64) value + 1);
    return mInternals->mBase.isEmpty() ? number : mInternals->mBase + CString(" ") + number;
}

void CDefaultNameSequence::learn(const CString& name)
{
    UInt32 end = name.getLength();
    while ((end > 0) && (name.getCharacterAtIndex(end - 1) >= '0') && (name.getCharacterAtIndex(end - 1) <= '9'))
        end--;
    UInt64 number = 0;
    // Capped at each digit, so a long run of digits cannot overflow the 64 bits.
    for (UInt32 index = end; index < name.getLength(); index++)
        number = std::min<UInt64>(number * 10 + (name.getCharacterAtIndex(index) - '0'), kMaxCounter);
    std::lock_guard<std::mutex> lock(mInternals->mMutex);
    // "Verse 12" gives the base "Verse" and the counter 12, so "Verse 13" comes next. Plain
    // "Verse" sets the counter to 1 and leads to "Verse 2".
    mInternals->mBase = sTrimmed(name.getSubString(0, end));
    mInternals->mCounter = (number == 0) ? 1 : (UInt32) number;
}

void CDefaultNameSequence::reset(const CString& base)
{
    std::lock_guard<std::mutex> lock(mInternals->mMutex);
    mInternals->mBase = base;
    mInternals->mCounter = 0;
}

CDefaultNameSequence& sGetDefaultLoopNames()
{
    static CDefaultNameSequence sSequence;
    return sSequence;
}

CDefaultNameSequence& sGetDefaultMarkerNames()
{
    static CDefaultNameSequence sSequence;
    return sSequence;
}

CDefaultNameSequence& sGetDefaultRegionNames()
{
    static CDefaultNameSequence sSequence;
    return sSequence;
}

CString sGetNextDefaultMarkerName()
{
    return sGetDefaultMarkerNames().getNextName();
}

void sResetDefaultMarkerNames(const CString& base)
{
    sGetDefaultMarkerNames().reset(base);
}
