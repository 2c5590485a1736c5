/*
 * Runs the audio converter unit on known samples and checks the bytes, frame counts, positions and
 * errors that come out. A pipeline joins a scripted source to the unit, a read loop pulls blocks
 * until a result other than success, and the collected run is compared with values worked out by
 * hand or by scaling the frame count. The source's block size and failing pull can be set before
 * the first read, which places the boundaries and faults. One test compares the resampled tones
 * with the output of the sox program and is skipped where sox is absent.
 */
#include "CAudioConverterAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "ProgramRunner.h"
#include "../Media Processors/TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// The last two fields have defaults, so a short initialiser means interleaved samples that are not
// offset binary.
struct SFormat {
    UInt32 mCodec;
    UInt8 mBits;
    UInt16 mChannels;
    Float32 mRate;
    bool mInterleaved = true;
    bool mOffsetBinary = false;
};

void sSetFormat(CAudioTrackMediaInfo& info, const SFormat& format)
{
    info.setCodecTypeID(format.mCodec);
    info.setBitDepth(format.mBits);
    info.setChannels(format.mChannels);
    info.setSampleRate(format.mRate);
    info.setInterleaved(format.mInterleaved);
    info.setOffsetBinary(format.mOffsetBinary);
}

const SFormat kStereo16At44100{'NONE', 16, 2, 44100.0f};
const SFormat kStereo24At48000{'NONE', 24, 2, 48000.0f};

std::vector<UInt8> sBytes(const void* samples, size_t byteCount)
{
    const UInt8* bytes = static_cast<const UInt8*>(samples);
    return std::vector<UInt8>(bytes, bytes + byteCount);
}

std::vector<UInt8> sInt16Bytes(const std::vector<SInt16>& samples)
{
    return sBytes(samples.data(), samples.size() * 2);
}

// Steps by 37 from -32768 and wraps: index 1771 gives 32759 and index 1772 gives -32740. The
// values cover nearly the whole 16-bit range, and neighbours differ, so a lost, repeated or
// swapped sample shows up.
std::vector<SInt16> sRamp(size_t count)
{
    std::vector<SInt16> samples(count);
    for (size_t index = 0; index < count; index++)
        samples[index] = (SInt16) ((index * 37) % 65536 - 32768);
    return samples;
}

// A converter unit behind a source of given bytes; deleting the unit frees the source.
struct SPipeline {
    // Takes one byte vector per source buffer, and bytesPerFrame counts the bytes of a frame
    // within one buffer: 4 for interleaved 16-bit stereo, 2 when each channel has its own. The
    // unit is set up with both formats before the source is attached.
    SPipeline(const SFormat& from, const SFormat& to, std::vector<std::vector<UInt8>> bytes, UInt32 bytesPerFrame)
    {
        source = new CTestSamplesSourceMPU("source", events, std::move(bytes), bytesPerFrame);
        source->mSampleRate = from.mRate;
        CAudioTrackMediaInfo fromInfo(nullptr), toInfo(nullptr);
        sSetFormat(fromInfo, from);
        sSetFormat(toInfo, to);
        // EXPECT rather than ASSERT, because the fatal googletest macros return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(unit.setup(fromInfo, toInfo), kNoError);
        unit.setAudioTrackInSource(0, source, 0);
    }

    // Declared before the unit on purpose: members are destroyed in reverse order, so the unit,
    // and the source it frees, go while the events they were given still exist.
    SMPUEvents events;
    CTestSamplesSourceMPU* source;
    CAudioConverterAudioMPU unit;
};

// What reads delivered: the bytes of each buffer, each block's frames and position, and the result that ended
// them.
struct SRun {
    std::vector<std::vector<UInt8>> mBytes;
    std::vector<UInt32> mFrames;
    std::vector<UInt64> mPositions;
    // Stays kNoError when the loop stops at its read count instead of at a result from the unit.
    SError mResult = kNoError;
    SMPUReadInfo mInfo;

    // Sums in 64 bits, to compare directly with sScaled.
    UInt64 getTotalFrames() const
    {
        UInt64 total = 0;
        for (UInt32 frames : mFrames)
            total += frames;
        return total;
    }
};

