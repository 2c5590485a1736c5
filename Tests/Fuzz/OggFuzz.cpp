// Any bytes as an Ogg file in memory: identified as Ogg Vorbis or Ogg FLAC (pages, headers, comments) and a few
// blocks decoded, without harm.

#include "CMediaFileMetadata.h"
#include "COggMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

void sReadOgg(const uint8_t* data, size_t size)
{
    CMediaFileByteSource source(data, size);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!COggMediaFile::sIsOggFile(source, info, markup))
        return;
    const std::vector<UInt8> noCodecData;
    SMediaFileDataRange range{source, 0, size, 0, UINT64_MAX, &noCodecData};
    sDecodeSome(info, range.getCallbacks());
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
