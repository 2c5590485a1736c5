/*
 * Pins down the arithmetic of a colour that stores red, green, blue, hue, saturation, value and
 * alpha side by side. A colour made from RGB gets its HSV computed, and the other way round, while
 * one read from a dictionary keeps whatever was stored. Most tests hand a colour and a full set of
 * expected components to one helper, so both halves are checked together. Equality covers the
 * stored HSV too, which is why colours that look alike can differ.
 */
#include "CColor.h"

#include "CDictionary.h"
#include "CString.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The order matters, as the tests fill this with plain braces: RGB, then HSV, then alpha. Hue is
// in degrees; the other components are nominally 0 to 1 but may lie outside.
struct SComponents {
    Float32 mRed, mGreen, mBlue, mHue, mSaturation, mValue, mAlpha;
};

void sExpectComponents(const CColor& color, const SComponents& expected)
{
    EXPECT_NEAR(color.getRed(), expected.mRed, 1e-6);
    EXPECT_NEAR(color.getGreen(), expected.mGreen, 1e-6);
    EXPECT_NEAR(color.getBlue(), expected.mBlue, 1e-6);
    // Hue gets a wider tolerance because it runs into the hundreds: neighbouring Float32 values
    // near 360 are about 0.00003 apart, so 1e-6 could not be met by a rounded result.
    EXPECT_NEAR(color.getHue(), expected.mHue, 1e-4);
    EXPECT_NEAR(color.getSaturation(), expected.mSaturation, 1e-6);
    EXPECT_NEAR(color.getValue(), expected.mValue, 1e-6);
    EXPECT_NEAR(color.getAlpha(), expected.mAlpha, 1e-6);
}

// Copies the text into a std::string, so that the test macros compare and print characters instead
// of pointers.
std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

} // namespace

