/*
 * Checks the Vorbis codec wholly in memory: settings blobs, legal bit rates, comments, exact frame
 * counts, seeking, channel layouts and chained streams. sEncode turns float samples into an Ogg
 * stream with the codec under test, and sDecode reads such a stream to its end in one of four
 * forms, so one decode can serve as the reference for another. Where the comments must be exact,
 * sStreamWithComments makes the stream with libvorbis instead. Both codec helpers make a fresh
 * codec for each call, so nothing carries over between runs.
 */
#include "CVorbisAudioCodec.h"

#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CMetadataObject.h"
#include "SCodecStreamFixtures.h"
#include "SLeakCheckPause.h"
#include "SMemoryCodecStream.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisenc.h>

namespace {

using SFixtures = SCodecStreamFixtures;

std::unique_ptr<CAudioTrackMediaInfo> sTrack(Float32 sampleRate, UInt16 channels, const CData& settings = CData())
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setCodecTypeID('Vorb');
    track->setSampleRate(sampleRate);
    track->setChannels(channels);
    track->setBitDepth(32);
    track->setCodecSettings(settings);
    return track;
}

// Our encoder's stream of the float samples.
SBytes sEncode(const SBytes& floats, UInt16 channels, Float32 sampleRate, const SVorbisAudioCodecSettings& settings,
               const CMetadataValueProvider* metadata = nullptr)
{
    CVorbisAudioCodec codec;
    SMemoryCodecStream stream;
    stream.mMetadata = metadata;
    // Callbacks, form and settings must be in place before the first encode, since that call sets
    // up the encoder and is the first to write anything.
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    codec.setEncodingAudioTrackMediaInfo(*codec.getEncodingAudioTrackMediaInfos(*sTrack(sampleRate, channels)).getItemAt(0));
    codec.setEncodingSettings(CVorbisAudioCodec::sMakeSettingsData(settings));
    CTimeInfo duration(CTimeInfo::kFormatSamples, 0, sampleRate);
    SBytes copy = floats;
    // Float samples take 4 bytes each. The channels have to be a plain count here: a layout code
    // such as 0x0106 would give 1048 bytes a frame, which is why the 5.1 test reduces its codes
    // first.
    UInt32 frameSize = 4 * channels;
    // Blocks hold up to 4096 frames and the last one takes the rest, so 44101 frames make ten full
    // blocks and one of 3141.
    for (size_t offset = 0; offset < copy.size(); offset += 4096 * frameSize) {
        UInt32 count = (UInt32) std::min<size_t>(4096 * frameSize, copy.size() - offset);
        CAudioData block(copy.data() + offset, count, count, count / frameSize, count / frameSize);
        EXPECT_EQ(codec.encode(block, duration), kNoError);
    }
    EXPECT_EQ(codec.finishEncode(duration), kNoError);
    EXPECT_EQ(duration.getSampleCount(), 0u);
    return stream.mBytes;
}

