/*
 * Writes short FLAC and Vorbis files, identifies and reads them back, and checks type, duration,
 * bit rate, comments and log lines. Most tests loop over kKinds, in which the file type selects
 * the container and the codec ID selects the sample format handed to the writer. The usual path is
 * PCM from SFixtures, sWrite, sIdentify, then sOpenReader and sReadAll. Opening a reader needs the
 * result of a successful identification, so that is checked first.
 */
#include "CCodecStreamMediaFile.h"

#include "CFLACAudioCodec.h"
#include "CFLACMediaFile.h"
#include "CMediaFileBytes.h"
#include "COggMediaFile.h"
#include "CVorbisAudioCodec.h"
#include "SCodecStreamFixtures.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using SFixtures = SCodecStreamFixtures;

// Container and codec are kept apart because an Ogg file can hold either codec: the file type
// picks the identifying function, the codec ID picks the PCM form and the metadata item.
struct SKind {
    const char* mName;
    UInt32 mFileTypeID;
    UInt32 mCodecID;
};

constexpr SKind kKinds[] = {
    {"native FLAC", 'FLAC', 'FLAC'},
    {"Ogg FLAC", 'OGG ', 'FLAC'},
    {"Ogg Vorbis", 'OGG ', 'Vorb'},
};

// A file of the kind holding the frames of a mono sine, 16-bit (FLAC) or float (Vorbis).
CFileX sWriteFile(const SKind& kind, UInt32 frames, const std::string& name)
{
    CFileX file = SFixtures::sTestFile(name);
    SFixtures::SWriteJob job{kind.mFileTypeID, kind.mCodecID};
    job.mChannels = 1;
    SBytes pcm = SFixtures::sSinePCM(frames, 1, 16, 44100.0);
    if (kind.mCodecID == 'Vorb')
        pcm = SFixtures::sFloatPCM(pcm);
    // A fatal assertion is only allowed in functions returning void, so a failed write is reported
    // here and the file is still returned.
    EXPECT_EQ(SFixtures::sWrite(job, file, pcm), kNoError) << kind.mName;
    return file;
}

} // namespace

TEST(CCodecStreamMediaFileTests, FilesShorterThanOneReadOrOfAnyLengthReadWhole)
{
    // Both codecs work in blocks, so lengths such as 1 or 16385 frames check that the filling of a
    // last block shows neither in the reported duration nor in the decoded data.
    for (const SKind& kind : kKinds)
        for (UInt32 frames : {1u, 100u, 1000u, 16385u, 40000u}) {
            CFileX file = sWriteFile(kind, frames, "tail");
            // The size serves only the failure message below.
            UInt64 size = SFixtures::sReadBytes(file).size();
            SFixtures::SIdentified identified = SFixtures::sIdentify(file);
            ASSERT_TRUE(identified.mIsIdentified) << kind.mName << " " << frames << " frames, " << size << " bytes";
            EXPECT_EQ(identified.mInfo->getFileTypeID(), kind.mFileTypeID);
            EXPECT_EQ(identified.getTrack().getCodecTypeID(), kind.mCodecID);
            EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), frames) << kind.mName;
            std::unique_ptr<CMediaFile> reader = SFixtures::sOpenReader(file, identified);
            ASSERT_NE(reader, nullptr);
            // The files are mono, so a frame is one sample: 4 bytes as float, 2 as 16-bit. 1000
            // frames must give 4000 or 2000 bytes.
            UInt32 frameSize = (kind.mCodecID == 'Vorb') ? 4 : 2;
            EXPECT_EQ(SFixtures::sReadAll(*reader).size(), frames * frameSize) << kind.mName << " " << frames;
            file.remove();
        }
}

