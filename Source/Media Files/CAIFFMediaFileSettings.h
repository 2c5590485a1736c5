// The AIFF file settings kept as the file-settings blob of a file media info: which extension an output bears and
// which ID3 tag version it is written with. Every older blob layout is read; getData writes the newest. An unknown
// layout, or a blob too short for its layout, gives the defaults.

#pragma once

#include "CString.h"

class CData;

class CAIFFMediaFileSettings {
public:
    enum : UInt32 { kExtensionAIF = 0, kExtensionAIFF = 1 };

    CAIFFMediaFileSettings();
    explicit CAIFFMediaFileSettings(const CData& data);

    CData getData() const;
    // "aif", "aiff" or the custom text.
    CString getExtension() const;

    // 0 "aif", 1 "aiff", any other the custom extension.
    UInt32 mExtensionChoice;
    // 0 writes ID3 v2.2, any other v2.3.
    UInt32 mTagVersion;
    CString mCustomExtension;
};
