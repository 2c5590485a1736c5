/*
 * Turns the program's points, rectangles, colours, text and 2D paths into calls on a drawing
 * context or into a new platform path. Float and double overloads meet in shared templates or in
 * the double version, so each operation has one body. Line widths and antialiasing set while
 * stroking stay in the context afterwards, while the gradient restores the state it changes. Path
 * building replays the source path through callbacks that append to the platform path, with arcs
 * first converted from SVG's endpoint form to a centre and angles.
 */
#include "CCGUtils.h"

#include "Assertions.h"
#include "CColor.h"
#include "CDrawingContext.h"
#include "CImageX.h"
#include "CPath.h"
#include "CString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A null context reports under the operation's name and draws nothing.
bool sIsNil(Host::CDrawingContext* context, const char* method, UInt32 line)
{
    if (context != nullptr)
        return false;
    CLogServices::logFatalError(kNilValueError, __FILE__, method, line);
}

// A Float32 widens to double without loss, so both overload families reach the context with exact
// values.
template <typename T> Host::SPoint sPoint(const TPoint<T>& point)
{
    return {(double) point.mX, (double) point.mY};
}

template <typename T> Host::SRect sRect(const TRect<T>& rect)
{
    return {(double) rect.mOrigin.mX, (double) rect.mOrigin.mY, (double) rect.mSize.mWidth,
            (double) rect.mSize.mHeight};
}

template <typename T> Host::SAffineTransform sTransform(const TAffineTransform<T>& transform)
{
    // The six values are passed by position, so their order has to match the fields of the
    // platform transform.
    return {(double) transform.mA, (double) transform.mB, (double) transform.mC, (double) transform.mD,
            (double) transform.mTX, (double) transform.mTY};
}

template <typename T>
void sStrokeLines(Host::CDrawingContext* context, const TPoint<T>* points, UInt32 count, bool antialias,
                  T width)
{
    if (sIsNil(context, "strokeLines", __LINE__))
        return;
    if (points == nullptr)
        CLogServices::logFatalError(kNilValueError, __FILE__, "strokeLines", __LINE__);
    // A single point makes no segment, so fewer than two is a caller's mistake rather than an
    // empty drawing.
    if (count < 2)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "strokeLines", __LINE__);
    // The points are copied even when they are already doubles, because the context takes its own
    // point type in one contiguous array.
    std::vector<Host::SPoint> widened(count);
    std::transform(points, points + count, widened.begin(), sPoint<T>);
    context->addLines(widened.data(), widened.size());
    // Set before the stroke, which uses them, and not put back afterwards: later strokes inherit
    // both unless they set their own.
    context->setAllowsAntialiasing(antialias);
    context->setLineWidth(width);
    context->strokePath();
}

template <typename T> void sShadeRect(Host::CDrawingContext* context, const TRect<T>& clipRect, const TPoint<T>& start,
                                      const TPoint<T>& end, const CColor& startColor, const CColor& endColor)
{
    if (sIsNil(context, "shadeRect", __LINE__))
        return;
    // Both arrays hold red, green, blue, alpha in that order.
    double from[4] = {startColor.getRed(), startColor.getGreen(), startColor.getBlue(), startColor.getAlpha()};
    double to[4] = {endColor.getRed(), endColor.getGreen(), endColor.getBlue(), endColor.getAlpha()};
    // The clip would otherwise keep limiting whatever is drawn next; restoring the state is what
    // lifts it.
    context->saveState();
    context->clipToRect(sRect(clipRect));
    context->drawLinearGradient(sPoint(start), sPoint(end), from, to);
    context->restoreState();
}

