/*
 * Builds PCM in memory or has outside programs make source files, sends it through the conversion
 * pipeline into MP4 audio, and reads the result back for comparison with what went in. Lossless
 * audio is compared sample for sample; AAC is judged by its best-matching lag, its signal-to-noise
 * ratio and its frame count. ffmpeg, ffprobe, mediainfo and sox serve as a second opinion or as
 * the source of files, and tests that depend on them skip when they are absent. Later tests patch
 * or cut the bytes of finished files, so they rely on fixed offsets inside the atoms. The helpers
 * pass audio around either as SPCM, the integer reference, or as interleaved 32-bit floats.
 */
#include "AddressSpaceLimit.h"
#include "CAACAudioCodecEncodingSettings.h"
#include "CFileWriterFileInfo.h"
#include "CMP4CoverArt.h"
#include "CMP4MediaFile.h"
#include "SPipelineFixtures.h"
#include "../Media Files/SMP4Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace {

using SFixtures = SCodecStreamFixtures;

// Interleaved little-endian signed integer samples with the shape needed to index them. The bytes
// must hold mFrames * mChannels * mBits / 8 entries, because get does no bounds check.
struct SPCM {
    SBytes mBytes;
    UInt32 mFrames;
    UInt32 mChannels;
    UInt32 mBits;
    UInt32 mSampleRate;

    // The sample as a fraction of full scale.
    Float64 get(UInt32 frame, UInt32 channel) const
    {
        // Whole bytes per sample: 24 bits take 3, so frame 2, channel 1 of a stereo file starts at
        // (2 * 2 + 1) * 3 = 15.
        UInt32 width = mBits / 8;
        size_t offset = ((size_t) frame * mChannels + channel) * width;
        UInt32 value = 0;
        for (UInt32 byte = 0; byte < width; byte++)
            value |= (UInt32) mBytes[offset + byte] << (8 * byte);
        // The left shift puts the sample's sign bit at bit 31 and the signed right shift copies it
        // down again. With 16 bits, 0xFFFF becomes 0xFFFF0000 and then -1. The width must lie
        // between 1 and 32 for the shifts to be defined.
        SInt32 sample = (SInt32) (value << (32 - mBits)) >> (32 - mBits);
        // Divides by 2 to the power of (mBits - 1): at 16 bits, -32768 gives -1.0 and 16384 gives
        // 0.5. Only the exponent changes, so the result is exact and can be compared with ==.
        return std::ldexp((Float64) sample, 1 - (int) mBits);
    }
};

// The same shape goes to the generator and into the struct, which keeps the indexing of get in
// step with the bytes.
SPCM sSine(UInt32 frames, UInt32 channels, UInt32 bits, UInt32 sampleRate)
{
    return {SFixtures::sSinePCM(frames, channels, bits, sampleRate), frames, channels, bits, sampleRate};
}

// Smoothed noise, 16-bit stereo: no period, so the correlation has one peak.
SPCM sNoise(UInt32 frames, UInt32 channels = 2)
{
    // Two bytes per sample, zeroed first; the fields after the buffer follow the order of
    // declaration in SPCM.
    SPCM pcm{SBytes((size_t) frames * 2 * channels, 0), frames, channels, 16, 44100};
    // The fixed seed makes the noise the same on each run, so a failing lag or ratio can be
    // reproduced.
    std::mt19937 random(7);
    std::normal_distribution<Float64> normal(0.0, 6000.0);
    Float64 smoothed = 0.0;
    for (UInt32 frame = 0; frame < frames; frame++) {
        // A one-pole low-pass filter, which moves energy to the low frequencies. The standard
        // deviation settles at 6000 * 0.2 / sqrt(1 - 0.64) = 2000, far below the 16-bit limits.
        smoothed = (0.8 * smoothed) + (0.2 * normal(random));
        // Clamped before the cast, since converting a float outside the range of SInt16 is
        // undefined.
        SInt16 value = (SInt16) std::clamp<Float64>(smoothed, -32768.0, 32767.0);
        // Each channel gets the same value, so a lag found on the first channel holds for the
        // others too.
        for (UInt32 channel = 0; channel < channels; channel++) {
            pcm.mBytes[(frame * channels + channel) * 2] = (UInt8) value;
            // Going through UInt16 makes the shift work on the bit pattern: -2 is 0xFFFE and
            // yields the high byte 0xFF.
            pcm.mBytes[(frame * channels + channel) * 2 + 1] = (UInt8) ((UInt16) value >> 8);
        }
    }
    return pcm;
}

// Silence with a 1000 Hz burst of 4410 frames starting at the frame.
SPCM sBurst(UInt32 frames, UInt32 start)
{
    // Four bytes per frame: two channels of two bytes. Whatever the loop below leaves alone stays
    // silent.
    SPCM pcm{SBytes((size_t) frames * 4, 0), frames, 2, 16, 44100};
    // The burst is a tenth of a second at 44100 Hz. It is cut off at the end of the buffer, and a
    // start at or past the end leaves pure silence.
    for (UInt32 frame = start; frame < std::min(frames, start + 4410); frame++) {
        // The phase counts from the start of the burst, so its first sample is 0 and the next is
        // already sin(0.1425) * 20000, about 2840. The onset is therefore sharp to within one
        // frame.
        SInt16 value = (SInt16) std::lround(std::sin(2 * M_PI * 1000.0 * (frame - start) / 44100.0) * 20000.0);
        for (UInt32 channel = 0; channel < 2; channel++) {
            pcm.mBytes[(frame * 2 + channel) * 2] = (UInt8) value;
            pcm.mBytes[(frame * 2 + channel) * 2 + 1] = (UInt8) (value >> 8);
        }
    }
    return pcm;
}

