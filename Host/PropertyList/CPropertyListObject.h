// Reference-counted property-list objects: strings, numbers, booleans, data and dates (the containers are in
// CPropertyListArray.h and CPropertyListDictionary.h, the file formats in CPropertyList.h).
//
// Ownership follows one rule everywhere: a function whose name begins with create returns an object with one
// reference that the caller owns and gives back with release(); every other function returns a borrowed pointer,
// valid while its owner holds it (retain() to keep it longer). Counts are atomic, so copies of an immutable object
// may be released on any thread; a mutable container is used by one thread at a time.
//
// A container that stores objects holds them as `const void*` values, each a `const CPropertyListObject*`;
// getAs<T>() answers the object as one kind or null, in place of a type test and a cast.

#pragma once

#include "CText.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Host {

class CPropertyListObject {
public:
    enum EType : uint8_t {
        kTypeString,
        kTypeNumber,
        kTypeBoolean,
        kTypeData,
        kTypeDate,
        kTypeArray,
        kTypeDictionary,
    };

    CPropertyListObject(const CPropertyListObject&) = delete;
    CPropertyListObject& operator=(const CPropertyListObject&) = delete;

    EType getType() const { return mType; }

    void retain() const { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const;
    uint32_t getReferenceCount() const { return mReferenceCount.load(std::memory_order_relaxed); }

    // Equality by content: strings by their UTF-16 units, numbers by value across stored types, data by bytes,
    // dates by time, booleans by identity, containers element by element (a container storing plain pointers
    // compares them as pointers).
    bool equals(const CPropertyListObject& other) const;

    template <typename T> const T* getAs() const
            { return (mType == T::kType) ? static_cast<const T*>(this) : nullptr; }
    template <typename T> T* getAs() { return (mType == T::kType) ? static_cast<T*>(this) : nullptr; }

    // Values of a container that stores objects.
    static const CPropertyListObject* fromValue(const void* value)
            { return static_cast<const CPropertyListObject*>(value); }
    const void* asValue() const { return this; }

protected:
    constexpr CPropertyListObject(EType type, uint32_t referenceCount = 1) :
            mReferenceCount(referenceCount), mType(type) {}
    ~CPropertyListObject() = default;

    // A broken precondition (an index out of range) is a programming error: report it and stop.
    static void stopUnless(bool condition, const char* operation);

private:
    mutable std::atomic<uint32_t> mReferenceCount;
    EType mType;
};

class CPropertyListString : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeString;

    // Shares (retains) the text.
    static const CPropertyListString* createWithText(const CText& text);

    const CText& getText() const { return *mText; }

private:
    friend class CPropertyListObject;

    explicit CPropertyListString(const CText& text);
    ~CPropertyListString();

    const CText* mText;
};

class CPropertyListNumber : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeNumber;

    // The stored type; unsigned values are the callers' business (a UInt64 is stored as the SInt64 of the same
    // bits, smaller unsigned values as SInt64 of the same value).
    enum ENumberType : uint8_t {
        kNumberTypeSInt8,
        kNumberTypeSInt16,
        kNumberTypeSInt32,
        kNumberTypeSInt64,
        kNumberTypeFloat32,
        kNumberTypeFloat64,
    };

    static const CPropertyListNumber* createSInt8(int8_t value);
    static const CPropertyListNumber* createSInt16(int16_t value);
    static const CPropertyListNumber* createSInt32(int32_t value);
    static const CPropertyListNumber* createSInt64(int64_t value);
    static const CPropertyListNumber* createFloat32(float value);
    static const CPropertyListNumber* createFloat64(double value);

    ENumberType getNumberType() const { return mNumberType; }
    uint32_t getByteSize() const;
    bool isFloatType() const { return mNumberType >= kNumberTypeFloat32; }

    // Conversions: a real to an integer is cut toward zero and clamped to the SInt64 range (NaN gives 0), then an
    // integer is cut to the asked width (two's complement), as an ordinary integer conversion does.
    int8_t getSInt8() const { return (int8_t) getSInt64(); }
    int16_t getSInt16() const { return (int16_t) getSInt64(); }
    int32_t getSInt32() const { return (int32_t) getSInt64(); }
    int64_t getSInt64() const;
    float getFloat32() const { return (float) getFloat64(); }
    double getFloat64() const;

    // -1, 0 or 1 by value across stored types, exactly (no rounding of large integers); NaN equals NaN and is
    // below every other value.
    int32_t compare(const CPropertyListNumber& other) const;

private:
    friend class CPropertyListObject;

    CPropertyListNumber(ENumberType numberType, int64_t integer, double real);

    ENumberType mNumberType;
    int64_t mInteger;
    double mReal;
};

// The two booleans are process-wide constants that exist before any dynamic initialisation: compare by identity.
class CPropertyListBoolean : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeBoolean;

    static const CPropertyListBoolean& getTrue();
    static const CPropertyListBoolean& getFalse();
    static const CPropertyListBoolean& get(bool value) { return value ? getTrue() : getFalse(); }

    bool getValue() const { return this == &getTrue(); }

private:
    constexpr CPropertyListBoolean() : CPropertyListObject(kTypeBoolean, 1u << 31) {}
};

class CPropertyListData : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeData;

    // Holds a copy of the bytes; bytes may be null when size is 0.
    static const CPropertyListData* create(const void* bytes, size_t size);

    const uint8_t* getBytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    size_t getSize() const { return mSize; }

private:
    friend class CPropertyListObject;

    explicit CPropertyListData(size_t size) : CPropertyListObject(kTypeData), mSize(size) {}

    size_t mSize;
};

class CPropertyListDate : public CPropertyListObject {
public:
    static constexpr EType kType = kTypeDate;

    // Seconds since 1 January 2001 00:00:00 UTC.
    static const CPropertyListDate* create(double absoluteTime);

    double getAbsoluteTime() const { return mAbsoluteTime; }

private:
    friend class CPropertyListObject;

    explicit CPropertyListDate(double absoluteTime) : CPropertyListObject(kTypeDate), mAbsoluteTime(absoluteTime) {}

    double mAbsoluteTime;
};

}