template <typename T> void sDrawText(Host::CDrawingContext* context, const TPoint<T>& point, const CString& text,
                                     UInt32 encoding)
{
    if (sIsNil(context, "drawTextAtPoint", __LINE__))
        return;
    // What the encoding cannot hold is lost as on the platform; the context itself takes UTF-8.
    SCString converted = text.getCString(encoding);
    // For another encoding the bytes are read back as text and turned into UTF-8, so a character
    // lost in the first conversion stays lost. UTF-8 needs no second pass.
    SCString shown = (encoding == CString::kEncodingUTF8) ? converted :
            CString(converted.getBytes(), -1, encoding).getCString(CString::kEncodingUTF8);
    // The length is in bytes, not characters: "é" counts as 2 in UTF-8. The pointer belongs to the
    // converted string, which must live until the call returns.
    context->showTextAtPoint(sPoint(point), shown.getBytes(), std::strlen(shown.getBytes()));
}

// Handed to the path callbacks as their untyped context. It lives on the stack of sCreatePath, so
// the callbacks may run only while that function does.
struct SPathBuilding {
    Host::CPath* mPath;
    Host::SAffineTransform mTransform;
};

// The endpoint-to-centre conversion of SVG path arcs. Zero radii give a straight line, and an arc to its own
// start point is left out, as SVG renderers do.
void sAddArc(SPathBuilding& building, bool largeArc, bool sweep, const Host::SPoint& end, double rx, double ry,
             double rotation)
{
    Host::CPath& path = *building.mPath;
    Host::SPoint start = path.getCurrentPoint();
    if ((start.mX == end.mX) && (start.mY == end.mY))
        return;
    // As in SVG, a negative radius counts by its size alone.
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if ((rx == 0.0) || (ry == 0.0)) {
        path.addLineTo(Host::SAffineTransform(), end);
        return;
    }

    // The rotation goes straight into cos and sin, so it is in radians.
    double cosine = std::cos(rotation);
    double sine = std::sin(rotation);
    // Half the vector from end to start, then turned into the ellipse's own axes. From (0, 0) to
    // (10, 0) without rotation this gives x1 = -5 and y1 = 0.
    double dx = (start.mX - end.mX) / 2.0;
    double dy = (start.mY - end.mY) / 2.0;
    double x1 = cosine * dx + sine * dy;
    double y1 = -sine * dx + cosine * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // The radii are too small to span the two points, so both grow by the same factor until they
    // just do. For that chord with radii of 2, lambda is 25 / 4 = 6.25 and the radii become 2 *
    // 2.5 = 5.
    if (lambda > 1.0) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    // Not zero in ordinary arithmetic: the points differ and both radii are non-zero by now.
    double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the quotient just below zero after the radii were enlarged, and the square
    // root would then be NaN. Two ellipses fit the points; the sign picks one. With radii of 10
    // the quotient is 7500 / 2500 = 3, which puts the centre at (5, 8.66) for a small arc with
    // sweep and at (5, -8.66) when the flags are equal.
    double coefficient = std::sqrt(std::max(numerator / denominator, 0.0)) * ((largeArc == sweep) ? -1.0 : 1.0);
    double cx1 = coefficient * rx * y1 / ry;
    double cy1 = -coefficient * ry * x1 / rx;
    // Turns the centre back out of the ellipse's axes and adds the midpoint of the chord, which
    // was the origin until now.
    double cx = cosine * cx1 - sine * cy1 + (start.mX + end.mX) / 2.0;
    double cy = sine * cx1 + cosine * cy1 + (start.mY + end.mY) / 2.0;

    // The signed angle from the first vector to the second, between -π and π. The clamp keeps a
    // rounded value such as 1.0000000002 from making acos return NaN.
    auto angle = [](double ux, double uy, double vx, double vy) {
        double dot = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
        double value = std::acos(std::clamp(dot, -1.0, 1.0));
        return (ux * vy - uy * vx < 0.0) ? -value : value;
    };
    // Dividing by the radii maps the ellipse onto a unit circle, so the angles are measured there,
    // not on the ellipse.
    double ux = (x1 - cx1) / rx;
    double uy = (y1 - cy1) / ry;
    double startAngle = angle(1.0, 0.0, ux, uy);
    double sweepAngle = angle(ux, uy, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The angle so far is the shorter way round; a full turn is added or taken off when its sign
    // contradicts the sweep flag. A large arc with sweep over the chord above yields -60 degrees,
    // which becomes 300.
    if (!sweep && (sweepAngle > 0.0))
        sweepAngle -= 2.0 * M_PI;
    else if (sweep && (sweepAngle < 0.0))
        sweepAngle += 2.0 * M_PI;

    // The arc is described on a unit circle at the origin, which this transform stretches to the
    // radii, turns and moves to the centre. The direction argument below is the inverse of the
    // sweep flag.
    Host::SAffineTransform placement = Host::SAffineTransform().translated(cx, cy).rotated(rotation).scaled(rx, ry);
    path.addArc(placement, {0.0, 0.0}, 1.0, startAngle, startAngle + sweepAngle, !sweep);
}

template <typename T> Host::CPath* sCreatePath(T2DPath<T>& path, const TAffineTransform<T>& transform)
{
    using SProcs = typename T2DPath<T>::SProcs;
    SPathBuilding building{new Host::CPath(), sTransform(transform)};
    SProcs procs;
    // The callbacks capture nothing and reach the platform path and the transform through the
    // context pointer alone.
    procs.mMoveToProc = [](void* context, const TPoint<T>& point) {
        auto* building = static_cast<SPathBuilding*>(context);
        building->mPath->moveTo(building->mTransform, sPoint(point));
    };
    procs.mLineToProc = [](void* context, const TPoint<T>& point) {
        auto* building = static_cast<SPathBuilding*>(context);
        building->mPath->addLineTo(building->mTransform, sPoint(point));
    };
    procs.mQuadCurveToProc = [](void* context, const TPoint<T>& control, const TPoint<T>& end) {
        auto* building = static_cast<SPathBuilding*>(context);
        building->mPath->addQuadCurveTo(building->mTransform, sPoint(control), sPoint(end));
    };
    procs.mCurveToProc = [](void* context, const TPoint<T>& control1, const TPoint<T>& control2,
                            const TPoint<T>& end) {
        auto* building = static_cast<SPathBuilding*>(context);
        building->mPath->addCurveTo(building->mTransform, sPoint(control1), sPoint(control2), sPoint(end));
    };
    procs.mArcToProc = [](void* context, bool largeArc, bool sweep, const TPoint<T>& end, T rx, T ry, T rotation) {
        sAddArc(*static_cast<SPathBuilding*>(context), largeArc, sweep, sPoint(end), rx, ry, rotation);
    };
    // The path stores a pointer to a local here, so the replay has to follow before this function
    // returns.
    path.setProcs(procs, &building);
    path.replay(0);

    // Ownership of the new platform path passes to the caller.
    return building.mPath;
}

} // namespace

