// The ordered list of the property-list documents: items of one kind (arrays, data, dictionaries, numbers or
// strings), or untyped item references. A handle over its own implementation, in memory or inside an archive;
// a copy builds a new implementation (in memory: a new array holding the same items, not copies of them).
//
// Indexes out of range, a null item or function, and items of another type than the array's are programming
// errors that stop the program.

#pragma once

#include "CArrayImplementation.h"

struct CArrayInternalsX;

class CArrayX {
public:
    // The item types.
    enum : SInt32 {
        kItemTypeReference = 0,
        kItemTypeArray = 1,
        kItemTypeData = 2,
        kItemTypeDictionary = 3,
        kItemTypeNumber = 4,
        kItemTypeString = 5,
    };

    // Empty, in memory, sorted, untyped.
    explicit CArrayX(UInt32 capacityHint = 0);
    // Takes ownership; not sorted.
    CArrayX(CArrayImplementation* implementation, SInt32 itemType);
    CArrayX(const CArrayX& other);
    virtual ~CArrayX();

    CArrayX& operator=(const CArrayX& other);

    // The same count and the same item reference at every index (identity, not equal contents).
    bool operator==(const CArrayX& other) const;
    bool operator!=(const CArrayX& other) const { return !(*this == other); }

    CArrayImplementation* getImplementation() const;
    SInt32 getItemType() const;
    UInt32 getCount() const;
    bool isSorted() const;

    const void* getItemAt(UInt32 index) const;
    // Null when empty.
    const void* getLastItem() const;
    CArrayX getArrayAtIndex(UInt32 index) const;
    CData getDataAtIndex(UInt32 index) const;
    CDictionaryX getDictionaryAtIndex(UInt32 index) const;
    CNumber getNumberAtIndex(UInt32 index) const;
    CString getStringAtIndex(UInt32 index) const;
    bool contains(const void* item) const;
    // CArrayImplementation::kNotFound when absent.
    UInt32 getIndexOf(const void* item) const;

    void add(const void* item, bool uniqueOnly = false);
    void insertAtIndex(const void* item, UInt32 index);
    void setAtIndex(const void* item, UInt32 index);
    void setAtIndex(const CArrayX& array, UInt32 index);
    void setAtIndex(const CData& data, UInt32 index);
    void setAtIndex(const CDictionaryX& dictionary, UInt32 index);
    void setAtIndex(const CNumber& number, UInt32 index);
    void setAtIndex(const CString& string, UInt32 index);

    // Typed appends: the array must be empty or of that item type already.
    CArrayX& operator+=(const CArrayX& array);
    CArrayX& operator+=(const CData& data);
    CArrayX& operator+=(const CDictionaryX& dictionary);
    CArrayX& operator+=(const CNumber& number);
    CArrayX& operator+=(const CString& string);

    // The first occurrence, if any.
    void remove(const void* item);
    void removeAtIndex(UInt32 index);
    void removeItemsOf(const CArrayX& other);
    void removeAll();

    void apply(CArrayImplementation::ApplyProc applyProc, void* context) const;
    void sort(CArrayImplementation::CompareProc compareProc, void* context);
    void sortCDictionaryArray(const CString& key, UInt32 option);

    // Non-empty arrays must have the same item type.
    void addFrom(const CArrayX& other, bool removeDuplicates);
    // Each reference that occurs more than once keeps only its last occurrence.
    void removeDuplicates();

    // The items, plus the objects of nested arrays and dictionaries; the array itself not counted.
    UInt32 getObjectCount() const;

private:
    // Stops the program, naming the operation, unless a typed append of that type is allowed; afterwards the
    // array has that type and is not sorted.
    void prepareForAppend(SInt32 itemType, const char* operation);

    CArrayInternalsX* mInternals;
};
