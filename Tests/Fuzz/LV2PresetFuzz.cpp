// Any bytes as the manifest of a user's LV2 bundle with a preset of a hosted effect: the bundle is read as the
// world reads the user's bundles, the effect's factory presets are listed, and each is chosen, kept and set again
// as a unit state, without harm.

#include "CAudioComponent.h"
#include "CAudioUnit.h"
#include "CPropertyListDictionary.h"
#include "FuzzHarness.h"
#include "LV2TestBundles.h"
#include "SLV2World.h"
#include "STemporaryFolder.h"

#include <fstream>

namespace {

// A bundle of its own, outside LV2_PATH: other test programs read the shared bundle folder.
struct SPresetBundleStage {
    SPresetBundleStage()
    {
        sUseLV2TestBundles();
        mComponent = sFindLV2Component("Sonarium Tests: Events", true);
        ::mkdir(mBundlePath.c_str(), 0700);
        Host::SLV2World& world = Host::SLV2World::get();
        std::lock_guard<std::mutex> lock(world.mLock);
        mBundle = lilv_new_file_uri(world.mWorld, nullptr, (mBundlePath + "/").c_str());
    }
    ~SPresetBundleStage()
    {
        Host::SLV2World& world = Host::SLV2World::get();
        std::lock_guard<std::mutex> lock(world.mLock);
        lilv_world_unload_bundle(world.mWorld, mBundle);
        forgetPresets();
        lilv_node_free(mBundle);
    }

    // The effect's presets are read again on their next use. Under the world's lock.
    void forgetPresets() const
    {
        const Host::SLV2Plugin& plugin = mComponent->getPlugin();
        for (const Host::SLV2Preset& preset : plugin.mPresets)
            lilv_node_free(preset.mNode);
        plugin.mPresets.clear();
        plugin.mArePresetsRead = false;
    }

    STemporaryFolder mFolder{"lv2presetfuzz"};
    std::string mBundlePath = mFolder.mPath + "/fuzzed.lv2";
    const Host::CAudioComponent* mComponent = nullptr;
    LilvNode* mBundle = nullptr;
};

SPresetBundleStage* sStage = nullptr;

void sScanPresetBundle(const uint8_t* data, size_t size)
{
    std::ofstream(sStage->mBundlePath + "/manifest.ttl", std::ios::binary | std::ios::trunc)
            .write((const char*) data, (std::streamsize) size);
    Host::SLV2World& world = Host::SLV2World::get();
    {
        std::lock_guard<std::mutex> lock(world.mLock);
        lilv_world_unload_bundle(world.mWorld, sStage->mBundle);
        sStage->forgetPresets();
        lilv_world_load_bundle(world.mWorld, sStage->mBundle);
    }
    Host::CAudioUnit unit(*sStage->mComponent);
    std::vector<Host::SAudioUnitPreset> presets;
    EXPECT_EQ(unit.getFactoryPresets(presets), 0);
    for (const Host::SAudioUnitPreset& preset : presets) {
        if (unit.setPresentPreset(preset) != 0)
            continue;
        Host::CPropertyListDictionary* classInfo = nullptr;
        if (unit.copyClassInfo(classInfo) != 0)
            continue;
        (void) unit.setClassInfo(*classInfo);
        classInfo->release();
    }
}

// A preset of the effect with a port value. The second object of lv2:appliesTo sits behind a comment: one deleted
// "#" makes it a number, which lilv's model orders before the plug-in's URI and so takes as the state's plug-in.
std::vector<std::string> sSeeds()
{
    const std::string prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    return {prefixes + "<urn:sonarium-tests:fuzzed-preset> a pset:Preset ;\n"
                       "  lv2:appliesTo <urn:sonarium-tests:events> #, 2\n"
                       "  ; rdfs:label \"Fuzzed\" ;\n"
                       "  lv2:port [ lv2:symbol \"events\" ; pset:value 1.0 ] .\n",
            prefixes + "@prefix O: <urn:sonarium-tests:> .\n"
                       "O:first a pset:Preset ; lv2:appliesTo O:events ; rdfs:label \"First\" .\n"
                       "O:second a pset:Preset ; lv2:appliesTo O:events ; rdfs:label O:second .\n"};
}

} // namespace

TEST(Fuzz, LV2PresetBundle)
{
    SPresetBundleStage stage;
    ASSERT_NE(stage.mComponent, nullptr);
    sStage = &stage;
    sRunFuzzFamily({"LV2PresetBundle", sScanPresetBundle, sSeeds(), 600, "<>\"@;.,_()[]#"});
    sStage = nullptr;
}
