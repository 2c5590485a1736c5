// Any bytes as an MP4 file in memory: identified (the atom tree, the movie and its tracks, the sample tables and
// fragments, the items) and the tracks' packet tables read, without harm; and, in a family of its own, a few
// blocks of the first track decoded, where the decoders take most of the time.

#include "CAudioCodecRegistry.h"
#include "CMP4MediaFile.h"
#include "CMediaFileMetadata.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

// The identified info, when the bytes are an MP4 file whose tracks could be read.
bool sReadMP4(const CByteSource& source, CFileMediaInfo& info, CMP4SoundTracks& tracks)
{
    CMediaFileMetadata markup;
    return CMP4MediaFile::sIsMP4File(source, info, markup) && (tracks.read(source) == kNoError);
}

void sReadAtoms(const uint8_t* data, size_t size)
{
    CFileMediaInfo info(nullptr);
    CMP4SoundTracks tracks;
    sReadMP4(CByteSource(data, size), info, tracks);
}

void sDecodeFirstTrack(const uint8_t* data, size_t size)
{
    CByteSource source(data, size);
    CFileMediaInfo info(nullptr);
    CMP4SoundTracks tracks;
    if (!sReadMP4(source, info, tracks) || (tracks.getCount() == 0))
        return;
    UInt32 codecID = info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID();
    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(codecID));
    if (decoder == nullptr)
        return;
    tracks.setUpDecoding(0, *decoder);
    sDecodeBlocks(*decoder);
}

// AAC with a title, and Apple Lossless with an artist, as ffmpeg writes them.
std::vector<std::string> sSeeds(const SFuzzSeedFolder& seeds)
{
    std::string tone = seeds.path("tone.wav");
    return SFuzzSeedFolder::sMade({
            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-c:a", "aac", "-b:a", "64k", "-metadata",
                        "title=Tone", seeds.path("aac.m4a")}, "aac.m4a"),
            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-t", "0.05", "-c:a", "alac", "-metadata",
                        "artist=Sonarium", seeds.path("alac.m4a")}, "alac.m4a"),
    });
}

} // namespace

TEST(Fuzz, MP4Atoms)
{
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"MP4Atoms", sReadAtoms, sSeeds(seeds), 2000});
}

TEST(Fuzz, MP4Decode)
{
    SFuzzSeedFolder seeds;
    sRunFuzzFamily({"MP4Decode", sDecodeFirstTrack, sSeeds(seeds), 500});
}
