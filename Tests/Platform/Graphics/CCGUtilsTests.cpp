/*
 * Draws into small in-memory canvases and compares pixels, and turns paths into host paths and
 * compares their elements. The contexts have y pointing up while SCanvas::at counts rows from the
 * top, so on a canvas of height h the unit strip at y is row h - 1 - y. Colours set on a context
 * stay in force for the calls after them, so each drawing test sets its colour first. The path
 * tests need no canvas: they own the created path through a unique_ptr and read its elements. The
 * last test expects a fatal stop for null contexts, null points and too few points.
 */
#include "CCGUtils.h"

#include "CColor.h"
#include "CImageX.h"
#include "CPath.h"
#include "CString.h"
#include "FatalPathExpectations.h"
#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace GraphicsTestSupport;

namespace {

const CColor kBlack(0, 0.0F, 0.0F, 0.0F, 1.0F);
const CColor kWhite(0, 1.0F, 1.0F, 1.0F, 1.0F);
const CColor kRed(0, 1.0F, 0.0F, 0.0F, 1.0F);

} // namespace

TEST(CCGUtilsTests, StrokesFloatPointsAsDoublePoints)
{
    SCanvas single(4, 4);
    SCanvas doubled(4, 4);
    CCGUtils::setRGBStrokeColor(single.mContext.get(), kRed);
    CCGUtils::setRGBStrokeColor(doubled.mContext.get(), kRed);
    // 1.5 and 2.5 are exact in both float and double, so the two canvases can be compared byte for
    // byte.
    TPoint<Float32> floats[] = {{0.0F, 0.0F}, {1.5F, 2.5F}};
    TPoint<Float64> doubles[] = {{0.0, 0.0}, {1.5, 2.5}};
    CCGUtils::strokeLines(single.mContext.get(), floats, 2, true, 1.0F);
    CCGUtils::strokeLines(doubled.mContext.get(), doubles, 2, true, 1.0);
    EXPECT_EQ(single.mPixels, doubled.mPixels);
    // 4 * 4 pixels of 4 bytes make 64. Without this check, two blank canvases would pass as equal.
    EXPECT_NE(single.mPixels, std::vector<uint8_t>(64, 0));

    SCanvas line(4, 4);
    CCGUtils::strokeLine(line.mContext.get(), floats[0], floats[1], true, 1.0F);
    EXPECT_NE(line.mPixels, std::vector<uint8_t>(64, 0));
}

TEST(CCGUtilsTests, FillsAndStrokesRectangles)
{
    SCanvas canvas(6, 6);
    CCGUtils::setRGBFillColor(canvas.mContext.get(), kRed);
    CCGUtils::fillRect(canvas.mContext.get(), TRect<Float32>(0, 0, 2, 1));
    // The rectangle covers y from 0 to 1, which is the last of the 6 rows. Row 4 lies just above
    // it and stays blank.
    EXPECT_EQ(canvas.at(1, 5)[0], 255);
    EXPECT_EQ(canvas.at(1, 4)[0], 0);
    CCGUtils::setRGBStrokeColor(canvas.mContext.get(), kWhite);
    // A line of width 1 centred on 2.5 covers exactly 2 to 3, so whole pixels are inked. Pixel (2,
    // 3) is the corner and (3, 2) is already inside the frame. Green is read because it tells the
    // white stroke from the red fill.
    CCGUtils::strokeRect(canvas.mContext.get(), TRect<Float64>(2.5, 2.5, 3, 3), false, 1);
    EXPECT_EQ(canvas.at(2, 3)[1], 255);
    EXPECT_EQ(canvas.at(3, 2)[1], 0);
}

TEST(CCGUtilsTests, ShadesInsideTheClipOnly)
{
    SCanvas canvas(120, 4);
    // The rectangle is 110 wide but the shading runs only from x = 0 to 100, which leaves 10
    // columns past its end point. Its height of 2 covers rows 2 and 3.
    CCGUtils::shadeRect(canvas.mContext.get(), TRect<Float64>(0, 0, 110, 2), TPoint<Float64>(0, 0),
            TPoint<Float64>(100, 0), kBlack, kWhite);
    // The pixels on either side of x = 50 meet at mid-grey.
    double middle = (canvas.at(49, 3)[0] + canvas.at(50, 3)[0]) / 2.0 / 255.0;
    EXPECT_NEAR(middle, 0.5, 1.0 / 255.0);
    // Shades are taken at pixel centres: 0.5 / 100 * 255 = 1.275, stored as 1 rather than 0.
    EXPECT_EQ(canvas.at(0, 3)[0], 1);
    EXPECT_EQ(canvas.at(0, 3)[3], 255);
    // Past the end point the last colour carries on up to the rectangle's edge; beyond that edge
    // the canvas stays transparent.
    for (int x = 100; x < 110; x++)
        EXPECT_EQ(canvas.at(x, 2)[0], 255) << x;
    for (int x = 110; x < 120; x++)
        EXPECT_EQ(canvas.at(x, 3)[3], 0) << x;
    for (int x = 0; x < 120; x++)
        EXPECT_EQ(canvas.at(x, 1)[3], 0) << x;
}

