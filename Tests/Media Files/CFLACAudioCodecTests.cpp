/*
 * Runs synthetic sine PCM through CFLACAudioCodec and back, and checks the samples, tags, errors
 * and log lines that come out. sEncode and sDecode each build a fresh codec and connect it to a
 * SMemoryCodecStream through callbacks, so a stream passes between them as a plain byte vector.
 * Small parsers walk a native stream's metadata blocks by hand, which lets tests swap the comment
 * block, damage audio bytes or read tags without asking the codec under test. Further tests cover
 * the encoding settings, their stored blob, the legal format limits, the registry entries and
 * stream identification.
 */
#include "CFLACAudioCodec.h"

#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CErrorRegistry.h"
#include "CMacOSApplication.h"
#include "CMetadataObject.h"
#include "SCodecStreamFixtures.h"
#include "SMemoryCodecStream.h"
#include "../Support/ChildProcess.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SFixtures = SCodecStreamFixtures;

// The defaults give frames of 2 * 16 / 8 = 4 bytes; tests that turn a frame number into a byte
// offset with a factor of 4 rely on this.
struct SFormat {
    UInt8 mBits = 16;
    UInt16 mChannels = 2;
    Float32 mSampleRate = 44100.0f;
};

std::unique_ptr<CAudioTrackMediaInfo> sTrackOf(const SFormat& format, UInt32 codecID)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setCodecTypeID(codecID);
    track->setBitDepth(format.mBits);
    track->setChannels(format.mChannels);
    track->setSampleRate(format.mSampleRate);
    return track;
}

// Our encoder's stream of the samples, in blocks of 16384 bytes.
SBytes sEncode(const SBytes& pcm, const SFormat& format, bool isOgg, const CData& settings = CData(),
               const CMetadataValueProvider* metadata = nullptr)
{
    CFLACAudioCodec codec;
    codec.setOggFLAC(isOgg);
    SMemoryCodecStream stream;
    stream.mMetadata = metadata;
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    // The encoder gets the first track format the codec itself offers for the request, not the
    // request. The temporary track and list live until the end of this full expression, so the
    // reference into them must not be kept beyond it.
    codec.setEncodingAudioTrackMediaInfo(*codec.getEncodingAudioTrackMediaInfos(*sTrackOf(format, 'FLAC')).getItemAt(0));
    // With an empty blob the codec is left on its own defaults, which the test for level five
    // depends on.
    if (!settings.isEmpty())
        codec.setEncodingSettings(settings);
    UInt32 frameSize = format.mChannels * format.mBits / 8;
    CTimeInfo duration(CTimeInfo::kFormatSamples, 0, format.mSampleRate);
    // Each block points into this copy, so the caller's samples, used later for comparison, cannot
    // be altered through it.
    SBytes copy = pcm;
    // The step is rounded down to whole frames, so no frame is split between two calls. With
    // 24-bit stereo a frame has 6 bytes, and 16384 / 6 * 6 gives 16380.
    for (size_t offset = 0; offset < copy.size(); offset += 16384 / frameSize * frameSize) {
        // The last block takes what is left: 20000 frames of 4 bytes make four blocks of 16384 and
        // one of 14464.
        UInt32 count = (UInt32) std::min<size_t>(16384 / frameSize * frameSize, copy.size() - offset);
        CAudioData block(copy.data() + offset, count, count, count / frameSize, count / frameSize);
        EXPECT_EQ(codec.encode(block, duration), kNoError);
    }
    // libFLAC holds back an incomplete last block until it is finished, so the stream's bytes are
    // complete only after this call.
    EXPECT_EQ(codec.finishEncode(duration), kNoError);
    // libFLAC counts samples per write only in native streams; the Ogg file counts the frames itself.
    if (!isOgg) {
        EXPECT_EQ(duration.getSampleCount(), pcm.size() / frameSize);
    }
    return stream.mBytes;
}

// After a failed setup mCalls stays 0 and mBytes empty. Otherwise mCalls includes the call that
// returned the error.
struct SDecoded {
    SError mSetupError = kNoError;
    SError mLastError = kNoError;
    UInt32 mCalls = 0;
    SBytes mBytes;
    CAudioTrackMediaInfo mTrack{nullptr};
    CMetadataObject mMetadata;
};

