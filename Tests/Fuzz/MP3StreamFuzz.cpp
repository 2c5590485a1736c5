// Any bytes as an MP3 file in memory: identified (the tags at both ends, the first frames, a tag frame), without
// harm; and, in a family of its own, a few blocks decoded after, where the decoder takes most of the time.

#include "CMP3MediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sDecodeMP3(const uint8_t* data, size_t size)
{
    sIdentifyAndDecode(data, size, CMP3MediaFile::sIsMP3File);
}

// lame's constant and variable rates with tags, and ffmpeg's with both tag versions.
std::vector<std::string> sSeeds(const SFuzzSeedFolder& seeds)
{
    std::string tone = seeds.path("tone.wav");
    return SFuzzSeedFolder::sMade({
            seeds.make({"lame", "--quiet", "-b", "128", tone, seeds.path("cbr.mp3")}, "cbr.mp3"),
            seeds.make({"lame", "--quiet", "-V", "4", "--tt", "Tone", "--ta", "Sonarium", "--add-id3v2", tone,
                        seeds.path("vbr.mp3")}, "vbr.mp3"),
            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-metadata", "title=Tone", "-write_id3v1", "1",
                        seeds.path("ffmpeg.mp3")}, "ffmpeg.mp3"),
    });
}

} // namespace

TEST(Fuzz, MP3Stream)
{
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"MP3Stream", sIdentifyInMemory<CMP3MediaFile::sIsMP3File>, sSeeds(seeds), 2000});
}

TEST(Fuzz, MP3Decode)
{
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"MP3Decode", sDecodeMP3, sSeeds(seeds), 1000});
}