// Decoded 32-bit float samples, interleaved.
std::vector<Float32> sFloats(const SBytes& bytes)
{
    // Integer division drops an incomplete trailing sample, and the copy then takes only whole
    // ones.
    std::vector<Float32> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// The name as ffprobe prints it in codec_name. Any ID other than 'alac' counts as AAC.
std::string sCodecName(UInt32 codecID)
{
    return (codecID == 'alac') ? "alac" : "aac";
}

// One run of the pipeline together with the library that holds both in.wav and the result. Keep
// the object alive while its file is read; getFile and getPath mean something only after convert
// has set mOutput.
struct SConversion {
    SPipelineLibrary mLibrary;
    std::string mOutput;

    // Writes the PCM as a WAVE file, imports it as an asset, copies the tags onto the asset and
    // converts it. Without metadata no tags are copied and the write options are 0.
    SError convert(const SPCM& pcm, UInt32 codecID, const CMetadataValueProvider* metadata = nullptr)
    {
        // The WAVE file has to be there before addAsset is asked to import it.
        SFixtures::sWriteWAVE(mLibrary.getFile("in.wav"), pcm.mBytes, pcm.mChannels, pcm.mBits, pcm.mSampleRate);
        CMediaAsset* asset = mLibrary.addAsset({"in.wav"});
        if (asset == nullptr)
            return kParameterError;
        // The tags are put on the asset, not on the output: the conversion takes them from there
        // when the metadata option is set. Empty strings are left out, so an absent tag is not set
        // as an empty one.
        if (metadata != nullptr) {
            for (UInt32 itemID : {'M4Ti', 'M4Tr', 'M4Di', 'M4Cp', 'M4Ge', 'M4Ar', 'M4Al'})
                if (!metadata->getString(itemID).isEmpty())
                    asset->setString(itemID, metadata->getString(itemID));
            if (metadata->hasValue('M4Cv'))
                asset->setData('M4Cv', metadata->getData('M4Cv'));
        }
        // The channels of the source, whose order the encoder then takes.
        SOutputFormat format{CMP4MediaFile::kFileTypeID, codecID, (UInt8) pcm.mBits, (UInt16) pcm.mChannels,
                             (Float32) pcm.mSampleRate};
        std::unique_ptr<CFileMediaInfo> output = sMakeOutputInfo(format);
        // Only AAC gets codec settings here; Apple Lossless is fully described by the output
        // format.
        if (codecID == 'mp4a') {
            CAACLCAudioCodecEncodingSettings settings;
            settings.mBitRateControlMode = 0;
            // The same rate as the 128k given to ffmpeg for its reference encoding, without which
            // comparing the two signal-to-noise ratios would mean little.
            settings.mBitRate = 128000;
            output->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(sMakeAACLCAudioCodecSettingsData(settings));
        }
        mOutput = "out.m4a";
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(mLibrary, mOutput);
        // The library owns the asset.
        SError error = sConvert(*asset, *output, *outputs, (metadata != nullptr) ? (UInt32) CMediaFile::kWriteOptionMetadata : 0u);
        // Running out of source data is the normal end of a conversion, so it is reported to the
        // tests as success.
        return (error == kEndOfDataError) ? kNoError : error;
    }

    CFileX getFile() const { return mLibrary.getFile(mOutput); }
    std::string getPath() const { return mLibrary.getPath(mOutput); }
};

// Both programs are required together, because tests decode with one and count frames with the
// other.
bool sHasWitnesses()
{
    return SFixtures::sHasProgram("ffmpeg") && SFixtures::sHasProgram("ffprobe");
}

// ffmpeg's decoding of the file as signed little-endian samples of the width.
SBytes sFFmpegDecode(const std::string& path, UInt32 bits)
{
    std::string output;
    // Any width other than 24 or 32 falls back to 16 bits.
    std::string format = (bits == 24) ? "s24le" : (bits == 32) ? "s32le" : "s16le";
    std::string target = path + "." + format;
    // If ffmpeg writes no target file, the stream below yields nothing and the caller gets an
    // empty buffer.
    SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", format, target}, output);
    std::ifstream stream(target, std::ios::binary);
    SBytes bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Removed at once, so a later decoding of the same path cannot pick up these samples.
    std::remove(target.c_str());
    return bytes;
}

// The signal-to-noise ratio in decibels over all channels: noise with a hundredth of the signal's
// energy gives 20. It compares frame by frame without aligning first, so even a small shift lowers
// it sharply.
Float64 sSNR(const SPCM& reference, const std::vector<Float32>& decoded)
{
    Float64 signal = 0.0;
    Float64 noise = 0.0;
    for (UInt32 frame = 0; frame < reference.mFrames; frame++)
        for (UInt32 channel = 0; channel < reference.mChannels; channel++) {
            Float64 wanted = reference.get(frame, channel);
            size_t index = (size_t) frame * reference.mChannels + channel;
            // Samples the decoding lacks count as silence and so as noise. Samples beyond the
            // reference are ignored, which lets a decoder return a longer last packet.
            Float64 got = (index < decoded.size()) ? decoded[index] : 0.0;
            signal += wanted * wanted;
            noise += (wanted - got) * (wanted - got);
        }
    // The floor on the noise avoids a division by zero when the two are identical.
    return 10.0 * std::log10(signal / std::max(noise, 1e-20));
}

// The lag within ±2048 frames at which the decoded first channel best matches the reference.
SInt32 sBestLag(const SPCM& reference, const std::vector<Float32>& decoded)
{
    SInt32 best = 0;
    // Lower than any sum to come, so the first lag is always taken as the initial best.
    Float64 bestValue = -1e300;
    UInt32 channels = reference.mChannels;
    for (SInt32 lag = -2048; lag <= 2048; lag += 1) {
        Float64 sum = 0.0;
        // The margins of 4096 frames exceed the largest lag of 2048, so frame + lag stays inside a
        // decoding about as long as the reference. Taking one frame in three shortens the search.
        // A reference of 8192 frames or fewer gives no sums at all, and the answer is then -2048.
        for (UInt32 frame = 4096; frame + 4096 < reference.mFrames; frame += 3) {
            // Signed and 64 bits wide because the lag can be negative. A positive best lag means
            // the decoding is late: audio delayed by 1024 frames peaks at +1024.
            SInt64 other = (SInt64) frame + lag;
            sum += reference.get(frame, 0) * decoded[(size_t) other * channels];
        }
        // A strict comparison, so the smallest of several equal lags wins.
        if (sum > bestValue) {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

// ffprobe's count of the first audio stream's frames.
UInt64 sProbedFrames(const std::string& path)
{
    // duration_ts counts ticks of the stream's time base, which are frames when that base is one
    // over the sample rate. Output that is not a number becomes 0, which is why callers check for
    // a minimum before relying on the count.
    std::string output;
    SFixtures::sRunWitness({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=duration_ts",
                            "-of", "default=noprint_wrappers=1:nokey=1", path},
                           output);
    return std::strtoull(output.c_str(), nullptr, 10);
}

// Where each top-level atom of the type starts.
std::vector<size_t> sTopLevelAtoms(const SBytes& bytes, UInt32 type)
{
    std::vector<size_t> starts;
    // An atom begins with a 4-byte size, header included, and a 4-byte type, so at least 8 bytes
    // must remain. Adding the size skips the contents, and nested atoms are never visited.
    for (size_t offset = 0; offset + 8 <= bytes.size();) {
        UInt64 size = SMP4Fixtures::sGet(bytes, offset, 4);
        // A size of 0 means "to the end of the file" and 1 announces a 64-bit size. The walk
        // handles neither and stops; going on with 0 would loop forever.
        if (size < 8)
            break;
        if (SMP4Fixtures::sGet(bytes, offset + 4, 4) == type)
            starts.push_back(offset);
        offset += size;
    }
    return starts;
}

// The signed 16-bit samples as decoded floats are.
std::vector<Float32> sFloatsOf16(const SBytes& pcm)
{
    std::vector<Float32> samples(pcm.size() / 2);
    // The low byte comes first. The cast to SInt16 restores the sign: bytes 00 C0 form 0xC000,
    // which is -16384 and gives -0.5.
    for (size_t index = 0; index < samples.size(); index++)
        samples[index] = (Float32) (SInt16) (pcm[2 * index] | (pcm[2 * index + 1] << 8)) / 32768.0f;
    return samples;
}

// A stereo source of 3.3 seconds made by sox.
bool sMakeSource(const SPipelineLibrary& library)
{
    // 3.3 seconds at 44100 Hz are 145530 frames, the count later tests rely on. Each channel has
    // its own tone, so swapped channels would show up in a comparison.
    return sRunProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", library.getPath("source.wav"), "synth",
                        "3.3", "sine", "440", "sine", "660"}) == 0;
}

} // namespace

// A lossless codec must return the exact input at each listed depth, channel count and rate, so no
// tolerance is allowed anywhere in this test.
TEST(CMP4MediaFilePipelineTests, AppleLosslessGivesBackEverySample)
{
    const struct {
        UInt32 mBits;
        UInt32 mChannels;
        UInt32 mSampleRate;
    } kCases[] = {{16, 2, 44100}, {24, 2, 48000}, {16, 1, 96000}, {24, 6, 44100}, {24, 1, 44100}};
    bool hasWitnesses = sHasWitnesses();
    for (const auto& entry : kCases) {
        std::string name = std::to_string(entry.mBits) + " bits, " + std::to_string(entry.mChannels) + " channels, " +
                           std::to_string(entry.mSampleRate) + " Hz";
        // Half a second and 77 frames: 22127 at 44100 Hz, 24077 at 48000 and 48077 at 96000. All
        // are odd, so the last packet cannot be full if packets hold an even number of frames.
        SPCM pcm = sSine(entry.mSampleRate / 2 + 77, entry.mChannels, entry.mBits, entry.mSampleRate);
        SConversion conversion;
        ASSERT_EQ(conversion.convert(pcm, 'alac'), kNoError) << name;
        SFixtures::SIdentified identified = SFixtures::sIdentify(conversion.getFile());
        ASSERT_TRUE(identified.mIsIdentified) << name;
        EXPECT_EQ(identified.getTrack().getCodecTypeID(), (UInt32) 'alac');
        EXPECT_EQ(identified.getTrack().getBitDepth(), entry.mBits) << name;
        EXPECT_EQ(identified.getTrack().getSampleRate(false), (Float32) entry.mSampleRate) << name;
        EXPECT_EQ(identified.getTrack().getChannelCount(), entry.mChannels) << name;
        // The exact source length, so padding in a short last packet must not be counted.
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), pcm.mFrames) << name;
        std::vector<Float32> decoded = sFloats(SFixtures::sReadFile(conversion.getFile()));
        // Fatal on purpose: the loop below indexes decoded by the source's shape.
        ASSERT_EQ(decoded.size(), (size_t) pcm.mFrames * pcm.mChannels) << name;
        // Differences are counted and checked once, so a broken decoder gives one message and not
        // one per sample.
        size_t differences = 0;
        // Exact comparison works because samples of up to 24 bits fit the significand of a Float32
        // without rounding.
        for (UInt32 frame = 0; frame < pcm.mFrames; frame++)
            for (UInt32 channel = 0; channel < pcm.mChannels; channel++)
                differences += (decoded[(size_t) frame * pcm.mChannels + channel] != (Float32) pcm.get(frame, channel));
        EXPECT_EQ(differences, 0u) << name;
        // The round trip above could hide an encoder and a decoder that are wrong in the same way;
        // ffmpeg's decoding, compared byte for byte, rules that out. Without ffmpeg the rest of
        // the test still counts.
        if (hasWitnesses) {
            EXPECT_EQ(sFFmpegDecode(conversion.getPath(), entry.mBits), pcm.mBytes) << name;
        }
    }
}