TEST(CCodecStreamMediaFileTests, BytesInMemoryAreIdentifiedAsTheirFile)
{
    for (const SKind& kind : kKinds) {
        CFileX file = sWriteFile(kind, 5000, "in memory");
        SBytes bytes = SFixtures::sReadBytes(file);
        SFixtures::SIdentified fromFile = SFixtures::sIdentify(file);
        ASSERT_TRUE(fromFile.mIsIdentified) << kind.mName;
        CFileMediaInfo fromMemory(nullptr);
        CMediaFileMetadata markup;
        CByteSource source(bytes.data(), bytes.size());
        // The identifying functions are called directly on a CByteSource here, while sIdentify
        // starts from the file. Both ways have to fill in the same track values.
        bool isIdentified = (kind.mFileTypeID == 'FLAC') ? CFLACMediaFile::sIsFLACFile(source, fromMemory, markup)
                                                         : COggMediaFile::sIsOggFile(source, fromMemory, markup);
        ASSERT_TRUE(isIdentified) << kind.mName;
        EXPECT_EQ(fromMemory.getFileTypeID(), fromFile.mInfo->getFileTypeID()) << kind.mName;
        CAudioTrackMediaInfo& track = *fromMemory.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getCodecTypeID(), fromFile.getTrack().getCodecTypeID()) << kind.mName;
        EXPECT_EQ(track.getDuration().getSampleCount(), fromFile.getTrack().getDuration().getSampleCount());
        EXPECT_EQ(track.getSampleRate(false), fromFile.getTrack().getSampleRate(false)) << kind.mName;
        EXPECT_EQ(track.getChannelCount(), fromFile.getTrack().getChannelCount()) << kind.mName;
        EXPECT_EQ(track.getBitRate(), fromFile.getTrack().getBitRate()) << kind.mName;
        // Cut short, the bytes are refused as the file would be.
        CFileMediaInfo cut(nullptr);
        // Three bytes cannot even hold the four-byte signature that either format starts with.
        CByteSource head(bytes.data(), 3);
        EXPECT_FALSE((kind.mFileTypeID == 'FLAC') ? CFLACMediaFile::sIsFLACFile(head, cut, markup)
                                                  : COggMediaFile::sIsOggFile(head, cut, markup)) << kind.mName;
        file.remove();
    }
}

TEST(CCodecStreamMediaFileTests, TheBitRateIsTheSizeInBitsOverTheDuration)
{
    // 4410000 samples at 44100 Hz last 100 seconds, and 8000000 bits over 100 seconds make 80000.
    EXPECT_EQ(CCodecStreamMediaFile::sGetBitRate(1000000, 44100.0f, 4410000), 80000u);
    // One second of 1001 bytes gives 8008, so the result is not rounded to whole kilobits.
    EXPECT_EQ(CCodecStreamMediaFile::sGetBitRate(1001, 8000.0f, 8000), 8008u);

    // A written file without samples keeps the rate it had.
    CFileX file = SFixtures::sTestFile("no samples.ogg");
    // The lookup below dereferences the entry found for 'OGG ', so the registry is started first.
    sStartMediaFileRegistry();
    CFileMediaInfo written(nullptr);
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('Vorb');
    track.setBitRate(12345);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('OGG '), file, info));
    ASSERT_NE(writer, nullptr);
    UInt32 nameIndex = 0;
    ASSERT_EQ(writer->prepareForWrite(), kNoError);
    ASSERT_EQ(writer->completeWriting(nameIndex), kNoError);
    // With no samples there is no duration to divide by, so the rate set on the track has to
    // survive completeWriting.
    EXPECT_EQ(writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getBitRate(), 12345u);
    // Without samples not even the stream headers reach the file.
    EXPECT_EQ(SFixtures::sReadBytes(file).size(), 0u);
    file.remove();
}