TEST(CColorTests, StartsOpaqueBlackWithFullSaturation)
{
    CColor color;
    sExpectComponents(color, {0, 0, 0, 0, 1, 0, 1});
    // Black made from RGB has saturation 0, so the two differ.
    EXPECT_FALSE(color == CColor(CColor::kKindRGB, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(color == CColor());
}

// For example 0.5, 0.25, 0 has the maximum 0.5 and the spread 0.5, so the hue is 60 * (0.25 - 0) /
// 0.5 = 30, the saturation 0.5 / 0.5 = 1 and the value 0.5. Greys have no spread and get hue 0 and
// saturation 0.
TEST(CColorTests, ComputesHSVFromRGB)
{
    struct SCase {
        Float32 mRed, mGreen, mBlue;
        Float32 mHue, mSaturation, mValue;
    } cases[] = {
            {1, 0, 0, 0, 1, 1}, {0, 1, 0, 120, 1, 1}, {0, 0, 1, 240, 1, 1},
            {1, 1, 0, 60, 1, 1},        // red and green tie: red counts
            {0, 1, 1, 180, 1, 1},       // green and blue tie: green counts
            {1, 0, 1, 300, 1, 1},       // a negative hue turns by 360
            {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0}, {0.5f, 0.25f, 0, 30, 1, 0.5f},
            {1, 0.5f, 0.5f, 0, 0.5f, 1},
            {2, 0, 0, 0, 1, 2},         // nothing clamps
    };
    for (const SCase& testCase : cases) {
        // A failure is reported at a line of the shared helper, so the trace is what tells which
        // case it was.
        SCOPED_TRACE(testing::Message() << testCase.mRed << ", " << testCase.mGreen << ", " << testCase.mBlue);
        sExpectComponents(CColor(CColor::kKindRGB, testCase.mRed, testCase.mGreen, testCase.mBlue, 0.5f),
                {testCase.mRed, testCase.mGreen, testCase.mBlue, testCase.mHue, testCase.mSaturation,
                 testCase.mValue, 0.5f});
    }
}

// For example hue 30 lies halfway through the first sector of 60 degrees: with saturation 1 and
// value 0.5, red is 0.5, green 0.5 * 0.5 = 0.25 and blue 0. The hue is kept as given, so 360 stays
// 360 and a grey keeps its 77 although it does not affect the RGB.
TEST(CColorTests, ComputesRGBFromHSV)
{
    struct SCase {
        Float32 mHue, mSaturation, mValue;
        Float32 mRed, mGreen, mBlue;
    } cases[] = {
            {0, 1, 1, 1, 0, 0}, {120, 1, 1, 0, 1, 0}, {240, 1, 1, 0, 0, 1},
            {360, 1, 1, 1, 0, 0},       // the same as hue 0
            {60, 1, 1, 1, 1, 0}, {180, 0.5f, 1, 0.5f, 1, 1}, {300, 1, 1, 1, 0, 1}, {30, 1, 0.5f, 0.5f, 0.25f, 0},
            {77, 0, 0.3f, 0.3f, 0.3f, 0.3f}, {300, 0, 0.7f, 0.7f, 0.7f, 0.7f},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.mHue << ", " << testCase.mSaturation << ", " << testCase.mValue);
        sExpectComponents(CColor(CColor::kKindHSV, testCase.mHue, testCase.mSaturation, testCase.mValue, 1.0f),
                {testCase.mRed, testCase.mGreen, testCase.mBlue, testCase.mHue, testCase.mSaturation,
                 testCase.mValue, 1.0f});
    }
}

TEST(CColorTests, MakesColoursFromBytes)
{
    // The casts select the constructor that takes bytes, which divides by 255: 51 becomes 0.2 and
    // 102 becomes 0.4. The hue is 60 * (0 - 0.2) / 1 = -12, turned by 360 to 348.
    sExpectComponents(CColor(CColor::kKindRGB, (UInt8) 255, (UInt8) 0, (UInt8) 51, (UInt8) 102),
            {1, 0, 0.2f, 348, 1, 1, 0.4f});
    // A hue byte spans the circle: 85 is 120 degrees.
    sExpectComponents(CColor(CColor::kKindHSV, (UInt8) 85, (UInt8) 255, (UInt8) 255, (UInt8) 255),
            {0, 1, 0, 120, 1, 1, 1});
}

// Three characters after the optional # are one digit per component, each doubled, so 1 becomes
// 0x11 = 17. Other lengths are read in pairs. Alpha is 1 for exactly three or six characters;
// otherwise it comes from the fourth pair, and an empty pair reads as 0.
TEST(CColorTests, ReadsHexadecimalText)
{
    const Float32 x12 = 0x12 / 255.0f, x34 = 0x34 / 255.0f, x56 = 0x56 / 255.0f, x80 = 128 / 255.0f;
    struct SCase {
        const char* mText;
        Float32 mRed, mGreen, mBlue, mAlpha;
    } cases[] = {
            {"#FFF", 1, 1, 1, 1}, {"FFFFFF", 1, 1, 1, 1}, {"#fff", 1, 1, 1, 1}, {"#80808080", x80, x80, x80, x80},
            {"#12345", x12, x34, 5 / 255.0f, 0},        // the third pair is short, the fourth empty
            {"#123456", x12, x34, x56, 1}, {"12345678", x12, x34, x56, 0x78 / 255.0f},
            {"#1g2", 17 / 255.0f, 0, 34 / 255.0f, 1},   // reading stops at the first other character
            {"#12zz56", x12, 0, x56, 1}, {"#1z3456", 1 / 255.0f, x34, x56, 1},
            {"#1", 1 / 255.0f, 0, 0, 0}, {"", 0, 0, 0, 0}, {"#", 0, 0, 0, 0},
            {"aBcDeF", 0xAB / 255.0f, 0xCD / 255.0f, 0xEF / 255.0f, 1},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        CColor color{CString(testCase.mText)};
        // The table lists RGBA alone; the expected HSV comes from the RGB constructor, which has
        // its own test above.
        CColor expected(CColor::kKindRGB, testCase.mRed, testCase.mGreen, testCase.mBlue, testCase.mAlpha);
        sExpectComponents(color, {expected.getRed(), expected.getGreen(), expected.getBlue(), expected.getHue(),
                                  expected.getSaturation(), expected.getValue(), expected.getAlpha()});
    }
}

TEST(CColorTests, GoesToAndFromDictionaries)
{
    CColor color(CColor::kKindRGB, 0.25f, 0.5f, 0.75f, 0.5f);
    CDictionary dictionary = color.getDictionary();
    EXPECT_EQ(dictionary.getKeyCount(), 7U);
    EXPECT_EQ(dictionary.getValue(CString("g")).mType, SDictionaryValue::kFloat32);
    EXPECT_EQ(dictionary.getFloat32(CString("h"), 0.0f), color.getHue());
    // Exact equality is possible because the components are stored as Float32 and read back
    // without recomputing.
    EXPECT_TRUE(CColor(dictionary) == color);

    // Without "a" the colour is transparent; components that disagree are kept as stored.
    CDictionary partial;
    partial.set(CString("r"), 1.0f);
    partial.set(CString("h"), 200.0f);
    // An integer is stored on purpose: reading the component as a float must convert it, giving 1.
    partial.set(CString("v"), (SInt32) 1);
    sExpectComponents(CColor(partial), {1, 0, 0, 200, 0, 1, 0});
    // An empty dictionary gives all zeros, unlike the default constructor, which sets saturation
    // and alpha to 1.
    sExpectComponents(CColor(CDictionary()), {0, 0, 0, 0, 0, 0, 0});
}

TEST(CColorTests, DescribesItsComponents)
{
    EXPECT_EQ(sUTF8(CColor(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f).getDescription()),
            "r: 1.000, g: 0.000, b: 0.000, h: 0.000, s: 1.000, v: 1.000, a: 1.000");
    EXPECT_EQ(sUTF8(CColor(CColor::kKindHSV, 300.0f, 0.5f, 0.25f, 0.125f).getDescription()),
            "r: 0.250, g: 0.125, b: 0.250, h: 300.000, s: 0.500, v: 0.250, a: 0.125");
}

TEST(CColorTests, CopiesAndCompares)
{
    CColor first(CColor::kKindRGB, 0.1f, 0.2f, 0.3f, 0.4f);
    CColor second(first);
    CColor third;
    third = first;
    EXPECT_TRUE(second == first);
    EXPECT_TRUE(third == first);
    // The transform lists four factors and then four offsets, so this adds 0.1 to red. The copies
    // taken before must not follow the change.
    third *= SColorTransformRGBA{1, 1, 1, 1, 0.1f, 0, 0, 0};
    EXPECT_FALSE(third == first);
    EXPECT_TRUE(second == first);
    EXPECT_TRUE(first == static_cast<const CEquatable&>(second));
    // Comparing through the base class with an object of another type must answer false.
    EXPECT_FALSE(first == static_cast<const CEquatable&>(CString("first")));

    CColor clear(CColor::mClear);
    // Changing a copy must leave the shared constant alone, which the last check confirms.
    clear *= SColorTransformRGBA{1, 1, 1, 1, 0, 0, 0, 1};
    sExpectComponents(clear, {0, 0, 0, 0, 0, 0, 1});
    sExpectComponents(CColor::mClear, {0, 0, 0, 0, 0, 0, 0});
}

TEST(CColorTests, AddsAndTransformsWithoutClamping)
{
    CColor sum = CColor(CColor::kKindRGB, 0.6f, 0.0f, 0.2f, 1.0f) + CColor(CColor::kKindRGB, 0.6f, 0.5f, 0.0f, 1.0f);
    // The sum is 1.2, 0.5, 0.2, so the hue is 60 * (0.5 - 0.2) / (1.2 - 0.2) = 18, the saturation
    // 1.0 / 1.2, and alpha adds up to 2.
    sExpectComponents(sum, {1.2f, 0.5f, 0.2f, 18, 1.0f / 1.2f, 1.2f, 2});

    CColor grey(CColor::kKindRGB, 0.5f, 0.5f, 0.5f, 1.0f);
    // Each component is multiplied first and then offset: red 0.5 * 2 + 0.5 = 1.5, blue 0.5 - 1 =
    // -0.5. The spread of 2 over the maximum 1.5 gives a saturation of 4/3.
    sExpectComponents(grey * SColorTransformRGBA{2, 1, 1, 3, 0.5f, 0, -1, 0},
            {1.5f, 0.5f, -0.5f, 30, 4.0f / 3, 1.5f, 3});

    // The hue is not brought back into 0 to 360: the transform's result stands.
    CColor red(CColor::kKindRGB, 1.0f, 0.0f, 0.0f, 1.0f);
    CColor turned = red * SColorTransformHSVA{1, 1, 1, 1, 400, 0, 0, -0.5f};
    EXPECT_EQ(turned.getHue(), 400.0f);
    // The RGB is not that of hue 40: 400 / 60 is about 6.667, and the fraction 0.667 leaves blue
    // at 0.333 with green at 0.
    sExpectComponents(turned, {1, 0, 1.0f - (400.0f / 60 - 6), 400, 1, 1, 0.5f});

    CColor inPlace = red;
    EXPECT_EQ(&(inPlace *= SColorTransformHSVA{1, 1, 0.5f, 1, 120, 0, 0, 0}), &inPlace);
    sExpectComponents(inPlace, {0, 0.5f, 0, 120, 1, 0.5f, 1});
}

TEST(CColorTests, LooksUpTheNamedColours)
{
    // Qt's table of the same keywords is the witness; it also knows "transparent", which we call "clear".
    size_t count = 0;
    for (const QString& name : QColor::colorNames()) {
        if (name == QLatin1String("transparent"))
            continue;
        SCOPED_TRACE(name.toStdString());
        const CColor* color = CColor::getNamedColor(CString(name.toUtf8().constData()));
        ASSERT_NE(color, nullptr);
        // Qt writes the colour as # and six digits; mid(1) drops the #.
        std::string hex = QColor(name).name().mid(1).toStdString();
        EXPECT_TRUE(*color == CColor(CString(hex.c_str())));
        count++;
    }
    // Guards the loop itself: 147 names must have been looked up, so a short or empty list from Qt
    // cannot pass unnoticed.
    EXPECT_EQ(count + 1, 148U);

    const CColor* aliceBlue = CColor::getNamedColor(CString("AliceBlue"));
    // Lookup ignores case and returns a pointer to the same entry both times, hence the comparison
    // of addresses.
    EXPECT_EQ(aliceBlue, CColor::getNamedColor(CString("aliceblue")));
    ASSERT_NE(aliceBlue, nullptr);
    EXPECT_EQ(sUTF8(aliceBlue->getDescription()),
            "r: 0.941, g: 0.973, b: 1.000, h: 208.000, s: 0.059, v: 1.000, a: 1.000");
    EXPECT_EQ(CColor::getNamedColor(CString("clear")), &CColor::mClear);
    EXPECT_EQ(CColor::getNamedColor(CString("CLEAR")), &CColor::mClear);
    EXPECT_TRUE(*CColor::getNamedColor(CString("gray")) == *CColor::getNamedColor(CString("grey")));
    // The two spellings are separate entries of equal colour, so callers cannot use the address to
    // tell whether two names mean the same colour.
    EXPECT_NE(CColor::getNamedColor(CString("gray")), CColor::getNamedColor(CString("grey")));
    for (const char* unknown : {"transparent", "", "rebeccapurple", "alice blue", "red "})
        EXPECT_EQ(CColor::getNamedColor(CString(unknown)), nullptr) << unknown;
}
