#include "CAudioDisplaySettings.h"

#include "CPreferences.h"
#include "CTimeInfo.h"

namespace {

const SUInt32Pref kTimeReferenceUnitsPref("timeReferenceUnits", 0);
const SUInt32Pref kAudioVerticalUnitsPref("audioVerticalUnits", 0);

struct SDefaultUnits {
    bool mLoaded = false;
    UInt32 mHorizontal = 0;
    UInt32 mVertical = 0;
};

// Used on the main thread only.
SDefaultUnits& sGetDefaultUnits()
{
    static SDefaultUnits sUnits;
    if (!sUnits.mLoaded) {
        sUnits.mHorizontal = CPreferences::getUInt32(kTimeReferenceUnitsPref, CString::mEmpty);
        sUnits.mVertical = CPreferences::getUInt32(kAudioVerticalUnitsPref, CString::mEmpty);
        sUnits.mLoaded = true;
    }

    return sUnits;
}

} // namespace

UInt32 CAudioDisplaySettings::getDefaultHUnits()
{
    return sGetDefaultUnits().mHorizontal;
}

UInt32 CAudioDisplaySettings::getDefaultVUnits()
{
    return sGetDefaultUnits().mVertical;
}

void CAudioDisplaySettings::setDefaultHUnits(UInt32 units)
{
    sGetDefaultUnits().mHorizontal = units;
    CPreferences::set(kTimeReferenceUnitsPref, units);
}

void CAudioDisplaySettings::setDefaultVUnits(UInt32 units)
{
    sGetDefaultUnits().mVertical = units;
    CPreferences::set(kAudioVerticalUnitsPref, units);
}

UInt32 CAudioDisplaySettings::getTimeInfoFlagsForHUnits(UInt32 units, UInt8 showUnits)
{
    UInt32 suffixes = (showUnits != 0) ? (UInt32) CTimeInfo::kFormatUnitSuffixes : 0;
    switch (units) {
        case 0: return CTimeInfo::kFormatWholeUnits | CTimeInfo::kFormatHoursMinutesSeconds | suffixes;
        case 1: return CTimeInfo::kFormatWholeUnits | CTimeInfo::kFormatCompactHoursMinutes;
        case 2: return CTimeInfo::kFormatHoursMinutesSeconds | suffixes;
        case 3: return CTimeInfo::kFormatCompactHoursMinutes;
        case 4: return CTimeInfo::kFormatSamples;
        case 5: return CTimeInfo::kFormatTimecode24;
        case 6: return CTimeInfo::kFormatTimecode25;
        case 7: return CTimeInfo::kFormatTimecode2997DropFrame;
        case 8: return CTimeInfo::kFormatTimecode30;
        default: return CTimeInfo::kFormatHoursMinutesSeconds;
    }
}
