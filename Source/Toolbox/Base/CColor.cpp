/*
 * Keeps a colour as two parallel descriptions, RGB and HSV, plus alpha, in a heap block owned by
 * each colour. Constructors and transforms write one triple and then derive the other through
 * updateHSV() or updateRGB(); the dictionary constructor instead takes all seven numbers as given.
 * Reads go through getInternals(), which also serves mClear, the colour without a block. A table
 * of key names and a matching table of member pointers drive the dictionary, description and
 * equality code. Named colours are built once from a constant table and handed out as pointers to
 * shared objects.
 */
#include "CColor.h"

#include "CDictionary.h"
#include "CString.h"

#include <cmath>
#include <iterator>
#include <vector>

// Alpha belongs to neither triple. Whoever changes red, green or blue must call updateHSV()
// afterwards, and whoever changes hue, saturation or value must call updateRGB(), or the getters
// report two different colours.
struct CColorInternals {
    Float32 mRed, mGreen, mBlue;
    Float32 mHue, mSaturation, mValue;
    Float32 mAlpha;

    void updateHSV();
    void updateRGB();
};

namespace {

// Serves as the starting value for new blocks and as what getInternals() returns when there is no
// block.
constexpr CColorInternals kClear = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};

// The keys of the components in a colour dictionary, in component order.
const CString* sGetComponentKeys()
{
    // Index i here must name the member at index i of kComponents, because the loops over that
    // table use the same index for both. Being local, the strings are built on first use rather
    // than during static initialisation.
    static const CString sKeys[] = {CString("r"), CString("g"), CString("b"), CString("h"), CString("s"),
                                    CString("v"), CString("a")};

    return sKeys;
}

// Equality compares exactly the members listed here, and the dictionary and description cover the
// same ones. A new component needs an entry both here and in sGetComponentKeys().
Float32 CColorInternals::* const kComponents[] = {&CColorInternals::mRed, &CColorInternals::mGreen,
        &CColorInternals::mBlue, &CColorInternals::mHue, &CColorInternals::mSaturation, &CColorInternals::mValue,
        &CColorInternals::mAlpha};

// Holds only a literal and bytes so that the table can be constexpr; sGetNamedColors() turns the
// rows into CColor objects.
struct SNamedColor {
    const char* mName;
    UInt8 mRed, mGreen, mBlue;
};

