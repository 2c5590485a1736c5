// The in-memory array ('CFAr') over a platform array. The platform array holds plain pointers until the first
// typed append, which replaces it by one that holds (retains) property-list objects; arrays read from property
// lists hold objects from the start.

#pragma once

#include "CArrayImplementation.h"

namespace Host {
class CPropertyListArray;
class CPropertyListObject;
}

class CArrayCFImplementation : public CArrayImplementation {
public:
    explicit CArrayCFImplementation(UInt32 capacityHint);
    // Over a copy of one level of the array (null: empty, plain pointers); the item type is that of its first
    // value (0 for an empty array and for booleans and dates).
    CArrayCFImplementation(const Host::CPropertyListArray* array, SInt32& itemType);
    ~CArrayCFImplementation() override;

    CArrayCFImplementation(const CArrayCFImplementation&) = delete;
    CArrayCFImplementation& operator=(const CArrayCFImplementation&) = delete;

    // A new in-memory array over a copy of one level of the platform array, with the detected item type.
    static CArrayX wrapCFArray(const Host::CPropertyListArray* array);
    // The platform array of an in-memory array (made to hold objects first; plain pointers are dropped), null
    // for other kinds. Not retained for the caller.
    static Host::CPropertyListArray* getCFMutableArray(const CArrayX& array);
    // With one reference for the caller: the array's own platform array when it is in memory (shared), else a
    // new one holding its items, converted to any depth.
    static Host::CPropertyListArray* createCFArrayFrom(const CArrayX& array);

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
    OSType getImplementationKind() const override { return 'CFAr'; }
    CArrayImplementation* copy() const override;
    void addArray(const CArrayX& array) override;
    void setAtIndex(const CArrayX& array, UInt32 index) override;
    void addFrom(const CArrayImplementation& other) override;

private:
    explicit CArrayCFImplementation(Host::CPropertyListArray* array) : mArray(array) {}

    bool retainsValues() const;
    void makeRetaining();
    // Adopts the created object.
    void append(const Host::CPropertyListObject* object);
    void replace(const Host::CPropertyListObject* object, UInt32 index);
    template <typename T> const T* getObjectAs(UInt32 index) const;

    Host::CPropertyListArray* mArray;
};
