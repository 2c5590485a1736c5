/*
 * Exercises building, flattening, sending and querying Apple event descriptors. Most tests start
 * from sBuildEvent, which assembles one event with a plain and a record parameter, then look at
 * its bytes, send it or read parameters back. The transport and the failure switch are set through
 * free functions and outlast the call that sets them, so each test that sets one also clears it.
 * Descriptors are released by explicit disposeDesc calls.
 */
#include "AppleEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Host;

namespace {

// Answers every event with a reply holding one parameter, and keeps the flattened events.
class CEchoTransport : public CAETransport {
public:
    // Registration follows the object's lifetime: the destructor clears the pointer, so a later
    // test cannot reach a transport whose stack frame is gone.
    CEchoTransport() { setAETransport(this); }
    ~CEchoTransport() override { setAETransport(nullptr); }

    int32_t send(const SAEDesc& event, SAEDesc* reply, int32_t sendMode, int32_t timeout) override
    {
        // Bytes are kept instead of the descriptor, because the caller may dispose of the event
        // before the test looks.
        mSent.push_back(getFlattenedForm(event));
        mModes.push_back(sendMode);
        mTimeouts.push_back(timeout);
        // A sender that wants no reply passes null; the event is still recorded and the send
        // succeeds.
        if (reply == nullptr)
            return 0;
        int32_t status = createList(true, *reply);
        uint32_t value = 7;
        return (status != 0) ? status : putParamPtr(*reply, 'valu', 'long', &value, sizeof(value));
    }

    std::vector<std::vector<uint8_t>> mSent;
    std::vector<int32_t> mModes, mTimeouts;
};

// Builds an event with a plain and a record parameter; the first failing call's status.
int32_t sBuildEvent(SAEDesc& event)
{
    // Both stay disposable when a call before their creation fails, since the disposal below runs
    // on every path.
    SAEDesc target, record;
    uint32_t signature = 'abcd';
    int32_t status = createDesc('sign', &signature, sizeof(signature), target);
    // Each step runs only while status is 0. A full build makes six calls that can fail, a count
    // the failure test relies on.
    if (status == 0)
        status = createAppleEvent('clas', 'evID', target, kAEAutoGenerateReturnID, kAEAnyTransactionID, event);
    if (status == 0)
        status = putParamPtr(event, 'one ', 'shor', "\x01\x02", 2);
    if (status == 0)
        status = createList(true, record);
    if (status == 0)
        status = putParamPtr(record, 'Name', 'TEXT', "ab", 2);
    if (status == 0)
        status = putParamDesc(event, 'rec ', record);
    disposeDesc(target);
    disposeDesc(record);
    return status;
}

}  // namespace

TEST(AppleEventsTests, AnEventFlattensWithItsAttributesAndParametersInOrder)
{
    SAEDesc event;
    ASSERT_EQ(sBuildEvent(event), 0);
    // Putting a key again keeps its place.
    ASSERT_EQ(putParamPtr(event, 'one ', 'shor', "\x03\x04", 2), 0);
    // Sizes and counts are big-endian, but the target's data stays as stored, so 'abcd' from a
    // little-endian uint32_t reads "dcba". The 0xFFFF is the return ID of -1. For 'rec ' the
    // number after the type is an item count, 1, where 'one ' has its byte size, 2.
    const std::vector<uint8_t> expected = {
        'a', 'e', 'v', 't', 'c', 'l', 'a', 's', 'e', 'v', 'I', 'D',
        's', 'i', 'g', 'n', 0, 0, 0, 4, 'd', 'c', 'b', 'a',
        0xFF, 0xFF, 0, 0, 0, 0,
        0, 0, 0, 2,
        'o', 'n', 'e', ' ', 's', 'h', 'o', 'r', 0, 0, 0, 2, 3, 4,
        'r', 'e', 'c', ' ', 'r', 'e', 'c', 'o', 0, 0, 0, 1,
        'N', 'a', 'm', 'e', 'T', 'E', 'X', 'T', 0, 0, 0, 2, 'a', 'b'};
    EXPECT_EQ(getFlattenedForm(event), expected);
    EXPECT_EQ(event.mDescriptorType, kAETypeAppleEvent);
    EXPECT_EQ(event.mData->mReturnID, -1);
    disposeDesc(event);
    EXPECT_EQ(event.mData, nullptr);
    // Disposal left mData null, so a second call must find nothing to release.
    disposeDesc(event);
}

