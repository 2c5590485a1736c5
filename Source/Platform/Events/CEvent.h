// The events that carry results to the main thread: a four-character class and kind and a list of typed, named
// parameters. An event is sent (the target runs at once, on the caller's thread) or posted (a copy reaches the
// target on the main thread at the next pass of the main loop, if the target is then still alive).
//
// Every event the system makes has the class 'Cust'; handlers switch on getClassAndKind(). Parameter types:
// 'magn' UInt32, 'ushr' UInt16, 'sing' Float32, 'ucom' UInt64, 'ObjP' a pointer (not owned), also for string
// parameters, whose pointer is the event's own CString copy. A reader names the emitter's type and size exactly.
//
// An event value is used by one thread at a time. send and post may be called from any thread.

#pragma once

#include "SError.h"

class CEventHandler;
class CEventHandlers;
class CString;
struct CEventInternals;

class CEvent {
public:
    static constexpr OSType kClassCustom = 'Cust';
    // What handleEvent answers for an event it does not handle.
    static constexpr SError kNotHandledError = makeError('CEvt', 1);
    static constexpr SError kCannotGetParameterError = makeError('EVNT', 1);

    // Class 'Cust'.
    explicit CEvent(OSType kind);
    CEvent(OSType eventClass, OSType kind);
    // Copies take every parameter (strings as copies of their own) but start a throttle of their own: no last
    // delivery and a minimum interval of 0.
    CEvent(const CEvent& other);
    CEvent(const CEvent& other, OSType kind);
    CEvent(const CEvent& other, OSType eventClass, OSType kind);
    ~CEvent();
    CEvent& operator=(const CEvent&) = delete;

    // class << 32 | kind.
    UInt64 getClassAndKind() const;
    UInt32 getKind() const;

    // Repeated deliveries of this event object closer together than this are dropped; 0 drops nothing.
    void setMinimumInterval(Float64 seconds);

    bool hasParameter(OSType name) const;
    // Copies the data of the parameter with this name, type and size; otherwise logs 'EVNT' 1 and leaves out as
    // it was (callers set their default first).
    void getParameter(OSType name, OSType type, UInt32 size, void* out) const;
    // The 'ObjP' parameter of this name (for a string parameter, its CString*); null, logged, when missing.
    void* getObjectParameter(OSType name) const;
    // Replaces the parameter of this name in place or adds it at the end; the data are copied.
    void setParameter(OSType name, OSType type, UInt32 size, const void* data);
    void setObjectParameter(OSType name, const void* object);
    void setStringParameter(OSType name, const CString& string);

    // The target must be alive (a null target is a broken precondition).
    void send(CEventHandler* target, bool ignoreMinimumInterval = false);
    void post(CEventHandler* target, bool ignoreMinimumInterval = false);

    // Delivery to every handler registered for an event's class and kind. A handler that registers calls
    // unregisterHandlerFromAllEvents before it goes.
    static void registerHandler(UInt64 classAndKind, CEventHandler* handler);
    static void registerHandler(const UInt64* classAndKinds, UInt32 count, CEventHandler* handler);
    static void unregisterHandler(UInt64 classAndKind, CEventHandler* handler);
    static void unregisterHandler(const UInt64* classAndKinds, UInt32 count, CEventHandler* handler);
    static void unregisterHandlerFromAllEvents(CEventHandler* handler);
    // With a sender, the event gets the object parameter 'SECN' = the sender first. Sending skips a handler that
    // an earlier one unregistered; posting passes the throttle once and then reaches every registered handler.
    void sendToRegisteredHandlers(const void* sender);
    void postToRegisteredHandlers(const void* sender);

private:
    friend class CEventHandlers;

    // The throttle: true when this delivery may go ahead (and then it counts as the last one).
    bool takeDelivery(bool ignoreMinimumInterval);
    void deliver(CEventHandler* target) const;
    void enqueue(UInt64 targetSerial) const;
    static void deliverPost(void* record);

    CEventInternals* mInternals;
};
