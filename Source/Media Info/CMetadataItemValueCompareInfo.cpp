/*
 * Carries a search criterion between its stored dictionary and the item that understands it. The
 * item makes and interprets the comparison value, so the value getters and the editor setters here
 * hand their work to it, while the value kind stays as constructed. The static functions are
 * shared tools for item classes: they build dictionaries, compare texts and convert durations,
 * with the key names kept in one place.
 */
#include "CMetadataItemValueCompareInfo.h"

#include "CMetadataItem.h"
#include "CString.h"
#include "CTimeInfo.h"

namespace {

constexpr UInt32 kTextMatchOptions =
        CString::kCompareCaseInsensitive | CString::kCompareNonliteral | CString::kCompareLocalized;

// Being a local static, the key is built on first use and so is ready even for code that runs
// during static initialization elsewhere.
const CString& sItemIDKey()
{
    static const CString sKey("itemID");
    return sKey;
}

} // namespace

// mOperation repeats the code that the item is given for the dictionary. The setters narrow that
// code to UInt8 on the way, so the two can agree only for codes below 256.
struct CMetadataItemValueCompareInfoInternals {
    CDictionaryX mDictionary;
    const CMetadataItem* mItem;
    UInt32 mValueKind;
    UInt32 mOperation;
};

CMetadataItemValueCompareInfo::CMetadataItemValueCompareInfo(const CMetadataItem* item,
        const CDictionaryX& dictionary) : CMetadataItemValueCompareInfo(item, dictionary, kValueKindNone, 0)
{
}

CMetadataItemValueCompareInfo::CMetadataItemValueCompareInfo(const CMetadataItem* item,
        const CDictionaryX& dictionary, UInt32 valueKind, UInt32 operation) :
        mInternals(new CMetadataItemValueCompareInfoInternals{dictionary, item, valueKind, operation})
{
}

// The third argument is the operation, not the kind; another kind needs the constructor with four
// arguments.
CMetadataItemValueCompareInfo::CMetadataItemValueCompareInfo(const CMetadataItem* item,
        const CDictionaryX& dictionary, UInt32 operation) :
        CMetadataItemValueCompareInfo(item, dictionary, kValueKindText, operation)
{
}

CMetadataItemValueCompareInfo::~CMetadataItemValueCompareInfo()
{
    delete mInternals;
}

CMetadataItemValueCompareInfo* CMetadataItemValueCompareInfo::copy() const
{
    return new CMetadataItemValueCompareInfo(mInternals->mItem, mInternals->mDictionary, mInternals->mValueKind,
            mInternals->mOperation);
}

const CDictionaryX& CMetadataItemValueCompareInfo::getCompareInfoDictionary() const
{
    return mInternals->mDictionary;
}

const CMetadataItem* CMetadataItemValueCompareInfo::getMetadataItem() const
{
    return mInternals->mItem;
}

UInt32 CMetadataItemValueCompareInfo::getValueKind() const
{
    return mInternals->mValueKind;
}

UInt32 CMetadataItemValueCompareInfo::getOperation() const
{
    return mInternals->mOperation;
}

// The item is used without a null test, so it must be set and must outlive the criterion.
CString CMetadataItemValueCompareInfo::getValueString() const
{
    return mInternals->mItem->getCompareValueString(mInternals->mDictionary);
}

Float64 CMetadataItemValueCompareInfo::getValueFloat64() const
{
    return mInternals->mItem->getCompareValueFloat64(mInternals->mDictionary);
}

void CMetadataItemValueCompareInfo::setOperationAndValueFromString(UInt32 operation, const CString& text)
{
    mInternals->mOperation = operation;
    mInternals->mDictionary = mInternals->mItem->makeCompareInfoDictionaryFromString((UInt8) operation, text);
}

void CMetadataItemValueCompareInfo::setOperationAndValueFromFloat64(UInt32 operation, Float64 value)
{
    mInternals->mOperation = operation;
    mInternals->mDictionary = mInternals->mItem->makeCompareInfoDictionaryFromFloat64((UInt8) operation, value);
}

void CMetadataItemValueCompareInfo::setOperationAndValue(UInt32 operation, const CString& text)
{
    mInternals->mOperation = operation;
    mInternals->mDictionary = mInternals->mItem->makeCompareInfoDictionary((UInt8) operation, text);
}

// The dictionary made by newDictionary has no kind, so the item class supplies it. A missing
// operation reads as 0, which is kOperationIs.
CMetadataItemValueCompareInfo* CMetadataItemValueCompareInfo::newWithDictionary(const CMetadataItem* item,
        const CDictionaryX& dictionary, UInt32 valueKind)
{
    return new CMetadataItemValueCompareInfo(item, dictionary, valueKind,
            dictionary.getUInt8(getOperationKey(), 0));
}

CDictionaryX CMetadataItemValueCompareInfo::newDictionary(UInt32 itemID, UInt8 operation)
{
    CDictionaryX dictionary;
    dictionary.setUInt32(sItemIDKey(), itemID);
    dictionary.setUInt8(getOperationKey(), operation);
    return dictionary;
}

bool CMetadataItemValueCompareInfo::matchesText(const CString& text, const CString& value, UInt32 operation)
{
    switch (operation) {
        case kOperationIs:                  return text.equals(value, kTextMatchOptions);
        case kOperationIsNot:               return !text.equals(value, kTextMatchOptions);
        // Every text holds the empty text, so asking for it would find everything.
        case kOperationContains:            return !value.isEmpty() && text.contains(value, kTextMatchOptions);
        // With an empty value this stays the exact opposite of contains: for the text "abc" and an
        // empty value, contains is false and this is true.
        case kOperationDoesNotContain:      return value.isEmpty() || !text.contains(value, kTextMatchOptions);
        // The four tests from here on pass no options, unlike the ones above, so kTextMatchOptions
        // does not apply to them.
        case kOperationBeginsWith:          return text.hasPrefix(value);
        case kOperationDoesNotBeginWith:    return !text.hasPrefix(value);
        case kOperationEndsWith:            return text.hasSuffix(value);
        case kOperationDoesNotEndWith:      return !text.hasSuffix(value);
        default:                            return false;
    }
}

// A missing value counts as 0 seconds.
Float32 CMetadataItemValueCompareInfo::getSeconds(const CDictionaryX& dictionary)
{
    return dictionary.getFloat32(getValueKey(), 0.0f);
}

CString CMetadataItemValueCompareInfo::getTimeText(const CDictionaryX& dictionary, UInt32 timeFormat)
{
    return CTimeInfo(getSeconds(dictionary)).getTimeString(timeFormat);
}

// The same timeFormat must be given to getTimeText to show the time in the form it was entered. A
// text that parses to 90 seconds, with item ID 5 and operation 2, gives itemID 5, operation 2 and
// value 90, which getSeconds reads back as 90.
CDictionaryX CMetadataItemValueCompareInfo::newTimeDictionary(UInt32 itemID, UInt8 operation, const CString& text,
        UInt32 timeFormat)
{
    CTimeInfo time;
    time.setTimeFromString(text, timeFormat);
    CDictionaryX dictionary = newDictionary(itemID, operation);
    dictionary.setFloat32(getValueKey(), time.getSecondCount());
    return dictionary;
}

const CString& CMetadataItemValueCompareInfo::getValueKey()
{
    static const CString sKey("value");
    return sKey;
}

const CString& CMetadataItemValueCompareInfo::getOperationKey()
{
    static const CString sKey("operation");
    return sKey;
}
