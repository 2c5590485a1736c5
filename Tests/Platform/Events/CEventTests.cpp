/*
 * Takes CEvent through its uses on a stopped clock: holding parameters, being copied, being sent
 * or posted to one handler, and going out to registered handlers or to a handler list. A send
 * calls the handler before it returns, while a post only queues, so tests run a pass of the loop
 * before they count posts. Within a test the clock moves only through setCurrentTime, which makes
 * the throttle's results exact. SRecordingHandler gathers kinds until takeKinds() empties them,
 * but its mCount runs on, so later counts include earlier deliveries.
 */
#include "CEvent.h"

#include "CEventHandler.h"
#include "CEventHandlerBridge.h"
#include "CString.h"
#include "EventTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

using namespace EventTestSupport;

namespace {

class CEventTests : public testing::Test {
protected:
    // Outlives the locals of a test body and the members of derived fixtures. Its destructor can
    // therefore run leftover posts when their handlers are already gone.
    SMainLoopScope mMain;
};

} // namespace

TEST_F(CEventTests, CarriesClassKindAndTypedParameters)
{
    CEvent event('Thr1');
    // The class fills the upper 32 bits and the kind the lower. The cast must come before the
    // shift: a four-character literal is an int, and shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(event.getClassAndKind(), ((UInt64) 'Cust' << 32) | 'Thr1');
    EXPECT_EQ(event.getKind(), (UInt32) 'Thr1');
    EXPECT_EQ(CEvent('Abcd', 'Efgh').getClassAndKind(), ((UInt64) 'Abcd' << 32) | 'Efgh');

    // The bytes within each integer differ, so a truncated or swapped copy would show. 0.25 has an
    // exact binary form, which lets the float be compared with plain equality.
    UInt32 magnitude = 0xDEADBEEF;
    UInt16 shortValue = 0xBEEF;
    Float32 fraction = 0.25f;
    UInt64 wide = 0x0123456789ABCDEF;
    event.setParameter('magn', 'magn', 4, &magnitude);
    event.setParameter('ushr', 'ushr', 2, &shortValue);
    event.setParameter('Prg%', 'sing', 4, &fraction);
    event.setParameter('ucom', 'ucom', 8, &wide);
    // The event serves as its own object here, since the check compares addresses and never looks
    // at what the pointer leads to.
    event.setObjectParameter('CThr', &event);

    UInt32 magnitudeOut = 0;
    UInt16 shortOut = 0;
    Float32 fractionOut = 0.0f;
    UInt64 wideOut = 0;
    event.getParameter('magn', 'magn', 4, &magnitudeOut);
    event.getParameter('ushr', 'ushr', 2, &shortOut);
    event.getParameter('Prg%', 'sing', 4, &fractionOut);
    event.getParameter('ucom', 'ucom', 8, &wideOut);
    EXPECT_EQ(magnitudeOut, magnitude);
    EXPECT_EQ(shortOut, shortValue);
    EXPECT_EQ(fractionOut, fraction);
    EXPECT_EQ(wideOut, wide);
    EXPECT_EQ(event.getObjectParameter('CThr'), &event);
    EXPECT_TRUE(event.hasParameter('ushr'));
    EXPECT_FALSE(event.hasParameter('none'));

    // Some emitters store a 'magn' in fewer bytes; the reader names the same size.
    UInt8 oneByte = 7;
    event.setParameter('Flag', 'magn', 1, &oneByte);
    UInt8 oneByteOut = 0;
    event.getParameter('Flag', 'magn', 1, &oneByteOut);
    EXPECT_EQ(oneByteOut, 7);
}

