/*
 * Checks a path that keeps its drawing commands in one byte stream, each a 32-bit code followed by
 * its floats. Commands are appended through typed calls or as raw bytes, and replay walks the
 * stream and passes each record on. For a float path with flag 0, the records reach the procs
 * given to setProcs, which here append text to a string passed as context. The procs must be set
 * before that replay, and the string must outlive it. A counting subclass shows how the plain base
 * class walks the same kind of stream.
 */
#include "T2DPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The data size must be a multiple of four, because the vector is sized by whole floats while the
// copy takes the bytes as they are. A command code in the range comes out as a meaningless float,
// so callers skip it.
std::vector<float> sFloats(const CData& data)
{
    std::vector<float> values(data.getSize() / sizeof(float));
    data.copyBytes(values.data());

    return values;
}

// The casts cut off fractions, so 1.5 would print as 1; the tests keep to whole coordinates.
std::string sPoint(const TPoint<float>& point)
{
    return "(" + std::to_string((int) point.mX) + "," + std::to_string((int) point.mY) + ")";
}

// Records every consumer call as text.
T2DPath<float>::SProcs sRecordingProcs()
{
    T2DPath<float>::SProcs procs;
    procs.mMoveToProc = [](void* context, const TPoint<float>& point) {
        *static_cast<std::string*>(context) += "M" + sPoint(point);
    };
    procs.mLineToProc = [](void* context, const TPoint<float>& point) {
        *static_cast<std::string*>(context) += "L" + sPoint(point);
    };
    procs.mQuadCurveToProc = [](void* context, const TPoint<float>& control, const TPoint<float>& end) {
        *static_cast<std::string*>(context) += "Q" + sPoint(control) + sPoint(end);
    };
    procs.mCurveToProc = [](void* context, const TPoint<float>& c1, const TPoint<float>& c2,
                            const TPoint<float>& end) {
        *static_cast<std::string*>(context) += "C" + sPoint(c1) + sPoint(c2) + sPoint(end);
    };
    procs.mArcToProc = [](void* context, bool largeArc, bool sweep, const TPoint<float>& end, float rx, float ry,
                          float rotation) {
        *static_cast<std::string*>(context) += std::string("A") + (largeArc ? "1" : "0") + (sweep ? "1" : "0") +
                sPoint(end) + std::to_string((int) rx) + "," + std::to_string((int) ry) + "," +
                std::to_string((int) rotation);
    };

    return procs;
}

// Counts the handler calls of a plain path.
class CCountingPath : public C2DPath {
public:
    std::vector<UInt32> mCodes;

protected:
    // Returning 0 claims none of the remaining bytes, so replay takes the very next word as a
    // code.
    UInt32 handleMoveTo(UInt8 flag, const CData& rest) override { mCodes.push_back(0); return 0; }
    UInt32 handleLineTo(UInt8 flag, const CData& rest) override { mCodes.push_back(1); return 0; }
};

CData sWords(const std::vector<UInt32>& words)
{
    return CData(words.data(), (UInt32) (words.size() * 4));
}

} // namespace

TEST(T2DPathTests, WritesTheCommandLayout)
{
    T2DPath<float> path(TPoint<float>(0, 1));
    EXPECT_EQ(sFloats(path.getBytesAfterFirstCode()), (std::vector<float>{0, 1}));
    path.lineTo(TPoint<float>(1, 0));
    EXPECT_EQ(path.getBytesAfterFirstCode().getSize(), 20U);
    EXPECT_EQ(path.getCurrentPoint(), TPoint<float>(1, 0));

    T2DPath<float> arc(TPoint<float>(0, 0));
    arc.arcTo(true, false, TPoint<float>(4, 5), 1, 2, 3);
    CData bytes = arc.getBytesAfterFirstCode();
    ASSERT_EQ(bytes.getSize(), 8U + 4U + 20U);
    UInt32 code;
    // The move's point fills bytes 0 to 7, so the arc's code sits at offset 8. A large arc without
    // sweep has code 6.
    bytes.copyBytes(&code, 8, 4U);
    EXPECT_EQ(code, 6U);
    std::vector<float> values = sFloats(bytes);
    // Floats 0 and 1 are the move's point and float 2 is the arc's code. The radii and rotation
    // precede the end point in the stream, although arcTo takes the end point first.
    EXPECT_EQ(std::vector<float>(values.begin() + 3, values.end()), (std::vector<float>{1, 2, 3, 4, 5}));

    EXPECT_EQ(C2DPath().getBytesAfterFirstCode().getSize(), 0U);
}

