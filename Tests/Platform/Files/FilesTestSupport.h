// Files and folders made for one test, in the test program's temporary folder.

#pragma once

#include "CString.h"
#include "CURLCFImplementation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Names a rename must refuse: each would move the item out of its folder or, cut at the NUL, give another name.
inline std::vector<CString> getNamesLeavingTheFolder()
{
    static const UInt16 sUnitsWithNUL[] = {'e', 'v', 'i', 'l', 0, 'x'};
    return {CString("sub/x"), CString("/x"), CString(".."), CString("."), CString(""),
            CString(sUnitsWithNUL, 6, CString::kEncodingUTF16Native)};
}

} // namespace FilesTestSupport
