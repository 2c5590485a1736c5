/*
 * Builds AIFF and AIFC files in memory, chunk by chunk, and runs them through identification,
 * reading and writing. sIdentify puts bytes on disk and parses them, sWrite drives a registered
 * writer and returns the file's bytes, and round trips feed the second into the first. Both reuse
 * a default file name, so a reader has to be opened before the next sIdentify call replaces its
 * file. Later tests compare the results with sox, ffmpeg, ffprobe, mediainfo and Python, then feed
 * in randomly damaged files.
 */
#include "CAIFFMediaFile.h"

#include "CAIFFMediaFileSettings.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CMediaAsset.h"
#include "CMetadataObject.h"
#include "CMediaFileRegistry.h"
#include "ProgramRunner.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <random>

namespace {

// What identification returned and what it filled in. The info and markup are there after a
// refusal too, but then nothing says a track exists.
struct SIdentified {
    bool mIsIdentified;
    std::unique_ptr<CFileMediaInfo> mInfo;
    CMediaFileMetadata mMarkup;
};

// Starts the registry itself, so a test that uses only this helper needs no start-up of its own.
// The bytes stay on disk as "aiff test.aif", which the reading tests open afterwards.
SIdentified sIdentify(const SBytes& bytes)
{
    sStartMediaFileRegistry();
    SIdentified result{false, std::make_unique<CFileMediaInfo>(nullptr), CMediaFileMetadata()};
    result.mIsIdentified = CAIFFMediaFile::sIdentify(sWriteAIFFTestFile(bytes), *result.mInfo, result.mMarkup);
    return result;
}

// Takes track 0 without a check, so call it only once mIsIdentified is known to be true.
CAudioTrackMediaInfo& sTrack(SIdentified& identified)
{
    return *identified.mInfo->getAudioTrackMediaInfoAtIndex(0);
}

// Four bytes a frame, for 16-bit stereo. Byte i is i * 7 modulo 256, so byte 37 is 259 - 256 = 3;
// as 7 is odd, the pattern repeats only after 256 bytes, and a shifted or swapped read shows.
SBytes sStereoSamples(UInt32 frames)
{
    SBytes samples;
    for (UInt32 index = 0; index < frames * 4; index++)
        samples.push_back((UInt8) (index * 7));
    return samples;
}

// Four frames of 16-bit stereo, with the extra chunks between 'COMM' and 'SSND'. The rate is an
// 80-bit extended number given by its exponent and the top 16 bits of its mantissa: head *
// 2^(exponent - 16398), so the defaults mean 44100 * 2^0.
SBytes sPlainAIFF(const std::vector<SBytes>& extraChunks, UInt16 exponent = 16398, UInt16 head = 44100)
{
    std::vector<SBytes> chunks = {sChunk('COMM', sCommon(2, 4, 16, exponent, head))};
    chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
    chunks.push_back(sChunk('SSND', sSoundData(sStereoSamples(4))));
    return sForm('AIFF', chunks);
}

// The settings of one sWrite call. The defaults give 16-bit stereo at 44.1 kHz with audio chunks
// only.
struct SWriteJob {
    UInt8 mBits = 16;
    // The low byte is the channel count and the high byte a layout code: 0x0306 is six channels in
    // layout 3.
    UInt16 mChannels = 2;
    Float32 mSampleRate = 44100.0f;
    UInt32 mWriteOptions = 0;
    // The channel map of the asset's own track; 0 leaves the asset without any file info.
    UInt16 mAssetChannelMap = 0;
    CMediaFileMetadata mMarkup;
    // Receives the track's waveform overview when given.
    CAudioWaveformOverview* mOverview = nullptr;
    // Borrowed, so the provider has to live until sWrite returns.
    const CMetadataValueProvider* mMetadata = nullptr;
};

// Writes the bytes as track 0 of a new AIFF; the file's bytes, or empty on failure.
SBytes sWrite(const SWriteJob& job, const SBytes& samples, const char* name = "aiff written.aif")
{
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(job.mBits);
    track.setChannels(job.mChannels);
    track.setSampleRate(job.mSampleRate);
    CMediaAsset asset(nullptr);
    asset.getMediaFileMetadata() = job.mMarkup;
    CFileX file = sAIFFTestFile(name);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('AIFF'), file, info));
    if (writer == nullptr)
        return SBytes();
    // Gives the asset a source track whose channel map may differ from the written track's, which
    // is what the layout tests vary.
    if (job.mAssetChannelMap != 0) {
        auto fileInfo = new CFileMediaInfo(nullptr);
        fileInfo->addAudioTrackMediaInfo()->setChannels(job.mAssetChannelMap);
        asset.addFileMediaInfo(fileInfo);
    }
    writer->setMediaAsset(&asset, job.mMetadata, job.mWriteOptions);
    // The mask drops the layout code: 0x0306 at 16 bits gives 6 * 16 / 8 = 12 bytes a frame.
    UInt32 frameSize = (job.mChannels & 0xFF) * job.mBits / 8;
    // The block needs a buffer it can write to; with a copy, nothing the writer does to it reaches
    // the caller's samples.
    SBytes copy = samples;
    CAudioData block(copy.data(), (UInt32) copy.size(), (UInt32) copy.size(), (UInt32) copy.size() / frameSize,
                     (UInt32) copy.size() / frameSize);
    UInt32 nameIndex = 0;
    // The order matters: prepare, write, complete. The first failure skips the rest and gives
    // empty bytes, which callers test for.
    if ((writer->prepareForWrite() != kNoError) || (writer->writeAudioData(0, block) != kNoError) ||
        (writer->completeWriting(nameIndex) != kNoError))
        return SBytes();
    // Copied out now, because the overview is reached through the writer, which is destroyed next.
    if (job.mOverview != nullptr)
        *job.mOverview = *writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getWaveformOverview();
    // Destroy the writer first, so that the file is read back with no writer left on it.
    writer.reset();
    return sReadFileBytes(file);
}

// There is no bounds check, so start + count must not pass the end; callers assert the size
// beforehand.
SBytes sSlice(const SBytes& bytes, size_t start, size_t count)
{
    return SBytes(bytes.begin() + (SInt64) start, bytes.begin() + (SInt64) (start + count));
}

} // namespace

// MARK: Identification

struct SRateCase {
    // The first two bytes of the extended number: a sign bit and an exponent biased by 16383.
    UInt16 mExponent;
    // The top 16 bits of the 64-bit mantissa; the other 48 are left at zero.
    UInt16 mHead;
    bool mIsIdentified;
    Float32 mSampleRate;
};

TEST(CAIFFMediaFileTests, SampleRatesReadFromTheWholeExtendedNumber)
{
    // The rate is head * 2^(exponent - 16398): 48000 at 16399 is 96000, and 64000 at 16395 is
    // 64000 / 8 = 8000. The pair 16398 and 22050 has its top mantissa bit clear, yet must still
    // read as 22050. The largest exponent and exponent 0 give no usable rate, and the file is
    // refused.
    const SRateCase kCases[] = {
        {16398, 44100, true, 44100.0f}, {16399, 48000, true, 96000.0f},  {16400, 48000, true, 192000.0f},
        {16397, 44100, true, 22050.0f}, {16395, 64000, true, 8000.0f},   {16398, 22050, true, 22050.0f},
        {32767, 65535, false, 0.0f},    {0, 44100, false, 0.0f},
    };
    for (const SRateCase& entry : kCases) {
        SIdentified identified = sIdentify(sPlainAIFF({}, entry.mExponent, entry.mHead));
        EXPECT_EQ(identified.mIsIdentified, entry.mIsIdentified) << entry.mExponent << " " << entry.mHead;
        if (identified.mIsIdentified) {
            EXPECT_FLOAT_EQ(sTrack(identified).getSampleRate(false), entry.mSampleRate);
        }
    }
}