// getParameter reports a mismatch through the log, so a caller relies on its variable keeping the
// value it had before the call.
TEST_F(CEventTests, LogsAndKeepsTheDefaultWhenAParameterDoesNotMatch)
{
    CEvent event('Test');
    UInt32 magnitude = 5;
    event.setParameter('magn', 'magn', 4, &magnitude);

    struct SCase {
        OSType mName;
        OSType mType;
        UInt32 mSize;
    };
    const SCase kCases[] = {
            {'magn', 'magn', 8},        // wrong size
            {'magn', 'ucom', 4},        // wrong type
            {'none', 'magn', 4},        // missing
    };
    for (const SCase& testCase : kCases) {
        // One recorder per case, so that the count of 1 below belongs to this case alone.
        SLogRecorder errors;
        // Eight bytes wide, which gives even the size-8 request enough room. The 99 must survive.
        UInt64 out = 99;
        event.getParameter(testCase.mName, testCase.mType, testCase.mSize, &out);
        EXPECT_EQ(out, 99U);
        std::vector<std::string> lines = SLogRecorder::getErrors();
        // Has to be an ASSERT: it leaves the test when the list is empty, before lines[0] would
        // read past the end.
        ASSERT_EQ(lines.size(), 1U);
        // The expected text stops at "line: ", so edits that shift lines in CEvent.cpp do not
        // break it.
        EXPECT_NE(lines[0].find("CEvent.cpp - error \"Can't Get Event Parameter Error\" when getting event parameter, "
                "in getParameter(), line: "), std::string::npos) << lines[0];
    }

    SLogRecorder errors;
    EXPECT_EQ(event.getObjectParameter('none'), nullptr);
    EXPECT_EQ(SLogRecorder::getErrors().size(), 1U);
}

TEST_F(CEventTests, KeepsOneParameterPerNameAndOwnsItsStrings)
{
    CEvent event('Test');
    // Each CString is a temporary that dies at the end of its statement. The text read back below
    // is valid only because the event keeps a string of its own.
    event.setStringParameter('StSt', CString("first"));
    event.setStringParameter('StSt', CString("second"));
    UInt32 magnitude = 1;
    event.setParameter('Ses1', 'magn', 4, &magnitude);
    // The same variable is changed and set again under the same name; the stored 1 must give way
    // to 2 instead of staying as a second entry.
    magnitude = 2;
    event.setParameter('Ses1', 'magn', 4, &magnitude);

    const CString* text = static_cast<const CString*>(event.getObjectParameter('StSt'));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, CString("second"));
    UInt32 magnitudeOut = 0;
    event.getParameter('Ses1', 'magn', 4, &magnitudeOut);
    EXPECT_EQ(magnitudeOut, 2U);

    // A plain value set over a string parameter leaves no string behind.
    event.setParameter('StSt', 'magn', 4, &magnitude);
    event.getParameter('StSt', 'magn', 4, &magnitudeOut);
    EXPECT_EQ(magnitudeOut, 2U);
}

TEST_F(CEventTests, CopiesParametersAndStringsButNotTheThrottle)
{
    CEvent event('Thr1');
    event.setStringParameter('StSt', CString("status"));
    Float32 fraction = 0.5f;
    event.setParameter('Prg%', 'sing', 4, &fraction);
    event.setMinimumInterval(10.0);
    SRecordingHandler handler;
    // Starts the original's 10-second interval at kStartTime. The clock does not move afterwards,
    // so a copy that inherited the interval and the last delivery time would be dropped below.
    event.send(&handler);

    struct SCase {
        CEvent mCopy;
        UInt64 mClassAndKind;
    };
    SCase cases[] = {
            {CEvent(event), ((UInt64) 'Cust' << 32) | 'Thr1'},
            {CEvent(event, 'Thr2'), ((UInt64) 'Cust' << 32) | 'Thr2'},
            {CEvent(event, 'Othr', 'Kind'), ((UInt64) 'Othr' << 32) | 'Kind'},
    };
    for (SCase& testCase : cases) {
        CEvent& copy = testCase.mCopy;
        EXPECT_EQ(copy.getClassAndKind(), testCase.mClassAndKind);
        const CString* original = static_cast<const CString*>(event.getObjectParameter('StSt'));
        const CString* copied = static_cast<const CString*>(copy.getObjectParameter('StSt'));
        ASSERT_NE(copied, nullptr);
        // Different addresses with equal text: each event has its own string, so destroying one
        // cannot take the other's away.
        EXPECT_NE(copied, original);
        EXPECT_EQ(*copied, CString("status"));
        Float32 fractionOut = 0.0f;
        copy.getParameter('Prg%', 'sing', 4, &fractionOut);
        EXPECT_EQ(fractionOut, 0.5f);

        // A copy passes its first delivery and has no minimum interval, however soon after the original's.
        int before = handler.mCount;
        // The count is 1 after the original's send and rises to 3, 5 and 7 over the three copies.
        copy.send(&handler);
        copy.send(&handler);
        EXPECT_EQ(handler.mCount, before + 2);
    }

    // The original keeps its own string when a copy goes.
    { CEvent copy(event); }
    EXPECT_EQ(*static_cast<const CString*>(event.getObjectParameter('StSt')), CString("status"));
}