// A short silent stream whose comment header holds exactly these comments, made with libvorbis itself.
SBytes sStreamWithComments(const std::vector<std::string>& comments)
{
    // The order matters: the info is initialised, then given its encoding mode, and only then can
    // the analysis state be built from it and the block from that state.
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, 44100, 0.3f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    // libvorbis stores the text as it is, with no check for a name or an equals sign, so comments
    // that break the usual pattern can be made too.
    for (const std::string& text : comments)
        vorbis_comment_add(&comment, text.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet packets[3];
    // The three header packets point into memory of the analysis state. The Ogg stream copies them
    // as they go in, so they are not freed here.
    vorbis_analysis_headerout(&dsp, &comment, &packets[0], &packets[1], &packets[2]);
    for (ogg_packet& packet : packets)
        ogg_stream_packetin(&stream, &packet);
    SBytes bytes;
    ogg_page page;
    auto append = [&bytes, &page]() {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };
    // This is a flush and not a pageout because the headers have to be finished on their own
    // pages: Vorbis audio must begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        append();
    float** buffer = vorbis_analysis_buffer(&dsp, 4410);
    std::fill(buffer[0], buffer[0] + 4410, 0.0f);
    vorbis_analysis_wrote(&dsp, 4410);
    // Writing 0 samples marks the end. Without it the last blocks would be held back and the
    // stream would get no end flag.
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    // The null packet sends each block through the bitrate engine, which then gives out the
    // finished packets. Pageout hands over a page only when enough data has gathered, so the flush
    // after the loops is needed for the rest.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page) != 0)
                append();
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        append();
    // The block is cleared before the state it belongs to, and the info last, as the state points
    // to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

// Holds the outcome of one decode. The track begins with rate 0 and no channels, so values found
// in it afterwards come from the stream. The unique_ptr rules out copies, and sDecode therefore
// fills an object of the caller.
struct SDecoded {
    SError mSetupError = kNoError;
    SError mLastError = kNoError;
    SBytes mBytes;
    std::unique_ptr<CAudioTrackMediaInfo> mTrack = sTrack(0.0f, 0);
    CMetadataObject mMetadata;
};

// Collects blocks until a call fails, so a good run ends with kEndOfDataError in mLastError. A
// failed setup ends the run early with mLastError still at kNoError, and only mSetupError tells of
// it.
void sDecode(const SBytes& bytes, SDecoded& decoded, UInt32 formIndex = 0,
             const TOptional<UInt64>& seekFrame = TOptional<UInt64>())
{
    CVorbisAudioCodec codec;
    SMemoryCodecStream stream;
    stream.mBytes = bytes;
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    decoded.mSetupError = codec.setupForDecode(*decoded.mTrack, 63, &decoded.mMetadata);
    if (decoded.mSetupError != kNoError)
        return;
    codec.setDecodingAudioTrackMediaInfo(*codec.getDecodingAudioTrackMediaInfos(*decoded.mTrack).getItemAt(formIndex));
    CAudioData block(8192);
    SMPUReadRequest request = SMPUReadRequest::getDefault();
    if (seekFrame.hasValue())
        request = {SMPUReadRequest::kModeSeek,
                   CTimeInfo(CTimeInfo::kFormatSamples, *seekFrame, decoded.mTrack->getSampleRate(false))};
    // The limit keeps a decoder that never reports an end from hanging the test. mLastError is
    // then still kNoError, which the checks for kEndOfDataError catch.
    for (UInt32 call = 0; call < 100000; call++) {
        decoded.mLastError = codec.decode(block, request);
        // Only the first call may seek. With the seek request left in place, the same block would
        // come again and again.
        request = SMPUReadRequest::getDefault();
        if (decoded.mLastError != kNoError)
            return;
        const UInt8* start = static_cast<const UInt8*>(block.getBytes());
        decoded.mBytes.insert(decoded.mBytes.end(), start, start + block.getUsedByteCount());
    }
}

SBytes sFloatSine(UInt32 frames, UInt32 channels, Float64 sampleRate)
{
    return SFixtures::sFloatPCM(SFixtures::sSinePCM(frames, channels, 16, sampleRate));
}

} // namespace

// MARK: Settings

TEST(CVorbisAudioCodecTests, AVersionOneBlobReadsInQualityMode)
{
    const UInt8 kBytes[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00};
    SVorbisAudioCodecSettings settings = CVorbisAudioCodec::sGetSettings(CData(kBytes, sizeof(kBytes)));
    EXPECT_TRUE(settings.mEncodeBasedOnQuality);
    EXPECT_EQ(settings.mAverageBitrate, 131072u);
    EXPECT_FLOAT_EQ(settings.mQuality, 0.5f);
    EXPECT_FALSE(settings.mAverageBitrateMinimumEnabled);
    EXPECT_FALSE(settings.mAverageBitrateMaximumEnabled);
    // The twelve bytes of version one carry no limits, so the reader has to supply these two
    // itself, with both switches off.
    EXPECT_EQ(settings.mAverageBitrateMinimum, 6000u);
    EXPECT_EQ(settings.mAverageBitrateMaximum, 250000u);
}

// Only the minimum is switched on and the three rates differ, so mixed-up fields would show; the
// quality is below zero to test its sign. A blob cut to 19 bytes still begins like the good one,
// yet it must give the default 128000 and not the stored 192000.
TEST(CVorbisAudioCodecTests, AVersionTwoBlobRoundTripsInTwentyBytes)
{
    SVorbisAudioCodecSettings settings;
    settings.mAverageBitrateMinimumEnabled = true;
    settings.mEncodeBasedOnQuality = false;
    settings.mAverageBitrate = 192000;
    settings.mAverageBitrateMinimum = 64000;
    settings.mAverageBitrateMaximum = 320000;
    settings.mQuality = -0.1f;
    CData data = CVorbisAudioCodec::sMakeSettingsData(settings);
    ASSERT_EQ(data.getSize(), 20u);
    SVorbisAudioCodecSettings back = CVorbisAudioCodec::sGetSettings(data);
    EXPECT_TRUE(back.mAverageBitrateMinimumEnabled);
    EXPECT_FALSE(back.mAverageBitrateMaximumEnabled);
    EXPECT_FALSE(back.mEncodeBasedOnQuality);
    EXPECT_EQ(back.mAverageBitrate, 192000u);
    EXPECT_EQ(back.mAverageBitrateMinimum, 64000u);
    EXPECT_EQ(back.mAverageBitrateMaximum, 320000u);
    EXPECT_FLOAT_EQ(back.mQuality, -0.1f);

    // Short, empty or unknown blobs: the defaults.
    for (const CData& other : {CData(), CData(data.getBytePtr(), 19), CData((const UInt8*) "\x03xxxxxxxxxxxxxxxxxxxx", 20)})
        EXPECT_EQ(CVorbisAudioCodec::sGetSettings(other).mAverageBitrate, 128000u);
}

TEST(CVorbisAudioCodecTests, MakeLegalKeepsTheRateInTheRangeOfTheSampleRate)
{
    struct SCase {
        Float32 mSampleRate;
        UInt32 mBitRate;
        bool mChanges;
        UInt32 mLegalBitRate;
        bool mIsQuality;
    };
    // Stereo at 44100 Hz allows 45000 to 500000 bits per second, so 32000 rises, 600000 drops and
    // 128000 stays. At 96000 Hz no range exists, so the settings switch to quality mode and keep
    // their rate. A sample rate of 0 gives nothing to check against, and the blob must stay as it
    // was.
    const SCase kCases[] = {
        {44100.0f, 32000, true, 45000, false},   {44100.0f, 600000, true, 500000, false},
        {44100.0f, 128000, true, 128000, false}, {96000.0f, 128000, true, 128000, true},
        {0.0f, 32000, false, 32000, false},
    };
    CAudioCodecEncodingSettings codecSettings;
    for (const SCase& entry : kCases) {
        SVorbisAudioCodecSettings settings;
        settings.mEncodeBasedOnQuality = false;
        settings.mAverageBitrate = entry.mBitRate;
        CData blob = CVorbisAudioCodec::sMakeSettingsData(settings);
        std::unique_ptr<CAudioTrackMediaInfo> track = sTrack(entry.mSampleRate, 2, blob);
        sVorbisMakeLegal(codecSettings, *track);
        SVorbisAudioCodecSettings legal = CVorbisAudioCodec::sGetSettings(track->getCodecSettings());
        EXPECT_EQ(legal.mAverageBitrate, entry.mLegalBitRate) << entry.mSampleRate << " " << entry.mBitRate;
        EXPECT_EQ(legal.mEncodeBasedOnQuality, entry.mIsQuality) << entry.mSampleRate;
        if (!entry.mChanges) {
            EXPECT_TRUE(track->getCodecSettings() == blob);
        }
    }
}

// The limits grow with the channels: at 22050 Hz mono runs from 15000 to 90000 and stereo from
// 30000 to 180000, twice as much. An unknown sample rate still gets 32 entries, while 96000 Hz
// gets none, in line with the switch to quality mode above.
TEST(CVorbisAudioCodecTests, TheMenuOffersTheRatesOfTheSampleRate)
{
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> mono = CVorbisAudioCodec::sGetBitRateMenuItems(*sTrack(22050.0f, 1));
    const UInt32 kMono[] = {15000, 16000, 20000, 22500, 24000, 30000, 32000, 40000, 42000,
                            45000, 48000, 50000, 56000, 64000, 80000, 84000, 90000};
    ASSERT_EQ(mono.getCount(), 17u);
    for (UInt32 index = 0; index < 17; index++)
        EXPECT_EQ(mono.getItemAt(index)->mBitRate, kMono[index]);
    EXPECT_EQ(mono.getItemAt(3)->mName, CString("22.5 kbps"));
    EXPECT_EQ(mono.getItemAt(0)->mName, CString("15 kbps"));

    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> stereo = CVorbisAudioCodec::sGetBitRateMenuItems(*sTrack(22050.0f, 2));
    EXPECT_EQ(stereo.getItemAt(0)->mBitRate, 30000u);
    EXPECT_EQ(stereo.getItemAt(stereo.getCount() - 1)->mBitRate, 180000u);
    EXPECT_EQ(CVorbisAudioCodec::sGetBitRateMenuItems(*sTrack(0.0f, 2)).getCount(), 32u);
    EXPECT_EQ(CVorbisAudioCodec::sGetBitRateMenuItems(*sTrack(96000.0f, 2)).getCount(), 0u);
}

TEST(CVorbisAudioCodecTests, TheRegistryOffersTheVorbisMenus)
{
    std::unique_ptr<CAudioCodecEncodingSettings> settings(CAudioCodecRegistry::createAudioCodecEncodingSettings('Vorb'));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->mName, CString("Vorbis"));
    ASSERT_EQ(CAudioCodec::getBitsCount(*settings), 1u);
    CString name;
    // Vorbis has no bit depth of its own, so the single entry is the 32 of float samples, shown as
    // n/a.
    EXPECT_EQ(CAudioCodec::getBitsAtIndex(*settings, 0, &name), 32);
    EXPECT_EQ(name, CString("n/a"));
    EXPECT_EQ(CAudioCodec::getChannelMapCount(*settings), 2u);
    EXPECT_TRUE(settings->mAllowsHighSampleRates);
    EXPECT_EQ(settings->mMakeLegalProc, &sVorbisMakeLegal);
}