TEST(CAIFFMediaFileTests, AFractionalRateKeepsItsFraction)
{
    // 44055.94 Hz as other programs store it: the mantissa's low bits carry the fraction.
    SBytes bytes = sPlainAIFF({});
    // Scaling by 2^48 puts the whole part, 44055, in the top 16 bits and the fraction in the 48
    // below. As 44055 is above 32767 the top bit is set, so the number is normalised for the
    // exponent 16398 already in the file.
    UInt64 mantissa = (UInt64) std::ldexp(44055.94, 48);
    // The mantissa starts at byte 30: the form header (12), the chunk header (8), then channels,
    // frame count, bits and exponent (2 + 4 + 2 + 2). The highest byte goes first.
    for (UInt32 index = 0; index < 8; index++)
        bytes[12 + 8 + 10 + index] = (UInt8) (mantissa >> (56 - 8 * index));
    SIdentified identified = sIdentify(bytes);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_NEAR(sTrack(identified).getSampleRate(false), 44055.94f, 0.01f);
}

// The last two flags are compared only when the file is expected to be identified; for refused
// types they are placeholders.
struct SCompressionCase {
    UInt32 mCompression;
    UInt16 mBits;
    bool mIsIdentified;
    bool mIsBigEndian;
    bool mIsOffsetBinary;
};

TEST(CAIFFMediaFileTests, CompressionTypesGiveTheirByteOrderOrAreRefused)
{
    // 'sowt' is the little-endian form and 'raw ' the offset-binary one. Float data and unknown
    // types are refused. The 12-bit case checks that an odd depth is widened to whole bytes.
    const SCompressionCase kCases[] = {
        {'NONE', 16, true, true, false}, {'twos', 16, true, true, false}, {'sowt', 16, true, false, false},
        {'raw ', 8, true, true, true},   {'fl32', 32, false, false, false}, {'abcd', 16, false, false, false},
        {'twos', 12, true, true, false},
    };
    for (const SCompressionCase& entry : kCases) {
        SBytes bytes = sForm('AIFC', {sChunk('FVER', {0xA2, 0x80, 0x51, 0x40}),
                                      sChunk('COMM', sCommon(1, 8, entry.mBits, 16398, 44100, entry.mCompression)),
                                      sChunk('SSND', sSoundData(SBytes(16, 1)))});
        SIdentified identified = sIdentify(bytes);
        EXPECT_EQ(identified.mIsIdentified, entry.mIsIdentified) << entry.mCompression;
        if (!identified.mIsIdentified)
            continue;
        // Every accepted type becomes plain 'NONE'; what set it apart survives only in the byte
        // order and offset-binary flags.
        EXPECT_EQ(sTrack(identified).getCodecTypeID(), (UInt32) 'NONE');
        EXPECT_EQ(sTrack(identified).isBigEndian(), entry.mIsBigEndian);
        EXPECT_EQ(sTrack(identified).isOffsetBinary(), entry.mIsOffsetBinary);
        // Rounds up to whole bytes: 12 bits give 19 / 8 * 8 = 16, while 8 and 16 stay as they are.
        EXPECT_EQ(sTrack(identified).getBitDepth(), (entry.mBits + 7) / 8 * 8);
    }
}

TEST(CAIFFMediaFileTests, PlatformCodecTypesAreRefusedUntilTheirCodecsRegister)
{
    // The rest of the file matches one that is accepted as 'NONE' or 'twos', so the compression
    // type alone causes the refusal.
    for (UInt32 compression : {(UInt32) 'alaw', (UInt32) 'ulaw', (UInt32) 'ima4'}) {
        SBytes bytes = sForm('AIFC', {sChunk('COMM', sCommon(1, 8, 16, 16398, 44100, compression)),
                                      sChunk('SSND', sSoundData(SBytes(16, 1)))});
        EXPECT_FALSE(sIdentify(bytes).mIsIdentified);
    }
}

TEST(CAIFFMediaFileTests, AWrongFormatVersionIsRefused)
{
    // Only the last byte of the version differs from the 0xA2805140 used elsewhere (0x41 for
    // 0x40), which is enough to refuse the file.
    SBytes bytes = sForm('AIFC', {sChunk('FVER', {0xA2, 0x80, 0x51, 0x41}),
                                  sChunk('COMM', sCommon(1, 8, 16, 16398, 44100, 'NONE')),
                                  sChunk('SSND', sSoundData(SBytes(16, 1)))});
    EXPECT_FALSE(sIdentify(bytes).mIsIdentified);
}

TEST(CAIFFMediaFileTests, SoundDataWithAnOffsetPastItsChunkIsNoAudio)
{
    // Started before the recorder, so that whatever start-up logs is not among the recorded
    // messages.
    sStartMediaFileRegistry();
    SLogRecorder recorder;
    // The offset of 100 points beyond an 'SSND' chunk without samples. The unknown chunk after it
    // has an odd length, and the log entry for it shows that parsing went on past the bad sound
    // data.
    SBytes bytes = sForm('AIFF', {sChunk('COMM', sCommon(2, 4, 16, 16398, 44100)),
                                  sChunk('SSND', sSoundData({}, 100)), sChunk('abcd', SBytes(3, 0))});
    EXPECT_FALSE(sIdentify(bytes).mIsIdentified);
    EXPECT_GT(SLogRecorder::countMessages("AIFF Media File - Unknown chunk: 'abcd'"), 0u);
    EXPECT_GT(SLogRecorder::countWarnings("AIFF Media File - Did not find any audio data in file aiff test.aif"), 0u);
}

TEST(CAIFFMediaFileTests, ReadingGivesTheSamplesOfTheSoundData)
{
    SBytes bytes = sPlainAIFF({});
    SIdentified identified = sIdentify(bytes);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.mInfo->getFileTypeID(), (UInt32) 'AIFF');
    // The duration counts frames: 16 bytes of sound at 4 bytes a frame.
    EXPECT_EQ(sTrack(identified).getDuration().getSampleCount(), 4U);
    // Opens the file sIdentify has just written, with the info it filled in, as the reader depends
    // on both.
    std::unique_ptr<CMediaFile> reader(
            CMediaFileRegistry::createReadMediaFile(sAIFFTestFile("aiff test.aif"), *identified.mInfo));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->prepareForRead(), kNoError);
    EXPECT_EQ(sReadAllAudio(*reader), sStereoSamples(4));
}

TEST(CAIFFMediaFileTests, SizesPastTheEndAreCutWithOneWarningEach)
{
    // 'FORM' 12 bytes, 'COMM' 26, 'SSND' 8 + 24 from byte 38: 70 bytes.
    const SBytes plain = sPlainAIFF({});
    ASSERT_EQ(plain.size(), 70u);
    // One size field to overwrite: where it lies, the false size, and the part of the warning that
    // names the repair.
    struct SCase {
        size_t mSizeOffset;
        UInt32 mSize;
        const char* mWarning;
    };
    // The right sizes follow from the 70 bytes: 70 - 8 = 62 for 'FORM', whose size is at byte 4,
    // and 70 - 46 = 24 for 'SSND', whose size is at 38 + 4 = 42.
    for (const SCase& testCase :
         {SCase{4, 100000, "AIFF Media File - Size repaired in aiff test.aif: 'FORM' : 100000 (should be 62)"},
          SCase{42, 1000, "'SSND' : 1000 (should be 24)"}}) {
        SBytes bytes = plain;
        // Writes the size with its highest byte first: 1000 is 0x3E8 and becomes 0, 0, 3, 0xE8.
        for (UInt32 index = 0; index < 4; index++)
            bytes[testCase.mSizeOffset + index] = (UInt8) (testCase.mSize >> (24 - (8 * index)));
        SLogRecorder recorder;
        SIdentified identified = sIdentify(bytes);
        ASSERT_TRUE(identified.mIsIdentified) << testCase.mWarning;
        std::unique_ptr<CMediaFile> reader(
                CMediaFileRegistry::createReadMediaFile(sAIFFTestFile("aiff test.aif"), *identified.mInfo));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->prepareForRead(), kNoError);
        EXPECT_EQ(sReadAllAudio(*reader), sStereoSamples(4));
        // One warning exactly: a repaired 'FORM' size must not lead to further repairs in the
        // chunks inside it, nor the reader repeat what identification reported.
        ASSERT_EQ(SLogRecorder::getWarnings().size(), 1u) << testCase.mWarning;
        EXPECT_NE(SLogRecorder::getWarnings()[0].find(testCase.mWarning), std::string::npos)
                << SLogRecorder::getWarnings()[0];
    }
}

