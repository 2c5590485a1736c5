/*
 * Checks AU writing and reading from both ends: bytes made by the writer are compared with fixed
 * headers and read back, and hand-built or foreign files are given to the reader. Most reading
 * tests go through sRead, which identifies a file, asks the registry for a reader, prepares it and
 * collects the samples. The registry must be started before a reader is created, and sIdentify
 * does that. Tests reuse fixed file names, so a later write replaces an earlier file. The last
 * tests compare with sox, ffprobe and ffmpeg where installed, then feed in thousands of damaged
 * files.
 */
#include "CAUMediaFile.h"

#include "ByteLayout.h"
#include "CAudioCodecEncodingSettings.h"
#include "CData.h"
#include "CAUMediaFileSettings.h"
#include "CSD2MediaFileSettings.h"
#include "ProgramRunner.h"
#include "SAUFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// The outcome of one identification. mInfo is set even when the file was refused, so check
// mIsIdentified before asking it for a track.
struct SIdentified {
    bool mIsIdentified;
    std::unique_ptr<CFileMediaInfo> mInfo;
};

SIdentified sIdentify(const CFileX& file)
{
    // Started here because sRead's later registry call depends on it. Many tests come through here
    // more than once in a run, so repeated starts have to be harmless.
    sStartMediaFileRegistry();
    SIdentified result{false, std::make_unique<CFileMediaInfo>(nullptr)};
    CMediaFileMetadata markup;
    result.mIsIdentified = CAUMediaFile::sIdentify(file, *result.mInfo, markup);
    return result;
}

// Each call writes to the same name, so only the file of the latest call is on disk afterwards.
SIdentified sIdentify(const SBytes& bytes)
{
    return sIdentify(sWriteAIFFTestFile(bytes, "au test.au"));
}

// The samples our reader gives; empty when it refuses the file.
SBytes sRead(const CFileX& file)
{
    // Declared before the reader and so destroyed after it: the info handed to createReadMediaFile
    // stays alive as long as the reader does.
    SIdentified identified = sIdentify(file);
    if (!identified.mIsIdentified)
        return SBytes();
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, *identified.mInfo));
    // A missing reader and a failed preparation both end as empty samples, just like a refused
    // file. A comparison with non-empty samples therefore catches all three, but does not tell
    // them apart.
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
        return SBytes();
    return sReadAllAudio(*reader);
}

// Repeatable test samples: the fixed seed gives the same bytes on each run, and a shorter request
// is the beginning of a longer one. Each byte is the low eight bits of one draw.
SBytes sNoise(size_t count, UInt32 seed = 7)
{
    std::mt19937 generator(seed);
    SBytes bytes(count);
    for (UInt8& byte : bytes)
        byte = (UInt8) generator();
    return bytes;
}

// Folds the exit status into the text: a non-zero status gives "failed", whatever the program
// printed, so a comparison with the expected output fails visibly.
std::string sOutputOf(const std::vector<std::string>& arguments)
{
    std::string output;
    return (sRunProgram(arguments, &output) == 0) ? output : std::string("failed");
}

// Strips only newlines and spaces, and only at the end. Not for raw sample output, where such
// bytes can be audio.
std::string sTrimmed(std::string text)
{
    while (!text.empty() && ((text.back() == '\n') || (text.back() == ' ')))
        text.pop_back();
    return text;
}

} // namespace

// MARK: Writing

TEST(CAUMediaFileTests, SixteenBitStereoHasTheGoldenHeader)
{
    CFileX file = sAIFFTestFile("au golden.au");
    SBytes samples = sNoise(400);
    ASSERT_TRUE(sWriteAU(SAUWriteJob(), samples, file));
    SBytes bytes = sReadFileBytes(file);
    // Big-endian words: the magic ".snd", data offset 0x1C = 28, data size 0x190 = 400, encoding
    // 3, rate 0xAC44 = 44100, 2 channels, and four zero bytes of annotation that bring the header
    // from 24 to 28 bytes.
    const SBytes kHeader = {0x2E, 0x73, 0x6E, 0x64, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x01, 0x90, 0x00, 0x00,
                            0x00, 0x03, 0x00, 0x00, 0xAC, 0x44, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00};
    // An assertion rather than an expectation, because the slices below need at least 28 bytes to
    // be valid.
    ASSERT_EQ(bytes.size(), 28 + samples.size());
    EXPECT_EQ(SBytes(bytes.begin(), bytes.begin() + 28), kHeader);
    EXPECT_EQ(SBytes(bytes.begin() + 28, bytes.end()), samples);
}