void CCGUtils::setRGBFillColor(Host::CDrawingContext* context, const CColor& color)
{
    if (!sIsNil(context, "setRGBFillColor", __LINE__))
        context->setFillColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCGUtils::setRGBStrokeColor(Host::CDrawingContext* context, const CColor& color)
{
    if (!sIsNil(context, "setRGBStrokeColor", __LINE__))
        context->setStrokeColor(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

void CCGUtils::strokeLine(Host::CDrawingContext* context, const TPoint<Float32>& from, const TPoint<Float32>& to,
                          bool antialias, Float32 width)
{
    // Forwarding keeps the null check and the drawing in the double version.
    strokeLine(context, TPoint<Float64>(from.mX, from.mY), TPoint<Float64>(to.mX, to.mY), antialias, width);
}

void CCGUtils::strokeLine(Host::CDrawingContext* context, const TPoint<Float64>& from, const TPoint<Float64>& to,
                          bool antialias, Float64 width)
{
    if (sIsNil(context, "strokeLine", __LINE__))
        return;
    // Takes no colour: the stroke uses what the context holds, for instance from an earlier
    // setRGBStrokeColor.
    context->moveTo(sPoint(from));
    context->addLineTo(sPoint(to));
    context->setAllowsAntialiasing(antialias);
    context->setLineWidth(width);
    context->strokePath();
}

void CCGUtils::strokeLines(Host::CDrawingContext* context, const TPoint<Float32>* points, UInt32 count, bool antialias,
                           Float32 width)
{
    sStrokeLines(context, points, count, antialias, width);
}

void CCGUtils::strokeLines(Host::CDrawingContext* context, const TPoint<Float64>* points, UInt32 count, bool antialias,
                           Float64 width)
{
    sStrokeLines(context, points, count, antialias, width);
}

void CCGUtils::strokeRect(Host::CDrawingContext* context, const TRect<Float32>& rect, bool antialias, Float32 width)
{
    strokeRect(context, TRect<Float64>(rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight),
            antialias, width);
}

void CCGUtils::strokeRect(Host::CDrawingContext* context, const TRect<Float64>& rect, bool antialias, Float64 width)
{
    if (sIsNil(context, "strokeRect", __LINE__))
        return;
    context->setLineWidth(width);
    context->setAllowsAntialiasing(antialias);
    context->strokeRect(sRect(rect));
}

void CCGUtils::fillRect(Host::CDrawingContext* context, const TRect<Float32>& rect)
{
    // The fill colour likewise has to be set in the context beforehand.
    if (!sIsNil(context, "fillRect", __LINE__))
        context->fillRect(sRect(rect));
}

void CCGUtils::fillRect(Host::CDrawingContext* context, const TRect<Float64>& rect)
{
    if (!sIsNil(context, "fillRect", __LINE__))
        context->fillRect(sRect(rect));
}

void CCGUtils::shadeRect(Host::CDrawingContext* context, const TRect<Float32>& clipRect, const TPoint<Float32>& start,
                         const TPoint<Float32>& end, const CColor& startColor, const CColor& endColor)
{
    sShadeRect(context, clipRect, start, end, startColor, endColor);
}

void CCGUtils::shadeRect(Host::CDrawingContext* context, const TRect<Float64>& clipRect, const TPoint<Float64>& start,
                         const TPoint<Float64>& end, const CColor& startColor, const CColor& endColor)
{
    sShadeRect(context, clipRect, start, end, startColor, endColor);
}

SError CCGUtils::drawImage(Host::CDrawingContext* context, const CImageX& image, const TRect<Float32>& rect)
{
    return drawImage(context, image,
            TRect<Float64>(rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight));
}

SError CCGUtils::drawImage(Host::CDrawingContext* context, const CImageX& image, const TRect<Float64>& rect)
{
    const Host::CRasterImage* platformImage = image.getCGImageRef();
    // The image has no pixels, for example because it could not be read or decoded. The caller
    // gets an error and the context is not touched.
    if (platformImage == nullptr)
        return kParameterError;
    context->drawImage(*platformImage, sRect(rect));

    return kNoError;
}

void CCGUtils::drawTextAtPoint(Host::CDrawingContext* context, const TPoint<Float32>& point, const CString& text,
                               UInt32 encoding)
{
    sDrawText(context, point, text, encoding);
}

void CCGUtils::drawTextAtPoint(Host::CDrawingContext* context, const TPoint<Float64>& point, const CString& text,
                               UInt32 encoding)
{
    sDrawText(context, point, text, encoding);
}

Host::CPath* CCGUtils::createCGPath(T2DPath<Float32>& path, const TAffineTransform<Float32>& transform)
{
    return sCreatePath(path, transform);
}

Host::CPath* CCGUtils::createCGPath(T2DPath<Float64>& path, const TAffineTransform<Float64>& transform)
{
    return sCreatePath(path, transform);
}

Float64 CCGUtils::getDistance(const TPoint<Float64>& a, const TPoint<Float64>& b)
{
    // hypot avoids overflow in the squares: (0, 0) to (3, 4) gives 5.
    return std::hypot(b.mX - a.mX, b.mY - a.mY);
}
