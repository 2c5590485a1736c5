// Pictures and drawing surfaces for the graphics tests. Pictures are written by the toolbox's encoders, which the
// toolbox tests check against an outside reader.

#pragma once

#include "CBitmap.h"
#include "CDrawingContext.h"
#include "CImageCodec.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsTestSupport {

// An RGBA8888 picture: the colour inside the rectangle (rows from the top), transparent elsewhere.
inline CData makePNG(int width, int height, const TRect<SInt32>& rect, const std::vector<uint8_t>& color)
{
    CBitmap bitmap(TSize<SInt32>(width, height), kPixelFormatRGBA8888);
    auto* pixels = static_cast<uint8_t*>(bitmap.getMutablePixelBytes());
    for (int y = rect.mOrigin.mY; y < rect.mOrigin.mY + rect.mSize.mHeight; y++)
        for (int x = rect.mOrigin.mX; x < rect.mOrigin.mX + rect.mSize.mWidth; x++)
            std::copy(color.begin(), color.end(), pixels + (size_t) (y * width + x) * 4);

    return *CImageCodec::encodePNG(bitmap);
}

// Pixels of premultiplied RGBA with a drawing context over them.
struct SCanvas {
    SCanvas(int width, int height) :
            mWidth(width), mPixels((size_t) width * height * 4, 0),
            mContext(Host::CDrawingContext::createOverPixels(mPixels.data(), width, height, width * 4,
                    Host::kPixelLayoutRGBA8888Premultiplied)) {}

    const uint8_t* at(int x, int row) const { return mPixels.data() + (size_t) (row * mWidth + x) * 4; }

    int mWidth;
    std::vector<uint8_t> mPixels;
    std::unique_ptr<Host::CDrawingContext> mContext;
};

} // namespace GraphicsTestSupport
