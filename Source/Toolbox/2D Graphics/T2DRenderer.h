// A 2D renderer with coordinates of type T.

#pragma once

#include "BasicTypes.h"
#include "TGeometry.h"

class CColor;

template <typename T> class T2DRenderer {
public:
    virtual ~T2DRenderer() {}

    virtual void setFillColor(const CColor& color) = 0;
    virtual void setStrokeColor(const CColor& color) = 0;
    virtual void strokeLine(const TPoint<T>& from, const TPoint<T>& to, bool antialias, T width) = 0;
    // At least two points.
    virtual void strokeLines(const TPoint<T>* points, UInt32 count, bool antialias, T width) = 0;
};
