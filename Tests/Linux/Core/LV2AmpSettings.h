// Settings of the hosted swh amplifier at a gain, as a saved unit state holds them: its ClassInfo with the Turtle
// that lilv reads, under "currentSettings".

#pragma once

#include "CAudioComponent.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CString.h"
#include "LV2TestBundles.h"

#include <string>

// Null when the plug-in is not installed.
inline const Host::CAudioComponent* sFindLV2Component(const std::string& uri)
{
    for (const Host::CAudioComponent* component = Host::CAudioComponent::findNext(nullptr, {0, 0, 0});
         component != nullptr; component = Host::CAudioComponent::findNext(component, {0, 0, 0}))
        if (component->getURI() == uri)
            return component;
    return nullptr;
}

inline CDictionaryX sLV2AmpSettings(const Host::CAudioComponent& amp, double gain)
{
    const Host::SAudioComponentDescription& description = amp.getDescription();
    std::string turtle = sLV2AmpGainTurtle(gain);
    CDictionaryX classInfo;
    classInfo.setUInt32(CString("type"), description.mType);
    classInfo.setUInt32(CString("subtype"), description.mSubtype);
    classInfo.setUInt32(CString("manufacturer"), description.mManufacturer);
    classInfo.setUInt32(CString("version"), 0);
    classInfo.setString(CString("name"), CString("Gain"));
    classInfo.setData(CString("data"), CData(turtle.data(), (UInt32) turtle.size()));
    CDictionaryX settings;
    settings.setDictionary(CString("currentSettings"), classInfo);
    return settings;
}
