// Any bytes as an AU file, identified from memory.

#include "CAUMediaFile.h"
#include "CMediaFileBytes.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

void sIdentifyAU(const uint8_t* data, size_t size)
{
    CMediaFileBytes bytes(data, size, CString("fuzz.au"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    CAUMediaFile::sIdentifyFromBytes(bytes, info, markup);
}

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz.au");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "a-law"}, "fuzz alaw.au");
    sAddFFmpegSeed(seeds, {"-c:a", "pcm_mulaw", "-f", "au"}, "fuzz ffmpeg.au");
    std::string own = sWriteOwnSeed("fuzz own.au", SOwnSeed{'.snd', 'NONE', 24, CData()});
    if (!own.empty())
        seeds.push_back(own);
    return seeds;
}

} // namespace

TEST(Fuzz, AU)
{
    sRunFuzzFamily({"AU", sIdentifyAU, sSeeds(), 2000, std::string()});
}
