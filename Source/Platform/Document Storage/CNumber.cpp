/*
 * Wraps a reference-counted platform number, which the constructors create and the destructor
 * releases. Copying and assigning share the number by changing its reference count, and the
 * getters and compare forward to it. No method checks the pointer for null, so each constructor
 * has to supply a number.
 */
#include "CNumber.h"

#include "CPropertyListObject.h"

using Host::CPropertyListNumber;

namespace {

// Switches on the stored type so that the copy keeps its width: an SInt8 5 stays one byte and does
// not become an SInt64. The default case covers SInt64.
const CPropertyListNumber* sCreateCopy(const CPropertyListNumber& number)
{
    switch (number.getNumberType()) {
        case CPropertyListNumber::kNumberTypeSInt8:     return CPropertyListNumber::createSInt8(number.getSInt8());
        case CPropertyListNumber::kNumberTypeSInt16:    return CPropertyListNumber::createSInt16(number.getSInt16());
        case CPropertyListNumber::kNumberTypeSInt32:    return CPropertyListNumber::createSInt32(number.getSInt32());
        case CPropertyListNumber::kNumberTypeFloat32:   return CPropertyListNumber::createFloat32(number.getFloat32());
        case CPropertyListNumber::kNumberTypeFloat64:   return CPropertyListNumber::createFloat64(number.getFloat64());
        default:                                        return CPropertyListNumber::createSInt64(number.getSInt64());
    }
}

} // namespace

CNumber::CNumber(Float32 value) : CNumber(CPropertyListNumber::createFloat32(value)) {}
CNumber::CNumber(Float64 value) : CNumber(CPropertyListNumber::createFloat64(value)) {}
CNumber::CNumber(SInt8 value) : CNumber(CPropertyListNumber::createSInt8(value)) {}
CNumber::CNumber(SInt16 value) : CNumber(CPropertyListNumber::createSInt16(value)) {}
CNumber::CNumber(SInt32 value) : CNumber(CPropertyListNumber::createSInt32(value)) {}
CNumber::CNumber(SInt64 value) : CNumber(CPropertyListNumber::createSInt64(value)) {}
// Widening keeps the value positive: 200 stays 200, where an SInt8 would hold -56.
CNumber::CNumber(UInt8 value) : CNumber(CPropertyListNumber::createSInt64(value)) {}
CNumber::CNumber(UInt16 value) : CNumber(CPropertyListNumber::createSInt64(value)) {}
CNumber::CNumber(UInt32 value) : CNumber(CPropertyListNumber::createSInt64(value)) {}
// The cast keeps the bits, so the largest UInt64 is stored as -1 and getUInt64 casts it back to
// the same value.
CNumber::CNumber(UInt64 value) : CNumber(CPropertyListNumber::createSInt64((SInt64) value)) {}

CNumber::CNumber(const CPropertyListNumber& number) : CNumber(sCreateCopy(number)) {}

CNumber::CNumber(const CNumber& other) : mNumberRef(other.mNumberRef)
{
    mNumberRef->retain();
}

CNumber::~CNumber()
{
    mNumberRef->release();
}

CNumber& CNumber::operator=(const CNumber& other)
{
    // Retained first: the other may share this number.
    other.mNumberRef->retain();
    mNumberRef->release();
    mNumberRef = other.mNumberRef;

    return *this;
}

Float32 CNumber::getFloat32() const
{
    return mNumberRef->getFloat32();
}

Float64 CNumber::getFloat64() const
{
    return mNumberRef->getFloat64();
}

SInt8 CNumber::getSInt8() const
{
    return mNumberRef->getSInt8();
}

SInt16 CNumber::getSInt16() const
{
    return mNumberRef->getSInt16();
}

SInt32 CNumber::getSInt32() const
{
    return mNumberRef->getSInt32();
}

SInt64 CNumber::getSInt64() const
{
    return mNumberRef->getSInt64();
}

bool CNumber::isFloatType(UInt8& byteSize) const
{
    // Set for integers too, so the size is valid whatever the function returns.
    byteSize = (UInt8) mNumberRef->getByteSize();

    return mNumberRef->isFloatType();
}

SInt32 CNumber::compare(const CNumber& other) const
{
    return mNumberRef->compare(*other.mNumberRef);
}

const CNumber& CNumber::getZero()
{
    static const CNumber sZero((UInt32) 0);
    return sZero;
}
