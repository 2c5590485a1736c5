/*
 * Checks the drawing contexts against known coordinates, pixels and Qt's own painting, along with
 * the view geometry and resource lookups that drawing uses. The recording context is checked by
 * the operations it lists, the pixel context by single pixels and counts of ink. For the painter
 * context, text and axis lines are drawn twice, once directly with QPainter as the reference and
 * once through the context, and the two pictures are compared; rectangle strokes are checked
 * against outlines worked out by hand.
 */
#include "DrawContext.h"
#include "Resources.h"
#include "ViewGeometry.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool sSameRect(const Host::SRect& a, const Host::SRect& b)
{
    return (a.mX == b.mX) && (a.mY == b.mY) && (a.mWidth == b.mWidth) && (a.mHeight == b.mHeight);
}

} // namespace

TEST(DrawContextTests, RecordingMapsThroughTranslationAndScaleAndRestores)
{
    RecordingDrawContext context;
    context.setFillColor({1, 0, 0, 1});
    context.saveState();
    context.translate(10, 20);
    context.scale(2, 3);
    context.fillRect({1, 1, 4, 5});
    context.setStrokeColor({0, 0, 1, 1});
    context.setLineWidth(2);
    context.strokeLines({{0, 0}, {5, 5}});
    context.restoreState();
    // This second restore has no save to match it and must change nothing: the fill that follows
    // still has the first colour and no transform.
    context.restoreState();
    context.fillRect({1, 1, 4, 5});
    context.fillVerticalGradient({0, 0, 10, 10}, {1, 1, 1, 1}, {0, 0, 0, 1});
    context.drawText("abc", SDrawFont{"DejaVu Sans", 10, false, false, 0.2493}, {0, 0, 50, 20}, DrawContext::kAlignRight);

    const auto& operations = context.getOperations();
    // Changes of colour, width and transform aren't operations themselves. The five are a fill,
    // the lines, a second fill, the gradient and the text.
    ASSERT_EQ(operations.size(), 5U);
    // Scaled first, then translated: x is 1 * 2 + 10 = 12, y is 1 * 3 + 20 = 23, and the size 4 x
    // 5 becomes 8 x 15.
    EXPECT_TRUE(sSameRect(operations[0].mRect, {12, 23, 8, 15}));
    EXPECT_EQ(operations[0].mColor, (SDrawColor{1, 0, 0, 1}));
    EXPECT_EQ(operations[1].mPoints[1].mX, 20);
    EXPECT_EQ(operations[1].mPoints[1].mY, 35);
    EXPECT_EQ(operations[1].mColor, (SDrawColor{0, 0, 1, 1}));
    // The line width is recorded as it was set, not multiplied by the scale as the points are.
    EXPECT_EQ(operations[1].mLineWidth, 2);
    // The colour set before saving survives the restore; the transform does not.
    EXPECT_TRUE(sSameRect(operations[2].mRect, {1, 1, 4, 5}));
    EXPECT_EQ(operations[2].mColor, (SDrawColor{1, 0, 0, 1}));
    EXPECT_EQ(operations[3].mSecondColor, (SDrawColor{0, 0, 0, 1}));
    EXPECT_EQ(operations[4].mText, "abc");
    EXPECT_DOUBLE_EQ(operations[4].mFont.mShear, 0.2493);
}

