// The effect components of this platform: the LV2 plug-ins of LV2_PATH (default ~/.lv2:/usr/lib/lv2:
// /usr/local/lib/lv2), read through lilv once, on the first look-up, for the process's life.
//
// A plug-in is a component of type 'aufx' when it has audio inputs and outputs, 'aumf' when it also has an event
// (atom) input. A plug-in without audio input or output, with a port we cannot connect (a CV or old event port
// that is not optional), or that requires a feature we do not give (we give URID map and unmap) is not listed.
// Its subtype and manufacturer are the FNV-1a 32 hashes of its URI and of its author's name, so they stay the same
// from one run to the next; its name is "author: plug-in name", or the plug-in name alone without an author.
//
// Look-ups may come from any thread.

#pragma once

#include <cstdint>
#include <string>

namespace Host {

struct SLV2Plugin;

struct SAudioComponentDescription {
    uint32_t mType;
    uint32_t mSubtype;
    uint32_t mManufacturer;
};

class CAudioComponent {
public:
    static constexpr uint32_t kTypeEffect = 'aufx';
    static constexpr uint32_t kTypeMusicEffect = 'aumf';

    // The first component after previous (null: from the start) whose description matches the given one, where a
    // 0 field matches anything; null when there is none.
    static const CAudioComponent* findNext(const CAudioComponent* previous,
                                           const SAudioComponentDescription& description);
    // FNV-1a 32 of the UTF-8 bytes.
    static uint32_t getHash(const std::string& text);

    // Empty when the plug-in's name is.
    const std::string& getName() const { return mName; }
    const SAudioComponentDescription& getDescription() const { return mDescription; }
    const std::string& getURI() const { return mURI; }

    CAudioComponent(const CAudioComponent&) = delete;
    CAudioComponent& operator=(const CAudioComponent&) = delete;

    // The plug-in behind the component, for the units made of it.
    const SLV2Plugin& getPlugin() const { return *mPlugin; }

private:
    friend struct SLV2World;

    CAudioComponent() = default;

    uint32_t mIndex = 0;
    std::string mName;
    std::string mURI;
    SAudioComponentDescription mDescription{};
    const SLV2Plugin* mPlugin = nullptr;
};

}
