// Any bytes as a Sonic Solutions sound file: identification declines, and a reader given the type walks the
// chunks and reads the audio, without harm. Both read files only, so each input goes through a file.

#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CSonicSolutionsMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"
#include "../Media Files/SAIFFFixtures.h"

namespace {

const SFuzzSeedFolder* sSeeds = nullptr;
// What a library record of the type holds for the first seed: its AIFF identification under the type.
const CFileMediaInfo* sSonicInfo = nullptr;

void sReadSonicSolutions(const uint8_t* data, size_t size)
{
    CFileX file = sSeeds->write("sonic fuzz", data, size);
    CFileMediaInfo identified(nullptr);
    CMediaFileMetadata markup;
    EXPECT_FALSE(CSonicSolutionsMediaFile::sIdentify(file, identified, markup));
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, *sSonicInfo));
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
    std::vector<std::string> seedList = SFuzzSeedFolder::sMade({
            sString(sForm('AIFF', chunks)),
            seeds.make({"sox", seeds.path("tone.wav"), "-t", "aiff", seeds.path("sox.aiff"), "trim", "0", "0.01"},
                       "sox.aiff"),
    });
    CFileX first = seeds.write("first", (const uint8_t*) seedList[0].data(), seedList[0].size());
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(first, info, markup));
    info.setFileTypeID(CSonicSolutionsMediaFile::kFileTypeID);
    sSeeds = &seeds;
    sSonicInfo = &info;
    sRunFuzzFamily({"SonicSolutions", sReadSonicSolutions, seedList, 1000});
    sSonicInfo = nullptr;
    sSeeds = nullptr;
}
