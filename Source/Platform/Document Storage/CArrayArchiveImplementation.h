// The array inside an archive ('ArAr'). Read from an archive, it answers the typed getters from the loaded
// bytes; streamed into a write archive, every add writes the item at once and keeps only its reference. The
// operations that would change a read array or look at references, other than getItemAt (which gives where the
// item's object begins), are not supported and stop the program.

#pragma once

#include "CArchive.h"
#include "CArrayImplementation.h"

class CArrayArchiveImplementation : public CArrayImplementation {
public:
    // Empty; depth counts the containers around it.
    explicit CArrayArchiveImplementation(CArchive& archive, UInt32 depth = 0);
    ~CArrayArchiveImplementation() override;

    // Read mode: takes the items of the array object, or none when it is no array or too deep; gives the item
    // type of the first item.
    SInt32 fill(const UInt8* object);
    CArchive& getArchive() const { return mArchive; }
    const std::vector<UInt8>& getReferences() const { return mReferences; }

    void add(const void* item) override;
    void addData(const CData& data) override;
    void addDictionary(const CDictionaryX& dictionary) override;
    void addNumber(const CNumber& number) override;
    void addString(const CString& string) override;
    bool contains(const void* item) const override;
    CArrayX getArrayAtIndex(UInt32 index) const override;
    CData getDataAtIndex(UInt32 index) const override;
    CDictionaryX getDictionaryAtIndex(UInt32 index) const override;
    CNumber getNumberAtIndex(UInt32 index) const override;
    CString getStringAtIndex(UInt32 index) const override;
    UInt32 getIndexOf(const void* item) const override;
    const void* getItemAt(UInt32 index) const override;
    UInt32 getCount() const override;
    void insertAtIndex(const void* item, UInt32 index) override;
    void setAtIndex(const void* item, UInt32 index) override;
    void setAtIndex(const CData& data, UInt32 index) override;
    void setAtIndex(const CDictionaryX& dictionary, UInt32 index) override;
    void setAtIndex(const CNumber& number, UInt32 index) override;
    void setAtIndex(const CString& string, UInt32 index) override;
    void removeAtIndex(UInt32 index) override;
    void removeAll() override;
    void apply(ApplyProc applyProc, void* context) const override;
    void sort(CompareProc compareProc, void* context) override;
    void sortCDictionaryArray(const CString& key, UInt32 option) override;
    OSType getImplementationKind() const override { return 'ArAr'; }
    CArrayImplementation* copy() const override;
    void addArray(const CArrayX& array) override;
    void setAtIndex(const CArrayX& array, UInt32 index) override;
    void addFrom(const CArrayImplementation& other) override;

private:
    const SArchiveItem& getItem(UInt32 index) const;
    // Keeps the reference when the write succeeded.
    void keep(SError error, UInt64 index);

    CArchive& mArchive;
    UInt32 mDepth;
    UInt64 mCount;
    std::vector<SArchiveItem> mItems;
    std::vector<UInt8> mReferences;
};
