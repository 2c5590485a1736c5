// The reading side of every holder of metadata: typed values by four-character item ID. An absent value, or one
// stored with another type than asked for, gives the type's default (numbers may also be read from texts).
//
// The operations are in a fixed order that holders, resolvers and tag writers share.

#pragma once

#include "BasicTypes.h"

class CArrayX;
class CData;
class CDictionaryX;
class CString;

class CMetadataValueProvider {
public:
    virtual ~CMetadataValueProvider() = default;

    // The class type code ('MVSt', 'MMap', 'MeIn', 'CAMI', 'CVMI', 'CFMI', 'MeAs', ...).
    virtual UInt32 getTypeID() const = 0;
    virtual bool hasValue(UInt32 itemID) const = 0;
    virtual CArrayX getArray(UInt32 itemID) const = 0;
    virtual CData getData(UInt32 itemID) const = 0;
    virtual CDictionaryX getDictionary(UInt32 itemID) const = 0;
    virtual Float32 getFloat32(UInt32 itemID) const = 0;
    virtual Float64 getFloat64(UInt32 itemID) const = 0;
    virtual SInt8 getSInt8(UInt32 itemID) const = 0;
    virtual SInt16 getSInt16(UInt32 itemID) const = 0;
    virtual SInt32 getSInt32(UInt32 itemID) const = 0;
    virtual SInt64 getSInt64(UInt32 itemID) const = 0;
    virtual UInt8 getUInt8(UInt32 itemID) const = 0;
    virtual UInt16 getUInt16(UInt32 itemID) const = 0;
    virtual UInt32 getUInt32(UInt32 itemID) const = 0;
    virtual UInt64 getUInt64(UInt32 itemID) const = 0;
    virtual CString getString(UInt32 itemID) const = 0;
    // Whether a value for the item may be written at all; writers of files write nothing for the item when not.
    virtual bool canProvideValue(UInt32 itemID) const = 0;
    // A new heap copy of the same class, owned by the caller.
    virtual CMetadataValueProvider* copy() const = 0;
    // Bytes of the provider's media file, for items whose value stays in the file; empty when there is none.
    virtual CData readFileData(UInt64 position, UInt32 byteCount) const = 0;
};
