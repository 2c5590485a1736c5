// An encoded picture (JPEG or PNG) held as a byte source, decoded into a bitmap on request. Copies share the
// source. Decoding never fails toward the caller: damaged, unknown or oversized pictures give the fallback bitmap,
// 1 × 1 RGBA8888 with its one pixel all zero.

#pragma once

#include "CBitmap.h"

class CByteParceller;
class CString;
struct CImageInternals;

class CImage {
public:
    static constexpr OSType kTypeJPEG = 'JPEG';
    static constexpr OSType kTypePNG = 'PNG ';

    // The source is shared with the creator; without a type it is detected from the bytes on decoding.
    explicit CImage(const CByteParceller& source, const TOptional<OSType>& type = TOptional<OSType>());
    CImage(const CImage& other);
    ~CImage();
    CImage& operator=(const CImage& other) = delete;

    // Reads the source from its current position to its end, then closes it.
    CBitmap getBitmap() const;

    static CBitmap sGetBitmap(const CByteParceller& source);
    // 'JPEG' for at least 10 bytes that begin FF D8 FF (JFIF and Exif alike), 'PNG ' for the PNG signature.
    static TOptional<OSType> sGetTypeForData(const CData& data);
    // A bare extension or a whole file name, in any case.
    static TOptional<OSType> sGetTypeForFileExtension(const CString& extension);
    // "image/" is added when missing.
    static TOptional<OSType> sGetTypeForMIMEType(const CString& mimeType);
    // Without the dot: "jpg", "png"; the empty text for other types.
    static CString sGetFileExtensionForType(OSType type);
    static CString sGetMIMETypeForType(OSType type);

private:
    CImageInternals* mInternals;
};
