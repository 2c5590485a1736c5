// The writing side of every holder of metadata: a setter replaces any earlier value of the item, whatever its type.

#pragma once

#include "CMetadataValueProvider.h"

class CMetadataValueStorage : public CMetadataValueProvider {
public:
    virtual void setArray(UInt32 itemID, const CArrayX& value) = 0;
    virtual void setData(UInt32 itemID, const CData& value) = 0;
    virtual void setDictionary(UInt32 itemID, const CDictionaryX& value) = 0;
    virtual void setFloat32(UInt32 itemID, const Float32& value) = 0;
    virtual void setFloat64(UInt32 itemID, const Float64& value) = 0;
    virtual void setSInt8(UInt32 itemID, const SInt8& value) = 0;
    virtual void setSInt16(UInt32 itemID, const SInt16& value) = 0;
    virtual void setSInt32(UInt32 itemID, const SInt32& value) = 0;
    virtual void setSInt64(UInt32 itemID, const SInt64& value) = 0;
    virtual void setUInt8(UInt32 itemID, const UInt8& value) = 0;
    virtual void setUInt16(UInt32 itemID, const UInt16& value) = 0;
    virtual void setUInt32(UInt32 itemID, const UInt32& value) = 0;
    virtual void setUInt64(UInt32 itemID, const UInt64& value) = 0;
    virtual void setString(UInt32 itemID, const CString& value) = 0;
    virtual void removeValue(UInt32 itemID) = 0;
    virtual void removeAllValues() = 0;
};
