// File settings that choose only the output's extension: the format's own one (choice 0) or a custom text. Kept
// as the file-settings blob of a file media info; byte 0 is the layout version, lengths are little-endian:
// version 1 (over 513 bytes) holds the choice in byte 1, a UInt16 length in UTF-16 units in bytes 2-3 and the text
// from byte 4; version 2 (at least 6 bytes) the choice, a UInt32 byte length in bytes 2-5 and UTF-8 text from
// byte 6. Any other blob, or one whose text runs past its end, gives choice 0. getData writes version 2.

#pragma once

#include "CString.h"

class CData;

class CExtensionMediaFileSettings {
public:
    CData getData() const;
    // The format's extension for choice 0, else the custom text.
    CString getExtension() const;

    UInt32 mExtensionChoice = 0;
    CString mCustomExtension;

protected:
    CExtensionMediaFileSettings(const CData& data, const char* defaultExtension);

private:
    const char* mDefaultExtension;
};

class CAUMediaFileSettings : public CExtensionMediaFileSettings {
public:
    explicit CAUMediaFileSettings(const CData& data) : CExtensionMediaFileSettings(data, "au") {}
};

class CSD2MediaFileSettings : public CExtensionMediaFileSettings {
public:
    explicit CSD2MediaFileSettings(const CData& data) : CExtensionMediaFileSettings(data, "sd2") {}
};