// A writer stopped before its sizes were patched leaves 'SSND' (and maybe 'FORM' and the frame count) at 0.
TEST(CAIFFMediaFileTests, ASoundDataSizeOfZeroRunsToTheEndOfTheForm)
{
    // mFormSize of 0xFFFFFFFF means that the size sForm computed stays; any other value overwrites
    // it. mStrayBytes adds bytes after the last whole frame.
    struct SCase {
        const char* mName;
        UInt32 mFormSize;
        UInt32 mCommonFrames;
        UInt32 mStrayBytes;
    };
    // Where 'COMM' says 0 frames, the count has to come from the data: 16 bytes / 4 = 4. With two
    // stray bytes, 18 / 4 still gives 4 and the remainder is dropped.
    for (const SCase& testCase : {SCase{"form size kept", 0xFFFFFFFF, 4, 0}, SCase{"form size 0", 0, 4, 0},
                                  SCase{"no frame count", 0, 0, 0}, SCase{"a frame cut short", 0, 0, 2}}) {
        SBytes samples = sStereoSamples(4);
        samples.insert(samples.end(), testCase.mStrayBytes, 0x55);
        // The last argument is the size stored in the header, here 0 although samples follow.
        SBytes soundData = sChunk('SSND', sSoundData(samples), 0);
        // Fixes the real length at header, offset and block size fields, and samples (8 + 8 + 16 =
        // 32), whatever sChunk made of the size 0.
        soundData.resize(8 + 8 + samples.size());
        SBytes bytes = sForm('AIFF', {sChunk('COMM', sCommon(2, testCase.mCommonFrames, 16, 16398, 44100)), soundData});
        if (testCase.mFormSize != 0xFFFFFFFF)
            for (UInt32 index = 0; index < 4; index++)
                bytes[4 + index] = (UInt8) (testCase.mFormSize >> (24 - (8 * index)));
        SIdentified identified = sIdentify(bytes);
        ASSERT_TRUE(identified.mIsIdentified) << testCase.mName;
        EXPECT_EQ(sTrack(identified).getDuration().getSampleCount(), 4u) << testCase.mName;
        std::unique_ptr<CMediaFile> reader(
                CMediaFileRegistry::createReadMediaFile(sAIFFTestFile("aiff test.aif"), *identified.mInfo));
        ASSERT_NE(reader, nullptr) << testCase.mName;
        ASSERT_EQ(reader->prepareForRead(), kNoError) << testCase.mName;
        EXPECT_EQ(sReadAllAudio(*reader), sStereoSamples(4)) << testCase.mName;
    }
}

// MARK: Writing

TEST(CAIFFMediaFileTests, SixteenBitStereoIsAPlainAIFFByteForByte)
{
    sStartMediaFileRegistry();
    SLogRecorder recorder;
    // Default options, so the file is just 'COMM' and 'SSND'. The comparison is of whole files, so
    // a changed field, an extra chunk or another order fails here.
    SBytes bytes = sWrite(SWriteJob(), sStereoSamples(3));
    SBytes expected = sForm('AIFF', {sChunk('COMM', sCommon(2, 3, 16, 16398, 44100)),
                                     sChunk('SSND', sSoundData(sStereoSamples(3)))});
    EXPECT_EQ(bytes, expected);
    EXPECT_GT(SLogRecorder::countMessages("AIFF Media File - Creating (None, 16 bits,      44100 Hz, 2 channels)"), 0u);
}

TEST(CAIFFMediaFileTests, EightBitMonoIsAnAIFCWithOffsetBinarySamples)
{
    SWriteJob job;
    job.mBits = 8;
    job.mChannels = 1;
    SBytes bytes = sWrite(job, {0x00, 0x7F, 0x80});
    // An AIFC 'COMM' goes on with the compression type and its name as a counted string: length 4,
    // "None", and a zero that makes the 5 bytes even.
    SBytes common = sCommon(1, 3, 8, 16398, 44100);
    sPutBE(common, 'raw ', 4);
    common.insert(common.end(), {4, 'N', 'o', 'n', 'e', 0});
    // The samples are expected exactly as they were passed in: the writer marks them as offset
    // binary and does not convert them.
    SBytes expected = sForm('AIFC', {sChunk('FVER', {0xA2, 0x80, 0x51, 0x40}), sChunk('COMM', common),
                                     sChunk('SSND', sSoundData({0x00, 0x7F, 0x80}))});
    EXPECT_EQ(bytes, expected);
    SIdentified identified = sIdentify(bytes);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_TRUE(sTrack(identified).isOffsetBinary());
}

TEST(CAIFFMediaFileTests, RatesAreWrittenNormalised)
{
    // Two exponent bytes, then the top of the mantissa: 0x400E is 16398 and 0xAC44 is 44100.
    // Normalised means that the top mantissa bit is set, so 8000 is stored as 0xFA00 (64000) with
    // the exponent 0x400B, three lower.
    const std::pair<Float32, std::vector<UInt8>> kCases[] = {
        {44100.0f, {0x40, 0x0E, 0xAC, 0x44}}, {96000.0f, {0x40, 0x0F, 0xBB, 0x80}},
        {192000.0f, {0x40, 0x10, 0xBB, 0x80}}, {22050.0f, {0x40, 0x0D, 0xAC, 0x44}},
        {8000.0f, {0x40, 0x0B, 0xFA, 0x00}},
    };
    for (const auto& [rate, head] : kCases) {
        SWriteJob job;
        job.mSampleRate = rate;
        SBytes bytes = sWrite(job, sStereoSamples(2));
        ASSERT_GE(bytes.size(), 34U);
        // The rate starts at byte 28: form header 12, chunk header 8, then channels, frame count
        // and bits (2 + 4 + 2).
        EXPECT_EQ(sSlice(bytes, 28, 4), head) << rate;
        SIdentified identified = sIdentify(bytes);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_FLOAT_EQ(sTrack(identified).getSampleRate(false), rate);
    }
}

TEST(CAIFFMediaFileTests, AnOddDataLengthIsPadded)
{
    SWriteJob job;
    job.mBits = 8;
    job.mChannels = 1;
    // Three mono 8-bit samples make an odd chunk body. With no write options 'SSND' is the last
    // chunk, so the pad byte is the last byte of the file.
    SBytes bytes = sWrite(job, {1, 2, 3});
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 2, 0U);
    EXPECT_EQ(bytes.back(), 0);
}

// The map to write, and the size its 'CHAN' chunk is expected to have.
struct SLayoutCase {
    UInt16 mChannelMap;
    UInt32 mLayoutSize;
};

TEST(CAIFFMediaFileTests, ChannelLayoutsRoundTrip)
{
    // A layout has 12 bytes of header and 20 for each channel description: 12 + 2 * 20 = 52, 12 +
    // 7 * 20 = 152 and 12 + 8 * 20 = 172. The six channels of 0x0106 take only 32, too few for six
    // descriptions.
    const SLayoutCase kCases[] = {{0x0106, 32}, {0x0202, 52}, {0x0307, 152}, {0x0608, 172}};
    for (const SLayoutCase& entry : kCases) {
        SWriteJob job;
        job.mChannels = entry.mChannelMap & 0xFF;
        job.mAssetChannelMap = entry.mChannelMap;
        // Two frames of 16-bit silence; only the layout matters here.
        SBytes bytes = sWrite(job, SBytes(job.mChannels * 2 * 2, 0));
        ASSERT_GE(bytes.size(), 46U);
        // 'CHAN' follows 'COMM' directly, at 12 + 26 = 38. Just its code and size are compared;
        // its content is judged by reading the map back.
        EXPECT_EQ(sSlice(bytes, 38, 8), sSlice(sChunk('CHAN', {}, entry.mLayoutSize), 0, 8));
        SIdentified identified = sIdentify(bytes);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(sTrack(identified).getChannels(), entry.mChannelMap);
    }
}

TEST(CAIFFMediaFileTests, ReadLayoutTagsGiveTheirCodes)
{
    // The low 16 bits of a tag are its channel count. All four cases must end as plain stereo
    // without a layout code, including the last, whose count of 0 contradicts the two channels in
    // 'COMM'.
    const std::pair<UInt32, UInt16> kCases[] = {
        {(102U << 16) | 2, 0x0002}, {(147U << 16) | 2, 0x0002}, {0xFFFF0002, 0x0002}, {0x10000, 2}};
    for (const auto& [tag, channels] : kCases) {
        SBytes layout;
        sPutBE(layout, tag, 4);
        sPutBE(layout, 3, 4);
        // Zeros up to the 32 bytes of a layout, so the number of channel descriptions is 0.
        layout.resize(32, 0);
        SIdentified identified = sIdentify(sPlainAIFF({sChunk('CHAN', layout)}));
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(sTrack(identified).getChannels(), channels) << tag;
    }
}