// Deliveries of one event object at the given clock times: how many reach the handler.
TEST_F(CEventTests, ThrottlesDeliveriesOfOneEventObject)
{
    struct SCase {
        Float64 mInterval;
        // Seconds after kStartTime, one call for each entry.
        std::vector<Float64> mTimes;
        bool mIgnore;
        int mDeliveries;
    };
    // In the row with 0.0, 0.05, 0.11 and 0.15 the first call delivers, the second is dropped, the
    // third comes 0.11 after the last delivery and passes, and the fourth comes only 0.04 after
    // that. The result is 2. A dropped call must not restart the interval, or 0.11 would count as
    // 0.06 after 0.05 and be dropped too.
    const SCase kCases[] = {
            {0.0, {0.0, 0.0}, false, 2},            // interval 0 drops nothing, even within one tick
            {0.0, {0.0, 0.0, 0.0, 0.0}, false, 4},
            {0.1, {0.0, 0.05}, false, 1},
            {0.1, {0.0, 0.05}, true, 2},
            {0.1, {0.0, 0.1}, false, 1},            // not strictly later than the interval
            {0.1, {0.0, 0.11}, false, 2},
            {0.1, {0.0, 0.05, 0.11, 0.15}, false, 2},
            {0.1, {0.0, 0.05, 0.10001, 0.2}, false, 2},
    };
    for (bool isPost : {false, true}) {
        for (const SCase& testCase : kCases) {
            SRecordingHandler handler;
            // The throttle state belongs to the event object, so each case needs a new one.
            CEvent event('Prog');
            event.setMinimumInterval(testCase.mInterval);
            for (Float64 time : testCase.mTimes) {
                // Rounding matters for the row that ends at 0.1: in doubles 1000.1 - 1000.0 comes
                // out slightly above 0.1, while 1000.0 + 0.1 equals the clock's value. The limit
                // therefore has to behave like the sum.
                Host::CRunLoop::setCurrentTime(kStartTime + time);
                if (isPost)
                    event.post(&handler, testCase.mIgnore);
                else
                    event.send(&handler, testCase.mIgnore);
            }
            // For posts this single pass runs at the last clock time, yet the counts match those
            // of sends. The throttle thus decides when the post is made, not when it is delivered.
            mMain.runPass();
            EXPECT_EQ(handler.mCount, testCase.mDeliveries) << (isPost ? "post " : "send ") << testCase.mInterval
                    << " " << testCase.mTimes.size() << " " << testCase.mIgnore;
        }
    }
}

TEST_F(CEventTests, SendsAtOnceOnTheCallersThread)
{
    SRecordingHandler handler;
    handler.mResult = CEvent::kNotHandledError;
    CEvent('Snd1').send(&handler);
    EXPECT_EQ(handler.takeKinds(), "Snd1");

    // No pass runs here, so a send that queued its event would leave the record empty. The join
    // ends the other thread's writes before the handler is read.
    std::thread([&] { CEvent('Snd2').send(&handler); }).join();
    EXPECT_EQ(handler.takeKinds(), "Snd2");
    EXPECT_FALSE(handler.mOnMainThread);

    // A send needs a target, whereas a post to null is ignored, as the next test shows. The death
    // check runs in a child process, so this one goes on.
    EXPECT_DEATH(CEvent('Null').send(nullptr), "");
}