// MARK: Comments

TEST(CVorbisAudioCodecTests, CommentsSplitAtTheFirstEqualsSign)
{
    struct SCase {
        std::string mComment;
        UInt32 mItemID;
        const char* mValue;
        const char* mLogged;
    };
    // Names match without regard to case, and a value keeps its later equals signs. An empty
    // value, a missing equals sign and an empty comment set no title, and of these cases only the
    // unknown name is logged. Item 0 means that there is no item to look up.
    const SCase kCases[] = {
        {"TITLE=a=b", 'VoTi', "a=b", nullptr},
        {"title=Song", 'VoTi', "Song", nullptr},
        {"Title=", 'VoTi', nullptr, nullptr},
        {"TITLE", 'VoTi', nullptr, nullptr},
        {"FOO=x=y", 0, nullptr, "Vorbis Audio Codec - Unknown metadata: \"FOO\": \"x=y\""},
        {"encoder=them", 'VoEn', "them", nullptr},
        {"", 'VoTi', nullptr, nullptr},
    };
    for (const SCase& entry : kCases) {
        SLogRecorder recorder;
        SDecoded decoded;
        sDecode(sStreamWithComments({entry.mComment}), decoded);
        ASSERT_EQ(decoded.mSetupError, kNoError);
        if (entry.mItemID != 0) {
            EXPECT_EQ(decoded.mMetadata.hasValue(entry.mItemID), entry.mValue != nullptr) << entry.mComment;
        }
        if (entry.mValue != nullptr) {
            EXPECT_EQ(decoded.mMetadata.getString(entry.mItemID), CString(entry.mValue));
        }
        std::string logged = SFixtures::sLoggedLine("Unknown metadata");
        EXPECT_EQ(logged.empty(), entry.mLogged == nullptr) << entry.mComment;
        if (entry.mLogged != nullptr) {
            EXPECT_NE(logged.find(entry.mLogged), std::string::npos) << logged;
        }
    }
}

