// What the settings procedure of a file type or a codec works on: the output file being set up and, for a codec,
// its audio track. The procedure stores its result as the file's or the track's settings data.

#pragma once

#include "BasicTypes.h"

class CAudioTrackMediaInfo;
class CFileMediaInfo;

struct SMediaFormatSettingsUIInfo {
    // Store the current settings without a window; adjust them to the final output format (a conversion job,
    // after its format is bounded); show the settings window.
    enum : SInt32 { kModeStore = 0, kModeBoundToFormat = 1, kModeShowWindow = 2 };

    CFileMediaInfo* mFileMediaInfo;
    CAudioTrackMediaInfo* mAudioTrackMediaInfo;
};
