// Settings of the hosted swh amplifier at a gain, as a saved unit state holds them: its ClassInfo with the Turtle
// that lilv reads, under "currentSettings".

#pragma once

#include "CAudioComponent.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CString.h"

#include <string>

constexpr const char* kLV2AmpURI = "http://plugin.org.uk/swh-plugins/amp";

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
    std::string turtle = std::string("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                     "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                     "<urn:sonarium-tests:gain> a pset:Preset ; lv2:appliesTo <") +
            kLV2AmpURI + "> ; lv2:port [ lv2:symbol \"gain\" ; pset:value " + std::to_string(gain) + " ] .\n";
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
