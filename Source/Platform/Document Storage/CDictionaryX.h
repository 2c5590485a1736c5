// The property-list dictionary of the platform layer: text keys, and booleans, numbers, data, strings, arrays and
// dictionaries as values. A handle over one implementation, in memory or inside an archive; every change first
// replaces an implementation that cannot change (one read from an archive) by an in-memory copy.
//
// In memory, setArray and setDictionary store the given container itself: later changes through the caller's
// handle show here too. getArray and getDictionary hand out copies of one level, and a copy of a dictionary
// shares its nested containers until one side replaces them.

#pragma once

#include "CDictionaryImplementation.h"

namespace Host { class CPropertyListDictionary; }

class CDictionaryX {
public:
    explicit CDictionaryX(UInt32 capacityHint = 0);
    // From XML or binary property-list bytes; bytes that do not give a dictionary give an empty one (logged).
    explicit CDictionaryX(const CData& propertyListData);
    // Takes ownership.
    explicit CDictionaryX(CDictionaryImplementation* implementation);
    CDictionaryX(const CDictionaryX& other);
    virtual ~CDictionaryX();

    CDictionaryX& operator=(const CDictionaryX& other);

    static CDictionaryX createWithPropertyListData(const CData& propertyListData);
    // The dictionary of XML or binary property-list bytes; false, with nothing logged, when they hold none (bytes
    // from anyone, whose caller reports the failure in its own words).
    static bool readPropertyListDictionary(const CData& propertyListData, CDictionaryX& dictionary);
    // Over a copy of one level of the platform dictionary; null gives an empty dictionary.
    static CDictionaryX createWithCFDictionary(const Host::CPropertyListDictionary* dictionary);
    // The platform dictionary of an in-memory dictionary (not retained for the caller), null for other kinds.
    static Host::CPropertyListDictionary* getCFDictionaryRef(const CDictionaryX& dictionary);

    const CDictionaryImplementation& getImplementation() const;

    UInt32 getCount() const { return getImplementation().getCount(); }
    bool containsKey(const CString& key) const { return getImplementation().containsKey(key); }
    TArray<CString> getKeys() const;
    // Each key in the order of getKeys, without copies where the storage allows (see CDictionaryImplementation).
    void applyToKeys(CDictionaryImplementation::KeyProc keyProc, void* context) const
            { getImplementation().applyToKeys(keyProc, context); }
    CArray getValues() const;
    UInt32 getValueType(const CString& key) const { return getImplementation().getValueType(key); }
    const void* getValue(const CString& key) const { return getImplementation().getValue(key); }

    bool getBool(const CString& key, bool defaultValue) const
            { return getImplementation().getBool(key, defaultValue); }
    CNumber getNumber(const CString& key, const CNumber& defaultValue) const;
    CString getString(const CString& key, const CString& defaultValue) const;
    CArrayX getArray(const CString& key) const;
    CData getData(const CString& key) const;
    // A data value's bytes where they lie, without a copy: only a dictionary read from an archive has them (valid
    // while the archive exists); false for other dictionaries and other values.
    bool getDataInPlace(const CString& key, const UInt8*& bytes, UInt64& count) const;
    CDictionaryX getDictionary(const CString& key) const;

    Float32 getFloat32(const CString& key, Float32 defaultValue) const
            { return getImplementation().getFloat32(key, defaultValue); }
    Float64 getFloat64(const CString& key, Float64 defaultValue) const
            { return getImplementation().getFloat64(key, defaultValue); }
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const
            { return getImplementation().getSInt8(key, defaultValue); }
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const
            { return getImplementation().getSInt16(key, defaultValue); }
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const
            { return getImplementation().getSInt32(key, defaultValue); }
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const
            { return getImplementation().getSInt64(key, defaultValue); }
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const
            { return getImplementation().getUInt8(key, defaultValue); }
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const
            { return getImplementation().getUInt16(key, defaultValue); }
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const
            { return getImplementation().getUInt32(key, defaultValue); }
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const
            { return getImplementation().getUInt64(key, defaultValue); }

