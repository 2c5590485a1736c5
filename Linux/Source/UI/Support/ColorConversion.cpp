#include "ColorConversion.h"

#include "CColor.h"

#include <QColor>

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
    return QColor::fromRgbF((float) color.mRed, (float) color.mGreen, (float) color.mBlue, (float) color.mAlpha);
}