TEST(CCodecStreamMediaFileTests, WrittenFilesGetTheirBitRateAndDuration)
{
    for (const SKind& kind : kKinds) {
        CFileX file = SFixtures::sTestFile("bit rate");
        // The channel count stays at the job's default, which has to match the two channels of the
        // PCM below. The stereo creation line in a later test shows the same default.
        SFixtures::SWriteJob job{kind.mFileTypeID, kind.mCodecID};
        SBytes pcm = SFixtures::sSinePCM(44100, 2, 16, 44100.0);
        CFileMediaInfo written(nullptr);
        ASSERT_EQ(SFixtures::sWrite(job, file, (kind.mCodecID == 'Vorb') ? SFixtures::sFloatPCM(pcm) : pcm, &written),
                  kNoError);
        CAudioTrackMediaInfo& track = *written.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getDuration().getSampleCount(), 44100u) << kind.mName;
        // 44100 frames at 44100 Hz last exactly one second, so the rate equals the file size in
        // bits, headers included.
        EXPECT_EQ(track.getBitRate(), (UInt32) (8 * SFixtures::sReadBytes(file).size())) << kind.mName;
        file.remove();
    }
}

TEST(CCodecStreamMediaFileTests, CreationLinesRightAlignTheRate)
{
    // The recorder is made before any file because the lines are logged while the files are being
    // written.
    SLogRecorder recorder;
    for (const SKind& kind : kKinds)
        sWriteFile(kind, 100, "creation").remove();
    // The spaces before the rate are part of the expected text, so a changed field width fails
    // here. The Vorbis line says 16 bits although its samples are handed over as float.
    const char* kLines[] = {"FLAC Media File - Creating (FLAC, 16 bits,      44100 Hz, 1 channels)",
                            "Ogg Media File - Creating (FLAC, 16 bits,      44100 Hz, 1 channels)",
                            "Ogg Media File - Creating (Vorbis, 16 bits,      44100 Hz, 1 channels)"};
    for (const char* line : kLines)
        EXPECT_NE(SFixtures::sLoggedLine(line), "") << line;

    recorder = SLogRecorder();
    CFileX file = SFixtures::sTestFile("stereo.ogg");
    SFixtures::SWriteJob job{'OGG ', 'Vorb'};
    ASSERT_EQ(SFixtures::sWrite(job, file, SFixtures::sFloatPCM(SFixtures::sSinePCM(100, 2, 16, 44100.0))), kNoError);
    EXPECT_NE(SFixtures::sLoggedLine("Ogg Media File - Creating (Vorbis, 16 bits,      44100 Hz, 2 channels)"), "");
    file.remove();
}

TEST(CCodecStreamMediaFileTests, CommentsAreWrittenOnlyWithTheMetadataOption)
{
    for (UInt32 options : {0u, 1u}) {
        CFileMediaInfo metadata(nullptr);
        // Both items are set so that one metadata object serves either codec.
        metadata.setString('FLTi', CString("Blue"));
        metadata.setString('VoTi', CString("Blue"));
        for (const SKind& kind : kKinds) {
            CFileX file = SFixtures::sTestFile("options");
            SFixtures::SWriteJob job{kind.mFileTypeID, kind.mCodecID};
            job.mMetadata = &metadata;
            job.mWriteOptions = options;
            SBytes pcm = SFixtures::sSinePCM(1000, 2, 16, 44100.0);
            ASSERT_EQ(SFixtures::sWrite(job, file, (kind.mCodecID == 'Vorb') ? SFixtures::sFloatPCM(pcm) : pcm),
                      kNoError);
            SFixtures::SIdentified identified = SFixtures::sIdentify(file);
            // The codec decides the item, not the container: FLAC inside Ogg is looked up under
            // 'FLTi' just like native FLAC.
            UInt32 itemID = (kind.mCodecID == 'Vorb') ? 'VoTi' : 'FLTi';
            EXPECT_EQ(identified.mInfo->getString(itemID), CString((options != 0) ? "Blue" : "")) << kind.mName;
            file.remove();
        }
    }
}

