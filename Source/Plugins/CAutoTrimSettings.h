// An automatic trim: cut the quiet audio before and after the sound, keeping a pre-roll and a post-roll, and fade
// the new edges. A frame is loud when one of its samples reaches the threshold (linear amplitude). Both dictionary
// kinds carry the same keys; missing keys, and times without keys, take the defaults.

#pragma once

#include "CTimeInfo.h"

class CDictionary;
class CDictionaryX;

struct CAutoTrimSettings {
    CAutoTrimSettings() = default;
    explicit CAutoTrimSettings(const CDictionaryX& dictionary);
    explicit CAutoTrimSettings(const CDictionary& dictionary);

    CDictionaryX getAsDictionary() const;
    CDictionary getAsCDictionary() const;
    bool operator==(const CAutoTrimSettings& other) const;
    bool operator!=(const CAutoTrimSettings& other) const { return !(*this == other); }
    // Gives the four durations the rate.
    void setSampleRate(Float32 sampleRate);

    bool mDoTrimBeginning = true;
    bool mDoTrimEnding = true;
    bool mDoFadeIn = true;
    bool mDoFadeOut = true;
    UInt32 mFadeInType = 1;
    UInt32 mFadeOutType = 0x10001;
    CTimeInfo mFadeInDur{1.0f};
    CTimeInfo mFadeOutDur{1.0f};
    CTimeInfo mPostRollDur{0.5f};
    CTimeInfo mPreRollDur{0.5f};
    Float32 mThreshold = 0.1f;
};