// The pipeline feeds the track's order, which need not be the asset's.
TEST(CAIFFMediaFileTests, TheLayoutIsTheTracksOrderBeforeTheAssets)
{
    // All of these maps, and the asset's 0x0206, have six channels, so the count cannot tell them
    // apart and only the layout code shows which one was written.
    for (UInt16 trackMap : {UInt16(0x0306), UInt16(0x0406), UInt16(0x0106)}) {
        SWriteJob job;
        job.mChannels = trackMap;
        job.mAssetChannelMap = 0x0206;
        SIdentified identified = sIdentify(sWrite(job, SBytes(6 * 2 * 2, 0)));
        ASSERT_TRUE(identified.mIsIdentified) << trackMap;
        EXPECT_EQ(sTrack(identified).getChannels(), trackMap);
    }
}

TEST(CAIFFMediaFileTests, NoLayoutIsWrittenWhenTheAssetHasOtherChannels)
{
    SWriteJob job;
    // The asset has six channels and the track two, so the asset's layout cannot describe the
    // written sound.
    job.mAssetChannelMap = 0x0106;
    SBytes bytes = sWrite(job, sStereoSamples(2));
    ASSERT_GE(bytes.size(), 42U);
    // Byte 38 is the first after 'COMM', where 'CHAN' would otherwise be.
    EXPECT_EQ(sSlice(bytes, 38, 4), (SBytes{'S', 'S', 'N', 'D'}));
}

TEST(CAIFFMediaFileTests, AFilePastFourGigabytesIsRefusedAtCompletion)
{
    sStartMediaFileRegistry();
    SLogRecorder recorder;
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(16);
    track.setChannels(2);
    track.setSampleRate(44100.0f);
    CFileX file = sAIFFTestFile("aiff large.aif");
    // The registry returns the base class, but the hole is made through CAIFFMediaFile. The cast
    // is unchecked and relies on 'AIFF' creating that class.
    auto writer = std::unique_ptr<CAIFFMediaFile>(static_cast<CAIFFMediaFile*>(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('AIFF'), file, info)));
    ASSERT_EQ(writer->prepareForWrite(), kNoError);
    // 0x100000000 is 2^32, one more than the largest value a 32-bit chunk size can hold. Adding
    // the hole succeeds; the limit is applied on completion.
    ASSERT_EQ(writer->addDataHoleForTesting(0x100000000ULL), kNoError);
    UInt32 nameIndex = 0;
    EXPECT_EQ(writer->completeWriting(nameIndex), kMediaFileExceedsMaximumSizeError);
    EXPECT_EQ(SLogRecorder::countErrors("when completing writing"), 1U);
    // The check for the file comes after the writer is gone: by then the refused file must not be
    // left on disk.
    writer.reset();
    EXPECT_FALSE(file.doesExist());
}

// MARK: Markers and loops

namespace {

// One entry of a 'MARK' chunk. The length byte and the name together must be even, so a name of
// even length gets a pad byte: "a" takes 8 bytes in all, "bc" 7 + 2 + 1 = 10. The length is one
// byte, so names are limited to 255 bytes.
SBytes sMarkerEntry(UInt16 id, UInt32 position, const SBytes& name)
{
    SBytes entry;
    sPutBE(entry, id, 2);
    sPutBE(entry, position, 4);
    entry.push_back((UInt8) name.size());
    entry.insert(entry.end(), name.begin(), name.end());
    if ((name.size() & 1) == 0)
        entry.push_back(0);
    return entry;
}

// The count is passed separately from the entries, so that a test can claim more markers than it
// supplies.
SBytes sMarkers(const std::vector<SBytes>& entries, UInt16 count)
{
    SBytes body;
    sPutBE(body, count, 2);
    for (const SBytes& entry : entries)
        body.insert(body.end(), entry.begin(), entry.end());
    return body;
}

// A 20-byte 'INST' body: 8 bytes left at zero, then the sustain and release loops as mode, begin
// and end. Begin and end are marker ids, not positions; the release loop's are fixed at 0.
SBytes sInstrument(UInt16 sustainMode, UInt16 begin, UInt16 end, UInt16 releaseMode)
{
    SBytes body(8, 0);
    for (UInt16 value : {sustainMode, begin, end, releaseMode, (UInt16) 0, (UInt16) 0})
        sPutBE(body, value, 2);
    return body;
}

// The position counts samples at 44.1 kHz, the default rate of SWriteJob, so it comes back from a
// round trip as the same number.
CMarker* sMarker(const CString& name, UInt64 position)
{
    auto marker = new CMarker;
    marker->mName = name;
    marker->mTime = CTimeInfo(CTimeInfo::kFormatSamples, position, 44100.0f);
    return marker;
}

// A loop here has a start and a duration, while the file stores the ids of two markers; writing
// and reading convert between the two.
CLoop* sLoop(const char* name, SInt32 type, UInt64 start, UInt64 duration)
{
    auto loop = new CLoop;
    loop->mName = CString(name);
    loop->mType = type;
    loop->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, start, 44100.0f);
    loop->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, duration, 44100.0f);
    return loop;
}

// The markup written with the production option and read back.
SIdentified sRoundTrip(const CMediaFileMetadata& markup)
{
    SWriteJob job;
    job.mWriteOptions = CMediaFile::kWriteOptionMarkup;
    job.mMarkup = markup;
    // 2000 frames are more than enough for the loops in these tests, the last of which ends at
    // 800.
    return sIdentify(sWrite(job, sStereoSamples(2000)));
}

}

TEST(CAIFFMediaFileTests, MarkersAndLoopsAreReadFromMarkAndInst)
{
    // The ids 7 and 9 differ from the markers' places in the list, so the loop must find its
    // markers by id. Sustain runs from marker 7 at 1 to marker 9 at 3, a duration of 2, and mode 2
    // means forward and backward. Release names marker 0, which does not exist, and is still
    // listed, with duration 0.
    SIdentified identified = sIdentify(sPlainAIFF(
            {sChunk('MARK', sMarkers({sMarkerEntry(7, 1, {'a'}), sMarkerEntry(9, 3, {'b', 'c'})}, 2)),
             sChunk('INST', sInstrument(2, 7, 9, 1))}));
    ASSERT_TRUE(identified.mIsIdentified);
    const TPtrArray<CMarker*>& markers = identified.mMarkup.getMarkers();
    ASSERT_EQ(markers.getCount(), 2U);
    EXPECT_EQ(markers.getItemAt(1)->mName, CString("bc"));
    EXPECT_EQ(markers.getItemAt(1)->mTime.getSampleCount(), 3U);
    const TPtrArray<CLoop*>& loops = identified.mMarkup.getLoops();
    ASSERT_EQ(loops.getCount(), 2U);
    EXPECT_EQ(loops.getItemAt(0)->mName, CString("Sustain Loop"));
    EXPECT_EQ(loops.getItemAt(0)->mType, CLoop::kTypeForwardBackward);
    EXPECT_EQ(loops.getItemAt(0)->mStartTime.getSampleCount(), 1U);
    EXPECT_EQ(loops.getItemAt(0)->mDuration.getSampleCount(), 2U);
    EXPECT_EQ(loops.getItemAt(1)->mName, CString("Release Loop"));
    EXPECT_EQ(loops.getItemAt(1)->mType, CLoop::kTypeForward);
    EXPECT_EQ(loops.getItemAt(1)->mDuration.getSampleCount(), 0U);
}

TEST(CAIFFMediaFileTests, ShortMarkAndInstChunksGiveWhatFits)
{
    // The count claims 40 markers, but the 10 bytes of the chunk have room for one: 2 for the
    // count and 8 for the entry.
    SBytes markers = sMarkers({sMarkerEntry(1, 5, {'x'})}, 40);
    markers.resize(10);
    // Four bytes are too few for the 20 of an 'INST' body, so no loops are expected, but the file
    // is still identified.
    SIdentified identified =
            sIdentify(sPlainAIFF({sChunk('MARK', markers), sChunk('INST', {0, 0, 0, 0})}));
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_LE(identified.mMarkup.getMarkers().getCount(), 1U);
    EXPECT_EQ(identified.mMarkup.getLoops().getCount(), 0U);
}

