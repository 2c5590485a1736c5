// Items whose value is a number of type T, read and written with the providers' getter and setter of T. An absent
// value shows as the empty text ("0" while editing) and is copied as 0; an empty text removes the value, any
// other text is read by the C library's rules for T (0 when it has no leading number).
//
// Instantiated for UInt8, UInt16, SInt32, UInt32, UInt64 (integers) and Float32, Float64 (floating point;
// Float64 only as the base of the date and interval items).

#pragma once

#include "CMetadataItem.h"

template <typename T> class TNumericMetadataItem : public CMetadataItem {
public:
    using CMetadataItem::CMetadataItem;

    UInt32 getValueTypeID() const override;
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
    virtual T getValue(const CMetadataValueProvider& provider) const;

    // Searched as numbers of T (kind 1): "value" holds a T; a provider without the value reads 0.
    CMetadataItemValueCompareInfo* newValueCompareInfo(const CDictionaryX& dictionary) const override;
    // The text of the value as a present value is shown.
    CString getCompareValueString(const CDictionaryX& dictionary) const override;
    // The text is read as T is read from text.
    CDictionaryX makeCompareInfoDictionaryFromString(UInt8 operation, const CString& text) const override;
    TPtrArray<const CMetadataValueProvider*> getMatchingValueProviders(
            const TPtrArray<const CMetadataValueProvider*>& providers,
            const CMetadataItemValueCompareInfo& compareInfo) const override;
    SMetadataValueProviderInfo* newValueProviderInfo(const CMetadataValueProvider& provider) const override;
    SInt32 (*getValueProviderInfoCompareProc() const)(const SMetadataValueProviderInfo* info1,
            const SMetadataValueProviderInfo* info2, void* ascending) override;

protected:
    // The comparison value of a criterion.
    static T getCompareValue(const CDictionaryX& dictionary);

    // The text of a present value.
    virtual CString getValueText(T value) const = 0;
};

// Decimal texts without a field width.
template <typename T> class TIntegerMetadataItem : public TNumericMetadataItem<T> {
public:
    using TNumericMetadataItem<T>::TNumericMetadataItem;

    CMetadataItem* copy() const override;

protected:
    CString getValueText(T value) const override;
};

// Texts with a field width and a number of digits after the point.
template <typename T> class TFloatMetadataItem : public TNumericMetadataItem<T> {
public:
    TFloatMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily, UInt32 flags,
            UInt32 fieldWidth, UInt32 digits);

    CMetadataItem* copy() const override;

    UInt32 getFieldWidth() const { return mFieldWidth; }
    UInt32 getDigits() const { return mDigits; }

protected:
    CString getValueText(T value) const override;

private:
    UInt32 mFieldWidth;
    UInt32 mDigits;
};

extern template class TNumericMetadataItem<UInt8>;
extern template class TNumericMetadataItem<UInt16>;
extern template class TNumericMetadataItem<SInt32>;
extern template class TNumericMetadataItem<UInt32>;
extern template class TNumericMetadataItem<UInt64>;
extern template class TNumericMetadataItem<Float32>;
extern template class TNumericMetadataItem<Float64>;
extern template class TIntegerMetadataItem<UInt8>;
extern template class TIntegerMetadataItem<UInt16>;
extern template class TIntegerMetadataItem<SInt32>;
extern template class TIntegerMetadataItem<UInt32>;
extern template class TIntegerMetadataItem<UInt64>;
extern template class TFloatMetadataItem<Float32>;
extern template class TFloatMetadataItem<Float64>;
