// Any bytes as an AIFF or AIFC file, identified from memory.

#include "CAIFFMediaFile.h"
#include "CMediaFileBytes.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

void sIdentifyAIFF(const uint8_t* data, size_t size)
{
    CMediaFileBytes bytes(data, size, CString("fuzz.aif"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    CAIFFMediaFile::sIdentifyFromBytes(bytes, info, markup);
}

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz.aiff");
    sAddSoxSeed(seeds, {"-c", "1", "-b", "8"}, "fuzz.aifc");
    sAddFFmpegSeed(seeds, {"-f", "aiff"}, "fuzz ffmpeg.aiff");
    for (const SOwnSeed& seed : {SOwnSeed{'AIFF', 'NONE', 16, CData()}, SOwnSeed{'AIFF', 'NONE', 8, CData()},
                                 SOwnSeed{'AIFF', 'ima4', 16, CData()}}) {
        std::string bytes = sWriteOwnSeed("fuzz own.aif", seed);
        if (!bytes.empty())
            seeds.push_back(bytes);
    }
    return seeds;
}

} // namespace

TEST(Fuzz, AIFFFamily)
{
    sRunFuzzFamily({"AIFFFamily", sIdentifyAIFF, sSeeds(), 2000, std::string()});
}
