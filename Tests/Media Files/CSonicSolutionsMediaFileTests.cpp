/*
 * Checks how one AIFF-based sound file type is parsed, read and registered. Small files are put
 * together from chunks, written out and then taken down one of two paths: sIdentify fills a track
 * from the file yet still answers false, or the media file registry makes a reader from a prepared
 * record, and prepareForRead must succeed before its audio is read. Each test starts the registry
 * first, since readers and metadata items are looked up by their codes. The last test sends
 * mutated files down both paths.
 */
#include "CSonicSolutionsMediaFile.h"

#include "CMediaFileRegistry.h"
#include "CQFMetadataRegistry.h"
#include "CQFUniversalTimeIntervalMetadataItem.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Neighbouring bytes differ, so lost, doubled or shifted audio shows up in a comparison. The cast
// wraps at 256: index 19 gives 252, while index 20 gives 265 and is stored as 9.
SBytes sSamples(UInt32 count)
{
    SBytes samples;
    for (UInt32 index = 0; index < count; index++)
        samples.push_back((UInt8) (index * 13 + 5));
    return samples;
}

// SSND comes last, so a reader has to step over the extra chunks to reach the audio. COMM declares
// two channels, four frames and 16 bits, which is 16 bytes of audio, whatever soundData really
// holds.
SBytes sSonicFile(UInt16 exponent, UInt16 head, const SBytes& soundData, const std::vector<SBytes>& extraChunks = {})
{
    std::vector<SBytes> chunks = {sChunk('COMM', sCommon(2, 4, 16, exponent, head))};
    chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
    chunks.push_back(sChunk('SSND', soundData));
    return sForm('AIFF', chunks);
}

// The info a library record of the type carries.
std::unique_ptr<CFileMediaInfo> sSonicInfo()
{
    auto info = std::make_unique<CFileMediaInfo>(nullptr);
    info->setFileTypeID(CSonicSolutionsMediaFile::kFileTypeID);
    CAudioTrackMediaInfo& track = *info->addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(16);
    track.setChannels(2);
    track.setSampleRate(44100.0f);
    track.setBigEndian(true);
    return info;
}

std::unique_ptr<CMediaFile> sReader(const CFileX& file, const CFileMediaInfo& info)
{
    return std::unique_ptr<CMediaFile>(CMediaFileRegistry::createReadMediaFile(file, info));
}

} // namespace

// The rate is the head times two to the power of exponent minus 16398. With 0xAC44, which is
// 44100, exponent 16397 gives half of that, and 48000 at 16400 gives 48000 × 4 = 192000 Hz. The
// lowest accepted case is 0x8000 at 16383, 32768 ÷ 32768 = 1 Hz; one exponent lower would be half
// a hertz and gives no rate.
TEST(CSonicSolutionsMediaFileTests, RatesComeFromTheMantissaHeadAndTheExponent)
{
    sStartMediaFileRegistry();
    struct SCase {
        UInt16 mExponent;
        UInt16 mHead;
        Float32 mSampleRate;
    };
    // 0 marks an exponent that gives no rate: the track stays unset.
    const SCase cases[] = {
        {16398, 0xAC44, 44100.0f}, {16397, 0xAC44, 22050.0f}, {16400, 48000, 192000.0f}, {16383, 0x8000, 1.0f},
        {32767, 65535, 0.0f}, {0, 44100, 0.0f}, {16382, 0x8000, 0.0f}, {16398, 0, 0.0f},
    };
    for (const SCase& testCase : cases) {
        CFileX file = sWriteAIFFTestFile(sSonicFile(testCase.mExponent, testCase.mHead, sSoundData(sSamples(16))),
                                         "sonic rate");
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        // False is expected even for a good file; what counts is the track that the call leaves in
        // info.
        EXPECT_FALSE(CSonicSolutionsMediaFile::sIdentify(file, info, markup)) << testCase.mExponent;
        ASSERT_EQ(info.getAudioTrackMediaInfoCount(), 1u);
        CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        // Without a rate the codec type must not become 'NONE' either, or the track would look
        // like readable uncompressed audio.
        if (testCase.mSampleRate == 0.0f) {
            EXPECT_NE(track.getCodecTypeID(), (UInt32) 'NONE') << testCase.mExponent;
            continue;
        }
        EXPECT_EQ(track.getSampleRate(false), testCase.mSampleRate) << testCase.mExponent;
        EXPECT_EQ(track.getCodecTypeID(), (UInt32) 'NONE');
        EXPECT_EQ(track.getChannelCount(), 2u);
        EXPECT_EQ(track.getBitDepth(), 16u);
        EXPECT_EQ(track.getDuration().getSampleCount(), 4u);
    }
    // 44100 Hz × 2 channels × 16 bits.
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    CSonicSolutionsMediaFile::sIdentify(sWriteAIFFTestFile(sSonicFile(16398, 0xAC44, sSoundData({})), "sonic rate"),
                                        info, markup);
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getBitRate(), 1411200u);
}