// AAC is lossy, so the test checks position and quality instead of equality: the same number of
// frames, no shift, and a ratio close to that of ffmpeg's encoder.
TEST(CMP4MediaFilePipelineTests, AACKeepsTheFramesInPlace)
{
    // 88533 frames is not a multiple of AAC's 1024-frame packets, so the end has to be trimmed as
    // well as the start.
    SPCM pcm = sNoise(44100 * 2 + 333);
    SConversion conversion;
    ASSERT_EQ(conversion.convert(pcm, 'mp4a'), kNoError);
    SFixtures::SIdentified identified = SFixtures::sIdentify(conversion.getFile());
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.getTrack().getCodecTypeID(), (UInt32) 'mp4a');
    EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), pcm.mFrames);
    std::vector<Float32> decoded = sFloats(SFixtures::sReadFile(conversion.getFile()));
    ASSERT_EQ(decoded.size(), (size_t) pcm.mFrames * 2);
    // Encoder delay that was not dropped on reading would appear here as a positive lag.
    EXPECT_EQ(sBestLag(pcm, decoded), 0);
    Float64 ours = sSNR(pcm, decoded);
    // The skip comes after the checks that need no outside program, so those run everywhere.
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg is not installed";

    // ffmpeg's own encoding of the input, decoded by ffmpeg, is the measure.
    std::string output;
    std::string reference = conversion.mLibrary.getPath("reference.m4a");
    ASSERT_EQ(SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-i", conversion.mLibrary.getPath("in.wav"),
                                      "-c:a", "aac", "-b:a", "128k", reference},
                                     output),
              0)
            << output;
    SBytes theirs = sFFmpegDecode(reference, 16);
    std::vector<Float32> theirFloats(theirs.size() / 2);
    for (size_t index = 0; index < theirFloats.size(); index++)
        theirFloats[index] = (Float32) (SInt16) (theirs[2 * index] | (theirs[2 * index + 1] << 8)) / 32768.0f;
    // The tolerance of 1 dB works both ways: a ratio that is clearly better than ffmpeg's fails
    // too.
    EXPECT_NEAR(ours, sSNR(pcm, theirFloats), 1.0);
}

