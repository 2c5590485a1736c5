// A colour with red, green, blue and alpha components from 0.0 to 1.0 (kind 0: the components are red, green
// and blue).

#pragma once

#include "BasicTypes.h"

class CColor {
public:
    CColor(UInt32 kind, Float32 red, Float32 green, Float32 blue, Float32 alpha) :
            mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}

    Float32 getRed() const { return mRed; }
    Float32 getGreen() const { return mGreen; }
    Float32 getBlue() const { return mBlue; }
    Float32 getAlpha() const { return mAlpha; }

private:
    Float32 mRed;
    Float32 mGreen;
    Float32 mBlue;
    Float32 mAlpha;
};
