// Any bytes as an AU file, identified from memory.

#include "CAUMediaFile.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

// Well-formed files to start from, made by different writers: sox in 16-bit stereo and in mono
// A-law, FFmpeg in mu-law, and one from sAddOwnSeeds, so that several encodings are covered.
std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz.au");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "a-law"}, "fuzz alaw.au");
    sAddFFmpegSeed(seeds, {"-c:a", "pcm_mulaw", "-f", "au"}, "fuzz ffmpeg.au");
    sAddOwnSeeds(seeds, "fuzz own.au", {{'.snd', 'NONE', 24, CData()}});
    return seeds;
}

} // namespace

TEST(Fuzz, AU)
{
    sRunFuzzFamily({"AU", sIdentifyFromMemory<CAUMediaFile::sIdentifyFromBytes>, sSeeds(), 2000, std::string()});
}