TEST(CMP4MediaFilePipelineTests, OtherPlayersStartOurAACOnTheFirstRealSample)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg is not installed";
    // The burst sits in the middle, with silence on both sides, so a shift in either direction
    // moves the onset without losing it.
    constexpr UInt32 kStart = 22050;
    SPCM pcm = sBurst(44100, kStart);
    SConversion conversion;
    ASSERT_EQ(conversion.convert(pcm, 'mp4a'), kNoError);
    // ffmpeg skips the priming frames of the edit list and, as with its own files, keeps the last packet whole.
    SBytes decoded = sFFmpegDecode(conversion.getPath(), 16);
    // Makes the indexing below valid, which reads up to mFrames frames of 4 bytes. Extra frames at
    // the end are allowed.
    ASSERT_GE(decoded.size(), pcm.mBytes.size());
    // The first frame whose sample rises past a tenth of the burst's height.
    UInt32 first = 0;
    // Looks at the first channel only. If nothing is loud enough the count ends at mFrames, far
    // from the expected onset, and the check fails.
    while ((first < pcm.mFrames) && (std::abs((SInt16) (decoded[first * 4] | (decoded[first * 4 + 1] << 8))) < 2000))
        first++;
    UInt32 expected = 0;
    // The same threshold applied to the source gives 22051: frame 22050 is the burst's zero
    // crossing and the next sample is about 2840.
    while ((expected < pcm.mFrames) && (std::abs((SInt16) (pcm.mBytes[expected * 4] |
                                                            (pcm.mBytes[expected * 4 + 1] << 8))) < 2000))
        expected++;
    // One frame of leeway, since lossy coding can push a sample near the threshold to the other
    // side.
    EXPECT_NEAR((double) first, (double) expected, 1.0);
}

TEST(CMP4MediaFilePipelineTests, WitnessesReadOurFilesAndTags)
{
    if (!sHasWitnesses() || !SFixtures::sHasProgram("mediainfo"))
        GTEST_SKIP() << "ffprobe or mediainfo is not installed";
    // Serves only as a carrier of tags; convert copies the strings from it to the asset.
    CFileMediaInfo metadata(nullptr);
    metadata.setString('M4Ti', CString("Blue"));
    // The text form of a pair. The file has to store it as two numbers, since ffprobe is expected
    // to print 3/12 below; likewise "Yes" must come out as 1.
    metadata.setString('M4Tr', CString("3 of 12"));
    metadata.setString('M4Di', CString("2 of 3"));
    metadata.setString('M4Cp', CString("Yes"));
    for (UInt32 codecID : {(UInt32) 'alac', (UInt32) 'mp4a'}) {
        SPCM pcm = sSine(44100 + 500, 2, 16, 44100);
        // A new conversion for each codec, so neither sees the other's files.
        SConversion conversion;
        ASSERT_EQ(conversion.convert(pcm, codecID, &metadata), kNoError);
        std::string output;
        EXPECT_EQ(SFixtures::sRunWitness({"ffprobe", "-v", "error", "-show_entries",
                                          "stream=codec_name,sample_rate,channels,duration_ts:format_tags",
                                          "-of", "default=noprint_wrappers=1", conversion.getPath()},
                                         output),
                  0);
        EXPECT_NE(output.find("codec_name=" + sCodecName(codecID)), std::string::npos) << output;
        EXPECT_NE(output.find("sample_rate=44100"), std::string::npos) << output;
        EXPECT_NE(output.find("channels=2"), std::string::npos) << output;
        EXPECT_NE(output.find("TAG:title=Blue"), std::string::npos) << output;
        EXPECT_NE(output.find("TAG:track=3/12"), std::string::npos) << output;
        EXPECT_NE(output.find("TAG:disc=2/3"), std::string::npos) << output;
        EXPECT_NE(output.find("TAG:compilation=1"), std::string::npos) << output;
        EXPECT_NE(output.find("TAG:encoder="), std::string::npos) << output;
        // Leaving out the first letter lets one search match both "Error" and "error".
        EXPECT_EQ(output.find("rror"), std::string::npos) << output;
        // ffprobe's duration is the input's frames over the rate.
        output.clear();
        EXPECT_EQ(SFixtures::sRunWitness({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                          "default=noprint_wrappers=1:nokey=1", conversion.getPath()},
                                         output),
                  0);
        // 44600 / 44100 is about 1.0113 seconds. The tolerance equals some 22 frames, so 1024
        // priming frames left in the duration, about 0.023 seconds, would fail.
        EXPECT_NEAR(std::stod(output), pcm.mFrames / 44100.0, 0.0005) << output;
        output.clear();
        EXPECT_EQ(SFixtures::sRunWitness({"mediainfo", "--Inform=Audio;%SamplingRate%|%Channels%", conversion.getPath()},
                                         output),
                  0);
        // Only the first line is compared, which ignores the line break that ends mediainfo's
        // output.
        EXPECT_EQ(output.substr(0, output.find('\n')), "44100|2");
    }
}