// Describes and decodes the stream to its end or first error, within a bound of calls.
void sDecode(const SBytes& bytes, bool isOgg, SDecoded& decoded, UInt32 readFailAfter = UINT32_MAX,
             const TOptional<UInt64>& seekFrame = TOptional<UInt64>())
{
    CFLACAudioCodec codec;
    codec.setOggFLAC(isOgg);
    SMemoryCodecStream stream;
    stream.mBytes = bytes;
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    decoded.mTrack.setCodecTypeID('FLAC');
    // Setup must come before the seek request is built, since that request takes its sample rate
    // from the track filled in here.
    decoded.mSetupError = codec.setupForDecode(decoded.mTrack, 63, &decoded.mMetadata);
    if (decoded.mSetupError != kNoError)
        return;
    codec.setDecodingAudioTrackMediaInfo(*codec.getDecodingAudioTrackMediaInfos(decoded.mTrack).getItemAt(0));
    // The read limit is set only now and counted from zero, so an injected failure strikes while
    // decoding and not during setup.
    stream.mReadCount = 0;
    stream.mReadFailAfter = readFailAfter;
    CAudioData block(4096);
    SMPUReadRequest request = SMPUReadRequest::getDefault();
    // Only the first decode call carries the seek; the loop puts the default request back after
    // it, so later calls read straight on.
    if (seekFrame.hasValue())
        request = {SMPUReadRequest::kModeSeek,
                   CTimeInfo(CTimeInfo::kFormatSamples, *seekFrame, decoded.mTrack.getSampleRate(false))};
    // The normal way out is the return on an error, kEndOfDataError included. A decoder that never
    // reports one stops at the bound with mLastError still kNoError, which the callers' checks
    // reject.
    for (decoded.mCalls = 1; decoded.mCalls < 100000; decoded.mCalls++) {
        decoded.mLastError = codec.decode(block, request);
        request = SMPUReadRequest::getDefault();
        // The block of a failing call is not appended, so mBytes holds only what successful calls
        // delivered.
        if (decoded.mLastError != kNoError)
            return;
        const UInt8* start = static_cast<const UInt8*>(block.getBytes());
        decoded.mBytes.insert(decoded.mBytes.end(), start, start + block.getUsedByteCount());
    }
}

// Where the metadata blocks of a native stream end, and the VORBIS_COMMENT block's start and size.
struct SLayout {
    // A mCommentStart of 0 means that no comment block was found, as the stream marker occupies
    // that place. mCommentSize includes the block's 4-byte header.
    size_t mAudioStart = 0;
    size_t mCommentStart = 0;
    size_t mCommentSize = 0;
};

SLayout sGetLayout(const SBytes& bytes)
{
    SLayout layout;
    // Skips the marker "fLaC"; the first block header follows it.
    size_t position = 4;
    // A full 4-byte header must be present before it is read, so a short stream ends the walk
    // without reading past the vector.
    for (bool isLast = false; !isLast && (position + 4 <= bytes.size());) {
        // The top bit of a header's first byte marks the last metadata block and the other seven
        // bits hold the type, 4 being VORBIS_COMMENT. Thus 0x84 is a comment block that is also
        // the last.
        isLast = (bytes[position] & 0x80) != 0;
        // The size is 24 bits, big endian, and excludes the header: bytes 0, 0, 34 mean that the
        // next header lies 38 bytes on.
        size_t size = ((size_t) bytes[position + 1] << 16) | ((size_t) bytes[position + 2] << 8) | bytes[position + 3];
        if ((bytes[position] & 0x7F) == 4) {
            layout.mCommentStart = position;
            layout.mCommentSize = size + 4;
        }
        position += 4 + size;
    }
    layout.mAudioStart = position;
    return layout;
}

// Lengths inside a Vorbis comment are little endian, unlike the block header's size: 4 becomes 4,
// 0, 0, 0.
void sPutLE32(SBytes& bytes, UInt32 value)
{
    for (UInt32 index = 0; index < 4; index++)
        bytes.push_back((UInt8) (value >> (8 * index)));
}