// Reads until a result other than 0, or for the count of reads, into blocks of the size per buffer.
SRun sRead(CMPU& unit, UInt32 bufferCount, UInt32 bytesPerBuffer, UInt32 readCount = 0xFFFFFFFF,
           const SMPUReadRequest& firstRequest = SMPUReadRequest::getDefault())
{
    // The array's second argument is the size of all buffers together, hence the product. The
    // buffers are used again for the next read, so their bytes are appended to the run before the
    // loop goes on.
    SRun run;
    run.mBytes.resize(bufferCount);
    CAudioDataArray buffers(bufferCount, bufferCount * bytesPerBuffer);
    // Kept outside the loop so that the unit can add to it from read to read;
    // TheReadInfoAddsUpWhatTheSourceDelivered depends on that.
    SMPUReadInfo info;
    for (UInt32 read = 0; read < readCount; read++) {
        // The caller's request goes with the first read alone; later reads use the default one, so
        // a seek happens once.
        run.mResult = unit.readAudioData(0, buffers, info, (read == 0) ? firstRequest : SMPUReadRequest::getDefault());
        // A block that comes with an error or end of data is not recorded, so the run holds only
        // successful reads.
        if (run.mResult != kNoError)
            break;
        run.mFrames.push_back(buffers.getAudioData(0)->getFrameCount());
        run.mPositions.push_back(buffers.getTimeInfo().getSampleCount());
        for (UInt32 index = 0; index < bufferCount; index++) {
            const CAudioData& block = *buffers.getAudioData(index);
            const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
            run.mBytes[index].insert(run.mBytes[index].end(), bytes, bytes + block.getUsedByteCount());
        }
    }
    run.mInfo = info;
    return run;
}

// Copies with memcpy because a byte vector may not be read through a float pointer. A tail of
// fewer than four bytes is dropped.
std::vector<float> sFloats(const std::vector<UInt8>& bytes)
{
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Rounds to the nearest frame: 100 frames at 44100 Hz scale to 108.84 at 48000 Hz and give 109,
// while 1 frame scales to 1.09 and gives 1.
UInt64 sScaled(UInt64 frames, double from, double to)
{
    return (UInt64) std::llround((double) frames * to / from);
}

} // namespace

// MARK: Edge cases

