// A 5.1 fixture with a tone of its own at each speaker, and ffmpeg as the witness of where each tone landed.

#pragma once

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace SurroundTones {

// The tones by ffmpeg's speaker names, in the order sox writes them (the WAVE mask's), with the channel extension
// of the built-in 5.1 set (L C R Ls Rs LF) that names a split file of the speaker.
struct SSpeakerTone {
    const char* mName;
    const char* mExtension;
    double mFrequency;
};
// A surround is a back speaker to ffmpeg in a WAVE's 5.1 and a side one in a FLAC's; the one missing gives nothing.
constexpr SSpeakerTone kSpeakerTones[] = {{"FL", "L", 200.0},     {"FR", "R", 300.0},     {"FC", "C", 400.0},
                                          {"LFE", "LF", 500.0},   {"BL+SL", "LS", 600.0}, {"BR+SR", "RS", 700.0}};
// sox's arguments after "-n" for one second of the fixture at 48 kHz, 16 bits: the output's path goes before
// "synth".
inline const std::vector<std::string> kSixTones = {"-r",   "48000", "-c",  "6",   "-b",   "16",  "synth",
                                                   "1",    "sine",  "200", "sine", "300", "sine", "400",
                                                   "sine", "500",   "sine", "600", "sine", "700"};

// Makes the fixture at the path; false when sox fails.
inline bool sMakeSixTones(const std::string& path)
{
    std::vector<std::string> arguments{"sox", "-n"};
    arguments.insert(arguments.end(), kSixTones.begin(), kSixTones.end());
    arguments.insert(std::find(arguments.begin(), arguments.end(), "synth"), path);
    return sRunProgram(arguments) == 0;
}

inline bool sHasSurroundWitnesses()
{
    return (sRunProgram({"sox", "--version"}) == 0) && (sRunProgram({"ffmpeg", "-version"}) == 0);
}

// ffmpeg's decoding of one speaker of the file as 32-bit float samples; empty when ffmpeg fails.
inline std::vector<float> sWitnessSpeaker(const std::string& path, const std::string& speaker)
{
    std::string bytes;
    if (sRunProgram({"ffmpeg", "-v", "error", "-i", path, "-af", "pan=mono|c0=" + speaker, "-f", "f32le", "-"},
                    &bytes) != 0)
        return {};
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// The amplitude of the frequency's sine (Goertzel) from 0.1 s to 0.9 s at 48 kHz, where every tone has whole
// cycles and a coder's delay does not reach.
inline double sToneLevel(const std::vector<float>& samples, double frequency)
{
    constexpr size_t kStart = 4800, kCount = 38400;
    if (samples.size() < kStart + kCount)
        return 0.0;
    double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / 48000.0);
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t index = kStart; index < kStart + kCount; index++) {
        double current = samples[index] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / (double) kCount;
}

// The tone of the speaker whose channel extension (in any case) names a split file; 0 for none.
inline double sToneOfExtension(std::string extension)
{
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return (char) std::toupper((unsigned char) c); });
    for (const SSpeakerTone& speaker : kSpeakerTones)
        if (extension == speaker.mExtension)
            return speaker.mFrequency;
    return 0.0;
}

// A split file of the fixture ("stem.L.wav", "stem.L" and the like: the extension after the first dot) holds its
// name's tone and no other.
inline void sExpectSplitFileHoldsItsTone(const std::string& folder, const std::string& name)
{
    size_t first = name.find('.');
    size_t end = name.find('.', first + 1);
    double tone = sToneOfExtension(name.substr(first + 1, (end == std::string::npos) ? end : end - first - 1));
    ASSERT_NE(tone, 0.0) << name;
    std::vector<float> samples = sWitnessSpeaker(folder + "/" + name, "c0");
    ASSERT_FALSE(samples.empty()) << name;
    for (const SSpeakerTone& other : kSpeakerTones) {
        double level = sToneLevel(samples, other.mFrequency);
        if (other.mFrequency == tone) {
            EXPECT_GT(level, 0.8) << name;
        } else {
            EXPECT_LT(level, 0.01) << name << " holds " << other.mName;
        }
    }
}

} // namespace SurroundTones
