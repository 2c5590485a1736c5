// The Logic sample-rate query's fuzz entry: the input bytes become the reply record (keys,
// types, sizes and values, keys missing or repeated), driven by a seeded loop.

#include "WorkstationAppleEvents.h"
#include "../Media Processors/SRecordingAETransport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr uint32_t kKeywords[] = {'sPsr', 'sPsr', 'sPmo', '----', 0};
constexpr uint32_t kTypes[] = {'long', 'long', 'shor', 'TEXT', 'reco', 'null'};

// Each parameter: a keyword byte, a type byte, a size byte (0 to 15), then that many value bytes.
int32_t sReplyFromBytes(const uint8_t* data, size_t size, Host::SAEDesc* reply)
{
    if (reply == nullptr)
        return 0;
    int32_t status = Host::createList(true, *reply);
    size_t at = 0;
    while ((status == 0) && (at + 3 <= size)) {
        uint32_t keyword = kKeywords[data[at] % std::size(kKeywords)];
        uint32_t type = kTypes[data[at + 1] % std::size(kTypes)];
        size_t count = std::min<size_t>(data[at + 2] % 16, size - at - 3);
        status = Host::putParamPtr(*reply, keyword, type, data + at + 3, count);
        at += 3 + count;
    }
    return status;
}

// How many inputs gave a rate.
int sRateCount = 0;

} // namespace

// Any reply answers a rate or 'OSSt' 1 with rate 0, and never reads outside its bytes.
namespace {

void sQueryRateWithReply(const uint8_t* data, size_t size)
{
    SRecordingAETransport transport;
    transport.mReply = [data, size](const Host::SAEDescriptor&, Host::SAEDesc* reply) {
        return sReplyFromBytes(data, size, reply);
    };
    Float64 rate = -1.0;
    SError error = sQueryLogicSampleRate(rate);
    if (error == kNoError) {
        EXPECT_GE(rate, 0.0);
        sRateCount++;
    } else {
        EXPECT_EQ(error, kLogicQueryFailedError);
        EXPECT_EQ(rate, 0.0);
    }
}

} // namespace

TEST(WorkstationAppleEventsFuzz, SeededRepliesToTheRateQuery)
{
    const std::vector<uint8_t> seeds[] = {
        {0, 0, 4, 0x80, 0xBB, 0, 0},
        {2, 0, 4, 4, 0, 0, 0, 0, 2, 2, 0xAC, 0x44},
        {3, 3, 5, 'h', 'e', 'l', 'l', 'o', 1, 0, 4, 0x44, 0xAC, 0, 0},
    };
    std::mt19937 random(56);
    sRateCount = 0;
    for (int round = 0; round < 2000; round++) {
        std::vector<uint8_t> bytes = seeds[round % 3];
        int changes = (int) (random() % 6);
        for (int i = 0; i < changes; i++) {
            size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0: bytes[at] = (uint8_t) random(); break;
                case 1: bytes.insert(bytes.begin() + (std::ptrdiff_t) at, (uint8_t) random()); break;
                default: bytes.erase(bytes.begin() + (std::ptrdiff_t) at); break;
            }
            if (bytes.empty())
                bytes.push_back(0);
        }
        sQueryRateWithReply(bytes.data(), bytes.size());
    }
    // The loop reaches both answers.
    EXPECT_GT(sRateCount, 0);
    EXPECT_LT(sRateCount, 2000);
}