// The CSS colour keywords, alphabetical but for "grey" next to "gray".
constexpr SNamedColor kNamedColors[] = {
        {"aliceblue", 240, 248, 255}, {"antiquewhite", 250, 235, 215}, {"aqua", 0, 255, 255},
        {"aquamarine", 127, 255, 212}, {"azure", 240, 255, 255}, {"beige", 245, 245, 220},
        {"bisque", 255, 228, 196}, {"black", 0, 0, 0}, {"blanchedalmond", 255, 235, 205}, {"blue", 0, 0, 255},
        {"blueviolet", 138, 43, 226}, {"brown", 165, 42, 42}, {"burlywood", 222, 184, 135},
        {"cadetblue", 95, 158, 160}, {"chartreuse", 127, 255, 0}, {"chocolate", 210, 105, 30},
        {"coral", 255, 127, 80}, {"cornflowerblue", 100, 149, 237}, {"cornsilk", 255, 248, 220},
        {"crimson", 220, 20, 60}, {"cyan", 0, 255, 255}, {"darkblue", 0, 0, 139}, {"darkcyan", 0, 139, 139},
        {"darkgoldenrod", 184, 134, 11}, {"darkgray", 169, 169, 169}, {"darkgreen", 0, 100, 0},
        {"darkgrey", 169, 169, 169}, {"darkkhaki", 189, 183, 107}, {"darkmagenta", 139, 0, 139},
        {"darkolivegreen", 85, 107, 47}, {"darkorange", 255, 140, 0}, {"darkorchid", 153, 50, 204},
        {"darkred", 139, 0, 0}, {"darksalmon", 233, 150, 122}, {"darkseagreen", 143, 188, 143},
        {"darkslateblue", 72, 61, 139}, {"darkslategray", 47, 79, 79}, {"darkslategrey", 47, 79, 79},
        {"darkturquoise", 0, 206, 209}, {"darkviolet", 148, 0, 211}, {"deeppink", 255, 20, 147},
        {"deepskyblue", 0, 191, 255}, {"dimgray", 105, 105, 105}, {"dimgrey", 105, 105, 105},
        {"dodgerblue", 30, 144, 255}, {"firebrick", 178, 34, 34}, {"floralwhite", 255, 250, 240},
        {"forestgreen", 34, 139, 34}, {"fuchsia", 255, 0, 255}, {"gainsboro", 220, 220, 220},
        {"ghostwhite", 248, 248, 255}, {"gold", 255, 215, 0}, {"goldenrod", 218, 165, 32},
        {"gray", 128, 128, 128}, {"grey", 128, 128, 128}, {"green", 0, 128, 0}, {"greenyellow", 173, 255, 47},
        {"honeydew", 240, 255, 240}, {"hotpink", 255, 105, 180}, {"indianred", 205, 92, 92},
        {"indigo", 75, 0, 130}, {"ivory", 255, 255, 240}, {"khaki", 240, 230, 140}, {"lavender", 230, 230, 250},
        {"lavenderblush", 255, 240, 245}, {"lawngreen", 124, 252, 0}, {"lemonchiffon", 255, 250, 205},
        {"lightblue", 173, 216, 230}, {"lightcoral", 240, 128, 128}, {"lightcyan", 224, 255, 255},
        {"lightgoldenrodyellow", 250, 250, 210}, {"lightgray", 211, 211, 211}, {"lightgreen", 144, 238, 144},
        {"lightgrey", 211, 211, 211}, {"lightpink", 255, 182, 193}, {"lightsalmon", 255, 160, 122},
        {"lightseagreen", 32, 178, 170}, {"lightskyblue", 135, 206, 250}, {"lightslategray", 119, 136, 153},
        {"lightslategrey", 119, 136, 153}, {"lightsteelblue", 176, 196, 222}, {"lightyellow", 255, 255, 224},
        {"lime", 0, 255, 0}, {"limegreen", 50, 205, 50}, {"linen", 250, 240, 230}, {"magenta", 255, 0, 255},
        {"maroon", 128, 0, 0}, {"mediumaquamarine", 102, 205, 170}, {"mediumblue", 0, 0, 205},
        {"mediumorchid", 186, 85, 211}, {"mediumpurple", 147, 112, 219}, {"mediumseagreen", 60, 179, 113},
        {"mediumslateblue", 123, 104, 238}, {"mediumspringgreen", 0, 250, 154},
        {"mediumturquoise", 72, 209, 204}, {"mediumvioletred", 199, 21, 133}, {"midnightblue", 25, 25, 112},
        {"mintcream", 245, 255, 250}, {"mistyrose", 255, 228, 225}, {"moccasin", 255, 228, 181},
        {"navajowhite", 255, 222, 173}, {"navy", 0, 0, 128}, {"oldlace", 253, 245, 230}, {"olive", 128, 128, 0},
        {"olivedrab", 107, 142, 35}, {"orange", 255, 165, 0}, {"orangered", 255, 69, 0},
        {"orchid", 218, 112, 214}, {"palegoldenrod", 238, 232, 170}, {"palegreen", 152, 251, 152},
        {"paleturquoise", 175, 238, 238}, {"palevioletred", 219, 112, 147}, {"papayawhip", 255, 239, 213},
        {"peachpuff", 255, 218, 185}, {"peru", 205, 133, 63}, {"pink", 255, 192, 203}, {"plum", 221, 160, 221},
        {"powderblue", 176, 224, 230}, {"purple", 128, 0, 128}, {"red", 255, 0, 0},
        {"rosybrown", 188, 143, 143}, {"royalblue", 65, 105, 225}, {"saddlebrown", 139, 69, 19},
        {"salmon", 250, 128, 114}, {"sandybrown", 244, 164, 96}, {"seagreen", 46, 139, 87},
        {"seashell", 255, 245, 238}, {"sienna", 160, 82, 45}, {"silver", 192, 192, 192},
        {"skyblue", 135, 206, 235}, {"slateblue", 106, 90, 205}, {"slategray", 112, 128, 144},
        {"slategrey", 112, 128, 144}, {"snow", 255, 250, 250}, {"springgreen", 0, 255, 127},
        {"steelblue", 70, 130, 180}, {"tan", 210, 180, 140}, {"teal", 0, 128, 128}, {"thistle", 216, 191, 216},
        {"tomato", 255, 99, 71}, {"turquoise", 64, 224, 208}, {"violet", 238, 130, 238},
        {"wheat", 245, 222, 179}, {"white", 255, 255, 255}, {"whitesmoke", 245, 245, 245},
        {"yellow", 255, 255, 0}, {"yellowgreen", 154, 205, 50},
};
// Stops the build when a row is lost or added by accident; a deliberate change to the table must
// change this number too.
static_assert(std::size(kNamedColors) == 147);

