// The number value of the property-list containers: one immutable platform number that keeps its stored type and
// converts on reading to the type asked for. Copies share the platform number.

#pragma once

#include "BasicTypes.h"

namespace Host { class CPropertyListNumber; }

class CNumber {
public:
    explicit CNumber(Float32 value);
    explicit CNumber(Float64 value);
    explicit CNumber(SInt8 value);
    explicit CNumber(SInt16 value);
    explicit CNumber(SInt32 value);
    explicit CNumber(SInt64 value);
    // The unsigned types are stored as SInt64: zero-extended, and a UInt64 with the same 64 bits.
    explicit CNumber(UInt8 value);
    explicit CNumber(UInt16 value);
    explicit CNumber(UInt32 value);
    explicit CNumber(UInt64 value);
    // A new platform number of the same stored type and value.
    explicit CNumber(const Host::CPropertyListNumber& number);
    CNumber(const CNumber& other);
    ~CNumber();

    CNumber& operator=(const CNumber& other);

    // Not retained for the caller.
    const Host::CPropertyListNumber* getCFNumberRef() const { return mNumberRef; }

    // Fractions are cut toward zero; out-of-range values are cut to the width.
    Float32 getFloat32() const;
    Float64 getFloat64() const;
    SInt8 getSInt8() const;
    SInt16 getSInt16() const;
    SInt32 getSInt32() const;
    SInt64 getSInt64() const;
    UInt8 getUInt8() const { return (UInt8) getSInt64(); }
    UInt16 getUInt16() const { return (UInt16) getSInt64(); }
    UInt32 getUInt32() const { return (UInt32) getSInt64(); }
    UInt64 getUInt64() const { return (UInt64) getSInt64(); }

    // The stored type's byte size (4 or 8 for reals; 1, 2, 4 or 8 for integers, 8 for every unsigned type).
    bool isFloatType(UInt8& byteSize) const;

    // By value across stored types: 2.0 equals 2.
    SInt32 compare(const CNumber& other) const;
    bool operator==(const CNumber& other) const { return compare(other) == 0; }
    bool operator!=(const CNumber& other) const { return compare(other) != 0; }
    bool operator<(const CNumber& other) const { return compare(other) < 0; }
    bool operator<=(const CNumber& other) const { return compare(other) <= 0; }
    bool operator>(const CNumber& other) const { return compare(other) > 0; }
    bool operator>=(const CNumber& other) const { return compare(other) >= 0; }

    // The UInt32 0, the default the property-list code passes where it copies values it knows are present.
    static const CNumber& getZero();

private:
    // Takes over a number created with one reference for us.
    explicit CNumber(const Host::CPropertyListNumber* number) : mNumberRef(number) {}

    const Host::CPropertyListNumber* mNumberRef;
};
