/*
 * Checks how LV2 plug-ins appear as audio components: their names, the numbers in their
 * descriptions, and how a description filters the list. Both helpers call sUseLV2TestBundles
 * before searching, so the tests need no set-up of their own. sFind collects a whole walk, while
 * sFindURI looks up one plug-in and gives null when no component stands for it.
 */
#include "CAudioComponent.h"

#include "LV2TestBundles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Host::CAudioComponent;
using Host::SAudioComponentDescription;

namespace {

// The last find is the cursor for the next: null starts the walk and a null answer ends it. The
// pointers are borrowed, as nothing here frees them.
std::vector<const CAudioComponent*> sFind(const SAudioComponentDescription& description)
{
    sUseLV2TestBundles();
    std::vector<const CAudioComponent*> found;
    for (const CAudioComponent* component = CAudioComponent::findNext(nullptr, description); component != nullptr;
         component = CAudioComponent::findNext(component, description))
        found.push_back(component);
    return found;
}

const CAudioComponent* sFindURI(const std::string& uri)
{
    sUseLV2TestBundles();
    return sFindLV2Component(uri);
}

} // namespace

TEST(CAudioComponentTests, FNV1aHashesAreTheStandardOnes)
{
    EXPECT_EQ(CAudioComponent::getHash(""), 0x811C9DC5u);
    // FNV-1a xors in a byte, then multiplies modulo 2^32: (0x811C9DC5 ^ 0x61) * 0x01000193 gives
    // 0xE40C292C. Subtypes and manufacturers are such hashes, so a changed algorithm would change
    // those numbers.
    EXPECT_EQ(CAudioComponent::getHash("a"), 0xE40C292Cu);
    EXPECT_EQ(CAudioComponent::getHash("foobar"), 0xBF9CF968u);
}

TEST(CAudioComponentTests, PluginsWithAudioAndEventsAreMusicEffectsAndTheUnservedAreLeftOut)
{
    const CAudioComponent* delay = sFindURI("urn:sonarium-tests:acme-delay");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->getName(), "Acme/..: De/lay");
    EXPECT_EQ(delay->getDescription().mType, CAudioComponent::kTypeEffect);
    EXPECT_EQ(delay->getDescription().mSubtype, CAudioComponent::getHash("urn:sonarium-tests:acme-delay"));
    EXPECT_EQ(delay->getDescription().mManufacturer, CAudioComponent::getHash("Acme/.."));

    const CAudioComponent* events = sFindURI("urn:sonarium-tests:events");
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->getDescription().mType, CAudioComponent::kTypeMusicEffect);
    for (const char* uri : {"urn:sonarium-tests:generator", "urn:sonarium-tests:needs-feature",
                            "urn:sonarium-tests:cv-input"})
        EXPECT_EQ(sFindURI(uri), nullptr) << uri;
}

TEST(CAudioComponentTests, ADescriptionNarrowsTheWalkAndZeroMatchesAnything)
{
    const CAudioComponent* events = sFindURI("urn:sonarium-tests:events");
    ASSERT_NE(events, nullptr);
    std::vector<const CAudioComponent*> music = sFind({CAudioComponent::kTypeMusicEffect, 0, 0});
    EXPECT_EQ(std::count(music.begin(), music.end(), events), 1);
    for (const CAudioComponent* component : music)
        EXPECT_EQ(component->getDescription().mType, CAudioComponent::kTypeMusicEffect);
    std::vector<const CAudioComponent*> exact = sFind(events->getDescription());
    // A full description, with all three fields set, must single out one component.
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0], events);
    // The fields must match together: the subtype exists, but under the music effect type, so
    // asking for it as an effect finds nothing.
    EXPECT_TRUE(sFind({CAudioComponent::kTypeEffect, events->getDescription().mSubtype, 0}).empty());
}

TEST(CAudioComponentTests, TheSWHAmplifierIsNamedByItsAuthor)
{
    if (!sHasSWHPlugins())
        GTEST_SKIP() << "swh-lv2 is not installed";
    const CAudioComponent* amp = sFindURI(kSWHAmpURI);
    ASSERT_NE(amp, nullptr);
    EXPECT_EQ(amp->getName(), "Steve Harris: Simple amplifier");
    EXPECT_EQ(amp->getDescription().mType, CAudioComponent::kTypeEffect);
    EXPECT_EQ(amp->getDescription().mManufacturer, CAudioComponent::getHash("Steve Harris"));
}
