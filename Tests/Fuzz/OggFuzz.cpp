// Any bytes as an Ogg file in memory: identified as Ogg Vorbis or Ogg FLAC (pages, headers, comments) and a few
// blocks decoded, without harm. Chained streams (links of the same layout, of other channels, of another rate)
// lead into the decoders' link changes.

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
    std::string mono = seeds.path("mono.wav");
    std::string slow = seeds.path("slow.wav");
    seeds.make({"sox", tone, "-c", "1", mono}, "mono.wav");
    seeds.make({"sox", tone, "-r", "22050", slow}, "slow.wav");
    // Each link of a chain needs a serial of its own.
    auto vorbis = [&seeds](const std::string& input, const char* serial) {
        return seeds.make({"oggenc", "-Q", "-q", "0", "-s", serial, input, "-o", seeds.path("link.ogg")},
                          "link.ogg");
    };
    auto flac = [&seeds](const std::string& input, const char* serial) {
        return seeds.make({"flac", "-s", "-f", "--ogg", "--serial-number", serial, input, "-o",
                           seeds.path("link.oga")}, "link.oga");
    };
    sRunFuzzFamily({"Ogg", sReadOgg,
                    SFuzzSeedFolder::sMade({
                            seeds.make({"oggenc", "-Q", "-q", "0", "-t", "Tone", "-a", "Sonarium", tone, "-o",
                                        seeds.path("oggenc.ogg")}, "oggenc.ogg"),
                            seeds.make({"sox", tone, seeds.path("sox.ogg")}, "sox.ogg"),
                            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-c:a", "flac", "-f", "ogg",
                                        seeds.path("ffmpeg.oga")}, "ffmpeg.oga"),
                            sChainedSeed({vorbis(tone, "1"), vorbis(tone, "2")}),
                            sChainedSeed({vorbis(tone, "1"), vorbis(mono, "2")}),
                            sChainedSeed({vorbis(tone, "1"), vorbis(slow, "2")}),
                            sChainedSeed({flac(tone, "1"), flac(mono, "2")}),
                    }),
                    500});
}
