/*
 * Converts the display state of an audio view to a dictionary and back, and keeps the default
 * units for new settings. Both directions share the key constants, so an entry has to be written
 * with the type it is read with. The defaults are read from the preferences once into a static
 * copy; the setters change that copy and the preference together. A separate function turns a
 * horizontal unit number into time format flags.
 */
#include "CAudioDisplaySettings.h"

#include "CDictionaryX.h"
#include "CPreferences.h"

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
    // After the first read the preferences are not consulted again, so a default has to be changed
    // through the setters to be noticed here.
    static SDefaultUnits sUnits;
    if (!sUnits.mLoaded) {
        sUnits.mHorizontal = CPreferences::getUInt32(kTimeReferenceUnitsPref, CString::mEmpty);
        sUnits.mVertical = CPreferences::getUInt32(kAudioVerticalUnitsPref, CString::mEmpty);
        sUnits.mLoaded = true;
    }

    return sUnits;
}

// These strings are the stored format. With a renamed key, dictionaries saved earlier would read
// as if the entry were missing.
const CString kDisplayFadesKey("displayFades");
const CString kDisplayLoopsKey("displayLoops");
const CString kDisplayMarkersKey("displayMarkers");
const CString kDisplayRegionsKey("displayRegions");
const CString kSelectionStartTimeKey("selectionStartTime");
const CString kSelectionDurationKey("selectionDuration");
const CString kSelectionChannelCountKey("selectionChannelCount");
const CString kSelectionChannelBitmapKey("selectionChannelBitmap");
const CString kViewWindowStartTimeKey("viewWindowStartTime");
const CString kViewWindowDurationKey("viewWindowDuration");
const CString kPlayHeadCurrentTimeKey("playHeadCurrentTime");
const CString kMuteChannelBitmapKey("muteChannelBitmap");
const CString kSoloChannelBitmapKey("soloChannelBitmap");
const CString kHUnitsKey("hUnits");
const CString kVUnitsKey("vUnits");
const CString kSnapToGridKey("snapToGrid");
const CString kSnapToZeroCrossingKey("snapToZeroCrossing");

// A missing time reads as the time of an empty dictionary.
CTimeInfo sGetTime(const CDictionaryX& dictionary, const CString& key)
{
    return CTimeInfo(dictionary.getDictionary(key));
}

} // namespace

// The defaults are copied, so changing them later leaves existing settings as they are.
CAudioDisplaySettings::CAudioDisplaySettings() :
    mHUnits((SInt32) getDefaultHUnits()), mVUnits((SInt32) getDefaultVUnits())
{
}

// Any entry may be missing. From an empty dictionary, the four display switches and both snap
// switches come out on, and the channel count and bitmaps are 0. Missing units take the defaults
// valid at the time of reading.
CAudioDisplaySettings::CAudioDisplaySettings(const CDictionaryX& dictionary) :
    mDisplayFades(dictionary.getBool(kDisplayFadesKey, true)),
    mDisplayLoops(dictionary.getBool(kDisplayLoopsKey, true)),
    mDisplayMarkers(dictionary.getBool(kDisplayMarkersKey, true)),
    mDisplayRegions(dictionary.getBool(kDisplayRegionsKey, true)),
    mSelectionStartTime(sGetTime(dictionary, kSelectionStartTimeKey)),
    mSelectionDuration(sGetTime(dictionary, kSelectionDurationKey)),
    mSelectionChannelCount(dictionary.getUInt16(kSelectionChannelCountKey, 0)),
    mSelectionChannelBitmap(dictionary.getUInt64(kSelectionChannelBitmapKey, 0)),
    mViewWindowStartTime(sGetTime(dictionary, kViewWindowStartTimeKey)),
    mViewWindowDuration(sGetTime(dictionary, kViewWindowDurationKey)),
    mPlayHeadCurrentTime(sGetTime(dictionary, kPlayHeadCurrentTimeKey)),
    mMuteChannelBitmap(dictionary.getUInt64(kMuteChannelBitmapKey, 0)),
    mSoloChannelBitmap(dictionary.getUInt64(kSoloChannelBitmapKey, 0)),
    mHUnits(dictionary.getUInt16(kHUnitsKey, (UInt16) getDefaultHUnits())),
    mVUnits(dictionary.getUInt16(kVUnitsKey, (UInt16) getDefaultVUnits())),
    mSnapToGridEnabled(dictionary.getBool(kSnapToGridKey, true)),
    mSnapToZeroCrossingEnabled(dictionary.getBool(kSnapToZeroCrossingKey, true))
{
}

CDictionaryX CAudioDisplaySettings::getDictionary() const
{
    // One for each of the 17 entries set below. A new setting needs a key, a line here and a
    // matching read in the constructor.
    CDictionaryX dictionary(17);
    dictionary.setBool(kDisplayFadesKey, mDisplayFades);
    dictionary.setBool(kDisplayLoopsKey, mDisplayLoops);
    dictionary.setBool(kDisplayMarkersKey, mDisplayMarkers);
    dictionary.setBool(kDisplayRegionsKey, mDisplayRegions);
    dictionary.setDictionary(kSelectionStartTimeKey, mSelectionStartTime.getDictionary());
    dictionary.setDictionary(kSelectionDurationKey, mSelectionDuration.getDictionary());
    dictionary.setUInt16(kSelectionChannelCountKey, mSelectionChannelCount);
    dictionary.setUInt64(kSelectionChannelBitmapKey, mSelectionChannelBitmap);
    dictionary.setDictionary(kViewWindowStartTimeKey, mViewWindowStartTime.getDictionary());
    dictionary.setDictionary(kViewWindowDurationKey, mViewWindowDuration.getDictionary());
    dictionary.setDictionary(kPlayHeadCurrentTimeKey, mPlayHeadCurrentTime.getDictionary());
    dictionary.setUInt64(kMuteChannelBitmapKey, mMuteChannelBitmap);
    dictionary.setUInt64(kSoloChannelBitmapKey, mSoloChannelBitmap);
    // Units are stored in 16 bits, which is ample for the numbers 0 to 8 that
    // getTimeInfoFlagsForHUnits() tells apart. The constructor reads them back with getUInt16.
    dictionary.setUInt16(kHUnitsKey, (UInt16) mHUnits);
    dictionary.setUInt16(kVUnitsKey, (UInt16) mVUnits);
    dictionary.setBool(kSnapToGridKey, mSnapToGridEnabled);
    dictionary.setBool(kSnapToZeroCrossingKey, mSnapToZeroCrossingEnabled);
    return dictionary;
}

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
    // Fetching the copy loads both defaults first if needed. Otherwise a later first load would
    // overwrite the value set here.
    sGetDefaultUnits().mHorizontal = units;
    CPreferences::set(kTimeReferenceUnitsPref, units);
}

// Affects settings made afterwards, and dictionaries read afterwards that have no vertical units.
void CAudioDisplaySettings::setDefaultVUnits(UInt32 units)
{
    sGetDefaultUnits().mVertical = units;
    CPreferences::set(kAudioVerticalUnitsPref, units);
}

// Units 0 and 1 are the whole-unit forms of 2 and 3. Only 0 and 2 heed showUnits, where any value
// but 0 adds the suffixes: units 2 with showUnits 1 gives hours, minutes and seconds with
// suffixes, while units 3 gives the same flags either way.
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
        // An unknown number, such as 9, still gets a readable format, but without suffixes even
        // when showUnits is set.
        default: return CTimeInfo::kFormatHoursMinutesSeconds;
    }
}
