// The colour value: red, green and blue kept in step with hue, saturation and value, with an alpha. Each colour owns
// its numbers; a copy makes its own. Nothing clamps the components.

#pragma once

#include "CEquatable.h"

class CDictionary;
class CString;
struct CColorInternals;

// Each component becomes component * multiplier + addend.
struct SColorTransformRGBA {
    Float32 mRedMultiplier, mGreenMultiplier, mBlueMultiplier, mAlphaMultiplier;
    Float32 mRedAddend, mGreenAddend, mBlueAddend, mAlphaAddend;
};

struct SColorTransformHSVA {
    Float32 mHueMultiplier, mSaturationMultiplier, mValueMultiplier, mAlphaMultiplier;
    Float32 mHueAddend, mSaturationAddend, mValueAddend, mAlphaAddend;
};

class CColor : public CEquatable {
public:
    enum : UInt32 {
        kKindRGB = 0,
        kKindHSV = 1,
    };

    // Opaque black with saturation 1.
    CColor();
    // Kind RGB takes red, green and blue; any other kind hue (degrees), saturation and value.
    CColor(UInt32 kind, Float32 c1, Float32 c2, Float32 c3, Float32 alpha);
    // Bytes over 255; with another kind than RGB, the hue byte spans the full circle (255 is 360 degrees).
    CColor(UInt32 kind, UInt8 c1, UInt8 c2, UInt8 c3, UInt8 alpha);
    // The seven components as stored (0 when absent); neither form is recomputed.
    explicit CColor(const CDictionary& dictionary);
    // "#RGB", "#RRGGBB" or "#RRGGBBAA", the "#" optional.
    explicit CColor(const CString& text);
    CColor(const CColor& other);
    ~CColor() override;

    CColor& operator=(const CColor& other);

    Float32 getRed() const;
    Float32 getGreen() const;
    Float32 getBlue() const;
    // Degrees, 0 up to 360.
    Float32 getHue() const;
    Float32 getSaturation() const;
    Float32 getValue() const;
    Float32 getAlpha() const;

    // The components as Float32 under "r", "g", "b", "h", "s", "v" and "a".
    CDictionary getDictionary() const;
    // "r: 1.000, g: 0.000, ..." in the order r, g, b, h, s, v, a.
    CString getDescription() const;

    bool operator==(const CEquatable& other) const override;
    bool operator==(const CColor& other) const;

    // Red, green, blue and alpha added.
    CColor operator+(const CColor& other) const;
    CColor operator*(const SColorTransformRGBA& transform) const;
    CColor operator*(const SColorTransformHSVA& transform) const;
    CColor& operator*=(const SColorTransformRGBA& transform);
    CColor& operator*=(const SColorTransformHSVA& transform);

    // One of the named colours ("clear" and the CSS colour keywords), whatever the case; null for other names.
    static const CColor* getNamedColor(const CString& name);

    // Transparent black. Constant-initialized, so other units may use it during static initialisation.
    static const CColor mClear;

private:
    struct SClear {};
    constexpr CColor(SClear) : mInternals(nullptr) {}

    const CColorInternals& getInternals() const;

    // Null only for mClear.
    CColorInternals* mInternals;
};
