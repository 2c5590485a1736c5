// What the export and commit tests share: a folder's names and a file's bytes, read as the witnesses see them.

#pragma once

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace ExportFixtures {

inline std::set<std::string> sListing(const std::string& path)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.insert(entry.path().filename().string());
    return names;
}

inline std::string sBytes(const std::string& path)
{
    std::string bytes;
    EXPECT_EQ(sRunProgram({"cat", path}, &bytes), 0);
    return bytes;
}

} // namespace ExportFixtures
