// Array and dictionary preferences for the platform layer's property-list containers, in the same store as the
// toolbox's typed preferences.

#pragma once

class CArrayX;
class CDictionaryX;
class CString;
struct SPref;

// Empty containers when the key is unset (or holds another kind of value).
CArrayX sGetArrayXPref(const SPref& key, const CString& applicationID);
CDictionaryX sGetDictionaryXPref(const SPref& key, const CString& applicationID);
// A container that is not held in memory stores nothing, which removes the key.
void sSetArrayXPref(const SPref& key, const CArrayX& array);
void sSetDictionaryXPref(const SPref& key, const CDictionaryX& dictionary);
