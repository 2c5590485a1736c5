/*
 * Implements the number items once for all T: a table entry picked by T at compile time supplies
 * the type code, getter, setter and text parser, so the shared methods need no branch on the type.
 * Text output runs from getValueAsString through getValue to the subclass's getValueText; text
 * input runs through the entry's parser to its setter. The integer and float subclasses add only
 * formatting and copy(). Because the templates are defined here and not in the header, other files
 * can use just the types instantiated at the end.
 */
#include "TNumericMetadataItem.h"

#include "CString.h"

namespace {

// How values of one number type are named, read, written and parsed.
template <typename T> struct SNumberAccess {
    // A multi-character literal packed into an integer, so its value is up to the compiler; with
    // the usual ones 'UI08' is 0x55493038.
    UInt32 mValueTypeID;
    T (CMetadataValueProvider::*mGet)(UInt32 itemID) const;
    // Takes a const reference because a member pointer's type must match the setter's signature
    // exactly.
    void (CMetadataValueStorage::*mSet)(UInt32 itemID, const T& value);
    // A plain function pointer: the lambdas below capture nothing, so they convert to it and the
    // entries can stay constexpr.
    T (*mParse)(const CString& text);
};

// The general entry holds code 0 and null pointers, so a T without its own entry still compiles
// but has nothing to call. Add the entry before instantiating a new T.
template <typename T> constexpr SNumberAccess<T> sAccess{};
template <> constexpr SNumberAccess<UInt8> sAccess<UInt8>{'UI08', &CMetadataValueProvider::getUInt8,
        &CMetadataValueStorage::setUInt8, [](const CString& text) { return text.getUInt8(); }};
template <> constexpr SNumberAccess<UInt16> sAccess<UInt16>{'UI16', &CMetadataValueProvider::getUInt16,
        &CMetadataValueStorage::setUInt16, [](const CString& text) { return text.getUInt16(); }};
template <> constexpr SNumberAccess<SInt32> sAccess<SInt32>{'SI32', &CMetadataValueProvider::getSInt32,
        &CMetadataValueStorage::setSInt32, [](const CString& text) { return text.getSInt32(); }};
template <> constexpr SNumberAccess<UInt32> sAccess<UInt32>{'UI32', &CMetadataValueProvider::getUInt32,
        &CMetadataValueStorage::setUInt32, [](const CString& text) { return text.getUInt32(); }};
template <> constexpr SNumberAccess<UInt64> sAccess<UInt64>{'UI64', &CMetadataValueProvider::getUInt64,
        &CMetadataValueStorage::setUInt64, [](const CString& text) { return text.getUInt64(); }};
template <> constexpr SNumberAccess<Float32> sAccess<Float32>{'Fl32', &CMetadataValueProvider::getFloat32,
        &CMetadataValueStorage::setFloat32, [](const CString& text) { return text.getFloat32(); }};
// Float64 items exist only as dates and intervals, which answer their own codes.
template <> constexpr SNumberAccess<Float64> sAccess<Float64>{0, &CMetadataValueProvider::getFloat64,
        &CMetadataValueStorage::setFloat64, [](const CString& text) { return text.getFloat64(); }};

} // namespace

template <typename T> UInt32 TNumericMetadataItem<T>::getValueTypeID() const
{
    return sAccess<T>.mValueTypeID;
}

// An absent value is copied as 0.
template <typename T> void TNumericMetadataItem<T>::copyValue(const CMetadataValueProvider& source,
        CMetadataValueStorage& destination) const
{
    (destination.*sAccess<T>.mSet)(getItemID(), getValue(source));
}

template <typename T> CString TNumericMetadataItem<T>::getValueAsString(const CMetadataValueProvider& provider,
        bool forEditing) const
{
    // Presence is tested first because getValue returns a bare T, which cannot tell an absent
    // value from a stored 0; a stored 0 goes on to getValueText in both modes.
    if (!provider.hasValue(getItemID()))
        return forEditing ? CString("0") : CString::mEmpty;

    return getValueText(getValue(provider));
}

template <typename T> void TNumericMetadataItem<T>::setValueFromString(const CString& text,
        CMetadataValueStorage& storage) const
{
    // Empty text is caught before parsing, since the parser would turn it into a number and the
    // item would become present.
    if (text.isEmpty())
        storage.removeValue(getItemID());
    else
        (storage.*sAccess<T>.mSet)(getItemID(), sAccess<T>.mParse(text));
}

// Virtual, so an override changes what copyValue and getValueAsString see as well.
template <typename T> T TNumericMetadataItem<T>::getValue(const CMetadataValueProvider& provider) const
{
    return (provider.*sAccess<T>.mGet)(getItemID());
}

template <typename T> CMetadataItem* TIntegerMetadataItem<T>::copy() const
{
    // The base class depends on T, so its members are found only through this->.
    return new TIntegerMetadataItem<T>(this->getItemID(), this->getName(CMetadataItem::kNameStylePlain),
            this->getName(CMetadataItem::kNameStyleWithFamily), this->getFlags());
}

template <typename T> CString TIntegerMetadataItem<T>::getValueText(T value) const
{
    return CString(value);
}

template <typename T> TFloatMetadataItem<T>::TFloatMetadataItem(UInt32 itemID, const CString& name,
        const CString& nameWithFamily, UInt32 flags, UInt32 fieldWidth, UInt32 digits) :
        TNumericMetadataItem<T>(itemID, name, nameWithFamily, flags), mFieldWidth(fieldWidth), mDigits(digits)
{
}

template <typename T> CMetadataItem* TFloatMetadataItem<T>::copy() const
{
    // Width and digits go along, so that the copy formats its values like the original.
    return new TFloatMetadataItem<T>(this->getItemID(), this->getName(CMetadataItem::kNameStylePlain),
            this->getName(CMetadataItem::kNameStyleWithFamily), this->getFlags(), mFieldWidth, mDigits);
}

template <typename T> CString TFloatMetadataItem<T>::getValueText(T value) const
{
    return CString(value, mFieldWidth, mDigits);
}

// These lines pair with the extern template declarations in the header. A new T needs both, or its
// users fail to link.
template class TNumericMetadataItem<UInt8>;
template class TNumericMetadataItem<UInt16>;
template class TNumericMetadataItem<SInt32>;
template class TNumericMetadataItem<UInt32>;
template class TNumericMetadataItem<UInt64>;
template class TNumericMetadataItem<Float32>;
template class TNumericMetadataItem<Float64>;
template class TIntegerMetadataItem<UInt8>;
template class TIntegerMetadataItem<UInt16>;
template class TIntegerMetadataItem<SInt32>;
template class TIntegerMetadataItem<UInt32>;
template class TIntegerMetadataItem<UInt64>;
template class TFloatMetadataItem<Float32>;
template class TFloatMetadataItem<Float64>;
