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

// The bytes with the size of their last top-level atom 0, which runs it to the end of the file.
std::string sLastAtomToEnd(std::string bytes)
{
    size_t last = std::string::npos;
    for (size_t offset = 0; offset + 8 <= bytes.size();) {
        UInt32 size = 0;
        for (size_t index = 0; index < 4; index++)
            size = (size << 8) | (UInt8) bytes[offset + index];
        if (size < 8)
            break;
        last = offset;
        offset += size;
    }
    if (last != std::string::npos)
        std::fill_n(bytes.begin() + (std::ptrdiff_t) last, 4, '\0');
    return bytes;
}

// AAC with a title, and Apple Lossless with an artist, as ffmpeg writes them; AAC without an edit list, and with
// its movie first and its media data running to the end of the file.
std::vector<std::string> sSeeds(const SFuzzSeedFolder& seeds)
{
    std::string tone = seeds.path("tone.wav");
    std::vector<std::string> aac = {"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-c:a", "aac", "-b:a", "64k"};
    auto makeAAC = [&](const std::vector<std::string>& options, const std::string& name) {
        std::vector<std::string> arguments = aac;
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(seeds.path(name));
        return seeds.make(arguments, name);
    };
    return SFuzzSeedFolder::sMade({
            makeAAC({"-metadata", "title=Tone"}, "aac.m4a"),
            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-t", "0.05", "-c:a", "alac", "-metadata",
                        "artist=Sonarium", seeds.path("alac.m4a")}, "alac.m4a"),
            makeAAC({"-use_editlist", "0"}, "aac without edit list.m4a"),
            sLastAtomToEnd(makeAAC({"-movflags", "+faststart"}, "aac movie first.m4a")),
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
