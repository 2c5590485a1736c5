// One search criterion: an item, an operation and a comparison value, kept as the small dictionary that smart sets
// store ({"itemID", "operation", "value"}). The item is the registry's prototype and is not owned. Matching only
// reads the criterion, so one criterion may be used by any number of threads at once.
//
// Text operations (value kind 3): 0 is, 1 is not, 2 contains, 3 does not contain (ignoring case and composition,
// localized), 4 begins with, 5 does not begin with, 6 ends with, 7 does not end with (exact characters).
// Numeric operations (value kinds 1 and 2): 0 is, 1 is not, 2 is greater than, 3 is at least, 4 is less than,
// 5 is at most. Any other code matches nothing.

#pragma once

#include "CArray.h"
#include "CDictionaryX.h"

class CMetadataItem;
class CMetadataValueProvider;
struct CMetadataItemValueCompareInfoInternals;

class CMetadataItemValueCompareInfo {
public:
    enum : UInt32 {
        // The item cannot be searched.
        kValueKindNone = 0,
        // A number or duration entered as text that the item parses.
        kValueKindNumber = 1,
        // Float64 seconds since the reference date.
        kValueKindDate = 2,
        // A text used unchanged.
        kValueKindText = 3,
    };

    enum : UInt32 {
        kOperationIs = 0,
        kOperationIsNot = 1,
        kOperationContains = 2,
        kOperationIsGreaterThan = 2,
        kOperationDoesNotContain = 3,
        kOperationIsAtLeast = 3,
        kOperationBeginsWith = 4,
        kOperationIsLessThan = 4,
        kOperationDoesNotBeginWith = 5,
        kOperationIsAtMost = 5,
        kOperationEndsWith = 6,
        kOperationDoesNotEndWith = 7,
    };

    // Kind 0, operation 0.
    CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& dictionary);
    CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& dictionary, UInt32 valueKind,
            UInt32 operation);
    // Kind 3 (text).
    CMetadataItemValueCompareInfo(const CMetadataItem* item, const CDictionaryX& dictionary, UInt32 operation);
    ~CMetadataItemValueCompareInfo();

    CMetadataItemValueCompareInfo(const CMetadataItemValueCompareInfo&) = delete;
    CMetadataItemValueCompareInfo& operator=(const CMetadataItemValueCompareInfo&) = delete;

    // Owned by the caller.
    CMetadataItemValueCompareInfo* copy() const;

    const CDictionaryX& getCompareInfoDictionary() const;
    const CMetadataItem* getMetadataItem() const;
    UInt32 getValueKind() const;
    UInt32 getOperation() const;
    CString getValueString() const;
    Float64 getValueFloat64() const;

    // The criterion editor's setters for kinds 1, 2 and 3: the item makes the new dictionary.
    void setOperationAndValueFromString(UInt32 operation, const CString& text);
    void setOperationAndValueFromFloat64(UInt32 operation, Float64 value);
    void setOperationAndValue(UInt32 operation, const CString& text);

    // Helpers of the item classes.
    // A criterion of the item and kind with the dictionary's "operation" (0 when missing).
    static CMetadataItemValueCompareInfo* newWithDictionary(const CMetadataItem* item,
            const CDictionaryX& dictionary, UInt32 valueKind);
    // {"itemID", "operation"}, for the item's own "value".
    static CDictionaryX newDictionary(UInt32 itemID, UInt8 operation);
    static bool matchesText(const CString& text, const CString& value, UInt32 operation);
    template <typename T> static bool matchesNumber(const T& x, const T& v, UInt32 operation)
    {
        switch (operation) {
            case kOperationIs:              return x == v;
            case kOperationIsNot:           return !(x == v);
            case kOperationIsGreaterThan:   return x > v;
            case kOperationIsAtLeast:       return x >= v;
            case kOperationIsLessThan:      return x < v;
            case kOperationIsAtMost:        return x <= v;
            default:                        return false;
        }
    }
    // The providers for which passes(provider) is true, in their order.
    template <typename F> static TPtrArray<const CMetadataValueProvider*> getMatching(
            const TPtrArray<const CMetadataValueProvider*>& providers, F passes)
    {
        TPtrArray<const CMetadataValueProvider*> matching;
        for (const CMetadataValueProvider* provider : providers) {
            if (passes(*provider))
                matching.add(provider);
        }

        return matching;
    }
    // Seconds kept as Float32 in "value", shown and read as time texts in the format.
    static Float32 getSeconds(const CDictionaryX& dictionary);
    static CString getTimeText(const CDictionaryX& dictionary, UInt32 timeFormat);
    static CDictionaryX newTimeDictionary(UInt32 itemID, UInt8 operation, const CString& text, UInt32 timeFormat);

    // The keys of the operation and of the comparison value.
    static const CString& getOperationKey();
    static const CString& getValueKey();

private:
    CMetadataItemValueCompareInfoInternals* mInternals;
};

// One provider and its value of an item, made while sorting by that item.
struct SMetadataValueProviderInfo {
    using CompareProc = SInt32 (*)(const SMetadataValueProviderInfo* info1, const SMetadataValueProviderInfo* info2,
            void* ascending);

    explicit SMetadataValueProviderInfo(const CMetadataValueProvider* provider) : mProvider(provider) {}
    virtual ~SMetadataValueProviderInfo() = default;

    const CMetadataValueProvider* mProvider;
};

// The value of the item's type: the display text, the number, the duration.
template <typename T> struct TMetadataValueProviderInfo : SMetadataValueProviderInfo {
    TMetadataValueProviderInfo(const CMetadataValueProvider* provider, const T& value) :
            SMetadataValueProviderInfo(provider), mValue(value) {}

    // -1, 0 or 1 by < and > (so a NaN equals everything), reversed when *ascending is false.
    static SInt32 compareValues(const SMetadataValueProviderInfo* info1, const SMetadataValueProviderInfo* info2,
            void* ascending)
    {
        const T& value1 = static_cast<const TMetadataValueProviderInfo*>(info1)->mValue;
        const T& value2 = static_cast<const TMetadataValueProviderInfo*>(info2)->mValue;
        SInt32 result = (value1 < value2) ? -1 : (value2 < value1) ? 1 : 0;
        return *static_cast<const bool*>(ascending) ? result : -result;
    }

    T mValue;
};