// The count is of repeats, not bytes: "é" takes two bytes in UTF-8, so 200 of them make 400.
CString sRepeat(const char* text, UInt32 count)
{
    CString result;
    for (UInt32 index = 0; index < count; index++)
        result = result + CString(text);
    return result;
}

TEST(CAIFFMediaFileTests, MarkerNamesSurviveARoundTrip)
{
    // A stored name has at most 255 bytes. 127 "é" take 254 and one more would not fit, so the cut
    // falls between characters. Plain names of 252 or more characters become 252 and "...",
    // exactly 255 bytes; that includes the one of exactly 252, while 251 stay untouched.
    const std::pair<CString, CString> kCases[] = {
        {CString("Größe"), CString("Größe")},
        {sRepeat("é", 200), sRepeat("é", 127)},
        {sRepeat("a", 300), sRepeat("a", 252) + CString("...")},
        {sRepeat("a", 252), sRepeat("a", 252) + CString("...")},
        {sRepeat("a", 251), sRepeat("a", 251)},
    };
    for (const auto& [name, expected] : kCases) {
        CMediaFileMetadata markup;
        markup.addMarker(sMarker(name, 0));
        SIdentified identified = sRoundTrip(markup);
        ASSERT_TRUE(identified.mIsIdentified);
        ASSERT_EQ(identified.mMarkup.getMarkers().getCount(), 1U);
        EXPECT_EQ(identified.mMarkup.getMarkers().getItemAt(0)->mName, expected) << name.getLength();
    }
}

TEST(CAIFFMediaFileTests, ANameThatIsNotUTF8ReadsAsMacRoman)
{
    // 0x8A alone is not valid UTF-8, as it is a continuation byte with nothing to continue. In Mac
    // Roman it is "ä".
    SIdentified identified = sIdentify(sPlainAIFF({sChunk('MARK', sMarkers({sMarkerEntry(1, 0, {0x8A})}, 1))}));
    ASSERT_EQ(identified.mMarkup.getMarkers().getCount(), 1U);
    EXPECT_EQ(identified.mMarkup.getMarkers().getItemAt(0)->mName, CString("ä"));
}

TEST(CAIFFMediaFileTests, LoopsWriteTheirMarkers)
{
    CMediaFileMetadata markup;
    // "Hit" lies at 100, where the sustain loop begins, so that loop reuses it and adds only its
    // end at 100 + 400 = 500. The release loop finds no marker at 600 or 800 and adds both, which
    // makes four.
    markup.addMarker(sMarker(CString("Hit"), 100));
    markup.addLoop(sLoop("Sustain", CLoop::kTypeForward, 100, 400));
    markup.addLoop(sLoop("Release", CLoop::kTypeForwardBackward, 600, 200));
    SIdentified identified = sRoundTrip(markup);
    ASSERT_TRUE(identified.mIsIdentified);
    const TPtrArray<CMarker*>& markers = identified.mMarkup.getMarkers();
    ASSERT_EQ(markers.getCount(), 4U);
    EXPECT_EQ(markers.getItemAt(0)->mName, CString("Hit"));
    EXPECT_EQ(markers.getItemAt(1)->mName, CString("Sustain End"));
    EXPECT_EQ(markers.getItemAt(1)->mTime.getSampleCount(), 500U);
    EXPECT_EQ(markers.getItemAt(2)->mName, CString("Release Begin"));
    EXPECT_EQ(markers.getItemAt(3)->mName, CString("Release End"));
    const TPtrArray<CLoop*>& loops = identified.mMarkup.getLoops();
    ASSERT_EQ(loops.getCount(), 2U);
    EXPECT_EQ(loops.getItemAt(0)->mType, CLoop::kTypeForward);
    EXPECT_EQ(loops.getItemAt(0)->mStartTime.getSampleCount(), 100U);
    EXPECT_EQ(loops.getItemAt(0)->mDuration.getSampleCount(), 400U);
    EXPECT_EQ(loops.getItemAt(1)->mType, CLoop::kTypeForwardBackward);
    EXPECT_EQ(loops.getItemAt(1)->mStartTime.getSampleCount(), 600U);
}

TEST(CAIFFMediaFileTests, LoopsOfNoTypeAddNoMarkers)
{
    // Loop modes of 0 still read as two loops, but as loops without a type.
    SIdentified original = sIdentify(sPlainAIFF(
            {sChunk('MARK', sMarkers({sMarkerEntry(1, 2, {'m'})}, 1)), sChunk('INST', sInstrument(0, 0, 0, 0))}));
    ASSERT_TRUE(original.mIsIdentified);
    ASSERT_EQ(original.mMarkup.getLoops().getCount(), 2U);
    // Writing these loops like typed ones would add begin and end markers, and a file saved
    // repeatedly would collect them. Only the original marker may come back.
    SIdentified identified = sRoundTrip(original.mMarkup);
    ASSERT_TRUE(identified.mIsIdentified);
    ASSERT_EQ(identified.mMarkup.getMarkers().getCount(), 1U);
    EXPECT_EQ(identified.mMarkup.getMarkers().getItemAt(0)->mName, CString("m"));
}

TEST(CAIFFMediaFileTests, WriteOptionsZeroWriteOnlyTheAudioChunks)
{
    CMediaFileMetadata markup;
    markup.addMarker(sMarker(CString("Hit"), 1));
    SWriteJob job;
    job.mMarkup = markup;
    SBytes bytes = sWrite(job, sStereoSamples(2));
    // Form header, 'COMM', the 'SSND' header with its offset and block size, and two frames of 4
    // bytes: 62 bytes, with no trace of the marker.
    EXPECT_EQ(bytes.size(), 12U + 26U + 16U + 8U);
}

// mFrame holds the bytes of one mono frame, repeated for the whole sound; mMaximum is the level
// expected for both extremes, as the signal is constant.
struct SOverviewCase {
    UInt8 mBits;
    UInt32 mWriteOptions;
    SBytes mFrame;
    UInt32 mBlockCount;
    Float32 mMaximum;
};

TEST(CAIFFMediaFileTests, MarkupWritingFeedsTheOverviewWithSignedSamples)
{
    // Offset-binary 0xFF and big-endian 0x7FFF are both near full scale; the written samples stay unsigned.
    const SOverviewCase kCases[] = {
        {8, 2, {0xFF}, 2, 1.0f}, {16, 2, {0x7F, 0xFF}, 2, 1.0f}, {8, 0, {0xFF}, 0, 0.0f},
    };
    for (const SOverviewCase& overviewCase : kCases) {
        SWriteJob job;
        job.mBits = overviewCase.mBits;
        job.mChannels = 1;
        job.mWriteOptions = overviewCase.mWriteOptions;
        CAudioWaveformOverview overview(CDictionaryX::mEmpty, CAudioWaveformOverview::kDefaultSamplesPerBlock);
        job.mOverview = &overview;
        SBytes samples;
        // Enough frames for exactly two overview blocks.
        for (UInt32 frame = 0; frame < 2 * CAudioWaveformOverview::kDefaultSamplesPerBlock; frame++)
            samples.insert(samples.end(), overviewCase.mFrame.begin(), overviewCase.mFrame.end());
        SBytes bytes = sWrite(job, samples);
        ASSERT_FALSE(bytes.empty());
        // The sound data follows 'SSND', its size, offset and block size; markup chunks may come after it.
        const char kSound[] = "SSND";
        // Searched for, because the 8-bit file is an AIFC with a longer header. If it is not
        // found, the iterator is the end and the next assertion fails before anything is read from
        // it.
        auto sound = std::search(bytes.begin(), bytes.end(), kSound, kSound + 4);
        ASSERT_LE((size_t) (sound - bytes.begin()) + 16 + samples.size(), bytes.size());
        EXPECT_EQ(SBytes(sound + 16, sound + 16 + (SInt64) samples.size()), samples);
        EXPECT_EQ(overview.getBlockCount(), overviewCase.mBlockCount);
        Float32 minimum = 0.0f;
        Float32 maximum = 0.0f;
        overview.getMinMaxValues(0, 2 * CAudioWaveformOverview::kDefaultSamplesPerBlock, minimum, maximum);
        EXPECT_NEAR(maximum, overviewCase.mMaximum, 0.01f) << (int) overviewCase.mBits;
        // The minimum has to be near full scale too. Taken as signed without conversion, 0xFF
        // would be -1 / 128, close to 0.
        EXPECT_NEAR(minimum, overviewCase.mMaximum, 0.01f) << (int) overviewCase.mBits;
    }
}

