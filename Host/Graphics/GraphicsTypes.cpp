/*
 * Composes affine transforms so that each new step acts on a point before the existing mapping,
 * and gives the pixel size of a layout.
 */
#include "GraphicsTypes.h"

#include <cmath>

namespace Host {

SAffineTransform SAffineTransform::translated(double x, double y) const
{
    SAffineTransform result = *this;
    // The offset passes through the existing linear part: after scaling by 2, translating by (3,
    // 0) moves results by 6.
    result.mTX += mA * x + mC * y;
    result.mTY += mB * x + mD * y;

    return result;
}

SAffineTransform SAffineTransform::rotated(double radians) const
{
    double cosine = std::cos(radians);
    double sine = std::sin(radians);

    return {mA * cosine + mC * sine, mB * cosine + mD * sine, mC * cosine - mA * sine, mD * cosine - mB * sine, mTX,
            mTY};
}

SAffineTransform SAffineTransform::scaled(double x, double y) const
{
    return {mA * x, mB * x, mC * y, mD * y, mTX, mTY};
}

int getBytesPerPixel(EPixelLayout layout)
{
    switch (layout) {
        case kPixelLayoutRGB888:    return 3;
        case kPixelLayoutRGB565:    return 2;
        default:                    return 4;
    }
}

} // namespace Host
