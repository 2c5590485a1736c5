// The fields of settings that are stored in either dictionary kind (the toolbox's CDictionary, the platform's
// CDictionaryX), read and written alike so that a settings class needs one reader and one writer template over
// both. A duration is a dictionary of its own; one without keys takes the default.

#pragma once

#include "CArray.h"
#include "CString.h"
#include "CTimeInfo.h"

class CDictionary;
class CDictionaryX;

CTimeInfo sGetTime(const CDictionary& dictionary, const CString& key, const CTimeInfo& defaultTime);
CTimeInfo sGetTime(const CDictionaryX& dictionary, const CString& key, const CTimeInfo& defaultTime);

void sSet(CDictionary& dictionary, const CString& key, bool value);
void sSet(CDictionary& dictionary, const CString& key, UInt32 value);
void sSet(CDictionary& dictionary, const CString& key, Float32 value);
void sSet(CDictionary& dictionary, const CString& key, const CString& value);
void sSet(CDictionary& dictionary, const CString& key, const CTimeInfo& value);
void sSet(CDictionary& dictionary, const CString& key, const TNArray<CString>& value);

void sSet(CDictionaryX& dictionary, const CString& key, bool value);
void sSet(CDictionaryX& dictionary, const CString& key, UInt32 value);
void sSet(CDictionaryX& dictionary, const CString& key, Float32 value);
void sSet(CDictionaryX& dictionary, const CString& key, const CString& value);
void sSet(CDictionaryX& dictionary, const CString& key, const CTimeInfo& value);
void sSet(CDictionaryX& dictionary, const CString& key, const TNArray<CString>& value);
