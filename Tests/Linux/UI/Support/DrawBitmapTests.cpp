/*
 * Draws small bitmaps through the pixel, recording and painter contexts and checks where their
 * pixels land. The first test pins the orientation and position in pixels, then the translated
 * rectangle that a recording keeps. The second uses the pixel context's picture as the reference
 * for the painter context, so it relies on the first for what upright means.
 */
#include "DrawContext.h"

#include "CBitmap.h"
#include "CColor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

// A bitmap whose top row is red and the rest blue, drawn upright into a 4 x 4 picture at (1, 1).
TEST(DrawBitmapTests, TheBitmapIsDrawnUprightWhereAsked)
{
    CBitmap bitmap(TSize<SInt32>(2, 2), kPixelFormatRGBA8888);
    bitmap.setPixel(TPoint<SInt32>(0, 0), CColor(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f));
    bitmap.setPixel(TPoint<SInt32>(1, 0), CColor(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f));
    bitmap.setPixel(TPoint<SInt32>(0, 1), CColor(CColor::kKindRGB, 0.0f, 0.0f, 1.0f, 1.0f));
    bitmap.setPixel(TPoint<SInt32>(1, 1), CColor(CColor::kKindRGB, 0.0f, 0.0f, 1.0f, 1.0f));
    PixelDrawContext pixels(4, 4);
    pixels.drawBitmap(bitmap, {1.0, 1.0, 2.0, 2.0});
    QImage image = pixels.getImage();
    // The 2 x 2 bitmap at (1, 1) covers columns and rows 1 and 2, so the corners at 0 and 3 must
    // stay transparent.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0);

    RecordingDrawContext recording;
    recording.translate(10.0, 20.0);
    recording.drawBitmap(bitmap, {1.0, 1.0, 2.0, 2.0});
    ASSERT_EQ(recording.getOperations().size(), 1u);
    const RecordingDrawContext::SOperation& operation = recording.getOperations()[0];
    EXPECT_EQ(operation.mKind, RecordingDrawContext::SOperation::kImage);
    EXPECT_EQ(operation.mImageWidth, 2);
    EXPECT_EQ(operation.mImageHeight, 2);
    // The recorded rectangle has the translation already applied: 10 + 1 across and 20 + 1 down.
    EXPECT_DOUBLE_EQ(operation.mRect.mX, 11.0);
    EXPECT_DOUBLE_EQ(operation.mRect.mY, 21.0);
}

// A painter is handed the bitmap's own pixels, with the pixels the pixel back end's picture of them would give, at
// its size and scaled.
TEST(DrawBitmapTests, APainterDrawsTheBitmapAsThePixelBackEndDoes)
{
    CBitmap bitmap(TSize<SInt32>(3, 2), kPixelFormatRGBA8888);
    const CColor colors[] = {CColor(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f),
                             CColor(CColor::kKindRGB, 0.0f, 1.0f, 0.0f, 1.0f),
                             CColor(CColor::kKindRGB, 0.0f, 0.0f, 1.0f, 0.5f)};
    // The rows differ, red, green, blue above green, blue, red, so a flip in either direction
    // shows. The half-transparent blue brings the handling of alpha into the comparison.
    for (SInt32 x = 0; x < 3; x++)
        for (SInt32 y = 0; y < 2; y++)
            bitmap.setPixel(TPoint<SInt32>(x, y), colors[(x + y) % 3]);
    for (const Host::SRect& rect : {Host::SRect{1.0, 2.0, 3.0, 2.0}, Host::SRect{0.0, 1.0, 9.0, 6.0}}) {
        PixelDrawContext pixels(10, 8);
        pixels.drawBitmap(bitmap, rect);
        // Images of different formats never compare equal, so this has to be the format of the
        // pixel context's picture.
        QImage painted(10, 8, QImage::Format_RGBA8888_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            PainterDrawContext context(painter);
            context.drawBitmap(bitmap, rect);
        }
        EXPECT_EQ(painted, pixels.getImage()) << rect.mWidth;
    }
}
