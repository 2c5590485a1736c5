/*
 * Moves trim settings into and out of two unrelated dictionary classes through one pair of
 * templates, so that both use the same keys and fallbacks. The constructors go through sRead and
 * the two getters through sWrite, with the fields copied as they are and no range check. A new
 * field has to be added to sRead, sWrite and operator== alike, or it is lost in storage or ignored
 * in comparisons.
 */
#include "CAutoTrimSettings.h"

#include "CDictionary.h"
#include "CDictionaryX.h"
#include "SettingsDictionaryFields.h"

namespace {

// These strings are the stored format: after renaming one, dictionaries written earlier would read
// as the default for that field.
const CString kDoTrimBeginningKey("doTrimBeginning");
const CString kDoTrimEndingKey("doTrimEnding");
const CString kDoFadeInKey("doFadeIn");
const CString kDoFadeOutKey("doFadeOut");
const CString kFadeInTypeKey("fadeInType");
const CString kFadeOutTypeKey("fadeOutType");
const CString kFadeInDurationKey("fadeInDuration");
const CString kFadeOutDurationKey("fadeOutDuration");
const CString kPostRollDurationKey("postRollDuration");
const CString kPreRollDurationKey("preRollDuration");
const CString kThresholdKey("threshold");

template <typename TDictionary> void sRead(CAutoTrimSettings& settings, const TDictionary& dictionary)
{
    // Takes the fallbacks from the member initialisers, so a default is stated in one place only:
    // a dictionary without a threshold gives 0.1. The default constructor does not call sRead, so
    // there is no recursion.
    const CAutoTrimSettings defaults;
    settings.mDoTrimBeginning = dictionary.getBool(kDoTrimBeginningKey, defaults.mDoTrimBeginning);
    settings.mDoTrimEnding = dictionary.getBool(kDoTrimEndingKey, defaults.mDoTrimEnding);
    settings.mDoFadeIn = dictionary.getBool(kDoFadeInKey, defaults.mDoFadeIn);
    settings.mDoFadeOut = dictionary.getBool(kDoFadeOutKey, defaults.mDoFadeOut);
    settings.mFadeInType = dictionary.getUInt32(kFadeInTypeKey, defaults.mFadeInType);
    settings.mFadeOutType = dictionary.getUInt32(kFadeOutTypeKey, defaults.mFadeOutType);
    settings.mFadeInDur = sGetTime(dictionary, kFadeInDurationKey, defaults.mFadeInDur);
    settings.mFadeOutDur = sGetTime(dictionary, kFadeOutDurationKey, defaults.mFadeOutDur);
    settings.mPostRollDur = sGetTime(dictionary, kPostRollDurationKey, defaults.mPostRollDur);
    settings.mPreRollDur = sGetTime(dictionary, kPreRollDurationKey, defaults.mPreRollDur);
    settings.mThreshold = dictionary.getFloat32(kThresholdKey, defaults.mThreshold);
}

// The dictionary type appears only as the result, so callers must name it explicitly. Fields equal
// to their defaults are written as well, which keeps stored settings unchanged if a default is
// altered later.
template <typename TDictionary> TDictionary sWrite(const CAutoTrimSettings& settings)
{
    TDictionary dictionary;
    sSet(dictionary, kDoTrimBeginningKey, settings.mDoTrimBeginning);
    sSet(dictionary, kDoTrimEndingKey, settings.mDoTrimEnding);
    sSet(dictionary, kDoFadeInKey, settings.mDoFadeIn);
    sSet(dictionary, kDoFadeOutKey, settings.mDoFadeOut);
    sSet(dictionary, kFadeInTypeKey, settings.mFadeInType);
    sSet(dictionary, kFadeOutTypeKey, settings.mFadeOutType);
    sSet(dictionary, kFadeInDurationKey, settings.mFadeInDur);
    sSet(dictionary, kFadeOutDurationKey, settings.mFadeOutDur);
    sSet(dictionary, kPostRollDurationKey, settings.mPostRollDur);
    sSet(dictionary, kPreRollDurationKey, settings.mPreRollDur);
    sSet(dictionary, kThresholdKey, settings.mThreshold);
    return dictionary;
}

} // namespace

CAutoTrimSettings::CAutoTrimSettings(const CDictionaryX& dictionary)
{
    sRead(*this, dictionary);
}

CAutoTrimSettings::CAutoTrimSettings(const CDictionary& dictionary)
{
    sRead(*this, dictionary);
}

CDictionaryX CAutoTrimSettings::getAsDictionary() const
{
    return sWrite<CDictionaryX>(*this);
}

CDictionary CAutoTrimSettings::getAsCDictionary() const
{
    return sWrite<CDictionary>(*this);
}

// The threshold is compared exactly, without a tolerance, so two values that differ only by
// rounding count as different settings.
bool CAutoTrimSettings::operator==(const CAutoTrimSettings& other) const
{
    return (mDoTrimBeginning == other.mDoTrimBeginning) && (mDoTrimEnding == other.mDoTrimEnding) &&
            (mDoFadeIn == other.mDoFadeIn) && (mDoFadeOut == other.mDoFadeOut) &&
            (mFadeInType == other.mFadeInType) && (mFadeOutType == other.mFadeOutType) &&
            (mFadeInDur == other.mFadeInDur) && (mFadeOutDur == other.mFadeOutDur) &&
            (mPostRollDur == other.mPostRollDur) && (mPreRollDur == other.mPreRollDur) &&
            (mThreshold == other.mThreshold);
}

void CAutoTrimSettings::setSampleRate(Float32 sampleRate)
{
    // Goes through pointers so that the members themselves receive the rate, not copies. A further
    // duration has to be added to this list to receive it.
    for (CTimeInfo* time : {&mFadeInDur, &mFadeOutDur, &mPostRollDur, &mPreRollDur})
        time->setSampleRate(sampleRate);
}
