#include "DrawContext.h"

#include "CBitmap.h"
#include "CColor.h"

#include <gtest/gtest.h>

#include <QImage>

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
    EXPECT_DOUBLE_EQ(operation.mRect.mX, 11.0);
    EXPECT_DOUBLE_EQ(operation.mRect.mY, 21.0);
}