TEST(CAudioConverterAudioMPUTests, EdgeCases)
{
    struct SCase {
        const char* mName;
        std::function<void()> mCheck;
    };
    // Each case is a name and a function that builds its own pipelines, so no converter state
    // carries over from one to the next.
    const SCase cases[] = {
            {"mono 16-bit integer to stereo 32-bit float carries the mono signal on both channels",
             [] {
                 std::vector<SInt16> mono = sRamp(5000);
                 SPipeline pipeline({'NONE', 16, 1, 44100.0f}, {'fPCM', 32, 2, 44100.0f}, {sInt16Bytes(mono)}, 2);
                 SRun run = sRead(pipeline.unit, 1, 16384);
                 EXPECT_EQ(run.mResult, kEndOfDataError);
                 std::vector<float> stereo = sFloats(run.mBytes[0]);
                 ASSERT_EQ(stereo.size(), 2 * mono.size());
                 for (size_t frame = 0; frame < mono.size(); frame++) {
                     // Exact comparison is sound here: a 16-bit integer divided by 32768, a power
                     // of two, fits a float without rounding.
                     ASSERT_EQ(stereo[2 * frame], mono[frame] / 32768.0f);
                     ASSERT_EQ(stereo[(2 * frame) + 1], mono[frame] / 32768.0f);
                 }
             }},
            {"44100 Hz to 48000 Hz gives the nearest frame count and drops the tail",
             [] {
                 // The counts run from a single frame to many blocks. One read has room for 6000 /
                 // 6 = 1000 output frames, so 4096 input frames, which become 4458, take several
                 // reads and end in a partial block.
                 for (UInt32 frames : {1u, 100u, 4096u, 44100u, 100003u}) {
                     SCOPED_TRACE(frames);
                     SPipeline pipeline(kStereo16At44100, kStereo24At48000, {sInt16Bytes(sRamp(2 * frames))}, 4);
                     SRun run = sRead(pipeline.unit, 1, 6000);
                     EXPECT_EQ(run.mResult, kEndOfDataError);
                     EXPECT_EQ(run.getTotalFrames(), sScaled(frames, 44100, 48000));
                     EXPECT_EQ(run.mBytes[0].size(), run.getTotalFrames() * 6);
                 }
             }},
            {"same rate, integer to float: every read delivers what it pulled",
             [] {
                 SPipeline pipeline(kStereo16At44100, {'fPCM', 32, 2, 44100.0f}, {sInt16Bytes(sRamp(2 * 4500))}, 4);
                 // Source blocks and read buffers both hold 1000 frames, 8 bytes each on the
                 // output side. Without a rate change one pull can fill one read, so 4500 frames
                 // arrive as four full blocks and one of 500.
                 pipeline.source->mBlockFrames = 1000;
                 SRun run = sRead(pipeline.unit, 1, 1000 * 8);
                 EXPECT_EQ(run.mResult, kEndOfDataError);
                 EXPECT_EQ(run.mFrames, (std::vector<UInt32>{1000, 1000, 1000, 1000, 500}));
             }},
            {"8-bit offset binary in and out",
             [] {
                 std::vector<UInt8> unsignedBytes;
                 for (UInt32 value = 0; value < 256; value++)
                     unsignedBytes.push_back((UInt8) value);
                 // Offset binary puts silence at 128, so widening subtracts 128 and multiplies by
                 // 256: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
                 SPipeline in({'NONE', 8, 1, 44100.0f, true, true}, {'NONE', 16, 1, 44100.0f}, {unsignedBytes}, 1);
                 std::vector<UInt8> wide = sRead(in.unit, 1, 4096).mBytes[0];
                 ASSERT_EQ(wide.size(), 512u);
                 for (UInt32 value = 0; value < 256; value++) {
                     SInt16 sample;
                     std::memcpy(&sample, &wide[2 * value], 2);
                     ASSERT_EQ(sample, (SInt16) (((SInt32) value - 128) * 256));
                 }

                 // Narrowing rounds to the nearest step of 256, with halves going up, then adds
                 // 128. So 127 gives 0x80 and 128 gives 0x81, while -128 gives 0x80 and -129 gives
                 // 0x7F. At the top 32767 would round to 128 steps and is held at 127, which is
                 // 0xFF.
                 std::vector<SInt16> samples = {0, 127, 128, -128, -129, 32767, -32768, 255, 256, -256};
                 SPipeline out({'NONE', 16, 1, 44100.0f}, {'NONE', 8, 1, 44100.0f, true, true}, {sInt16Bytes(samples)}, 2);
                 std::vector<UInt8> narrow = sRead(out.unit, 1, 4096).mBytes[0];
                 const std::vector<UInt8> expected = {0x80, 0x80, 0x81, 0x80, 0x7F, 0xFF, 0x00, 0x81, 0x81, 0x7F};
                 EXPECT_EQ(narrow, expected);
             }},
            {"a mode-0 read restarts the position at the requested time; only its first pull carries mode 0",
             [] {
                 SPipeline pipeline(kStereo16At44100, kStereo24At48000, {sInt16Bytes(sRamp(2 * 20000))}, 4);
                 pipeline.source->mBlockFrames = 1000;
                 // Three reads first, so that the position has moved and the unit has pulled
                 // source blocks before the seek arrives.
                 SRun before = sRead(pipeline.unit, 1, 1200 * 6, 3);
                 ASSERT_EQ(before.mResult, kNoError);
                 SMPUReadRequest seek{SMPUReadRequest::kModeSeek, CTimeInfo(2.0f)};
                 SRun after = sRead(pipeline.unit, 1, 1200 * 6, 3, seek);
                 ASSERT_EQ(after.mPositions.size(), 3u);
                 // Positions count output frames: 2 seconds at 48000 Hz is 96000, not the 88200 of
                 // the source rate.
                 EXPECT_EQ(after.mPositions[0], 96000u);
                 EXPECT_EQ(after.mPositions[1], 96000u + after.mFrames[0]);
                 const std::vector<SInt32>& modes = pipeline.source->mModes;
                 size_t seekIndex = std::find(modes.begin(), modes.end(), SMPUReadRequest::kModeSeek) - modes.begin();
                 ASSERT_LT(seekIndex, modes.size());
                 EXPECT_EQ(std::count(modes.begin(), modes.end(), SMPUReadRequest::kModeSeek), 1);
                 // There must be pulls on both sides of the seek. Those before it belong to the
                 // first three reads, and those after it show that mode 0 is not repeated when a
                 // read needs more than one block.
                 EXPECT_GT(seekIndex, 0u);
                 EXPECT_LT(seekIndex + 1, modes.size());
             }},
            {"end of data on the first pull ends the first read",
             [] {
                 // One target needs a rate change and the other does not, so an empty source is
                 // tried with and without resampling.
                 for (const SFormat& to : {kStereo24At48000, SFormat{'fPCM', 32, 2, 44100.0f}}) {
                     SPipeline pipeline(kStereo16At44100, to, {{}}, 4);
                     SRun run = sRead(pipeline.unit, 1, 4096);
                     EXPECT_EQ(run.mResult, kEndOfDataError);
                     EXPECT_TRUE(run.mFrames.empty());
                 }
             }},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        test.mCheck();
    }
}

