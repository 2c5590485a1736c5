// Outgoing Apple events as our own descriptors: a descriptor is a type and its bytes, a record adds keyed
// descriptors in insertion order (putting a key again replaces its value in place), an event is a record with the
// attributes class, ID, target, return ID and transaction ID. Handles are made by the create calls and freed by
// disposeDesc, which every path must call; disposing a null descriptor does nothing.
//
// No application of another maker runs here, so without an installed transport a send answers procNotFound (-600)
// and no reply. Tests install a transport that records what is sent and scripts replies, and the failure switch
// makes the n-th failable call from now answer a chosen status. Calls answer 0 or a negative status:
// errAEWrongDataType (-1703) for a parameter call on a descriptor that is not a record, errAEDescNotFound (-1701) for
// a missing key, errAECoercionFail (-1700) when a parameter is not of the asked type.
//
// Main thread only.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host {

constexpr uint32_t kAETypeNull = 'null';
constexpr uint32_t kAETypeRecord = 'reco';
constexpr uint32_t kAETypeAppleEvent = 'aevt';

constexpr int16_t kAEAutoGenerateReturnID = -1;
constexpr int32_t kAEAnyTransactionID = 0;

constexpr int32_t kAENoReply = 1;
constexpr int32_t kAEWaitReply = 3;
constexpr int32_t kAECanInteract = 0x20;
constexpr int32_t kAEDefaultTimeout = -1;
constexpr int32_t kAENoTimeOut = -2;

constexpr int32_t kAEProcNotFound = -600;
constexpr int32_t kAEMemoryFull = -108;
constexpr int32_t kAECoercionFail = -1700;
constexpr int32_t kAEDescNotFound = -1701;
constexpr int32_t kAEWrongDataType = -1703;

// What a handle holds. Plain descriptors use only the type and bytes; records and events the parameters; events
// also the attributes.
struct SAEDescriptor {
    struct SParameter;

    uint32_t mType = kAETypeNull;
    std::vector<uint8_t> mBytes;
    std::vector<SParameter> mParameters;
    uint32_t mEventClass = 0;
    uint32_t mEventID = 0;
    uint32_t mTargetType = kAETypeNull;
    std::vector<uint8_t> mTargetBytes;
    int16_t mReturnID = 0;
    int32_t mTransactionID = 0;

    // Null when the key is absent.
    const SAEDescriptor* findParameter(uint32_t keyword) const;
};

struct SAEDescriptor::SParameter {
    uint32_t mKeyword;
    SAEDescriptor mValue;
};

// The handle the calls pass around; a null one has no data.
struct SAEDesc {
    uint32_t mDescriptorType = kAETypeNull;
    SAEDescriptor* mData = nullptr;
};

int32_t createDesc(uint32_t type, const void* bytes, size_t size, SAEDesc& result);
// The target's type and bytes are copied into the event.
int32_t createAppleEvent(uint32_t eventClass, uint32_t eventID, const SAEDesc& target, int16_t returnID,
                         int32_t transactionID, SAEDesc& result);
// Only records (isRecord true) are built here; a plain list answers errAEWrongDataType.
int32_t createList(bool isRecord, SAEDesc& result);
int32_t putParamPtr(SAEDesc& record, uint32_t keyword, uint32_t type, const void* bytes, size_t size);
// The value is copied.
int32_t putParamDesc(SAEDesc& record, uint32_t keyword, const SAEDesc& value);
// A reply, when asked for, starts as a null descriptor and is what the transport made, also on failure.
int32_t sendMessage(const SAEDesc& event, SAEDesc* reply, int32_t sendMode, int32_t timeout);
int32_t sizeOfParam(const SAEDesc& record, uint32_t keyword, uint32_t& type, size_t& size);
// Copies at most maximumSize bytes; size is the parameter's whole size.
int32_t getParamPtr(const SAEDesc& record, uint32_t keyword, uint32_t desiredType, uint32_t& type, void* bytes,
                    size_t maximumSize, size_t& size);
void disposeDesc(SAEDesc& desc);

// For comparing: every field at big-endian order, the type first; records and events with their count and each
// keyword before its value, events with class, ID, target, return ID and transaction ID before them.
std::vector<uint8_t> getFlattenedForm(const SAEDesc& desc);

// Receives what sendMessage sends. Replies are made with the calls above.
class CAETransport {
public:
    virtual ~CAETransport() = default;
    virtual int32_t send(const SAEDesc& event, SAEDesc* reply, int32_t sendMode, int32_t timeout) = 0;
};

// Not owned; null restores the platform's answer (procNotFound).
void setAETransport(CAETransport* transport);
// The callNumber-th failable call from now (1 the next one; create, put, send, size and get calls) answers the
// status; 0 turns the switch off. It fires once.
void setAEFailure(uint32_t callNumber, int32_t status);

}  // namespace Host
