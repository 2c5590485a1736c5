// Two plug-in families of the manager's tests, registered once for the program with the plug-ins of each, and
// every plug-in of them switched on again before each test.

#pragma once

#include "CAudioPluginFamilyImages.h"
#include "CAudioPluginRegistry.h"
#include "CQFGainAudioPlugin.h"

#include <gtest/gtest.h>

#include <vector>

struct SPluginManagerFamily {
    OSType mType;
    const char* mName;
    std::vector<const char*> mPlugins;
};

inline const std::vector<SPluginManagerFamily>& sPluginManagerFamilies()
{
    static const std::vector<SPluginManagerFamily> sFamilies = {
            {'TsMa', "Manager Effects", {"Chorus", "Echo", "Flanger"}},
            {'TsMb', "Manager Tools", {"Meter", "Tuner"}},
    };
    return sFamilies;
}

// The manager never makes plug-ins; the registry asks for a factory all the same.
inline CAudioPlugin* sMakeManagerPlugin(const CString&, const CDictionaryX& settings)
{
    return new CQFGainAudioPlugin(settings);
}

// The registry's index of each family, in the order above.
inline std::vector<UInt32> sRegisterPluginManagerFamilies()
{
    static const bool sRegistered = [] {
        for (const SPluginManagerFamily& family : sPluginManagerFamilies()) {
            CAudioPluginRegistry::registerAudioPluginFamily(family.mType, CString(family.mName),
                                                            &CAudioPluginFamilyImages::getImage('QuFe'), [] {});
            for (const char* name : family.mPlugins)
                CAudioPluginRegistry::registerAudioPluginInfo(
                        family.mType, CString(name), [](const CString&) { return true; }, sMakeManagerPlugin);
        }
        return true;
    }();
    std::vector<UInt32> indexes;
    for (const SPluginManagerFamily& family : sPluginManagerFamilies()) {
        for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginFamilyCount(); index++)
            if (CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(index) == family.mType)
                indexes.push_back(index);
        for (UInt32 index = 0; index < family.mPlugins.size(); index++)
            CAudioPluginRegistry::setAudioPluginInfoAtIndex(family.mType, index, true);
    }
    EXPECT_EQ(indexes.size(), sPluginManagerFamilies().size()) << sRegistered;
    return indexes;
}