// MARK: Positions and layouts

TEST(CAudioConverterAudioMPUTests, EveryBlockCarriesThePositionOfItsFirstFrame)
{
    // The second target equals the source format, so positions are checked without any conversion
    // too.
    for (const SFormat& to : {kStereo24At48000, SFormat{'NONE', 16, 2, 44100.0f}}) {
        SPipeline pipeline(kStereo16At44100, to, {sInt16Bytes(sRamp(2 * 30000))}, 4);
        // 777 frames match neither output block: 5000 bytes hold 833 whole frames of 24-bit stereo
        // or 1250 of 16-bit stereo. Output blocks therefore start in the middle of source blocks,
        // where a position copied from the source would be wrong.
        pipeline.source->mBlockFrames = 777;
        SRun run = sRead(pipeline.unit, 1, 5000);
        ASSERT_EQ(run.mResult, kEndOfDataError);
        UInt64 position = 0;
        for (size_t block = 0; block < run.mFrames.size(); block++) {
            EXPECT_EQ(run.mPositions[block], position);
            position += run.mFrames[block];
        }
    }
}

// The info counts in the source's frames and rate. The same run delivers about 32653 frames at
// 48000 Hz, so the expected 30000 tells the two counts apart.
TEST(CAudioConverterAudioMPUTests, TheReadInfoAddsUpWhatTheSourceDelivered)
{
    SPipeline pipeline(kStereo16At44100, kStereo24At48000, {sInt16Bytes(sRamp(2 * 30000))}, 4);
    pipeline.source->mBlockFrames = 1000;
    SRun run = sRead(pipeline.unit, 1, 5000);
    ASSERT_EQ(run.mResult, kEndOfDataError);
    EXPECT_EQ(run.mInfo.mTime.getSampleRate(), 44100.0f);
    EXPECT_EQ(run.mInfo.mTime.getSampleCount(), 30000u);
}

// Splits interleaved stereo into two buffers, then feeds those buffers to a second converter that
// joins them. The result must equal the first input byte for byte, which makes the round trip
// lossless.
TEST(CAudioConverterAudioMPUTests, ConvertsToAndFromOneBufferPerChannel)
{
    std::vector<SInt16> interleaved = sRamp(2 * 3000);
    SPipeline split(kStereo16At44100, {'NONE', 16, 2, 44100.0f, false}, {sInt16Bytes(interleaved)}, 4);
    SRun run = sRead(split.unit, 2, 4000);
    ASSERT_EQ(run.mResult, kEndOfDataError);
    // 3000 frames of one 16-bit channel; the 4000-byte buffers take them in two reads.
    ASSERT_EQ(run.mBytes[0].size(), 6000u);
    for (size_t frame = 0; frame < 3000; frame++)
        for (size_t channel = 0; channel < 2; channel++) {
            SInt16 sample;
            std::memcpy(&sample, &run.mBytes[channel][2 * frame], 2);
            ASSERT_EQ(sample, interleaved[(2 * frame) + channel]);
        }

    SPipeline joined({'NONE', 16, 2, 44100.0f, false}, kStereo16At44100, run.mBytes, 2);
    EXPECT_EQ(sRead(joined.unit, 1, 4000).mBytes[0], sInt16Bytes(interleaved));
}

// MARK: Faults

