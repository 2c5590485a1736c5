#include "CDictionaryImplementation.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"

void CDictionaryImplementation::copyEntriesFrom(const CDictionaryImplementation& other)
{
    for (const CString& key : other.getKeys())
        copyValueFrom(other, key);
}

void CDictionaryImplementation::copyValueFrom(const CDictionaryImplementation& other, const CString& key)
{
    switch (other.getValueType(key)) {
        case kValueTypeBool:        setBool(key, other.getBool(key, false));                           break;
        case kValueTypeArray:       setArray(key, other.getArray(key));                                break;
        case kValueTypeData:        setData(key, other.getData(key));                                  break;
        case kValueTypeDictionary:  setDictionary(key, other.getDictionary(key));                      break;
        case kValueTypeNumber:      setNumber(key, other.getNumber(key, CNumber::getZero()));          break;
        case kValueTypeString:      setString(key, other.getString(key, CString::mEmpty));             break;
        default:                                                                                        break;
    }
}
