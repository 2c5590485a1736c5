/*
 * Round-trips sine PCM through the FLAC writer and reader, both as native FLAC and inside Ogg, and
 * compares the files with what external command-line programs make of them. One test goes from
 * generated samples to a write job, then to identification, a full read, a seek and the external
 * programs. Another goes the opposite way, from a WAVE file encoded by flac to the reader. The
 * remaining two check that native identification leaves Ogg to its own type and that settings
 * blobs yield the right file extension. Missing programs shorten the first test and skip the
 * second, so a pass on a bare machine proves less.
 */
#include "CFLACMediaFile.h"

#include "CFLACAudioCodec.h"
#include "CFLACMediaFileSettings.h"
#include "COggMediaFileSettings.h"
#include "SCodecStreamFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using SFixtures = SCodecStreamFixtures;

struct SCase {
    SInt32 mLevel;
    UInt8 mBits;
    UInt16 mChannels;
    Float32 mSampleRate;
    bool mIsOgg;
};

// Goes into the failure trace of each case. The cast matters: a UInt8 streamed as it is would
// print as a character, not as a number.
std::string sDescribe(const SCase& entry)
{
    std::ostringstream text;
    text << (entry.mIsOgg ? "Ogg FLAC" : "FLAC") << " level " << entry.mLevel << ", " << (int) entry.mBits
         << " bits, " << entry.mChannels << " channels, " << entry.mSampleRate << " Hz";
    return text.str();
}

// A final newline adds no empty entry, so text of four terminated lines gives exactly four
// strings.
std::vector<std::string> sLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// What mediainfo says of the first audio stream: rate, channels, depth and milliseconds, separated by "|".
std::string sMediaInfo(const CFileX& file)
{
    std::string output;
    SFixtures::sRunWitness({"mediainfo", "--Inform=Audio;%SamplingRate%|%Channels%|%BitDepth%|%Duration%",
                            SFixtures::sPathOf(file)},
                           output);
    // Without a newline, find gives npos and substr keeps the whole output.
    return output.substr(0, output.find('\n'));
}

// The depth comes as text because it is compared as part of the prefix. Duration is compared
// within 1 ms, as mediainfo reports rounded milliseconds: 50000 frames at 44100 Hz are 1133.79 ms.
void sExpectMediaInfo(const CFileX& file, UInt32 rate, UInt32 channels, const std::string& bits, UInt64 frames)
{
    std::string described = sMediaInfo(file);
    std::string prefix = std::to_string(rate) + "|" + std::to_string(channels) + "|" + bits + "|";
    // Leaves this helper early on a mismatch, so that std::stod does not throw on output with no
    // number after the prefix. The calling test goes on.
    ASSERT_EQ(described.substr(0, prefix.size()), prefix) << described;
    Float64 milliseconds = std::stod(described.substr(prefix.size()));
    EXPECT_NEAR(milliseconds, frames * 1000.0 / rate, 1.0) << described;
}

// Converts 8-bit samples between signed and unsigned by adding 128 modulo 256: 0x00 becomes 0x80
// and 0xFF becomes 0x7F. It works on its own copy, so the caller's samples stay as they were.
SBytes sFlipSignBits(SBytes pcm)
{
    for (UInt8& byte : pcm)
        byte ^= 0x80;
    return pcm;
}

} // namespace

