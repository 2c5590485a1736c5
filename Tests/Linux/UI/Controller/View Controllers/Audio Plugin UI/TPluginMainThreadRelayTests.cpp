// The relay of plug-in calls to the main loop: what other threads post is delivered on the main thread in the next
// pass, settings updates once per plug-in however many came, reports each once in their order.

#include "Audio Plugin UI/TPluginMainThreadRelay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The tests tell plug-ins apart by address, so the relay must pass on the very pointer it was
// given.
struct SPlugin {
    int mNumber;
};

struct SDelivery {
    const SPlugin* mPlugin;
    std::string mMessage;  // empty for a settings update
    bool mIsOnMainThread;
};

// Shared by all tests and unlocked: the posting threads are joined before the main thread runs a
// pass or reads the list.
std::vector<SDelivery>& sDeliveries()
{
    static std::vector<SDelivery> sDeliveries;
    return sDeliveries;
}

// One relay serves all tests. They reach it only inside their posts, so it is first built on a
// posting thread, not on the main one.
TPluginMainThreadRelay<SPlugin>& sRelay()
{
    static TPluginMainThreadRelay<SPlugin> sRelay(
            [](const SPlugin* plugin) {
                sDeliveries().push_back({plugin, std::string(), Host::CRunLoop::isMainThread()});
            },
            [](const SPlugin* plugin, const CString& message) {
                sDeliveries().push_back({plugin, message.getCString().getBytes(), Host::CRunLoop::isMainThread()});
            });
    return sRelay;
}

struct TPluginMainThreadRelayTest : public ::testing::Test {
    void SetUp() override
    {
        // Runs before the clear so that anything an earlier test left queued is delivered now and
        // then dropped; the other way round it would count in this test.
        Host::CRunLoop::getMain().runOnePass();
        sDeliveries().clear();
    }
    void postFromAnotherThread(const std::function<void()>& posts)
    {
        std::thread thread(posts);
        // Once this returns, all posts are queued, so the next pass sees the complete set.
        thread.join();
    }

    SPlugin mFirst{1};
    SPlugin mSecond{2};
};

TEST_F(TPluginMainThreadRelayTest, SettingsUpdatesAreCoalescedPerPluginAndPass)
{
    postFromAnotherThread([this] {
        for (int update = 0; update < 1000; update++) {
            sRelay().postSettingsDidUpdate(mFirst);
            // The first plug-in is posted 1000 times and the second 500, yet one pass must give
            // two deliveries, ordered by each plug-in's first post.
            if ((update % 2) == 0)
                sRelay().postSettingsDidUpdate(mSecond);
        }
    });
    // Still empty after the join: posting only queues, and nothing is delivered until the main
    // loop runs.
    EXPECT_TRUE(sDeliveries().empty());
    Host::CRunLoop::getMain().runOnePass();
    ASSERT_EQ(sDeliveries().size(), 2U);
    EXPECT_EQ(sDeliveries()[0].mPlugin, &mFirst);
    EXPECT_EQ(sDeliveries()[1].mPlugin, &mSecond);
    for (const SDelivery& delivery : sDeliveries())
        EXPECT_TRUE(delivery.mIsOnMainThread);

    // A later pass delivers what came after the earlier one.
    postFromAnotherThread([this] { sRelay().postSettingsDidUpdate(mSecond); });
    Host::CRunLoop::getMain().runOnePass();
    ASSERT_EQ(sDeliveries().size(), 3U);
    EXPECT_EQ(sDeliveries()[2].mPlugin, &mSecond);
    // With nothing new posted, a further pass must not repeat an update already delivered.
    Host::CRunLoop::getMain().runOnePass();
    EXPECT_EQ(sDeliveries().size(), 3U);
}

TEST_F(TPluginMainThreadRelayTest, ReportsKeepTheirOrderAndTheirTexts)
{
    // The first plug-in sends "one" twice, so merging equal reports, or reports of one plug-in,
    // would give fewer than four deliveries.
    const std::pair<SPlugin*, const char*> reports[] = {
            {&mFirst, "one"}, {&mSecond, "two"}, {&mFirst, "one"}, {&mFirst, "three"}};
    postFromAnotherThread([&reports] {
        for (const auto& [plugin, message] : reports)
            sRelay().postReport(*plugin, CString(message));
    });
    EXPECT_TRUE(sDeliveries().empty());
    Host::CRunLoop::getMain().runOnePass();
    ASSERT_EQ(sDeliveries().size(), std::size(reports));
    for (size_t index = 0; index < std::size(reports); index++) {
        EXPECT_EQ(sDeliveries()[index].mPlugin, reports[index].first) << index;
        EXPECT_EQ(sDeliveries()[index].mMessage, reports[index].second) << index;
        EXPECT_TRUE(sDeliveries()[index].mIsOnMainThread);
    }
}

} // namespace
