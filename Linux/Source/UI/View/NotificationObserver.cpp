/*
 * Hands a notification center a plain function together with the object's own address, and turns
 * each callback into a virtual call on that object. Registering records the center first, so that
 * destruction can undo the registrations. The record holds bare pointers, so a center must outlive
 * its observers or be dropped beforehand through the center-wide unregister.
 */
#include "NotificationObserver.h"

#include "CNotificationCenter.h"

#include <algorithm>

namespace {

void sDeliver(const CString& name, const void* senderRef, const CDictionary& info, void* userData)
{
    static_cast<NotificationObserver*>(userData)->handleNotificationWithName(name, senderRef, info);
}

} // namespace

NotificationObserver::~NotificationObserver()
{
    for (CNotificationCenter* center : mCenters)
        center->unregisterObserver(this);
}

void NotificationObserver::registerNotificationObserverForNotificationCenter(CNotificationCenter& center,
                                                                             const CString& name,
                                                                             const void* senderRef)
{
    noteCenter(center);
    // The object's address serves both as the identity given to unregisterObserver and as the
    // userData that sDeliver casts back.
    center.registerObserver(name, senderRef, {this, sDeliver, this});
}

void NotificationObserver::registerNotificationObserverForNotificationCenter(CNotificationCenter& center,
                                                                             const CString& name)
{
    noteCenter(center);
    center.registerObserver(name, {this, sDeliver, this});
}

void NotificationObserver::unregisterNotificationObserverForNotificationCenter(CNotificationCenter& center,
                                                                               const CString& name)
{
    // The center stays recorded, since other names may still be registered with it.
    center.unregisterObserver(name, this);
}

void NotificationObserver::unregisterNotificationObserverForNotificationCenter(CNotificationCenter& center)
{
    center.unregisterObserver(this);
    mCenters.erase(std::remove(mCenters.begin(), mCenters.end(), &center), mCenters.end());
}

void NotificationObserver::noteCenter(CNotificationCenter& center)
{
    if (std::find(mCenters.begin(), mCenters.end(), &center) == mCenters.end())
        mCenters.push_back(&center);
}
