// Helpers of the file tests: a fresh folder per test inside the test program's own temporary folder, files with
// known contents, and the error reports made meanwhile as texts.

#pragma once

#include "CFile.h"
#include "CFolder.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

inline CString sText(const std::string& text)
{
    return CString(text.c_str(), (SInt32) text.size(), CString::kEncodingUTF8);
}

inline std::string sPOSIX(const CFile& file)
{
    return sUTF8(file.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX));
}

inline std::string sPOSIX(const CFolder& folder)
{
    return sUTF8(folder.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX));
}

inline void sWriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

inline std::string sReadFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);

    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The error lines recorded (see SLogRecorder) without their time stamps, which end at the first "m " (as in
// "9:05pm ").
inline std::vector<std::string> sRecordedErrorTexts()
{
    std::vector<std::string> texts;
    for (const std::string& line : SLogRecorder::getErrors())
        texts.push_back(line.substr(line.find("m ") + 2));
    return texts;
}

// A new empty folder for one test, named after it.
class CFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        mPath = std::filesystem::path(sPOSIX(CFolder::getTemporaryFolder())) /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    void TearDown() override
    {
        // Locked files inside must not stop the clean-up.
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mPath, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                    std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(mPath, error);
    }

    std::string getPath(const std::string& name) const { return (mPath / name).string(); }
    CFile getFile(const std::string& name) const { return CFile(CFilesystemPath(sText(getPath(name)))); }
    CFolder getFolder(const std::string& name) const { return CFolder(CFilesystemPath(sText(getPath(name)))); }

    std::filesystem::path mPath;
};
