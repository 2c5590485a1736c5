/*
 * Checks Ogg reading and writing against outside command-line programs. Sine signals are encoded
 * by the project's writer and by oggenc, both results are decoded by the project's reader, and the
 * samples are compared for length, alignment and noise. Chained streams built from several links
 * show where reading has to stop. Tests that run oggenc are skipped without it, and the checks by
 * the other programs run when all four of them are present.
 */
#include "COggMediaFile.h"

#include "CAudioCodecEncodingSettings.h"
#include "CMacOSApplication.h"
#include "CVorbisAudioCodec.h"
#include "SCodecStreamFixtures.h"
#include "SOggChainFixtures.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using SFixtures = SCodecStreamFixtures;
using SLink = SOggChainFixtures::SLink;

// Two seconds at 44100 Hz. sBestLag relies on both constants, so its inputs need kFrames
// interleaved stereo frames.
constexpr UInt32 kFrames = 88200;
constexpr UInt32 kChannels = 2;

std::vector<Float32> sFloats(const SBytes& bytes)
{
    // The division drops bytes past the last full group of four, and memcpy avoids reading floats
    // through a byte pointer.
    std::vector<Float32> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

// Decibels of the input over the difference of the decoded from it.
Float64 sSignalToNoise(const std::vector<Float32>& input, const std::vector<Float32>& decoded)
{
    Float64 signal = 0.0;
    Float64 noise = 0.0;
    // Sums over the interleaved samples of both channels, up to the shorter input. An error of a
    // tenth of the input gives a ratio of 100 and so 20 dB.
    for (size_t index = 0; index < std::min(input.size(), decoded.size()); index++) {
        signal += (Float64) input[index] * input[index];
        noise += ((Float64) decoded[index] - input[index]) * ((Float64) decoded[index] - input[index]);
    }
    return 10.0 * std::log10(signal / noise);
}

// The lag of channel 0 where the decoded best matches the input, within 64 frames either way.
SInt32 sBestLag(const std::vector<Float32>& input, const std::vector<Float32>& decoded)
{
    SInt32 bestLag = 0;
    // Lower than a sum of these samples can be, so the first lag tried replaces it. On a tie the
    // earlier lag stays.
    Float64 best = -1e300;
    for (SInt32 lag = -64; lag <= 64; lag++) {
        Float64 sum = 0.0;
        // Leaving out 1000 frames at both ends keeps frame + lag between 936 and 87263, inside the
        // 88200 frames. A positive lag means that the decoded signal comes late.
        for (SInt64 frame = 1000; frame < (SInt64) kFrames - 1000; frame++)
            sum += (Float64) input[(size_t) frame * kChannels] * decoded[(size_t) (frame + lag) * kChannels];
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

std::string sLowercased(std::string text)
{
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& character : text)
        character = (char) std::tolower((unsigned char) character);
    return text;
}

// One encoder mode for both sides: mIsQuality selects it in the project's settings, and
// mOggencSettings are the arguments that ask oggenc for the same.
struct SVorbisCase {
    const char* mName;
    bool mIsQuality;
    std::vector<std::string> mOggencSettings;
};

} // namespace

// Two oggenc outputs one after the other are a legal chained stream. Links of the first link's layout are read
// in order with every frame the track's information counts; a link of another layout cannot be delivered in
// the track's fixed form and stops the reading with an error after the frames before it.
TEST(COggMediaFileTests, ChainedVorbisFilesReadEveryLinkOfTheTracksLayout)
{
    if (!SFixtures::sHasProgram("oggenc"))
        GTEST_SKIP() << "oggenc is missing";
    struct SCase {
        const char* mName;
        std::vector<SLink> mLinks;
        // How many links from the first are read before the reading stops.
        size_t mReadLinks;
    };
    // Channel count and sample rate make up the layout. The last case returns to the first layout
    // in its third link, yet one link is read, because reading does not resume after a link it
    // cannot deliver.
    const SCase kCases[] = {
        {"same layout", {{2, 44100, 22050}, {2, 44100, 22050}}, 2},
        {"three links", {{1, 32000, 10000}, {1, 32000, 20001}, {1, 32000, 333}}, 3},
        {"stereo then mono", {{2, 44100, 22050}, {1, 44100, 22050}}, 1},
        {"mono then stereo", {{1, 44100, 22050}, {2, 44100, 22050}}, 1},
        {"another rate", {{2, 44100, 22050}, {2, 22050, 11025}}, 1},
        {"back to the layout", {{2, 44100, 22050}, {1, 44100, 5000}, {2, 44100, 22050}}, 1},
    };
    for (const SCase& entry : kCases) {
        SCOPED_TRACE(entry.mName);
        CFileX file = SFixtures::sTestFile("chained.ogg");
        std::vector<UInt64> linkFrames = SOggChainFixtures::sWriteChain(file, entry.mLinks);
        UInt64 allFrames = 0;
        UInt64 readFrames = 0;
        // The duration counts the unreadable links too, while the bytes expected from the reader
        // stop at mReadLinks. Two links of 22050 frames with one readable give 44100 against
        // 22050.
        for (size_t index = 0; index < linkFrames.size(); index++) {
            allFrames += linkFrames[index];
            readFrames += (index < entry.mReadLinks) ? linkFrames[index] : 0;
        }
        SFixtures::SIdentified identified = SFixtures::sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(identified.getTrack().getChannelCount(), entry.mLinks[0].mChannels);
        EXPECT_EQ(identified.getTrack().getSampleRate(false), (Float32) entry.mLinks[0].mSampleRate);
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), allFrames);
        // A reader is opened anew for each output form, so each starts at the first frame. Mono
        // links of 10000, 20001 and 333 frames make 30334 frames, which is 121336 bytes in form 0
        // and 60668 in form 2.
        for (UInt32 form = 0; form < 4; form++) {
            const UInt32 kSampleBytes[] = {4, 1, 2, 2};
            std::unique_ptr<CMediaFile> reader = SFixtures::sOpenReader(file, identified, form);
            ASSERT_NE(reader, nullptr);
            SError lastError = kNoError;
            SBytes bytes = SFixtures::sReadAll(*reader, SMPUReadRequest::getDefault(), &lastError);
            EXPECT_EQ(bytes.size(), readFrames * entry.mLinks[0].mChannels * kSampleBytes[form]) << form;
            EXPECT_EQ(lastError, (entry.mReadLinks == linkFrames.size()) ? kEndOfDataError :
                                                                            kMediaFileCouldNotReadAudioTrackError)
                    << form;
        }
        file.remove();
    }
}

