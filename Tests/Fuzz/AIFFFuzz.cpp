// Any bytes as an AIFF or AIFC file, identified from memory.

#include "CAIFFMediaFile.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

// The file of sox as a writer stopped before patching its sizes leaves it: 'FORM' and 'SSND' of size 0.
std::string sUnpatched(std::string bytes)
{
    size_t soundData = bytes.find("SSND");
    std::fill_n(bytes.begin() + 4, 4, '\0');
    std::fill_n(bytes.begin() + (std::ptrdiff_t) soundData + 4, 4, '\0');
    return bytes;
}

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz.aiff");
    if (!seeds.empty() && (seeds.back().find("SSND") != std::string::npos))
        seeds.push_back(sUnpatched(seeds.back()));
    sAddSoxSeed(seeds, {"-c", "1", "-b", "8"}, "fuzz.aifc");
    sAddFFmpegSeed(seeds, {"-f", "aiff"}, "fuzz ffmpeg.aiff");
    sAddOwnSeeds(seeds, "fuzz own.aif",
                 {{'AIFF', 'NONE', 16, CData()}, {'AIFF', 'NONE', 8, CData()}, {'AIFF', 'ima4', 16, CData()}});
    return seeds;
}

} // namespace

TEST(Fuzz, AIFFFamily)
{
    sRunFuzzFamily({"AIFFFamily", sIdentifyFromMemory<CAIFFMediaFile::sIdentifyFromBytes>, sSeeds(), 2000, std::string()});
}
