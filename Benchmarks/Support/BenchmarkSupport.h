#pragma once

// What every benchmark program shares. A smoke run (SONARIUM_BENCH_SMOKE=1, as CI does) runs each benchmark once
// at its smallest size, only to show that it still runs; the figures of a smoke run mean nothing.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBenchmarkSupport {
    public:
        static  bool                    isSmokeRun();

                // All the sizes, or only the first (the smallest) in a smoke run.
        static  std::vector<int64_t>    sizes(std::initializer_list<int64_t> sizes);

                // The size of a benchmark that runs at one size only, or the smoke size in a smoke run.
        static  int64_t                 size(int64_t size, int64_t smokeSize);

                // Reads the whole file with read(2) in blocks of the size: the floor of every file reader. The bytes
                // read.
        static  int64_t                 readFileInBlocks(const char* path, size_t blockSize);

                // A folder of this process's own for the files a benchmark writes (mkdtemp, removed with what it
                // holds at exit); $SONARIUM_BENCH_FOLDER instead when set, so that a comparison script can share
                // the files of several runs and remove them itself.
        static  const std::string&      temporaryFolder();

                // The bytes the process holds in the heap and in the small blocks beside it.
        static  size_t                  heapBytes();

                // A benchmark's set-up (make() gives it as a std::unique_ptr<T>), made again only for another key:
                // Google Benchmark calls a benchmark anew for every repetition and every try at its iteration
                // count. One is kept for each T, as the benchmarks of one key run one after another.
                template <typename T, typename Key, typename Make>
        static  T&                      lastMade(const Key& key, Make make)
                                                {
                                                    static std::optional<Key> sKey;
                                                    static std::unique_ptr<T> sMade;
                                                    if (!sKey || (*sKey != key)) {
                                                        // The last one goes first: set-ups may be large.
                                                        sMade.reset();
                                                        sMade = make();
                                                        sKey = key;
                                                    }

                                                    return *sMade;
                                                }
};
