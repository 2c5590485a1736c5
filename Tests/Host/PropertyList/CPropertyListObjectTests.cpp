/*
 * These tests cover the leaf values of a property list: how numbers keep their type, convert and
 * compare, and how booleans, data, strings and dates decide equality. Numbers take up most of it,
 * because their comparisons cross stored types while conversions may lose range or precision.
 * Ownership is checked through reference counts and addresses.
 */
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PropertyListTestSupport;

namespace {

using SNumber = TOwned<const CPropertyListNumber>;

} // namespace

TEST(CPropertyListObjectTests, NumbersRememberTheirStoredTypeAndSize)
{
    // The table holds raw pointers from the create calls. Each is handed to an owner exactly once
    // in the loop below, so an entry must not be used again or listed twice.
    struct SCase {
        const CPropertyListNumber* mNumber;
        CPropertyListNumber::ENumberType mType;
        uint32_t mByteSize;
        bool mIsFloat;
    } cases[] = {
        {CPropertyListNumber::createSInt8(-1), CPropertyListNumber::kNumberTypeSInt8, 1, false},
        {CPropertyListNumber::createSInt16(300), CPropertyListNumber::kNumberTypeSInt16, 2, false},
        {CPropertyListNumber::createSInt32(70000), CPropertyListNumber::kNumberTypeSInt32, 4, false},
        {CPropertyListNumber::createSInt64(-5), CPropertyListNumber::kNumberTypeSInt64, 8, false},
        {CPropertyListNumber::createFloat32(1.5f), CPropertyListNumber::kNumberTypeFloat32, 4, true},
        {CPropertyListNumber::createFloat64(2.5), CPropertyListNumber::kNumberTypeFloat64, 8, true},
    };
    for (const SCase& testCase : cases) {
        SNumber number(testCase.mNumber);
        EXPECT_EQ(number->getType(), CPropertyListObject::kTypeNumber);
        EXPECT_EQ(number->getNumberType(), testCase.mType);
        EXPECT_EQ(number->getByteSize(), testCase.mByteSize);
        EXPECT_EQ(number->isFloatType(), testCase.mIsFloat);
    }
}

TEST(CPropertyListObjectTests, NumbersConvertAsOrdinaryNumericConversionsDo)
{
    // One bit pattern with two readings: all 64 bits set is -1 when signed and 2^64 - 1 when
    // unsigned.
    SNumber allBits(CPropertyListNumber::createSInt64((int64_t) 0xFFFFFFFFFFFFFFFFULL));
    EXPECT_EQ(allBits->getSInt64(), -1);
    EXPECT_EQ((uint64_t) allBits->getSInt64(), 0xFFFFFFFFFFFFFFFFULL);

    // Too large for a signed 32-bit integer but within the unsigned range. In hexadecimal it is
    // EE6B2800, whose lowest byte is zero, hence the 0 for uint8_t.
    SNumber large(CPropertyListNumber::createSInt64(4000000000));
    EXPECT_EQ((uint32_t) large->getSInt64(), 4000000000U);
    EXPECT_EQ((uint8_t) large->getSInt64(), 0);
    // Narrowing keeps the low byte: 300 - 256 = 44.
    EXPECT_EQ(SNumber(CPropertyListNumber::createSInt64(300))->getSInt8(), 44);

    SNumber single(CPropertyListNumber::createFloat32(1.5f));
    EXPECT_EQ(single->getFloat64(), 1.5);

    // Fractions are cut toward zero, NaN becomes 0 and values out of range stop at the nearest
    // limit. A plain C++ cast is undefined for NaN and for values out of range, so the conversion
    // has to handle those before casting.
    struct SCase {
        double mReal;
        int64_t mInteger;
    } reals[] = {
        {2.9, 2}, {-2.9, -2}, {std::nan(""), 0}, {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()}, {-HUGE_VAL, std::numeric_limits<int64_t>::min()},
    };
    for (const SCase& testCase : reals)
        EXPECT_EQ(SNumber(CPropertyListNumber::createFloat64(testCase.mReal))->getSInt64(), testCase.mInteger)
                << testCase.mReal;
}

