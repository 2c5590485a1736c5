// A mutable path of moves, lines and curves, the stand-in for a platform path. Points are stored as mapped
// through the transform given with each addition; arcs are stored as cubic curves.

#pragma once

#include "GraphicsTypes.h"

#include <vector>

namespace Host {

class CPath {
public:
    enum EElementType {
        kElementMoveTo,
        kElementLineTo,
        kElementQuadCurveTo,
        kElementCurveTo,
    };

    // Points holds 1, 1, 2 or 3 points by type, the end point last.
    struct SElement {
        EElementType mType;
        SPoint mPoints[3];
    };

    void moveTo(const SAffineTransform& transform, const SPoint& point);
    void addLineTo(const SAffineTransform& transform, const SPoint& point);
    void addQuadCurveTo(const SAffineTransform& transform, const SPoint& control, const SPoint& end);
    void addCurveTo(const SAffineTransform& transform, const SPoint& control1, const SPoint& control2,
                    const SPoint& end);
    // An arc of the circle around the centre, from the start angle to the end angle (radians, counter-clockwise
    // unless clockwise), all under the transform; a line joins the current point to the arc's start.
    void addArc(const SAffineTransform& transform, const SPoint& centre, double radius, double startAngle,
                double endAngle, bool clockwise);

    bool isEmpty() const { return mElements.empty(); }
    // The end point of the last element; (0, 0) for an empty path.
    SPoint getCurrentPoint() const;
    const std::vector<SElement>& getElements() const { return mElements; }

private:
    std::vector<SElement> mElements;
};

} // namespace Host
