// The writing side of every holder of metadata: a setter replaces any earlier value of the item, whatever its type.

#pragma once

#include "CMetadataValueProvider.h"

// Adds the writing operations to the provider's reading ones, all without a body. A class that
// declares them through MetadataValueStorageOverrides must still supply getTypeID and copy, which
// the macro leaves out. An operation added here has to be added to the macro as well, or the
// classes relying on it stay abstract. findString is not virtual and not part of this interface,
// so it cannot be called through a pointer to it.
class CMetadataValueStorage : public CMetadataValueProvider {
public:
    // The value classes are only forward declared by the provider's header. That is enough for a
    // reference, but code that calls or implements these setters must include the class's own
    // header.
    virtual void setArray(UInt32 itemID, const CArrayX& value) = 0;
    virtual void setData(UInt32 itemID, const CData& value) = 0;
    virtual void setDictionary(UInt32 itemID, const CDictionaryX& value) = 0;
    // Numbers are passed by const reference too, and an implementation must declare them so: a
    // parameter by value makes another signature, which the override keyword rejects.
    virtual void setFloat32(UInt32 itemID, const Float32& value) = 0;
    virtual void setFloat64(UInt32 itemID, const Float64& value) = 0;
    virtual void setSInt8(UInt32 itemID, const SInt8& value) = 0;
    virtual void setSInt16(UInt32 itemID, const SInt16& value) = 0;
    virtual void setSInt32(UInt32 itemID, const SInt32& value) = 0;
    virtual void setSInt64(UInt32 itemID, const SInt64& value) = 0;
    // The argument is converted before the call, so a number too large for the type is cut down
    // unnoticed: 300 arrives as 44.
    virtual void setUInt8(UInt32 itemID, const UInt8& value) = 0;
    virtual void setUInt16(UInt32 itemID, const UInt16& value) = 0;
    virtual void setUInt32(UInt32 itemID, const UInt32& value) = 0;
    virtual void setUInt64(UInt32 itemID, const UInt64& value) = 0;
    virtual void setString(UInt32 itemID, const CString& value) = 0;
    // CMultiFileMediaInfo extends this to its files, since its hasValue would otherwise still find
    // the item in the first one. CMetadataSource does not override it, so an item's mapping
    // outlives its value.
    virtual void removeValue(UInt32 itemID) = 0;
    // In a CMetadataSource the mappings stay here as well; emptying one completely also takes
    // removeAllSourceItemIDs.
    virtual void removeAllValues() = 0;
};

// The whole interface, declared by the classes that keep values themselves (the map, and the objects that hold
// one), so that the list is written once. findString tells whether the item has a value, with getString's text of
// it: one look-up where asking both takes two.
#define MetadataValueStorageOverrides                                      \
    bool hasValue(UInt32 itemID) const override;                           \
    CArrayX getArray(UInt32 itemID) const override;                        \
    CData getData(UInt32 itemID) const override;                           \
    CDictionaryX getDictionary(UInt32 itemID) const override;              \
    Float32 getFloat32(UInt32 itemID) const override;                      \
    Float64 getFloat64(UInt32 itemID) const override;                      \
    SInt8 getSInt8(UInt32 itemID) const override;                          \
    SInt16 getSInt16(UInt32 itemID) const override;                        \
    SInt32 getSInt32(UInt32 itemID) const override;                        \
    SInt64 getSInt64(UInt32 itemID) const override;                        \
    UInt8 getUInt8(UInt32 itemID) const override;                          \
    UInt16 getUInt16(UInt32 itemID) const override;                        \
    UInt32 getUInt32(UInt32 itemID) const override;                        \
    UInt64 getUInt64(UInt32 itemID) const override;                        \
    CString getString(UInt32 itemID) const override;                       \
    bool findString(UInt32 itemID, CString& outText) const;                \
    bool canProvideValue(UInt32 itemID) const override { return true; }    \
    CData readFileData(UInt64 position, UInt32 byteCount) const override;  \
    void setArray(UInt32 itemID, const CArrayX& value) override;           \
    void setData(UInt32 itemID, const CData& value) override;              \
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override; \
    void setFloat32(UInt32 itemID, const Float32& value) override;         \
    void setFloat64(UInt32 itemID, const Float64& value) override;         \
    void setSInt8(UInt32 itemID, const SInt8& value) override;             \
    void setSInt16(UInt32 itemID, const SInt16& value) override;           \
    void setSInt32(UInt32 itemID, const SInt32& value) override;           \
    void setSInt64(UInt32 itemID, const SInt64& value) override;           \
    void setUInt8(UInt32 itemID, const UInt8& value) override;             \
    void setUInt16(UInt32 itemID, const UInt16& value) override;           \
    void setUInt32(UInt32 itemID, const UInt32& value) override;           \
    void setUInt64(UInt32 itemID, const UInt64& value) override;           \
    void setString(UInt32 itemID, const CString& value) override;          \
    void removeValue(UInt32 itemID) override;                              \
    void removeAllValues() override;
