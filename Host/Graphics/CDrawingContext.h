// A drawing context over pixels that its creator owns, the stand-in for a platform bitmap context: 8 bits per
// component, device RGB, premultiplied alpha where the layout has alpha. Drawing goes straight into the pixels.
// Coordinates have their origin at the bottom-left corner, y growing upward (row 0 of the pixels is the top).
//
// The state (colours, width, antialiasing, clip) is saved and restored as a whole. One thread at a time.

#pragma once

#include "GraphicsTypes.h"

#include <cstddef>
#include <memory>

namespace Host {

class CRasterImage;
struct SDrawingContextInternals;

class CDrawingContext {
public:
    // Null for a layout it cannot draw into (straight alpha) or a size below 1.
    static CDrawingContext* createOverPixels(void* pixels, int width, int height, int bytesPerRow,
                                             EPixelLayout layout);
    ~CDrawingContext();
    CDrawingContext(const CDrawingContext&) = delete;
    CDrawingContext& operator=(const CDrawingContext&) = delete;

    void saveState();
    void restoreState();
    void clipToRect(const SRect& rect);

    void setFillColor(double red, double green, double blue, double alpha);
    void setStrokeColor(double red, double green, double blue, double alpha);
    void setLineWidth(double width);
    void setAllowsAntialiasing(bool allows);

    // Sets the covered pixels to all-zero bytes.
    void clearRect(const SRect& rect);
    void fillRect(const SRect& rect);
    void strokeRect(const SRect& rect);

    // The path under construction; stroking draws and empties it.
    void moveTo(const SPoint& point);
    void addLineTo(const SPoint& point);
    void addLines(const SPoint* points, size_t count);
    void strokePath();

    // A two-colour linear gradient from start to end, extended beyond both ends, over everything inside the clip.
    void drawLinearGradient(const SPoint& start, const SPoint& end, const double startColor[4],
                            const double endColor[4]);
    // The image upright in the rectangle, scaled to fill it.
    void drawImage(const CRasterImage& image, const SRect& rect);
    // The font of the text drawn next: a family (resolved as the interface resolves one, the empty name too), its
    // size in points and its face.
    void selectFont(const char* family, double pointSize, bool isBold, bool isItalic);
    // UTF-8 bytes with the baseline starting at the point; needs the interface's font services (an application
    // object of the interface), and draws nothing without them. Until a font is selected, the application's.
    void showTextAtPoint(const SPoint& point, const char* bytes, size_t count);

    // A copy of the pixels as they are now.
    CRasterImage* createImage() const;

private:
    explicit CDrawingContext(std::unique_ptr<SDrawingContextInternals> internals);

    std::unique_ptr<SDrawingContextInternals> mInternals;
};

} // namespace Host
