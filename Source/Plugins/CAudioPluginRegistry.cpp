#include "CAudioPluginRegistry.h"

#include "CNotFoundAudioPlugin.h"

CAudioPlugin* CAudioPluginRegistry::createAudioPluginInstance(OSType familyType, const CString& name,
                                                              const CDictionaryX& settings)
{
    return new CNotFoundAudioPlugin(familyType, name, settings);
}
