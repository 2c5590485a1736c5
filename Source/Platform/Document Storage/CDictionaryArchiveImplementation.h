// The dictionary inside an archive ('ArDi'). Read from an archive, it answers from the loaded bytes and cannot
// change (CDictionaryX copies it into memory first). Streamed into a write archive, every setter writes the key
// and the value at once and keeps only their references; it answers no reads (count 0, no keys, defaults).

#pragma once

#include "CArchive.h"
#include "CDictionaryImplementation.h"

#include <atomic>

class CDictionaryArchiveImplementation : public CDictionaryImplementation {
public:
    // Empty; depth counts the containers around it.
    explicit CDictionaryArchiveImplementation(CArchive& archive, UInt32 depth = 0);
    ~CDictionaryArchiveImplementation() override;

    CArchive& getArchive() const { return mArchive; }
    // Read mode: takes the entries of the dictionary object, or none when it is no dictionary or too deep.
    void fill(const UInt8* object);
    // Read mode: the bytes of the key's data object where they lie (CArchive::readDataInPlace).
    bool getDataInPlace(const CString& key, const UInt8*& bytes, UInt64& count) const;
    // Write mode: the key's entry of a data object of the length, whose bytes the archive's appendDataBytes then
    // takes before anything else is set.
    SError beginData(const CString& key, UInt64 length);
    const std::vector<UInt8>& getKeyReferences() const { return mKeyReferences; }
    const std::vector<UInt8>& getValueReferences() const { return mValueReferences; }

    UInt32 getCount() const override;
    bool containsKey(const CString& key) const override;
    TArray<CString> getKeys() const override;
    // The entries' own keys.
    void applyToKeys(KeyProc keyProc, void* context) const override;
    // Leaves straight from their entries; containers and repeated keys as copyValueFrom copies them.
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
    void setFloat32(const CString& key, Float32 value) override;
    void setFloat64(const CString& key, Float64 value) override;
    void setSInt8(const CString& key, SInt8 value) override;
    void setSInt16(const CString& key, SInt16 value) override;
    void setSInt32(const CString& key, SInt32 value) override;
    void setSInt64(const CString& key, SInt64 value) override;
    void setUInt8(const CString& key, UInt8 value) override;
    void setUInt16(const CString& key, UInt16 value) override;
    void setUInt32(const CString& key, UInt32 value) override;
    void setUInt64(const CString& key, UInt64 value) override;
    void setValue(const CString& key, const void* value) override;
    // The same archive's streamed dictionary: its references; any other dictionary value by value.
    void addFrom(const CDictionaryImplementation& other) override;

    OSType getImplementationKind() const override { return 'ArDi'; }
    // Read mode: the same entries; write mode: the references collected so far, streamed on from there.
    CDictionaryImplementation* copy() const override;
    bool isMutable() const override;

private:
    // The entry of the key, null when absent (the first of equal keys answers).
    const SArchiveItem* find(const CString& key) const;
    const UInt8* findObject(const CString& key) const;
    template <typename T> T getInteger(const CString& key, T defaultValue) const;
    template <typename T> T getReal(const CString& key, T defaultValue) const;
    // Writes the key, then the value through the function (which gives its index), then keeps both references;
    // a failure keeps neither.
    template <typename F> SError setEntry(const CString& key, F writeValue);

    CArchive& mArchive;
    UInt32 mDepth;
    std::vector<UInt8> mKeyReferences;
    std::vector<UInt8> mValueReferences;
    std::vector<SArchiveEntry> mEntries;
    // Read mode: whether a key object comes twice (then the first answers), and where the last search ended.
    bool mHasRepeatedKeys = false;
    mutable std::atomic<UInt32> mLastFound = 0;
};