// The colour is not owned: it points to mClear or into the static vector in sGetNamedColors().
struct SNamedColorEntry {
    CString mName;
    const CColor* mColor;
};

// "clear" first, then the keywords, made on first use.
const std::vector<SNamedColorEntry>& sGetNamedColors()
{
    static const std::vector<SNamedColorEntry> sEntries = [] {
        // Static because the entries keep pointers to its elements, which must outlive this
        // lambda. The vector is filled completely before any address is taken and is const
        // afterwards, so no reallocation can move the colours.
        static const std::vector<CColor> sColors = [] {
            std::vector<CColor> colors;
            for (const SNamedColor& named : kNamedColors)
                colors.emplace_back(CColor::kKindRGB, named.mRed, named.mGreen, named.mBlue, (UInt8) 255);
            return colors;
        }();
        std::vector<SNamedColorEntry> entries{{CString("clear"), &CColor::mClear}};
        // Colours were added in table order, so index i finds both the name and its colour.
        for (size_t i = 0; i < sColors.size(); i++)
            entries.push_back({CString(kNamedColors[i].mName), &sColors[i]});
        return entries;
    }();

    return sEntries;
}

// The unsigned hexadecimal number at the start of the text, up to the first other character; its low byte.
UInt8 sReadHexadecimal(const CString& text)
{
    // Stays 0 when the text is empty or starts with another character, so unreadable digits count
    // as 0 instead of reporting an error.
    UInt32 number = 0;
    for (UInt32 i = 0; i < text.getLength(); i++) {
        UInt32 character = text.getCharacterAtIndex(i);
        UInt32 digit;
        if ((character >= '0') && (character <= '9'))
            digit = character - '0';
        else if ((character >= 'a') && (character <= 'f'))
            digit = character - 'a' + 10;
        else if ((character >= 'A') && (character <= 'F'))
            digit = character - 'A' + 10;
        else
            break;
        // Each digit moves the earlier ones up four bits: "3F" gives 3, then 3 * 16 + 15 = 63.
        number = (number << 4) | digit;
    }

    return (UInt8) number;
}

} // namespace

// Finds the hue from which channel is largest and how the other two differ. For red 1, green 0.5,
// blue 0 the delta is 1, so saturation is 1, value is 1 and hue is 0.5 * 60 = 30 degrees.
void CColorInternals::updateHSV()
{
    Float32 maximum = std::fmax(mRed, std::fmax(mGreen, mBlue));
    Float32 minimum = std::fmin(mRed, std::fmin(mGreen, mBlue));
    mValue = maximum;
    // Greys have no hue, and delta would be 0 as a divisor below. Black ends here too, which keeps
    // its maximum of 0 out of the saturation division.
    if (maximum == minimum) {
        mHue = 0.0f;
        mSaturation = 0.0f;
        return;
    }

    Float32 delta = maximum - minimum;
    mSaturation = delta / maximum;
    // Exact comparison works because fmax returns one of its arguments unchanged. On a tie either
    // branch gives the same hue: yellow (1, 1, 0) yields 1 from the red branch and -1 + 2 = 1 from
    // the green one.
    if (mRed == maximum)
        mHue = (mGreen - mBlue) / delta;
    else if (mGreen == maximum)
        mHue = (mBlue - mRed) / delta + 2.0f;
    else
        mHue = (mRed - mGreen) / delta + 4.0f;
    mHue *= 60.0f;
    // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -30, which
    // becomes 330.
    if (mHue < 0.0f)
        mHue += 360.0f;
}

// Splits the hue circle into six sectors of 60 degrees and blends within one. Hue 30 with
// saturation and value 1 gives sector 0 and f = 0.5, so p = 0, t = 0.5 and the result is (1, 0.5,
// 0), the reverse of the example at updateHSV().
void CColorInternals::updateRGB()
{
    // Without saturation the hue has no effect on the result. The stored hue is left as it is.
    if (mSaturation == 0.0f) {
        mRed = mGreen = mBlue = mValue;
        return;
    }

    Float32 h = mHue / 60.0f;
    // 360 degrees is the same hue as 0. Without this, full red would reach the last branch with f
    // = 0, where q equals v, and come out as magenta.
    if (h == 6.0f)
        h = 0.0f;
    Float32 i = std::floor(h);
    Float32 f = h - i;
    // Within a sector one channel stays at p, the lowest level, and one at v, the highest; the
    // third falls along q or rises along t as f grows.
    Float32 p = mValue * (1.0f - mSaturation);
    Float32 q = mValue * (1.0f - mSaturation * f);
    Float32 t = mValue * (1.0f - mSaturation * (1.0f - f));
    Float32 v = mValue;
    struct { Float32 r, g, b; } rgb;
    if (i == 0.0f)
        rgb = {v, t, p};
    else if (i == 1.0f)
        rgb = {q, v, p};
    else if (i == 2.0f)
        rgb = {p, v, t};
    else if (i == 3.0f)
        rgb = {p, q, v};
    else if (i == 4.0f)
        rgb = {t, p, v};
    else
        rgb = {v, p, q};
    mRed = rgb.r;
    mGreen = rgb.g;
    mBlue = rgb.b;
}

