// An affine map of the plane: a point maps to (a·x + c·y + tx, b·x + d·y + ty).

#pragma once

#include "TGeometry.h"

template <typename T> struct TAffineTransform {
    TAffineTransform() : mA(1), mB(0), mC(0), mD(1), mTX(0), mTY(0) {}
    TAffineTransform(T a, T b, T c, T d, T tx, T ty) : mA(a), mB(b), mC(c), mD(d), mTX(tx), mTY(ty) {}

    TPoint<T> apply(const TPoint<T>& point) const
            { return TPoint<T>(mA * point.mX + mC * point.mY + mTX, mB * point.mX + mD * point.mY + mTY); }

    T mA;
    T mB;
    T mC;
    T mD;
    T mTX;
    T mTY;
};
