// Any bytes as a WAVE, RF64 or Wave64 file, identified from memory.

#include "CDVIIntelIMAADPCMAudioCodec.h"
#include "CMediaFileBytes.h"
#include "CWAVEMediaFile.h"
#include "CWAVEMediaFileSettings.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

void sIdentifyWAVE(const uint8_t* data, size_t size)
{
    CMediaFileBytes bytes(data, size, CString("fuzz.wav"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    CWAVEMediaFile::sIdentifyFromBytes(bytes, info, markup);
}

std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz pcm.wav");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "ima-adpcm"}, "fuzz ima.wav");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "u-law"}, "fuzz ulaw.wav");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "floating-point", "-b", "32"}, "fuzz float.wav");
    sAddFFmpegSeed(seeds, {"-rf64", "always"}, "fuzz rf64.wav");
    sAddFFmpegSeed(seeds, {"-f", "w64"}, "fuzz.w64");
    sAddFFmpegSeed(seeds, {"-c:a", "pcm_s24le", "-write_bext", "1"}, "fuzz bext.wav");
    CWAVEMediaFileSettings wave64;
    wave64.mLargeFileFormat = 'WV64';
    for (const SOwnSeed& seed : {SOwnSeed{'WAVE', 'NONE', 16, CData()}, SOwnSeed{'BWF ', 'NONE', 24, CData()},
                                 SOwnSeed{'WAVE', CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, CData()},
                                 SOwnSeed{'BWF ', 'NONE', 16, wave64.getData()}}) {
        std::string bytes = sWriteOwnSeed("fuzz own.wav", seed);
        if (!bytes.empty())
            seeds.push_back(bytes);
    }
    return seeds;
}

} // namespace

TEST(Fuzz, WAVEFamily)
{
    sRunFuzzFamily({"WAVEFamily", sIdentifyWAVE, sSeeds(), 2000, std::string()});
}
