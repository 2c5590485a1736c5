/*
 * Implements reference counting, equality and creation for the value kinds of a property list. The
 * base class has no virtual functions, so release() and equals() both switch on the stored type
 * tag and cast to the concrete class. Equality of containers recurses: equals() hands arrays and
 * dictionaries to file-local helpers, which call equals() again for stored objects. Numbers keep
 * their stored width but are compared by value through one wider floating type.
 */
#include "CPropertyListObject.h"

#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Host {

namespace {

// The length test comes first because memcmp reads the same number of bytes from both texts.
// Lengths are in UTF-16 units, hence the multiplication.
bool sTextsEqual(const CText& text1, const CText& text2)
{
    return (text1.getLength() == text2.getLength()) &&
            (std::memcmp(text1.getUnits(), text2.getUnits(), text1.getLength() * sizeof(char16_t)) == 0);
}

// Containers storing objects compare values by content, those storing pointers by the pointers.
bool sValuesEqual(const void* value1, const void* value2, bool storesObjects)
{
    // The pointer test also spares a walk through a subtree that both containers share.
    return (value1 == value2) ||
            (storesObjects && CPropertyListObject::fromValue(value1)->equals(*CPropertyListObject::fromValue(value2)));
}

bool sArraysEqual(const CPropertyListArray& array1, const CPropertyListArray& array2)
{
    // Storage is part of equality: two empty arrays of different storage are unequal.
    if ((array1.getCount() != array2.getCount()) || (array1.getStorage() != array2.getStorage()))
        return false;
    bool storesObjects = array1.getStorage() == CPropertyListArray::kStorageObjects;
    for (uint32_t i = 0; i < array1.getCount(); i++)
        if (!sValuesEqual(array1.getValueAtIndex(i), array2.getValueAtIndex(i), storesObjects))
            return false;

    return true;
}

bool sDictionariesEqual(const CPropertyListDictionary& dictionary1, const CPropertyListDictionary& dictionary2)
{
    if ((dictionary1.getCount() != dictionary2.getCount()) || (dictionary1.getStorage() != dictionary2.getStorage()))
        return false;
    bool storesObjects = dictionary1.getStorage() == CPropertyListDictionary::kStorageObjects;
    // Keys are unique and the counts match, so finding each key of the first in the second proves
    // the key sets equal. Order does not matter: {a: 1, b: 2} equals {b: 2, a: 1}.
    for (uint32_t i = 0; i < dictionary1.getCount(); i++) {
        const void* other = dictionary2.getValue(dictionary1.getKeyAtIndex(i));
        if ((other == nullptr) || !sValuesEqual(dictionary1.getValueAtIndex(i), other, storesObjects))
            return false;
    }

    return true;
}

// Exact for every SInt64 and double: long double holds both without rounding on this platform.
static_assert(std::numeric_limits<long double>::digits >= 64);

long double sExactValue(const CPropertyListNumber& number)
{
    // Going through double would lose large integers: 9007199254740993 (2^53 + 1) would become
    // 9007199254740992 and equal the real of that value. Here it stays one above it.
    return number.isFloatType() ? (long double) number.getFloat64() : (long double) number.getSInt64();
}

int32_t sCompare(long double value1, long double value2)
{
    // NaN has to be settled first: both comparisons below are false for it, so it would come out
    // equal to every number.
    bool isNaN1 = std::isnan(value1), isNaN2 = std::isnan(value2);
    if (isNaN1 || isNaN2)
        return (isNaN1 == isNaN2) ? 0 : (isNaN1 ? -1 : 1);

    return (value1 < value2) ? -1 : ((value1 > value2) ? 1 : 0);
}

} // namespace

// MARK: CPropertyListObject

void CPropertyListObject::release() const
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order lets the destroying thread see what other threads did before they
    // released theirs.
    if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;

    // The base destructor is protected and not virtual, so each kind must be deleted as its own
    // class; a new kind needs a case here.
    switch (mType) {
        case kTypeString:       delete static_cast<const CPropertyListString*>(this); break;
        case kTypeNumber:       delete static_cast<const CPropertyListNumber*>(this); break;
        case kTypeData:
            // create() allocates more than the size of the class, so the destructor is run by hand
            // and the raw storage given back to match.
            static_cast<const CPropertyListData*>(this)->~CPropertyListData();
            ::operator delete(const_cast<CPropertyListObject*>(this));
            break;
        case kTypeDate:         delete static_cast<const CPropertyListDate*>(this); break;
        case kTypeArray:        delete static_cast<const CPropertyListArray*>(this); break;
        case kTypeDictionary:   delete static_cast<const CPropertyListDictionary*>(this); break;
        case kTypeBoolean:      break;  // constants, never freed
    }
}

