// The requests of command-channel messages written one after the other, as the stand-in instance records them.

#pragma once

#include "CommandRequest.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<SCommandRequest> sDecodeAll(const std::string& bytes)
{
    std::vector<SCommandRequest> requests;
    CommandRequest::CDecoder decoder;
    for (char byte : bytes) {
        if (decoder.add(&byte, 1) == CommandRequest::CDecoder::EState::kComplete) {
            requests.push_back(decoder.getRequest());
            decoder = CommandRequest::CDecoder();
        }
    }
    return requests;
}

inline std::vector<SCommandRequest> sReadRecordedRequests(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return sDecodeAll(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()));
}
