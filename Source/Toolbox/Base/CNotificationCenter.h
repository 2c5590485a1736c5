// Announcements by name to whoever registered for them. Observers run at once, on the sender's thread, in the order
// they registered. The center takes no lock: it is used on one thread.

#pragma once

#include "BasicTypes.h"

class CDictionary;
class CString;
struct CNotificationCenterInternals;

using FNotificationObserverProc = void (*)(const CString& name, const void* senderRef, const CDictionary& info,
                                          void* userData);

struct SNotificationObserverInfo {
    // Identifies the observer for unregistering.
    const void* mObserverRef;
    FNotificationObserverProc mProc;
    void* mUserData;
};

class CNotificationCenter {
public:
    using SenderRef = const void*;
    using ObserverRef = const void*;

    // Constant-initialized: the table is made at the first registration.
    constexpr CNotificationCenter() : mInternals(nullptr) {}
    CNotificationCenter(const CNotificationCenter&) = delete;
    virtual ~CNotificationCenter();

    CNotificationCenter& operator=(const CNotificationCenter&) = delete;

    // For the notifications of one sender; registering twice gives two calls.
    void registerObserver(const CString& name, SenderRef senderRef, const SNotificationObserverInfo& info);
    // For the notifications of every sender.
    void registerObserver(const CString& name, const SNotificationObserverInfo& info);
    // Every registration of the observer under the name, whatever its sender.
    void unregisterObserver(const CString& name, ObserverRef observerRef);
    // Every registration of the observer.
    void unregisterObserver(ObserverRef observerRef);

    // Observers may register and unregister while a send is under way: one that is unregistered before its turn
    // is not called, and one registered during the send hears only later sends.
    void send(const CString& name, SenderRef senderRef, const CDictionary& info) const;

    static CNotificationCenter mStandard;

private:
    CNotificationCenterInternals& getInternals();

    CNotificationCenterInternals* mInternals;
};
