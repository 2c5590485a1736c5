// The settings of automatic regions: what to detect (threshold, minimum silence, pre- and post-roll), the fades to
// add and how to name the regions. Durations are read as sample counts at the audio's rate, which the owner sets
// first. Both dictionary forms hold the same 21 keys; a missing key, or a duration without keys, takes its default.

#pragma once

#include "CArray.h"
#include "CString.h"
#include "CTimeInfo.h"

class CDictionary;
class CDictionaryX;

class CAutoRegionSettings {
public:
    // The types of the name parts.
    enum : SInt32 { kNamePartNumber = 0, kNamePartString = 1 };

    CAutoRegionSettings();
    explicit CAutoRegionSettings(const CDictionary& dictionary);
    // Names stored as anything but texts read as none.
    explicit CAutoRegionSettings(const CDictionaryX& dictionary);

    // Whether the stored names are texts, so that a document can refuse settings the reader would drop.
    static bool isReadable(const CDictionaryX& dictionary);

    CDictionary getAsCDictionary() const;
    CDictionaryX getAsDictionary() const;

    // Durations compare in seconds, texts without regard to their composition.
    bool operator==(const CAutoRegionSettings& other) const;
    bool operator!=(const CAutoRegionSettings& other) const { return !(*this == other); }

    void setSampleRate(Float32 sampleRate);

    bool mCreateRegions;
    bool mDisplayResults;
    bool mDoFadeIn;
    bool mDoFadeOut;
    bool mReplaceRegions;
    UInt32 mFadeInType;
    UInt32 mFadeOutType;
    CString mContentString;
    CString mPrefixString;
    CString mSuffixString;
    CTimeInfo mFadeInDur;
    CTimeInfo mFadeOutDur;
    CTimeInfo mMinSilenceDur;
    CTimeInfo mPostRollDur;
    CTimeInfo mPreRollDur;
    Float32 mThreshold;
    SInt32 mContentType;
    SInt32 mPrefixType;
    SInt32 mSuffixType;
    SInt32 mRegionNamingMethod;
    TNArray<CString> mRegionNamesArray;
};