TEST(T2DPathTests, ReplaysInStreamOrder)
{
    T2DPath<float> path(TPoint<float>(1, 2));
    path.lineTo(TPoint<float>(3, 4));
    path.quadCurveTo(TPoint<float>(5, 6), TPoint<float>(7, 8));
    path.curveTo(TPoint<float>(1, 1), TPoint<float>(2, 2), TPoint<float>(3, 3));
    // Bit 1 of the counter picks the large arc and bit 0 the sweep, so 0 to 3 cover the four flag
    // pairs.
    for (int code = 0; code < 4; code++)
        path.arcTo(code >= 2, (code & 1) != 0, TPoint<float>(9, 9), 2, 3, 1);
    std::string calls;
    path.setProcs(sRecordingProcs(), &calls);
    path.replay(0);
    EXPECT_EQ(calls, "M(1,2)L(3,4)Q(5,6)(7,8)C(1,1)(2,2)(3,3)A00(9,9)2,3,1A01(9,9)2,3,1A10(9,9)2,3,1A11(9,9)2,3,1");
}

TEST(T2DPathTests, PlainPathsReadPayloadsAsCodes)
{
    CCountingPath path;
    path.addMoveTo(sWords({1, 9, 0}));
    path.addLineTo(CData());
    path.replay(0);
    // 0, then its payload 1, 9 (skipped alone), 0; then the line's code.
    EXPECT_EQ(path.mCodes, (std::vector<UInt32>{0, 1, 0, 1}));
}

TEST(T2DPathTests, StopsAtAnIncompleteRecord)
{
    T2DPath<float> path(TPoint<float>(1, 2));
    path.addLineTo(sWords({0}));
    path.addMoveTo(CData());
    std::string calls;
    path.setProcs(sRecordingProcs(), &calls);
    path.replay(0);
    // The short line consumes the following move's code with it, and the replay ends.
    EXPECT_EQ(calls, "M(1,2)L(0,0)");

    T2DPath<float> cut(TPoint<float>(1, 2));
    // Four bytes follow this line's code where a point needs eight, and no later record can fill
    // the gap, so no line call is made.
    cut.addLineTo(sWords({0}));
    calls.clear();
    cut.setProcs(sRecordingProcs(), &calls);
    cut.replay(0);
    EXPECT_EQ(calls, "M(1,2)");
}

TEST(T2DPathTests, ReplayWithFlagOneAppendsMappedCommands)
{
    T2DPath<float> path(TPoint<float>(1, 2));
    path.lineTo(TPoint<float>(3, 4));
    // Maps x to 2x + 10 and y to 2y, so (1,2) becomes (12,4) and (3,4) becomes (16,8).
    TAffineTransform<float> transform(2, 0, 0, 2, 10, 0);
    path.setTransform(&transform);
    path.replay(1);
    std::string calls;
    path.setProcs(sRecordingProcs(), &calls);
    // Flag 0 reports the stored points unmapped although the transform is still set. The appended
    // commands appear once, so the earlier replay did not run on into its own output.
    path.replay(0);
    EXPECT_EQ(calls, "M(1,2)L(3,4)M(12,4)L(16,8)");
    EXPECT_EQ(path.getCurrentPoint(), TPoint<float>(16, 8));
}
