// What every property-list dictionary storage answers: in memory ('CFDi') or inside an archive ('ArDi').
// Keys are texts compared exactly (case-sensitive); "default" is what a getter answers for an absent key.

#pragma once

#include "BasicTypes.h"
#include "CSmallBlocks.h"

class CArray;
class CArrayX;
class CData;
class CDictionaryX;
class CNumber;
class CString;
template <typename T> class TArray;

// Made and dropped for every dictionary of a document read, and kept for every asset's values.
class CDictionaryImplementation : public Host::CSmallBlockObject {
public:
    // The kinds of value (getValueType).
    enum : UInt32 {
        kValueTypeBool = 0,
        kValueTypeArray = 1,
        kValueTypeData = 2,
        kValueTypeDictionary = 3,
        kValueTypeNumber = 4,
        kValueTypeString = 5,
        // No such key, or a value of no known kind.
        kValueTypeNone = 6,
    };

    virtual ~CDictionaryImplementation() = default;

    virtual UInt32 getCount() const = 0;
    virtual bool containsKey(const CString& key) const = 0;
    // Copies of the keys, in the storage's order.
    virtual TArray<CString> getKeys() const = 0;
    // Calls the function with each key in the order of getKeys; storages that can do so without copying them do.
    typedef void (*KeyProc)(const CString& key, void* context);
    virtual void applyToKeys(KeyProc keyProc, void* context) const;
    virtual void removeAllKeys() = 0;
    // The raw values in the order of getKeys, not owned.
    virtual CArray getValues() const = 0;
    virtual UInt32 getValueType(const CString& key) const = 0;

    virtual bool getBool(const CString& key, bool defaultValue) const = 0;
    // Empty when absent.
    virtual CArrayX getArray(const CString& key) const = 0;
    virtual CData getData(const CString& key) const = 0;
    virtual CDictionaryX getDictionary(const CString& key) const = 0;
    virtual CNumber getNumber(const CString& key, const CNumber& defaultValue) const = 0;
    virtual CString getString(const CString& key, const CString& defaultValue) const = 0;
    virtual Float32 getFloat32(const CString& key, Float32 defaultValue) const = 0;
    virtual Float64 getFloat64(const CString& key, Float64 defaultValue) const = 0;
    virtual SInt8 getSInt8(const CString& key, SInt8 defaultValue) const = 0;
    virtual SInt16 getSInt16(const CString& key, SInt16 defaultValue) const = 0;
    virtual SInt32 getSInt32(const CString& key, SInt32 defaultValue) const = 0;
    virtual SInt64 getSInt64(const CString& key, SInt64 defaultValue) const = 0;
    virtual UInt8 getUInt8(const CString& key, UInt8 defaultValue) const = 0;
    virtual UInt16 getUInt16(const CString& key, UInt16 defaultValue) const = 0;
    virtual UInt32 getUInt32(const CString& key, UInt32 defaultValue) const = 0;
    virtual UInt64 getUInt64(const CString& key, UInt64 defaultValue) const = 0;
    // Null when absent.
    virtual const void* getValue(const CString& key) const = 0;

    virtual void removeKey(const CString& key) = 0;
    virtual void setBool(const CString& key, bool value) = 0;
    virtual void setArray(const CString& key, const CArrayX& value) = 0;
    virtual void setData(const CString& key, const CData& value) = 0;
    virtual void setDictionary(const CString& key, const CDictionaryX& value) = 0;
    virtual void setNumber(const CString& key, const CNumber& value) = 0;
    virtual void setString(const CString& key, const CString& value) = 0;
    // As numbers of their type, unless the implementation stores them its own way.
    virtual void setFloat32(const CString& key, Float32 value);
    virtual void setFloat64(const CString& key, Float64 value);
    virtual void setSInt8(const CString& key, SInt8 value);
    virtual void setSInt16(const CString& key, SInt16 value);
    virtual void setSInt32(const CString& key, SInt32 value);
    virtual void setSInt64(const CString& key, SInt64 value);
    virtual void setUInt8(const CString& key, UInt8 value);
    virtual void setUInt16(const CString& key, UInt16 value);
    virtual void setUInt32(const CString& key, UInt32 value);
    virtual void setUInt64(const CString& key, UInt64 value);
    virtual void setValue(const CString& key, const void* value) = 0;
    // Another implementation of the same kind.
    virtual void addFrom(const CDictionaryImplementation& other) = 0;

    virtual OSType getImplementationKind() const = 0;
    virtual CDictionaryImplementation* copy() const = 0;
    // Whether the setters, removeKey, removeAllKeys and addFrom may be called.
    virtual bool isMutable() const = 0;

    // Copies every entry of the other, of any kind, in the order of its keys, through this one's setters.
    void copyEntriesFrom(const CDictionaryImplementation& other);
    // Every entry into the target, as copyValueFrom copies it; storages that can walk their entries without
    // looking each key up do.
    virtual void copyEntriesInto(CDictionaryImplementation& target) const;
    // Copies the other's value of the key by its kind; nothing when the other lacks it.
    void copyValueFrom(const CDictionaryImplementation& other, const CString& key);
};
