// The base of every grouping of media assets: a metadata object with an ordered list of assets, a flag telling
// whether it owns them (a library does, and deletes them with itself) and a modified flag, from which the
// database knows that it must save. Adding an asset that is already held keeps one entry; assets read from a
// dictionary are taken as listed, twice when listed twice.
//
// Dictionary form: the metadata object's plus "mediaAssets" (older: "objects2"), written only when assets are
// held: each asset's full dictionary when owning, else its reference.

#pragma once

#include "CMetadataObject.h"

class CMediaAsset;
class CMediaAssetArray;
template <typename T> class TArray;
struct CMediaAssetCollectionInternals;

class CMediaAssetCollection : public CMetadataObject {
public:
    // Turns an asset dictionary (a reference, for collections that do not own) into an asset, or null. Called
    // from several threads at once for the references of one collection.
    using ResolverProc = CMediaAsset* (*)(const CDictionaryX& dictionary, void* userData);

    // The values of the dictionary's "metadataMapInfo" (older: "metaData"); not modified afterwards. The assets
    // are read only through a resolver.
    CMediaAssetCollection(const CDictionaryX& dictionary, bool ownsAssets, ResolverProc resolverProc = nullptr,
            void* resolverUserData = nullptr);
    CMediaAssetCollection(const CMediaAssetCollection&) = delete;
    ~CMediaAssetCollection() override;

    // A plain collection with the same assets and values, marked modified; it owns nothing, so that only this
    // collection deletes owned assets.
    CMediaAssetCollection* copy() const override;

    void setArray(UInt32 itemID, const CArrayX& value) override;
    void setData(UInt32 itemID, const CData& value) override;
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override;
    void setFloat32(UInt32 itemID, const Float32& value) override;
    void setFloat64(UInt32 itemID, const Float64& value) override;
    void setSInt8(UInt32 itemID, const SInt8& value) override;
    void setSInt16(UInt32 itemID, const SInt16& value) override;
    void setSInt32(UInt32 itemID, const SInt32& value) override;
    void setSInt64(UInt32 itemID, const SInt64& value) override;
    void setUInt8(UInt32 itemID, const UInt8& value) override;
    void setUInt16(UInt32 itemID, const UInt16& value) override;
    void setUInt32(UInt32 itemID, const UInt32& value) override;
    void setUInt64(UInt32 itemID, const UInt64& value) override;
    void setString(UInt32 itemID, const CString& value) override;
    void removeValue(UInt32 itemID) override;
    void removeAllValues() override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;

    bool isModified() const;
    virtual void setModified(bool modified);
    // Appends unless held already, then marks the collection modified.
    virtual void addMediaAsset(CMediaAsset* mediaAsset);
    virtual void addMediaAssets(const CMediaAssetArray& mediaAssets);
    // Removes the first occurrence (deleting it when owning; nothing when absent), then marks the collection
    // modified.
    virtual void removeMediaAsset(CMediaAsset* mediaAsset);
    // Every occurrence of each given asset.
    virtual void removeMediaAssets(const CMediaAssetArray& mediaAssets);
    virtual void removeAllMediaAssets();

    bool ownsMediaAssets() const;
    bool containsMediaAsset(const CMediaAsset* mediaAsset) const;
    UInt32 getMediaAssetCount() const;
    // Whether some asset occurs more than once (a document may list one twice).
    bool holdsRepeatedMediaAssets() const;
    // The same assets, owned by nobody.
    CMediaAssetArray getMediaAssets() const;
    // The other's assets and values; marked modified.
    void assign(const CMediaAssetCollection& other);

protected:
    // The name, followed by " (count)" when asked.
    static CString sGetDisplayName(const CString& name, bool withCount, UInt32 count);
    // Split at tabs when the path holds one, else at the separator; empty components are kept.
    static TArray<CString> sGetPathComponents(const CString& path, const CString& separator);

private:
    void removeWhere(bool (*isRemoved)(const CMediaAsset* mediaAsset, void* userData), void* userData);

    CMediaAssetCollectionInternals* mInternals;
};
