#include "TPointerCounts.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct SItem {
    int mValue;
};

} // namespace

// Random adds and removals over a few hundred items, whose addresses cluster in one array as assets' do, checked
// after every step against a plain map: runs of neighbouring slots form and are cut in every way, and tables made
// larger ahead of time keep every count.
TEST(TPointerCountsTests, AgreesWithAMapThroughRandomChanges)
{
    std::vector<SItem> items(300);
    TPointerCounts<SItem> counts;
    std::unordered_map<const SItem*, UInt32> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 60000; step++) {
        const SItem* item = &items[random() % items.size()];
        if (step % 997 == 0)
            counts.reserve((UInt32) (random() % 700));
        switch (random() % 5) {
            case 0:
            case 1:
                counts.add(item);
                expected[item]++;
                break;
            case 2: {
                auto found = expected.find(item);
                ASSERT_EQ(counts.removeOne(item), found != expected.end());
                if ((found != expected.end()) && (--found->second == 0))
                    expected.erase(found);
                break;
            }
            case 3:
                ASSERT_EQ(counts.removeEvery(item), expected.erase(item) != 0);
                break;
            default: {
                bool isAbsent = !expected.contains(item);
                ASSERT_EQ(counts.addIfAbsent(item), isAbsent);
                if (isAbsent)
                    expected[item] = 1;
                break;
            }
        }
        ASSERT_EQ(counts.getItemCount(), expected.size()) << step;
        for (const SItem& other : items) {
            if ((step % 64 != 0) && (&other != item))
                continue;
            auto found = expected.find(&other);
            ASSERT_EQ(counts.getCount(&other), (found != expected.end()) ? found->second : 0) << step;
        }
    }
}

TEST(TPointerCountsTests, EmptyCopiedAndCleared)
{
    SItem first{1}, second{2};
    TPointerCounts<SItem> counts;
    EXPECT_EQ(counts.getCount(&first), 0u);
    EXPECT_FALSE(counts.removeOne(&first));
    EXPECT_FALSE(counts.removeEvery(&first));

    counts.add(&first);
    counts.add(&first);
    counts.add(&second);
    TPointerCounts<SItem> copy = counts;
    counts.removeAll();
    EXPECT_EQ(counts.getItemCount(), 0u);
    EXPECT_EQ(counts.getCount(&first), 0u);
    EXPECT_EQ(copy.getCount(&first), 2u);
    EXPECT_EQ(copy.getCount(&second), 1u);

    // Usable again once cleared.
    counts.add(&second);
    EXPECT_EQ(counts.getCount(&second), 1u);
}
