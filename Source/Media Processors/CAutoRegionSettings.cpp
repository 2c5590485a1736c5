/*
 * Converts the settings to and from two kinds of dictionary, and compares them. One template reads
 * and one writes for both kinds, so the stored forms cannot drift apart; only the name list needs
 * an overload per kind. The reading constructors first delegate to the default constructor, then
 * sRead() assigns every field. A new setting therefore needs its place in the default constructor,
 * sRead(), sWrite() and operator==, and a duration also in setSampleRate().
 */
#include "CAutoRegionSettings.h"

#include "CArrayX.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CStoredValues.h"
#include "SettingsDictionaryFields.h"

namespace {

// The keys and the defaults.
const CString kCreateRegionsKey("createRegions");
// The key texts are the stored format, shared by reading and writing. Settings stored under an old
// text would read as the default after a change. Some texts differ from the field names, such as
// "namingMethod" for mRegionNamingMethod.
const CString kDisplayResultsKey("displayResults");
const CString kDoFadeInKey("doFadeIn");
const CString kDoFadeOutKey("doFadeOut");
const CString kReplaceRegionsKey("replaceRegions");
const CString kFadeInTypeKey("fadeInType");
const CString kFadeOutTypeKey("fadeOutType");
const CString kContentStringKey("contentString");
const CString kPrefixStringKey("prefixString");
const CString kSuffixStringKey("suffixString");
const CString kFadeInDurationKey("fadeInDuration");
const CString kFadeOutDurationKey("fadeOutDuration");
const CString kMinSilenceDurationKey("minSilenceDuration");
const CString kPostRollDurationKey("postRollDuration");
const CString kPreRollDurationKey("preRollDuration");
const CString kThresholdKey("threshold");
const CString kContentTypeKey("contentType");
const CString kPrefixTypeKey("prefixType");
const CString kSuffixTypeKey("suffixType");
const CString kNamingMethodKey("namingMethod");
const CString kRegionNamesKey("regionNames");

// What differs between the two dictionary kinds beyond the shared fields: the name list.
TNArray<CString> sGetNames(const CDictionary& dictionary)
{
    // An absent list reads as no names, and method 0 then falls back to numbered ones.
    return TNArray<CString>(dictionary.getArrayOfStrings(kRegionNamesKey, TNArray<CString>()));
}

TNArray<CString> sGetNames(const CDictionaryX& dictionary)
{
    // Copied item by item in stored order, because the output unit matches names to regions by
    // position.
    CArrayX array = CStoredValues::getArrayOf(dictionary, kRegionNamesKey, CArrayX::kItemTypeString);
    TNArray<CString> names;
    for (UInt32 index = 0; index < array.getCount(); index++)
        names.add(array.getStringAtIndex(index));
    return names;
}

template <typename Dictionary> void sRead(CAutoRegionSettings& settings, const Dictionary& dictionary)
{
    // The default constructor does not read a dictionary, so making the defaults here cannot
    // recurse.
    const CAutoRegionSettings defaults;
    settings.mCreateRegions = dictionary.getBool(kCreateRegionsKey, defaults.mCreateRegions);
    settings.mDisplayResults = dictionary.getBool(kDisplayResultsKey, defaults.mDisplayResults);
    settings.mDoFadeIn = dictionary.getBool(kDoFadeInKey, defaults.mDoFadeIn);
    settings.mDoFadeOut = dictionary.getBool(kDoFadeOutKey, defaults.mDoFadeOut);
    settings.mReplaceRegions = dictionary.getBool(kReplaceRegionsKey, defaults.mReplaceRegions);
    settings.mFadeInType = dictionary.getUInt32(kFadeInTypeKey, defaults.mFadeInType);
    settings.mFadeOutType = dictionary.getUInt32(kFadeOutTypeKey, defaults.mFadeOutType);
    settings.mContentString = dictionary.getString(kContentStringKey, defaults.mContentString);
    settings.mPrefixString = dictionary.getString(kPrefixStringKey, defaults.mPrefixString);
    settings.mSuffixString = dictionary.getString(kSuffixStringKey, defaults.mSuffixString);
    // The duration defaults are spelled out again here and must be kept equal to those of the
    // default constructor.
    settings.mFadeInDur = sGetTime(dictionary, kFadeInDurationKey, CTimeInfo(1.0f));
    settings.mFadeOutDur = sGetTime(dictionary, kFadeOutDurationKey, CTimeInfo(1.0f));
    settings.mMinSilenceDur = sGetTime(dictionary, kMinSilenceDurationKey, CTimeInfo(1.0f));
    settings.mPostRollDur = sGetTime(dictionary, kPostRollDurationKey, CTimeInfo(0.5f));
    settings.mPreRollDur = sGetTime(dictionary, kPreRollDurationKey, CTimeInfo(0.5f));
    settings.mThreshold = dictionary.getFloat32(kThresholdKey, defaults.mThreshold);
    // The signed fields travel as UInt32: -1 is stored as 4294967295 and comes back as -1. Values
    // are not checked against the enum; the output unit gives a name part of another type no text,
    // or for the prefix keeps the region's name.
    settings.mContentType = (SInt32) dictionary.getUInt32(kContentTypeKey, (UInt32) defaults.mContentType);
    settings.mPrefixType = (SInt32) dictionary.getUInt32(kPrefixTypeKey, (UInt32) defaults.mPrefixType);
    settings.mSuffixType = (SInt32) dictionary.getUInt32(kSuffixTypeKey, (UInt32) defaults.mSuffixType);
    settings.mRegionNamingMethod =
            (SInt32) dictionary.getUInt32(kNamingMethodKey, (UInt32) defaults.mRegionNamingMethod);
    settings.mRegionNamesArray = sGetNames(dictionary);
}

// The dictionary kind appears only in the result, so callers must name it. Every field is written
// even when it equals its default, so stored settings keep their values if the defaults change
// later.
template <typename Dictionary> Dictionary sWrite(const CAutoRegionSettings& settings)
{
    Dictionary dictionary;
    sSet(dictionary, kCreateRegionsKey, settings.mCreateRegions);
    sSet(dictionary, kDisplayResultsKey, settings.mDisplayResults);
    sSet(dictionary, kDoFadeInKey, settings.mDoFadeIn);
    sSet(dictionary, kDoFadeOutKey, settings.mDoFadeOut);
    sSet(dictionary, kReplaceRegionsKey, settings.mReplaceRegions);
    sSet(dictionary, kFadeInTypeKey, settings.mFadeInType);
    sSet(dictionary, kFadeOutTypeKey, settings.mFadeOutType);
    sSet(dictionary, kContentStringKey, settings.mContentString);
    sSet(dictionary, kPrefixStringKey, settings.mPrefixString);
    sSet(dictionary, kSuffixStringKey, settings.mSuffixString);
    sSet(dictionary, kFadeInDurationKey, settings.mFadeInDur);
    sSet(dictionary, kFadeOutDurationKey, settings.mFadeOutDur);
    sSet(dictionary, kMinSilenceDurationKey, settings.mMinSilenceDur);
    sSet(dictionary, kPostRollDurationKey, settings.mPostRollDur);
    sSet(dictionary, kPreRollDurationKey, settings.mPreRollDur);
    sSet(dictionary, kThresholdKey, settings.mThreshold);
    // Cast so that the stored type matches the getUInt32() calls in sRead().
    sSet(dictionary, kContentTypeKey, (UInt32) settings.mContentType);
    sSet(dictionary, kPrefixTypeKey, (UInt32) settings.mPrefixType);
    sSet(dictionary, kSuffixTypeKey, (UInt32) settings.mSuffixType);
    sSet(dictionary, kNamingMethodKey, (UInt32) settings.mRegionNamingMethod);
    sSet(dictionary, kRegionNamesKey, settings.mRegionNamesArray);
    return dictionary;
}

bool sTextsEqual(const CString& text1, const CString& text2)
{
    // The nonliteral comparison treats a composed "é" and an "e" with a combining accent as the
    // same text.
    return text1.equals(text2, CString::kCompareNonliteral | CString::kCompareLocalized);
}

}

