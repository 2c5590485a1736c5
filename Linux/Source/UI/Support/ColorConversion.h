// A toolbox colour as the interface draws it: calibrated RGB with the colour's red, green, blue and alpha.

#pragma once

#include "DrawContext.h"

class CColor;
class QColor;

namespace ColorConversion {

SDrawColor toDrawColor(const CColor& color);
QColor toQColor(const CColor& color);
QColor toQColor(const SDrawColor& color);

} // namespace ColorConversion