TEST(DrawContextTests, PixelsLandTopDown)
{
    PixelDrawContext context(20, 10);
    context.setFillColor({1, 0, 0, 1});
    context.fillRect({0, 0, 20, 2});
    // The gradient fills rows 5 to 9, blue at the top and green at the bottom. Rows 2 to 4 lie
    // between the two fills and must stay transparent.
    context.fillVerticalGradient({0, 5, 20, 5}, {0, 0, 1, 1}, {0, 1, 0, 1});
    QImage image = context.getImage();
    EXPECT_EQ(image.pixelColor(3, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0);
    // A pixel takes its colour near its centre, a tenth of the way down for row 5, so blue is
    // about 230 and not the full 255. Row 9 mirrors it in green.
    EXPECT_GT(image.pixelColor(3, 5).blue(), 200);
    EXPECT_GT(image.pixelColor(3, 9).green(), 200);
    EXPECT_GT(DrawContext::measureText("abc", SDrawFont{"DejaVu Sans", 10}).mWidth, 10.0);
}

namespace {

// The inked pixels of the text drawn in the font.
int sInkedPixels(const SDrawFont& font)
{
    PixelDrawContext context(200, 40);
    context.setFillColor({0, 0, 0, 1});
    context.drawText("Thunder close.wav", font, {0, 0, 200, 40}, DrawContext::kAlignLeft);
    QImage image = context.getImage();
    int inked = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            inked += (image.pixelColor(x, y).alpha() > 128) ? 1 : 0;
    return inked;
}

} // namespace

TEST(DrawContextTests, PixelTextTakesItsFont)
{
    int regular = sInkedPixels(SDrawFont{"DejaVu Sans", 10});
    EXPECT_GT(regular, 0);
    EXPECT_GT(sInkedPixels(SDrawFont{"DejaVu Sans", 10, true}), regular);
    // Twice the size gives glyphs roughly four times the area, so asking for more than double
    // leaves a wide margin.
    EXPECT_GT(sInkedPixels(SDrawFont{"DejaVu Sans", 20}), 2 * regular);
}

TEST(DrawContextTests, BottomUpFramesKeepTheirTopEdge)
{
    // The new y is the parent's height less the old y and the frame's own height: 28 + 3 - 32 =
    // -1. A frame that sticks out of its parent keeps doing so, with no clamping.
    EXPECT_TRUE(sSameRect(ViewGeometry::fromBottomUp({270, -3, 32, 32}, 28), {270, -1, 32, 32}));
    EXPECT_TRUE(sSameRect(ViewGeometry::fromBottomUp({0, 28, 300, 28}, 84), {0, 28, 300, 28}));
}

TEST(ResourcesTests, MissingResourceIsAnError)
{
    SError error = kNoError;
    EXPECT_TRUE(Resources::getPath("Strings/NoSuchTable.strings", &error).empty());
    EXPECT_EQ(error, Resources::kMissingResourceError);
    EXPECT_TRUE(Resources::getImage("NoSuchImage", &error).isNull());
    EXPECT_EQ(error, Resources::kMissingResourceError);
    EXPECT_FALSE(Resources::getFolder().empty());
}

TEST(ResourcesTests, AnImageIsDecodedOnceAndItsCopiesStayApart)
{
    // Starts as an error, so the check below passes only if a successful call writes kNoError.
    SError error = Resources::kMissingResourceError;
    QImage first = Resources::getImage("NoImage", &error);
    ASSERT_EQ(error, kNoError);
    ASSERT_FALSE(first.isNull());
    // Copies of a QImage share a cache key until one of them is changed, while a fresh decode
    // would get a new key. The null error pointer must be accepted as well.
    EXPECT_EQ(Resources::getImage("NoImage", nullptr).cacheKey(), first.cacheKey());
    // A changed copy leaves the next one as the file has it.
    QRgb pixel = first.pixel(0, 0);
    // Flipping the red, green and blue bits gives a colour sure to differ from the one there:
    // 0xFF102030 becomes 0xFFEFDFCF. Filling must detach this copy from the cached image.
    first.fill(QColor::fromRgba(pixel ^ 0x00FFFFFFu));
    EXPECT_EQ(Resources::getImage("NoImage", nullptr).pixel(0, 0), pixel);
}

namespace {

// Whether a font of the tests' set draws every character of the text, rather than a missing glyph's box.
bool sHasGlyphsFor(const char* text, const QFont& font)
{
    // The layout goes through the same font fallback as drawing, so a character that the named
    // font lacks still passes if another font has it. Glyph index 0 is the missing glyph.
    QTextLayout layout(QString::fromUtf8(text), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

} // namespace

// Texts laid out once and drawn again and again leave the pixels of each text drawn afresh at its baseline, at
// fractional places and in each alignment, the second time as the first. The boxes step down by tenths of a pixel,
// so that a baseline off by a fraction (a fallback font's taller ascent) crosses a pixel's rounding somewhere.
TEST(DrawContextTests, PainterTextDrawsAsAFreshlyShapedLine)
{
    // The CJK text falls back to a font of its own, the same one on every machine.
    ASSERT_TRUE(sHasGlyphsFor("\u65e5\u672c\u8a9e", QFont(QStringLiteral("DejaVu Sans"))));
    // The first box sits on whole pixels. The ten after it start at y 10.0 to 10.9, with a
    // fractional x and size.
    std::vector<Host::SRect> boxes = {{0, 0, 280, 18}};
    for (int tenth = 0; tenth < 10; tenth++)
        boxes.push_back({3.25, 10.0 + tenth / 10.0, 250.5, 17.3});
    // Besides plain names, these cover accents and a possible ligature, control characters,
    // Unicode line and paragraph separators, right-to-left scripts and a fallback font. Text with
    // breaks in it is still expected on a single line, as QPainter draws it from a point.
    const char* texts[] = {"door_metal_077777.wav", "WAVE", "0:00:00", "fl\u00e9che \u00e0 ffi", "a", "a\nb\rc\td",
                           "line\u2028separated\u2029paragraph", "\u05e9\u05dc\u05d5\u05dd take 2",
                           "\u0645\u0631\u062d\u0628\u0627", "\u65e5\u672c\u8a9e.wav"};
    const DrawContext::ETextAlignment alignments[] = {DrawContext::kAlignLeft, DrawContext::kAlignCenter,
                                                      DrawContext::kAlignRight};
    for (const SDrawFont& font : {SDrawFont{"DejaVu Sans", 10}, SDrawFont{"DejaVu Sans", 13, true}})
        for (const char* text : texts)
            for (DrawContext::ETextAlignment alignment : alignments)
                for (const Host::SRect& box : boxes) {
                    QFont qFont(QString::fromStdString(font.mFamily));
                    qFont.setPointSizeF(font.mPointSize);
                    qFont.setBold(font.mIsBold);
                    QFontMetricsF metrics(qFont);
                    QString line = QString::fromUtf8(text);
                    double width = metrics.horizontalAdvance(line);
                    // For a text 50 wide in the box at 3.25 of width 250.5, x is 3.25 on the left,
                    // 203.75 on the right and 103.5 in the centre. Nothing is rounded, so the
                    // context must keep the fraction too.
                    double x = (alignment == DrawContext::kAlignLeft) ? box.mX :
                            (alignment == DrawContext::kAlignRight) ? (box.mX + box.mWidth - width) :
                            (box.mX + (box.mWidth - width) / 2.0);
                    QImage fresh(300, 40, QImage::Format_ARGB32_Premultiplied);
                    fresh.fill(Qt::white);
                    {
                        QPainter painter(&fresh);
                        painter.setFont(qFont);
                        painter.setPen(Qt::black);
                        // The baseline comes from the requested font's height and ascent, even
                        // when a fallback font supplies the glyphs; half of the height left over
                        // goes above the line.
                        painter.drawText(QPointF(x, box.mY + (box.mHeight - metrics.height()) / 2.0 +
                                metrics.ascent()), line);
                    }
                    // The first round may lay the text out and the second may reuse that layout.
                    // Each has a new picture and painter, so a difference between them can't come
                    // from leftover paint.
                    for (int round = 0; round < 2; round++) {
                        QImage drawn(300, 40, QImage::Format_ARGB32_Premultiplied);
                        drawn.fill(Qt::white);
                        {
                            QPainter painter(&drawn);
                            PainterDrawContext context(painter);
                            context.setFillColor({0, 0, 0, 1});
                            context.drawText(text, font, box, alignment);
                        }
                        EXPECT_EQ(drawn, fresh) << text << " " << alignment << " " << box.mY << " " << round;
                    }
                }
}

namespace {

// The largest difference of any channel between two pictures of one size.
int sLargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            // pixelColor gives plain, not premultiplied, channels, so the result is in steps of 0
            // to 255 whatever the alpha.
            QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
        }
    return largest;
}

QImage sWhitePicture()
{
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    return picture;
}

} // namespace

// Lines along the axes are filled, not stroked: the pixels stay those of the painter's antialiased flat-capped
// stroke, on whole and half points and between, in any width and opacity, under a scale.
TEST(DrawContextTests, PainterAxisLinesCoverWhatTheirStrokeCovers)
{
    struct SCase {
        Host::SPoint mFrom;
        Host::SPoint mTo;
        double mWidth;
        double mAlpha;
        double mScale;
    };
    // These include a line drawn from right to left, one of no length, which must paint nothing,
    // and lines off the pixel grid: at y 7.3 a width of 1 spans 6.8 to 7.8, a fifth of row 6 and
    // four fifths of row 7.
    const SCase cases[] = {
        {{2, 3.5}, {30, 3.5}, 1, 1, 1},     {{4.5, 1}, {4.5, 38}, 1, 1, 1},   {{30.7, 7.3}, {2, 7.3}, 1, 1, 1},
        {{9.25, 2.4}, {9.25, 28.6}, 1, 0.6, 1}, {{3, 12}, {33, 12}, 2, 1, 1}, {{5.5, 5}, {5.5, 5}, 1, 1, 1},
        {{1.5, 2}, {1.5, 17}, 1, 1, 2},     {{2, 9.75}, {19, 9.75}, 1.5, 0.8, 2},
    };
    for (const SCase& test : cases) {
        QImage stroked = sWhitePicture();
        {
            QPainter painter(&stroked);
            painter.scale(test.mScale, test.mScale);
            painter.setRenderHint(QPainter::Antialiasing, true);
            // With flat caps the stroke ends at its points: the first case fills row 3 from column
            // 2 to column 29 and nothing past it.
            painter.setPen(QPen(QColor::fromRgbF(0.1f, 0.2f, 0.7f, (float) test.mAlpha), test.mWidth, Qt::SolidLine,
                    Qt::FlatCap, Qt::MiterJoin));
            QPainterPath path;
            path.moveTo(test.mFrom.mX, test.mFrom.mY);
            path.lineTo(test.mTo.mX, test.mTo.mY);
            painter.drawPath(path);
        }
        QImage filled = sWhitePicture();
        {
            QPainter painter(&filled);
            // The scale is put on the painter before the context is made, so the context has to
            // respect a transform it didn't set. In the seventh case a width of 1 at x 1.5 becomes
            // columns 2 and 3.
            painter.scale(test.mScale, test.mScale);
            PainterDrawContext context(painter);
            context.setStrokeColor({0.1, 0.2, 0.7, test.mAlpha});
            context.setLineWidth(test.mWidth);
            context.strokeLines({test.mFrom, test.mTo});
        }
        // Two steps out of 255 allow for rounding in the antialiased coverage; a line moved or
        // widened by a noticeable part of a pixel goes well past that.
        EXPECT_LE(sLargestDifference(filled, stroked), 2) << test.mFrom.mX << ", " << test.mFrom.mY;
    }
}

// A rectangle stroked on half points paints exactly the pixels of its outline, corners included; one narrower than
// its line is one filled rectangle, painted once.
TEST(DrawContextTests, PainterRectangleStrokesPaintTheirOutlineOnce)
{
    struct SCase {
        Host::SRect mRect;
        QRect mOuter;
        QRect mInner;
    };
    // The outline reaches half a line width to each side. With a width of 1, the first rectangle
    // covers x 3 to 14 outside and 4 to 13 inside, hence 11 and 9 wide. In the other two the sides
    // meet, so the inner rectangle is empty and contains no pixel.
    const SCase cases[] = {
        {{3.5, 4.5, 10, 6}, QRect(3, 4, 11, 7), QRect(4, 5, 9, 5)},
        {{20.5, 2.5, 0, 30}, QRect(20, 2, 1, 31), QRect()},
        {{8.5, 30.5, 12, 1}, QRect(8, 30, 13, 2), QRect()},
    };
    for (const SCase& test : cases) {
        QImage picture = sWhitePicture();
        {
            QPainter painter(&picture);
            PainterDrawContext context(painter);
            // Half-transparent black shows paint laid twice: one coat on white gives about 128, a
            // second about 64, so a corner shared by two sides would fail. No width is set, so the
            // expected outlines rest on a default of 1.
            context.setStrokeColor({0, 0, 0, 0.5});
            context.strokeRect(test.mRect);
        }
        for (int y = 0; y < picture.height(); y++)
            for (int x = 0; x < picture.width(); x++) {
                bool onOutline = test.mOuter.contains(x, y) && !test.mInner.contains(x, y);
                EXPECT_NEAR(picture.pixelColor(x, y).red(), onOutline ? 128 : 255, 1) << x << ", " << y;
            }
    }
}
