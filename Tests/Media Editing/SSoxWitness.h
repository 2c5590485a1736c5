// The sound the witness tests edit, and sox's version of each edit: a 10 s 44.1 kHz 16-bit file made by sox
// (pink noise on the first channel, 1 kHz on the second, and alike on more channels; at 0.4 no sample reaches
// -1.0), imported into a session shown in a window, and sox's 32-bit float output of the same file through the
// effects named.

#pragma once

#include "CAudioDisplaySettings.h"
#include "CAudioEditSession.h"
#include "CFileX.h"
#include "CMediaStartUp.h"
#include "ProgramRunner.h"
#include "SEditHarness.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace SoxWitness {

using namespace EditHarness;

// The witness range: frames 88200 to 220499.
constexpr UInt64 kRangeStart = 88200;
constexpr UInt64 kRangeLength = 132300;
constexpr UInt64 kFrames = 441000;

// A time's sample count at the rate, whatever its form.
inline UInt64 sSamplesAt(const CTimeInfo& time, Float32 rate)
{
    CTimeInfo copy = time;
    copy.setSampleRate(rate);
    return copy.getSampleCount();
}

// sox's 32-bit float frames of the file through the effects.
inline std::vector<Float32> sSoxFrames(const std::string& path, const std::vector<std::string>& effects = {})
{
    std::vector<std::string> arguments{"sox", path, "-t", "f32", "-"};
    arguments.insert(arguments.end(), effects.begin(), effects.end());
    std::string raw;
    EXPECT_EQ(sRunProgram(arguments, &raw), 0);
    std::vector<Float32> frames(raw.size() / 4);
    std::memcpy(frames.data(), raw.data(), frames.size() * 4);
    return frames;
}

// Pink noise, then 1 kHz, then again, over the channels.
inline void sMakeWitnessFile(const std::string& path, UInt16 channels, const char* seconds = "10")
{
    std::vector<std::string> arguments{"sox", "-R", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16",
                                       path, "synth", seconds};
    for (UInt16 channel = 0; channel < channels; channel++) {
        if ((channel % 2) == 0)
            arguments.push_back("pinknoise");
        else
            arguments.insert(arguments.end(), {"sine", "1000"});
    }
    arguments.insert(arguments.end(), {"vol", "0.4"});
    ASSERT_EQ(sRunProgram(arguments), 0);
}

inline CFileX sFileAt(const std::string& folder, const char* name)
{
    CMediaStartUp::run();
    return CFileX(ImportFixtures::sFolder(folder), CString(name), 0);
}

struct SWitnessFile {
    STemporaryFolder mFolder{"witness"};
    std::string mPath = mFolder.mPath + "/x.wav";
};

// The file imported into a session, the import's events and requests cleared.
struct SWitnessStage : SWitnessFile, SEditSessionStage {
    using FMakeFile = std::function<void(const std::string& folder, const std::string& path)>;

    explicit SWitnessStage(UInt16 channels = 2, const char* seconds = "10") :
            SWitnessStage([channels, seconds](const std::string&, const std::string& path) {
                sMakeWitnessFile(path, channels, seconds);
            }) {}
    explicit SWitnessStage(const FMakeFile& make) :
            SEditSessionStage([this, make] {
                make(mFolder.mPath, mPath);
                return std::make_unique<CAudioEditSession>(sFileAt(mFolder.mPath, "x.wav"), false);
            })
    {
        EXPECT_TRUE(settle());
        mWindow.mEvents.clear();
        mUI.mRequests.clear();
    }

    CAudioDisplaySettings& settings() const { return *mSession->getAudioDisplaySettings(); }
    std::vector<std::string> lastFlags() const
    {
        auto ends = mWindow.of(CAudioEditAction::kFinishedKind);
        return ends.empty() ? std::vector<std::string>{"(failed)"} : ends.back().mFlags;
    }
    void select(UInt64 start, UInt64 length, UInt16 channelCount = 0xFFFF, UInt64 bitmap = 0)
    {
        mSession->setSelection(samples(start), samples(length), channelCount, bitmap);
    }
    // sox's frames of the file with the range replaced by what the effects make of it.
    std::vector<Float32> soxRange(const std::vector<std::string>& effects, UInt16 channels) const
    {
        std::vector<std::string> cut{"trim", std::to_string(kRangeStart) + "s", std::to_string(kRangeLength) + "s"};
        cut.insert(cut.end(), effects.begin(), effects.end());
        std::vector<Float32> whole = sSoxFrames(mPath);
        std::vector<Float32> range = sSoxFrames(mPath, cut);
        std::copy(range.begin(), range.end(), whole.begin() + (long) (kRangeStart * channels));
        return whole;
    }
};

// Sample by sample as floats (so -0.0 equals 0.0), with the first difference named.
inline ::testing::AssertionResult sSameSamples(const std::vector<Float32>& ours, const std::vector<Float32>& theirs)
{
    if (ours.size() != theirs.size())
        return ::testing::AssertionFailure() << "sizes " << ours.size() << " and " << theirs.size();
    for (size_t index = 0; index < ours.size(); index++)
        if (!(ours[index] == theirs[index]))
            return ::testing::AssertionFailure() << "sample " << index << ": " << ours[index] << " and "
                                                 << theirs[index];
    return ::testing::AssertionSuccess();
}

} // namespace SoxWitness
