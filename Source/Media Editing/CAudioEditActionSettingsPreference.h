// The numbers of an edit action's settings preference (a dictionary under one key per action): a missing key, or
// a value that is not a number, gives the default, so a damaged preference never stops the editor.

#pragma once

#include "CDictionary.h"

struct SPref;

struct SAudioEditActionSettingsPreference {
    explicit SAudioEditActionSettingsPreference(const SPref& pref);

    Float32 getFloat32(const char* key, Float32 defaultValue) const;
    UInt32 getUInt32(const char* key, UInt32 defaultValue) const;

    CDictionary mDictionary;
};
