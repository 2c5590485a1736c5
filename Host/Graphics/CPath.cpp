/*
 * Records a path as a list of elements whose points are mapped as they are added, so a later
 * change of the caller's transform leaves earlier elements as they were. Arcs are worked out in
 * unmapped coordinates, cut into cubic curves and passed through the same adding methods, so each
 * point goes through the transform once.
 */
#include "CPath.h"

#include <cmath>

namespace Host {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

int sGetPointCount(CPath::EElementType type)
{
    switch (type) {
        case CPath::kElementQuadCurveTo:    return 2;
        case CPath::kElementCurveTo:        return 3;
        default:                            return 1;
    }
}

// The sweep from start to end in the asked direction, at most one full turn.
double sGetSweep(double startAngle, double endAngle, bool clockwise)
{
    // The remainder keeps the sign of the difference and stays below a full turn in size. From 0
    // to 3π/2 clockwise it is 3π/2, which the next step turns into -π/2.
    double sweep = std::fmod(endAngle - startAngle, kTwoPi);
    if (clockwise && (sweep > 0.0))
        sweep -= kTwoPi;
    else if (!clockwise && (sweep < 0.0))
        sweep += kTwoPi;
    // Angles a whole turn apart leave no remainder but mean a full circle; equal angles keep a
    // sweep of 0.
    if ((sweep == 0.0) && (endAngle != startAngle))
        sweep = clockwise ? -kTwoPi : kTwoPi;

    return sweep;
}

SPoint sOnCircle(const SPoint& centre, double radius, double angle)
{
    return {centre.mX + radius * std::cos(angle), centre.mY + radius * std::sin(angle)};
}

} // namespace

void CPath::moveTo(const SAffineTransform& transform, const SPoint& point)
{
    mElements.push_back({kElementMoveTo, {transform.apply(point)}});
}

void CPath::addLineTo(const SAffineTransform& transform, const SPoint& point)
{
    mElements.push_back({kElementLineTo, {transform.apply(point)}});
}

void CPath::addQuadCurveTo(const SAffineTransform& transform, const SPoint& control, const SPoint& end)
{
    mElements.push_back({kElementQuadCurveTo, {transform.apply(control), transform.apply(end)}});
}

void CPath::addCurveTo(const SAffineTransform& transform, const SPoint& control1, const SPoint& control2,
                       const SPoint& end)
{
    mElements.push_back(
            {kElementCurveTo, {transform.apply(control1), transform.apply(control2), transform.apply(end)}});
}

void CPath::addArc(const SAffineTransform& transform, const SPoint& centre, double radius, double startAngle,
                   double endAngle, bool clockwise)
{
    SPoint start = sOnCircle(centre, radius, startAngle);
    if (isEmpty())
        moveTo(transform, start);
    else
        addLineTo(transform, start);

    // Quarter turns or less, each one cubic curve with the usual control distance 4/3·tan(θ/4).
    double sweep = sGetSweep(startAngle, endAngle, clockwise);
    // The small subtraction keeps a rounding error from adding a curve: 3π/2 gives 3, not 4. A
    // sweep of 0 gives no curve, and only the arc's start is added.
    int count = (int) std::ceil(std::fabs(sweep) / (M_PI / 2.0) - 1e-9);
    double step = (count > 0) ? sweep / count : 0.0;
    // Negative for a clockwise arc, which points the control points the other way along the
    // tangents.
    double handle = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    for (int i = 0; i < count; i++) {
        double from = startAngle + i * step;
        double to = from + step;
        SPoint control1 = {centre.mX + radius * std::cos(from) - handle * std::sin(from),
                           centre.mY + radius * std::sin(from) + handle * std::cos(from)};
        SPoint control2 = {centre.mX + radius * std::cos(to) + handle * std::sin(to),
                           centre.mY + radius * std::sin(to) - handle * std::cos(to)};
        addCurveTo(transform, control1, control2, sOnCircle(centre, radius, to));
    }
}

SPoint CPath::getCurrentPoint() const
{
    if (isEmpty())
        return {0.0, 0.0};
    const SElement& last = mElements.back();

    return last.mPoints[sGetPointCount(last.mType) - 1];
}

} // namespace Host