// MARK: Settings

TEST(CAIFFMediaFileTests, SettingsBlobsOfEveryVersionRead)
{
    // The extra parentheses keep this from being parsed as a function declaration. Empty data
    // gives the defaults.
    CAIFFMediaFileSettings defaults((CData()));
    EXPECT_EQ(defaults.mExtensionChoice, 0U);
    EXPECT_EQ(defaults.mTagVersion, 1U);

    // Version 1 has a fixed 514 bytes: the version, the extension choice, and from byte 4 the
    // custom extension in two-byte characters, low byte first. Choice 2 selects that extension,
    // hence "xy".
    SBytes version1(514, 0);
    version1[0] = 1;
    version1[1] = 2;
    version1[2] = 2;
    version1[4] = 'x';
    version1[6] = 'y';
    CAIFFMediaFileSettings first(CData(version1.data(), (UInt32) version1.size()));
    EXPECT_EQ(first.mExtensionChoice, 2U);
    EXPECT_EQ(first.mTagVersion, 1U);
    EXPECT_EQ(first.getExtension(), CString("xy"));
    // One byte short, the whole blob is ignored: the choice is the default 0, not the stored 2.
    version1.pop_back();
    EXPECT_EQ(CAIFFMediaFileSettings(CData(version1.data(), (UInt32) version1.size())).mExtensionChoice, 0U);

    // Version 2 is one byte longer. Its choice 1 is the fixed extension "aiff", and here the tag
    // version 0 is kept as stored.
    SBytes version2(515, 0);
    version2[0] = 2;
    version2[1] = 1;
    version2[2] = 0;
    CAIFFMediaFileSettings second(CData(version2.data(), (UInt32) version2.size()));
    EXPECT_EQ(second.getExtension(), CString("aiff"));
    EXPECT_EQ(second.mTagVersion, 0U);

    // The form written now is as long as it needs to be, 10 bytes for "snd". Cut to 6 it is
    // refused as a whole, and the choice falls back from 5 to 0.
    CAIFFMediaFileSettings third;
    third.mExtensionChoice = 5;
    third.mCustomExtension = CString("snd");
    CData data = third.getData();
    EXPECT_EQ(data.getSize(), 10U);
    EXPECT_EQ(CAIFFMediaFileSettings(data).getExtension(), CString("snd"));
    EXPECT_EQ(CAIFFMediaFileSettings(CData(data.getBytePtr(), 6)).mExtensionChoice, 0U);
}

TEST(CAIFFMediaFileTests, TheRegistryKnowsTheFormat)
{
    sStartMediaFileRegistry();
    const CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('AIFF');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_TRUE(writeInfo->mSupportsForcedSampleRate);
    EXPECT_NE(CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(*writeInfo), nullptr);
    // A codec that AIFF has no encoder settings for gives null, not the default settings.
    EXPECT_EQ(CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(*writeInfo, 'ulaw'), nullptr);
    // Empty settings stand for the defaults, which offer the single extension "aif".
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, CData());
    ASSERT_EQ(extensions.getCount(), 1U);
    EXPECT_EQ(*extensions.getItemAt(0), CString("aif"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    // Goes through the registry instead of calling CAIFFMediaFile, so it also shows that the
    // format is registered for reading.
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(sWriteAIFFTestFile(sPlainAIFF({})), info, markup));
    EXPECT_EQ(info.getFileTypeID(), (UInt32) 'AIFF');
}

// MARK: Witnesses

namespace {

// A program that fails or is absent gives "failed", which equals none of the expected outputs, so
// the comparison reports it.
std::string sOutputOf(const std::vector<std::string>& arguments)
{
    std::string output;
    return (sRunProgram(arguments, &output) == 0) ? output : std::string("failed");
}

std::string sTrimmed(std::string text)
{
    while (!text.empty() && ((text.back() == '\n') || (text.back() == ' ')))
        text.pop_back();
    return text;
}

SBytes sAsBytes(const std::string& text)
{
    return SBytes(text.begin(), text.end());
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
SBytes sNoise(size_t count)
{
    std::mt19937 generator(7);
    SBytes bytes(count);
    for (UInt8& byte : bytes)
        byte = (UInt8) generator();
    return bytes;
}

struct SWitnessCase {
    UInt8 mBits;
    UInt16 mChannelMap;
    Float32 mSampleRate;
};

}

TEST(CAIFFMediaFileTests, OtherProgramsReadWhatWeWrite)
{
    const SWitnessCase kCases[] = {{16, 0x0001, 8000.0f}, {24, 0x0002, 44100.0f}, {32, 0x0002, 96000.0f},
                                   {16, 0x0106, 48000.0f}, {24, 0x0001, 192000.0f}, {16, 0x0002, 22050.0f}};
    const UInt32 kFrames = 1000;
    for (const SWitnessCase& entry : kCases) {
        SWriteJob job;
        job.mBits = entry.mBits;
        // The track gets the bare count and the asset the full map, so a layout in the file must
        // come from the asset.
        job.mChannels = entry.mChannelMap & 0xFF;
        job.mSampleRate = entry.mSampleRate;
        job.mAssetChannelMap = entry.mChannelMap;
        SBytes samples = sNoise(kFrames * job.mChannels * entry.mBits / 8);
        ASSERT_FALSE(sWrite(job, samples, "aiff witness.aif").empty());
        std::string path = sPathOf(sAIFFTestFile("aiff witness.aif"));
        std::string rate = std::to_string((UInt32) entry.mSampleRate);
        std::string channels = std::to_string(job.mChannels);
        std::string bits = std::to_string(entry.mBits);
        std::string frames = std::to_string(kFrames);
        SCOPED_TRACE(rate + " Hz " + bits + " bits " + channels + " channels");

        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-r", path})), rate);
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-c", path})), channels);
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-b", path})), bits);
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-s", path})), frames);
        // Raw signed big-endian output at the file's own depth needs no conversion, so sox must
        // return the very bytes that were written.
        EXPECT_EQ(sAsBytes(sOutputOf({"sox", path, "-t", "raw", "-e", "signed", "-B", "-"})), samples);
        EXPECT_EQ(sTrimmed(sOutputOf({"ffprobe", "-v", "error", "-show_entries",
                                      "stream=sample_rate,channels,bits_per_sample,duration_ts", "-of",
                                      "csv=p=0", path})),
                  rate + "," + channels + "," + bits + "," + frames);
        if (entry.mChannelMap == 0x0106) {
            // Only the first three characters count, because ffprobe may add a suffix to the
            // layout name, as in "5.1(side)".
            EXPECT_EQ(sTrimmed(sOutputOf({"ffprobe", "-v", "error", "-show_entries", "stream=channel_layout", "-of",
                                          "csv=p=0", path})).substr(0, 3),
                      "5.1");
        }
        EXPECT_EQ(sTrimmed(sOutputOf({"mediainfo", "--Inform=Audio;%SamplingRate%,%Channels%,%BitDepth%,%SamplingCount%",
                                      path})),
                  rate + "," + channels + "," + bits + "," + frames);
        // Python's aifc module is deprecated, and "-W ignore" silences the warning. The sample
        // width is in bytes, hence the factor of 8.
        EXPECT_EQ(sTrimmed(sOutputOf({"python3", "-W", "ignore", "-c",
                                      "import aifc,sys; f=aifc.open(sys.argv[1]); "
                                      "print(f.getframerate(), f.getnchannels(), f.getsampwidth()*8, f.getnframes())",
                                      path})),
                  rate + " " + channels + " " + bits + " " + frames);
    }
}

TEST(CAIFFMediaFileTests, OtherProgramsReadOurOffsetBinaryAIFC)
{
    SWriteJob job;
    job.mBits = 8;
    job.mChannels = 1;
    ASSERT_FALSE(sWrite(job, sNoise(500), "aiff witness 8.aif").empty());
    std::string path = sPathOf(sAIFFTestFile("aiff witness 8.aif"));
    // "pcm_u8" shows that ffprobe takes the samples as unsigned, which is what 'raw ' says.
    EXPECT_EQ(sTrimmed(sOutputOf({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                  path})),
              "pcm_u8");
    EXPECT_EQ(sTrimmed(sOutputOf({"mediainfo", "--Inform=Audio;%SamplingCount%", path})), "500");
}

// A command that makes a file, with "OUT" where the path belongs, and how sox has to dump that
// file to match our reader.
struct SForeignCase {
    std::vector<std::string> mMakeArguments;
    const char* mExtension;
    // The raw form of the samples as the file holds them.
    std::vector<std::string> mRawArguments;
    bool mIsIdentified;
};

TEST(CAIFFMediaFileTests, WeReadWhatOtherProgramsWrite)
{
    const std::vector<std::string> kSox = {"sox", "-n", "-r", "44100", "-c", "2"};
    const std::vector<std::string> kSine = {"synth", "0.1", "sine", "440", "sine", "660"};
    const std::vector<std::string> kFFmpeg = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                              "sine=f=440:d=0.1:r=48000", "-ac", "2"};
    // sox takes its effects after the output file, so "OUT" goes between the options and the synth
    // arguments; ffmpeg takes the output last.
    auto sox = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = kSox;
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("OUT");
        arguments.insert(arguments.end(), kSine.begin(), kSine.end());
        return arguments;
    };
    auto ffmpeg = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = kFFmpeg;
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("OUT");
        return arguments;
    };
    // The reader returns bytes in the file's own order, so the little-endian file is compared with
    // a "-L" dump and the others with "-B" or 8-bit ones. The float file is refused, so it needs
    // no dump arguments.
    const SForeignCase kCases[] = {
        {sox({"-b", "8"}), "aif", {"-e", "signed", "-b", "8"}, true},
        {sox({"-b", "16"}), "aif", {"-e", "signed", "-B"}, true},
        {sox({"-b", "24"}), "aif", {"-e", "signed", "-B"}, true},
        {sox({"-b", "32"}), "aif", {"-e", "signed", "-B"}, true},
        {sox({"-b", "16"}), "aifc", {"-e", "signed", "-B"}, true},
        {sox({"-e", "floating-point", "-b", "32"}), "aifc", {}, false},
        {ffmpeg({"-c:a", "pcm_s16be"}), "aif", {"-e", "signed", "-B"}, true},
        {ffmpeg({"-c:a", "pcm_s16le"}), "aifc", {"-e", "signed", "-L"}, true},
        {ffmpeg({"-c:a", "pcm_s8"}), "aif", {"-e", "signed", "-b", "8"}, true},
    };
    // Needed here because the loop calls CAIFFMediaFile::sIdentify directly, not the helper that
    // starts the registry.
    sStartMediaFileRegistry();
    for (const SForeignCase& entry : kCases) {
        CFileX file = sAIFFTestFile((std::string("aiff foreign.") + entry.mExtension).c_str());
        std::string path = sPathOf(file);
        std::vector<std::string> arguments = entry.mMakeArguments;
        std::replace(arguments.begin(), arguments.end(), std::string("OUT"), path);
        ASSERT_EQ(sRunProgram(arguments), 0) << arguments[0];
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        bool isIdentified = CAIFFMediaFile::sIdentify(file, info, markup);
        EXPECT_EQ(isIdentified, entry.mIsIdentified) << path << " " << arguments.back();
        if (!isIdentified)
            continue;
        std::vector<std::string> raw = {"sox", path, "-t", "raw"};
        raw.insert(raw.end(), entry.mRawArguments.begin(), entry.mRawArguments.end());
        raw.push_back("-");
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->prepareForRead(), kNoError);
        EXPECT_EQ(sReadAllAudio(*reader), sAsBytes(sOutputOf(raw))) << arguments[0] << " " << path;
    }
}

