// Helpers shared by the document-storage tests: the error lines the log receives, byte strings, files and the
// outside witness (Python's plistlib).

#pragma once

#include "BinaryPropertyListShapes.h"

#include "ProgramRunner.h"

#include "CData.h"
#include "CLogServices.h"
#include "CString.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace DocumentStorageTestSupport {

// Every error block logged since the program started, one line each.
inline std::vector<std::string>& sErrorLines()
{
    static std::vector<std::string>* sLines = [] {
        auto* lines = new std::vector<std::string>;
        CLogServices::addErrorProc([](const CString& text, void* userData) {
            static_cast<std::vector<std::string>*>(userData)->push_back(std::string(text.getCString()));
        }, lines);
        return lines;
    }();
    return *sLines;
}

// Counts the error lines logged while it lives.
class CErrorLineCounter {
public:
    CErrorLineCounter() : mStart(sErrorLines().size()) {}

    size_t getCount() const { return sErrorLines().size() - mStart; }
    std::string getLast() const { return (getCount() > 0) ? sErrorLines().back() : std::string(); }

private:
    size_t mStart;
};

inline std::string sBytes(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

inline CData sData(const std::string& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

using BinaryPropertyListShapes::sBigEndian;
using BinaryPropertyListShapes::sTrailer;

inline std::filesystem::path sTemporaryPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / name;
}

inline void sSave(const std::string& bytes, const std::filesystem::path& path)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize) bytes.size());
}

inline std::string sLoad(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}
