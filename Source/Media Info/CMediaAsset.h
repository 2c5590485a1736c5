// One item of the database: a sound of zero or more files that belongs to one library, with its number in that
// library, whether its files can be reached now, and the time it was added (item 'MAAd'). Every change of its
// values, files or markup made through it marks the library modified, so that the database is saved.
//
// A copy has no library: its number stays 0, its file bytes, files and reference are empty, and its
// availability is 0 without files and 1 with them. The number is taken from the library the first time it is
// asked for or written, once, whatever thread asks.
//
// Dictionary form: the multi-file form plus "ID" (UInt32, the number).

#pragma once

#include "CMultiFileMediaInfo.h"

#include <atomic>

class CFileX;
class CMediaAssetLibrary;
class CMediaAssetSearchTexts;
template <typename T> class TPtrArray;
struct CMediaAssetInternals;

class CMediaAsset : public CMultiFileMediaInfo {
public:
    enum : UInt32 { kAvailabilityNoFiles = 0, kAvailabilityMissing = 1, kAvailabilityPresent = 2 };

    // Adds itself to the library and stamps the time it was added.
    explicit CMediaAsset(CMediaAssetLibrary* owner);
    // Adds itself to the library, takes its number from "ID" (a new one for 0) and checks its files.
    CMediaAsset(CMediaAssetLibrary* owner, const CDictionaryX& dictionary, UInt32 loadFlags);
    // The same, but not in the library until joinLibrary: a library reads its assets side by side on several
    // threads, which share nothing but the form and the library's location, and adds them in their order.
    static CMediaAsset* sReadForLibrary(CMediaAssetLibrary* owner, const CDictionaryX& dictionary,
                                        UInt32 loadFlags);
    void joinLibrary();
    // Without a library.
    CMediaAsset(const CMediaAsset& other);
    // Does not leave the library, which removes and deletes its assets itself.
    ~CMediaAsset() override;

    UInt32 getTypeID() const override { return 'MeAs'; }
    CMediaAsset* copy() const override;
    // Bytes of the first file; empty when they cannot all be read.
    CData readFileData(UInt64 position, UInt32 byteCount) const override;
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
    // The asset's own values; those of its files stay.
    void removeAllValues() override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    void addFileMediaInfo(CFileMediaInfo* fileMediaInfo) override;

    // The availability, files, markup and values; the library and the number stay.
    CMediaAsset& operator=(const CMediaAsset& other);
    bool operator==(const CMediaAsset& other) const;

    CMediaAssetLibrary* getMediaAssetLibrary() const;
    UInt32 getNumber() const;
    UInt32 getAvailability() const;
    void updateAvailability();
    void setModified();
    // New file objects, owned by the array, in file order.
    TPtrArray<CFileX*> getFiles() const;
    CDictionaryX getMediaAssetReference() const;
    CDictionaryX getMediaAssetReference(const CDocumentContext& documentContext) const;

    // Readers of a stored asset: its number (0 when missing), its file names as joined for display (empty
    // without files) and its 'DBdt' text.
    static UInt32 sGetNumberFromDictionary(const CDictionaryX& dictionary);
    static CString sGetFilenamesFromDictionary(const CDictionaryX& dictionary);
    static CString sGetCDTrackFromDictionary(const CDictionaryX& dictionary);

    // What the last search kept of this asset, null when nothing; a new one replaces and deletes the old. Only
    // searches use them: nothing may change the searched assets during a search and each asset is tested by one
    // worker, so no lock guards them.
    CMediaAssetSearchTexts* getSearchTexts() const { return mSearchTexts; }
    void setSearchTexts(CMediaAssetSearchTexts* searchTexts);

private:
    struct SUnjoined {};
    CMediaAsset(SUnjoined, CMediaAssetLibrary* owner, const CDictionaryX& dictionary, UInt32 loadFlags);

    CMediaAssetInternals* mInternals;
    // Beside the internals: a search reads the texts for every asset, a restore of a list the number.
    CMediaAssetSearchTexts* mSearchTexts = nullptr;
    mutable std::atomic<UInt32> mNumber = 0;
};