// The stream with its comment block replaced by one of these comments.
SBytes sWithComments(const SBytes& flac, const std::vector<std::string>& comments)
{
    // The stream must already have a comment block, since its position and first header byte are
    // reused.
    SLayout layout = sGetLayout(flac);
    SBytes body;
    sPutLE32(body, 4);
    body.insert(body.end(), {'t', 'e', 's', 't'});
    sPutLE32(body, (UInt32) comments.size());
    for (const std::string& comment : comments) {
        sPutLE32(body, (UInt32) comment.size());
        body.insert(body.end(), comment.begin(), comment.end());
    }
    SBytes result(flac.begin(), flac.begin() + (SInt64) layout.mCommentStart);
    // Keeping the old first byte carries over both the type and the last-block flag, so blocks
    // behind this one are still found.
    result.push_back(flac[layout.mCommentStart]);
    // The body must stay below 2^24 bytes to fit this field. The largest use here, 65537 comments,
    // needs about 1.17 million.
    result.insert(result.end(), {(UInt8) (body.size() >> 16), (UInt8) (body.size() >> 8), (UInt8) body.size()});
    result.insert(result.end(), body.begin(), body.end());
    // Copying resumes behind the old block, header included, so later blocks and the audio stay
    // byte for byte the same.
    result.insert(result.end(), flac.begin() + (SInt64) (layout.mCommentStart + layout.mCommentSize), flac.end());
    return result;
}

// The comments of a native stream, in order.
std::vector<std::string> sGetComments(const SBytes& flac)
{
    SLayout layout = sGetLayout(flac);
    std::vector<std::string> comments;
    size_t position = layout.mCommentStart + 4;
    auto le32 = [&flac](size_t at) {
        return (UInt32) flac[at] | ((UInt32) flac[at + 1] << 8) | ((UInt32) flac[at + 2] << 16) |
               ((UInt32) flac[at + 3] << 24);
    };
    // Steps over the vendor string and its length field to reach the comment count.
    position += 4 + le32(position);
    UInt32 count = le32(position);
    position += 4;
    for (UInt32 index = 0; index < count; index++) {
        UInt32 length = le32(position);
        // Comments carry a length and no terminating zero, so the string is built from pointer and
        // length.
        comments.emplace_back((const char*) flac.data() + position + 4, length);
        position += 4 + length;
    }
    return comments;
}

// At the default block size of 4608, the 20000 frames make four full FLAC blocks and a short one
// of 1568.
SBytes sShortStream(bool isOgg = false)
{
    SFormat format;
    return sEncode(SFixtures::sSinePCM(20000, 2, 16, 44100.0), format, isOgg);
}

} // namespace

// MARK: Settings

TEST(CFLACAudioCodecTests, CompressionLevelsSetTheirPresets)
{
    struct SCase {
        SInt32 mLevel;
        bool mLoose, mExhaustive, mMidSide;
        UInt32 mBlockSize, mMaxLPC, mMaxPartition, mMinPartition;
    };
    const SCase kCases[] = {
        {0, false, false, false, 1152, 0, 2, 2}, {1, true, false, false, 1152, 0, 2, 2},
        {2, false, false, true, 1152, 0, 3, 0},  {3, false, false, false, 4608, 6, 3, 3},
        {4, true, false, false, 4608, 8, 3, 3},  {5, false, false, true, 4608, 8, 3, 3},
        {6, false, false, true, 4608, 8, 4, 0},  {7, false, true, true, 4608, 8, 6, 0},
        {8, false, true, true, 4608, 12, 6, 0},
    };
    for (const SCase& entry : kCases) {
        // Fresh settings for each level keep a value left by the previous level from hiding one
        // that was not set.
        CFLACAudioCodecEncodingSettings settings;
        settings.applyCompressionLevel(entry.mLevel);
        EXPECT_EQ(settings.mLooseMidSideStereo, entry.mLoose) << entry.mLevel;
        EXPECT_EQ(settings.mExhaustiveModelSearch, entry.mExhaustive) << entry.mLevel;
        EXPECT_EQ(settings.mMidSideStereo, entry.mMidSide) << entry.mLevel;
        EXPECT_EQ(settings.mBlockSize, entry.mBlockSize) << entry.mLevel;
        EXPECT_EQ(settings.mMaxLPCOrder, entry.mMaxLPC) << entry.mLevel;
        EXPECT_EQ(settings.mMaxResidualPartitionOrder, entry.mMaxPartition) << entry.mLevel;
        EXPECT_EQ(settings.mMinResidualPartitionOrder, entry.mMinPartition) << entry.mLevel;
    }
}

