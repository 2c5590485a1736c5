/*
 * Checks which observers a notification center calls, in what order, and what happens when the
 * table changes while a send is going on. Each test registers observers that append a labelled
 * line to one shared list, sends notifications, and compares the whole list, so a missing, extra
 * or misplaced call shows at once. An observer is known by its address, which both registration
 * and removal use. The tests use centers of their own, except the last, which works on the shared
 * one and removes its observer again.
 */
#include "CNotificationCenter.h"

#include "CDictionary.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const CString kName("somethingChangedNotification");
const CString kOtherName("otherNotification");
// Both hold 0, as only their addresses tell the senders apart; they must stay two separate
// objects.
const int kSenderA = 0, kSenderB = 0;

// An observer that records what it hears in a shared log, and may act while it is being called.
struct SObserver {
    SObserver(const char* label, std::vector<std::string>& log) : mLabel(label), mLog(log) {}

    // The address goes in twice: first as the identity that unregisterObserver looks for, last as
    // the user data that the function casts back. Every call gives the same identity, so several
    // registrations of one observer can be removed together. The observer must stay alive and in
    // place while it is registered.
    SNotificationObserverInfo getInfo()
    {
        return {this, [](const CString& name, CNotificationCenter::SenderRef senderRef, const CDictionary& info,
                         void* userData) {
            auto& observer = *static_cast<SObserver*>(userData);
            // The detail is joined on with no separator, so a test supplies its own, as in ":1".
            // Without a detail the line ends at the name.
            observer.mLog.push_back(observer.mLabel + " " + std::string(name.getCString()) +
                    std::string(info.getString(CString("detail"), CString::mEmpty).getCString()));
            observer.mLastSender = senderRef;
            // Runs after the line is recorded, so an observer that removes itself has still left
            // its trace. Calling an empty std::function would throw, hence the check.
            if (observer.mAction)
                observer.mAction();
        }, this};
    }

    std::string mLabel;
    // A reference, so the list has to outlive the observer; the tests declare it first.
    std::vector<std::string>& mLog;
    CNotificationCenter::SenderRef mLastSender = nullptr;
    std::function<void()> mAction;
};

} // namespace

TEST(CNotificationCenterTests, CallsObserversOfTheSenderInRegistrationOrder)
{
    CNotificationCenter center;
    std::vector<std::string> log;
    SObserver a("A", log), any("any", log), b("B", log);
    center.registerObserver(kName, &kSenderA, a.getInfo());
    // Registered without a sender, which means it hears all of them. It stands between the two
    // others so that its place in the order shows: after A for one sender, before B for the other.
    center.registerObserver(kName, any.getInfo());
    center.registerObserver(kName, &kSenderB, b.getInfo());

    CDictionary info;
    info.set(CString("detail"), CString(":1"));
    center.send(kName, &kSenderB, info);
    EXPECT_EQ(log, (std::vector<std::string>{"any " + std::string(kName.getCString()) + ":1",
                                              "B " + std::string(kName.getCString()) + ":1"}));
    EXPECT_EQ(b.mLastSender, &kSenderB);

    log.clear();
    center.send(kName, &kSenderA, CDictionary::mEmpty);
    EXPECT_EQ(log, (std::vector<std::string>{"A " + std::string(kName.getCString()),
                                              "any " + std::string(kName.getCString())}));

    // A sender nobody registered for reaches only the observer of every sender.
    log.clear();
    int other = 0;
    center.send(kName, &other, CDictionary::mEmpty);
    EXPECT_EQ(log, std::vector<std::string>{"any " + std::string(kName.getCString())});

    log.clear();
    // Neither a name without observers nor a center of its own, which shares no registrations with
    // the first, may call anyone.
    center.send(kOtherName, &kSenderA, CDictionary::mEmpty);
    CNotificationCenter().send(kName, &kSenderA, CDictionary::mEmpty);
    EXPECT_TRUE(log.empty());
}