TEST(CCGUtilsTests, DrawsOnlyImagesWithPixels)
{
    SCanvas canvas(4, 4);
    // Only the start of a JPEG, so the type is known but there is no picture to decode. The length
    // is given because the bytes contain zeros; 13 counts the 12 written ones and the literal's
    // closing NUL.
    CImageX damaged(CData("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 13), CImageX::kImageTypeJPEG);
    EXPECT_EQ(CCGUtils::drawImage(canvas.mContext.get(), damaged, TRect<Float32>(0, 0, 4, 4)), kParameterError);
    EXPECT_EQ(canvas.mPixels, std::vector<uint8_t>(64, 0));

    CImageX image(makePNG(2, 2, TRect<SInt32>(0, 0, 2, 1), {255, 0, 0, 255}), CImageX::kImageTypePNG);
    EXPECT_EQ(CCGUtils::drawImage(canvas.mContext.get(), image, TRect<Float64>(0, 0, 2, 2)), kNoError);
    // Upright: the picture's top row lands in the rectangle's top row.
    EXPECT_EQ(canvas.at(0, 2)[0], 255);
    EXPECT_EQ(canvas.at(0, 3)[3], 0);
}

TEST(CCGUtilsTests, BuildsPathsThroughTheTransform)
{
    T2DPath<Float32> path(TPoint<Float32>(1, 1));
    path.lineTo(TPoint<Float32>(2, 1));
    path.lineTo(TPoint<Float32>(2, 3));
    // The transform doubles x and adds 10, and triples y and adds 20: (1, 1) becomes (12, 23) and
    // (2, 3) becomes (14, 29).
    std::unique_ptr<Host::CPath> built(
            CCGUtils::createCGPath(path, TAffineTransform<Float32>(2, 0, 0, 3, 10, 20)));
    const auto& elements = built->getElements();
    ASSERT_EQ(elements.size(), 3U);
    EXPECT_EQ(elements[0].mType, Host::CPath::kElementMoveTo);
    EXPECT_DOUBLE_EQ(elements[0].mPoints[0].mX, 12);
    EXPECT_DOUBLE_EQ(elements[0].mPoints[0].mY, 23);
    EXPECT_DOUBLE_EQ(elements[2].mPoints[0].mX, 14);
    EXPECT_DOUBLE_EQ(elements[2].mPoints[0].mY, 29);

    T2DPath<Float64> curves(TPoint<Float64>(0, 0));
    curves.quadCurveTo(TPoint<Float64>(1, 1), TPoint<Float64>(2, 0));
    curves.curveTo(TPoint<Float64>(3, 1), TPoint<Float64>(4, 1), TPoint<Float64>(5, 0));
    std::unique_ptr<Host::CPath> builtCurves(CCGUtils::createCGPath(curves, TAffineTransform<Float64>()));
    // The move, the quadratic curve and the cubic curve give one element each.
    ASSERT_EQ(builtCurves->getElements().size(), 3U);
    EXPECT_EQ(builtCurves->getElements()[2].mType, Host::CPath::kElementCurveTo);
    EXPECT_DOUBLE_EQ(builtCurves->getCurrentPoint().mX, 5);
}

TEST(CCGUtilsTests, ScalesArcRadiiThatCannotSpanTheirEnds)
{
    struct SCase {
        bool mLargeArc;
        bool mSweep;
        double mLowestY;
        double mHighestY;
    };
    // A half circle of radius 5 around (5, 0), below the axis for a positive sweep from the left.
    const SCase cases[] = {{false, true, -5, 0}, {false, false, 0, 5}, {true, true, -5, 0}};
    for (const SCase& testCase : cases) {
        T2DPath<Float64> path(TPoint<Float64>(0, 0));
        path.arcTo(testCase.mLargeArc, testCase.mSweep, TPoint<Float64>(10, 0), 1, 1, 0);
        std::unique_ptr<Host::CPath> built(CCGUtils::createCGPath(path, TAffineTransform<Float64>()));
        const auto& elements = built->getElements();
        // One move and at least two pieces: the far point of the half circle must be the end of a
        // piece, or the extremes measured below would miss it.
        ASSERT_GE(elements.size(), 3U);
        double lowest = 0;
        double highest = 0;
        for (size_t i = 1; i < elements.size(); i++) {
            // A curve's end is its third point. The two before it are control points, which need
            // not lie on the circle.
            bool isCurve = elements[i].mType == Host::CPath::kElementCurveTo;
            const Host::SPoint& point = elements[i].mPoints[isCurve ? 2 : 0];
            EXPECT_NEAR(std::hypot(point.mX - 5, point.mY), 5, 1e-9);
            lowest = std::min(lowest, point.mY);
            highest = std::max(highest, point.mY);
        }
        EXPECT_NEAR(lowest, testCase.mLowestY, 1e-9) << testCase.mSweep;
        EXPECT_NEAR(highest, testCase.mHighestY, 1e-9) << testCase.mSweep;
        EXPECT_NEAR(built->getCurrentPoint().mX, 10, 1e-9);
        EXPECT_NEAR(built->getCurrentPoint().mY, 0, 1e-9);
    }
}

TEST(CCGUtilsTests, ArcsWithoutRadiusOrLengthStayStraight)
{
    T2DPath<Float32> path(TPoint<Float32>(0, 0));
    // A zero radius in one direction is enough to turn the arc into a line. The second arc has
    // usable radii but ends where it starts, at (4, 0), so it adds no element.
    path.arcTo(false, true, TPoint<Float32>(4, 0), 0, 3, 0);
    path.arcTo(false, true, TPoint<Float32>(4, 0), 2, 2, 0);
    std::unique_ptr<Host::CPath> built(CCGUtils::createCGPath(path, TAffineTransform<Float32>()));
    ASSERT_EQ(built->getElements().size(), 2U);
    EXPECT_EQ(built->getElements()[1].mType, Host::CPath::kElementLineTo);
    EXPECT_DOUBLE_EQ(built->getCurrentPoint().mX, 4);
}

TEST(CCGUtilsTests, MeasuresDistances)
{
    EXPECT_DOUBLE_EQ(CCGUtils::getDistance(TPoint<Float64>(0, 0), TPoint<Float64>(3, 4)), 5);
}

TEST(CCGUtilsDeathTests, NullContextsAndShortPolylinesAreFatal)
{
    TPoint<Float32> point;
    TPoint<Float32> points[2];
    TRect<Float32> rect;
    EXPECT_FATAL_IN(CCGUtils::setRGBFillColor(nullptr, kRed), "setRGBFillColor");
    EXPECT_FATAL_IN(CCGUtils::setRGBStrokeColor(nullptr, kRed), "setRGBStrokeColor");
    EXPECT_FATAL_IN(CCGUtils::strokeLine(nullptr, point, point, true, 1.0F), "strokeLine");
    EXPECT_FATAL_IN(CCGUtils::strokeLines(nullptr, points, 2, true, 1.0F), "strokeLines");
    EXPECT_FATAL_IN(CCGUtils::strokeRect(nullptr, rect, true, 1.0F), "strokeRect");
    EXPECT_FATAL_IN(CCGUtils::fillRect(nullptr, rect), "fillRect");
    EXPECT_FATAL_IN(CCGUtils::shadeRect(nullptr, rect, point, point, kRed, kRed), "shadeRect");
    EXPECT_FATAL_IN(CCGUtils::drawTextAtPoint(nullptr, point, CString("a"), CString::kEncodingUTF8),
            "drawTextAtPoint");
    SCanvas canvas(2, 2);
    // The cast picks the point type, which a bare nullptr would leave open. The context is valid
    // here, so the null points alone must cause the stop.
    EXPECT_FATAL_IN(CCGUtils::strokeLines(canvas.mContext.get(), (TPoint<Float64>*) nullptr, 2, true, 1.0),
            "strokeLines");
    // A polyline needs two points; a count of 1 is refused even though the array holds more.
    EXPECT_FATAL_IN(CCGUtils::strokeLines(canvas.mContext.get(), points, 1, true, 1.0F), "strokeLines");
}