TEST(CVorbisAudioCodecTests, WrittenCommentsStartWithTheEncoder)
{
    CMetadataObject metadata;
    metadata.setString('VoTi', CString("Song"));
    metadata.setString('VoEn', CString("not this"));
    metadata.setString('VoAl', CString("Album"));
    SDecoded decoded;
    sDecode(sEncode(sFloatSine(4410, 1, 44100.0), 1, 44100.0f, SVorbisAudioCodecSettings(), &metadata), decoded);
    EXPECT_EQ(decoded.mMetadata.getString('VoTi'), CString("Song"));
    EXPECT_EQ(decoded.mMetadata.getString('VoAl'), CString("Album"));
    EXPECT_NE(decoded.mMetadata.getString('VoEn'), CString("not this"));
}

// MARK: Coding

TEST(CVorbisAudioCodecTests, FinishingWithoutAudioWritesNothing)
{
    // Nothing is written before the first audio, not even headers, so an encoder that never got a
    // block leaves the stream empty. That is no error, even with no form chosen.
    CVorbisAudioCodec codec;
    SMemoryCodecStream stream;
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    CTimeInfo duration;
    EXPECT_EQ(codec.finishEncode(duration), kNoError);
    EXPECT_TRUE(stream.mBytes.empty());
}

TEST(CVorbisAudioCodecTests, AFailedSetUpIsAnsweredFromThenOn)
{
    CVorbisAudioCodec codec;
    SMemoryCodecStream stream;
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    codec.setEncodingAudioTrackMediaInfo(*codec.getEncodingAudioTrackMediaInfos(*sTrack(44100.0f, 1)).getItemAt(0));
    // No mode of libvorbisenc manages 1 bit per second.
    SVorbisAudioCodecSettings settings;
    settings.mEncodeBasedOnQuality = false;
    settings.mAverageBitrate = 1;
    codec.setEncodingSettings(CVorbisAudioCodec::sMakeSettingsData(settings));
    SBytes floats = sFloatSine(100, 1, 44100.0);
    CAudioData block(floats.data(), (UInt32) floats.size(), (UInt32) floats.size(), 100, 100);
    CTimeInfo duration;
    SError error = codec.encode(block, duration);
    // The upper 32 bits of the error hold the codec's type. The same value must come back from the
    // later calls, so that a caller who misses the first error does not take the stream for
    // finished.
    EXPECT_EQ(error >> 32, (SError) 'Vorb');
    EXPECT_EQ(codec.encode(block, duration), error);
    EXPECT_EQ(codec.finishEncode(duration), error);
}

