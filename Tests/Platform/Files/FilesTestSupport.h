// Files and folders made for one test, in the test program's temporary folder.

#pragma once

#include "CString.h"
#include "CURLCFImplementation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace FilesTestSupport {

// A fresh, empty folder for the current test.
inline std::string makeTestFolder(const std::string& name)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline CURLCFImplementation makeFileURL(const std::string& path)
{
    return CURLCFImplementation(CString(path.c_str()), false, 0);
}

inline std::string getUTF8(const CString& text)
{
    return text.getCString().getBytes();
}

} // namespace FilesTestSupport