TEST(CAudioConverterAudioMPUTests, ASourceErrorComesBackUnchanged)
{
    // An error code of the test's own, so that the result can be recognised as the source's and
    // not one made by the converter.
    const SError failure = makeError('MFil', 4);
    for (const SFormat& to : {kStereo24At48000, SFormat{'NONE', 24, 2, 44100.0f}}) {
        SPipeline pipeline(kStereo16At44100, to, {sInt16Bytes(sRamp(2 * 50000))}, 4);
        pipeline.source->mBlockFrames = 1000;
        pipeline.source->mFailingPull = 3;
        pipeline.source->mFailure = failure;
        SRun run = sRead(pipeline.unit, 1, 700 * 6);
        EXPECT_EQ(run.mResult, failure);
        // Two blocks of 1000 frames come before the failing pull, so at most 2000 * 48000 / 44100
        // = 2176 frames, plus one for rounding, can have been delivered. Without a rate change the
        // true limit is lower still.
        EXPECT_LE(run.getTotalFrames(), 2000u * 48000 / 44100 + 1);
    }
}

// Starts the counters shortly before 2^32 and runs far enough to carry them past it. A count cut
// to 32 bits would jump back and stop the delivery or change its length.
TEST(CAudioConverterAudioMPUTests, CountersPast32BitsKeepDelivering)
{
    // The counts as if days of audio had passed: just below 2^32 frames read, or just below 2^32 delivered.
    struct SCase {
        UInt64 mRead;
        UInt64 mDelivered;
    };
    // The first case has 24196 source frames left before 2^32, the second 23296 output frames.
    // Both start on a whole second at either rate, so the rounding is that of a run from zero.
    const SCase cases[] = {{44100ull * 97391, 48000ull * 97391}, {44100ull * 89478, 48000ull * 89478}};
    // Three seconds and 17 frames. The odd 17 scale to 18.5 output frames, so the expected total,
    // 144019, also depends on correct rounding at the end.
    constexpr UInt32 kFrames = 3 * 44100 + 17;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mRead);
        ASSERT_TRUE((test.mRead < (1ull << 32)) && ((1ull << 32) - test.mRead < 50000 || (1ull << 32) - test.mDelivered < 50000));
        SPipeline pipeline(kStereo16At44100, kStereo24At48000, {sInt16Bytes(sRamp(2 * kFrames))}, 4);
        pipeline.unit.setFrameCounts(test.mRead, test.mDelivered);
        SRun run = sRead(pipeline.unit, 1, 8192 * 6);
        EXPECT_EQ(run.mResult, kEndOfDataError);
        EXPECT_EQ(run.getTotalFrames(), sScaled(kFrames, 44100, 48000));
    }
}

// MARK: Setup and log

TEST(CAudioConverterAudioMPUTests, AConverterThatCannotBeMadeLogsBothDescriptions)
{
    // Must exist before setup is called, as the lines under test are logged during the failure.
    SLogRecorder recorder;
    CAudioTrackMediaInfo from(nullptr), to(nullptr);
    sSetFormat(from, {'NONE', 12, 2, 44100.0f});
    sSetFormat(to, {'fPCM', 32, 1, 48000.0f, false});
    CAudioConverterAudioMPU unit;
    EXPECT_EQ(unit.setup(from, to), makeOSStatusError('fmt?'));
    // In Core Audio's flags 0xC is signed integer plus packed and 0x9 is float plus packed. The
    // destination asks for separate buffers, yet the non-interleaved bit, 0x20, is absent for its
    // single channel.
    const std::vector<std::string> expected = {
            "Source ASBD:",
            "\tSample Rate:        44100",
            "\tFormat ID:          'lpcm'",
            "\tFormat Flags:       0xC",
            "\tBytes per Packet:   2",
            "\tFrames per Packet:  1",
            "\tBytes per Frame:    2",
            "\tChannels per Frame: 2",
            "\tBits per Channel:   12",
            "Destination ASBD:",
            "\tSample Rate:        48000",
            "\tFormat ID:          'lpcm'",
            "\tFormat Flags:       0x9",
            "\tBytes per Packet:   4",
            "\tFrames per Packet:  1",
            "\tBytes per Frame:    4",
            "\tChannels per Frame: 1",
            "\tBits per Channel:   32",
    };
    // Each line follows the log's date and a blank.
    std::vector<testing::Matcher<const std::string&>> lines;
    for (const std::string& line : expected)
        lines.push_back(testing::EndsWith(" " + line));
    EXPECT_THAT(SLogRecorder::getMessages(), testing::ElementsAreArray(lines));
}

