// The image value of the platform layer: a JPEG or PNG picture given as encoded bytes, a file or a URL, or an
// image that the interface hands over, decoded into a platform image on first use. Copies share one record.

#pragma once

#include "CData.h"
#include "TGeometry.h"

class CFileX;
class CString;
class CURLCFImplementation;
struct CImageInternalsX;

namespace Host {
class CRasterImage;
}

constexpr SError kImageXUnknownTypeError = makeError('CIma', 0);
constexpr SError kImageXCannotCreateError = makeError('CIma', 1);

class CImageX {
public:
    static constexpr OSType kImageTypeJPEG = 'JPEG';
    static constexpr OSType kImageTypePNG = 'PNG ';
    // Given to a constructor: the type comes from the file name or URL.
    static constexpr OSType kImageTypeFromExtension = 'FrRe';

    // Broken preconditions (a missing file, type 0, empty bytes) are fatal and leave the image empty.
    CImageX(const CFileX& file, OSType type);
    CImageX(const CData& bytes, OSType type);
    CImageX(const CURLCFImplementation& url, OSType type);
    // Retains the interface's image; the type stays 'FrRe'.
    explicit CImageX(const Host::CRasterImage* image);
    CImageX(const CImageX& other);
    ~CImageX();
    CImageX& operator=(const CImageX& other);

    // 0 for an empty image.
    OSType getType() const;
    // Made on first use; null for an empty image and when none can be made (a later call tries again).
    const Host::CRasterImage* getCGImageRef() const;
    // 0 × 0 without a platform image.
    TSize<UInt32> getSize() const;
    // The encoded bytes; a file is read once and its bytes kept.
    CData getData() const;
    // 'CIma' 0 for a type other than JPEG and PNG (not logged), 'CIma' 1 when encoding fails, else file errors.
    SError writeToFile(const CFileX& file, OSType type) const;
    // Crops the platform image to its part inside the all-zero edges and gives that rectangle (rows from the top).
    void trimTransparentEdges(UInt32& x, UInt32& y, UInt32& width, UInt32& height);

    // 0 for none.
    static OSType sGetTypeForFileExtension(const CString& extension);
    static OSType sGetTypeForMIMEType(const CString& mimeType);
    static OSType sGetTypeForData(const CData& data);
    // With the dot: ".jpg", ".png"; the empty text for other types.
    static CString sGetFileExtensionForType(OSType type);
    static CString sGetMIMETypeForType(OSType type);

    static void registerErrorMessages();

private:
    CImageInternalsX* mInternals;
};
