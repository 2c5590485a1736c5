/*
 * Holds the tail settings and turns them into a dictionary and back under one set of keys. Both
 * constructors draw on the same defaults, so a dictionary without keys gives the same settings as
 * the default constructor.
 */
#include "CExtendAudioForTailsSettings.h"

#include "CDictionaryX.h"

namespace {

const CString kModeKey("mode");
const CString kMinSilenceDurationKey("minSilenceDuration");
const CString kSilenceThresholdKey("silenceThreshold");
constexpr Float32 kDefaultMinSilenceSeconds = 3.0f;
constexpr Float32 kDefaultSilenceThreshold = 0.001f;

} // namespace

CExtendAudioForTailsSettings::CExtendAudioForTailsSettings()
        : mMode(0), mMinSilenceDur(kDefaultMinSilenceSeconds), mSilenceThreshold(kDefaultSilenceThreshold)
{
}

CExtendAudioForTailsSettings::CExtendAudioForTailsSettings(const CDictionaryX& dictionary)
        : mMode(dictionary.getUInt8(kModeKey, 0)),
          mSilenceThreshold(dictionary.getFloat32(kSilenceThresholdKey, kDefaultSilenceThreshold))
{
    CDictionaryX time = dictionary.getDictionary(kMinSilenceDurationKey);
    // The duration is a nested dictionary, so its default cannot go to the getter as for the other
    // two values; the key count decides instead.
    mMinSilenceDur = (time.getCount() > 0) ? CTimeInfo(time) : CTimeInfo(kDefaultMinSilenceSeconds);
}

CDictionaryX CExtendAudioForTailsSettings::getAsDictionary() const
{
    CDictionaryX dictionary;
    // The dictionary holds the mode in eight bits, so a mode from 0 to 255 comes back as it was.
    dictionary.setUInt8(kModeKey, (UInt8) mMode);
    dictionary.setDictionary(kMinSilenceDurationKey, mMinSilenceDur.getDictionary());
    dictionary.setFloat32(kSilenceThresholdKey, mSilenceThreshold);
    return dictionary;
}

bool CExtendAudioForTailsSettings::operator==(const CExtendAudioForTailsSettings& other) const
{
    return (mMode == other.mMode) && (mMinSilenceDur.getSecondCount() == other.mMinSilenceDur.getSecondCount()) &&
            (mSilenceThreshold == other.mSilenceThreshold);
}
