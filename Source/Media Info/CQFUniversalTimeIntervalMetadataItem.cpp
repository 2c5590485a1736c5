/*
 * Converts a time reference between its text and two stored values, seconds and a sample count,
 * which are tied together by a sample rate. Display prefers the stored value that suits the
 * current unit and derives it from the other when it is missing. Setting writes both, so they
 * agree at the rate in force at that moment.
 */
#include "CQFUniversalTimeIntervalMetadataItem.h"

#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CString.h"
#include "CTimeInfo.h"

namespace {

constexpr UInt32 kHUnitsSamples = 4;
// What a provider without audio answers.
constexpr Float64 kNoSampleRate = -40.0;
constexpr Float64 kDefaultSampleRate = 44100.0;

// The sample rate of the provider's audio, found by its class type code.
Float64 sGetProviderSampleRate(const CMetadataValueProvider& provider)
{
    // The casts are unchecked, so a code listed here must belong to the class it is cast to. For a
    // file, the first audio track decides.
    switch (provider.getTypeID()) {
        case 'CAMI':
            return static_cast<const CAudioTrackMediaInfo&>(provider).getSampleRate(false);
        case 'CFMI': {
            const auto& file = static_cast<const CFileMediaInfo&>(provider);
            return (file.getAudioTrackMediaInfoCount() > 0) ?
                    file.getAudioTrackMediaInfoAtIndex(0)->getSampleRate(false) : kNoSampleRate;
        }
        default:
            return kNoSampleRate;
    }
}

Float64 sGetSampleRate(const CMetadataValueProvider& provider)
{
    Float64 sampleRate = sGetProviderSampleRate(provider);
    // The exact comparison works because -40 has an exact form in both 32-bit and 64-bit floats.
    return (sampleRate == kNoSampleRate) ? kDefaultSampleRate : sampleRate;
}

// The nearest whole sample; times before the start count as 0.
UInt64 sGetSampleCount(Float64 seconds, Float64 sampleRate)
{
    // The cast cuts off the fraction, so adding 0.5 first rounds: 0.00002 s at 44100 is 0.882,
    // then 1.382, and gives sample 1.
    Float64 samples = seconds * sampleRate + 0.5;
    return (samples > 0.0) ? (UInt64) samples : 0;
}

UInt32 sGetTimeFormat()
{
    // Display and parsing both take their format from here, so a text is read in the same unit in
    // which it is shown.
    return CAudioDisplaySettings::getTimeInfoFlagsForHUnits(CAudioDisplaySettings::getDefaultHUnits(), 0);
}

} // namespace

CQFUniversalTimeIntervalMetadataItem::CQFUniversalTimeIntervalMetadataItem(UInt32 secondsItemID,
        UInt32 sampleCountItemID, const CString& name, const CString& nameWithFamily, UInt32 flags) :
        CUniversalTimeIntervalMetadataItem(secondsItemID, name, nameWithFamily, flags, 6),
        mSampleCountItemID(sampleCountItemID)
{
}

CMetadataItem* CQFUniversalTimeIntervalMetadataItem::copy() const
{
    return new CQFUniversalTimeIntervalMetadataItem(getItemID(), mSampleCountItemID, getName(kNameStylePlain),
            getName(kNameStyleWithFamily), getFlags());
}

CString CQFUniversalTimeIntervalMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool forEditing) const
{
    bool hasSeconds = provider.hasValue(getItemID());
    bool hasSampleCount = provider.hasValue(mSampleCountItemID);
    // While editing, missing values do not end the call: the code below then produces a zero time
    // as the starting text.
    if (!hasSeconds && !hasSampleCount && !forEditing)
        return CString::mEmpty;

    Float64 sampleRate = sGetSampleRate(provider);
    if (CAudioDisplaySettings::getDefaultHUnits() == kHUnitsSamples) {
        // A stored count is shown as it is, without rounding. Otherwise it is derived: 2.0 s at
        // 48000 gives 96000.
        UInt64 sampleCount = hasSampleCount ? provider.getUInt64(mSampleCountItemID) :
                hasSeconds ? sGetSampleCount(provider.getFloat64(getItemID()), sampleRate) : 0;
        return CString(sampleCount);
    }

    // Here the seconds take precedence, and a lone count is divided by the rate: 96000 at 48000
    // gives 2.0 s.
    Float64 seconds = hasSeconds ? provider.getFloat64(getItemID()) :
            hasSampleCount ? (Float64) provider.getUInt64(mSampleCountItemID) / sampleRate : 0.0;
    return CTimeInfo((Float32) seconds).getTimeString(sGetTimeFormat());
}

void CQFUniversalTimeIntervalMetadataItem::setValueFromString(const CString& text,
        CMetadataValueStorage& storage) const
{
    Float64 sampleRate = sGetSampleRate(storage);
    UInt64 sampleCount = 0;
    Float64 seconds = 0.0;
    // The typed unit is the leading value and the other follows from it: "88200" at 44100 stores
    // exactly 88200 samples and 2.0 s, while a time text sets the seconds and gets the nearest
    // sample.
    if (CAudioDisplaySettings::getDefaultHUnits() == kHUnitsSamples) {
        sampleCount = text.getUInt64();
        seconds = (Float64) sampleCount / sampleRate;
    } else {
        CTimeInfo time;
        time.setTimeFromString(text, sGetTimeFormat());
        seconds = time.getSecondCount();
        sampleCount = sGetSampleCount(seconds, sampleRate);
    }
    storage.setFloat64(getItemID(), seconds);
    storage.setUInt64(mSampleCountItemID, sampleCount);
}