constinit const CColor CColor::mClear(SClear{});

// The saturation of 1 matters to equality: black built from RGB gets saturation 0 from
// updateHSV(), so it does not compare equal to this colour.
CColor::CColor() : mInternals(new CColorInternals{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f})
{
}

// The triple passed in is stored untouched and only the other one is computed, so a hue of 360
// reads back as 360.
CColor::CColor(UInt32 kind, Float32 c1, Float32 c2, Float32 c3, Float32 alpha) :
        mInternals(new CColorInternals(kClear))
{
    mInternals->mAlpha = alpha;
    if (kind == kKindRGB) {
        mInternals->mRed = c1;
        mInternals->mGreen = c2;
        mInternals->mBlue = c3;
        mInternals->updateHSV();
    } else {
        mInternals->mHue = c1;
        mInternals->mSaturation = c2;
        mInternals->mValue = c3;
        mInternals->updateRGB();
    }
}

// Scales the bytes and delegates to the Float32 constructor. A hue byte of 255 becomes exactly
// 360, the case updateRGB() folds back to 0.
CColor::CColor(UInt32 kind, UInt8 c1, UInt8 c2, UInt8 c3, UInt8 alpha) :
        CColor(kind, (kind == kKindRGB) ? c1 / 255.0f : c1 * 360.0f / 255.0f, c2 / 255.0f, c3 / 255.0f,
                alpha / 255.0f)
{
}

// A dictionary with only "r", "g" and "b" leaves hue, saturation, value and alpha at 0, so callers
// should supply all seven.
CColor::CColor(const CDictionary& dictionary) : mInternals(new CColorInternals(kClear))
{
    const CString* keys = sGetComponentKeys();
    for (size_t i = 0; i < std::size(kComponents); i++)
        mInternals->*kComponents[i] = dictionary.getFloat32(keys[i], 0.0f);
}

CColor::CColor(const CString& text) : mInternals(new CColorInternals(kClear))
{
    CString digits = text.hasPrefix(CString("#")) ? text.getSubString(1) : text;
    UInt32 count = digits.getLength();
    // In the order the digits appear in the text, with alpha last.
    Float32 CColorInternals::* const rgba[] = {&CColorInternals::mRed, &CColorInternals::mGreen,
            &CColorInternals::mBlue, &CColorInternals::mAlpha};
    if (count == 3) {
        // Multiplying by 17 repeats the digit as a pair: "8" becomes 136, which is hexadecimal 88,
        // and "F" becomes 255.
        for (UInt32 i = 0; i < 3; i++)
            mInternals->*rgba[i] = 17.0f * sReadHexadecimal(digits.getSubString(i, 1)) / 255.0f;
        mInternals->mAlpha = 1.0f;
    } else {
        // Six digits give an opaque colour; any other count four pairs, those beyond the end empty.
        UInt32 pairCount = (count == 6) ? 3 : 4;
        for (UInt32 i = 0; i < pairCount; i++)
            mInternals->*rgba[i] = sReadHexadecimal(digits.getSubString(2 * i, 2)) / 255.0f;
        // The block started from kClear with alpha 0, so opacity has to be set explicitly.
        if (count == 6)
            mInternals->mAlpha = 1.0f;
    }
    mInternals->updateHSV();
}

// Reads through getInternals() so that a copy of mClear works and gets a writable block of its
// own.
CColor::CColor(const CColor& other) : CEquatable(other), mInternals(new CColorInternals(other.getInternals()))
{
}

CColor::~CColor()
{
    delete mInternals;
}

// Overwrites the numbers in the existing block, so no allocation takes place and self-assignment
// is harmless. The target must have a block; mClear has none, but it is const.
CColor& CColor::operator=(const CColor& other)
{
    *mInternals = other.getInternals();

    return *this;
}

Float32 CColor::getRed() const
{
    return getInternals().mRed;
}

Float32 CColor::getGreen() const
{
    return getInternals().mGreen;
}

