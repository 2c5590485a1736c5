// Any bytes as the resource fork of a Sound Designer II file, read and identified from memory.

#include "CAppleResourceFile.h"
#include "CSD2MediaFile.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

#include <memory>

namespace {

// The data fork's size: what the durations are computed from.
constexpr UInt64 kDataForkSize = 4000;

void sIdentifySD2(const uint8_t* data, size_t size)
{
    CAppleResourceFile fork(CString("fuzz.sd2"));
    if (fork.parse(std::vector<UInt8>(data, data + size)) != kNoError)
        return;
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    CSD2MediaFile::sIdentifyFromFork(fork, kDataForkSize, info, markup);
}

// The fork our writer leaves beside the file, as its reader reads it.
std::string sWrittenFork(const SOwnSeed& seed)
{
    if (sWriteOwnSeed("fuzz own.sd2", seed).empty())
        return std::string();
    CAppleResourceFile* fork = nullptr;
    SError error = openResourceFork(fork, CString(sSeedPath("fuzz own.sd2").c_str()));
    std::unique_ptr<CAppleResourceFile, void (*)(CAppleResourceFile*)> closer(
            fork, [](CAppleResourceFile* handle) { closeResourceFork(handle); });
    std::vector<UInt8> bytes = (error == kNoError) ? fork->build() : std::vector<UInt8>();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    for (const SOwnSeed& seed : {SOwnSeed{'Sd2f', 'NONE', 16, CData()}, SOwnSeed{'Sd2f', 'NONE', 24, CData()}}) {
        std::string bytes = sWrittenFork(seed);
        if (!bytes.empty())
            seeds.push_back(bytes);
    }
    // A hand-made fork of the format alone, with a comment not counted.
    CAppleResourceFile fork(CString("fuzz.sd2"));
    setStringResource(&fork, 'STR ', 1000, CString("sample-size"), CString("2"));
    setStringResource(&fork, 'STR ', 1001, CString("sample-rate"), CString("48000.000000"));
    setStringResource(&fork, 'STR ', 1002, CString("channels"), CString("1"));
    setResource(&fork, 'mTDs', 0, CString(), CData("note", 4));
    std::vector<UInt8> bytes = fork.build();
    seeds.emplace_back(bytes.begin(), bytes.end());
    return seeds;
}

} // namespace

TEST(Fuzz, SD2Fork)
{
    sRunFuzzFamily({"SD2Fork", sIdentifySD2, sSeeds(), 2000, std::string()});
}