// The opposite direction: ffmpeg writes the files, and this program must find their format,
// length, tags, cover and audio.
TEST(CMP4MediaFilePipelineTests, FilesOfFFmpegReadWithTheirTagsAndCover)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg is not installed";
    SPipelineLibrary library;
    // A small PNG cover made by ffmpeg.
    std::string output;
    std::string cover = library.getPath("cover.png");
    ASSERT_EQ(SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=8x8",
                                      "-frames:v", "1", cover},
                                     output),
              0)
            << output;
    SBytes png = SFixtures::sReadBytes(library.getFile("cover.png"));
    const struct {
        const char* mCodec;
        UInt32 mBits;
        UInt32 mChannels;
    } kCases[] = {{"aac", 16, 2}, {"alac", 16, 2}, {"alac", 24, 1}, {"aac", 16, 1}};
    for (const auto& entry : kCases) {
        std::string name = std::string(entry.mCodec) + " " + std::to_string(entry.mBits) + " bits " +
                           std::to_string(entry.mChannels) + " channels";
        // AAC needs the noise for its lag search; Apple Lossless takes the sine, which can be made
        // at 24 bits. Wrapping one side in std::string compares the text and not the addresses of
        // the literals.
        SPCM pcm = (entry.mCodec == std::string("aac")) ? sNoise(44100 + 1234, entry.mChannels)
                                                        : sSine(44100 + 1234, entry.mChannels, entry.mBits, 44100);
        SFixtures::sWriteWAVE(library.getFile("source.wav"), pcm.mBytes, entry.mChannels, entry.mBits, 44100);
        std::string path = library.getPath("theirs.m4a");
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-i", library.getPath("source.wav"),
                                              "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", entry.mCodec};
        if (std::string(entry.mCodec) == "aac")
            arguments.insert(arguments.end(), {"-b:a", "128k"});
        // The cover is copied and not encoded again, so the PNG bytes in the file can be compared
        // with those on disk. The output path comes last because ffmpeg applies options to the
        // output that follows them.
        arguments.insert(arguments.end(), {"-c:v", "copy", "-disposition:v", "attached_pic", "-metadata",
                                           "title=Blue", "-metadata", "track=3/12", "-metadata", "disc=2/3",
                                           "-metadata", "genre=Jazz", "-metadata", "compilation=1", path});
        ASSERT_EQ(SFixtures::sRunWitness(arguments, output), 0) << output;
        CFileX file = library.getFile("theirs.m4a");
        SFixtures::SIdentified identified = SFixtures::sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified) << name;
        // The attached picture is stored as a video stream, which must not be counted as audio.
        ASSERT_EQ(identified.mInfo->getAudioTrackMediaInfoCount(), 1u) << name;
        EXPECT_EQ(identified.getTrack().getSampleRate(false), 44100.0f) << name;
        EXPECT_EQ(identified.getTrack().getChannelCount(), entry.mChannels) << name;
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), pcm.mFrames) << name;
        EXPECT_EQ(identified.mInfo->getString('M4Ti'), CString("Blue")) << name;
        // The numbers ffmpeg stored as 3/12 must come back in the text form that the writing test
        // starts from.
        EXPECT_EQ(identified.mInfo->getString('M4Tr'), CString("3 of 12")) << name;
        EXPECT_EQ(identified.mInfo->getString('M4Di'), CString("2 of 3")) << name;
        EXPECT_EQ(identified.mInfo->getString('M4Cp'), CString("Yes")) << name;
        EXPECT_EQ(identified.mInfo->getString('M4Ge'), CString("Jazz")) << name;
        // The dictionary gives the place of the image inside the file, not the image itself.
        // Missing entries read as 0, which leads to an empty range and a failed comparison with
        // the PNG.
        CDictionaryX reference = identified.mInfo->getDictionary('MsCv');
        EXPECT_EQ(reference.getUInt32(CString("imageType"), 0), (UInt32) 'PNG ') << name;
        SBytes bytes = SFixtures::sReadBytes(file);
        UInt64 start = reference.getUInt64(CString("start"), 0);
        UInt32 count = reference.getUInt32(CString("count"), 0);
        // Checked before iterators are formed from the range, since a wrong one would read outside
        // the buffer.
        ASSERT_LE(start + count, bytes.size());
        EXPECT_EQ(SBytes(bytes.begin() + (long) start, bytes.begin() + (long) (start + count)), png) << name;
        std::vector<Float32> decoded = sFloats(SFixtures::sReadFile(file));
        ASSERT_EQ(decoded.size(), (size_t) pcm.mFrames * entry.mChannels) << name;
        // Apple Lossless must match exactly, while AAC only has to sit at lag 0.
        if (entry.mCodec == std::string("alac")) {
            EXPECT_EQ(identified.getTrack().getBitDepth(), entry.mBits) << name;
            size_t differences = 0;
            for (UInt32 frame = 0; frame < pcm.mFrames; frame++)
                for (UInt32 channel = 0; channel < entry.mChannels; channel++)
                    differences += decoded[(size_t) frame * entry.mChannels + channel] != (Float32) pcm.get(frame, channel);
            EXPECT_EQ(differences, 0u) << name;
        } else
            EXPECT_EQ(sBestLag(pcm, decoded), 0) << name;
    }
}

