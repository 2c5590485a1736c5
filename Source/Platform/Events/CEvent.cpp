/*
 * Carries named, typed parameters to event handlers, either at once (send) or later through the
 * main run loop (post). Both first pass takeDelivery, which can drop a delivery that follows the
 * last one too closely. A registry shared by the whole process and guarded by one mutex maps class
 * and kind to handlers; it is copied under the lock and the handlers are called without it. A
 * posted event is a copy addressed by the target's serial, which is looked up again on delivery,
 * so a target may be destroyed in the meantime.
 */
#include "CEvent.h"

#include "Assertions.h"
#include "CErrorRegistry.h"
#include "CEventHandler.h"
#include "CLogServices.h"
#include "CRunLoop.h"
#include "CString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr OSType kObjectType = 'ObjP';
constexpr OSType kSenderParameter = 'SECN';
// Object and string parameters are stored as the bytes of a pointer, and readers must ask for
// exactly this size; the assertion stops a build where it would not fit.
constexpr UInt32 kPointerSize = 8;
static_assert(sizeof(void*) == kPointerSize);

void sRegisterErrorTexts()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        CErrorRegistry::registerMessage(makeError('EVNT', 1), CString("Can't Get Event Parameter Error"));
        CErrorRegistry::registerMessage(makeError('EVNT', 2), CString("Can't Set Event Parameter Error"));
        CErrorRegistry::registerMessage(makeError('EVNT', 3), CString("Event Target is NULL Error"));
        CErrorRegistry::registerMessage(makeError('EVNT', 4), CString("Event Target is not registered Error"));
    });
}

// The main loop's clock: it only moves forward (a changed system clock cannot hold deliveries back), and tests set
// it instead of sleeping.
Float64 sNow()
{
    return Host::CRunLoop::getCurrentTime();
}

struct SEventParameter {
    OSType mName;
    OSType mType;
    std::vector<UInt8> mData;
    // Only for string parameters: the event's own copy, whose address is the data.
    std::unique_ptr<CString> mString;
};

// Who is registered for one class and kind. The serial goes with the pointer so that a post never reads a
// handler that may be gone by then.
struct SRegisteredHandler {
    CEventHandler* mHandler;
    UInt64 mSerial;

    // Compares pointer and serial, so a new handler that happens to get the address of a destroyed
    // one does not pass for it.
    bool operator==(const SRegisteredHandler&) const = default;
};

// Made on first use and never freed; records live for the rest of the run.
struct SRegistry {
    std::mutex mLock;
    std::unordered_map<UInt64, std::vector<SRegisteredHandler>> mRecords;
};

SRegistry& sRegistry()
{
    // As the object is never destroyed, handlers that go during static destruction at exit can
    // still take the lock and unregister.
    static SRegistry& sTheRegistry = *new SRegistry;

    return sTheRegistry;
}

std::vector<SRegisteredHandler> sGetRegisteredHandlers(UInt64 classAndKind)
{
    SRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);

    // The copy is made before the lock is released. Callers walk it unlocked, so a handler may
    // register or unregister while it handles an event; with the lock held, that would deadlock on
    // this non-recursive mutex.
    return registry.mRecords[classAndKind];
}

bool sIsStillRegistered(UInt64 classAndKind, const SRegisteredHandler& handler)
{
    SRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);
    const auto& handlers = registry.mRecords[classAndKind];

    return std::find(handlers.begin(), handlers.end(), handler) != handlers.end();
}

} // namespace

struct CEventInternals {
    CEventInternals(OSType eventClass, OSType kind) : mClass(eventClass), mKind(kind) {}
    // Strings are copied again, since copying the bytes alone would leave the new event pointing
    // at the other event's string. Other object parameters are copied as bare pointers. The
    // minimum interval and last delivery time are not taken over.
    CEventInternals(const CEventInternals& other, OSType eventClass, OSType kind) : mClass(eventClass), mKind(kind)
    {
        for (const SEventParameter& parameter : other.mParameters) {
            if (parameter.mString != nullptr)
                setString(parameter.mName, *parameter.mString);
            else
                set(parameter.mName, parameter.mType, (UInt32) parameter.mData.size(), parameter.mData.data());
        }
    }

    const SEventParameter* find(OSType name) const
    {
        for (const SEventParameter& parameter : mParameters)
            if (parameter.mName == name)
                return &parameter;

        return nullptr;
    }

    // The reference holds only until another parameter is added, because the vector may then move
    // its elements.
    SEventParameter& findOrAdd(OSType name)
    {
        SEventParameter* parameter = const_cast<SEventParameter*>(find(name));

        return (parameter != nullptr) ? *parameter : mParameters.emplace_back(SEventParameter{name, 0, {}, {}});
    }

