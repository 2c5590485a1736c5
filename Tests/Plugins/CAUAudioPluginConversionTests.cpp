// Conversions of mono 32-bit float WAVE files to 32-bit integer WAVE (the writer has no float form) through the
// processor with swh's amplifier in the chain, checked by value and against lv2apply running the same plug-in on
// the same file.

#include "CAUAudioPlugin.h"

#include "CAudioComponent.h"
#include "CData.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CQFMetadataRegistry.h"
#include "LV2AmpSettings.h"
#include "LV2TestBundles.h"
#include "SJobHarness.h"
#include "../Media Processors/SProcessorJob.h"
#include "../Media Processors/SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace JobHarness;

namespace {

const char* const kAmpName = "Steve Harris: Simple amplifier";

// The samples of a 32-bit WAVE file's data chunk, float or integer.
std::vector<float> sReadSamples(const std::string& path, bool isFloat)
{
    std::ifstream stream(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<float> samples;
    // Chunks start at byte 12, after "RIFF", the file size and "WAVE"; each begins with a
    // four-byte id and a four-byte little-endian size.
    for (size_t offset = 12; offset + 8 <= bytes.size();) {
        // The UInt8 casts keep a negative char from spreading its sign over the higher bytes; the
        // top byte is widened to UInt32 first so that shifting by 24 stays clear of an int's sign
        // bit.
        UInt32 size = (UInt8) bytes[offset + 4] | ((UInt8) bytes[offset + 5] << 8) |
                ((UInt8) bytes[offset + 6] << 16) | ((UInt32) (UInt8) bytes[offset + 7] << 24);
        if (bytes.compare(offset, 4, "data") == 0) {
            // A size that claims more than the file holds is cut to its end, and the division by 4
            // drops a partial last sample.
            size_t end = std::min(bytes.size(), offset + 8 + (size_t) size);
            samples.resize((end - offset - 8) / 4);
            std::memcpy(samples.data(), bytes.data() + offset + 8, samples.size() * 4);
            if (!isFloat)
                for (float& sample : samples) {
                    // The vector first holds the raw integer bits. They are moved out with memcpy
                    // and scaled by 2^31 in double, so that rounding happens just once, in the
                    // cast: 0x40000000 becomes 0.5.
                    SInt32 integer;
                    std::memcpy(&integer, &sample, 4);
                    sample = (float) ((double) integer / 2147483648.0);
                }
            break;
        }
        // Chunks are padded to an even length, so one of 5 bytes is passed by 8 + 5 + 1 = 14.
        offset += 8 + size + (size & 1);
    }
    return samples;
}

const Host::CAudioComponent* sFindAmp()
{
    // The test bundles are put in place before the lookup. Callers skip their test when it gives
    // null.
    sUseLV2TestBundles();
    return sFindLV2Component(kSWHAmpURI);
}

// The amplifier at 6 dB, as its factory preset "Loud" (the test bundle's) sets it.
CAUAudioPlugin* sNewLoudAmp(const Host::CAudioComponent& amp)
{
    CDictionaryX settings;
    settings.setSInt32(CString("factoryPreset"), 0);
    return new CAUAudioPlugin(amp, CString(kAmpName), settings);
}

// A mono 48 kHz float tone of the given sox effects, converted to 32-bit WAVE through one plug-in.
struct SAmpConversion : ProcessorJob::SJob {
    explicit SAmpConversion(const std::vector<std::string>& synth)
    {
        // Same rate and channel count as the input, so output samples can be compared by index.
        mSettings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 32, 1, 48000.0f});
        mSettings.mDitheringOption = 0;
        // Added tail frames would break the exact length checks.
        mSettings.mExtendAudioForTails = false;
        addWave("in.wav", {"-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32"}, synth);
    }

    bool run(CAudioPlugin* plugin)
    {
        // Each call adds a plug-in to the same pipeline, so an object is good for one run.
        mSettings.mAudioPipeline.mArray.add(plugin);
        return SJob::run();
    }
    std::vector<float> output() const { return sReadSamples(outputPath("in.wav"), false); }
};

} // namespace

TEST(CAUAudioPluginConversionTests, SixDecibelsMakeHalfIntoAlmostOne)
{
    const Host::CAudioComponent* amp = sFindAmp();
    if ((amp == nullptr) || !sHasProgram("sox"))
        GTEST_SKIP() << "swh-lv2 or sox is not installed";
    // vol 0 silences the sine and dcshift lifts every sample to 0.5; one second at 48 kHz gives
    // 48000 of them.
    SAmpConversion conversion({"synth", "1", "sine", "440", "vol", "0", "dcshift", "0.5"});
    ASSERT_TRUE(conversion.run(sNewLoudAmp(*amp)));
    std::vector<float> output = conversion.output();
    ASSERT_EQ(output.size(), 48000u);
    // 6 dB is a factor of 10^(6/20) = 1.99526, and half of that is 0.99763. The first, middle and
    // last samples show that the gain holds from start to end.
    for (float sample : {output.front(), output[24000], output.back()})
        EXPECT_NEAR(sample, 0.99763f, 1e-5);
}

TEST(CAUAudioPluginConversionTests, TheAmplifiersOutputIsLV2ApplysWithinOneMillionth)
{
    const Host::CAudioComponent* amp = sFindAmp();
    if ((amp == nullptr) || !sHasProgram("sox") || (sRunProgram({"lv2apply", "--version"}) != 0))
        GTEST_SKIP() << "swh-lv2, sox or lv2apply is not installed";
    // At a volume of 0.2 the amplified peaks stay near 0.4, so the integer output does not clip.
    SAmpConversion conversion({"synth", "3", "sine", "440", "noise", "vol", "0.2"});
    ASSERT_TRUE(conversion.run(sNewLoudAmp(*amp)));
    std::string reference = conversion.mLibrary.getPath("lv2apply.wav");
    ASSERT_EQ(sRunProgram({"lv2apply", "-i", conversion.mLibrary.getPath("in.wav"), "-o", reference, "-c", "gain",
                           "6", kSWHAmpURI}),
              0);
    std::vector<float> ours = conversion.output();
    // The reference is read as float, while our own output holds integers.
    std::vector<float> theirs = sReadSamples(reference, true);
    ASSERT_EQ(ours.size(), 3u * 48000u);
    // The loop below indexes both vectors by the length of one.
    ASSERT_EQ(ours.size(), theirs.size());
    float largest = 0.0f;
    for (size_t index = 0; index < ours.size(); index++)
        largest = std::max(largest, std::fabs(ours[index] - theirs[index]));
    // One step of 32-bit integer output is about 5e-10, so quantising takes up next to nothing of
    // this tolerance.
    EXPECT_LE(largest, 1e-6f);
}