// By default a name is the prefix "Region ", the number and then the suffix text. The two rolls
// add up to the minimum silence (0.5 + 0.5 = 1.0), so the rolls of neighbouring regions can meet
// but not overlap.
CAutoRegionSettings::CAutoRegionSettings() :
    mCreateRegions(true), mDisplayResults(true), mDoFadeIn(true), mDoFadeOut(true), mReplaceRegions(true),
    mFadeInType(1), mFadeOutType(0x10001), mPrefixString("Region "), mFadeInDur(1.0f), mFadeOutDur(1.0f),
    mMinSilenceDur(1.0f), mPostRollDur(0.5f), mPreRollDur(0.5f), mThreshold(0.1f), mContentType(kNamePartNumber),
    mPrefixType(kNamePartString), mSuffixType(kNamePartString), mRegionNamingMethod(1)
{
}

CAutoRegionSettings::CAutoRegionSettings(const CDictionary& dictionary) : CAutoRegionSettings()
{
    sRead(*this, dictionary);
}

CAutoRegionSettings::CAutoRegionSettings(const CDictionaryX& dictionary) : CAutoRegionSettings()
{
    sRead(*this, dictionary);
}

bool CAutoRegionSettings::isReadable(const CDictionaryX& dictionary)
{
    // Checks the names alone, not the other keys. Key and item type must stay the same as in
    // sGetNames(), or this answer and the reader would disagree.
    return CStoredValues::holdsArrayOf(dictionary, kRegionNamesKey, CArrayX::kItemTypeString);
}