TEST(CNotificationCenterTests, UnregistersEveryEntryOfAnObserver)
{
    CNotificationCenter center;
    std::vector<std::string> log;
    SObserver a("A", log), b("B", log);
    center.registerObserver(kName, a.getInfo());
    // The same observer under the same name again, now for one sender. A send from that sender
    // matches both entries, so it is called twice.
    center.registerObserver(kName, &kSenderA, a.getInfo());
    center.registerObserver(kName, b.getInfo());
    center.registerObserver(kOtherName, a.getInfo());
    center.registerObserver(kOtherName, b.getInfo());

    center.send(kName, &kSenderA, CDictionary::mEmpty);
    EXPECT_EQ(log.size(), 3U);          // A twice, then B

    log.clear();
    // Takes away both entries under this name, with and without a sender, but leaves the one under
    // the other name, as the next two sends show.
    center.unregisterObserver(kName, &a);
    center.send(kName, &kSenderA, CDictionary::mEmpty);
    center.send(kOtherName, &kSenderA, CDictionary::mEmpty);
    EXPECT_EQ(log, (std::vector<std::string>{"B " + std::string(kName.getCString()),
                                              "A " + std::string(kOtherName.getCString()),
                                              "B " + std::string(kOtherName.getCString())}));

    // Everywhere at once; the last observer of a name takes the name with it.
    log.clear();
    center.unregisterObserver(&b);
    center.send(kName, &kSenderA, CDictionary::mEmpty);
    center.send(kOtherName, &kSenderA, CDictionary::mEmpty);
    EXPECT_EQ(log, std::vector<std::string>{"A " + std::string(kOtherName.getCString())});
    center.unregisterObserver(&a);
    // Removing an observer that is no longer there, everywhere or under one name, has no effect
    // and is not an error.
    center.unregisterObserver(&a);
    center.unregisterObserver(kName, &a);
    log.clear();
    center.send(kOtherName, &kSenderA, CDictionary::mEmpty);
    EXPECT_TRUE(log.empty());

    // The name can be registered again afterwards.
    center.registerObserver(kName, b.getInfo());
    // A null sender still reaches those who registered for every sender.
    center.send(kName, nullptr, CDictionary::mEmpty);
    EXPECT_EQ(log, std::vector<std::string>{"B " + std::string(kName.getCString())});
}

TEST(CNotificationCenterTests, LetsObserversChangeTheTableDuringASend)
{
    CNotificationCenter center;
    std::vector<std::string> log;
    SObserver first("first", log), second("second", log), third("third", log), late("late", log);
    center.registerObserver(kName, first.getInfo());
    center.registerObserver(kName, second.getInfo());
    center.registerObserver(kName, third.getInfo());

    // The first removes itself and the second, and registers another: the second is not called any more, the
    // third still is, and the new one hears only the next send.
    first.mAction = [&] {
        center.unregisterObserver(&first);
        center.unregisterObserver(kName, &second);
        center.registerObserver(kName, late.getInfo());
    };
    // The action was set after registration and still runs, because the table holds a pointer to
    // the observer and not a copy of it.
    center.send(kName, nullptr, CDictionary::mEmpty);
    const std::string name(kName.getCString());
    EXPECT_EQ(log, (std::vector<std::string>{"first " + name, "third " + name}));

    log.clear();
    // Two are left: "third" kept its place and "late" was added behind it.
    center.send(kName, nullptr, CDictionary::mEmpty);
    EXPECT_EQ(log, (std::vector<std::string>{"third " + name, "late " + name}));

    // An observer that removes every observer of the name, leaving the table without it.
    log.clear();
    // "late" is still registered when this send begins, yet must not be called, since "third"
    // removes it before its turn. The send then has to finish although the name has lost its last
    // observer.
    third.mAction = [&] {
        center.unregisterObserver(&third);
        center.unregisterObserver(&late);
    };
    center.send(kName, nullptr, CDictionary::mEmpty);
    EXPECT_EQ(log, std::vector<std::string>{"third " + name});
    log.clear();
    center.send(kName, nullptr, CDictionary::mEmpty);
    EXPECT_TRUE(log.empty());
}

TEST(CNotificationCenterTests, HasOneSharedCenter)
{
    std::vector<std::string> log;
    SObserver observer("shared", log);
    CNotificationCenter::mStandard.registerObserver(kName, observer.getInfo());
    CNotificationCenter::mStandard.send(kName, &kSenderA, CDictionary::mEmpty);
    // The shared center lives on after this test while the observer does not, so leaving it
    // registered would keep a pointer to a dead object. The second send shows that it is gone: the
    // list holds one line, not two.
    CNotificationCenter::mStandard.unregisterObserver(&observer);
    CNotificationCenter::mStandard.send(kName, &kSenderA, CDictionary::mEmpty);
    EXPECT_EQ(log, std::vector<std::string>{"shared " + std::string(kName.getCString())});
}