TEST(CSonicSolutionsMediaFileTests, AnAIFFWithoutExtensionIsLeftToTheAIFFReader)
{
    sStartMediaFileRegistry();
    SLogRecorder recorder;
    CFileX file = sWriteAIFFTestFile(sSonicFile(16398, 0xAC44, sSoundData(sSamples(16)), {sChunk('abcd', {1, 2, 3})}),
                                     "plain");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    EXPECT_FALSE(CSonicSolutionsMediaFile::sIdentify(file, info, markup));
    bool isLogged = false;
    for (const std::string& line : SLogRecorder::getMessages())
        isLogged = isLogged || (line.find("Sonic Solutions Media File - Unknown chunk: abcd") != std::string::npos);
    EXPECT_TRUE(isLogged);

    CFileMediaInfo identified(nullptr);
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(file, identified, markup));
    EXPECT_EQ(identified.getFileTypeID(), (UInt32) 'AIFF');
    EXPECT_EQ(identified.getAudioTrackMediaInfoCount(), 1u);
}

TEST(CSonicSolutionsMediaFileTests, AudioStartsBehindTheSoundDataOffset)
{
    sStartMediaFileRegistry();
    SBytes samples = sSamples(16);
    // The offset of 4 counts from the start of the payload, so the four 9s are skipped and the
    // audio begins with the first sample byte, 5.
    SBytes soundData = sSoundData(SBytes{9, 9, 9, 9}, 4);
    soundData.insert(soundData.end(), samples.begin(), samples.end());
    CFileX file = sWriteAIFFTestFile(sSonicFile(16398, 0xAC44, soundData, {sChunk('APPL', SBytes(8, 0))}),
                                     "sonic offset");
    std::unique_ptr<CFileMediaInfo> info = sSonicInfo();
    std::unique_ptr<CMediaFile> reader = sReader(file, *info);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<CSonicSolutionsMediaFile*>(reader.get()), nullptr);
    ASSERT_EQ(reader->prepareForRead(), kNoError);
    EXPECT_EQ(sReadAllAudio(*reader), samples);
}

TEST(CSonicSolutionsMediaFileTests, MissingOrOverlongSoundDataIsRefused)
{
    sStartMediaFileRegistry();
    std::unique_ptr<CFileMediaInfo> info = sSonicInfo();
    // The first offset of 100 points far behind 8 bytes of audio, the second SSND has 3 bytes and
    // cannot hold its 8-byte header of offset and block size, and the third file has no SSND. A
    // reader is still made for each of them; prepareForRead is what refuses.
    const SBytes files[] = {
        sSonicFile(16398, 0xAC44, sSoundData(sSamples(8), 100)),
        sSonicFile(16398, 0xAC44, SBytes{0, 0, 0}),
        sForm('AIFF', {sChunk('COMM', sCommon(2, 4, 16, 16398, 0xAC44))}),
    };
    for (const SBytes& bytes : files) {
        std::unique_ptr<CMediaFile> reader = sReader(sWriteAIFFTestFile(bytes, "sonic refused"), *info);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->prepareForRead(), kMediaFileCouldNotReadAudioTrackError);
    }
    // Only uncompressed tracks are read.
    info->getAudioTrackMediaInfoAtIndex(0)->setCodecTypeID('ima4');
    EXPECT_EQ(sReader(sWriteAIFFTestFile(files[0], "sonic refused"), *info), nullptr);
}

