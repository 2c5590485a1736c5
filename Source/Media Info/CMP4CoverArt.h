// The cover picture of an MP4 file: its image type ('JPEG', 'PNG ' or 0 for none) and the encoded bytes.
//
// Stored form, the data of item 'M4Cv': the picture's MIME type as ISO Latin 1 text (empty for other types), one
// zero byte, then the picture. A form without the zero byte is all MIME type; a form with nothing after the zero
// byte, or an empty one, is the empty value.

#pragma once

#include "BasicTypes.h"

class CData;
struct CMP4CoverArtInternals;

class CMP4CoverArt {
public:
    CMP4CoverArt();
    CMP4CoverArt(UInt32 imageType, const CData& imageData);
    explicit CMP4CoverArt(const CData& storedData);
    CMP4CoverArt(const CMP4CoverArt& other);
    ~CMP4CoverArt();
    CMP4CoverArt& operator=(const CMP4CoverArt& other);

    // Types equal and bytes equal.
    bool operator==(const CMP4CoverArt& other) const;

    UInt32 getImageType() const;
    const CData& getImageData() const;
    CData getStoredData() const;

private:
    CMP4CoverArtInternals* mInternals;
};
