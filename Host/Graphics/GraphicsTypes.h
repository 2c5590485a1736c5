// The plain geometry and pixel layouts of the drawing stand-ins. Coordinates are those of a drawing context:
// pixels, origin at the bottom-left corner, y growing upward.

#pragma once

namespace Host {

struct SPoint {
    double mX;
    double mY;
};

struct SRect {
    double mX;
    double mY;
    double mWidth;
    double mHeight;
};

// A point maps to (a·x + c·y + tx, b·x + d·y + ty).
struct SAffineTransform {
    double mA = 1.0;
    double mB = 0.0;
    double mC = 0.0;
    double mD = 1.0;
    double mTX = 0.0;
    double mTY = 0.0;

    SPoint apply(const SPoint& point) const
            { return {mA * point.mX + mC * point.mY + mTX, mB * point.mX + mD * point.mY + mTY}; }

    // Each of these applies its own step before this transform.
    SAffineTransform translated(double x, double y) const;
    SAffineTransform rotated(double radians) const;
    SAffineTransform scaled(double x, double y) const;
};

// Byte order in memory; 16-bit pixels are one machine-order word with red in bits 11-15.
enum EPixelLayout {
    kPixelLayoutRGBA8888,
    kPixelLayoutRGBA8888Premultiplied,
    kPixelLayoutARGB8888Premultiplied,
    kPixelLayoutRGB888,
    kPixelLayoutRGB565,
};

int getBytesPerPixel(EPixelLayout layout);

} // namespace Host
