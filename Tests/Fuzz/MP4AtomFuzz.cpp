// Any bytes as an MP4 file: identified (the atom tree, the movie and its tracks, the sample tables) and a few
// blocks read, without harm. The atom tree reads files only, so each input goes through a file.

#include "CMP4MediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"

namespace {

const SFuzzSeedFolder* sSeeds = nullptr;

void sReadMP4(const uint8_t* data, size_t size)
{
    CFileX file = sSeeds->write("input.m4a", data, size);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!CMP4MediaFile::sIsMP4File(file, info, markup))
        return;
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
        return;
    for (int block = 0; block < 8; block++) {
        CAudioData audioData(16384);
        if (reader->readAudioData(0, audioData, SMPUReadRequest::getDefault()) != kNoError)
            return;
    }
}

} // namespace

TEST(Fuzz, MP4Atoms)
{
    SFuzzSeedFolder seeds;
    sSeeds = &seeds;
    std::string tone = seeds.path("tone.wav");
    sRunFuzzFamily({"MP4Atoms", sReadMP4,
                    SFuzzSeedFolder::sMade({
                            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-c:a", "aac", "-b:a", "64k",
                                        "-metadata", "title=Tone", seeds.path("aac.m4a")}, "aac.m4a"),
                            seeds.make({"ffmpeg", "-v", "quiet", "-y", "-i", tone, "-t", "0.05", "-c:a", "alac",
                                        "-metadata", "artist=Sonarium", seeds.path("alac.m4a")}, "alac.m4a"),
                    }),
                    500});
    sSeeds = nullptr;
}
