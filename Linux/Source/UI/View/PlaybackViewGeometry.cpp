/*
 * Turns a ratio into an image position and an x position back into a ratio along one shared
 * travel, draws the track with its label, and tests points against rectangles.
 */
#include "PlaybackViewGeometry.h"

#include <QApplication>

#include <cmath>

double PlaybackViewGeometry::round(double position)
{
    return std::round((Float32) position);
}

double PlaybackViewGeometry::imageX(double ratio, int imageWidth)
{
    // Ratio 0.5 with an image 20 wide gives 63 + (83 - 10) = 136; its centre, 146, gives 0.5 back
    // through ratioAt.
    return round(ratio * kTravelLength + (kTravelStart - 0.5 * imageWidth));
}

double PlaybackViewGeometry::ratioAt(double x)
{
    return (x - kTravelStart) / kTravelLength;
}

void PlaybackViewGeometry::drawTrackAndLabel(DrawContext& context, const QImage& track, const std::string& label)
{
    context.drawImage(track, imageRect(kTrackX, track));
    if (label.empty())
        return;
    SDrawFont font{QApplication::font().family().toStdString(), 9.0};
    context.saveState();
    context.setFillColor({1.0, 1.0, 1.0, 1.0});
    context.drawText(label, font, kLabelRect, DrawContext::kAlignRight);
    context.restoreState();
}

Host::SRect PlaybackViewGeometry::imageRect(double x, const QImage& image)
{
    return {x, 0.0, (double) image.width(), (double) image.height()};
}

bool PlaybackViewGeometry::contains(const Host::SRect& rect, double x, double y)
{
    // The right and bottom edges are outside, so rectangles that touch never both contain a point.
    return (x >= rect.mX) && (x < rect.mX + rect.mWidth) && (y >= rect.mY) && (y < rect.mY + rect.mHeight);
}
