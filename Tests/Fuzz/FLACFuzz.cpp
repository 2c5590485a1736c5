// Any bytes as a native FLAC file in memory: identified (stream info, comments, pictures) and a few blocks
// decoded, without harm.

#include "CFLACMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sReadFLAC(const uint8_t* data, size_t size)
{
    sIdentifyAndDecode(data, size, CFLACMediaFile::sIsFLACFile);
}

} // namespace

TEST(Fuzz, FLAC)
{
    SFuzzSeedFolder seeds;
    std::string tone = seeds.path("tone.wav");
    sRunFuzzFamily({"FLAC", sReadFLAC,
                    SFuzzSeedFolder::sMade({
                            seeds.make({"flac", "--silent", "-f", "-T", "TITLE=Tone", "-T", "ARTIST=Sonarium", tone,
                                        "-o", seeds.path("flac.flac")}, "flac.flac"),
                            seeds.make({"sox", tone, "-b", "24", seeds.path("sox.flac")}, "sox.flac"),
                            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-metadata", "title=Tone",
                                        seeds.path("ffmpeg.flac")}, "ffmpeg.flac"),
                    }),
                    1000});
}