    // The same, stored into the caller's variable.
    void getFloat32(const CString& key, Float32* value, Float32 defaultValue) const
            { *value = getFloat32(key, defaultValue); }
    void getFloat64(const CString& key, Float64* value, Float64 defaultValue) const
            { *value = getFloat64(key, defaultValue); }
    void getSInt8(const CString& key, SInt8* value, SInt8 defaultValue) const
            { *value = getSInt8(key, defaultValue); }
    void getSInt16(const CString& key, SInt16* value, SInt16 defaultValue) const
            { *value = getSInt16(key, defaultValue); }
    void getSInt32(const CString& key, SInt32* value, SInt32 defaultValue) const
            { *value = getSInt32(key, defaultValue); }
    void getSInt64(const CString& key, SInt64* value, SInt64 defaultValue) const
            { *value = getSInt64(key, defaultValue); }
    void getUInt8(const CString& key, UInt8* value, UInt8 defaultValue) const
            { *value = getUInt8(key, defaultValue); }
    void getUInt16(const CString& key, UInt16* value, UInt16 defaultValue) const
            { *value = getUInt16(key, defaultValue); }
    void getUInt32(const CString& key, UInt32* value, UInt32 defaultValue) const
            { *value = getUInt32(key, defaultValue); }
    void getUInt64(const CString& key, UInt64* value, UInt64 defaultValue) const
            { *value = getUInt64(key, defaultValue); }

    void setBool(const CString& key, bool value) { getMutableImplementation().setBool(key, value); }
    void setArray(const CString& key, const CArrayX& value) { getMutableImplementation().setArray(key, value); }
    void setData(const CString& key, const CData& value) { getMutableImplementation().setData(key, value); }
    void setDictionary(const CString& key, const CDictionaryX& value)
            { getMutableImplementation().setDictionary(key, value); }
    void setNumber(const CString& key, const CNumber& value) { getMutableImplementation().setNumber(key, value); }
    void setString(const CString& key, const CString& value) { getMutableImplementation().setString(key, value); }
    void setFloat32(const CString& key, Float32 value) { getMutableImplementation().setFloat32(key, value); }
    void setFloat64(const CString& key, Float64 value) { getMutableImplementation().setFloat64(key, value); }
    void setSInt8(const CString& key, SInt8 value) { getMutableImplementation().setSInt8(key, value); }
    void setSInt16(const CString& key, SInt16 value) { getMutableImplementation().setSInt16(key, value); }
    void setSInt32(const CString& key, SInt32 value) { getMutableImplementation().setSInt32(key, value); }
    void setSInt64(const CString& key, SInt64 value) { getMutableImplementation().setSInt64(key, value); }
    void setUInt8(const CString& key, UInt8 value) { getMutableImplementation().setUInt8(key, value); }
    void setUInt16(const CString& key, UInt16 value) { getMutableImplementation().setUInt16(key, value); }
    void setUInt32(const CString& key, UInt32 value) { getMutableImplementation().setUInt32(key, value); }
    void setUInt64(const CString& key, UInt64 value) { getMutableImplementation().setUInt64(key, value); }
    void setValue(const CString& key, const void* value) { getMutableImplementation().setValue(key, value); }
    void removeKey(const CString& key) { getMutableImplementation().removeKey(key); }
    void removeAllKeys() { getMutableImplementation().removeAllKeys(); }

    // Sets this dictionary's value of the key to the other's; a key the other lacks changes nothing.
    void copyValue(const CString& key, const CDictionaryX& other);
    // Every entry of the other, replacing the values of keys present in both.
    void addFrom(const CDictionaryX& other);

    // The same keys with equal values: arrays are equal when they hold the same items (not equal ones).
    bool operator==(const CDictionaryX& other) const;
    bool operator!=(const CDictionaryX& other) const { return !(*this == other); }

    // A bound of the objects the entries take in a property list, the root not counted.
    UInt64 getObjectCount() const;
    // Binary property-list bytes; empty when empty is true.
    CData getBinaryPropertyListData(bool empty = false) const;

    static const CDictionaryX mEmpty;

private:
    struct SEmpty {};
    // Without an implementation until first used, so that mEmpty is ready before any dynamic initialisation.
    constexpr CDictionaryX(SEmpty) : mImplementation(nullptr) {}

    CDictionaryImplementation& getMutableImplementation();

    CDictionaryImplementation* mImplementation;
};