TEST_F(CEventTests, PostsAreDeliveredInOrderAtTheNextPassOnTheMainThread)
{
    SRecordingHandler first, second;
    CEvent('Pst1').post(&first);
    CEvent('Pst2').post(&second);
    CEvent event('Pst3');
    event.post(&first);
    event.setStringParameter('StSt', CString("changed after posting"));
    first.mAction = [](const CEvent& event) {
        // The delivered event is the layer's copy, made at posting time.
        EXPECT_FALSE(event.hasParameter('StSt'));
    };
    // Joining at once fixes the order: Pst4 is queued after Pst2, which goes to the same handler.
    std::thread([&] { CEvent('Pst4').post(&second); }).join();
    CEvent('Null').post(nullptr);

    // Nothing may arrive before the pass, not even the post from the other thread.
    EXPECT_EQ(first.mCount + second.mCount, 0);
    mMain.runPass();
    EXPECT_EQ(first.takeKinds(), "Pst1 Pst3");
    EXPECT_EQ(second.takeKinds(), "Pst2 Pst4");
    EXPECT_TRUE(first.mOnMainThread && second.mOnMainThread);
}

TEST_F(CEventTests, DropsAPostWhoseTargetWasDestroyed)
{
    auto handler = std::make_unique<SRecordingHandler>();
    int deliveries = 0;
    // Counts in a local, because the handler's own mCount is gone once the handler is destroyed.
    handler->mAction = [&](const CEvent&) { deliveries++; };
    CEvent('Gone').post(handler.get());
    handler.reset();
    mMain.runPass();
    EXPECT_EQ(deliveries, 0);

    // A new handler at the recycled address is a different handler: the old post does not reach it.
    alignas(SRecordingHandler) unsigned char storage[sizeof(SRecordingHandler)];
    // Placement new forces both handlers onto one address, which the heap would not guarantee. The
    // address alone cannot tell them apart, but getSerial() can.
    auto* old = new (storage) SRecordingHandler;
    UInt64 oldSerial = old->getSerial();
    CEvent('Old ').post(old);
    old->~SRecordingHandler();
    auto* recycled = new (storage) SRecordingHandler;
    EXPECT_EQ(static_cast<void*>(recycled), static_cast<void*>(storage));
    EXPECT_NE(recycled->getSerial(), oldSerial);
    CEvent('New ').post(recycled);
    mMain.runPass();
    EXPECT_EQ(recycled->takeKinds(), "New ");
    // An object made by placement new is not destroyed with its storage, so the destructor is
    // called by hand.
    recycled->~SRecordingHandler();
}

TEST_F(CEventTests, DeliversEveryPostOfFourThreadsInEachThreadsOrder)
{
    static constexpr UInt32 kThreadCount = 4;
    static constexpr UInt32 kPostsPerThread = 25000;
    // Its counters are plain integers because handleEvent runs on the loop's thread alone; the
    // posting threads use nothing but its address.
    struct SCounter : CEventHandler {
        explicit SCounter(Host::CRunLoop& loop) : mLoop(loop) {}

        SError handleEvent(const CEvent& event) override
        {
            UInt32 thread = 0, index = 0;
            event.getParameter('Thrd', 'magn', 4, &thread);
            event.getParameter('Indx', 'magn', 4, &index);
            // Adds 1 for a wrong index, then the next line expects the one after it, so one gap
            // counts once. Expecting 5 and getting 6 adds 1, and 7 is then in order.
            mOutOfOrder += (index != mNextIndex[thread]);
            mNextIndex[thread] = index + 1;
            // The 100000th delivery ends run() below.
            if (++mCount == kThreadCount * kPostsPerThread)
                mLoop.quit();
            return kNoError;
        }

        Host::CRunLoop& mLoop;
        std::vector<UInt32> mNextIndex = std::vector<UInt32>(kThreadCount, 0);
        UInt32 mCount = 0;
        UInt32 mOutOfOrder = 0;
    } counter(mMain.getLoop());

    // Declared after the counter, so that the threads are joined before it is destroyed.
    std::vector<std::jthread> threads;
    for (UInt32 thread = 0; thread < kThreadCount; thread++)
        threads.emplace_back([&counter, thread] {
            for (UInt32 index = 0; index < kPostsPerThread; index++) {
                CEvent event('Load');
                event.setParameter('Thrd', 'magn', 4, &thread);
                event.setParameter('Indx', 'magn', 4, &index);
                event.post(&counter);
            }
        });
    // A lost post would keep the count below 100000 and quit() from being called, hence the
    // watchdog.
    SWatchdog watchdog(mMain.getLoop());
    EXPECT_TRUE(mMain.getLoop().run());
    threads.clear();
    EXPECT_EQ(counter.mCount, kThreadCount * kPostsPerThread);
    EXPECT_EQ(counter.mOutOfOrder, 0U);
    EXPECT_EQ(counter.mNextIndex, std::vector<UInt32>(kThreadCount, kPostsPerThread));
}

