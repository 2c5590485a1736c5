// What the session documents do to the processing settings they are given, so that a stored output format that
// this program cannot write never reaches a conversion.

#pragma once

class CMediaAssetProcessSettings;

// Keeps the output file type when it has write information with encoding settings for the codec of the first
// audio track (one is added when there is none). Otherwise the output becomes WAVE with the default WAVE file
// settings, and the track integer PCM ('NONE') with empty codec settings, bit depth 0, sample rate 0.0 and 0
// channels (each: as the source) and the big-endian flag set.
void validateSessionOutputFormat(CMediaAssetProcessSettings& settings);