// Each case must first survive this library's own reader, which needs no external program; only
// then do the programs judge the file, so that a mistake shared by writer and reader still shows.
TEST(CFLACMediaFileTests, WrittenFilesGiveBackEverySampleAndPassTheWitnesses)
{
    const SCase kCases[] = {
        {0, 16, 2, 44100.0f, false}, {5, 8, 1, 44100.0f, false},  {8, 24, 2, 96000.0f, false},
        {5, 16, 6, 44100.0f, false}, {5, 24, 2, 44100.0f, true},  {8, 16, 1, 96000.0f, true},
        {0, 8, 2, 96000.0f, true},
    };
    bool hasWitnesses = SFixtures::sHasProgram("flac") && SFixtures::sHasProgram("metaflac") &&
                        SFixtures::sHasProgram("ffprobe") && SFixtures::sHasProgram("mediainfo");
    // Shared by all cases and passed to each job by address, so it has to outlive the loop. The
    // three values come back as TITLE, ARTIST and ALBUM in the tag export below.
    CFileMediaInfo metadata(nullptr);
    metadata.setString('FLTi', CString("Blue in Green"));
    metadata.setString('FLAr', CString("Ensemble"));
    metadata.setString('FLAl', CString("Kind"));
    for (const SCase& entry : kCases) {
        SCOPED_TRACE(sDescribe(entry));
        const UInt32 kFrames = 50000;
        SBytes pcm = SFixtures::sSinePCM(kFrames, entry.mChannels, entry.mBits, entry.mSampleRate);
        CFLACAudioCodecEncodingSettings settings;
        settings.applyCompressionLevel(entry.mLevel);
        settings.mCompressionLevel = entry.mLevel;
        CFileX file = SFixtures::sTestFile(entry.mIsOgg ? "round trip.oga" : "round trip.flac");
        SFixtures::SWriteJob job(entry.mIsOgg ? 'OGG ' : 'FLAC', 'FLAC');
        job.mBits = entry.mBits;
        job.mChannels = entry.mChannels;
        job.mSampleRate = entry.mSampleRate;
        job.mCodecSettings = sMakeFLACAudioCodecSettingsData(settings);
        job.mMetadata = &metadata;
        job.mWriteOptions = CMediaFile::kWriteOptionMetadata;
        ASSERT_EQ(SFixtures::sWrite(job, file, pcm), kNoError);

        SFixtures::SIdentified identified = SFixtures::sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(identified.mInfo->getFileTypeID(), entry.mIsOgg ? (UInt32) 'OGG ' : (UInt32) 'FLAC');
        CAudioTrackMediaInfo& track = identified.getTrack();
        EXPECT_EQ(track.getBitDepth(), entry.mBits);
        EXPECT_EQ(track.getChannelCount(), entry.mChannels);
        EXPECT_FLOAT_EQ(track.getSampleRate(false), entry.mSampleRate);
        // The count is in frames, not in single channel samples: six channels still give 50000.
        EXPECT_EQ(track.getDuration().getSampleCount(), kFrames);
        EXPECT_EQ(identified.mInfo->getString('FLTi'), CString("Blue in Green"));
        std::unique_ptr<CMediaFile> reader = SFixtures::sOpenReader(file, identified);
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(SFixtures::sReadAll(*reader) == pcm);

        // A read from a frame gives what a straight read gives from there.
        UInt32 frameSize = entry.mChannels * entry.mBits / 8;
        // A second reader, since the first one has already been read to its end.
        std::unique_ptr<CMediaFile> seeking = SFixtures::sOpenReader(file, identified);
        // 31234 is a multiple of neither 1152 nor 4096, common FLAC block sizes. With such blocks
        // the target lies inside a block, and the reader has to drop the frames before it.
        SMPUReadRequest request{SMPUReadRequest::kModeSeek,
                                CTimeInfo(CTimeInfo::kFormatSamples, 31234, entry.mSampleRate)};
        EXPECT_TRUE(SFixtures::sReadAll(*seeking, request) == SBytes(pcm.begin() + 31234 * frameSize, pcm.end()));

        if (!hasWitnesses)
            continue;
        std::string output;
        std::vector<std::string> test = {"flac", "-t", "-s"};
        // Decodes to headerless little-endian samples on standard output, which can be compared
        // byte for byte. For 8 bits flac is asked for unsigned samples, while the generated ones
        // are signed, hence the flipped signs in the expected data.
        std::vector<std::string> decode = {"flac", "-d", "-c", "-s", "--force-raw-format", "--endian=little",
                                           (entry.mBits == 8) ? "--sign=unsigned" : "--sign=signed"};
        if (entry.mIsOgg) {
            test.push_back("--ogg");
            decode.push_back("--ogg");
        }
        test.push_back(SFixtures::sPathOf(file));
        decode.push_back(SFixtures::sPathOf(file));
        EXPECT_EQ(SFixtures::sRunWitness(test, output), 0) << output;
        std::string raw;
        EXPECT_EQ(sRunProgram(decode, &raw), 0);
        SBytes expected = (entry.mBits == 8) ? sFlipSignBits(pcm) : pcm;
        EXPECT_TRUE(SBytes(raw.begin(), raw.end()) == expected);
        // The next check wants empty output, so nothing from the flac run may remain. With "-v
        // error" ffprobe prints errors alone, and silence together with exit code 0 means it
        // accepted the file.
        output.clear();
        EXPECT_EQ(SFixtures::sRunWitness({"ffprobe", "-v", "error", SFixtures::sPathOf(file)}, output), 0);
        EXPECT_EQ(output, "");
        sExpectMediaInfo(file, (UInt32) entry.mSampleRate, entry.mChannels, std::to_string(entry.mBits), kFrames);
        // metaflac handles native FLAC but not Ogg FLAC, so the exported tags are checked for
        // native files alone.
        if (!entry.mIsOgg) {
            std::string tags;
            EXPECT_EQ(sRunProgram({"metaflac", "--export-tags-to=-", SFixtures::sPathOf(file)}, &tags), 0);
            std::vector<std::string> lines = sLines(tags);
            // Stops here on any other count, since the lines are then read by index. The order is
            // part of the check and differs from the order in which the values were set. ENCODER
            // is compared by its name, leaving its value free.
            ASSERT_EQ(lines.size(), 4u) << tags;
            EXPECT_EQ(lines[0], "ALBUM=Kind");
            EXPECT_EQ(lines[1], "ARTIST=Ensemble");
            EXPECT_EQ(lines[2], "TITLE=Blue in Green");
            EXPECT_EQ(lines[3].substr(0, 8), "ENCODER=");
        }
        file.remove();
    }
}