// MARK: Damaged files

TEST(CAIFFMediaFileTests, MutatedFilesAreReadWithoutHarm)
{
    SBytes layout;
    sPutBE(layout, (121U << 16) | 2, 4);
    layout.resize(32, 0);
    SBytes markers;
    sPutBE(markers, 2, 2);
    // Marker 1 at position 1 is "a"; marker 2 at position 3 is "bc" with a pad byte.
    markers.insert(markers.end(), {0, 1, 0, 0, 0, 1, 1, 'a', 0, 2, 0, 0, 0, 3, 2, 'b', 'c', 0});
    SBytes instrument(8, 0);
    // The sustain loop runs from marker 1 to 2, the release loop from 2 back to 1, so its end lies
    // before its beginning even in the undamaged seed.
    instrument.insert(instrument.end(), {0, 1, 0, 1, 0, 2, 0, 2, 0, 2, 0, 1});
    // Three starting points for different paths: AIFF with a layout, little-endian AIFC with a
    // sound offset of 2, and offset-binary AIFC with an odd data length.
    const SBytes kSeeds[] = {
        sForm('AIFF', {sChunk('COMM', sCommon(2, 4, 16, 16398, 44100)), sChunk('CHAN', layout),
                       sChunk('MARK', markers), sChunk('INST', instrument), sChunk('SSND', sSoundData(sNoise(16)))}),
        sForm('AIFC', {sChunk('FVER', {0xA2, 0x80, 0x51, 0x40}), sChunk('COMM', sCommon(2, 4, 16, 16398, 44100, 'sowt')),
                       sChunk('MARK', markers), sChunk('INST', instrument), sChunk('SSND', sSoundData(sNoise(16), 2))}),
        sForm('AIFC', {sChunk('COMM', sCommon(1, 9, 8, 16398, 44100, 'raw ')), sChunk('CHAN', layout),
                       sChunk('SSND', sSoundData(sNoise(9)))}),
    };
    sStartMediaFileRegistry();
    std::mt19937 generator(23);
    for (UInt32 round = 0; round < 600; round++) {
        SBytes bytes = kSeeds[round % 3];
        sMutate(bytes, generator);
        CFileX file = sWriteAIFFTestFile(bytes, "aiff fuzz.aif");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        // Refusing a damaged file is as good an outcome as reading it; the checks below apply only
        // to files that were accepted.
        if (!CAIFFMediaFile::sIdentify(file, info, markup))
            continue;
        // The seeds hold at most two markers, so a damaged count must not produce more.
        EXPECT_LE(markup.getMarkers().getCount(), 2U);
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        if ((reader != nullptr) && (reader->prepareForRead() == kNoError)) {
            // A damaged size must not make the reader deliver more sound than the file has bytes.
            EXPECT_LE(sReadAllAudio(*reader).size(), bytes.size());
        }
    }
}

// MARK: Production metadata

namespace {

size_t sFind(const SBytes& bytes, const char* code)
{
    // The length is given because the file contains zero bytes. The result is the first match
    // anywhere, in a chunk's data too, or npos.
    std::string text((const char*) bytes.data(), bytes.size());
    return text.find(code);
}

void sFillProductionMetadata(CMetadataObject& metadata)
{
    // "ü" in UTF-8 makes the round trip cover text beyond ASCII.
    metadata.setString('BEDe', CString("T\xC3\xBCr zu"));
    metadata.setString('BEOr', CString("Recorder"));
    metadata.setString('BEOD', CString("2004-05-06"));
    metadata.setString('BEOT', CString("07:08:09"));
    metadata.setUInt64('BETR', 86400);
    metadata.setString('FlPT', CString("Comment"));
    metadata.setString('TIT2', CString("Title"));
    // 24 different bytes, so a shifted or shortened copy is noticed.
    SBytes umid(24);
    for (size_t index = 0; index < umid.size(); index++)
        umid[index] = (UInt8) (index + 1);
    metadata.setData('umid', CData(umid.data(), 24));
    metadata.setData('omfi', CData("omf", 3));
    metadata.setUInt64('PTOt', 4410);
}

// The job keeps a pointer to the metadata, which therefore has to outlive the sWrite call. The
// region's four times are all different, so two mixed-up fields cannot pass.
SWriteJob sProductionJob(const CMetadataObject& metadata)
{
    SWriteJob job;
    job.mWriteOptions = CMediaFile::kWriteOptionMarkup | CMediaFile::kWriteOptionMetadata;
    job.mMetadata = &metadata;
    auto region = new CRegion;
    region->mName = CString("Kick");
    region->mStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 100, 44100.0f);
    region->mDuration = CTimeInfo(CTimeInfo::kFormatSamples, 200, 44100.0f);
    region->mSynchPoint = CTimeInfo(CTimeInfo::kFormatSamples, 150, 44100.0f);
    region->mUserTimeStamp = CTimeInfo(CTimeInfo::kFormatSamples, 1000, 44100.0f);
    job.mMarkup.addRegion(region);
    return job;
}

} // namespace

