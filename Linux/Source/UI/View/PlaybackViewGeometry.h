// What the playback slider and the volume knob share: the label on the left, the track image 62 points from the
// left edge, and the travel of the tab's or knob's centre, 126 points from 83.

#pragma once

#include "BasicTypes.h"
#include "DrawContext.h"

#include <QImage>

namespace PlaybackViewGeometry {

constexpr double kTrackX = 62.0;
constexpr double kTravelStart = 83.0;
constexpr double kTravelLength = 126.0;
constexpr Host::SRect kLabelRect = {0.0, 1.0, 58.0, 12.0};

// The nearest whole number of the single-precision value, halves away from zero.
double round(double position);
// The left edge of an image of the width whose centre stands at the ratio of the travel.
double imageX(double ratio, int imageWidth);
// The ratio of the travel at the x position, not clamped.
double ratioAt(double x);
// The track, then the white right-aligned label (none when empty) in the application font at 9 points.
void drawTrackAndLabel(DrawContext& context, const QImage& track, const std::string& label);
Host::SRect imageRect(double x, const QImage& image);
bool contains(const Host::SRect& rect, double x, double y);

} // namespace PlaybackViewGeometry
