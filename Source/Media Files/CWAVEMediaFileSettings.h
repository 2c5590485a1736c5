// The WAVE entry of a file's settings blob: extensible PCM, the output extension, the ID3 version and the form a
// file takes when its audio grows past 0xFFFF0000 bytes. Blobs of layout versions 1 to 5 are read (byte 0 is the
// version; multi-byte values little-endian); one whose version and size match no layout, or an empty one, gives
// the defaults. getData writes version 5.

#pragma once

#include "CString.h"

class CData;

struct CWAVEMediaFileSettings {
    enum : UInt32 { kExtensionWav = 0, kExtensionWave = 1, kExtensionBwf = 2, kExtensionBwave = 3, kExtensionCustom = 4 };

    bool mIsExtensible = false;
    UInt32 mExtensionIndex = kExtensionWav;
    // 0 ID3v2.2, else ID3v2.3.
    UInt32 mID3TagVersionIndex = 1;
    CString mCustomExtension;
    // 'RF64' or 'WV64'.
    UInt32 mLargeFileFormat = 'RF64';

    CWAVEMediaFileSettings() = default;
    explicit CWAVEMediaFileSettings(const CData& data);

    CData getData() const;
    // The preferred extension first, then "w64" when large files become Wave64 and the name is not custom.
    TArray<CString> getExtensions() const;
};
