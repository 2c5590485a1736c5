#include "ColorConversion.h"

#include "CColor.h"

#include <QColor>

#include <algorithm>

SDrawColor ColorConversion::toDrawColor(const CColor& color)
{
    return {color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha()};
}

QColor ColorConversion::toQColor(const CColor& color)
{
    return toQColor(toDrawColor(color));
}

QColor ColorConversion::toQColor(const SDrawColor& color)
{
    // As the pixel back end draws them: components past the range are clamped, not an invalid colour.
    auto clamp = [](double value) { return (float) std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(clamp(color.mRed), clamp(color.mGreen), clamp(color.mBlue), clamp(color.mAlpha));
}
