// Any bytes as an MP3 file in memory: identified (the tags at both ends, the first frames, a tag frame) and a few
// blocks decoded, without harm.

#include "CMP3MediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sReadMP3(const uint8_t* data, size_t size)
{
    sIdentifyAndDecode(data, size, CMP3MediaFile::sIsMP3File);
}

} // namespace

TEST(Fuzz, MP3Stream)
{
    SFuzzSeedFolder seeds;
    std::string tone = seeds.path("tone.wav");
    sRunFuzzFamily({"MP3Stream", sReadMP3,
                    SFuzzSeedFolder::sMade({
                            seeds.make({"lame", "--quiet", "-b", "128", tone, seeds.path("cbr.mp3")}, "cbr.mp3"),
                            seeds.make({"lame", "--quiet", "-V", "4", "--tt", "Tone", "--ta", "Sonarium",
                                        "--add-id3v2", tone, seeds.path("vbr.mp3")}, "vbr.mp3"),
                            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-metadata", "title=Tone",
                                        "-write_id3v1", "1", seeds.path("ffmpeg.mp3")}, "ffmpeg.mp3"),
                    }),
                    1000});
}
