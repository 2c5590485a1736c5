// The catalogue of plug-ins. Until plug-in families are hosted here, every request is answered by a not-found
// stand-in that keeps the family, the name and the settings asked for; the caller owns the instance.

#pragma once

#include "BasicTypes.h"

class CAudioPlugin;
class CDictionaryX;
class CString;

class CAudioPluginRegistry {
public:
    static CAudioPlugin* createAudioPluginInstance(OSType familyType, const CString& name,
                                                   const CDictionaryX& settings);
};