CDictionary CAutoRegionSettings::getAsCDictionary() const
{
    return sWrite<CDictionary>(*this);
}

CDictionaryX CAutoRegionSettings::getAsDictionary() const
{
    return sWrite<CDictionaryX>(*this);
}

bool CAutoRegionSettings::operator==(const CAutoRegionSettings& other) const
{
    // Equal counts make the shared index below valid for both lists; the order of the names
    // matters.
    if (mRegionNamesArray.getCount() != other.mRegionNamesArray.getCount())
        return false;
    for (UInt32 index = 0; index < mRegionNamesArray.getCount(); index++)
        if (!sTextsEqual(mRegionNamesArray[index], other.mRegionNamesArray[index]))
            return false;

    // Seconds and threshold are compared exactly, without tolerance. mDisplayResults counts too,
    // although the output unit does not read it.
    return (mCreateRegions == other.mCreateRegions) && (mDisplayResults == other.mDisplayResults) &&
           (mDoFadeIn == other.mDoFadeIn) && (mDoFadeOut == other.mDoFadeOut) &&
           (mReplaceRegions == other.mReplaceRegions) && (mFadeInType == other.mFadeInType) &&
           (mFadeOutType == other.mFadeOutType) && sTextsEqual(mContentString, other.mContentString) &&
           sTextsEqual(mPrefixString, other.mPrefixString) && sTextsEqual(mSuffixString, other.mSuffixString) &&
           (mFadeInDur.getSecondCount() == other.mFadeInDur.getSecondCount()) &&
           (mFadeOutDur.getSecondCount() == other.mFadeOutDur.getSecondCount()) &&
           (mMinSilenceDur.getSecondCount() == other.mMinSilenceDur.getSecondCount()) &&
           (mPostRollDur.getSecondCount() == other.mPostRollDur.getSecondCount()) &&
           (mPreRollDur.getSecondCount() == other.mPreRollDur.getSecondCount()) &&
           (mThreshold == other.mThreshold) && (mContentType == other.mContentType) &&
           (mPrefixType == other.mPrefixType) && (mSuffixType == other.mSuffixType) &&
           (mRegionNamingMethod == other.mRegionNamingMethod);
}

void CAutoRegionSettings::setSampleRate(Float32 sampleRate)
{
    // The list holds pointers so that the members themselves change, not copies. A duration left
    // out would keep its old rate, while the output unit asks for sample counts at the audio's
    // rate.
    for (CTimeInfo* duration : {&mFadeInDur, &mFadeOutDur, &mMinSilenceDur, &mPostRollDur, &mPreRollDur})
        duration->setSampleRate(sampleRate);
}
