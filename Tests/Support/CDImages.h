// CUE/BIN images of audio CDs made in a test: every 16-bit sample of a sector (both channels) holds the sector's
// number, so a read shows which sectors it took.

#pragma once

#include "STemporaryFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

struct SCDImageTrack {
    // "AUDIO" or a data mode such as "MODE1/2352".
    std::string mMode;
    // (index number, first sector) pairs, as the sheet's INDEX lines write them.
    std::vector<std::pair<int, uint32_t>> mIndexes;
};

struct SCDImage {
    std::string mTitle;
    std::vector<SCDImageTrack> mTracks;
    uint32_t mSectorCount;
    // The BIN ends here when it is smaller than mSectorCount (a damaged image).
    uint32_t mBinSectorCount = 0;
};

// Track 1 index 1 at 0; track 2 index 0 at 225, index 1 at 375; track 3 index 1 at 675, index 2 at 750.
inline SCDImage sDiscA()
{
    return SCDImage{"Ocean Recordings",
            {{"AUDIO", {{1, 0}}}, {"AUDIO", {{0, 225}, {1, 375}}}, {"AUDIO", {{1, 675}, {2, 750}}}}, 861};
}

// A disc of equal audio tracks without CD-TEXT.
inline SCDImage sEvenDisc(int tracks, uint32_t sectorsPerTrack, const std::string& title = "")
{
    SCDImage image{title, {}, tracks * sectorsPerTrack};
    for (int track = 0; track < tracks; track++)
        image.mTracks.push_back(SCDImageTrack{"AUDIO", {{1, track * sectorsPerTrack}}});
    return image;
}

inline std::vector<uint8_t> sCDSectorBytes(uint32_t sector)
{
    std::vector<uint8_t> bytes(2352);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        bytes[i] = (uint8_t) sector;
        bytes[i + 1] = (uint8_t) (sector >> 8);
    }
    return bytes;
}

// The 16-bit samples of the sectors [start, end), as an image made here stores them.
inline std::vector<int16_t> sCDSectorSamples(uint32_t start, uint32_t end)
{
    std::vector<int16_t> samples;
    for (uint32_t sector = start; sector < end; sector++)
        samples.insert(samples.end(), 2 * 588, (int16_t) sector);
    return samples;
}

inline std::string sCueTime(uint32_t sector)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", sector / 4500, (sector / 75) % 60, sector % 75);
    return text;
}

// Writes <folder>/<name>.cue and <name>.bin; answers the sheet's path.
inline std::string sWriteCDImage(const std::string& folder, const std::string& name, const SCDImage& image)
{
    std::string binPath = folder + "/" + name + ".bin";
    std::ofstream bin(binPath, std::ios::binary);
    uint32_t binSectors = (image.mBinSectorCount != 0) ? image.mBinSectorCount : image.mSectorCount;
    for (uint32_t sector = 0; sector < binSectors; sector++) {
        std::vector<uint8_t> bytes = sCDSectorBytes(sector);
        bin.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize) bytes.size());
    }
    std::string cuePath = folder + "/" + name + ".cue";
    std::ofstream cue(cuePath);
    if (!image.mTitle.empty())
        cue << "TITLE \"" << image.mTitle << "\"\n";
    cue << "FILE \"" << name << ".bin\" BINARY\n";
    for (size_t track = 0; track < image.mTracks.size(); track++) {
        cue << "  TRACK " << (track < 9 ? "0" : "") << track + 1 << " " << image.mTracks[track].mMode << "\n";
        for (const auto& [index, sector] : image.mTracks[track].mIndexes)
            cue << "    INDEX " << (index < 10 ? "0" : "") << index << " " << sCueTime(sector) << "\n";
    }
    return cuePath;
}

// CD tests name their folders so.
struct SCDScratchFolder : STemporaryFolder {
    SCDScratchFolder() : STemporaryFolder("cd") {}
};
