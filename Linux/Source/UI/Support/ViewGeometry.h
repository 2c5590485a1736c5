// The old platform's views measured y up from their bottom edge; Qt measures down from the top. One mapping for
// every frame given that way: (x, y, w, h) in a parent of height H lies at (x, H - y - h, w, h), so a frame's top
// edge means what it meant.

#pragma once

#include "GraphicsTypes.h"

namespace ViewGeometry {

constexpr Host::SRect fromBottomUp(const Host::SRect& frame, double parentHeight)
{
    return {frame.mX, parentHeight - frame.mY - frame.mHeight, frame.mWidth, frame.mHeight};
}

} // namespace ViewGeometry
