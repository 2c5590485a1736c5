/*
 * Exercises ownership, item order, type matching and byte sharing on named pasteboards. Two
 * objects made with the same name see the same content, and the right to put flavors comes from
 * calling clear, so the tests that store something clear first. Synchronize tells an object
 * whether it owns the content or whether the content changed since it last looked. The tests that
 * create pasteboards use different names, which keeps their content apart.
 */
#include "CPasteboard.h"

#include <gtest/gtest.h>

namespace {

Host::SPasteboardFlavor sFlavor(const std::string& type, std::vector<uint8_t> bytes)
{
    return Host::SPasteboardFlavor{type, std::move(bytes), true};
}

} // namespace

TEST(CPasteboardTests, OnlyTheOwnerThatHasSeenTheContentPuts)
{
    Host::CPasteboard writer("test.owner");
    Host::CPasteboard other("test.owner");
    // Nobody has cleared yet, so this object is not the owner and the put is refused.
    EXPECT_FALSE(writer.putItemFlavor(1, sFlavor("a.type", {1})));

    writer.clear();
    EXPECT_EQ(writer.synchronize(), (uint32_t) Host::CPasteboard::kClientIsOwner);
    // The change is reported once: this call marks the content as seen, and the next one returns
    // 0.
    EXPECT_EQ(other.synchronize(), (uint32_t) Host::CPasteboard::kModified);
    EXPECT_EQ(other.synchronize(), 0U);
    // Being up to date is not enough to put, because this object has not called clear.
    EXPECT_FALSE(other.putItemFlavor(1, sFlavor("a.type", {1})));
    EXPECT_TRUE(writer.putItemFlavor(1, sFlavor("a.type", {1, 2})));

    // Another writer's clear takes the pasteboard away until the first one clears again.
    other.clear();
    EXPECT_FALSE(writer.putItemFlavor(1, sFlavor("a.type", {3})));
    EXPECT_EQ(writer.synchronize(), (uint32_t) Host::CPasteboard::kModified);
    // The flavor the first writer stored went away with the other object's clear.
    EXPECT_EQ(writer.getItemCount(), 0U);
}

TEST(CPasteboardTests, KeepsItemsAndFlavorsInOrder)
{
    Host::CPasteboard pasteboard("test.items");
    pasteboard.clear();
    ASSERT_TRUE(pasteboard.putItemFlavor(7, sFlavor("first.type", {1})));
    ASSERT_TRUE(pasteboard.putItemFlavor(3, sFlavor("second.type", {2})));
    ASSERT_TRUE(pasteboard.putItemFlavor(7, sFlavor("third.type", {3})));
    // Putting a type the item already has replaces its bytes but keeps its place, so the list
    // below stays first, third and the data reads 4.
    ASSERT_TRUE(pasteboard.putItemFlavor(7, sFlavor("first.type", {4})));

    EXPECT_EQ(pasteboard.getItemCount(), 2U);
    // Positions start at 1 and follow the first put of an identifier, so 7 comes before 3.
    // Positions outside 1 to 2 give 0.
    EXPECT_EQ(pasteboard.getItemIdentifier(1), 7U);
    EXPECT_EQ(pasteboard.getItemIdentifier(2), 3U);
    EXPECT_EQ(pasteboard.getItemIdentifier(0), 0U);
    EXPECT_EQ(pasteboard.getItemIdentifier(3), 0U);
    EXPECT_EQ(pasteboard.copyItemFlavors(7), (std::vector<std::string>{"first.type", "third.type"}));
    EXPECT_TRUE(pasteboard.copyItemFlavors(99).empty());

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pasteboard.copyItemFlavorData(7, "first.type", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>{4});
    EXPECT_FALSE(pasteboard.copyItemFlavorData(3, "first.type", bytes));
}

TEST(CPasteboardTests, ConformsByIdentifierOrToTheGenericTypes)
{
    // Identifiers match regardless of case, and the audio type conforms to both generic types. The
    // relation is one-way: public.data does not conform to the audio type.
    struct SCase {
        const char* mType;
        const char* mConformingTo;
        bool mConforms;
    } cases[] = {
            {"com.example.audio", "com.example.audio", true},
            {"com.example.audio", "COM.Example.Audio", true},
            {"com.example.audio", "public.data", true},
            {"com.example.audio", "public.item", true},
            {"com.example.audio", "com.example.video", false},
            {"public.data", "com.example.audio", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Host::CPasteboard::conformsTo(c.mType, c.mConformingTo), c.mConforms)
                << c.mType << " -> " << c.mConformingTo;
}

TEST(CPasteboardTests, SharedBytesStayAliveAndUncopied)
{
    Host::CPasteboard pasteboard("test.shared");
    pasteboard.clear();
    auto held = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7, 8, 9});
    // The braces give an owner, a pointer and a size. The owner keeps the vector alive while the
    // other two describe its bytes.
    ASSERT_TRUE(pasteboard.putItemFlavorBytes(1, "a.type", {held, held->data(), held->size()}, true));

    Host::SPasteboardBytes shared;
    ASSERT_TRUE(pasteboard.shareItemFlavorData(1, "a.type", shared));
    // An equal address, not just equal content, shows that nothing was copied on the way in or
    // out.
    EXPECT_EQ(shared.mBytes, held->data());
    EXPECT_EQ(shared.mSize, 3U);
    EXPECT_FALSE(pasteboard.shareItemFlavorData(1, "b.type", shared));
    EXPECT_FALSE(pasteboard.shareItemFlavorData(2, "a.type", shared));

    // A reader's share outlives the item and the putter's hold.
    ASSERT_TRUE(pasteboard.shareItemFlavorData(1, "a.type", shared));
    pasteboard.clear();
    // The test's own reference has to go as well, or it would keep the bytes alive and the next
    // check would prove nothing.
    held.reset();
    EXPECT_EQ(std::vector<uint8_t>(shared.mBytes, shared.mBytes + shared.mSize), (std::vector<uint8_t>{7, 8, 9}));

    // Bytes put by value are shared the same way.
    ASSERT_TRUE(pasteboard.putItemFlavor(1, sFlavor("a.type", {4, 5})));
    ASSERT_TRUE(pasteboard.shareItemFlavorData(1, "a.type", shared));
    EXPECT_EQ(std::vector<uint8_t>(shared.mBytes, shared.mBytes + shared.mSize), (std::vector<uint8_t>{4, 5}));
}
