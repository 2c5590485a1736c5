// Drawing operations on a drawing context: colours, lines, rectangles, gradients, images and text, and platform
// paths built from 2D paths. Coordinates are the context's (origin bottom-left, y upward); float coordinates are
// widened to double first. A null context is a broken precondition.

#pragma once

#include "SError.h"
#include "T2DPath.h"

class CColor;
class CImageX;
class CString;

namespace Host {
class CDrawingContext;
class CPath;
}

class CCGUtils {
public:
    static void setRGBFillColor(Host::CDrawingContext* context, const CColor& color);
    static void setRGBStrokeColor(Host::CDrawingContext* context, const CColor& color);

    static void strokeLine(Host::CDrawingContext* context, const TPoint<Float32>& from, const TPoint<Float32>& to,
                           bool antialias, Float32 width);
    static void strokeLine(Host::CDrawingContext* context, const TPoint<Float64>& from, const TPoint<Float64>& to,
                           bool antialias, Float64 width);
    // At least two points.
    static void strokeLines(Host::CDrawingContext* context, const TPoint<Float32>* points, UInt32 count, bool antialias,
                            Float32 width);
    static void strokeLines(Host::CDrawingContext* context, const TPoint<Float64>* points, UInt32 count, bool antialias,
                            Float64 width);
    static void strokeRect(Host::CDrawingContext* context, const TRect<Float32>& rect, bool antialias, Float32 width);
    static void strokeRect(Host::CDrawingContext* context, const TRect<Float64>& rect, bool antialias, Float64 width);
    static void fillRect(Host::CDrawingContext* context, const TRect<Float32>& rect);
    static void fillRect(Host::CDrawingContext* context, const TRect<Float64>& rect);

    // A linear gradient from start to end, extended beyond both ends, inside the clip rectangle only.
    static void shadeRect(Host::CDrawingContext* context, const TRect<Float32>& clipRect, const TPoint<Float32>& start,
                          const TPoint<Float32>& end, const CColor& startColor, const CColor& endColor);
    static void shadeRect(Host::CDrawingContext* context, const TRect<Float64>& clipRect, const TPoint<Float64>& start,
                          const TPoint<Float64>& end, const CColor& startColor, const CColor& endColor);

    // 'Core'/'Parm' for an image without pixels.
    static SError drawImage(Host::CDrawingContext* context, const CImageX& image, const TRect<Float32>& rect);
    static SError drawImage(Host::CDrawingContext* context, const CImageX& image, const TRect<Float64>& rect);

    // The text as it converts into the encoding, in the context's font and fill colour.
    static void drawTextAtPoint(Host::CDrawingContext* context, const TPoint<Float32>& point, const CString& text,
                                UInt32 encoding);
    static void drawTextAtPoint(Host::CDrawingContext* context, const TPoint<Float64>& point, const CString& text,
                                UInt32 encoding);

    // A new platform path that the caller deletes. Moves, lines and curves pass through the transform; arcs
    // start at the path's current point and are placed by their own radii and rotation. The path keeps the
    // builder's procedures afterwards: it must not be replayed with them again.
    static Host::CPath* createCGPath(T2DPath<Float32>& path, const TAffineTransform<Float32>& transform);
    static Host::CPath* createCGPath(T2DPath<Float64>& path, const TAffineTransform<Float64>& transform);

    static Float64 getDistance(const TPoint<Float64>& a, const TPoint<Float64>& b);
};