// The recorder is made after the pipeline, so messages from setup stay out of the exact list of
// three lines. The expected texts come from format records filled in the same way as the
// pipeline's own.
TEST(CAudioConverterAudioMPUTests, LogsItsTwoFormats)
{
    SPipeline pipeline(kStereo16At44100, kStereo24At48000, {{}}, 4);
    SLogRecorder recorder;
    pipeline.unit.logInstance(CMPU::kKindAudio, 0, 1);
    CAudioTrackMediaInfo from(nullptr), to(nullptr);
    sSetFormat(from, kStereo16At44100);
    sSetFormat(to, kStereo24At48000);
    auto description = [](const CAudioTrackMediaInfo& format) {
        return std::string(format.getFormatDescription(true, true, true, true, true, true).getCString().getBytes());
    };
    EXPECT_THAT(SLogRecorder::getMessages(),
                testing::ElementsAre(testing::EndsWith(" \tAudio Converter:"),
                                     testing::EndsWith(" \t\tInput Format: " + description(from)),
                                     testing::EndsWith(" \t\tOutput Format: " + description(to))));
}

// MARK: Witness

TEST(CAudioConverterAudioMPUTests, RateConversionMatchesTheWitnessOnTones)
{
    if (sRunProgram({"sox", "--version"}) != 0)
        GTEST_SKIP() << "sox is not installed";

    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/CAudioConverterAudioMPUTestsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    for (double frequency : {1000.0, 10000.0}) {
        SCOPED_TRACE(frequency);
        constexpr UInt32 kFrames = 3 * 44100;
        std::vector<UInt8> input;
        for (UInt32 frame = 0; frame < kFrames; frame++) {
            // A sine at half of the 24-bit full scale, which leaves headroom so that the
            // resampling filter does not clip.
            SInt32 sample = (SInt32) std::lround(0.5 * 8388608.0 * std::sin(2.0 * M_PI * frequency * frame / 44100.0));
            // Low byte first, three bytes a sample, which is the layout that both sox and the
            // pipeline are given.
            for (UInt32 shift : {0u, 8u, 16u})
                input.push_back((UInt8) (sample >> shift));
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before sox opens the file.
        std::ofstream(folder + "/in.raw", std::ios::binary).write((const char*) input.data(), (std::streamsize) input.size());
        // -D turns dithering off, so no noise is added to the witness, and the rate effect's -v
        // asks for its very high quality.
        ASSERT_EQ(sRunProgram({"sox", "-D", "-t", "s24", "-r", "44100", "-c", "1", folder + "/in.raw", "-t", "f32", "-r",
                               "48000", folder + "/out.raw", "rate", "-v"}),
                  0);
        std::ifstream file(folder + "/out.raw", std::ios::binary);
        std::vector<float> witness = sFloats(std::vector<UInt8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));

        SPipeline pipeline({'NONE', 24, 1, 44100.0f}, {'fPCM', 32, 1, 48000.0f}, {input}, 3);
        std::vector<float> ours = sFloats(sRead(pipeline.unit, 1, 16384).mBytes[0]);
        EXPECT_EQ(ours.size(), sScaled(kFrames, 44100, 48000));
        // Compares the common length only, since the two resamplers may end a few frames apart.
        // The check below keeps an empty or short output from passing: about 144000 frames are
        // expected.
        size_t count = std::min(ours.size(), witness.size());
        ASSERT_GT(count, 100000u);
        double sum = 0.0;
        for (size_t index = 0; index < count; index++)
            sum += std::pow((double) ours[index] - witness[index], 2.0);
        // Mean squared difference in decibels, where -80 is an RMS error of one ten-thousandth of
        // full scale. Samples are paired by index, so a delay between the two would count as error
        // as well. The tiny addend avoids the logarithm of zero when the outputs are equal.
        double decibels = 10.0 * std::log10((sum / (double) count) + 1e-30);
        EXPECT_LE(decibels, -80.0);
    }
    sRunProgram({"rm", "-rf", folder});
}