TEST(CAUMediaFileTests, RatesAreRoundedToWholeHertz)
{
    // A half goes up: 44100.5 is exact in a Float32 and must give 44101, while 44100.4 must fall
    // to 44100.
    const std::pair<Float32, UInt32> kCases[] = {{44100.4f, 44100}, {44100.5f, 44101}, {8000.0f, 8000}};
    for (const auto& [rate, written] : kCases) {
        SAUWriteJob job;
        job.mSampleRate = rate;
        CFileX file = sAIFFTestFile("au rate.au");
        ASSERT_TRUE(sWriteAU(job, sNoise(8), file));
        SBytes bytes = sReadFileBytes(file);
        SBytes expected;
        sPutBE(expected, written, 4);
        // The rate is the fifth big-endian word of the header, bytes 16 to 19.
        EXPECT_EQ(SBytes(bytes.begin() + 16, bytes.begin() + 20), expected) << rate;
    }
}

TEST(CAUMediaFileTests, EncodingsFollowTheCodecAndBits)
{
    const std::pair<UInt8, UInt32> kCases[] = {{8, 2}, {16, 3}, {24, 4}, {32, 5}};
    for (const auto& [bits, encoding] : kCases) {
        SAUWriteJob job;
        job.mBits = bits;
        job.mChannels = 1;
        CFileX file = sAIFFTestFile("au bits.au");
        // Thirty mono frames at each depth, for instance 24 / 8 * 30 = 90 bytes. The sample count
        // checked at the end of the loop is therefore 30 each time.
        SBytes samples = sNoise(bits / 8 * 30);
        ASSERT_TRUE(sWriteAU(job, samples, file));
        SBytes bytes = sReadFileBytes(file);
        // The encoding is the fourth word, at byte 12.
        EXPECT_EQ(Host::getBigEndian32(bytes.data() + 12), encoding);
        // Eight-bit samples stay signed: the bytes come back as given.
        EXPECT_EQ(sRead(file), samples) << (int) bits;
        SIdentified identified = sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified);
        CAudioTrackMediaInfo& track = *identified.mInfo->getAudioTrackMediaInfoAtIndex(0);
        EXPECT_FALSE(track.isOffsetBinary());
        EXPECT_EQ(track.getBitDepth(), bits);
        EXPECT_EQ(track.getDuration().getSampleCount(), 30u);
    }
}

TEST(CAUMediaFileTests, AudioPastFourGigabytesGetsTheUnknownSize)
{
    SAUWriteJob job;
    job.mChannels = 1;
    job.mBits = 8;
    // The hole plus the six real bytes make 2^32 + 10 bytes of audio. Cut to 32 bits that size
    // would be 10, so a wrapped size field would be easy to tell from the right one.
    job.mHoleByteCount = (1ULL << 32) + 10 - 6;
    CFileX file = sAIFFTestFile("au large.au");
    ASSERT_TRUE(sWriteAU(job, sNoise(6), file));
    // The hole ends the audio, so the file gets its length from the size, sparse.
    std::filesystem::resize_file(sPathOf(file), 28 + (1ULL << 32) + 10);
    // Only the header is read: loading the whole file as the other tests do would take more than 4
    // GB of memory.
    std::ifstream stream(sPathOf(file), std::ios::binary);
    UInt8 header[28];
    stream.read((char*) header, 28);
    EXPECT_EQ(Host::getBigEndian32(header + 8), 0xFFFFFFFFu);
    SIdentified identified = sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    // The unknown size reads to the end of the file.
    EXPECT_EQ(identified.mInfo->getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), (1ULL << 32) + 10);
    // Removed at once because its nominal length is over 4 GB, which any tool that copies without
    // regard to holes would write out in full.
    file.remove();
}

// MARK: Reading

