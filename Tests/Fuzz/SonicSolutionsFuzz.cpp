// Any bytes as a Sonic Solutions sound file in memory: identification declines, and the audio a reader given the
// type finds is decoded, without harm.

#include "CAIFFMediaFile.h"
#include "CAudioCodecRegistry.h"
#include "CMediaFileMetadata.h"
#include "CSonicSolutionsMediaFile.h"
#include "FuzzHarness.h"
#include "FuzzMediaSeeds.h"
#include "../Media Files/SAIFFFixtures.h"

namespace {

// What a library record of the type holds for the first seed: its AIFF identification under the type.
const CFileMediaInfo* sSonicInfo = nullptr;

void sReadSonicSolutions(const uint8_t* data, size_t size)
{
    CMediaFileBytes bytes(data, size, CString("sonic fuzz"));
    CFileMediaInfo identified(nullptr);
    CMediaFileMetadata markup;
    EXPECT_FALSE(CSonicSolutionsMediaFile::sIdentifyFromBytes(bytes, identified, markup));
    const std::vector<UInt8> noCodecData;
    SMediaFileDataRange range{bytes.getSource(), 0, 0, 0, UINT64_MAX, &noCodecData};
    if (CSonicSolutionsMediaFile::sFindSoundData(bytes, range.mStart, range.mSize) != kNoError)
        return;
    // As the reader sets up its decoder.
    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder('NONE'));
    decoder->setDecodeCallbacks(range.getCallbacks());
    TPtrArray<CAudioTrackMediaInfo*> forms =
            decoder->getDecodingAudioTrackMediaInfos(*sSonicInfo->getAudioTrackMediaInfoAtIndex(0));
    if (!forms.isEmpty())
        decoder->setDecodingAudioTrackMediaInfo(*forms.getItemAt(0));
    EXPECT_LE(sDecodeBlocks(*decoder), size);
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
    CMediaFileBytes first((const UInt8*) seedList[0].data(), seedList[0].size(), CString("first"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    ASSERT_TRUE(CAIFFMediaFile::sIdentifyFromBytes(first, info, markup));
    info.setFileTypeID(CSonicSolutionsMediaFile::kFileTypeID);
    sSonicInfo = &info;
    sRunFuzzFamily({"SonicSolutions", sReadSonicSolutions, seedList, 2000});
    sSonicInfo = nullptr;
}
