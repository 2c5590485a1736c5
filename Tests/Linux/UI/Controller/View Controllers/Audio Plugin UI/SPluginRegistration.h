// Where a family's scan would have put a plug-in: the settings window asks the registry for the plug-in's presets.

#pragma once

#include "CAudioPluginRegistry.h"
#include "CDictionaryX.h"

inline void sRegisterPluginName(OSType family, const char* name)
{
    UInt32 count = CAudioPluginRegistry::getAudioPluginInfoCount(family);
    for (UInt32 index = 0; index < count; index++) {
        CString registered;
        bool isEnabled = false;
        CAudioPluginRegistry::getAudioPluginInfoAtIndex(family, index, &registered, &isEnabled);
        if (registered == CString(name))
            return;
    }
    CAudioPluginRegistry::registerAudioPluginInfo(
            family, CString(name), [](const CString&) { return true; },
            [](const CString&, const CDictionaryX&) -> CAudioPlugin* { return nullptr; });
}
