/*
 * Fetches one settings dictionary at construction and answers each read from it. Both getters send
 * their key through the same type filter, then leave the conversion and the default to
 * CDictionary's static getters.
 */
#include "CAudioEditActionSettingsPreference.h"

#include "CPreferences.h"

namespace {

// The stored value when it is a number of any kind.
const SDictionaryValue* sNumber(const CDictionary& dictionary, const char* key)
{
    CString name(key);
    if (!dictionary.contains(name))
        return nullptr;
    const SDictionaryValue& value = dictionary.getValue(name);
    // A range test on the type tags, so it holds only while the numeric kinds stay together
    // between kFloat32 and kUInt64.
    return ((value.mType >= SDictionaryValue::kFloat32) && (value.mType <= SDictionaryValue::kUInt64)) ? &value :
                                                                                                       nullptr;
}

} // namespace

SAudioEditActionSettingsPreference::SAudioEditActionSettingsPreference(const SPref& pref) :
        mDictionary(CPreferences::getDictionary(pref, CString::mEmpty))
{
}

Float32 SAudioEditActionSettingsPreference::getFloat32(const char* key, Float32 defaultValue) const
{
    return CDictionary::getFloat32(sNumber(mDictionary, key), defaultValue);
}

UInt32 SAudioEditActionSettingsPreference::getUInt32(const char* key, UInt32 defaultValue) const
{
    return CDictionary::getUInt32(sNumber(mDictionary, key), defaultValue);
}
