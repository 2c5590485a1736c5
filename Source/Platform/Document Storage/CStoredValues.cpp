/*
 * Checks the kind of a stored value before using it, so that data of an unexpected kind leads to
 * an answer the caller can handle. Array checks rest on the item type the array reports, and flags
 * are accepted in several spellings.
 */
#include "CStoredValues.h"

#include "CNumber.h"
#include "CString.h"

namespace {

bool sIsArrayOf(const CArrayX& array, SInt32 itemType)
{
    // An empty array has no first item to give it a type, so it passes for every item type.
    return (array.getCount() == 0) || (array.getItemType() == itemType);
}

} // namespace

bool CStoredValues::holdsArrayOf(const CDictionaryX& dictionary, const CString& key, SInt32 itemType)
{
    switch (dictionary.getValueType(key)) {
        // No value type while the key is present means a value of some unlisted kind, which is not
        // the same as an absent key.
        case CDictionaryImplementation::kValueTypeNone:     return !dictionary.containsKey(key);
        case CDictionaryImplementation::kValueTypeArray:    return sIsArrayOf(dictionary.getArray(key), itemType);
        default:                                            return false;
    }
}

CArrayX CStoredValues::getArrayOf(const CDictionaryX& dictionary, const CString& key, SInt32 itemType)
{
    return getArrayOf(dictionary.getArray(key), itemType);
}

CArrayX CStoredValues::getArrayOf(const CArrayX& array, SInt32 itemType)
{
    return sIsArrayOf(array, itemType) ? array : CArrayX();
}

bool CStoredValues::getBool(const CDictionaryX& dictionary, const CString& key, bool defaultValue)
{
    switch (dictionary.getValueType(key)) {
        case CDictionaryImplementation::kValueTypeBool:
            return dictionary.getBool(key, defaultValue);
        case CDictionaryImplementation::kValueTypeNumber:
            // Compared as floating point, so 0.5 counts as true and is not cut to 0.
            return dictionary.getNumber(key, CNumber::getZero()).getFloat64() != 0.0;
        case CDictionaryImplementation::kValueTypeString: {
            CString text = dictionary.getString(key, CString::mEmpty);
            for (const char* name : {"YES", "true", "1"})
                if (text.equals(CString(name), CString::kCompareCaseInsensitive))
                    return true;
            for (const char* name : {"NO", "false", "0"})
                if (text.equals(CString(name), CString::kCompareCaseInsensitive))
                    return false;
            // The whole text must match: "yes" is true, but "yes please" gives the default.
            return defaultValue;
        }
        default:
            return defaultValue;
    }
}
