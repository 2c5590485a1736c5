// The metadata a file writer reads for one asset: each item from the user's source, else the asset (the fallback),
// else an equivalent item of another format, registration order first (through the equivalence's converter for
// data, UInt32 and string values). An item the source maps to another item is read as that item; one it excludes
// has no value and may not be written at all.
//
// The three objects are not owned and must outlive the resolver and its copies: the processing settings own the
// source, the registry is the shared one, and the job holds the asset until its output file is done. They must
// not change while the resolver is read.

#pragma once

#include "CMetadataValueProvider.h"

class CMetadataRegistry;
class CMetadataSource;
struct CMetadataResolverInternals;

class CMetadataResolver : public CMetadataValueProvider {
public:
    CMetadataResolver(const CMetadataSource* source, const CMetadataRegistry* registry,
            const CMetadataValueProvider* fallback);
    ~CMetadataResolver() override;

    CMetadataResolver(const CMetadataResolver&) = delete;
    CMetadataResolver& operator=(const CMetadataResolver&) = delete;

    UInt32 getTypeID() const override { return 'MVPr'; }
    bool hasValue(UInt32 itemID) const override;
    CArrayX getArray(UInt32 itemID) const override;
    // An item mapped to another one takes the other's text, parsed as its own value, when it is editable and the
    // other displayable; otherwise the other's equivalences are tried.
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    // False exactly for items the source excludes.
    bool canProvideValue(UInt32 itemID) const override;
    // Over the same three objects.
    CMetadataResolver* copy() const override;
    // The fallback's bytes.
    CData readFileData(UInt64 position, UInt32 byteCount) const override;

private:
    CMetadataResolverInternals* mInternals;
};
