// The in-memory dictionary ('CFDi') over a platform dictionary that keeps its entries in the order their keys
// were first set.
//
// The platform dictionary holds property-list objects, or raw pointers once setValue was called: the first
// setValue drops the objects and the dictionary holds raw values from then on (a typed setter on it is a
// programming error). Raw values have no known kind.

#pragma once

#include "CDictionaryImplementation.h"

namespace Host {
class CPropertyListDictionary;
class CPropertyListObject;
}

class CDictionaryCFImplementation : public CDictionaryImplementation {
public:
    explicit CDictionaryCFImplementation(UInt32 capacityHint);
    // Bytes that do not give a dictionary give an empty one, logged.
    explicit CDictionaryCFImplementation(const CData& propertyListData);
    // Over a copy of one level of the dictionary; null gives an empty one.
    explicit CDictionaryCFImplementation(const Host::CPropertyListDictionary* dictionary);
    ~CDictionaryCFImplementation() override;

    CDictionaryCFImplementation(const CDictionaryCFImplementation&) = delete;
    CDictionaryCFImplementation& operator=(const CDictionaryCFImplementation&) = delete;

    Host::CPropertyListDictionary* getCFDictionary() const { return mDictionary; }
    // With one reference for the caller: the dictionary's own platform dictionary when it is in memory (shared),
    // else a new one holding its entries, converted to any depth.
    static Host::CPropertyListDictionary* createCFDictionaryFrom(const CDictionaryX& dictionary);
    // A new in-memory dictionary that shares no container with the given one, at any depth.
    static CDictionaryCFImplementation* createDeepCopy(const CDictionaryX& dictionary);

    UInt32 getCount() const override;
    bool containsKey(const CString& key) const override;
    TArray<CString> getKeys() const override;
    void applyToKeys(KeyProc keyProc, void* context) const override;
    // Every entry into the target, as copyValueFrom would copy it, without looking the keys up.
    void copyEntriesInto(CDictionaryImplementation& target) const override;
    void removeAllKeys() override;
    CArray getValues() const override;
    UInt32 getValueType(const CString& key) const override;

    bool getBool(const CString& key, bool defaultValue) const override;
    CArrayX getArray(const CString& key) const override;
    CData getData(const CString& key) const override;
    CDictionaryX getDictionary(const CString& key) const override;
    CNumber getNumber(const CString& key, const CNumber& defaultValue) const override;
    CString getString(const CString& key, const CString& defaultValue) const override;
    Float32 getFloat32(const CString& key, Float32 defaultValue) const override;
    Float64 getFloat64(const CString& key, Float64 defaultValue) const override;
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const override;
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const override;
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const override;
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const override;
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const override;
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const override;
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const override;
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const override;
    const void* getValue(const CString& key) const override;

    void removeKey(const CString& key) override;
    void setBool(const CString& key, bool value) override;
    void setArray(const CString& key, const CArrayX& value) override;
    void setData(const CString& key, const CData& value) override;
    void setDictionary(const CString& key, const CDictionaryX& value) override;
    void setNumber(const CString& key, const CNumber& value) override;
    void setString(const CString& key, const CString& value) override;
    void setValue(const CString& key, const void* value) override;
    void addFrom(const CDictionaryImplementation& other) override;

    OSType getImplementationKind() const override { return 'CFDi'; }
    CDictionaryImplementation* copy() const override;
    bool isMutable() const override { return true; }

private:
    // Adopts the dictionary.
    CDictionaryCFImplementation(Host::CPropertyListDictionary* dictionary, bool) : mDictionary(dictionary) {}

    bool storesObjects() const;
    // Null when absent or raw.
    const Host::CPropertyListObject* getObject(const CString& key) const;
    template <typename T> const T* getObjectAs(const CString& key) const;
    // Adopts the created object.
    void store(const CString& key, const Host::CPropertyListObject* object);

    Host::CPropertyListDictionary* mDictionary;
};