// Damaged files may be rejected, opened or fail while being read. No particular outcome is
// expected; what counts is that the process survives each of them.
TEST(CMP4MediaFilePipelineTests, DecodingMutatedFilesStaysInsideTheirBytes)
{
    // A short source keeps the files small, so 450 rounds stay quick and more of the changes land
    // in the structure and not in the audio.
    SPCM pcm = sSine(5000, 2, 16, 44100);
    std::vector<SBytes> seeds;
    for (UInt32 codecID : {(UInt32) 'alac', (UInt32) 'mp4a'}) {
        SConversion conversion;
        ASSERT_EQ(conversion.convert(pcm, codecID), kNoError);
        seeds.push_back(SFixtures::sReadBytes(conversion.getFile()));
    }
    // And the first packet claiming 4 GiB - 1 bytes.
    SBytes huge = seeds[0];
    // The offset found is that of the atom's header. In 'stsz', 8 bytes of header, 4 of version
    // and flags, 4 of common size and 4 of count come before the first entry, hence bytes 20 to
    // 23.
    std::optional<size_t> stsz = SMP4Fixtures::sFindAtom(huge, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stsz'});
    ASSERT_TRUE(stsz.has_value());
    std::fill(huge.begin() + (long) *stsz + 20, huge.begin() + (long) *stsz + 24, 0xFF);
    seeds.push_back(huge);
    // A fixed seed, so the same seed files give the same mutants on each run.
    std::mt19937 random(1217);
    SPipelineLibrary library;
    CFileX file = library.getFile("fuzz.m4a");
    UInt32 runs = 0;
    for (const SBytes& seed : seeds) {
        for (UInt32 round = 0; round < 150; round++) {
            SBytes mutant = seed;
            // Stays 4 bytes clear of the end, so the fill of 4 bytes below fits.
            size_t at = random() % (mutant.size() - 4);
            // Of 150 rounds, 38 overwrite four bytes with 0xFF, which makes large sizes and
            // counts, 38 cut the file at the position, possibly to nothing, and 74 change one
            // byte. The XOR value is 1 to 255, never 0, so that byte always differs.
            switch (round % 4) {
                case 0: std::fill(mutant.begin() + (long) at, mutant.begin() + (long) at + 4, 0xFF); break;
                case 1: mutant.resize(at); break;
                default: mutant[at] ^= (UInt8) (1 + random() % 255); break;
            }
            SFixtures::sWriteBytes(file, mutant);
            SFixtures::SIdentified identified = SFixtures::sIdentify(file);
            if (identified.mIsIdentified) {
                std::unique_ptr<CMediaFile> reader = SFixtures::sOpenReader(file, identified);
                if (reader != nullptr) {
                    SError error = kNoError;
                    // The samples and the error are both dropped: either a full or a broken-off
                    // read is acceptable.
                    SFixtures::sReadAll(*reader, SMPUReadRequest::getDefault(), &error);
                }
            }
            runs++;
        }
    }
    // Three seeds of 150 rounds: the two codecs and the file with the huge packet.
    EXPECT_EQ(runs, 450u);
}

TEST(CMP4MediaFilePipelineTests, TheEditListSaysWhichFramesTheDecoderDrops)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg is not installed";
    SPipelineLibrary library;
    SPCM pcm = sNoise(44100 + 1234);
    SFixtures::sWriteWAVE(library.getFile("source.wav"), pcm.mBytes, 2, 16, 44100);
    std::string output;
    std::string path = library.getPath("theirs.m4a");
    ASSERT_EQ(SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-i", library.getPath("source.wav"), "-c:a", "aac",
                                      "-b:a", "128k", path},
                                     output),
              0)
            << output;
    // The media now starts 2048 frames in: 1024 more than the encoder's delay.
    SBytes bytes = SFixtures::sReadBytes(library.getFile("theirs.m4a"));
    std::optional<size_t> elst = SMP4Fixtures::sFindAtom(bytes, {'moov', 'trak', 'edts', 'elst'});
    ASSERT_TRUE(elst.has_value());
    // Confirms the layout before patching: after the header come version and flags, entry count,
    // edit duration and media time, 4 bytes each, so the media time is at 8 + 12. A wider version
    // of the atom would not pass.
    ASSERT_EQ(SMP4Fixtures::sGet(bytes, *elst + 8 + 12, 4), 1024u);
    // 1024 is stored as 00 00 04 00. Turning its third byte into 08 makes it 2048.
    bytes[*elst + 8 + 14] = 0x08;
    SFixtures::sWriteBytes(library.getFile("theirs.m4a"), bytes);
    SFixtures::SIdentified identified = SFixtures::sIdentify(library.getFile("theirs.m4a"));
    ASSERT_TRUE(identified.mIsIdentified);
    // Only the media time was changed, not the edit's duration. The reader must still see that the
    // media runs out 1024 frames earlier: 45334 - 1024 = 44310.
    EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), pcm.mFrames - 1024);
    std::vector<Float32> decoded = sFloats(SFixtures::sReadFile(library.getFile("theirs.m4a")));
    ASSERT_EQ(decoded.size(), (size_t) (pcm.mFrames - 1024) * 2);
    // Silence restores the reference's length, which sBestLag presumes when choosing its range.
    decoded.resize((size_t) pcm.mFrames * 2, 0.0f);
    // The first 1024 real frames are dropped, so the content sits earlier than in the source and
    // the lag is negative.
    EXPECT_EQ(sBestLag(pcm, decoded), -1024);
}

// Frames and samples as ffprobe counts and ffmpeg decodes them: priming is dropped only where an edit list says so,
// and a last 'mdat' of size 0 runs to the end of the file.
TEST(CMP4MediaFilePipelineTests, AACOfFFmpegReadsAsFFprobeCountsAndFFmpegDecodes)
{
    if (!sHasWitnesses() || !SFixtures::sHasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    SPipelineLibrary library;
    ASSERT_TRUE(sMakeSource(library));
    // Both edit list settings, each with and without an open-ended 'mdat'. Those with it use
    // faststart, which moves 'moov' to the front, because only the last atom can run to the end of
    // the file.
    const struct {
        const char* mName;
        std::vector<std::string> mOptions;
        bool mIsMediaDataToEnd;
    } kCases[] = {
            {"no edit list", {"-use_editlist", "0"}, false},
            {"edit list", {"-use_editlist", "1"}, false},
            {"no edit list, media data to the end", {"-use_editlist", "0", "-movflags", "+faststart"}, true},
            {"edit list, media data to the end", {"-use_editlist", "1", "-movflags", "+faststart"}, true},
    };
    for (const auto& entry : kCases) {
        std::string path = library.getPath("theirs.m4a");
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-i", library.getPath("source.wav"),
                                              "-c:a", "aac", "-b:a", "128k"};
        arguments.insert(arguments.end(), entry.mOptions.begin(), entry.mOptions.end());
        arguments.push_back(path);
        std::string output;
        ASSERT_EQ(SFixtures::sRunWitness(arguments, output), 0) << output;
        // ffprobe and ffmpeg measure the file before it is patched below. Changing how the size is
        // stated must not change what is read.
        UInt64 frames = sProbedFrames(path);
        // The source has 145530 frames. Without an edit list the priming is counted too, so the
        // number may be higher but not lower.
        ASSERT_GE(frames, 145530u) << entry.mName;
        std::vector<Float32> theirs = sFloatsOf16(sFFmpegDecode(path, 16));
        ASSERT_GE(theirs.size(), (size_t) frames * 2) << entry.mName;
        if (entry.mIsMediaDataToEnd) {
            SBytes bytes = SFixtures::sReadBytes(library.getFile("theirs.m4a"));
            std::vector<size_t> mdat = sTopLevelAtoms(bytes, 'mdat');
            ASSERT_EQ(mdat.size(), 1u) << entry.mName;
            // The atom must end exactly where the file does, or a size of 0 would take in bytes
            // that do not belong to it.
            ASSERT_EQ(mdat[0] + SMP4Fixtures::sGet(bytes, mdat[0], 4), bytes.size()) << entry.mName;
            std::fill_n(bytes.begin() + (std::ptrdiff_t) mdat[0], 4, 0);
            SFixtures::sWriteBytes(library.getFile("theirs.m4a"), bytes);
        }

        SFixtures::SIdentified identified = SFixtures::sIdentify(library.getFile("theirs.m4a"));
        ASSERT_TRUE(identified.mIsIdentified) << entry.mName;
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), frames) << entry.mName;
        std::vector<Float32> ours = sFloats(SFixtures::sReadFile(library.getFile("theirs.m4a")));
        ASSERT_EQ(ours.size(), (size_t) frames * 2) << entry.mName;
        // ffmpeg's 16 bits round and clip what the decoder gives.
        size_t differing = 0;
        for (size_t index = 0; index < ours.size(); index++) {
            // 16-bit samples reach from -1 to 32767 / 32768, so our float is limited in the same
            // way before the comparison; otherwise a loud peak would count as a difference.
            Float32 clipped = std::clamp(ours[index], -1.0f, 32767.0f / 32768.0f);
            // One 16-bit step, about 0.00003, is allowed for rounding.
            differing += (std::fabs(clipped - theirs[index]) > 1.0f / 32768.0f) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << entry.mName;
    }
}

