/*
 * Walks the world's list of LV2 components with a filter that may leave fields open, and makes the
 * 32-bit hashes that stand for texts in a component's description.
 */
#include "CAudioComponent.h"

#include "SLV2World.h"

namespace Host {

namespace {

bool sMatches(uint32_t wanted, uint32_t value)
{
    return (wanted == 0) || (wanted == value);
}

} // namespace

const CAudioComponent* CAudioComponent::findNext(const CAudioComponent* previous,
                                                 const SAudioComponentDescription& description)
{
    SLV2World& world = SLV2World::get();
    // The stored index lets a search resume just past the previous match, so repeated calls visit
    // the matches in list order.
    for (size_t index = (previous != nullptr) ? previous->mIndex + 1 : 0; index < world.mComponents.size();
         index++) {
        const CAudioComponent& component = *world.mComponents[index];
        const SAudioComponentDescription& own = component.mDescription;
        if (sMatches(description.mType, own.mType) && sMatches(description.mSubtype, own.mSubtype) &&
            sMatches(description.mManufacturer, own.mManufacturer))
            return &component;
    }
    return nullptr;
}

uint32_t CAudioComponent::getHash(const std::string& text)
{
    uint32_t hash = 2166136261u;
    // Unsigned, so that a byte from 0x80 up changes just the low eight bits and is not
    // sign-extended.
    for (unsigned char byte : text)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

}
