// Many items: what a repaint draws of them, that leaving out what is painted over changes no pixel a painter draws,
// and that names are measured anew when they change.

#include "CAudioWaveformChannelGUIElement.h"

#include "CAudioDisplaySettings.h"
#include "CColor.h"
#include "DrawContext.h"
#include "SWaveformFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

using SElement = CAudioWaveformChannelGUIElement;
using SOperation = RecordingDrawContext::SOperation;

constexpr UInt64 kFrames = 441000;
constexpr double kWidth = 744.0;
constexpr double kHeight = 209.0;

// A 10-second stereo track in an element 744 by 209 (a waveform of 700 by 200).
struct SShownTrack {
    SShownTrack()
    {
        mTrack = sMakeWaveformTrack(kFrames, 2);
        mElement = std::make_unique<SElement>(mTrack.get(), &mSettings, &mMetadata, 0, kWidth, kHeight, 1.0);
        mElement->setDisplayRange(sSamples(0), sSamples(kFrames));
    }

    std::vector<SOperation> draw() const
    {
        RecordingDrawContext context;
        mElement->draw(context, {0.0, 0.0, kWidth, kHeight});
        return context.getOperations();
    }
    void setColor(UInt32 colorID, Float32 alpha)
    {
        SDrawColor color = SElement::getColor(colorID);
        mColors.mRegistry.setColor(SElement::kColorGroupID, colorID,
                CColor(CColor::kKindRGB, (Float32) color.mRed, (Float32) color.mGreen, (Float32) color.mBlue, alpha));
    }

    SWaveformColors mColors;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    std::unique_ptr<CAudioTrackMediaInfo> mTrack;
    std::unique_ptr<SElement> mElement;
};

void sAddMarkers(CMediaFileMetadata& metadata, UInt64 count)
{
    for (UInt64 index = 0; index < count; index++) {
        auto* marker = new CMarker;
        marker->mName = CString(("Marker " + std::to_string(index + 1)).c_str());
        marker->mTime = sSamples(index * (kFrames / count) + kFrames / count / 2);
        metadata.addMarker(marker);
    }
}

// Crowded regions over the file's second half, each a thousandth of it long, a dozen starting in every point.
void sAddRegions(CMediaFileMetadata& metadata, UInt64 count)
{
    for (UInt64 index = 0; index < count; index++) {
        auto* region = new CRegion;
        region->mName = CString(("Region " + std::to_string(index + 1)).c_str());
        region->mStartTime = sSamples(kFrames / 2 + index * (kFrames / 2 / count));
        region->mDuration = sSamples(kFrames / 1000);
        metadata.addRegion(region);
    }
}

std::vector<std::string> sNamesStartingWith(const std::vector<SOperation>& operations, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const SOperation& operation : operations)
        if ((operation.mKind == SOperation::kText) && (operation.mText.rfind(prefix, 0) == 0))
            names.push_back(operation.mText);
    return names;
}

// The recorded drawing after the clip to the waveform (the items, the selection and the play head), drawn again
// onto a mid grey, with one colour put for another.
void sReplayItems(DrawContext& pixels, const std::vector<SOperation>& operations, const SDrawColor& from,
                  const SDrawColor& to)
{
    auto colorOf = [&](const SDrawColor& color) { return (color == from) ? to : color; };
    pixels.setFillColor({0.5, 0.5, 0.5, 1.0});
    pixels.fillRect({0.0, 0.0, kWidth, kHeight});
    bool clipped = false;
    for (const SOperation& operation : operations) {
        if (operation.mKind == SOperation::kClip)
            clipped = true;
        if (!clipped)
            continue;
        pixels.setFillColor(colorOf(operation.mColor));
        pixels.setStrokeColor(colorOf(operation.mColor));
        pixels.setLineWidth(operation.mLineWidth);
        pixels.setAllowsAntialiasing(operation.mIsAntialiased);
        switch (operation.mKind) {
            case SOperation::kClip: pixels.clipToRect(operation.mRect); break;
            case SOperation::kFillRect: pixels.fillRect(operation.mRect); break;
            case SOperation::kStrokeRect: pixels.strokeRect(operation.mRect); break;
            case SOperation::kStrokeLines: pixels.strokeLines(operation.mPoints); break;
            case SOperation::kVerticalGradient:
                pixels.fillVerticalGradient(operation.mRect, colorOf(operation.mColor),
                        colorOf(operation.mSecondColor));
                break;
            case SOperation::kText:
                pixels.drawText(operation.mText, operation.mFont, operation.mRect, operation.mAlignment);
                break;
            case SOperation::kImage: break;
        }
    }
}