// The list of live handlers empties again and again while posts are delivered; it must stay usable throughout.
TEST_F(CEventTests, KeepsTheHandlerListWhileOtherThreadsEmptyIt)
{
    static constexpr int kRounds = 2000;
    // Atomic because the main thread reads it while the workers count it down.
    std::atomic<int> running = 4;
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; thread++)
        threads.emplace_back([&running] {
            for (int round = 0; round < kRounds; round++) {
                SRecordingHandler outer;
                { SRecordingHandler inner; }
            }
            running--;
        });
    // Lives through the whole loop, so posts to it must arrive however often other handlers come
    // and go.
    SRecordingHandler mainHandler;
    int posted = 0;
    while (running > 0) {
        CEvent('Main').post(&mainHandler);
        posted++;
        {
            SRecordingHandler shortLived;
            // The target dies at the end of this block, before the pass, so this delivery has to
            // find it missing.
            CEvent('Gone').post(&shortLived);
        }
        mMain.runPass();
    }
    threads.clear();
    mMain.runPass();
    // Holds as well if the workers finish before the loop starts: both sides are then 0.
    EXPECT_EQ(mainHandler.mCount, posted);
}

namespace {

class CRegisteredEventTests : public CEventTests {
protected:
    static constexpr UInt64 kClassAndKind = ((UInt64) 'Cust' << 32) | 'Regd';

    // Registrations are kept by CEvent's static functions and would outlast the fixture. This body
    // runs before the members are destroyed, so the handlers are still alive here. The call must
    // also accept a handler that is no longer registered, as some tests leave them.
    ~CRegisteredEventTests() override
    {
        for (SRecordingHandler* handler : {&mFirst, &mSecond, &mThird})
            CEvent::unregisterHandlerFromAllEvents(handler);
    }

    void registerAll()
    {
        for (SRecordingHandler* handler : {&mFirst, &mSecond, &mThird})
            CEvent::registerHandler(kClassAndKind, handler);
    }

    // Joins the three records in member order and empties them. A handler that got nothing leaves
    // its field blank: "Regd||Regd" means the second was passed over.
    std::string takeAll()
    {
        return mFirst.takeKinds() + "|" + mSecond.takeKinds() + "|" + mThird.takeKinds();
    }

    SRecordingHandler mFirst, mSecond, mThird;
};

} // namespace

TEST_F(CRegisteredEventTests, SendsToEveryRegisteredHandlerWithTheSender)
{
    registerAll();
    // A second entry for mFirst would show below as "Regd Regd|Regd|Regd".
    CEvent::registerHandler(kClassAndKind, &mFirst);        // once only
    int sender = 0;
    // The sender travels as the object parameter 'SECN'.
    mSecond.mAction = [&](const CEvent& event) { EXPECT_EQ(event.getObjectParameter('SECN'), &sender); };
    CEvent event('Regd');
    event.sendToRegisteredHandlers(&sender);
    EXPECT_EQ(takeAll(), "Regd|Regd|Regd");
    // Later sends pass a null sender, which this check would reject.
    mSecond.mAction = nullptr;

    CEvent('Othr').sendToRegisteredHandlers(nullptr);
    EXPECT_EQ(takeAll(), "||");

    CEvent::unregisterHandler(kClassAndKind, &mSecond);
    CEvent('Regd').sendToRegisteredHandlers(nullptr);
    EXPECT_EQ(takeAll(), "Regd||Regd");

    // mSecond was just unregistered for the first of these, so the array form adds it back there
    // and adds it for 'Two ' as well.
    UInt64 both[] = {kClassAndKind, ((UInt64) 'Cust' << 32) | 'Two '};
    CEvent::registerHandler(both, 2, &mSecond);
    CEvent('Two ').sendToRegisteredHandlers(nullptr);
    EXPECT_EQ(takeAll(), "|Two |");
    CEvent::unregisterHandler(both, 2, &mSecond);
    CEvent('Two ').sendToRegisteredHandlers(nullptr);
    EXPECT_EQ(takeAll(), "||");

    CEvent::unregisterHandlerFromAllEvents(&mFirst);
    CEvent::unregisterHandlerFromAllEvents(&mThird);
    CEvent('Regd').sendToRegisteredHandlers(nullptr);
    EXPECT_EQ(takeAll(), "||");
}