TEST(AppleEventsTests, WithoutATransportNothingRunsAndNoReplyComes)
{
    SAEDesc event, reply;
    ASSERT_EQ(sBuildEvent(event), 0);
    EXPECT_EQ(sendMessage(event, &reply, kAEWaitReply, kAENoTimeOut), kAEProcNotFound);
    EXPECT_EQ(reply.mData, nullptr);
    disposeDesc(event);
}

TEST(AppleEventsTests, ATransportGetsTheEventAndMakesTheReply)
{
    CEchoTransport transport;
    SAEDesc event, reply;
    ASSERT_EQ(sBuildEvent(event), 0);
    // The mode flags and timeout must reach the transport unchanged: 0x03 | 0x20 is 0x23.
    ASSERT_EQ(sendMessage(event, &reply, kAEWaitReply | kAECanInteract, kAEDefaultTimeout), 0);
    ASSERT_EQ(transport.mSent.size(), 1u);
    EXPECT_EQ(transport.mSent[0], getFlattenedForm(event));
    EXPECT_EQ(transport.mModes[0], 0x23);
    EXPECT_EQ(transport.mTimeouts[0], -1);

    uint32_t type = 0;
    size_t size = 0;
    ASSERT_EQ(sizeOfParam(reply, 'valu', type, size), 0);
    EXPECT_EQ(type, (uint32_t) 'long');
    EXPECT_EQ(size, 4u);
    uint32_t value = 0;
    ASSERT_EQ(getParamPtr(reply, 'valu', 'long', type, &value, sizeof(value), size), 0);
    EXPECT_EQ(value, 7u);
    disposeDesc(event);
    disposeDesc(reply);
}

TEST(AppleEventsTests, ParameterQueriesCheckKeyTypeAndSize)
{
    SAEDesc record, plain;
    ASSERT_EQ(createList(true, record), 0);
    // Six bytes under 'long' show that the stored size comes from the caller, not from the type.
    ASSERT_EQ(putParamPtr(record, 'big ', 'long', "\x01\x02\x03\x04\x05\x06", 6), 0);
    uint8_t bytes[4] = {};
    uint32_t type = 0;
    size_t size = 0;
    // Only what fits is copied; the size says what there was.
    ASSERT_EQ(getParamPtr(record, 'big ', 'long', type, bytes, sizeof(bytes), size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(bytes, "\x01\x02\x03\x04", 4), 0);
    // A type other than the stored one is refused, not converted.
    EXPECT_EQ(getParamPtr(record, 'big ', 'shor', type, bytes, sizeof(bytes), size), kAECoercionFail);
    EXPECT_EQ(getParamPtr(record, 'none', 'long', type, bytes, sizeof(bytes), size), kAEDescNotFound);
    EXPECT_EQ(sizeOfParam(record, 'none', type, size), kAEDescNotFound);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(createList(false, plain), kAEWrongDataType);
    ASSERT_EQ(createDesc('long', bytes, 4, plain), 0);
    EXPECT_EQ(putParamPtr(plain, 'x   ', 'long', bytes, 4), kAEWrongDataType);
    EXPECT_EQ(sizeOfParam(plain, 'x   ', type, size), kAEWrongDataType);
    disposeDesc(record);
    disposeDesc(plain);
}

TEST(AppleEventsTests, TheFailureSwitchFailsEachCallInTurnOnce)
{
    std::vector<int32_t> results;
    // Calls 1 to 6 each fail one step of sBuildEvent; the seventh lies past its last call, so that
    // build succeeds.
    for (uint32_t call = 1; call <= 7; call++) {
        // The cast comes before the minus, so the negation is done on a signed number.
        setAEFailure(call, -(int32_t) (100 + call));
        SAEDesc event;
        results.push_back(sBuildEvent(event));
        disposeDesc(event);
        setAEFailure(0, 0);
    }
    EXPECT_EQ(results, (std::vector<int32_t>{-101, -102, -103, -104, -105, -106, 0}));
    SAEDesc event;
    EXPECT_EQ(sBuildEvent(event), 0);
    disposeDesc(event);
}
