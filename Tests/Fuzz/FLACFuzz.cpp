// Any bytes as a native FLAC file in memory: identified (stream info, comments, pictures), without harm; and, in
// a family of its own, a few blocks decoded after, where the decoder takes most of the time.

#include "CFLACMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sDecodeFLAC(const uint8_t* data, size_t size)
{
    sIdentifyAndDecode(data, size, CFLACMediaFile::sIsFLACFile);
}

// flac's with comments, sox's of 24 bits and ffmpeg's with a title.
std::vector<std::string> sSeeds(const SFuzzSeedFolder& seeds)
{
    std::string tone = seeds.path("tone.wav");
    return SFuzzSeedFolder::sMade({
            seeds.make({"flac", "--silent", "-f", "-T", "TITLE=Tone", "-T", "ARTIST=Sonarium", tone, "-o",
                        seeds.path("flac.flac")}, "flac.flac"),
            seeds.make({"sox", tone, "-b", "24", seeds.path("sox.flac")}, "sox.flac"),
            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-metadata", "title=Tone",
                        seeds.path("ffmpeg.flac")}, "ffmpeg.flac"),
    });
}

} // namespace

TEST(Fuzz, FLAC)
{
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"FLAC", sIdentifyInMemory<CFLACMediaFile::sIsFLACFile>, sSeeds(seeds), 2000});
}

TEST(Fuzz, FLACDecode)
{
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"FLACDecode", sDecodeFLAC, sSeeds(seeds), 1000});
}
