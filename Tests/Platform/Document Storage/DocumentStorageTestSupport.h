// Helpers shared by the document-storage tests: byte strings, files and the outside witness (Python's plistlib).

#pragma once

#include "BinaryPropertyListShapes.h"

#include "ProgramRunner.h"

#include "CData.h"
#include "CString.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace DocumentStorageTestSupport {

// The explicit size keeps zero bytes, at which a plain C string would end.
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

// Replaces an existing file. The temporary stream closes at the end of the statement, so the bytes
// can be read back right after the call.
inline void sSave(const std::string& bytes, const std::filesystem::path& path)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize) bytes.size());
}

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string sLoad(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}
