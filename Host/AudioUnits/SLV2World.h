// What the components and units of this topic share: the one lilv world with the plug-ins found in it, the URID
// map every plug-in and state is given, and the lilv nodes that the look-ups name. lilv is not safe across
// threads: every call on the world, its plug-ins, nodes and states holds mLock; running an instance does not.

#pragma once

#include "CAudioComponent.h"
#include "CAudioUnit.h"

#include <lilv/lilv.h>
#include <sord/sord.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Host {

struct SLV2Preset {
    LilvNode* mNode;
    std::string mName;
};

struct SLV2Plugin {
    enum EPortKind : uint8_t { kPortAudioIn, kPortAudioOut, kPortControlIn, kPortControlOut, kPortAtomIn,
                               kPortAtomOut, kPortUnconnected };

    const LilvPlugin* mPlugin = nullptr;
    std::vector<EPortKind> mPortKinds;
    std::vector<std::string> mSymbols;
    // The starting value of every control port (0 for the others), within the port's range as its parameter
    // info gives it.
    std::vector<float> mDefaults;
    // The port indices of the control inputs in port order, and their numbers by symbol (the first of a symbol).
    std::vector<uint32_t> mControlInputs;
    std::unordered_map<std::string, uint32_t> mControlInputsBySymbol;
    uint16_t mAudioInputs = 0;
    uint16_t mAudioOutputs = 0;
    // In lilv's order; read on first use, under the world's lock.
    mutable bool mArePresetsRead = false;
    mutable std::vector<SLV2Preset> mPresets;
    // The infos of the first kMaximumParameterCount control inputs; read on first use, under the world's lock.
    mutable bool mAreParametersRead = false;
    mutable std::vector<SAudioUnitParameterInfo> mParameters;
};

struct SLV2World {
    // Loads the world on the first call.
    static SLV2World& get();

    uint32_t map(const char* uri);
    const char* unmap(uint32_t urid);

    // The features every instance and state is given (null-terminated).
    const LV2_Feature* const* getFeatures() const { return mFeatures; }
    // The presets whose states are of the plug-in, under mLock.
    const std::vector<SLV2Preset>& getPresets(const SLV2Plugin& plugin);
    // The parameter infos of the plug-in, under mLock; they never change once read.
    const std::vector<SAudioUnitParameterInfo>& getParameters(const SLV2Plugin& plugin);
    // Whether the state (or null) is of the plug-in: lv2:appliesTo of a state from outside may name anything, a
    // collection or a text as well as a plug-in.
    static bool isStateOf(const LilvState* state, const SLV2Plugin& plugin);
    // Whether lilv can take the text as a state: it stops the process on a text without a preset in it. Under mLock.
    bool isStateText(const std::string& text);

    std::mutex mLock;
    LilvWorld* mWorld = nullptr;
    LV2_URID_Map mMap{};
    LV2_URID_Unmap mUnmap{};
    uint32_t mAtomSequence = 0;
    uint32_t mAtomChunk = 0;
    uint32_t mAtomFloat = 0;
    std::vector<std::unique_ptr<CAudioComponent>> mComponents;

private:
    SLV2World();
    void addComponents();
    std::unique_ptr<SLV2Plugin> newPlugin(const LilvPlugin* plugin) const;

    LV2_Feature mMapFeature{};
    LV2_Feature mUnmapFeature{};
    const LV2_Feature* mFeatures[3]{};
    std::vector<std::unique_ptr<SLV2Plugin>> mPlugins;
    SordWorld* mSordWorld = nullptr;

    // Plug-ins map while they run, on any thread: a lock of its own.
    std::mutex mURIDLock;
    std::unordered_map<std::string, uint32_t> mURIDs;
    // A deque keeps every text where it is, so unmap's answers stay valid.
    std::deque<std::string> mURIs;
};

}