TEST(CFLACAudioCodecTests, AnEmptyBlobGivesLevelFiveAndEncodesWithIt)
{
    CFLACAudioCodecEncodingSettings settings{CData()};
    EXPECT_EQ(settings.mBlockSize, 4608u);
    EXPECT_EQ(settings.mMaxLPCOrder, 8u);
    EXPECT_TRUE(settings.mMidSideStereo);
    EXPECT_EQ(settings.mMinResidualPartitionOrder, 3u);
    EXPECT_EQ(settings.mMaxResidualPartitionOrder, 3u);

    // STREAMINFO's minimum and maximum block sizes.
    SBytes stream = sShortStream();
    ASSERT_GT(stream.size(), 12u);
    // The marker takes bytes 0 to 3 and the block header 4 to 7, so STREAMINFO's body starts at 8
    // with two 16-bit big endian sizes.
    EXPECT_EQ((stream[8] << 8) | stream[9], 4608);
    EXPECT_EQ((stream[10] << 8) | stream[11], 4608);
}

TEST(CFLACAudioCodecTests, LevelNineChangesNothing)
{
    CFLACAudioCodecEncodingSettings settings;
    // Level 0 first moves the values off the defaults, from 4608 to 1152, so a reset to level five
    // by the out-of-range calls would show.
    settings.applyCompressionLevel(0);
    settings.applyCompressionLevel(9);
    settings.applyCompressionLevel(-1);
    EXPECT_EQ(settings.mBlockSize, 1152u);
    EXPECT_EQ(settings.mMaxResidualPartitionOrder, 2u);
}

TEST(CFLACAudioCodecTests, TheBlobOfLevelFiveHasItsBytes)
{
    CFLACAudioCodecEncodingSettings settings;
    CData data = sMakeFLACAudioCodecSettingsData(settings);
    const UInt8 kExpected[] = {1, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0x12, 0, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0, 3};
    ASSERT_EQ(data.getSize(), sizeof(kExpected));
    // The exact bytes are compared because a round trip alone would miss a layout change made in
    // both writer and reader.
    EXPECT_EQ(std::memcmp(data.getBytePtr(), kExpected, sizeof(kExpected)), 0);

    // Presets and level number are set separately here, and the blob must carry both. The values
    // checked differ from the defaults, so a rejected blob cannot pass.
    settings.applyCompressionLevel(8);
    settings.mCompressionLevel = 8;
    CFLACAudioCodecEncodingSettings back(sMakeFLACAudioCodecSettingsData(settings));
    EXPECT_EQ(back.mCompressionLevel, 8);
    EXPECT_EQ(back.mMaxLPCOrder, 12u);
    EXPECT_TRUE(back.mExhaustiveModelSearch);

    // Another version or a short blob: the defaults.
    const UInt8 kVersion2[24] = {2, 1, 1, 0, 0};
    // This blob has the full 24 bytes, so its length cannot be what rejects it. Taking its zeros
    // as settings would not give 4608.
    EXPECT_EQ(CFLACAudioCodecEncodingSettings(CData(kVersion2, 24)).mBlockSize, 4608u);
    EXPECT_EQ(CFLACAudioCodecEncodingSettings(CData(kExpected, 23)).mCompressionLevel, 5);
}

