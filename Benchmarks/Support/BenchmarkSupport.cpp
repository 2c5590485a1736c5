/*
 * Reads the environment once for the smoke flag and once for the folder, so both answers stay
 * fixed for the life of the process, and the size functions choose by that flag. The folder sits
 * in a function-local static whose destructor clears it at exit. Block reading and the heap figure
 * keep no state of their own.
 */
#include "BenchmarkSupport.h"

#include "CSmallBlocks.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <unistd.h>

bool CBenchmarkSupport::isSmokeRun()
{
    // Unset, empty and exactly "0" mean off; other text, even "false", turns the smoke run on.
    static const bool sIsSmokeRun = [] {
        const char* value = std::getenv("SONARIUM_BENCH_SMOKE");
        return (value != nullptr) && (std::strcmp(value, "") != 0) && (std::strcmp(value, "0") != 0);
    }();

    return sIsSmokeRun;
}

std::vector<int64_t> CBenchmarkSupport::sizes(std::initializer_list<int64_t> sizes)
{
    std::vector<int64_t> all(sizes);
    if (isSmokeRun() && (all.size() > 1))
        all.resize(1);

    return all;
}

int64_t CBenchmarkSupport::size(int64_t size, int64_t smokeSize)
{
    return isSmokeRun() ? smokeSize : size;
}

int64_t CBenchmarkSupport::readFileInBlocks(const char* path, size_t blockSize)
{
    std::vector<char> buffer(blockSize);
    int descriptor = open(path, O_RDONLY);
    int64_t total = 0;
    // The descriptor is tested in the loop's condition, so a file that cannot be opened gives 0.
    for (ssize_t count; (descriptor >= 0) && ((count = read(descriptor, buffer.data(), buffer.size())) > 0);)
        total += count;
    if (descriptor >= 0)
        close(descriptor);

    return total;
}

const std::string& CBenchmarkSupport::temporaryFolder()
{
    struct SFolder {
        SFolder()
        {
            if (const char* given = std::getenv("SONARIUM_BENCH_FOLDER"); (given != nullptr) && (*given != 0)) {
                mPath = given;
                return;
            }
            std::string pattern = (std::filesystem::temp_directory_path() / "sonarium-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                std::abort();
            mPath = pattern;
            mIsOwn = true;
        }
        ~SFolder()
        {
            // Given an error code, remove_all reports failure without throwing filesystem errors
            // out of the destructor.
            std::error_code error;
            if (mIsOwn)
                std::filesystem::remove_all(mPath, error);
        }

        std::string mPath;
        bool mIsOwn = false;
    };
    static const SFolder sFolder;

    return sFolder.mPath;
}

size_t CBenchmarkSupport::heapBytes()
{
    return mallinfo2().uordblks + Host::CSmallBlocks::getBlockByteCount();
}
