/*
 * Builds, reads and frees keyed descriptors held in memory and hands finished events to an
 * installed transport. The create calls fill a local SAEDescriptor, which sMake moves to the heap
 * behind a handle, and both put calls meet in sPut. The transport pointer and the failure
 * countdown are shared by the whole namespace without a lock, so callers must stay on one thread.
 * A call that is refused for its descriptor's kind returns before sTakeFailure and so does not use
 * up a count of the failure switch.
 */
#include "AppleEvents.h"

#include "ByteLayout.h"

#include <algorithm>
#include <new>

namespace Host {

namespace {

CAETransport* sTransport = nullptr;
uint32_t sFailureCountdown = 0;
int32_t sFailureStatus = 0;

// The failure switch's answer for this call, 0 when it goes ahead.
int32_t sTakeFailure()
{
    // The off state is tested before the decrement, since an unsigned 0 would wrap round and count
    // down from 4294967295.
    if (sFailureCountdown == 0)
        return 0;
    // With 3 set, the next two calls leave 2 and 1 and go ahead; the third reaches 0 and answers
    // the status. Later calls find 0, the off state.
    if (--sFailureCountdown != 0)
        return 0;
    return sFailureStatus;
}

// Overwrites the result without freeing what it held, so an old handle must be disposed first.
// When the allocation fails the result stays a null handle.
int32_t sMake(SAEDescriptor&& descriptor, SAEDesc& result)
{
    result = SAEDesc();
    auto* data = new (std::nothrow) SAEDescriptor(std::move(descriptor));
    if (data == nullptr)
        return kAEMemoryFull;
    result.mDescriptorType = data->mType;
    result.mData = data;
    return 0;
}

bool sIsRecord(const SAEDesc& desc)
{
    return (desc.mData != nullptr) &&
           ((desc.mData->mType == kAETypeRecord) || (desc.mData->mType == kAETypeAppleEvent));
}

// Both loops' outcomes keep keys unique: a known key gets its new value in its old place, a new
// key goes to the end. Pointers from findParameter may dangle after a put, as the vector can move
// its elements.
int32_t sPut(SAEDesc& record, uint32_t keyword, SAEDescriptor&& value)
{
    if (!sIsRecord(record))
        return kAEWrongDataType;
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    for (SAEDescriptor::SParameter& parameter : record.mData->mParameters)
        if (parameter.mKeyword == keyword) {
            parameter.mValue = std::move(value);
            return 0;
        }
    record.mData->mParameters.push_back({keyword, std::move(value)});
    return 0;
}

// Recurses through nested records. A plain descriptor of 4 bytes takes 12 (type, length, bytes); a
// record holding just that one takes 24 (type, count, key and the 12).
void sFlatten(const SAEDescriptor& descriptor, SPayloadBuilder& builder)
{
    builder.fourCharCode(descriptor.mType);
    if ((descriptor.mType != kAETypeRecord) && (descriptor.mType != kAETypeAppleEvent)) {
        builder.u32((uint32_t) descriptor.mBytes.size()).bytes(descriptor.mBytes.data(), descriptor.mBytes.size());
        return;
    }
    // An event differs from a record just by these attributes, then shares the parameter loop. The
    // casts keep the bit patterns, so a return ID of -1 is written as 0xFFFF.
    if (descriptor.mType == kAETypeAppleEvent)
        builder.fourCharCode(descriptor.mEventClass)
                .fourCharCode(descriptor.mEventID)
                .fourCharCode(descriptor.mTargetType)
                .u32((uint32_t) descriptor.mTargetBytes.size())
                .bytes(descriptor.mTargetBytes.data(), descriptor.mTargetBytes.size())
                .u16((uint16_t) descriptor.mReturnID)
                .u32((uint32_t) descriptor.mTransactionID);
    builder.u32((uint32_t) descriptor.mParameters.size());
    for (const SAEDescriptor::SParameter& parameter : descriptor.mParameters) {
        builder.fourCharCode(parameter.mKeyword);
        sFlatten(parameter.mValue, builder);
    }
}

}  // namespace

const SAEDescriptor* SAEDescriptor::findParameter(uint32_t keyword) const
{
    for (const SParameter& parameter : mParameters)
        if (parameter.mKeyword == keyword)
            return &parameter.mValue;
    return nullptr;
}

int32_t createDesc(uint32_t type, const void* bytes, size_t size, SAEDesc& result)
{
    result = SAEDesc();
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    SAEDescriptor descriptor;
    descriptor.mType = type;
    const auto* first = static_cast<const uint8_t*>(bytes);
    // With size 0 the pointer is not read, so it may be null.
    if (size != 0)
        descriptor.mBytes.assign(first, first + size);
    return sMake(std::move(descriptor), result);
}

int32_t createAppleEvent(uint32_t eventClass, uint32_t eventID, const SAEDesc& target, int16_t returnID,
                         int32_t transactionID, SAEDesc& result)
{
    result = SAEDesc();
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    SAEDescriptor descriptor;
    descriptor.mType = kAETypeAppleEvent;
    descriptor.mEventClass = eventClass;
    descriptor.mEventID = eventID;
    // A null target leaves the target type at kAETypeNull with no bytes.
    if (target.mData != nullptr) {
        descriptor.mTargetType = target.mData->mType;
        descriptor.mTargetBytes = target.mData->mBytes;
    }
    descriptor.mReturnID = returnID;
    descriptor.mTransactionID = transactionID;
    return sMake(std::move(descriptor), result);
}

int32_t createList(bool isRecord, SAEDesc& result)
{
    result = SAEDesc();
    if (!isRecord)
        return kAEWrongDataType;
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    SAEDescriptor descriptor;
    descriptor.mType = kAETypeRecord;
    return sMake(std::move(descriptor), result);
}

int32_t putParamPtr(SAEDesc& record, uint32_t keyword, uint32_t type, const void* bytes, size_t size)
{
    SAEDescriptor value;
    value.mType = type;
    const auto* first = static_cast<const uint8_t*>(bytes);
    if (size != 0)
        value.mBytes.assign(first, first + size);
    return sPut(record, keyword, std::move(value));
}

// The copy is deep and complete before sPut touches the record, so both handles still need their
// own disposal. A null value is stored as an empty descriptor of type kAETypeNull.
int32_t putParamDesc(SAEDesc& record, uint32_t keyword, const SAEDesc& value)
{
    return sPut(record, keyword, (value.mData != nullptr) ? SAEDescriptor(*value.mData) : SAEDescriptor());
}

// The event stays the caller's to dispose, whatever the answer. An old reply handle is
// overwritten, not freed.
int32_t sendMessage(const SAEDesc& event, SAEDesc* reply, int32_t sendMode, int32_t timeout)
{
    if (reply != nullptr)
        *reply = SAEDesc();
    if ((event.mData == nullptr) || (event.mData->mType != kAETypeAppleEvent))
        return kAEWrongDataType;
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    return (sTransport != nullptr) ? sTransport->send(event, reply, sendMode, timeout) : kAEProcNotFound;
}

int32_t sizeOfParam(const SAEDesc& record, uint32_t keyword, uint32_t& type, size_t& size)
{
    // The outputs are cleared first, so each error return leaves a null type and size 0.
    type = kAETypeNull;
    size = 0;
    if (!sIsRecord(record))
        return kAEWrongDataType;
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    const SAEDescriptor* value = record.mData->findParameter(keyword);
    if (value == nullptr)
        return kAEDescNotFound;
    type = value->mType;
    size = value->mBytes.size();
    return 0;
}

int32_t getParamPtr(const SAEDesc& record, uint32_t keyword, uint32_t desiredType, uint32_t& type, void* bytes,
                    size_t maximumSize, size_t& size)
{
    type = kAETypeNull;
    size = 0;
    if (!sIsRecord(record))
        return kAEWrongDataType;
    if (int32_t status = sTakeFailure(); status != 0)
        return status;
    const SAEDescriptor* value = record.mData->findParameter(keyword);
    if (value == nullptr)
        return kAEDescNotFound;
    // There is no conversion between types; the stored type must equal the desired one.
    if (value->mType != desiredType)
        return kAECoercionFail;
    type = value->mType;
    size = value->mBytes.size();
    // A 10-byte parameter read into a 4-byte buffer copies 4, reports size 10 and answers 0, so
    // callers compare the size to notice a cut.
    size_t copied = (size < maximumSize) ? size : maximumSize;
    if (copied != 0)
        std::copy(value->mBytes.begin(), value->mBytes.begin() + (std::ptrdiff_t) copied,
                  static_cast<uint8_t*>(bytes));
    return 0;
}

// Nested values are held by value and go with their owner. The handle is nulled, which makes a
// second disposal harmless, but other copies of the same handle are left pointing at freed memory.
void disposeDesc(SAEDesc& desc)
{
    delete desc.mData;
    desc = SAEDesc();
}

std::vector<uint8_t> getFlattenedForm(const SAEDesc& desc)
{
    SPayloadBuilder builder(EByteOrder::kBigEndian);
    // A null handle gives the same bytes as an empty descriptor of type kAETypeNull.
    sFlatten((desc.mData != nullptr) ? *desc.mData : SAEDescriptor(), builder);
    return builder.mBytes;
}

void setAETransport(CAETransport* transport)
{
    sTransport = transport;
}

void setAEFailure(uint32_t callNumber, int32_t status)
{
    // Overwrites a countdown that is still running.
    sFailureCountdown = callNumber;
    sFailureStatus = status;
}

}  // namespace Host
