// The file settings of the MP4, Ogg, FLAC, AU and Sound Designer II files, kept as the file-settings blob of a file
// media info: which extension an output bears. Layout 1 (UTF-16 text, at least 514 bytes) and layout 2 (UTF-8
// text, at least 6 bytes) are read; getData writes layout 2. An empty blob, another layout or a text past the blob
// gives choice 0 and no text.

#pragma once

#include "CString.h"

class CData;

class CMP4MediaFileSettings {
public:
    explicit CMP4MediaFileSettings(const CData& data, const CString& defaultExtension = CString("m4a"));

    CData getData() const;
    // The default extension for choice 0, else the custom text.
    CString getExtension() const;

    // 0 the default extension, any other the custom one.
    UInt32 mExtensionChoice;
    CString mCustomExtension;

private:
    CString mDefaultExtension;
};
