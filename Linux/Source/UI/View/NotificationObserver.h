// The bridge from the toolbox notification center to interface objects: an object observes a name (from one
// sender or from any) and receives each notification as handleNotificationWithName, synchronously, on the
// sender's thread. Going away unregisters the object from every center it registered with.

#pragma once

#include <vector>

class CDictionary;
class CNotificationCenter;
class CString;

class NotificationObserver {
public:
    NotificationObserver() = default;
    NotificationObserver(const NotificationObserver&) = delete;
    NotificationObserver& operator=(const NotificationObserver&) = delete;
    virtual ~NotificationObserver();

    // Only the notifications of that sender (compared by identity).
    void registerNotificationObserverForNotificationCenter(CNotificationCenter& center, const CString& name,
                                                           const void* senderRef);
    // Those of every sender.
    void registerNotificationObserverForNotificationCenter(CNotificationCenter& center, const CString& name);
    void unregisterNotificationObserverForNotificationCenter(CNotificationCenter& center, const CString& name);
    void unregisterNotificationObserverForNotificationCenter(CNotificationCenter& center);

    virtual void handleNotificationWithName(const CString& name, const void* senderRef, const CDictionary& info) = 0;

private:
    void noteCenter(CNotificationCenter& center);

    std::vector<CNotificationCenter*> mCenters;
};