TEST(CVorbisAudioCodecTests, DecodingGivesEveryFrameInEachForm)
{
    SBytes floats = sFloatSine(44101, 2, 44100.0);
    SBytes vorbis = sEncode(floats, 2, 44100.0f, SVorbisAudioCodecSettings());
    // Bytes per stereo frame in each form: 8 is two samples of 4 bytes, 2 is two of one byte and 4
    // is two of 2 bytes. As 44101 frames do not fill the last encoder block, any padding left at
    // the end would show in the size.
    const UInt32 kFrameSizes[] = {8, 2, 4, 4};
    for (UInt32 form = 0; form < 4; form++) {
        SDecoded decoded;
        sDecode(vorbis, decoded, form);
        EXPECT_EQ(decoded.mLastError, kEndOfDataError);
        EXPECT_EQ(decoded.mTrack->getDuration().getSampleCount(), 44101u);
        EXPECT_EQ(decoded.mBytes.size(), 44101u * kFrameSizes[form]) << form;
    }
}

TEST(CVorbisAudioCodecTests, AReadFromAFrameGivesTheFramesOfAStraightDecode)
{
    SBytes vorbis = sEncode(sFloatSine(30000, 2, 44100.0), 2, 44100.0f, SVorbisAudioCodecSettings());
    SDecoded straight;
    sDecode(vorbis, straight);
    // Starting at frame 12345 means leaving 12345 × 8 = 98760 bytes off the straight decode. The
    // rest must match byte for byte, so a seek that only lands near the frame fails.
    for (UInt64 start : {1ull, 2048ull, 12345ull}) {
        SDecoded decoded;
        sDecode(vorbis, decoded, 0, TOptional<UInt64>(start));
        EXPECT_EQ(decoded.mLastError, kEndOfDataError);
        EXPECT_TRUE(decoded.mBytes == SBytes(straight.mBytes.begin() + (SInt64) (start * 8), straight.mBytes.end()))
                << start;
    }
}

