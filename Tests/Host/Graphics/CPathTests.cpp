#include "CPath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Host;

TEST(CPathTests, MapsPointsThroughTheTransform)
{
    SAffineTransform transform = SAffineTransform().translated(10, 20).scaled(2, 3);
    CPath path;
    path.moveTo(transform, {1, 1});
    path.addLineTo(transform, {2, 0});
    path.addQuadCurveTo(transform, {0, 1}, {1, 0});
    ASSERT_EQ(path.getElements().size(), 3U);
    EXPECT_DOUBLE_EQ(path.getElements()[0].mPoints[0].mX, 12);
    EXPECT_DOUBLE_EQ(path.getElements()[0].mPoints[0].mY, 23);
    EXPECT_EQ(path.getElements()[2].mType, CPath::kElementQuadCurveTo);
    EXPECT_DOUBLE_EQ(path.getCurrentPoint().mX, 12);
    EXPECT_DOUBLE_EQ(path.getCurrentPoint().mY, 20);
}

TEST(CPathTests, RotationTurnsCounterClockwise)
{
    SPoint point = SAffineTransform().rotated(M_PI / 2).apply({1, 0});
    EXPECT_NEAR(point.mX, 0, 1e-12);
    EXPECT_NEAR(point.mY, 1, 1e-12);
}

TEST(CPathTests, ArcsStayOnTheirCircleInTheAskedDirection)
{
    struct SCase {
        double mStart;
        double mEnd;
        bool mClockwise;
        size_t mCurves;
        double mMiddleY;
    };
    const SCase cases[] = {
            {M_PI, 0, false, 2, -1},    // counter-clockwise from the left passes below
            {M_PI, 0, true, 2, 1},      // clockwise passes above
            {0, M_PI / 2, true, 3, -1}, // the long way round
    };
    for (const SCase& testCase : cases) {
        CPath path;
        path.moveTo(SAffineTransform(), {-3, 0});
        path.addArc(SAffineTransform(), {0, 0}, 1, testCase.mStart, testCase.mEnd, testCase.mClockwise);
        const auto& elements = path.getElements();
        ASSERT_EQ(elements.size(), 2 + testCase.mCurves);
        EXPECT_EQ(elements[1].mType, CPath::kElementLineTo);
        for (size_t i = 2; i < elements.size(); i++)
            EXPECT_NEAR(std::hypot(elements[i].mPoints[2].mX, elements[i].mPoints[2].mY), 1, 1e-12);
        EXPECT_NEAR(elements[2].mPoints[2].mY, testCase.mMiddleY, 1e-12) << testCase.mStart;
        EXPECT_NEAR(path.getCurrentPoint().mX, std::cos(testCase.mEnd), 1e-12);
    }
}