TEST(CAIFFMediaFileTests, ProductionMetadataRoundTrips)
{
    CMetadataObject metadata;
    sFillProductionMetadata(metadata);
    SBytes umid(24);
    for (size_t index = 0; index < umid.size(); index++)
        umid[index] = (UInt8) (index + 1);
    SBytes bytes = sWrite(sProductionJob(metadata), sStereoSamples(2000));

    size_t bext = sFind(bytes, "bext");
    ASSERT_NE(bext, std::string::npos);
    // The time reference is big-endian in AIFF files; no asset rate, so 'BETR' alone gives 0.
    EXPECT_EQ(sSlice(bytes, bext + 8 + 338, 8), SBytes(8, 0));
    for (const char* code : {"umid", "minf", "regn", "omfi", "anno", "ID3 "})
        EXPECT_NE(sFind(bytes, code), std::string::npos) << code;
    EXPECT_LT(sFind(bytes, "anno"), sFind(bytes, "ID3 "));

    SIdentified read = sIdentify(bytes);
    ASSERT_TRUE(read.mIsIdentified);
    const CFileMediaInfo& info = *read.mInfo;
    EXPECT_EQ(info.getString('BEDe'), CString("T\xC3\xBCr zu"));
    EXPECT_EQ(info.getString('BEOr'), CString("Recorder"));
    EXPECT_EQ(info.getString('BEOD'), CString("2004-05-06"));
    EXPECT_EQ(info.getString('BEOT'), CString("07:08:09"));
    EXPECT_EQ(info.getString('FlPT'), CString("Comment"));
    EXPECT_EQ(info.getString('TIT2'), CString("Title"));
    EXPECT_EQ(info.getData('umid'), CData(umid.data(), 24));
    EXPECT_EQ(info.getData('omfi'), CData("omf", 3));
    // The test never set 'minf': these 16 bytes come from the writer.
    EXPECT_EQ(info.getData('minf').getSize(), 16u);
    EXPECT_EQ(info.getUInt64('PTOt'), 4410u);
    ASSERT_EQ(read.mMarkup.getRegions().getCount(), 1u);
    const CRegion& readRegion = *read.mMarkup.getRegions().getItemAt(0);
    EXPECT_EQ(readRegion.mName, CString("Kick"));
    EXPECT_EQ(readRegion.mStartTime.getSampleCount(), 100u);
    EXPECT_EQ(readRegion.mDuration.getSampleCount(), 200u);
    EXPECT_EQ(readRegion.mSynchPoint.getSampleCount(), 150u);
    EXPECT_EQ(readRegion.mUserTimeStamp.getSampleCount(), 1000u);

    // mutagen reads the ID3 chunk we wrote.
    std::string title;
    // sWrite's file is still there, because sIdentify wrote its copy under another name. Without
    // mutagen the command fails and this check is skipped.
    if (sRunProgram({"/usr/bin/python3", "-c", "import sys, mutagen.aiff; print(mutagen.aiff.AIFF(sys.argv[1])['TIT2'])",
                     sPathOf(sAIFFTestFile("aiff written.aif"))}, &title) == 0) {
        EXPECT_EQ(title, "Title\n");
    }
}

TEST(CAIFFMediaFileTests, MetadataChunksOfOtherProgramsRead)
{
    // Big-endian 0x15180, which is 86400.
    SBytes timeReference = {0, 0, 0, 0, 0, 1, 0x51, 0x80};
    // 602 is the smallest size that is read, as the end of this test shows with one byte less.
    SBytes bextBody(602, 0);
    std::copy(timeReference.begin(), timeReference.end(), bextBody.begin() + 338);
    bextBody[0] = 'D';
    SBytes sndm;
    // The entry's size counts itself: size 4, code 4, text length 2, a zero field 2 and three
    // characters make 15.
    sPutBE(sndm, 15, 4);
    sndm.insert(sndm.end(), {0xA9, 'c', 'd', 't'});
    sPutBE(sndm, 3, 2);
    sPutBE(sndm, 0, 2);
    sndm.insert(sndm.end(), {'C', 'D', '1'});
    // 0x8E is "é" in Mac Roman and has to arrive as the UTF-8 pair C3 A9. The 'umid' of 10 bytes
    // is kept at the length it has.
    SIdentified read = sIdentify(sPlainAIFF({sChunk('bext', bextBody), sChunk('ANNO', SBytes{'C', 'a', 'f', 0x8E}),
            sChunk('SNDM', sndm), sChunk('umid', SBytes(10, 7))}));
    ASSERT_TRUE(read.mIsIdentified);
    EXPECT_EQ(read.mInfo->getUInt64('BETR'), 86400u);
    EXPECT_EQ(read.mInfo->getString('BEDe'), CString("D"));
    EXPECT_EQ(read.mInfo->getString('FlPT'), CString("Caf\xC3\xA9"));
    EXPECT_EQ(read.mInfo->getString('SMCD'), CString("CD1"));
    EXPECT_EQ(read.mInfo->getData('umid').getSize(), 10u);

    // 601 bytes store nothing.
    bextBody.resize(601);
    SIdentified shortRead = sIdentify(sPlainAIFF({sChunk('bext', bextBody)}));
    ASSERT_TRUE(shortRead.mIsIdentified);
    EXPECT_FALSE(shortRead.mInfo->hasValue('BEDe'));
}

TEST(CAIFFMediaFileTests, MutatedMetadataChunksAreReadSafely)
{
    CMetadataObject metadata;
    sFillProductionMetadata(metadata);
    SBytes seed = sWrite(sProductionJob(metadata), sStereoSamples(600));
    ASSERT_FALSE(seed.empty());
    // The writer does not supply this chunk for the test, so it is appended by hand: one 16-byte
    // entry with the text "door".
    const UInt8 soundminer[] = {'S', 'N', 'D', 'M', 0, 0, 0, 16, 0, 0, 0, 16, 0xA9, 'k', 'w', 'd', 0, 4, 0, 0, 'd', 'o',
                                'o', 'r'};
    seed.insert(seed.end(), std::begin(soundminer), std::end(soundminer));
    SBytes formSize;
    // The form size leaves out its own 8-byte header. It has to grow with the appended chunk,
    // which would otherwise lie outside the form.
    sPutBE(formSize, seed.size() - 8, 4);
    std::copy(formSize.begin(), formSize.end(), seed.begin() + 4);
    // The undamaged seed must be readable, or the rounds below would exercise nothing but the
    // refusal.
    ASSERT_TRUE(sIdentify(seed).mIsIdentified);

    std::mt19937 random(31);
    const char* codes[] = {"bext", "umid", "minf", "regn", "omfi", "anno", "ID3 ", "SNDM"};
    // Sizes from empty to far beyond the file; 601 is one byte less than a 'bext' chunk needs.
    static const UInt32 kChunkSizes[] = {0, 1, 4, 10, 23, 92, 601, 0xFFFFFFFF};
    for (UInt32 round = 0; round < 400; round++) {
        SBytes bytes = seed;
        std::string text((const char*) bytes.data(), bytes.size());
        // Searched in a fresh copy of the seed, before any damage, so the code must be there.
        size_t at = text.find(codes[random() % 8]);
        ASSERT_NE(at, std::string::npos);
        if ((random() % 2) == 0) {
            SBytes size;
            sPutBE(size, kChunkSizes[random() % 8], 4);
            // The size field follows the four bytes of the code.
            std::copy(size.begin(), size.end(), bytes.begin() + (SInt64) at + 4);
        } else {
            for (UInt32 flips = 0; flips < 4; flips++)
                bytes[at + 8 + random() % std::min<size_t>(bytes.size() - at - 8, 700)] = (UInt8) random();
        }
        if ((random() % 4) == 0)
            bytes.resize(at + random() % (bytes.size() - at));
        // The result is ignored, since both acceptance and refusal are fine; the test is that the
        // call returns.
        sIdentify(bytes);
    }
}
