// What every property-list array storage answers: in memory ('CFAr') or inside an archive ('ArAr'). Items are
// untyped references: property-list objects in a typed array, whatever the caller stores in an untyped one.
// CArrayX checks indexes and item types before it calls in.

#pragma once

#include "BasicTypes.h"
#include "CSmallBlocks.h"

class CArrayX;
class CData;
class CDictionaryX;
class CNumber;
class CString;

class CArrayImplementation : public Host::CSmallBlockObject {
public:
    using ApplyProc = void (*)(const void* item, void* context);
    // -1, 0 or 1 as item1 sorts before, with or after item2.
    using CompareProc = SInt32 (*)(const void* item1, const void* item2, void* context);

    static constexpr UInt32 kNotFound = 0xFFFFFFFF;

    virtual ~CArrayImplementation() = default;

    virtual void add(const void* item) = 0;
    virtual void addData(const CData& data) = 0;
    virtual void addDictionary(const CDictionaryX& dictionary) = 0;
    virtual void addNumber(const CNumber& number) = 0;
    virtual void addString(const CString& string) = 0;
    virtual bool contains(const void* item) const = 0;
    virtual CArrayX getArrayAtIndex(UInt32 index) const = 0;
    virtual CData getDataAtIndex(UInt32 index) const = 0;
    virtual CDictionaryX getDictionaryAtIndex(UInt32 index) const = 0;
    virtual CNumber getNumberAtIndex(UInt32 index) const = 0;
    virtual CString getStringAtIndex(UInt32 index) const = 0;
    // kNotFound when absent.
    virtual UInt32 getIndexOf(const void* item) const = 0;
    virtual const void* getItemAt(UInt32 index) const = 0;
    virtual UInt32 getCount() const = 0;
    // The count is allowed: appends.
    virtual void insertAtIndex(const void* item, UInt32 index) = 0;
    virtual void setAtIndex(const void* item, UInt32 index) = 0;
    virtual void setAtIndex(const CData& data, UInt32 index) = 0;
    virtual void setAtIndex(const CDictionaryX& dictionary, UInt32 index) = 0;
    virtual void setAtIndex(const CNumber& number, UInt32 index) = 0;
    virtual void setAtIndex(const CString& string, UInt32 index) = 0;
    virtual void removeAtIndex(UInt32 index) = 0;
    virtual void removeAll() = 0;
    virtual void apply(ApplyProc applyProc, void* context) const = 0;
    virtual void sort(CompareProc compareProc, void* context) = 0;
    // By the text under the key, a dictionary without it counting as the empty text.
    virtual void sortCDictionaryArray(const CString& key, UInt32 option) = 0;
    virtual OSType getImplementationKind() const = 0;
    virtual CArrayImplementation* copy() const = 0;
    // The array as one item; one of another kind is stored as this kind holds it.
    virtual void addArray(const CArrayX& array) = 0;
    virtual void setAtIndex(const CArrayX& array, UInt32 index) = 0;
    // Every item of another implementation of the same kind.
    virtual void addFrom(const CArrayImplementation& other) = 0;
    // Every item of an array of any storage, by that array's item type; items of an untyped array are skipped.
    void addItemsOf(const CArrayX& array);
};
