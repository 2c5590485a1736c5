// The MP3 file settings kept as the file-settings blob of a file media info: which ID3 tags an output gets, the
// ID3v2 version and the extension. Every older blob layout is read; getData writes the newest. An unknown layout,
// or a blob too short for its layout, gives the defaults: both tags, ID3v2.3, "mp3".

#pragma once

#include "CString.h"

class CData;

class CMP3MediaFileSettings {
public:
    CMP3MediaFileSettings() = default;
    explicit CMP3MediaFileSettings(const CData& data);

    CData getData() const;
    // "mp3" or the custom text.
    CString getExtension() const;

    bool mWriteID3v1Tag = true;
    bool mWriteID3v2Tag = true;
    // 0 "mp3", any other the custom extension.
    UInt32 mExtensionChoice = 0;
    // 0 writes ID3v2.2, any other ID3v2.3.
    UInt32 mID3v2VersionIndex = 1;
    CString mCustomExtension;
};