Float32 CColor::getBlue() const
{
    return getInternals().mBlue;
}

Float32 CColor::getHue() const
{
    return getInternals().mHue;
}

Float32 CColor::getSaturation() const
{
    return getInternals().mSaturation;
}

Float32 CColor::getValue() const
{
    return getInternals().mValue;
}

Float32 CColor::getAlpha() const
{
    return getInternals().mAlpha;
}

CDictionary CColor::getDictionary() const
{
    CDictionary dictionary;
    const CString* keys = sGetComponentKeys();
    for (size_t i = 0; i < std::size(kComponents); i++)
        dictionary.set(keys[i], getInternals().*kComponents[i]);

    return dictionary;
}

CString CColor::getDescription() const
{
    CString description;
    const CString* keys = sGetComponentKeys();
    for (size_t i = 0; i < std::size(kComponents); i++)
        description += ((i > 0) ? CString(", ") : CString::mEmpty) + keys[i] + CString(": ") +
                CString(getInternals().*kComponents[i], 5, 3);

    return description;
}

bool CColor::operator==(const CEquatable& other) const
{
    // The pointer form of the cast yields null for another type, which makes the result unequal
    // instead of throwing.
    const CColor* color = dynamic_cast<const CColor*>(&other);

    // The right side is a CColor here, so this selects the overload below and does not call itself
    // again.
    return (color != nullptr) && (*this == *color);
}

// Exact comparison without tolerance, covering both triples. Two colours with equal RGB still
// differ when their stored hue or saturation does.
bool CColor::operator==(const CColor& other) const
{
    for (Float32 CColorInternals::* component : kComponents)
        if (getInternals().*component != other.getInternals().*component)
            return false;

    return true;
}

// HSV is derived anew from the sums by the constructor. Sums may pass 1: two opaque colours give
// an alpha of 2.
CColor CColor::operator+(const CColor& other) const
{
    const CColorInternals& a = getInternals();
    const CColorInternals& b = other.getInternals();

    return CColor(kKindRGB, a.mRed + b.mRed, a.mGreen + b.mGreen, a.mBlue + b.mBlue, a.mAlpha + b.mAlpha);
}

CColor CColor::operator*(const SColorTransformRGBA& transform) const
{
    // The copy owns a block even when this colour is mClear, so the in-place operator can write to
    // it.
    return CColor(*this) *= transform;
}

CColor CColor::operator*(const SColorTransformHSVA& transform) const
{
    return CColor(*this) *= transform;
}

// For example, red 0.5 with multiplier 0.5 and addend 0.25 stays 0.5. HSV is refreshed once, after
// all three channels have changed.
CColor& CColor::operator*=(const SColorTransformRGBA& transform)
{
    mInternals->mRed = mInternals->mRed * transform.mRedMultiplier + transform.mRedAddend;
    mInternals->mGreen = mInternals->mGreen * transform.mGreenMultiplier + transform.mGreenAddend;
    mInternals->mBlue = mInternals->mBlue * transform.mBlueMultiplier + transform.mBlueAddend;
    mInternals->mAlpha = mInternals->mAlpha * transform.mAlphaMultiplier + transform.mAlphaAddend;
    mInternals->updateHSV();

    return *this;
}

// The hue addend is in degrees: hue 100 with multiplier 1 and addend 60 becomes 160. RGB is then
// rebuilt from the new triple, replacing its old values.
CColor& CColor::operator*=(const SColorTransformHSVA& transform)
{
    mInternals->mHue = mInternals->mHue * transform.mHueMultiplier + transform.mHueAddend;
    mInternals->mSaturation = mInternals->mSaturation * transform.mSaturationMultiplier + transform.mSaturationAddend;
    mInternals->mValue = mInternals->mValue * transform.mValueMultiplier + transform.mValueAddend;
    mInternals->mAlpha = mInternals->mAlpha * transform.mAlphaMultiplier + transform.mAlphaAddend;
    mInternals->updateRGB();

    return *this;
}

// Searches the list linearly after lowering the name once, as the table's names are all lower
// case. The result points to a shared static colour, which the caller must not delete.
const CColor* CColor::getNamedColor(const CString& name)
{
    CString lowercased = name.lowercased();
    for (const SNamedColorEntry& entry : sGetNamedColors())
        if (lowercased.equals(entry.mName, CString::kCompareDefault))
            return entry.mColor;

    return nullptr;
}

// Every read that may involve mClear has to come through here, since dereferencing its null
// pointer directly would crash.
const CColorInternals& CColor::getInternals() const
{
    return (mInternals != nullptr) ? *mInternals : kClear;
}
