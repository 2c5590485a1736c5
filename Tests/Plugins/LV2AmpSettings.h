// Unit states as hosted effects keep them: a ClassInfo dictionary with the Turtle that lilv reads, and the swh
// amplifier's at a gain under "currentSettings", as its settings hold it.

#pragma once

#include "CAudioComponent.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CString.h"
#include "LV2TestBundles.h"

#include <string>

// A unit's ClassInfo with that state text.
inline CDictionaryX sLV2ClassInfo(const Host::SAudioComponentDescription& description, const char* name,
                                  const std::string& turtle)
{
    CDictionaryX classInfo;
    classInfo.setUInt32(CString("type"), description.mType);
    classInfo.setUInt32(CString("subtype"), description.mSubtype);
    classInfo.setUInt32(CString("manufacturer"), description.mManufacturer);
    classInfo.setUInt32(CString("version"), 0);
    classInfo.setString(CString("name"), CString(name));
    classInfo.setData(CString("data"), CData(turtle.data(), (UInt32) turtle.size()));
    return classInfo;
}

inline CDictionaryX sLV2AmpSettings(const Host::CAudioComponent& amp, double gain)
{
    CDictionaryX settings;
    settings.setDictionary(CString("currentSettings"),
                           sLV2ClassInfo(amp.getDescription(), "Gain", sLV2AmpGainTurtle(gain)));
    return settings;
}