TEST(CFLACAudioCodecTests, MakeLegalKeepsWhatFLACCanStore)
{
    struct SCase {
        UInt8 mBits;
        Float32 mRate;
        UInt16 mChannels;
        UInt8 mLegalBits;
        Float32 mLegalRate;
        UInt16 mLegalChannels;
    };
    // Each row gives the input and then the legal result. 1048575 is 2^20 - 1, the most
    // STREAMINFO's 20-bit rate field can hold; 10 channels drop to 8, and depths of 2 and 40 move
    // to 4 and 32. Zeros stay zero and are not raised to a minimum.
    const SCase kCases[] = {
        {24, 2400000.0f, 10, 24, 1048575.0f, 8}, {2, 44100.0f, 2, 4, 44100.0f, 2}, {0, 0.0f, 0, 0, 0.0f, 0},
        {40, 44100.0f, 1, 32, 44100.0f, 1},      {16, 96000.0f, 8, 16, 96000.0f, 8},
    };
    CAudioCodecEncodingSettings settings;
    for (const SCase& entry : kCases) {
        CAudioTrackMediaInfo info(nullptr);
        info.setBitDepth(entry.mBits);
        info.setSampleRate(entry.mRate);
        info.setChannels(entry.mChannels);
        sMakeLegalFLACFormat(settings, info);
        EXPECT_EQ(info.getBitDepth(), entry.mLegalBits);
        EXPECT_FLOAT_EQ(info.getSampleRate(false), entry.mLegalRate);
        EXPECT_EQ(info.getChannels(), entry.mLegalChannels);
    }
}

TEST(CFLACAudioCodecTests, TheRegistryOffersTheFLACMenus)
{
    std::unique_ptr<CAudioCodecEncodingSettings> settings(CAudioCodecRegistry::createAudioCodecEncodingSettings('FLAC'));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->mName, CString("FLAC"));
    EXPECT_EQ(CAudioCodec::getBitsCount(*settings), 3u);
    EXPECT_EQ(CAudioCodec::getSampleRateCount(*settings), 8u);
    EXPECT_EQ(CAudioCodec::getChannelMapCount(*settings), 2u);
    EXPECT_TRUE(settings->mAllowsHighSampleRates);
    EXPECT_FALSE(settings->mAllowsOtherSampleRate);
    EXPECT_EQ(settings->mMakeLegalProc, &sMakeLegalFLACFormat);
    // The number is the value in libFLAC's enum, where lost sync is 0, a bad header 1 and a frame
    // CRC mismatch 2.
    EXPECT_EQ(CErrorRegistry::getMessage(makeError('FLD7', 2)), CString("FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH"));
    EXPECT_EQ(CErrorRegistry::getMessage(makeError('FLE1', 13)),
              CString("FLAC__STREAM_ENCODER_INIT_STATUS_ALREADY_INITIALIZED"));
}

// MARK: Comments

TEST(CFLACAudioCodecTests, CommentsBecomeItemsOrAreLoggedOrSkipped)
{
    // An mItemID of 0 skips the check of the item, a null mValue means the item must be absent,
    // and a null mLogged means no unknown-metadata line may appear.
    struct SCase {
        std::string mComment;
        UInt32 mItemID;
        const char* mValue;
        const char* mLogged;
    };
    // Names match in any letter case and the split is at the first '=', so "Title=a=b" keeps
    // "a=b". A known name with an empty value or no '=' yields neither item nor log line.
    const SCase kCases[] = {
        {"title=Blue", 'FLTi', "Blue", nullptr},
        {"Title=a=b", 'FLTi', "a=b", nullptr},
        {"TITLE=", 'FLTi', nullptr, nullptr},
        {"TITLE", 'FLTi', nullptr, nullptr},
        {"MOOD=calm", 0, nullptr, "FLAC Audio Codec - Unknown metadata: \"MOOD\": \"calm\""},
        // A value may not start a line of its own nor reach a terminal as a colour.
        {"MOOD=x\n*** ERROR *** \x1b[31mforged", 0, nullptr, "\"x\\n*** ERROR *** \\x1b[31mforged\""},
        {"tracknumber=7", 'FLTr', "7", nullptr},
    };
    SBytes flac = sShortStream();
    for (const SCase& entry : kCases) {
        SLogRecorder recorder;
        SDecoded decoded;
        sDecode(sWithComments(flac, {entry.mComment}), false, decoded);
        ASSERT_EQ(decoded.mSetupError, kNoError) << entry.mComment;
        if (entry.mItemID != 0) {
            EXPECT_EQ(decoded.mMetadata.hasValue(entry.mItemID), entry.mValue != nullptr) << entry.mComment;
        }
        if (entry.mValue != nullptr) {
            EXPECT_EQ(decoded.mMetadata.getString(entry.mItemID), CString(entry.mValue)) << entry.mComment;
        }
        std::string logged = SFixtures::sLoggedLine("Unknown metadata");
        EXPECT_EQ(logged.empty(), entry.mLogged == nullptr) << entry.mComment;
        if (entry.mLogged != nullptr) {
            EXPECT_NE(logged.find(entry.mLogged), std::string::npos) << logged;
        }
    }
}