TEST(CVorbisAudioCodecTests, WhatIsNotVorbisIsNotIdentified)
{
    // These bytes begin like an Ogg page but go on with filler, so the OggS mark alone must not be
    // enough to identify a stream.
    SBytes notVorbis = {'O', 'g', 'g', 'S', 0, 2};
    notVorbis.resize(300, 0x33);
    for (const SBytes& bytes : {SBytes(), notVorbis}) {
        CVorbisAudioCodec codec;
        SMemoryCodecStream stream;
        stream.mBytes = bytes;
        codec.setDecodeCallbacks(stream.getDecodeCallbacks());
        EXPECT_EQ(codec.canIDStream(), 0u);
    }
}

// Six channels are read and offered for writing in Vorbis's own 5.1 order; other counts keep a plain code.
TEST(CVorbisAudioCodecTests, SixChannelsAreFiveOneInTheStreamsOrder)
{
    struct SCase {
        UInt16 mChannels;
        UInt16 mExpected;
    };
    for (const SCase& each : {SCase{6, 0x0306}, SCase{0x0106, 0x0306}, SCase{2, 2}, SCase{5, 5}}) {
        CVorbisAudioCodec codec;
        UInt16 count = CAudioTrackMediaInfo::sGetChannelCount(each.mChannels);
        EXPECT_EQ(codec.getEncodingAudioTrackMediaInfos(*sTrack(44100.0f, each.mChannels)).getItemAt(0)->getChannels(),
                  each.mExpected) << each.mChannels;
        SDecoded decoded;
        {
            // libvorbisenc keeps one residue setup of every 5.1 stream it sets up, for good.
            SLeakCheckPause pause;
            sDecode(sEncode(sFloatSine(4410, count, 44100.0), count, 44100.0f, SVorbisAudioCodecSettings()),
                    decoded);
        }
        ASSERT_EQ(decoded.mSetupError, kNoError);
        EXPECT_EQ(decoded.mTrack->getChannels(), (count == 6) ? 0x0306 : count) << each.mChannels;
    }
}

// MARK: Chained streams

namespace {

// Joins whole streams end to end without touching their pages, which is how Ogg chains links.
SBytes sChained(const std::vector<SBytes>& links)
{
    SBytes bytes;
    for (const SBytes& link : links)
        bytes.insert(bytes.end(), link.begin(), link.end());
    return bytes;
}

} // namespace