TEST(CAUMediaFileTests, EncodingsGiveTheirCodecsOrAreRefused)
{
    struct SCase {
        UInt32 mEncoding;
        bool mIsIdentified;
        UInt8 mBits;
    };
    // µ-law and A-law wait for the platform codecs, which this program does not link.
    const SCase kCases[] = {{2, true, 8}, {3, true, 16}, {4, true, 24}, {5, true, 32},
                            {6, false, 0}, {23, false, 0}, {1, false, 0}, {27, false, 0}};
    for (const SCase& entry : kCases) {
        // 48 bytes of two-channel audio are whole frames at each accepted depth: 24, 12, 8 and 6
        // frames for 8, 16, 24 and 32 bits.
        SIdentified identified = sIdentify(sAUFile(sNoise(48), entry.mEncoding));
        EXPECT_EQ(identified.mIsIdentified, entry.mIsIdentified) << entry.mEncoding;
        // Refused entries stop here, so the zero depth in their table rows is never compared.
        if (!identified.mIsIdentified)
            continue;
        const CAudioTrackMediaInfo& track = *identified.mInfo->getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getCodecTypeID(), 'NONE');
        EXPECT_EQ(track.getBitDepth(), entry.mBits);
        // Expected for eight bits too, where byte order makes no difference to the samples.
        EXPECT_TRUE(track.isBigEndian());
        EXPECT_EQ(track.getChannelCount(), 2u);
        EXPECT_EQ(track.getSampleRate(false), 44100.0f);
        EXPECT_EQ(identified.mInfo->getFileTypeID(), '.snd');
    }
}

TEST(CAUMediaFileTests, DataOffsetsStartTheAudioOrRefuseTheFile)
{
    SBytes samples = sNoise(40);
    // 24 to 27 start the data inside the annotation's room, 40 skips an annotation, below 24 is refused.
    for (UInt32 offset : {24U, 26U, 28U, 40U}) {
        CFileX file = sWriteAIFFTestFile(sAUFile(samples, 3, 2, offset), "au offset.au");
        EXPECT_EQ(sRead(file), samples) << offset;
    }
    for (UInt32 offset : {0U, 8U, 23U}) {
        // Starts from a header that is good at offset 28 and patches only the low byte of the
        // offset field, so the offset alone can be the cause of the refusal.
        SBytes bytes = sAUHeader(28, 40, 3, 44100, 2);
        bytes[7] = (UInt8) offset;
        bytes.insert(bytes.end(), samples.begin(), samples.end());
        EXPECT_FALSE(sIdentify(bytes).mIsIdentified) << offset;
    }
}

// The reader must parse the header for itself: the file is identified while good, then replaced
// under the same name by one whose data offset is 20. Info from the earlier identification must
// not carry prepareForRead past the bad header.
TEST(CAUMediaFileTests, ABrokenHeaderFailsTheReaderToo)
{
    CFileX file = sWriteAIFFTestFile(sAUFile(sNoise(16)), "au broken.au");
    SIdentified identified = sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    SBytes bytes = sAUFile(sNoise(16));
    bytes[7] = 20;
    sWriteAIFFTestFile(bytes, "au broken.au");
    // Built directly rather than through the registry, with the info that still describes the good
    // file.
    CAUMediaFile reader(file, *identified.mInfo);
    EXPECT_EQ(reader.prepareForRead(), kMediaFileCouldNotReadAudioTrackError);
}

TEST(CAUMediaFileTests, NoChannelsOrNoRateRefuseTheFile)
{
    EXPECT_FALSE(sIdentify(sAUFile(sNoise(16), 3, 0)).mIsIdentified);
    // 0x10000 has zero in its low 16 bits, so a count narrowed to 16 bits before the check would
    // look like no channels, and one checked before narrowing must be refused as too large.
    EXPECT_FALSE(sIdentify(sAUFile(sNoise(16), 3, 0x10000)).mIsIdentified);
    SBytes bytes = sAUFile(sNoise(16));
    // Bytes 16 to 19 are the whole rate field, so the rate becomes 0 while the rest of the header
    // stays good.
    bytes[16] = bytes[17] = bytes[18] = bytes[19] = 0;
    EXPECT_FALSE(sIdentify(bytes).mIsIdentified);
    SBytes notAU = sAUFile(sNoise(16));
    notAU[0] = 'S';
    EXPECT_FALSE(sIdentify(notAU).mIsIdentified);
    EXPECT_FALSE(sIdentify(SBytes(notAU.begin(), notAU.begin() + 20)).mIsIdentified);
}

