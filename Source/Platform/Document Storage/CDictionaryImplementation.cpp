/*
 * Supplies the parts of a dictionary storage that can be built from its virtual getters and
 * setters. A copy starts in copyEntriesFrom, which lets the source drive: its copyEntriesInto
 * walks the entries and calls back copyValueFrom on the target, which picks a typed getter and
 * setter by value kind. The fixed-width setters all end in setNumber, so a storage need only
 * implement that one.
 */
#include "CDictionaryImplementation.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"

void CDictionaryImplementation::applyToKeys(KeyProc keyProc, void* context) const
{
    // The loop runs over copied keys, so a procedure that removes entries does not disturb it.
    for (const CString& key : getKeys())
        keyProc(key, context);
}

void CDictionaryImplementation::copyEntriesFrom(const CDictionaryImplementation& other)
{
    // Going through the source's override matters: a 'DiWr' source lists no keys, yet still hands
    // over its entries here.
    other.copyEntriesInto(*this);
}

void CDictionaryImplementation::copyEntriesInto(CDictionaryImplementation& target) const
{
    for (const CString& key : getKeys())
        target.copyValueFrom(*this, key);
}

void CDictionaryImplementation::copyValueFrom(const CDictionaryImplementation& other, const CString& key)
{
    // The kind was just found, so the fallback values only fill the getters' parameters.
    switch (other.getValueType(key)) {
        case kValueTypeBool:        setBool(key, other.getBool(key, false));                           break;
        case kValueTypeArray:       setArray(key, other.getArray(key));                                break;
        case kValueTypeData:        setData(key, other.getData(key));                                  break;
        case kValueTypeDictionary:  setDictionary(key, other.getDictionary(key));                      break;
        case kValueTypeNumber:      setNumber(key, other.getNumber(key, CNumber::getZero()));          break;
        case kValueTypeString:      setString(key, other.getString(key, CString::mEmpty));             break;
        // A missing key or raw value leaves the target's existing entry as it was, not removed.
        default:                                                                                        break;
    }
}

void CDictionaryImplementation::setFloat32(const CString& key, Float32 value)
{
    // The parameter's type selects the CNumber constructor, so each width keeps its own setter.
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setFloat64(const CString& key, Float64 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setSInt8(const CString& key, SInt8 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setSInt16(const CString& key, SInt16 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setSInt32(const CString& key, SInt32 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setSInt64(const CString& key, SInt64 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setUInt8(const CString& key, UInt8 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setUInt16(const CString& key, UInt16 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setUInt32(const CString& key, UInt32 value)
{
    setNumber(key, CNumber(value));
}

void CDictionaryImplementation::setUInt64(const CString& key, UInt64 value)
{
    setNumber(key, CNumber(value));
}
