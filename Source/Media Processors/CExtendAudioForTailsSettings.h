// How a plug-in chain's tails are kept: mode 0 extends by the plug-ins' tail time, any other mode until the
// audio falls below the threshold for the minimum silence. Dictionary keys "mode" (UInt8), "minSilenceDuration"
// (a time; one without keys gives 3.0 s) and "silenceThreshold".

#pragma once

#include "CTimeInfo.h"

class CDictionaryX;

struct CExtendAudioForTailsSettings {
    CExtendAudioForTailsSettings();
    explicit CExtendAudioForTailsSettings(const CDictionaryX& dictionary);

    CDictionaryX getAsDictionary() const;
    // Durations by their second counts.
    bool operator==(const CExtendAudioForTailsSettings& other) const;
    bool operator!=(const CExtendAudioForTailsSettings& other) const { return !(*this == other); }

    SInt32 mMode;
    CTimeInfo mMinSilenceDur;
    Float32 mSilenceThreshold;
};
