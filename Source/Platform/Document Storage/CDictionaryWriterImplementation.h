// A dictionary that only hands its entries on ('DiWr'): whatever copies it (a container it is set into) runs its
// procedure, which sets the entries through the copying dictionary's setters, so a write archive takes a record's
// values without a dictionary in between. What the procedure reads must outlive it. It answers no reads (count 0,
// no keys, defaults) and its setters stop the program (a CDictionaryX over it copies it into memory first).

#pragma once

#include "CDictionaryImplementation.h"

#include <functional>

class CDictionaryWriterImplementation : public CDictionaryImplementation {
public:
    typedef std::function<void(CDictionaryImplementation& target)> WriteProc;

    explicit CDictionaryWriterImplementation(WriteProc writeProc) : mWriteProc(std::move(writeProc)) {}

    void copyEntriesInto(CDictionaryImplementation& target) const override { mWriteProc(target); }

    UInt32 getCount() const override { return 0; }
    bool containsKey(const CString& key) const override { return false; }
    TArray<CString> getKeys() const override;
    void removeAllKeys() override;
    CArray getValues() const override;
    UInt32 getValueType(const CString& key) const override { return kValueTypeNone; }

    bool getBool(const CString& key, bool defaultValue) const override { return defaultValue; }
    CArrayX getArray(const CString& key) const override;
    CData getData(const CString& key) const override;
    CDictionaryX getDictionary(const CString& key) const override;
    CNumber getNumber(const CString& key, const CNumber& defaultValue) const override;
    CString getString(const CString& key, const CString& defaultValue) const override;
    Float32 getFloat32(const CString& key, Float32 defaultValue) const override { return defaultValue; }
    Float64 getFloat64(const CString& key, Float64 defaultValue) const override { return defaultValue; }
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const override { return defaultValue; }
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const override { return defaultValue; }
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const override { return defaultValue; }
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const override { return defaultValue; }
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const override { return defaultValue; }
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const override { return defaultValue; }
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const override { return defaultValue; }
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const override { return defaultValue; }
    const void* getValue(const CString& key) const override { return nullptr; }

    void removeKey(const CString& key) override;
    void setBool(const CString& key, bool value) override;
    void setArray(const CString& key, const CArrayX& value) override;
    void setData(const CString& key, const CData& value) override;
    void setDictionary(const CString& key, const CDictionaryX& value) override;
    void setNumber(const CString& key, const CNumber& value) override;
    void setString(const CString& key, const CString& value) override;
    void setValue(const CString& key, const void* value) override;
    void addFrom(const CDictionaryImplementation& other) override;

    OSType getImplementationKind() const override { return 'DiWr'; }
    CDictionaryImplementation* copy() const override { return new CDictionaryWriterImplementation(mWriteProc); }
    bool isMutable() const override { return false; }

private:
    WriteProc mWriteProc;
};