TEST(CAUMediaFileTests, SizesPastTheFileReadToItsEnd)
{
    SBytes samples = sNoise(64);
    // The unknown size is no repair; a size past the end is, with one warning for the file, not one a reading.
    struct SCase {
        UInt32 mSize;
        size_t mWarningCount;
    };
    for (const SCase& testCase : {SCase{0xFFFFFFFFU, 0}, SCase{1000U, 1}}) {
        // A fresh recorder for each case, since the expected warning count is per file.
        SLogRecorder recorder;
        SBytes bytes = sAUHeader(28, testCase.mSize, 3, 44100, 2);
        bytes.insert(bytes.end(), samples.begin(), samples.end());
        EXPECT_EQ(sRead(sWriteAIFFTestFile(bytes, "au size.au")), samples) << testCase.mSize;
        // sRead goes over the header twice, once to identify the file and once in prepareForRead,
        // yet the count for the oversized file must be 1.
        EXPECT_EQ(SLogRecorder::getWarnings().size(), testCase.mWarningCount) << testCase.mSize;
    }
    // The message names the file, the size found and the size used: 1000 was claimed, but only 64
    // bytes follow the header.
    EXPECT_GT(SLogRecorder::countWarnings("AU Media File - Size repaired in au size.au: 'data' : 1000 (should be 64)"),
            0u);
    // A smaller size ends the audio there.
    SBytes bytes = sAUHeader(28, 20, 3, 44100, 2);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    // Twenty bytes are five 16-bit stereo frames. The other 44 bytes are in the file but must not
    // be read as audio.
    EXPECT_EQ(sRead(sWriteAIFFTestFile(bytes, "au size.au")), SBytes(samples.begin(), samples.begin() + 20));
}

// MARK: Settings and registration

