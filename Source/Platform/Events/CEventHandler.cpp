#include "CEventHandler.h"

#include "CEvent.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

struct CEventHandlerInternals {
    CEventHandlerInternals(CEventHandler& owner, UInt64 serial) : mOwner(owner), mSerial(serial) {}

    CEventHandler& mOwner;
    UInt64 mSerial;
};

namespace {

// Made once and never freed: a handler may be made or destroyed on one thread while the main thread looks up the
// target of a post, so the list and its lock must outlive every one of them.
struct SHandlerList {
    std::mutex mLock;
    std::unordered_map<UInt64, CEventHandler*> mHandlers;
};

SHandlerList& sHandlerList()
{
    static SHandlerList& sList = *new SHandlerList;

    return sList;
}

// Serial 0 belongs to no handler: a post to a null target records it.
constinit std::atomic<UInt64> sNextSerial(1);

} // namespace

// CEventHandler

CEventHandler::CEventHandler() :
        mInternals(new CEventHandlerInternals(*this, sNextSerial.fetch_add(1, std::memory_order_relaxed)))
{
    SHandlerList& list = sHandlerList();
    std::lock_guard lock(list.mLock);
    list.mHandlers.emplace(mInternals->mSerial, this);
}

CEventHandler::~CEventHandler()
{
    {
        SHandlerList& list = sHandlerList();
        std::lock_guard lock(list.mLock);
        list.mHandlers.erase(mInternals->mSerial);
    }
    delete mInternals;
}

UInt64 CEventHandler::getSerial() const
{
    return mInternals->mSerial;
}

CEventHandler* CEventHandler::findLive(UInt64 serial)
{
    SHandlerList& list = sHandlerList();
    std::lock_guard lock(list.mLock);
    auto entry = list.mHandlers.find(serial);

    return (entry != list.mHandlers.end()) ? entry->second : nullptr;
}

// CEventHandlers

void CEventHandlers::sendToAll(CEvent& event, bool ignoreMinimumInterval) const
{
    if (!event.takeDelivery(ignoreMinimumInterval))
        return;
    for (CEventHandler* handler : *this)
        event.deliver(handler);
}

void CEventHandlers::postToAll(CEvent& event, bool ignoreMinimumInterval) const
{
    if (!event.takeDelivery(ignoreMinimumInterval))
        return;
    for (CEventHandler* handler : *this)
        event.enqueue((handler != nullptr) ? handler->getSerial() : 0);
}
