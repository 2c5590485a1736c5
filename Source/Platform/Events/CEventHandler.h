// The receivers of events, and plain lists of them.
//
// Every live handler is in one process-wide list, under its serial: a number given at construction that no other
// handler of the run ever gets. A post records its target's serial, so a post whose target is gone reaches
// nobody, even when a new handler now lives at the same address.

#pragma once

#include "CArray.h"
#include "SError.h"

class CEvent;
struct CEventHandlerInternals;

class CEventHandler {
public:
    // Any thread; deliveries of posts to the handler are possible from here until its destructor.
    CEventHandler();
    // Any thread, but a handler that receives posts goes on the main thread, where they are delivered (elsewhere
    // a delivery could be running at that moment). Does not unregister the handler from class-and-kind
    // deliveries: a handler that registered does so itself.
    virtual ~CEventHandler();
    CEventHandler(const CEventHandler&) = delete;
    CEventHandler& operator=(const CEventHandler&) = delete;

    // 0 when handled, CEvent::kNotHandledError for an event this handler does not handle.
    virtual SError handleEvent(const CEvent& event) = 0;

    // Never 0, and never the serial of another handler of the run.
    UInt64 getSerial() const;

private:
    friend class CEvent;

    // The live handler with this serial, or null. Only the main thread's post delivery asks, and only for a
    // handler that the caller's own rules keep alive until the delivery returns.
    static CEventHandler* findLive(UInt64 serial);

    CEventHandlerInternals* mInternals;
};

// Handlers that get one event each, in list order; the list owns none of them. The throttle of the event is applied
// once per call: when it passes, every handler of the list receives the event.
class CEventHandlers : public TPtrArray<CEventHandler*> {
public:
    void sendToAll(CEvent& event, bool ignoreMinimumInterval = false) const;
    void postToAll(CEvent& event, bool ignoreMinimumInterval = false) const;
};
