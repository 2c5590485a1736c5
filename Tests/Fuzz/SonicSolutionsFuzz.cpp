// Any bytes as a Sonic Solutions sound file: identification declines, and a reader given the type walks the
// chunks and reads the audio, without harm. Both read files only, so each input goes through a file.

#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CSonicSolutionsMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"
#include "../Media Files/SAIFFFixtures.h"

namespace {

std::unique_ptr<CFileMediaInfo> sSonicInfo()
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID(CSonicSolutionsMediaFile::kFileTypeID);
    CAudioTrackMediaInfo& track = *info->addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(16);
    track.setChannels(2);
    track.setSampleRate(44100.0f);
    track.setBigEndian(true);
    return info;
}

void sReadSonicSolutions(const uint8_t* data, size_t size)
{
    CFileX file = sWriteAIFFTestFile(SBytes(data, data + size), "sonic fuzz");
    CFileMediaInfo identified(nullptr);
    CMediaFileMetadata markup;
    EXPECT_FALSE(CSonicSolutionsMediaFile::sIdentify(file, identified, markup));
    std::unique_ptr<CFileMediaInfo> info = sSonicInfo();
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, *info));
    if ((reader != nullptr) && (reader->prepareForRead() == kNoError)) {
        EXPECT_LE(sReadAllAudio(*reader).size(), size);
    }
}

std::string sString(const SBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(Fuzz, SonicSolutions)
{
    SFuzzSeedFolder seeds;
    SBytes samples(64, 0x35);
    std::vector<SBytes> chunks = {sChunk('COMM', sCommon(2, 16, 16, 16398, 0xAC44)), sChunk('APPL', SBytes(9, 1)),
                                  sChunk('AESD', SBytes(24, 0)), sChunk('SSND', sSoundData(samples, 2))};
    sRunFuzzFamily({"SonicSolutions", sReadSonicSolutions,
                    SFuzzSeedFolder::sMade({
                            sString(sForm('AIFF', chunks)),
                            seeds.make({"sox", seeds.path("tone.wav"), "-t", "aiff", seeds.path("sox.aiff"), "trim",
                                        "0", "0.01"}, "sox.aiff"),
                    }),
                    1000});
}
