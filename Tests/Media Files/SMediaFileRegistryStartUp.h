// Starts the media engine once per test program, as the application does at launch, and keeps the lines that
// start-up logged.

#pragma once

#include "CMediaStartUp.h"
#include "SLogRecorder.h"

#include <string>
#include <vector>

inline const std::vector<std::string>& sStartMediaFileRegistry()
{
    static const std::vector<std::string> sLines = [] {
        SLogRecorder recorder;
        CMediaStartUp::run();
        return SLogRecorder::getMessages();
    }();
    return sLines;
}
