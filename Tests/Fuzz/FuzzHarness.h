// The fuzz families of the one fuzz program. A family is a name, an entry that must take any bytes (ending, and
// reading and writing nothing out of bounds: the sanitizers watch), and seeds. Its test mutates the seeds in turn
// from a fixed seed of the generator (bit flips, inserted bytes of values that break parsers, size fields set to
// such values, truncations) for a bounded count of rounds; with SONARIUM_FUZZ_SECONDS set, for that long instead,
// and with SONARIUM_FUZZ_SEED set, from that seed of the generator (scripts/fuzz). Either way it prints the
// iterations per second.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

struct SFuzzFamily {
    using Entry = void (*)(const uint8_t* data, size_t size);

    // Rounds in CI: a slow entry (one that imports) takes fewer. The interesting bytes are values the format
    // cares about beyond the harness's own (the separators of a text table).
    SFuzzFamily(const char* name, Entry entry, std::vector<std::string> seeds, unsigned rounds = 2000,
                std::string interestingBytes = std::string()) :
        mName(name), mEntry(entry), mSeeds(std::move(seeds)), mRounds(rounds),
        mInterestingBytes(std::move(interestingBytes))
    {
    }

    const char* mName;
    Entry mEntry;
    std::vector<std::string> mSeeds;
    unsigned mRounds;
    std::string mInterestingBytes;
};

class CFuzzMutator {
public:
    CFuzzMutator(const std::string& interestingBytes, uint32_t seed) :
        mRandom(seed), mInterestingBytes(std::string("\x00\x01\x7F\x80\xFE\xFF", 6) + interestingBytes)
    {
    }

    void mutate(std::string& bytes)
    {
        unsigned edits = 1 + (unsigned) (mRandom() % 8);
        for (unsigned edit = 0; edit < edits; edit++)
            applyOneEdit(bytes);
        if ((mRandom() % 5) == 0)
            bytes.resize(mRandom() % (bytes.size() + 1));
    }

private:
    void applyOneEdit(std::string& bytes)
    {
        if (bytes.empty()) {
            bytes.push_back(mInterestingBytes[mRandom() % mInterestingBytes.size()]);
            return;
        }
        size_t at = mRandom() % bytes.size();
        switch (mRandom() % 5) {
            case 0: bytes[at] = (char) (bytes[at] ^ (1 << (mRandom() % 8))); break;
            case 1: bytes.insert(at, 1, mInterestingBytes[mRandom() % mInterestingBytes.size()]); break;
            case 2: putSizeField(bytes, at); break;
            case 3: bytes[at] = (char) mRandom(); break;
            default: bytes.erase(at, 1); break;
        }
    }

    // Chunk, atom, box and page sizes are 16- or 32-bit fields of either byte order.
    void putSizeField(std::string& bytes, size_t at)
    {
        const uint32_t values[] = {0, 1, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF,
                                   (uint32_t) bytes.size(), (uint32_t) (bytes.size() - at),
                                   (uint32_t) (bytes.size() - at + 1)};
        uint32_t value = values[mRandom() % (sizeof(values) / sizeof(values[0]))];
        size_t width = ((mRandom() % 2) == 0) ? 2 : 4;
        bool isBigEndian = (mRandom() % 2) == 0;
        for (size_t index = 0; (index < width) && (at + index < bytes.size()); index++) {
            size_t shift = 8 * (isBigEndian ? width - 1 - index : index);
            bytes[at + index] = (char) (value >> shift);
        }
    }

    std::mt19937 mRandom;
    std::string mInterestingBytes;
};

inline void sRunFuzzFamily(const SFuzzFamily& family)
{
    ASSERT_FALSE(family.mSeeds.empty()) << family.mName;
    const char* secondsText = std::getenv("SONARIUM_FUZZ_SECONDS");
    double seconds = (secondsText != nullptr) ? std::atof(secondsText) : 0.0;
    // Fixed unless asked, so that a failing round comes again on the next run of the same seed.
    const char* seedText = std::getenv("SONARIUM_FUZZ_SEED");
    uint32_t seed = (seedText != nullptr) ? (uint32_t) std::strtoul(seedText, nullptr, 10) : 51;
    CFuzzMutator mutator(family.mInterestingBytes, seed);
    using SClock = std::chrono::steady_clock;
    SClock::time_point start = SClock::now();
    double elapsed = 0.0;
    unsigned long long round = 0;
    for (; (seconds > 0.0) ? (elapsed < seconds) : (round < family.mRounds); round++) {
        std::string bytes = family.mSeeds[round % family.mSeeds.size()];
        // Every seed as it is comes first.
        if (round >= family.mSeeds.size())
            mutator.mutate(bytes);
        family.mEntry((const uint8_t*) bytes.data(), bytes.size());
        elapsed = std::chrono::duration<double>(SClock::now() - start).count();
    }
    std::printf("%s (seed %u): %llu iterations in %.2f s, %.0f per second\n", family.mName, seed, round, elapsed,
                (elapsed > 0.0) ? (double) round / elapsed : 0.0);
}