TEST_F(CRegisteredEventTests, SkipsAHandlerThatAnEarlierOneUnregistered)
{
    registerAll();
    // Changes the list while the send is walking it. The walk must skip mSecond and still reach
    // mThird.
    mFirst.mAction = [this](const CEvent&) { CEvent::unregisterHandler(kClassAndKind, &mSecond); };
    CEvent('Regd').sendToRegisteredHandlers(nullptr);
    EXPECT_EQ(takeAll(), "Regd||Regd");
}

TEST_F(CRegisteredEventTests, PostsToEveryRegisteredHandlerWhenTheThrottlePasses)
{
    registerAll();
    CEvent event('Regd');
    event.setMinimumInterval(0.1);
    event.postToRegisteredHandlers(nullptr);
    mMain.runPass();
    // One throttle check covers the whole call. A check per handler would let mFirst through and
    // drop the other two at the same clock time.
    EXPECT_EQ(takeAll(), "Regd|Regd|Regd");

    Host::CRunLoop::setCurrentTime(kStartTime + 0.05);
    event.postToRegisteredHandlers(nullptr);
    mMain.runPass();
    EXPECT_EQ(takeAll(), "||");

    // Unregistered after the post: the handler is still alive, so the delivery reaches it.
    Host::CRunLoop::setCurrentTime(kStartTime + 0.2);
    event.postToRegisteredHandlers(nullptr);
    CEvent::unregisterHandler(kClassAndKind, &mThird);
    mMain.runPass();
    EXPECT_EQ(takeAll(), "Regd|Regd|Regd");
}

TEST_F(CEventTests, HandlerListsApplyTheThrottleOncePerCall)
{
    SRecordingHandler first, second;
    CEventHandlers handlers;
    handlers.add(&first).add(&second);
    CEvent event('List');
    event.setMinimumInterval(0.1);

    handlers.sendToAll(event);
    // Same clock time, so this call is dropped for both handlers; one that got through would show
    // as "List List".
    handlers.sendToAll(event);
    EXPECT_EQ(first.takeKinds() + "|" + second.takeKinds(), "List|List");
    handlers.sendToAll(event, true);
    EXPECT_EQ(first.takeKinds() + "|" + second.takeKinds(), "List|List");

    Host::CRunLoop::setCurrentTime(kStartTime + 0.5);
    handlers.postToAll(event);
    handlers.postToAll(event);
    // The 4 comes from the two sends that passed, with two handlers each. The posts are still
    // queued.
    EXPECT_EQ(first.mCount + second.mCount, 4);
    mMain.runPass();
    EXPECT_EQ(first.takeKinds() + "|" + second.takeKinds(), "List|List");
}

TEST_F(CEventTests, BridgesEventsToALiveInterfaceObjectOnly)
{
    // Returns an unusual error, so that the bridge is seen to hand on the object's result and not
    // one of its own.
    struct SInterfaceObject : CEventHandlerBridge::CInterfaceObject {
        SError handleEvent(const CEvent* event) override
        {
            mLast = event;
            return makeError('Test', 7);
        }

        const CEvent* mLast = nullptr;
    };
    auto object = std::make_shared<SInterfaceObject>();
    CEventHandlerBridge bridge(object);
    CEvent event('Brdg');
    EXPECT_EQ(bridge.handleEvent(event), makeError('Test', 7));
    EXPECT_EQ(object->mLast, &event);

    std::weak_ptr<SInterfaceObject> watch = object;
    object.reset();
    // Proves that the bridge holds no owning reference: dropping the test's pointer is enough to
    // destroy the object.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(bridge.handleEvent(event), kNoError);
    // The bridge is still a live handler, so this post does reach it and must end quietly without
    // its object.
    event.post(&bridge);
    mMain.runPass();
}