// MARK: Movies of fragments

// Each as ffprobe counts it and as the same encoding reads unfragmented (AAC without an edit list, which a movie
// of fragments does not have); Apple Lossless gives back the source.
TEST(CMP4MediaFilePipelineTests, FragmentedFilesOfFFmpegReadWhole)
{
    if (!sHasWitnesses() || !SFixtures::sHasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    SPipelineLibrary library;
    ASSERT_TRUE(sMakeSource(library));
    std::vector<Float32> source = sFloatsOf16(sFFmpegDecode(library.getPath("source.wav"), 16));
    // Two channels of 145530 frames, 291060 samples. This fixes the reference before the files are
    // judged by it.
    ASSERT_EQ(source.size(), 2u * 145530);
    // Each codec once with ffmpeg's own fragment boundaries and once with fragments of 500000
    // microseconds. One case also sets default_base_moof, which makes data offsets count from the
    // fragment's own 'moof'.
    const struct {
        const char* mCodec;
        std::vector<std::string> mOptions;
    } kCases[] = {
            {"alac", {"-movflags", "frag_keyframe+empty_moov"}},
            {"aac", {"-movflags", "frag_keyframe+empty_moov"}},
            {"alac", {"-movflags", "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "500000"}},
            {"aac", {"-movflags", "frag_keyframe+empty_moov", "-frag_duration", "500000"}},
    };
    // Encodes the shared source with one codec and option list under the given name, and tells
    // whether ffmpeg succeeded.
    auto encode = [&](const char* codec, const std::vector<std::string>& options, const std::string& name) {
        std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-y", "-i", library.getPath("source.wav"),
                                              "-c:a", codec};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(library.getPath(name));
        std::string output;
        return SFixtures::sRunWitness(arguments, output) == 0;
    };
    for (const auto& entry : kCases) {
        std::string name = std::string(entry.mCodec) + " " + entry.mOptions.back();
        bool isALAC = std::string(entry.mCodec) == "alac";
        ASSERT_TRUE(encode(entry.mCodec, entry.mOptions, "fragmented.m4a")) << name;
        // AAC has to be told to leave out the edit list, or the plain file would drop the priming
        // that the fragmented one keeps, and the two could not be equal.
        std::vector<std::string> plainOptions;
        if (!isALAC)
            plainOptions = {"-use_editlist", "0"};
        ASSERT_TRUE(encode(entry.mCodec, plainOptions, "plain.m4a")) << name;
        // Proves that the file really is fragmented; otherwise the test would compare two ordinary
        // files.
        ASSERT_FALSE(sTopLevelAtoms(SFixtures::sReadBytes(library.getFile("fragmented.m4a")), 'moof').empty());
        UInt64 frames = sProbedFrames(library.getPath("fragmented.m4a"));
        ASSERT_GT(frames, 0u) << name;
        SFixtures::SIdentified identified = SFixtures::sIdentify(library.getFile("fragmented.m4a"));
        ASSERT_TRUE(identified.mIsIdentified) << name;
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), frames) << name;
        EXPECT_EQ(SFixtures::sIdentify(library.getFile("plain.m4a")).getTrack().getDuration().getSampleCount(), frames)
                << name;
        std::vector<Float32> decoded = sFloats(SFixtures::sReadFile(library.getFile("fragmented.m4a")));
        // Exact equality of floats is fair here, even for AAC: the same encoder, settings and
        // source should give the same packets, and one decoder reads both.
        EXPECT_EQ(decoded, sFloats(SFixtures::sReadFile(library.getFile("plain.m4a")))) << name;
        if (isALAC) {
            EXPECT_EQ(decoded, source) << name;
        }
    }
}

