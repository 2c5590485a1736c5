// Any bytes as an Ogg file in memory: identified as Ogg Vorbis or Ogg FLAC (pages, headers, comments) and a few
// blocks decoded, without harm.

#include "COggMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sReadOgg(const uint8_t* data, size_t size)
{
    sIdentifyAndDecode(data, size, COggMediaFile::sIsOggFile);
}

} // namespace

TEST(Fuzz, Ogg)
{
    SFuzzSeedFolder seeds;
    std::string tone = seeds.path("tone.wav");
    sRunFuzzFamily({"Ogg", sReadOgg,
                    SFuzzSeedFolder::sMade({
                            seeds.make({"oggenc", "-Q", "-q", "0", "-t", "Tone", "-a", "Sonarium", tone, "-o",
                                        seeds.path("oggenc.ogg")}, "oggenc.ogg"),
                            seeds.make({"sox", tone, seeds.path("sox.ogg")}, "sox.ogg"),
                            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-c:a", "flac", "-f", "ogg",
                                        seeds.path("ffmpeg.oga")}, "ffmpeg.oga"),
                    }),
                    500});
}
