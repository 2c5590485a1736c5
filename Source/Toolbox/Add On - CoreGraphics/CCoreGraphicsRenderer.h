// The renderer over a bitmap: it draws straight into the bitmap's pixels, in drawing coordinates (pixels, origin
// at the bottom-left corner, y upward). Bitmaps of a format without a drawing context are left unchanged.

#pragma once

#include "T2DRenderer.h"

#include <memory>

class CBitmap;
struct SCoreGraphicsRendererInternals;

namespace Host {
class CRasterImage;
}

class CCoreGraphicsRenderer : public T2DRenderer<double> {
public:
    // The bitmap must outlive the renderer.
    explicit CCoreGraphicsRenderer(CBitmap& bitmap);
    ~CCoreGraphicsRenderer() override;
    CCoreGraphicsRenderer(const CCoreGraphicsRenderer&) = delete;
    CCoreGraphicsRenderer& operator=(const CCoreGraphicsRenderer&) = delete;

    void setFillColor(const CColor& color) override;
    void setStrokeColor(const CColor& color) override;
    void strokeLine(const TPoint<double>& from, const TPoint<double>& to, bool antialias, double width) override;
    void strokeLines(const TPoint<double>* points, UInt32 count, bool antialias, double width) override;

private:
    std::unique_ptr<SCoreGraphicsRendererInternals> mInternals;
};

// An image that draws from the bitmap's own pixels, without a copy: the bitmap must stay alive while it is used,
// and the image shows later changes. The caller releases it. Null for RGBA4444 and RGBA5551.
Host::CRasterImage* cgImageFromCBitmap(const CBitmap& bitmap);