TEST(CMP4MediaFilePipelineTests, AFragmentCutInHalfReadsUpToItWithOneWarning)
{
    if (!sHasWitnesses() || !SFixtures::sHasProgram("sox"))
        GTEST_SKIP() << "ffmpeg or sox is not installed";
    SPipelineLibrary library;
    ASSERT_TRUE(sMakeSource(library));
    std::vector<Float32> source = sFloatsOf16(sFFmpegDecode(library.getPath("source.wav"), 16));
    std::string output;
    // Apple Lossless, so the part that survives can be compared exactly with the source.
    ASSERT_EQ(SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-i", library.getPath("source.wav"), "-c:a",
                                      "alac", "-movflags", "frag_keyframe+empty_moov", "-frag_duration", "500000",
                                      library.getPath("whole.m4a")},
                                     output),
              0)
            << output;
    SBytes whole = SFixtures::sReadBytes(library.getFile("whole.m4a"));
    std::vector<size_t> fragments = sTopLevelAtoms(whole, 'moof');
    // The cuts below use the third and fourth fragment, so both must exist.
    ASSERT_GE(fragments.size(), 4u);
    // The frames of the first two fragments, and of the first three: cuts at their ends read them without a fault.
    auto identifyCut = [&](size_t size) {
        // Writes the first size bytes as cut.m4a, replacing the previous cut. The audio read at
        // the end of the test is therefore that of the last call.
        SFixtures::sWriteBytes(library.getFile("cut.m4a"), SBytes(whole.begin(), whole.begin() + (long) size));
        SFixtures::SIdentified identified = SFixtures::sIdentify(library.getFile("cut.m4a"));
        EXPECT_TRUE(identified.mIsIdentified) << size;
        return identified.mIsIdentified ? identified.getTrack().getDuration().getSampleCount() : 0;
    };
    // Set up before the cuts, since the warnings checked below are those logged while identifying
    // them.
    SLogRecorder recorder;
    // Cutting at the start of the third 'moof' leaves two complete fragments, and cutting at the
    // fourth leaves three. Neither may cause a warning.
    UInt64 twoFragments = identifyCut(fragments[2]);
    UInt64 threeFragments = identifyCut(fragments[3]);
    EXPECT_TRUE(SLogRecorder::getWarnings().empty());
    ASSERT_LT(twoFragments, threeFragments);

    // Halfway between two 'moof' atoms, so the third fragment is incomplete. Its whole packets may
    // count or not, hence at least two fragments' frames but fewer than three.
    UInt64 frames = identifyCut((fragments[2] + fragments[3]) / 2);
    EXPECT_GE(frames, twoFragments);
    EXPECT_LT(frames, threeFragments);
    EXPECT_EQ(SLogRecorder::countWarnings("does not parse"), 1u);
    EXPECT_EQ(SLogRecorder::countWarnings("MP4 Media File - Atom 'mdat'"), 1u);
    // The total is fixed as well, so any additional warning, such as one repeated per packet,
    // fails the test.
    EXPECT_EQ(SLogRecorder::getWarnings().size(), 2u);
    std::vector<Float32> decoded = sFloats(SFixtures::sReadFile(library.getFile("cut.m4a")));
    ASSERT_EQ(decoded.size(), 2 * frames);
    // What is read must be an exact beginning of the source: no gap, no noise and no silence in
    // place of the lost part.
    EXPECT_EQ(decoded, std::vector<Float32>(source.begin(), source.begin() + (long) decoded.size()));
}

// MARK: Damaged files

namespace {

// An AAC file of ffmpeg of a tenth of a second whose first 'stsz' entry claims 4 GiB - 1 bytes.
bool sMakeHugeSampleFile(const SPipelineLibrary& library)
{
    std::string output;
    std::string path = library.getPath("huge.m4a");
    // A tenth of a second keeps the file under 4 KiB, so the claimed size is clearly out of
    // proportion.
    if (SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1",
                                "-c:a", "aac", "-b:a", "64k", path},
                               output) != 0)
        return false;
    SBytes bytes = SFixtures::sReadBytes(library.getFile("huge.m4a"));
    std::optional<size_t> stsz = SMP4Fixtures::sFindAtom(bytes, {'moov', 'trak', 'mdia', 'minf', 'stbl', 'stsz'});
    // A common size of 0 means that each sample has its own entry in the table. With any other
    // value there would be no entries, and the patch would hit something else.
    if (!stsz.has_value() || (SMP4Fixtures::sGet(bytes, *stsz + 12, 4) != 0))
        return false;
    std::fill(bytes.begin() + (long) *stsz + 20, bytes.begin() + (long) *stsz + 24, 0xFF);
    SFixtures::sWriteBytes(library.getFile("huge.m4a"), bytes);
    return true;
}

} // namespace

TEST(CMP4MediaFilePipelineTests, AHugeSampleSizeFailsTheReadNotTheProcess)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg is not installed";
    SPipelineLibrary library;
    ASSERT_TRUE(sMakeHugeSampleFile(library));
    // The claimed packet is over a million times larger than the whole file, so the size alone
    // shows that the read cannot succeed.
    EXPECT_LT(SFixtures::sReadBytes(library.getFile("huge.m4a")).size(), 4096u);
    SLogRecorder recorder;
    SFixtures::SIdentified identified = SFixtures::sIdentify(library.getFile("huge.m4a"));
    // Identification must still work; the impossible size matters only once the packet is read.
    ASSERT_TRUE(identified.mIsIdentified);
    std::unique_ptr<CMediaFile> reader = SFixtures::sOpenReader(library.getFile("huge.m4a"), identified);
    ASSERT_NE(reader, nullptr);
    SError error = kNoError;
    EXPECT_TRUE(SFixtures::sReadAll(*reader, SMPUReadRequest::getDefault(), &error).empty());
    // The failure has to arrive as an error with no samples, and be logged once with the file's
    // name.
    EXPECT_EQ(error, kFileXUnableToReadError);
    EXPECT_EQ(SLogRecorder::countErrors("when reading audio of \"huge.m4a\""), 1u);

    // Converted where 4 GiB cannot be had: the item fails, the program goes on.
    sLetChildAllocatorsAnswerNull();
    // The block runs in a child process, so the memory limit does not touch the other tests.
    // Growth is limited to 256 MiB, far below the 4 GiB asked for. The child exits with 2 if the
    // limit cannot be set, 1 if the conversion reports success or end of data, and 0 if it returns
    // an error; a crash matches none of these.
    EXPECT_EXIT(
            {
                if (!sLimitAddressSpaceGrowth(256ULL << 20))
                    _exit(2);
                CMediaAsset* asset = library.addAsset({"huge.m4a"});
                std::unique_ptr<CFileMediaInfo> output = sMakeOutputInfo(SOutputFormat());
                std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, "huge.wav");
                SError childError = (asset != nullptr) ? sConvert(*asset, *output, *outputs) : kParameterError;
                _exit(((childError != kNoError) && (childError != kEndOfDataError)) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}