    void set(OSType name, OSType type, UInt32 size, const void* data)
    {
        SEventParameter& parameter = findOrAdd(name);
        parameter.mType = type;
        parameter.mData.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
        // Frees the string when a parameter that held one gets a new value.
        parameter.mString.reset();
    }

    void setString(OSType name, const CString& string)
    {
        // The copy is made first, as the argument may be the very string this parameter holds and
        // set is about to free.
        auto copy = std::make_unique<CString>(string);
        const CString* address = copy.get();
        set(name, kObjectType, kPointerSize, &address);
        // This must follow set, which clears mString. Moving the pointer leaves the string at the
        // address already stored in the data.
        findOrAdd(name).mString = std::move(copy);
    }

    // Minus infinity lets the first delivery pass whatever the interval is.
    Float64 mLastDeliveryTime = -std::numeric_limits<Float64>::infinity();
    Float64 mMinimumInterval = 0.0;
    OSType mClass;
    OSType mKind;
    std::vector<SEventParameter> mParameters;
};

namespace {

// One posted delivery, owned by the main loop's queue until it runs.
struct SPostRecord {
    SPostRecord(const CEvent& event, UInt64 targetSerial) : mEvent(event), mTargetSerial(targetSerial) {}

    CEvent mEvent;
    UInt64 mTargetSerial;
};

} // namespace

// CEvent

CEvent::CEvent(OSType kind) : CEvent(kClassCustom, kind)
{
}

CEvent::CEvent(OSType eventClass, OSType kind) : mInternals(new CEventInternals(eventClass, kind))
{
    sRegisterErrorTexts();
}

CEvent::CEvent(const CEvent& other) : CEvent(other, other.mInternals->mClass, other.mInternals->mKind)
{
}

CEvent::CEvent(const CEvent& other, OSType kind) : CEvent(other, other.mInternals->mClass, kind)
{
}

// The other copy constructors end up here, differing only in the class and kind they pass.
CEvent::CEvent(const CEvent& other, OSType eventClass, OSType kind) :
        mInternals(new CEventInternals(*other.mInternals, eventClass, kind))
{
    sRegisterErrorTexts();
}

CEvent::~CEvent()
{
    delete mInternals;
}

UInt64 CEvent::getClassAndKind() const
{
    // Class in the upper 32 bits, kind in the lower: class 1 and kind 2 give 0x0000000100000002.
    // The cast comes first because shifting a 32-bit value by 32 is undefined.
    return ((UInt64) mInternals->mClass << 32) | mInternals->mKind;
}

UInt32 CEvent::getKind() const
{
    return mInternals->mKind;
}

void CEvent::setMinimumInterval(Float64 seconds)
{
    mInternals->mMinimumInterval = seconds;
}

bool CEvent::hasParameter(OSType name) const
{
    return mInternals->find(name) != nullptr;
}

void CEvent::getParameter(OSType name, OSType type, UInt32 size, void* out) const
{
    const SEventParameter* parameter = mInternals->find(name);
    // Type and size must match exactly; nothing is converted. On a mismatch the error is logged
    // and the output is left as it was, so callers need to initialise it.
    if ((parameter == nullptr) || (parameter->mType != type) || (parameter->mData.size() != size)) {
        LogErrorCode(kCannotGetParameterError, CString("getting event parameter"));
        return;
    }
    std::memcpy(out, parameter->mData.data(), size);
}

void* CEvent::getObjectParameter(OSType name) const
{
    // Null is what the caller gets when the parameter is missing or not an object.
    void* object = nullptr;
    getParameter(name, kObjectType, kPointerSize, &object);

    return object;
}

void CEvent::setParameter(OSType name, OSType type, UInt32 size, const void* data)
{
    mInternals->set(name, type, size, data);
}

void CEvent::setObjectParameter(OSType name, const void* object)
{
    // Stores the pointer's own bytes, not the object. The event does not keep the object alive, so
    // for a post it has to outlive the delivery.
    mInternals->set(name, kObjectType, kPointerSize, &object);
}

void CEvent::setStringParameter(OSType name, const CString& string)
{
    mInternals->setString(name, string);
}

void CEvent::send(CEventHandler* target, bool ignoreMinimumInterval)
{
    // The target must not be null, and it has handled the event by the time this returns, unless
    // the interval dropped the delivery.
    AssertNotNil(target);
    if (takeDelivery(ignoreMinimumInterval))
        deliver(target);
}

