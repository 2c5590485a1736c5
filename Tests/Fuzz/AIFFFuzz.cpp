// Any bytes as an AIFF or AIFC file, identified from memory.

#include "CAIFFMediaFile.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz.aiff");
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
