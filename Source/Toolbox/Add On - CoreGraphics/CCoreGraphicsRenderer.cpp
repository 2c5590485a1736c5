/*
 * Strokes lines into a bitmap through a host drawing context that the constructor creates once
 * over the bitmap's own pixels. Colours are set on that context ahead of a stroke, while
 * antialiasing and line width come with each stroke call. When the format has no context the
 * pointer stays null and the drawing calls do nothing. A separate function wraps a bitmap's pixels
 * in a host image, using the same mapping from format to layout.
 */
#include "CCoreGraphicsRenderer.h"

#include "Assertions.h"
#include "BitmapContext.h"
#include "CColor.h"
#include "CDrawingContext.h"
#include "CRasterImage.h"


struct SCoreGraphicsRendererInternals {
    // Null for a bitmap format without a context.
    std::unique_ptr<Host::CDrawingContext> mContext;
};

CCoreGraphicsRenderer::CCoreGraphicsRenderer(CBitmap& bitmap) :
        mInternals(std::make_unique<SCoreGraphicsRendererInternals>())
{
    mInternals->mContext.reset(createBitmapContext(bitmap.getMutablePixelBytes(), bitmap.getSize(),
            bitmap.getBytesPerRow(), bitmap.getPixelFormat()));
}

// Defined here rather than in the header because the unique_ptr can only delete the internals
// where their type is complete.
CCoreGraphicsRenderer::~CCoreGraphicsRenderer()
{
}

void CCoreGraphicsRenderer::setFillColor(const CColor& color)
{
    if (mInternals->mContext)
        mInternals->mContext->setFillColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCoreGraphicsRenderer::setStrokeColor(const CColor& color)
{
    if (mInternals->mContext)
        mInternals->mContext->setStrokeColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCoreGraphicsRenderer::strokeLine(const TPoint<double>& from, const TPoint<double>& to, bool antialias,
                                       double width)
{
    // One line is a path of two points, the fewest that strokeLines accepts.
    TPoint<double> points[] = {from, to};
    strokeLines(points, 2, antialias, width);
}

void CCoreGraphicsRenderer::strokeLines(const TPoint<double>* points, UInt32 count, bool antialias, double width)
{
    AssertNotNil(points);
    AssertFailUnless(count >= 2);
    Host::CDrawingContext* context = mInternals->mContext.get();
    if (context == nullptr)
        return;
    context->moveTo({points[0].mX, points[0].mY});
    // The first point only places the pen, so 3 points give 2 segments.
    for (UInt32 i = 1; i < count; i++)
        context->addLineTo({points[i].mX, points[i].mY});
    context->setAllowsAntialiasing(antialias);
    context->setLineWidth(width);
    context->strokePath();
}

Host::CRasterImage* cgImageFromCBitmap(const CBitmap& bitmap)
{
    TOptional<Host::EPixelLayout> layout = getBitmapPixelLayout(bitmap.getPixelFormat());
    if (!layout.hasValue())
        return nullptr;

    return Host::CRasterImage::createOverPixels(bitmap.getPixelData().getBytePtr(), bitmap.getSize().mWidth,
            bitmap.getSize().mHeight, (int) bitmap.getBytesPerRow(), *layout);
}
