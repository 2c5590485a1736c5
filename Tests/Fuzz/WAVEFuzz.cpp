// Any bytes as a WAVE, RF64 or Wave64 file, identified from memory.

#include "CDVIIntelIMAADPCMAudioCodec.h"
#include "CWAVEMediaFile.h"
#include "CWAVEMediaFileSettings.h"
#include "FuzzContainerSeeds.h"
#include "FuzzHarness.h"

namespace {

// Collects files from three writers, sox, ffmpeg and the program's own, so that the changed inputs
// start from differing chunk layouts and codecs.
std::vector<std::string> sSeeds()
{
    std::vector<std::string> seeds;
    sAddSoxSeed(seeds, {"-c", "2", "-b", "16"}, "fuzz pcm.wav");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "ima-adpcm"}, "fuzz ima.wav");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "u-law"}, "fuzz ulaw.wav");
    sAddSoxSeed(seeds, {"-c", "1", "-e", "floating-point", "-b", "32"}, "fuzz float.wav");
    // The switch forces the RF64 header, since ffmpeg writes a plain RIFF header for a short file
    // by default.
    sAddFFmpegSeed(seeds, {"-rf64", "always"}, "fuzz rf64.wav");
    sAddFFmpegSeed(seeds, {"-f", "w64"}, "fuzz.w64");
    sAddFFmpegSeed(seeds, {"-c:a", "pcm_s24le", "-write_bext", "1"}, "fuzz bext.wav");
    CWAVEMediaFileSettings wave64;
    // Goes in as the settings data of the last own seed below; the other own seeds pass empty
    // data.
    wave64.mLargeFileFormat = 'WV64';
    sAddOwnSeeds(seeds, "fuzz own.wav",
                 {{'WAVE', 'NONE', 16, CData()}, {'BWF ', 'NONE', 24, CData()},
                  {'WAVE', CDVIIntelIMAADPCMAudioCodec::kCodecID, 16, CData()}, {'BWF ', 'NONE', 16, wave64.getData()}});
    return seeds;
}

} // namespace

TEST(Fuzz, WAVEFamily)
{
    sRunFuzzFamily({"WAVEFamily", sIdentifyFromMemory<CWAVEMediaFile::sIdentifyFromBytes>, sSeeds(), 2000, std::string()});
}
