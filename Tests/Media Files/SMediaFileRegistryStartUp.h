// Starts the media file registry once per test program, as the application does at launch, and keeps the lines
// that start-up logged.

#pragma once

#include "CMediaFileRegistry.h"
#include "../Platform/Files/SLogRecorder.h"

#include <string>
#include <vector>

inline const std::vector<std::string>& sStartMediaFileRegistry()
{
    static const std::vector<std::string> sLines = [] {
        SLogRecorder recorder;
        CMediaFileRegistry::startUp();
        return SLogRecorder::getMessages();
    }();
    return sLines;
}
