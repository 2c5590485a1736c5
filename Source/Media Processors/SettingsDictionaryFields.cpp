#include "SettingsDictionaryFields.h"

#include "CArrayX.h"
#include "CDictionary.h"
#include "CDictionaryX.h"

CTimeInfo sGetTime(const CDictionary& dictionary, const CString& key, const CTimeInfo& defaultTime)
{
    const CDictionary& time = dictionary.getDictionary(key);
    return (time.getKeyCount() > 0) ? CTimeInfo(time) : defaultTime;
}

CTimeInfo sGetTime(const CDictionaryX& dictionary, const CString& key, const CTimeInfo& defaultTime)
{
    CDictionaryX time = dictionary.getDictionary(key);
    return (time.getCount() > 0) ? CTimeInfo(time) : defaultTime;
}

void sSet(CDictionary& dictionary, const CString& key, bool value) { dictionary.set(key, value); }
void sSet(CDictionary& dictionary, const CString& key, UInt32 value) { dictionary.set(key, value); }
void sSet(CDictionary& dictionary, const CString& key, Float32 value) { dictionary.set(key, value); }
void sSet(CDictionary& dictionary, const CString& key, const CString& value) { dictionary.set(key, value); }
void sSet(CDictionary& dictionary, const CString& key, const CTimeInfo& value)
{
    dictionary.set(key, value.getCDictionary());
}
void sSet(CDictionary& dictionary, const CString& key, const TNArray<CString>& value) { dictionary.set(key, value); }

void sSet(CDictionaryX& dictionary, const CString& key, bool value) { dictionary.setBool(key, value); }
void sSet(CDictionaryX& dictionary, const CString& key, UInt32 value) { dictionary.setUInt32(key, value); }
void sSet(CDictionaryX& dictionary, const CString& key, Float32 value) { dictionary.setFloat32(key, value); }
void sSet(CDictionaryX& dictionary, const CString& key, const CString& value) { dictionary.setString(key, value); }
void sSet(CDictionaryX& dictionary, const CString& key, const CTimeInfo& value)
{
    dictionary.setDictionary(key, value.getDictionary());
}
void sSet(CDictionaryX& dictionary, const CString& key, const TNArray<CString>& value)
{
    CArrayX array;
    for (const CString& name : value)
        array += name;
    dictionary.setArray(key, array);
}