TEST(COggMediaFileTests, VorbisFilesKeepTheFramesAlignedAndMatchTheWitness)
{
    if (!SFixtures::sHasProgram("oggenc"))
        GTEST_SKIP() << "oggenc is missing";
    CMacOSApplication application;
    // A missing program here leaves out the block of checks below instead of skipping the whole
    // test, as a missing oggenc does.
    bool hasWitnesses = SFixtures::sHasProgram("ogginfo") && SFixtures::sHasProgram("vorbiscomment") &&
                        SFixtures::sHasProgram("ffprobe") && SFixtures::sHasProgram("mediainfo");
    // One 16-bit signal feeds both encoders, as floats to the project's writer and as a WAVE file
    // to oggenc, which makes the two noise figures comparable.
    SBytes pcm = SFixtures::sSinePCM(kFrames, kChannels, 16, 44100.0);
    SBytes floats = SFixtures::sFloatPCM(pcm);
    CFileX wave = SFixtures::sTestFile("vorbis source.wav");
    SFixtures::sWriteWAVE(wave, pcm, kChannels, 16, 44100);
    CFileMediaInfo metadata(nullptr);
    metadata.setString('VoTi', CString("Title"));
    metadata.setString('VoAr', CString("Artist"));
    const SVorbisCase kCases[] = {
        {"q5", true, {"-q", "5"}},
        {"managed 128", false, {"--managed", "-b", "128"}},
    };
    for (const SVorbisCase& entry : kCases) {
        SCOPED_TRACE(entry.mName);
        SVorbisAudioCodecSettings settings;
        // Quality 0.5 is set against oggenc's -q 5, and 128000 against -b 128. Both are filled in
        // for both cases; this flag tells which one counts.
        settings.mEncodeBasedOnQuality = entry.mIsQuality;
        settings.mQuality = 0.5f;
        settings.mAverageBitrate = 128000;
        CFileX file = SFixtures::sTestFile("ours.ogg");
        SFixtures::SWriteJob job('OGG ', 'Vorb');
        job.mCodecSettings = CVorbisAudioCodec::sMakeSettingsData(settings);
        job.mMetadata = &metadata;
        job.mWriteOptions = CMediaFile::kWriteOptionMetadata;
        ASSERT_EQ(SFixtures::sWrite(job, file, floats), kNoError);

        SFixtures::SIdentified identified = SFixtures::sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(identified.getTrack().getCodecTypeID(), (UInt32) 'Vorb');
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), kFrames);
        EXPECT_EQ(identified.mInfo->getString('VoTi'), CString("Title"));
        std::vector<Float32> ours = sFloats(SFixtures::sReadFile(file));
        // Has to end the test on a wrong size, because sBestLag indexes the samples without
        // checking.
        ASSERT_EQ(ours.size(), kFrames * kChannels);
        std::vector<Float32> input = sFloats(floats);
        // Another lag would mean that encoder delay was left in at the start or that too much was
        // cut there.
        EXPECT_EQ(sBestLag(input, ours), 0);

        CFileX theirs = SFixtures::sTestFile("theirs.ogg");
        std::vector<std::string> arguments = {"oggenc", "-Q"};
        arguments.insert(arguments.end(), entry.mOggencSettings.begin(), entry.mOggencSettings.end());
        arguments.insert(arguments.end(), {"-o", SFixtures::sPathOf(theirs), SFixtures::sPathOf(wave)});
        std::string output;
        ASSERT_EQ(SFixtures::sRunWitness(arguments, output), 0) << output;
        // Decoded by the same reader as the project's file, so a difference in noise comes from
        // the encoders.
        std::vector<Float32> reference = sFloats(SFixtures::sReadFile(theirs));
        ASSERT_EQ(reference.size(), kFrames * kChannels);
        // The margin of 1 dB runs both ways, so a much better figure fails as well as a worse one.
        EXPECT_NEAR(sSignalToNoise(input, ours), sSignalToNoise(input, reference), 1.0);
        theirs.remove();

        if (hasWitnesses) {
            output.clear();
            EXPECT_EQ(SFixtures::sRunWitness({"ogginfo", SFixtures::sPathOf(file)}, output), 0);
            // The output is lowercased before the search so that "Warning" and "ERROR" are caught
            // too.
            EXPECT_EQ(sLowercased(output).find("warning"), std::string::npos) << output;
            EXPECT_EQ(sLowercased(output).find("error"), std::string::npos) << output;
            std::string comments;
            EXPECT_EQ(sRunProgram({"vorbiscomment", "-l", SFixtures::sPathOf(file)}, &comments), 0);
            // The encoder comment has to come ahead of the title and artist set through the
            // metadata.
            EXPECT_EQ(comments.substr(0, 8), "ENCODER=") << comments;
            EXPECT_NE(comments.find("TITLE=Title"), std::string::npos);
            // Cleared so that the text of ogginfo cannot spoil the check for empty output. With
            // "-v error" ffprobe reports errors alone, so an empty string means it found none.
            output.clear();
            EXPECT_EQ(SFixtures::sRunWitness({"ffprobe", "-v", "error", SFixtures::sPathOf(file)}, output), 0);
            EXPECT_EQ(output, "");
            output.clear();
            SFixtures::sRunWitness({"mediainfo", "--Inform=Audio;%SamplingRate%|%Channels%|%Duration%",
                                    SFixtures::sPathOf(file)},
                                   output);
            std::string prefix = "44100|2|";
            // ASSERT, since the substr and stod that follow need the prefix to be there. The
            // duration is in milliseconds: 88200 frames at 44100 Hz are 2000.
            ASSERT_EQ(output.substr(0, prefix.size()), prefix) << output;
            EXPECT_NEAR(std::stod(output.substr(prefix.size())), kFrames * 1000.0 / 44100.0, 1.0) << output;
        }
        file.remove();
    }
    wave.remove();
}