TEST(CPropertyListObjectTests, NumbersCompareByValueAcrossTypes)
{
    SNumber minusOne8(CPropertyListNumber::createSInt8(-1));
    SNumber minusOne64(CPropertyListNumber::createSInt64(-1));
    SNumber two64(CPropertyListNumber::createFloat64(2.0));
    SNumber two32(CPropertyListNumber::createSInt32(2));
    SNumber one(CPropertyListNumber::createSInt32(1));
    EXPECT_TRUE(minusOne8->equals(*minusOne64));
    EXPECT_TRUE(two64->equals(*two32));
    // The result is exactly -1, 0 or 1, not just a sign, and swapping the operands flips it.
    EXPECT_EQ(one->compare(*two32), -1);
    EXPECT_EQ(two32->compare(*one), 1);
    EXPECT_EQ(two32->compare(*two64), 0);

    // Exact: 2^53 + 1 is not the double 2^53, which it would round to.
    SNumber exactInteger(CPropertyListNumber::createSInt64((1LL << 53) + 1));
    SNumber nearbyReal(CPropertyListNumber::createFloat64((double) (1LL << 53)));
    EXPECT_EQ(exactInteger->compare(*nearbyReal), 1);
    EXPECT_FALSE(exactInteger->equals(*nearbyReal));

    SNumber notANumber(CPropertyListNumber::createFloat64(std::nan("")));
    SNumber otherNaN(CPropertyListNumber::createFloat32(std::nanf("")));
    SNumber minusInfinity(CPropertyListNumber::createFloat64(-HUGE_VAL));
    // Unlike the C++ operators, these methods give NaN a fixed place: equal to another NaN, even
    // of a different width, and below minus infinity. That keeps the ordering total, so sorting
    // numbers with it stays consistent.
    EXPECT_TRUE(notANumber->equals(*otherNaN));
    EXPECT_EQ(notANumber->compare(*minusInfinity), -1);
    EXPECT_EQ(minusInfinity->compare(*notANumber), 1);
}

TEST(CPropertyListObjectTests, BooleansAreConstantsComparedByIdentity)
{
    const CPropertyListBoolean& yes = CPropertyListBoolean::getTrue();
    const CPropertyListBoolean& no = CPropertyListBoolean::getFalse();
    EXPECT_TRUE(yes.getValue());
    EXPECT_FALSE(no.getValue());
    EXPECT_EQ(&CPropertyListBoolean::get(true), &yes);
    EXPECT_TRUE(yes.equals(yes));
    EXPECT_FALSE(yes.equals(no));

    // One retain and two releases leave the count one lower, which shows that the shared constants
    // are counted like other objects.
    uint32_t count = yes.getReferenceCount();
    yes.retain();
    yes.release();
    yes.release();
    EXPECT_EQ(yes.getReferenceCount(), count - 1);
    // Makes up for the extra release, so the constant leaves this test with the count it came
    // with. Other code in the same process uses the same object.
    yes.retain();
}

TEST(CPropertyListObjectTests, EqualityByContentForEveryKind)
{
    // The zero byte in the middle needs the explicit length of 3. Data that stopped at the zero
    // would hold only "a".
    auto data1 = TOwned<const CPropertyListObject>(sNewData(std::string("a\0b", 3)));
    auto data2 = TOwned<const CPropertyListObject>(sNewData(std::string("a\0b", 3)));
    auto data3 = TOwned<const CPropertyListObject>(sNewData("ab"));
    EXPECT_TRUE(data1->equals(*data2));
    EXPECT_FALSE(data1->equals(*data3));
    EXPECT_EQ(data1->getAs<CPropertyListData>()->getSize(), 3U);

    // Strings compare their UTF-16 units exactly: no case folding, no normalisation.
    EXPECT_TRUE(sString("Name")->equals(*sString("Name")));
    EXPECT_FALSE(sString("Name")->equals(*sString("name")));
    // One composed unit against a letter plus a combining accent: they look alike but differ in
    // length.
    EXPECT_FALSE(sString("\xC3\xA9")->equals(*sString("e\xCC\x81")));

    TOwned<const CPropertyListDate> date1(CPropertyListDate::create(12.5));
    TOwned<const CPropertyListDate> date2(CPropertyListDate::create(12.5));
    EXPECT_TRUE(date1->equals(*date2));
    EXPECT_EQ(date1->getAbsoluteTime(), 12.5);

    // Different kinds never compare equal, even where the contents look alike.
    TOwned<const CPropertyListObject> one(CPropertyListNumber::createSInt32(1));
    // The number 1 and true are different kinds, so equality must look at the type before the
    // content.
    EXPECT_FALSE(one->equals(CPropertyListBoolean::getTrue()));
    EXPECT_FALSE(sString("1")->equals(*one));
    // A cast to the wrong kind gives null, so getAs doubles as a type test.
    EXPECT_EQ(one->getAs<CPropertyListString>(), nullptr);
    EXPECT_NE(one->getAs<CPropertyListNumber>(), nullptr);
}

TEST(CPropertyListObjectTests, StringsShareTheirText)
{
    TOwned<const CText> text = sText("shared");
    TOwned<const CPropertyListString> string(CPropertyListString::createWithText(*text));
    // Comparing addresses shows that the string keeps the very text it was given and makes no
    // copy.
    EXPECT_EQ(&string->getText(), text.get());
}