// In the pixels of a picture (as the overview draws) or straight onto a painter's image (as the strips do).
QImage sReplayedItems(bool ontoPainter, const std::vector<SOperation>& operations, const SDrawColor& from,
                      const SDrawColor& to)
{
    if (!ontoPainter) {
        PixelDrawContext pixels((int) kWidth, (int) kHeight);
        sReplayItems(pixels, operations, from, to);
        return pixels.getImage();
    }
    QImage image((int) kWidth, (int) kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    {
        PainterDrawContext context(painter);
        sReplayItems(context, operations, from, to);
    }
    painter.end();
    return image;
}

} // namespace

// Ten thousand markers over the file, a tenth of it shown: only the markers whose tabs reach into the waveform are
// drawn, the first of them whose tab comes in from the left included.
TEST(CAudioWaveformChannelGUIElementItemsTests, ARepaintDrawsOnlyTheMarkersInTheWaveform)
{
    SShownTrack shown;
    sAddMarkers(shown.mMetadata, 10000);
    shown.mElement->setDisplayRange(sSamples(kFrames / 2), sSamples(kFrames / 10));
    // Translucent: none hides another, and all in view are drawn.
    shown.setColor('Mark', 0.5f);
    std::vector<std::string> names = sNamesStartingWith(shown.draw(), "Marker ");
    ASSERT_FALSE(names.empty());
    // Each in the range, and those before it of which a tab of some 50 points reaches into it.
    UInt64 start = kFrames / 2, end = start + kFrames / 10, samplesPerPoint = kFrames / 10 / 700;
    auto sampleOf = [](UInt64 index) { return index * (kFrames / 10000) + kFrames / 10000 / 2; };
    size_t inRange = 0;
    for (const std::string& name : names) {
        UInt64 sample = sampleOf(std::stoull(name.substr(7)) - 1);
        EXPECT_LT(sample, end) << name;
        EXPECT_GT(sample + 100 * samplesPerPoint, start) << name;
        inRange += (sample >= start) ? 1 : 0;
    }
    size_t expected = 0;
    for (UInt64 index = 0; index < 10000; index++)
        expected += ((sampleOf(index) >= start) && (sampleOf(index) < end)) ? 1 : 0;
    EXPECT_EQ(inRange, expected);
}

// At whole-file zoom a dozen regions start in every point and a marker in every few: those painted over by later
// ones are left out, their names too, and the pixels are those of every item drawn (straight onto a painter, as
// the strips draw), with markers and regions outlined opaquely, with a translucent fill or an opaque one.
TEST(CAudioWaveformChannelGUIElementItemsTests, ItemsPaintedOverAreLeftOutWithThePixelsUnchanged)
{
    for (Float32 fillAlpha : {0.7f, 1.0f}) {
        SShownTrack shown;
        sAddMarkers(shown.mMetadata, 2000);
        sAddRegions(shown.mMetadata, 4000);
        shown.setColor('Regn', fillAlpha);
        SDrawColor opaque = SElement::getColor('RegL');
        std::vector<SOperation> hidden = shown.draw();
        shown.setColor('RegL', 0.99f);
        std::vector<SOperation> whole = shown.draw();

        EXPECT_EQ(sNamesStartingWith(whole, "Region ").size(), 4000u);
        EXPECT_LT(sNamesStartingWith(hidden, "Region ").size(), 40u);
        EXPECT_LT(hidden.size(), whole.size() / 10);
        for (bool ontoPainter : {false, true}) {
            QImage expected = sReplayedItems(ontoPainter, whole, SElement::getColor('RegL'), opaque);
            QImage drawn = sReplayedItems(ontoPainter, hidden, opaque, opaque);
            for (int y = 0; y < (int) kHeight; y++) {
                // A picture's rasterizer antialiases the corners of the tabs and the ends of one-point bodies,
                // where stacked ones darken the pixel a little.
                if (!ontoPainter && ((y == 0) || (y == 13) || (y == 199)))
                    continue;
                for (int x = 0; x < (int) kWidth; x++)
                    ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y))
                            << ontoPainter << " " << fillAlpha << " at " << x << ", " << y;
            }
        }
    }
}

// A renamed item's tab fits its new name, and a name drawn again is as wide as it was measured.
TEST(CAudioWaveformChannelGUIElementItemsTests, ARenamedItemIsMeasuredAnew)
{
    SShownTrack shown;
    auto* region = new CRegion;
    region->mName = CString("R");
    region->mStartTime = sSamples(44100);
    region->mDuration = sSamples(441);
    shown.mMetadata.addRegion(region);
    auto tabWidth = [&] {
        for (const SOperation& operation : shown.draw())
            if ((operation.mKind == SOperation::kStrokeRect) && (operation.mRect.mY == 0.5))
                return operation.mRect.mWidth;
        return 0.0;
    };
    double shortWidth = tabWidth();
    region->mName = CString("A much longer region name");
    double longWidth = tabWidth();
    EXPECT_GT(longWidth, shortWidth + 50.0);
    std::vector<std::string> names = sNamesStartingWith(shown.draw(), "A much");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_DOUBLE_EQ(longWidth, tabWidth());
}