TEST(CCodecStreamMediaFileTests, WhatIsNeitherIsNotIdentified)
{
    CFileX garbage = SFixtures::sTestFile("garbage.ogg");
    // The file starts with a correct page signature, but the 4996 bytes after it form no valid
    // page. The signature and the file extension alone must not be enough.
    SBytes bytes = {'O', 'g', 'g', 'S'};
    bytes.resize(5000, 0x5A);
    SFixtures::sWriteBytes(garbage, bytes);
    EXPECT_FALSE(SFixtures::sIdentify(garbage).mIsIdentified);
    garbage.remove();

    // Skipping ends the test at this point, so the garbage check above runs even where ffmpeg is
    // not installed.
    if (!SFixtures::sHasProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    CFileX wave = SFixtures::sTestFile("opus source.wav");
    SFixtures::sWriteWAVE(wave, SFixtures::sSinePCM(48000, 2, 16, 48000.0), 2, 16, 48000);
    CFileX opus = SFixtures::sTestFile("opus.ogg");
    std::string output;
    ASSERT_EQ(SFixtures::sRunWitness({"ffmpeg", "-v", "error", "-y", "-i", SFixtures::sPathOf(wave), "-c:a", "libopus",
                                      "-f", "ogg", SFixtures::sPathOf(opus)},
                                     output),
              0)
            << output;
    SFixtures::SIdentified identified = SFixtures::sIdentify(opus);
    // Opus in Ogg has valid pages but a codec that is neither FLAC nor Vorbis. Identification as
    // some other type is accepted; only 'OGG ' is ruled out.
    EXPECT_FALSE(identified.mIsIdentified && (identified.mInfo->getFileTypeID() == 'OGG '));
    wave.remove();
    opus.remove();
}

// Cuts, flipped bytes, huge comment lengths and broken checksums: identifying and decoding end without harm.
TEST(CCodecStreamMediaFileTests, MutatedFilesAreReadWithoutHarm)
{
    // The fixed seed makes each run produce the same mutations, so a failure can be repeated.
    // Adding or reordering calls to random() changes all the files that follow.
    std::mt19937 random(20261217);
    for (const SKind& kind : kKinds) {
        CFileX source = sWriteFile(kind, 8000, "fuzz source");
        const SBytes original = SFixtures::sReadBytes(source);
        source.remove();
        CFileX file = SFixtures::sTestFile("fuzz");
        for (UInt32 round = 0; round < 60; round++) {
            SBytes bytes = original;
            // The four kinds of damage take turns, 15 rounds each for every entry of kKinds.
            switch (round % 4) {
                case 0:
                    // The remainder is below the old size, so the file always gets shorter and may
                    // become empty.
                    bytes.resize(random() % bytes.size());
                    break;
                case 1:
                    // The limit is drawn again on each pass, giving at least one and at most eight
                    // changes. The XOR value runs from 1 to 255 and never 0, so each pass really
                    // alters a byte.
                    for (UInt32 flip = 0; flip < 1 + (random() % 8); flip++)
                        bytes[random() % bytes.size()] ^= (UInt8) (1 + (random() % 255));
                    break;
                case 2: {
                    // A length field of the comments (or anything near them) made huge.
                    size_t at = 40 + (random() % std::min<size_t>(200, bytes.size() - 44));
                    for (size_t index = 0; index < 4; index++)
                        bytes[at + index] = 0xFF;
                    break;
                }
                default:
                    // Past the headers: the frames' and pages' checksums break.
                    bytes[bytes.size() / 2 + (random() % (bytes.size() / 2))] ^= 0x10;
                    break;
            }
            SFixtures::sWriteBytes(file, bytes);
            SFixtures::SIdentified identified = SFixtures::sIdentify(file);
            // Refusing a damaged file is a valid outcome, and so is a missing reader below. What
            // is decoded is not compared, because a mutated file has no right content; the calls
            // only have to return.
            if (!identified.mIsIdentified)
                continue;
            std::unique_ptr<CMediaFile> reader = SFixtures::sOpenReader(file, identified);
            if (reader != nullptr)
                SFixtures::sReadAll(*reader);
        }
        file.remove();
    }
}