// Covers files this library did not write: flac encodes a known WAVE file, and the reader must
// return the same samples, format and tags.
TEST(CFLACMediaFileTests, FilesOfTheWitnessReadAsTheirSource)
{
    if (!SFixtures::sHasProgram("flac") || !SFixtures::sHasProgram("python3"))
        GTEST_SKIP() << "flac is missing";
    CFileX picture = SFixtures::sTestFile("cover.png");
    // Python builds the cover, a PNG of one red RGB pixel. Each chunk is its length, its kind and
    // data, and a CRC over kind and data; the pixel row is a zero filter byte followed by ff 00
    // 00.
    ASSERT_EQ(sRunPython("import sys, zlib, struct\n"
                         "def chunk(kind, data):\n"
                         "    body = kind + data\n"
                         "    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))\n"
                         "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))"
                         " + chunk(b'IDAT', zlib.compress(b'\\x00\\xff\\x00\\x00')) + chunk(b'IEND', b'')\n"
                         "open(sys.argv[1], 'wb').write(png)\n",
                         {SFixtures::sPathOf(picture)}),
              0);
    struct SToolCase {
        const char* mLevel;
        UInt8 mBits;
        bool mIsOgg;
        bool mHasPicture;
    };
    const SToolCase kCases[] = {
        {"-0", 16, false, false}, {"-5", 16, false, true}, {"-8", 24, false, false},
        {"-5", 24, false, false}, {"-5", 16, true, false},
    };
    for (const SToolCase& entry : kCases) {
        SCOPED_TRACE(std::string(entry.mLevel) + " " + std::to_string(entry.mBits) + (entry.mIsOgg ? " ogg" : ""));
        // One frame more than a second, and no multiple of usual block sizes: 44101 = 10 * 4096 +
        // 3141. The last block is therefore a short one, whose end the reader must get right.
        const UInt32 kFrames = 44101;
        SBytes pcm = SFixtures::sSinePCM(kFrames, 2, entry.mBits, 44100.0);
        CFileX wave = SFixtures::sTestFile("witness source.wav");
        SFixtures::sWriteWAVE(wave, pcm, 2, entry.mBits, 44100);
        CFileX file = SFixtures::sTestFile(entry.mIsOgg ? "witness.ogg" : "witness.flac");
        // MOOD is not looked up afterwards; it is there as a further tag beside the two that are.
        // "-f" lets flac overwrite a file left by an earlier run.
        std::vector<std::string> arguments = {"flac", "-s", "-f", entry.mLevel, "-T", "TITLE=Witnessed", "-T",
                                              "ARTIST=Tool", "-T", "MOOD=calm"};
        if (entry.mIsOgg)
            arguments.push_back("--ogg");
        // Puts a picture among the metadata ahead of the audio. The picture itself is not
        // compared, but tags and samples must still be found past it.
        if (entry.mHasPicture)
            arguments.push_back("--picture=" + SFixtures::sPathOf(picture));
        arguments.insert(arguments.end(), {"-o", SFixtures::sPathOf(file), SFixtures::sPathOf(wave)});
        std::string output;
        ASSERT_EQ(SFixtures::sRunWitness(arguments, output), 0) << output;

        SFixtures::SIdentified identified = SFixtures::sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(identified.mInfo->getFileTypeID(), entry.mIsOgg ? (UInt32) 'OGG ' : (UInt32) 'FLAC');
        // The codec is 'FLAC' in both containers; the file type above is what tells Ogg from
        // native.
        EXPECT_EQ(identified.getTrack().getCodecTypeID(), (UInt32) 'FLAC');
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), kFrames);
        EXPECT_EQ(identified.getTrack().getBitDepth(), entry.mBits);
        EXPECT_EQ(identified.getTrack().getChannelCount(), 2);
        EXPECT_FLOAT_EQ(identified.getTrack().getSampleRate(false), 44100.0f);
        EXPECT_EQ(identified.mInfo->getString('FLTi'), CString("Witnessed"));
        EXPECT_EQ(identified.mInfo->getString('FLAr'), CString("Tool"));
        EXPECT_TRUE(SFixtures::sReadFile(file) == pcm);
        wave.remove();
        file.remove();
    }
    // Removed after the loop, because the cases share it.
    picture.remove();
}