// Links one after another in a file, each of its own serial: every link in order, in every form, as the track's
// information counts them.
TEST(CVorbisAudioCodecTests, EveryLinkOfAChainedStreamIsDecodedInOrder)
{
    SBytes first = sEncode(sFloatSine(22050, 2, 44100.0), 2, 44100.0f, SVorbisAudioCodecSettings());
    SBytes second = sEncode(sFloatSine(30001, 2, 44100.0), 2, 44100.0f, SVorbisAudioCodecSettings());
    SBytes third = sEncode(sFloatSine(4410, 2, 44100.0), 2, 44100.0f, SVorbisAudioCodecSettings());
    SBytes chain = sChained({first, second, third});
    // Each link decoded alone gives the reference, so no frame may be added or lost at a join:
    // 22050 + 30001 + 4410 = 56461 frames.
    for (UInt32 form = 0; form < 4; form++) {
        SBytes expected;
        for (const SBytes* link : {&first, &second, &third}) {
            SDecoded alone;
            sDecode(*link, alone, form);
            expected.insert(expected.end(), alone.mBytes.begin(), alone.mBytes.end());
        }
        SDecoded decoded;
        sDecode(chain, decoded, form);
        EXPECT_EQ(decoded.mLastError, kEndOfDataError) << form;
        EXPECT_EQ(decoded.mTrack->getDuration().getSampleCount(), 22050u + 30001u + 4410u) << form;
        EXPECT_EQ(decoded.mBytes.size(), expected.size()) << form;
        EXPECT_TRUE(decoded.mBytes == expected) << form;
    }

    // A read from a frame of the second link goes on from there.
    SDecoded straight;
    sDecode(chain, straight);
    SDecoded fromSecond;
    // Frame 23050 is frame 1000 of the second link. At 8 bytes a frame the expected audio starts
    // at byte 184400 and runs on into the third link.
    sDecode(chain, fromSecond, 0, TOptional<UInt64>(22050 + 1000));
    EXPECT_EQ(fromSecond.mLastError, kEndOfDataError);
    EXPECT_TRUE(fromSecond.mBytes == SBytes(straight.mBytes.begin() + (22050 + 1000) * 8, straight.mBytes.end()));
}

// The track keeps the first link's channels and rate; a link of another layout cannot be delivered in it and
// ends the reading with an error after the frames before it.
TEST(CVorbisAudioCodecTests, ALinkOfAnotherLayoutEndsTheReadingWithAnError)
{
    struct SCase {
        UInt16 mChannels[2];
        Float32 mSampleRates[2];
    };
    // The channels change down, up and to six with the rate kept; then the rate alone changes,
    // once for stereo and once for mono.
    const SCase kCases[] = {
        {{2, 1}, {44100.0f, 44100.0f}},
        {{1, 2}, {44100.0f, 44100.0f}},
        {{2, 6}, {44100.0f, 44100.0f}},
        {{2, 2}, {44100.0f, 22050.0f}},
        {{1, 1}, {22050.0f, 48000.0f}},
    };
    for (const SCase& entry : kCases) {
        SBytes first = sEncode(sFloatSine(22050, entry.mChannels[0], entry.mSampleRates[0]), entry.mChannels[0],
                               entry.mSampleRates[0], SVorbisAudioCodecSettings());
        SBytes second;
        {
            SLeakCheckPause pause;
            second = sEncode(sFloatSine(22050, entry.mChannels[1], entry.mSampleRates[1]), entry.mChannels[1],
                             entry.mSampleRates[1], SVorbisAudioCodecSettings());
        }
        for (UInt32 form = 0; form < 4; form++) {
            SDecoded alone;
            sDecode(first, alone, form);
            SDecoded decoded;
            sDecode(sChained({first, second}), decoded, form);
            // The reading must end with an error and not with the end of data, or the second link
            // would go missing unnoticed. The frames of the first link still have to be there in
            // full.
            EXPECT_EQ(decoded.mLastError, kMediaFileCouldNotReadAudioTrackError)
                    << entry.mChannels[1] << " " << entry.mSampleRates[1] << " " << form;
            EXPECT_EQ(decoded.mTrack->getChannels(), entry.mChannels[0]);
            EXPECT_EQ(decoded.mTrack->getSampleRate(false), entry.mSampleRates[0]);
            EXPECT_TRUE(decoded.mBytes == alone.mBytes) << entry.mChannels[1] << " " << form;
        }
    }
}
