// Stands in for the workstations: keeps a copy of every event sent with its send mode and time-out, and answers
// with the scripted reply maker (none: no reply, status 0). Installed for its lifetime.

#pragma once

#include "AppleEvents.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SSentAppleEvent {
    Host::SAEDescriptor mEvent;
    int32_t mSendMode;
    int32_t mTimeout;
};

class SRecordingAETransport : public Host::CAETransport {
public:
    using FReply = std::function<int32_t(const Host::SAEDescriptor& event, Host::SAEDesc* reply)>;

    SRecordingAETransport() { Host::setAETransport(this); }
    ~SRecordingAETransport() override { Host::setAETransport(nullptr); }

    int32_t send(const Host::SAEDesc& event, Host::SAEDesc* reply, int32_t sendMode, int32_t timeout) override
    {
        mSent.push_back({*event.mData, sendMode, timeout});
        return mReply ? mReply(*event.mData, reply) : 0;
    }

    // A reply record with one parameter.
    static int32_t sReplyWith(Host::SAEDesc* reply, uint32_t keyword, uint32_t type, const std::vector<uint8_t>& bytes)
    {
        if (reply == nullptr)
            return 0;
        int32_t status = Host::createList(true, *reply);
        return (status != 0) ? status : Host::putParamPtr(*reply, keyword, type, bytes.data(), bytes.size());
    }

    // The path of a file URL's bytes.
    static std::string sPathOfURL(const std::vector<uint8_t>& bytes)
    {
        std::string url(bytes.begin(), bytes.end()), path;
        for (size_t at = std::string("file://").size(); at < url.size(); at++)
            if ((url[at] == '%') && (at + 2 < url.size())) {
                path += (char) std::stoi(url.substr(at + 1, 2), nullptr, 16);
                at += 2;
            } else
                path += url[at];
        return path;
    }

    // A parameter's little-endian number (a 2-byte one signed); -1000000 when it is missing.
    static int32_t sValue(const Host::SAEDescriptor& event, uint32_t keyword)
    {
        const Host::SAEDescriptor* value = event.findParameter(keyword);
        if (value == nullptr)
            return -1000000;
        std::vector<uint8_t> bytes = value->mBytes;
        bytes.resize(4, 0);
        int32_t number = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24);
        return (value->mBytes.size() == 2) ? (int16_t) number : number;
    }

    std::vector<SSentAppleEvent> mSent;
    FReply mReply;
};
