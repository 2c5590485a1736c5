// What a test VST effect (Tests/Plugins/VST) recorded into the file named by $SONARIUM_VST_RECORD: its dispatcher
// calls, each as "opcode index value option", in order.

#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> sReadVSTDispatches(const std::filesystem::path& record)
{
    std::vector<std::string> dispatches;
    std::ifstream stream(record);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("dispatch ", 0) == 0)
            dispatches.push_back(line.substr(9));
    return dispatches;
}
