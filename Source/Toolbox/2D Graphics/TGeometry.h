// Points, sizes and rectangles of pixels or drawing coordinates.

#pragma once

#include "BasicTypes.h"

// Plain value types that start at zero and compare member by member. Equality is exact, so
// floating-point coordinates that differ only by rounding are unequal.
template <typename T> struct TPoint {
    TPoint() : mX(0), mY(0) {}
    TPoint(T x, T y) : mX(x), mY(y) {}

    bool operator==(const TPoint& other) const { return (mX == other.mX) && (mY == other.mY); }

    T mX;
    T mY;
};

template <typename T> struct TSize {
    TSize() : mWidth(0), mHeight(0) {}
    TSize(T width, T height) : mWidth(width), mHeight(height) {}

    bool operator==(const TSize& other) const { return (mWidth == other.mWidth) && (mHeight == other.mHeight); }

    T mWidth;
    T mHeight;
};

// Origin and extent are stored as given, with no normalising of negative sizes. Which corner the
// origin means is up to the user of the rectangle.
template <typename T> struct TRect {
    TRect() {}
    TRect(T x, T y, T width, T height) : mOrigin(x, y), mSize(width, height) {}

    bool operator==(const TRect& other) const { return (mOrigin == other.mOrigin) && (mSize == other.mSize); }

    TPoint<T> mOrigin;
    TSize<T> mSize;
};
