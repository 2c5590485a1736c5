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

protected:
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