TEST(CAUMediaFileTests, SettingsBlobsOfBothVersionsRead)
{
    auto blob = [](std::vector<UInt8> bytes) { return CData(bytes.data(), (UInt32) bytes.size()); };
    // Version 1 layout as built here: version, extension choice, a length whose low byte is at 2,
    // then the text from byte 4 in two-byte units, low byte first. The rest is zero padding.
    std::vector<UInt8> version1(600, 0);
    version1[0] = 1;
    version1[1] = 1;
    version1[2] = 3;
    version1[4] = 's';
    version1[6] = 'n';
    version1[8] = 'd';
    CAUMediaFileSettings fromVersion1(blob(version1));
    EXPECT_EQ(fromVersion1.mExtensionChoice, 1u);
    EXPECT_EQ(fromVersion1.getExtension(), CString("snd"));
    // The text ends at byte 10, well inside these 513 bytes, but the blob is too short for version
    // 1 as a whole and must fall back to "au".
    std::vector<UInt8> shortVersion1(version1.begin(), version1.begin() + 513);
    EXPECT_EQ(CAUMediaFileSettings(blob(shortVersion1)).getExtension(), CString("au"));

    // Version 2 has a four-byte length, low byte first, and one byte per character here: 2 + 4 + 3
    // = 9 bytes.
    CAUMediaFileSettings fromVersion2(blob({2, 1, 3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(fromVersion2.getExtension(), CString("abc"));
    // A text that runs past the blob gives choice 0.
    CAUMediaFileSettings pastTheEnd(blob({2, 1, 9, 0, 0, 0, 'a', 'b', 'c'}));
    // The length says 9 while only three bytes follow, so the choice of 1 stored in the blob is
    // dropped together with the text.
    EXPECT_EQ(pastTheEnd.mExtensionChoice, 0u);
    EXPECT_EQ(pastTheEnd.getExtension(), CString("au"));
    // An unknown version number gives the default choice as well, although its choice byte is 1.
    EXPECT_EQ(CAUMediaFileSettings(blob({3, 1, 0, 0, 0, 0})).mExtensionChoice, 0u);

    CData written = fromVersion2.getData();
    // Settings are written in the version 2 form, so "abc" takes nine bytes again and survives the
    // round trip.
    EXPECT_EQ(written.getSize(), 9u);
    EXPECT_EQ(CAUMediaFileSettings(written).getExtension(), CString("abc"));
    EXPECT_EQ(CSD2MediaFileSettings(CData()).getExtension(), CString("sd2"));
}

TEST(CAUMediaFileTests, TheRegistryKnowsTheFormat)
{
    sStartMediaFileRegistry();
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('.snd'), CString("AU"));
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID('.snd');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_TRUE(writeInfo->mSupportsForcedSampleRate);
    EXPECT_EQ(CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(*writeInfo)->mCodecID, 'NONE');
    // Empty settings data stands for the default choice, which offers "au" alone.
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(*writeInfo, CData());
    ASSERT_EQ(extensions.getCount(), 1u);
    EXPECT_EQ(*extensions.getItemAt(0), CString("au"));
    CFileMediaInfo info(nullptr);
    // A codec the AU writer does not take: creation has to answer with null instead of a writer.
    info.addAudioTrackMediaInfo()->setCodecTypeID('fl32');
    EXPECT_EQ(CMediaFileRegistry::createWriteMediaFile(*writeInfo, sAIFFTestFile("au none.au"), info), nullptr);

    // The extension says nothing about the format, so the registry has to recognise the file by
    // its content.
    CFileX file = sWriteAIFFTestFile(sAUFile(sNoise(16)), "au registry.xyz");
    CFileMediaInfo identified(nullptr);
    CMediaFileMetadata markup;
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(file, identified, markup));
    EXPECT_EQ(identified.getFileTypeID(), '.snd');
}

// MARK: Witnesses

TEST(CAUMediaFileTests, OtherProgramsReadWhatWeWrite)
{
    // A program that cannot be run counts as missing, and the test is skipped rather than failed.
    if ((sRunProgram({"sox", "--version"}) != 0) || (sRunProgram({"ffprobe", "-version"}) != 0))
        GTEST_SKIP() << "sox or ffprobe missing";
    struct SCase {
        UInt8 mBits;
        UInt16 mChannels;
        Float32 mSampleRate;
        const char* mFFprobeCodec;
    };
    const SCase kCases[] = {{8, 1, 8000.0f, "pcm_s8"}, {16, 2, 44100.0f, "pcm_s16be"},
                            {24, 2, 96000.0f, "pcm_s24be"}, {32, 1, 48000.0f, "pcm_s32be"}};
    const UInt32 kFrames = 1000;
    for (const SCase& entry : kCases) {
        SAUWriteJob job;
        job.mBits = entry.mBits;
        job.mChannels = entry.mChannels;
        job.mSampleRate = entry.mSampleRate;
        // For example 1000 frames * 2 channels * 24 bits / 8 = 6000 bytes. The frame count is the
        // same for each case, so both programs must report 1000.
        SBytes samples = sNoise(kFrames * entry.mChannels * entry.mBits / 8);
        CFileX file = sAIFFTestFile("au witness.au");
        ASSERT_TRUE(sWriteAU(job, samples, file));
        std::string path = sPathOf(file);
        std::string rate = std::to_string((UInt32) entry.mSampleRate);
        std::string channels = std::to_string(entry.mChannels);
        SCOPED_TRACE(entry.mFFprobeCodec);
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-r", path})), rate);
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-c", path})), channels);
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-b", path})), std::to_string(entry.mBits));
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-e", path})), "Signed Integer PCM");
        EXPECT_EQ(sTrimmed(sOutputOf({"sox", "--i", "-s", path})), std::to_string(kFrames));
        // Asks for headerless signed big-endian samples at the file's own depth. This is the
        // layout the AU data already has, so the output must equal the input bytes.
        std::string raw = sOutputOf({"sox", path, "-t", "raw", "-e", "signed", "-B", "-"});
        EXPECT_EQ(SBytes(raw.begin(), raw.end()), samples);
        // ffprobe prints the fields as one comma-separated line, for example "pcm_s8,8000,1,1000".
        // The last field counts time-base units, which are single frames here.
        EXPECT_EQ(sTrimmed(sOutputOf({"ffprobe", "-v", "error", "-show_entries",
                                      "stream=codec_name,sample_rate,channels,duration_ts", "-of", "csv=p=0", path})),
                  std::string(entry.mFFprobeCodec) + "," + rate + "," + channels + "," + std::to_string(kFrames));
    }
}

TEST(CAUMediaFileTests, WeReadWhatOtherProgramsWrite)
{
    if ((sRunProgram({"sox", "--version"}) != 0) || (sRunProgram({"ffmpeg", "-version"}) != 0))
        GTEST_SKIP() << "sox or ffmpeg missing";
    // One foreign file: the command that makes it, the data offset that program is expected to
    // write, and the options with which sox turns it into raw samples for comparison. The offsets
    // 44 and 32 differ from our own 28, so the reader is tried on longer annotations.
    struct SCase {
        std::vector<std::string> mMakeArguments;
        UInt32 mDataOffset;
        std::vector<std::string> mRawArguments;
    };
    const std::vector<std::string> kSine = {"synth", "0.1", "sine", "440", "sine", "660"};
    // sox takes the output name before its effects, so the placeholder goes between the options
    // and the synth arguments. The two sines fill one channel each, which would show swapped
    // channels.
    auto sox = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = {"sox", "-n", "-r", "44100", "-c", "2"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("OUT");
        arguments.insert(arguments.end(), kSine.begin(), kSine.end());
        return arguments;
    };
    // The -y matters: the cases share one file name, and without it ffmpeg would not overwrite the
    // previous case's file.
    auto ffmpeg = [&](std::string codec) {
        return std::vector<std::string>{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        "sine=f=440:d=0.1:r=48000", "-ac", "2", "-c:a", codec, "OUT"};
    };
    const SCase kCases[] = {
        {sox({"-e", "signed", "-b", "8"}), 44, {"-e", "signed", "-b", "8"}},
        {sox({"-b", "16"}), 44, {"-e", "signed", "-B"}},
        {sox({"-b", "24"}), 44, {"-e", "signed", "-B"}},
        {sox({"-b", "32"}), 44, {"-e", "signed", "-B"}},
        {ffmpeg("pcm_s16be"), 32, {"-e", "signed", "-B"}},
        {ffmpeg("pcm_s24be"), 32, {"-e", "signed", "-B"}},
        {ffmpeg("pcm_s8"), 32, {"-e", "signed", "-b", "8"}},
    };
    for (const SCase& entry : kCases) {
        CFileX file = sAIFFTestFile("au foreign.au");
        std::string path = sPathOf(file);
        std::vector<std::string> arguments = entry.mMakeArguments;
        // Replaces only an argument that is exactly "OUT", in a copy, so the table itself stays
        // unchanged.
        std::replace(arguments.begin(), arguments.end(), std::string("OUT"), path);
        ASSERT_EQ(sRunProgram(arguments), 0) << arguments[0];
        SBytes bytes = sReadFileBytes(file);
        EXPECT_EQ(Host::getBigEndian32(bytes.data() + 4), entry.mDataOffset);
        std::vector<std::string> raw = {"sox", path, "-t", "raw"};
        raw.insert(raw.end(), entry.mRawArguments.begin(), entry.mRawArguments.end());
        raw.push_back("-");
        std::string expected = sOutputOf(raw);
        EXPECT_EQ(sRead(file), SBytes(expected.begin(), expected.end())) << arguments[0] << " " << arguments.back();
    }
}

// MARK: Damaged files

TEST(CAUMediaFileTests, MutatedFilesAreReadWithoutHarm)
{
    // The seeds differ in depth, channels and data offset (28, 40 and 24), so mutations reach
    // different paths. The shortest is 72 bytes long.
    const SBytes kSeeds[] = {sAUFile(sNoise(60), 3, 2), sAUFile(sNoise(33), 2, 1, 40), sAUFile(sNoise(48), 4, 2, 24)};
    sStartMediaFileRegistry();
    // A fixed seed makes the sequence the same on each run, so a failing round can be reproduced.
    std::mt19937 generator(29);
    for (UInt32 round = 0; round < 10000; round++) {
        SBytes bytes = kSeeds[round % 3];
        UInt32 kind = generator() % 4;
        if (kind == 0) {
            for (UInt32 flip = 0; flip < 3; flip++)
                bytes[generator() % bytes.size()] ^= (UInt8) (1 << (generator() % 8));
        } else if (kind == 1) {
            // The new length runs from 0 to one less than the old, so empty files and cut headers
            // both occur.
            bytes.resize(generator() % bytes.size());
        } else {
            // Header fields made huge or small.
            size_t position = 4 * (1 + (generator() % 5));
            // The position is 4, 8, 12, 16 or 20: any header field except the magic. The value is
            // 0xFFFFFFF0 to 0xFFFFFFFF for kind 2 and 0 to 63 for kind 3, stored big-endian below.
            UInt32 value = (kind == 2) ? 0xFFFFFFFF - (generator() % 16) : generator() % 64;
            for (UInt32 index = 0; index < 4; index++)
                bytes[position + index] = (UInt8) (value >> (24 - 8 * index));
        }
        CFileX file = sWriteAIFFTestFile(bytes, "au fuzz.au");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        // A refusal is a good outcome for a damaged file. Once a file is identified, though, the
        // registry must supply a reader for it.
        if (!CAUMediaFile::sIdentify(file, info, markup))
            continue;
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        ASSERT_NE(reader, nullptr);
        if (reader->prepareForRead() == kNoError) {
            // Whatever size the header claims, the reader may not give more audio than the file
            // has bytes.
            EXPECT_LE(sReadAllAudio(*reader).size(), bytes.size());
        }
    }
}