void CEvent::post(CEventHandler* target, bool ignoreMinimumInterval)
{
    // Only the serial is kept, so the target is not touched again before delivery; a null target
    // is queued with serial 0.
    if (takeDelivery(ignoreMinimumInterval))
        enqueue((target != nullptr) ? target->getSerial() : 0);
}

void CEvent::registerHandler(UInt64 classAndKind, CEventHandler* handler)
{
    registerHandler(&classAndKind, 1, handler);
}

void CEvent::registerHandler(const UInt64* classAndKinds, UInt32 count, CEventHandler* handler)
{
    AssertNotNil(handler);
    SRegisteredHandler entry{handler, handler->getSerial()};
    SRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);
    for (UInt32 i = 0; i < count; i++) {
        auto& handlers = registry.mRecords[classAndKinds[i]];
        // Registering the same handler twice for one class and kind leaves one entry, and so one
        // delivery.
        if (std::find(handlers.begin(), handlers.end(), entry) == handlers.end())
            handlers.push_back(entry);
    }
}

void CEvent::unregisterHandler(UInt64 classAndKind, CEventHandler* handler)
{
    unregisterHandler(&classAndKind, 1, handler);
}

void CEvent::unregisterHandler(const UInt64* classAndKinds, UInt32 count, CEventHandler* handler)
{
    SRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);
    for (UInt32 i = 0; i < count; i++) {
        // Uses find, as indexing would add an empty record for a kind nobody registered. Entries
        // are matched by address alone, without reading the handler.
        auto record = registry.mRecords.find(classAndKinds[i]);
        if (record != registry.mRecords.end())
            std::erase_if(record->second, [handler](const auto& entry) { return entry.mHandler == handler; });
    }
}

void CEvent::unregisterHandlerFromAllEvents(CEventHandler* handler)
{
    SRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);
    for (auto& [classAndKind, handlers] : registry.mRecords)
        std::erase_if(handlers, [handler](const auto& entry) { return entry.mHandler == handler; });
}

void CEvent::sendToRegisteredHandlers(const void* sender)
{
    // The sender stays in the event afterwards; a later call with a null sender leaves it there.
    if (sender != nullptr)
        setObjectParameter(kSenderParameter, sender);
    UInt64 classAndKind = getClassAndKind();
    std::vector<SRegisteredHandler> handlers = sGetRegisteredHandlers(classAndKind);
    for (size_t i = 0; i < handlers.size(); i++) {
        // An earlier handler may have unregistered this one (and destroyed it).
        if ((i > 0) && !sIsStillRegistered(classAndKind, handlers[i]))
            continue;
        // The interval is ignored because each send renews the delivery time: with an interval of
        // 1 second, the second handler would otherwise be dropped for following the first.
        send(handlers[i].mHandler, true);
    }
}

void CEvent::postToRegisteredHandlers(const void* sender)
{
    if (sender != nullptr)
        setObjectParameter(kSenderParameter, sender);
    std::vector<SRegisteredHandler> handlers = sGetRegisteredHandlers(getClassAndKind());
    // Asked once for the whole group, so either every handler in the list gets the event or none
    // does.
    if (!takeDelivery(false))
        return;
    for (const SRegisteredHandler& handler : handlers)
        enqueue(handler.mSerial);
}

bool CEvent::takeDelivery(bool ignoreMinimumInterval)
{
    // An interval of 0 drops nothing, however close together the deliveries come.
    Float64 interval = mInternals->mMinimumInterval;
    // The interval must be exceeded, not just reached: with 0.5 seconds and a last delivery at
    // 10.0, one at 10.5 is dropped and one at 10.75 passes.
    if (!ignoreMinimumInterval && (interval > 0.0) && !(sNow() > mInternals->mLastDeliveryTime + interval))
        return false;
    // Deliveries that ignore the interval are recorded too, and so hold back later ones that
    // respect it.
    mInternals->mLastDeliveryTime = sNow();

    return true;
}

void CEvent::deliver(CEventHandler* target) const
{
    target->handleEvent(*this);
}

void CEvent::enqueue(UInt64 targetSerial) const
{
    // The record holds its own copy of the event, so the caller may change or destroy the original
    // right after posting.
    Host::CRunLoop::getMain().post(deliverPost, new SPostRecord(*this, targetSerial));
}

void CEvent::deliverPost(void* record)
{
    // Takes over the record allocated by enqueue, freeing it on return whether or not the target
    // still lives; the event stays valid throughout the handler's call.
    std::unique_ptr<SPostRecord> post(static_cast<SPostRecord*>(record));
    CEventHandler* target = CEventHandler::findLive(post->mTargetSerial);
    if (target != nullptr)
        target->handleEvent(post->mEvent);
}