// Both kinds of file hold the same codec, so the native check has to go by the container. It must
// refuse this file, and general identification must then report Ogg.
TEST(CFLACMediaFileTests, NativeIdentificationNeverTakesOggFLAC)
{
    CFileX file = SFixtures::sTestFile("ogg flac.ogg");
    SFixtures::SWriteJob job('OGG ', 'FLAC');
    ASSERT_EQ(SFixtures::sWrite(job, file, SFixtures::sSinePCM(5000, 2, 16, 44100.0)), kNoError);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    EXPECT_FALSE(CFLACMediaFile::sIsFLACFile(file, info, markup));
    SFixtures::SIdentified identified = SFixtures::sIdentify(file);
    ASSERT_TRUE(identified.mIsIdentified);
    EXPECT_EQ(identified.mInfo->getFileTypeID(), (UInt32) 'OGG ');
    file.remove();
}

TEST(CFLACMediaFileTests, SettingsNameTheExtension)
{
    EXPECT_EQ(CFLACMediaFileSettings(CData()).getExtension(), CString("flac"));
    EXPECT_EQ(COggMediaFileSettings(CData()).getExtension(), CString("ogg"));
    CFLACMediaFileSettings settings{CData()};
    settings.mExtensionChoice = 1;
    settings.mCustomExtension = CString("fla");
    CData data = settings.getData();
    // Layout 2: the layout number, the extension choice, the text length 3 in four bytes with the
    // low byte first, then one byte per character.
    const UInt8 kExpected[] = {2, 1, 3, 0, 0, 0, 'f', 'l', 'a'};
    ASSERT_EQ(data.getSize(), sizeof(kExpected));
    EXPECT_EQ(std::memcmp(data.getBytePtr(), kExpected, sizeof(kExpected)), 0);
    EXPECT_EQ(CFLACMediaFileSettings(data).getExtension(), CString("fla"));

    // Layout 1: UTF-16 units in a blob of at least 514 bytes.
    SBytes layout1(514, 0);
    layout1[0] = 1;
    layout1[1] = 2;
    layout1[2] = 3;
    layout1[4] = 'o';
    layout1[6] = 'g';
    layout1[8] = 'a';
    EXPECT_EQ(COggMediaFileSettings(CData(layout1.data(), 514)).getExtension(), CString("oga"));
    EXPECT_EQ(COggMediaFileSettings(CData(layout1.data(), 513)).getExtension(), CString("ogg"));
    // Claims nine characters but holds one, 7 bytes where 15 are needed. The reader must fall back
    // to the default instead of reading past the end.
    const UInt8 kTooLong[] = {2, 1, 9, 0, 0, 0, 'x'};
    EXPECT_EQ(CFLACMediaFileSettings(CData(kTooLong, sizeof(kTooLong))).getExtension(), CString("flac"));

    // The lookup below dereferences its result, so the registry has to be filled before it. Empty
    // settings must then offer the default extension alone.
    sStartMediaFileRegistry();
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(
            *CMediaFileRegistry::getWriteFileInfoForID('FLAC'), CData());
    ASSERT_EQ(extensions.getCount(), 1u);
    EXPECT_EQ(*extensions.getItemAt(0), CString("flac"));
}