// fLaC, a STREAMINFO of 4096 frames of 16-bit stereo at 44.1 kHz (none of them in the file), and a last
// VORBIS_COMMENT block of vendor "x" holding one comment of length 0, which libFLAC hands over without any bytes.
SBytes sEmptyCommentFile()
{
    SBytes bytes = {'f', 'L', 'a', 'C', 0x00, 0x00, 0x00, 34, 0x10, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0,
                    0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0x10, 0};
    // The 16 zeros are STREAMINFO's MD5 field, where FLAC takes zero as not computed. They bring
    // the file to 42 bytes, and the comment block of 4 + 13 brings it to 59.
    bytes.resize(bytes.size() + 16, 0);
    bytes.insert(bytes.end(), {0x84, 0x00, 0x00, 13, 1, 0, 0, 0, 'x', 1, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

TEST(CFLACAudioCodecTests, AnEmptyCommentIsPassedOverAtIdentification)
{
    SBytes flac = sEmptyCommentFile();
    ASSERT_EQ(flac.size(), 59u);
    CFileX file = SFixtures::sTestFile("empty comment.flac");
    SFixtures::sWriteBytes(file, flac);
    // metaflac --list frees an empty comment twice now and then: its stream information is what it reads safely.
    if (SFixtures::sHasProgram("metaflac")) {
        std::string total;
        // An independent reader has to accept the handmade header, which shows that the file is
        // well formed up to its STREAMINFO.
        EXPECT_EQ(sRunProgram({"metaflac", "--show-total-samples", SFixtures::sPathOf(file)}, &total), 0);
        EXPECT_EQ(total, "4096\n");
    }
    // A sanitizer's report ends the identifying process; one that fails to identify ends with 3.
    SChildResult result = sRunInChild([&] {
        SLogRecorder recorder;
        if (!SFixtures::sIdentify(file).mIsIdentified)
            _exit(3);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
    // The undefined behaviour sanitizer can report an error and let the process go on to exit with
    // 0, so the status alone is not enough.
    EXPECT_EQ(result.mErrorOutput.find("runtime error"), std::string::npos) << result.mErrorOutput;
}

TEST(CFLACAudioCodecTests, ManyUnknownCommentsAreLoggedOnOneLine)
{
    std::vector<std::string> comments;
    for (UInt32 index = 0; index < 65536; index++)
        comments.push_back("UNKNOWN" + std::to_string(index) + "=v");
    // The one known comment comes last, so its value arrives only if all the unknown ones before
    // it were passed.
    comments.push_back("TITLE=kept");
    SLogRecorder recorder;
    SDecoded decoded;
    sDecode(sWithComments(sShortStream(), comments), false, decoded);
    ASSERT_EQ(decoded.mSetupError, kNoError);
    EXPECT_EQ(decoded.mMetadata.getString('FLTi'), CString("kept"));
    size_t unknownLines = 0;
    for (const std::string& line : SLogRecorder::getMessages())
        unknownLines += (line.find("Unknown metadata") != std::string::npos);
    EXPECT_EQ(unknownLines, 1u);
    EXPECT_LE(SLogRecorder::getMessages().size(), 4u);
    std::string logged = SFixtures::sLoggedLine("Unknown metadata");
    EXPECT_NE(logged.find("\"UNKNOWN0\": \"v\", \"UNKNOWN1\": \"v\""), std::string::npos) << logged;
    // The list of names is cut off before the ninth. The closing quote in the pattern keeps a name
    // such as UNKNOWN80 from matching.
    EXPECT_EQ(logged.find("UNKNOWN8\""), std::string::npos) << logged;
    // The count covers the names left out of the list as well, but not the recognised TITLE.
    EXPECT_NE(logged.find("(65536 unknown comments)"), std::string::npos) << logged;
}

TEST(CFLACAudioCodecTests, TheSecondOfTwoArtistsWins)
{
    SDecoded decoded;
    sDecode(sWithComments(sShortStream(), {"ARTIST=first", "ARTIST=second"}), false, decoded);
    EXPECT_EQ(decoded.mMetadata.getString('FLAr'), CString("second"));
}

TEST(CFLACAudioCodecTests, WritingATitleGivesTitleThenEncoder)
{
    CMacOSApplication application;
    CMetadataObject metadata;
    metadata.setString('FLTi', CString("Blue"));
    // An encoder name in the metadata must not reach the file; the application's own name and
    // version are written in its place.
    metadata.setString('FLEn', CString("Someone else"));
    SFormat format;
    SBytes flac = sEncode(SFixtures::sSinePCM(5000, 2, 16, 44100.0), format, false, CData(), &metadata);
    std::vector<std::string> comments = sGetComments(flac);
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0], "TITLE=Blue");
    std::string encoder = "ENCODER=" + std::string(application.getApplicationNameAndVersion().getCString());
    EXPECT_EQ(comments[1], encoder);
}

TEST(CFLACAudioCodecTests, FieldsAreWrittenInTableOrder)
{
    CMetadataObject metadata;
    // The encoder field is given "v" too, so the last check can tell a copied value from the
    // codec's own.
    for (const CFLACAudioCodec::SCommentField& field : CFLACAudioCodec::kCommentFields)
        metadata.setString(field.mItemID, CString("v"));
    SFormat format;
    std::vector<std::string> comments =
            sGetComments(sEncode(SFixtures::sSinePCM(5000, 2, 16, 44100.0), format, false, CData(), &metadata));
    ASSERT_EQ(comments.size(), 20u);
    size_t index = 0;
    for (const CFLACAudioCodec::SCommentField& field : CFLACAudioCodec::kCommentFields) {
        // The encoder's entry is passed over wherever it stands in the table, without advancing
        // index, because its comment is expected last.
        if (field.mItemID != 'FLEn') {
            EXPECT_EQ(comments[index++], std::string(field.mName) + "=v");
        }
    }
    EXPECT_EQ(comments[19].substr(0, 8), "ENCODER=");
    EXPECT_NE(comments[19], "ENCODER=v");
}

// MARK: Decoding

TEST(CFLACAudioCodecTests, StreamsDecodeToTheSamplesEncoded)
{
    struct SCase {
        SFormat mFormat;
        SInt32 mLevel;
        bool mIsOgg;
    };
    const SCase kCases[] = {
        {{16, 2, 44100.0f}, 5, false}, {{8, 1, 44100.0f}, 0, false},  {{24, 2, 96000.0f}, 8, false},
        {{16, 6, 48000.0f}, 5, false}, {{24, 1, 44100.0f}, 5, true},  {{16, 2, 44100.0f}, 0, true},
    };
    for (const SCase& entry : kCases) {
        CFLACAudioCodecEncodingSettings settings;
        settings.applyCompressionLevel(entry.mLevel);
        // 30011 is a multiple of neither block size: it leaves 2363 frames after six blocks of
        // 4608, and 59 after 26 blocks of 1152. Every case therefore ends in a short block.
        SBytes pcm = SFixtures::sSinePCM(30011, entry.mFormat.mChannels, entry.mFormat.mBits,
                                         entry.mFormat.mSampleRate);
        SDecoded decoded;
        sDecode(sEncode(pcm, entry.mFormat, entry.mIsOgg, sMakeFLACAudioCodecSettingsData(settings)), entry.mIsOgg,
                decoded);
        EXPECT_EQ(decoded.mLastError, kEndOfDataError);
        EXPECT_EQ(decoded.mTrack.getBitDepth(), entry.mFormat.mBits);
        EXPECT_EQ(decoded.mTrack.getChannelCount(), entry.mFormat.mChannels);
        EXPECT_EQ(decoded.mTrack.getDuration().getSampleCount(), 30011u);
        // The depth is cast because a UInt8 would be streamed as a character.
        EXPECT_TRUE(decoded.mBytes == pcm) << entry.mLevel << " " << (int) entry.mFormat.mBits;
    }
}

TEST(CFLACAudioCodecTests, AReadFromAFrameGivesTheFramesOfAStraightDecode)
{
    for (bool isOgg : {false, true}) {
        SFormat format;
        SBytes pcm = SFixtures::sSinePCM(40000, 2, 16, 44100.0);
        SBytes flac = sEncode(pcm, format, isOgg);
        // With blocks of 4608 these are the first frame, one inside the first block, the start of
        // the second, one 3129 frames into the third, and the very last.
        for (UInt64 start : {0ull, 1ull, 4608ull, 12345ull, 39999ull}) {
            SDecoded decoded;
            sDecode(flac, isOgg, decoded, UINT32_MAX, TOptional<UInt64>(start));
            EXPECT_EQ(decoded.mLastError, kEndOfDataError) << start;
            // The seek must land on the exact frame and not on the start of its block: from 12345
            // the output has to begin at byte 49380.
            EXPECT_TRUE(decoded.mBytes == SBytes(pcm.begin() + (SInt64) (start * 4), pcm.end()))
                    << isOgg << " " << start << " " << decoded.mBytes.size();
        }
    }
}

TEST(CFLACAudioCodecTests, BrokenStreamsEndDecodingWithinABoundedNumberOfCalls)
{
    SBytes flac = sShortStream();
    SBytes ogg = sShortStream(true);
    SBytes cut(flac.begin(), flac.begin() + (SInt64) (flac.size() * 3 / 4));
    SBytes broken = flac;
    // The XOR is sure to change the byte, and its place behind the metadata leaves setup
    // unaffected.
    broken[sGetLayout(flac).mAudioStart + 2000] ^= 0x5A;
    struct SCase {
        const SBytes* mBytes;
        bool mIsOgg;
        UInt32 mReadFailAfter;
    };
    const SCase kCases[] = {
        {&flac, false, 1}, {&ogg, true, 1}, {&cut, false, UINT32_MAX}, {&broken, false, UINT32_MAX},
    };
    for (const SCase& entry : kCases) {
        SDecoded decoded;
        sDecode(*entry.mBytes, entry.mIsOgg, decoded, entry.mReadFailAfter);
        EXPECT_EQ(decoded.mSetupError, kNoError);
        // Any error will do, kEndOfDataError included; what counts is that decoding ends.
        EXPECT_NE(decoded.mLastError, kNoError);
        EXPECT_LT(decoded.mCalls, 100u);
    }
}

TEST(CFLACAudioCodecTests, OneLostSyncLogsOneWarningAndDecodingGoesOn)
{
    SFormat format;
    SBytes pcm = SFixtures::sSinePCM(20000, 2, 16, 44100.0);
    SBytes flac = sEncode(pcm, format, false);
    size_t audioStart = sGetLayout(flac).mAudioStart;
    // A FLAC frame starts with a sync code whose first byte is 0xFF, so none of these 64 bytes can
    // pass for one. The real frames are only shifted, which is why all samples must still come
    // out.
    flac.insert(flac.begin() + (SInt64) audioStart, 64, 0x11);
    SLogRecorder log;
    SDecoded decoded;
    sDecode(flac, false, decoded);
    EXPECT_EQ(decoded.mLastError, kEndOfDataError);
    EXPECT_TRUE(decoded.mBytes == pcm);
    std::vector<std::string> warnings = SLogRecorder::getWarnings();
    // The whole run of 64 stray bytes counts as one loss of sync, not one for each byte.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("FLAC Audio Codec - Decoder encountered error "
                                  "FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC at byte offset"),
              std::string::npos);
}

TEST(CFLACAudioCodecTests, WhatIsNotFLACIsNotIdentified)
{
    // An empty stream, 100 bytes without the marker, and a correct marker whose first block header
    // breaks off after two bytes.
    for (const SBytes& bytes : {SBytes(), SBytes(100, 0x42), SBytes{'f', 'L', 'a', 'C', 0, 0}}) {
        CFLACAudioCodec codec;
        SMemoryCodecStream stream;
        stream.mBytes = bytes;
        codec.setDecodeCallbacks(stream.getDecodeCallbacks());
        EXPECT_EQ(codec.canIDStream(), 0u);
    }
    // The counterpart with a real stream shows that the zeros above do not come from a codec that
    // identifies nothing.
    CFLACAudioCodec codec;
    SMemoryCodecStream stream;
    stream.mBytes = sShortStream();
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    EXPECT_EQ(codec.canIDStream(), (UInt32) 'FLAC');
}
