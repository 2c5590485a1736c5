// A new folder under $TMPDIR, removed with its contents at the end, even where a test took its permissions away.

#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct STemporaryFolder {
    explicit STemporaryFolder(const char* prefix = "test")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string((base != nullptr) ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        mPath = mkdtemp(pattern.data());
    }
    ~STemporaryFolder()
    {
        std::error_code error;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(mPath, error);
    }
    STemporaryFolder(const STemporaryFolder&) = delete;
    STemporaryFolder& operator=(const STemporaryFolder&) = delete;

    std::string make(const std::string& relativePath) const
    {
        std::filesystem::create_directories(mPath + "/" + relativePath);
        return mPath + "/" + relativePath;
    }

    std::string mPath;
};