bool CPropertyListObject::equals(const CPropertyListObject& other) const
{
    // This also settles booleans: true equals true only by being the same object.
    if (this == &other)
        return true;
    // Past this test both sides are of one kind, so the getAs() calls below cannot give null. A
    // number 1 and the boolean true are unequal.
    if (mType != other.mType)
        return false;

    switch (mType) {
        case kTypeString:
            return sTextsEqual(getAs<CPropertyListString>()->getText(),
                    other.getAs<CPropertyListString>()->getText());
        case kTypeNumber:
            // Stored types may differ: SInt8 1 equals Float64 1.0.
            return getAs<CPropertyListNumber>()->compare(*other.getAs<CPropertyListNumber>()) == 0;
        case kTypeData: {
            const CPropertyListData& data1 = *getAs<CPropertyListData>();
            const CPropertyListData& data2 = *other.getAs<CPropertyListData>();
            return (data1.getSize() == data2.getSize()) &&
                    (std::memcmp(data1.getBytes(), data2.getBytes(), data1.getSize()) == 0);
        }
        case kTypeDate:
            return getAs<CPropertyListDate>()->getAbsoluteTime() == other.getAs<CPropertyListDate>()->getAbsoluteTime();
        case kTypeArray:
            return sArraysEqual(*getAs<CPropertyListArray>(), *other.getAs<CPropertyListArray>());
        case kTypeDictionary:
            return sDictionariesEqual(*getAs<CPropertyListDictionary>(), *other.getAs<CPropertyListDictionary>());
        case kTypeBoolean:
            return false;   // the two constants, and this is not other
    }

    return false;
}

void CPropertyListObject::stopUnless(bool condition, const char* operation)
{
    if (condition)
        return;

    std::printf("Property list: broken precondition in %s\n", operation);
    // abort() need not flush stdio buffers, so without this the message could be lost.
    std::fflush(stdout);
    std::abort();
}

// MARK: CPropertyListString

CPropertyListString::CPropertyListString(const CText& text) : CPropertyListObject(kTypeString), mText(&text)
{
    // Paired with the release in the destructor; the text lives at least as long as this object.
    text.retain();
}

CPropertyListString::~CPropertyListString()
{
    mText->release();
}

const CPropertyListString* CPropertyListString::createWithText(const CText& text)
{
    return new CPropertyListString(text);
}

// MARK: CPropertyListNumber

CPropertyListNumber::CPropertyListNumber(ENumberType numberType, int64_t integer, double real) :
        CPropertyListObject(kTypeNumber), mNumberType(numberType), mInteger(integer), mReal(real)
{
}

const CPropertyListNumber* CPropertyListNumber::createSInt8(int8_t value)
{
    return new CPropertyListNumber(kNumberTypeSInt8, value, 0.0);
}

const CPropertyListNumber* CPropertyListNumber::createSInt16(int16_t value)
{
    return new CPropertyListNumber(kNumberTypeSInt16, value, 0.0);
}

const CPropertyListNumber* CPropertyListNumber::createSInt32(int32_t value)
{
    return new CPropertyListNumber(kNumberTypeSInt32, value, 0.0);
}

const CPropertyListNumber* CPropertyListNumber::createSInt64(int64_t value)
{
    return new CPropertyListNumber(kNumberTypeSInt64, value, 0.0);
}

const CPropertyListNumber* CPropertyListNumber::createFloat32(float value)
{
    // The widening to double is exact and does not restore lost digits, so Float32 0.1 and Float64
    // 0.1 compare unequal.
    return new CPropertyListNumber(kNumberTypeFloat32, 0, value);
}

const CPropertyListNumber* CPropertyListNumber::createFloat64(double value)
{
    return new CPropertyListNumber(kNumberTypeFloat64, 0, value);
}

uint32_t CPropertyListNumber::getByteSize() const
{
    switch (mNumberType) {
        case kNumberTypeSInt8:      return 1;
        case kNumberTypeSInt16:     return 2;
        case kNumberTypeSInt32:     return 4;
        case kNumberTypeFloat32:    return 4;
        default:                    return 8;
    }
}

int64_t CPropertyListNumber::getSInt64() const
{
    if (!isFloatType())
        return mInteger;
    if (std::isnan(mReal))
        return 0;
    // 2^63 is exact as a double; anything from there up is out of range.
    if (mReal >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (mReal <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();

    return (int64_t) mReal;
}

double CPropertyListNumber::getFloat64() const
{
    // Integers beyond 2^53 may be rounded here, which is why compare() does not use this for
    // integers.
    return isFloatType() ? mReal : (double) mInteger;
}

int32_t CPropertyListNumber::compare(const CPropertyListNumber& other) const
{
    return sCompare(sExactValue(*this), sExactValue(other));
}

// MARK: CPropertyListBoolean

const CPropertyListBoolean& CPropertyListBoolean::getTrue()
{
    // constinit demands constant initialisation, so the object is usable from other static
    // initialisers. getValue() relies on its address differing from that of the false constant.
    static constinit const CPropertyListBoolean sTrue;
    return sTrue;
}

const CPropertyListBoolean& CPropertyListBoolean::getFalse()
{
    static constinit const CPropertyListBoolean sFalse;
    return sFalse;
}

// MARK: CPropertyListData

const CPropertyListData* CPropertyListData::create(const void* bytes, size_t size)
{
    // Object and bytes share one block: getBytes() points just past the object, so the class must
    // stay without a subclass that adds fields.
    void* storage = ::operator new(sizeof(CPropertyListData) + size);
    CPropertyListData* data = new (storage) CPropertyListData(size);
    // memcpy must not be given a null pointer, even for zero bytes.
    if (size > 0)
        std::memcpy(const_cast<uint8_t*>(data->getBytes()), bytes, size);

    return data;
}

// MARK: CPropertyListDate

const CPropertyListDate* CPropertyListDate::create(double absoluteTime)
{
    return new CPropertyListDate(absoluteTime);
}

}
