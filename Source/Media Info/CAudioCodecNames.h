// The display names of audio codecs as the media-info items show them. The media model does not link the codecs:
// the codec registry installs its look-up during static initialisation, and until then, or in a program without
// codecs, every ID has the name "Unknown Audio Codec".

#pragma once

#include "BasicTypes.h"

class CString;

class CAudioCodecNames {
public:
    using GetNameProc = const CString& (*)(UInt32 codecID);

    static const CString& getDecoderName(UInt32 codecID);
    // Called once at start-up, before any other thread runs.
    static void setDecoderNameProc(GetNameProc proc);

    // The shared text for an ID that no codec serves.
    static const CString& getUnknownName();
};