TEST(COggMediaFileTests, FilesOfTheWitnessReadWithTheirFramesAndComments)
{
    if (!SFixtures::sHasProgram("oggenc"))
        GTEST_SKIP() << "oggenc is missing";
    // An odd number of frames cannot fill whole Vorbis blocks, whose sizes are powers of two, so
    // an exact count shows that the padding at the end is cut off.
    const UInt32 kToolFrames = 44101;
    CFileX wave = SFixtures::sTestFile("oggenc source.wav");
    SFixtures::sWriteWAVE(wave, SFixtures::sSinePCM(kToolFrames, 1, 16, 32000.0), 1, 16, 32000);
    const std::vector<std::string> kSettings[] = {{"-q", "3"}, {"-q", "5"}, {"-b", "128"}};
    for (const std::vector<std::string>& settings : kSettings) {
        SCOPED_TRACE(settings[0] + " " + settings[1]);
        CFileX file = SFixtures::sTestFile("oggenc.ogg");
        // FOO has an equals sign inside its value, which must not disturb the comments beside it.
        std::vector<std::string> arguments = {"oggenc", "-Q", "-c", "TITLE=Tool made", "-c", "ARTIST=Them",
                                              "-c", "FOO=x=y"};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        arguments.insert(arguments.end(), {"-o", SFixtures::sPathOf(file), SFixtures::sPathOf(wave)});
        std::string output;
        ASSERT_EQ(SFixtures::sRunWitness(arguments, output), 0) << output;
        SFixtures::SIdentified identified = SFixtures::sIdentify(file);
        ASSERT_TRUE(identified.mIsIdentified);
        EXPECT_EQ(identified.mInfo->getFileTypeID(), (UInt32) 'OGG ');
        EXPECT_EQ(identified.getTrack().getDuration().getSampleCount(), kToolFrames);
        EXPECT_FLOAT_EQ(identified.getTrack().getSampleRate(false), 32000.0f);
        EXPECT_EQ(identified.getTrack().getChannelCount(), 1);
        EXPECT_EQ(identified.getTrack().getBitDepth(), 32);
        EXPECT_EQ(identified.mInfo->getString('VoTi'), CString("Tool made"));
        EXPECT_EQ(identified.mInfo->getString('VoAr'), CString("Them"));
        // Form 3 has 2 bytes per sample, so 44101 mono frames give 88202 bytes.
        EXPECT_EQ(SFixtures::sReadFile(file, 3).size(), kToolFrames * 2);
        file.remove();
    }
    wave.remove();
}

TEST(COggMediaFileTests, TheWriterOffersVorbisFirstThenFLAC)
{
    // The registry has to be started before the lookups, and the next line dereferences what it
    // finds.
    sStartMediaFileRegistry();
    const CMediaFileWriteInfo& writeInfo = *CMediaFileRegistry::getWriteFileInfoForID('OGG ');
    // Vorbis is checked as the default, FLAC as one that is offered.
    EXPECT_EQ(CMediaFileRegistry::getDefaultAudioCodecEncodingSettings(writeInfo)->mCodecID, (UInt32) 'Vorb');
    EXPECT_NE(CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(writeInfo, 'FLAC'), nullptr);
    TPtrArray<CString*> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, CData());
    EXPECT_EQ(*extensions.getItemAt(0), CString("ogg"));
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('OGG '), CString("Ogg"));
}
