// Chained Ogg Vorbis files, as a legal stream of links one after another: each link an oggenc output of a tone in
// the link's own layout and with a serial of its own, and libvorbisfile's frame count of each link alone.

#pragma once

#include "CAudioCodec.h"
#include "SCodecStreamFixtures.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

struct SOggChainFixtures {
    struct SLink {
        UInt16 mChannels;
        UInt32 mSampleRate;
        UInt32 mFrames;
    };

    // The frames libvorbisfile counts in a file of one link.
    static UInt64 sWitnessFrames(const CFileX& file)
    {
        OggVorbis_File vorbis;
        if (ov_fopen(SCodecStreamFixtures::sPathOf(file).c_str(), &vorbis) != 0)
            return 0;
        UInt64 frames = (UInt64) std::max<ogg_int64_t>(ov_pcm_total(&vorbis, -1), 0);
        ov_clear(&vorbis);
        return frames;
    }

    // Writes the links into the file; the witness's frame counts of the links, in order.
    static std::vector<UInt64> sWriteChain(const CFileX& file, const std::vector<SLink>& links)
    {
        using SFixtures = SCodecStreamFixtures;
        SBytes chain;
        std::vector<UInt64> frames;
        for (size_t index = 0; index < links.size(); index++) {
            const SLink& link = links[index];
            CFileX wave = SFixtures::sTestFile("link.wav");
            CFileX ogg = SFixtures::sTestFile("link.ogg");
            SFixtures::sWriteWAVE(wave, SFixtures::sSinePCM(link.mFrames, link.mChannels, 16, link.mSampleRate),
                                  link.mChannels, 16, link.mSampleRate);
            std::string output;
            EXPECT_EQ(SFixtures::sRunWitness({"oggenc", "-Q", "-s", std::to_string(1000 + index), "-o",
                                              SFixtures::sPathOf(ogg), SFixtures::sPathOf(wave)},
                                             output),
                      0) << output;
            frames.push_back(sWitnessFrames(ogg));
            SBytes bytes = SFixtures::sReadBytes(ogg);
            chain.insert(chain.end(), bytes.begin(), bytes.end());
            wave.remove();
            ogg.remove();
        }
        SFixtures::sWriteBytes(file, chain);
        return frames;
    }
};