TEST(CSonicSolutionsMediaFileTests, TheRegistriesKnowTheFormatAndItsItems)
{
    sStartMediaFileRegistry();
    EXPECT_EQ(std::string(CMediaFileRegistry::getFileTypeNameForID('SSYS').getCString().getBytes()),
              "Sonic Solutions");
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    const SMetadataFamily* family = registry.getFamilyOfItem('SSDO');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, (UInt32) 'SSYS');
    EXPECT_EQ(std::string(family->mName.getCString().getBytes()), "Sonic Solutions");
    EXPECT_EQ(family->mMask, 1u);
    struct SCase {
        UInt32 mItemID;
        UInt32 mSampleCountItemID;
        const char* mName;
    };
    // The codes of a pair differ only in the case of the last letter: 'SSDO' is the item and
    // 'SSDo' its sample count.
    for (const SCase& testCase : {SCase{'SSDO', 'SSDo', "Default Offset"}, SCase{'SSRO', 'SSRo', "Roll-on Offset"}}) {
        const auto* item = dynamic_cast<const CQFUniversalTimeIntervalMetadataItem*>(registry.getItem(testCase.mItemID));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getSampleCountItemID(), testCase.mSampleCountItemID);
        EXPECT_EQ(item->getFlags(), 6u);
        EXPECT_EQ(std::string(item->getName(0).getCString().getBytes()), testCase.mName);
        EXPECT_EQ(std::string(item->getName(1).getCString().getBytes()),
                  std::string(testCase.mName) + " (Sonic Solutions)");
    }
    EXPECT_TRUE(registry.areItemsEquivalent(*registry.getItem('BETS'), *registry.getItem('SSDO')));
}

TEST(CSonicSolutionsMediaFileTests, MutatedFilesGiveOnlyTheirErrors)
{
    sStartMediaFileRegistry();
    // An offset of 2 leaves 30 of the 32 bytes, and the other seed has 17, so neither holds whole
    // four-byte frames even before mutation.
    SBytes soundData = sSoundData(sSamples(32), 2);
    const SBytes kSeeds[] = {
        sSonicFile(16398, 0xAC44, soundData, {sChunk('APPL', SBytes(9, 1)), sChunk('AESD', SBytes(24, 0))}),
        sSonicFile(16397, 0xAC44, sSoundData(sSamples(17))),
    };
    std::unique_ptr<CFileMediaInfo> info = sSonicInfo();
    // The fixed start value makes a run repeatable, but the generator runs on from round to round,
    // so a failure in round 500 needs the rounds before it to come back.
    std::mt19937 generator(41);
    for (UInt32 round = 0; round < 10000; round++) {
        SBytes bytes = kSeeds[round % 2];
        sMutate(bytes, generator);
        CFileX file = sWriteAIFFTestFile(bytes, "sonic fuzz");
        CFileMediaInfo identified(nullptr);
        CMediaFileMetadata markup;
        ASSERT_FALSE(CSonicSolutionsMediaFile::sIdentify(file, identified, markup));
        std::unique_ptr<CMediaFile> reader = sReader(file, *info);
        SError error = reader->prepareForRead();
        ASSERT_TRUE((error == kNoError) || (error == kMediaFileCouldNotReadAudioTrackError)) << round;
        if (error == kNoError) {
            // A mutated length field must not make the reader deliver more bytes than the file
            // has.
            EXPECT_LE(sReadAllAudio(*reader).size(), bytes.size());
        }
    }
}
