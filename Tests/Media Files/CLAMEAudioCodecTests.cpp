/*
 * Checks the LAME encoder from its stored settings to the finished MP3 stream. Settings go through
 * versioned blobs, are made legal on a track, and reach the codec together with callbacks that
 * write into memory. SEncoding bundles that path for the tests that need a whole stream, and a
 * scanner then reads the result back to check its tag frame. The tests share one track object
 * through sTrack, which each call rewrites, so a reference from an earlier call shows the newest
 * values. The last test swaps a static flush hook and must put it back before other encoders run.
 */
#include "CLAMEAudioCodec.h"

#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CMPEGAudioStreamScanner.h"
#include "CMediaInfoBitrateInfo.h"
#include "SMemoryCodecStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns a blob into text, so that a failed comparison shows the differing bytes.
std::string sHex(const CData& data)
{
    std::string text;
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    for (UInt32 index = 0; index < data.getSize(); index++) {
        // Room for a space, two digits and the terminating zero. The first byte goes without the
        // space.
        char pair[4];
        std::snprintf(pair, sizeof(pair), index ? " %02x" : "%02x", bytes[index]);
        text += pair;
    }
    return text;
}

CData sBytes(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

// A track to encode; the info is rewritten by every call.
CAudioTrackMediaInfo& sTrack(Float32 sampleRate, UInt16 channels)
{
    // Made once and not destroyed at exit. Only the four values below are set on each call; codec
    // settings are not among them, so a test that depends on them sets them after the call.
    static CAudioTrackMediaInfo* sInfo = new CAudioTrackMediaInfo(nullptr);
    CAudioTrackMediaInfo& track = *sInfo;
    track.setCodecTypeID('LAME');
    track.setSampleRate(sampleRate);
    track.setChannels(channels);
    track.setBitDepth(16);
    return track;
}

// Encodes a second of a tone through a codec made by the registry into memory.
struct SEncoding {
    // Declared before the codec and so destroyed after it, since the codec is given callbacks into
    // this stream.
    SMemoryCodecStream mStream;
    std::unique_ptr<CAudioCodec> mCodec{CAudioCodecRegistry::createEncoder('LAME')};
    CTimeInfo mDuration;

    // Sets callbacks, settings and format before the first block, then returns the first error or
    // the result of finishing. Taking the first offered format requires one or two channels,
    // because for three the codec offers none.
    SError encode(const CLAMEAudioCodecEncodingSettings& settings, UInt16 channels, UInt32 frames = 44100)
    {
        mCodec->setEncodeCallbacks(mStream.getEncodeCallbacks());
        mCodec->setEncodingSettings(sMakeLAMEAudioCodecSettingsData(settings));
        mCodec->setEncodingAudioTrackMediaInfo(*mCodec->getEncodingAudioTrackMediaInfos(sTrack(44100, channels))[0]);
        // Interleaved 16-bit samples. The sine runs over the interleaved index, so in stereo the
        // two channels differ slightly.
        std::vector<SInt16> samples(frames * channels);
        for (UInt32 index = 0; index < samples.size(); index++)
            samples[index] = (SInt16) (8000 * std::sin(index * 0.05));
        // Feeds blocks of 1152 frames, the length of an MPEG-1 Layer III frame. The default 44100
        // frames make 38 full blocks and a last one of 324, so a short block is covered too.
        for (UInt32 start = 0; start < frames; start += 1152) {
            UInt32 count = std::min<UInt32>(1152, frames - start);
            // Sizes are in bytes, two per sample, while the last two arguments are frames. A full
            // stereo block has 1152 * 2 * 2 = 4608 bytes.
            CAudioData block(samples.data() + (start * channels), count * channels * 2, count * channels * 2, count,
                             count);
            SError error = mCodec->encode(block, mDuration);
            if (error != kNoError)
                return error;
        }
        return mCodec->finishEncode(mDuration);
    }

    std::string getTagMark() const
    {
        return std::string(reinterpret_cast<const char*>(mStream.mBytes.data()) + 36, 4);
    }
};

// Takes the place of the encoder's flush and reports failure by a negative count, leaving the
// buffer untouched.
int sFailingFlush(void* handle, UInt8* buffer, int size)
{
    return -1;
}

}

// Pins the written layout byte for byte and checks that older versions still read. A blob that is
// too short or of an unknown version must give the defaults.
TEST(CLAMEAudioCodecTests, SettingsBlobs)
{
    // 24 bytes: version 4, five flags, method 2, stereo mode 0, quality 5 at byte 8, and from byte
    // 12 three bit rates of four bytes each, high byte first. 00 00 00 80 is 128.
    EXPECT_EQ(sHex(sMakeLAMEAudioCodecSettingsData(CLAMEAudioCodecEncodingSettings())),
              "04 01 00 00 00 00 02 00 05 00 00 00 00 00 00 80 00 00 00 00 00 00 00 00");

    struct SCase {
        const char* mName;
        std::vector<UInt8> mBlob;
        // Adjustment, hard minimum, copyrighted, original, strict ISO, method, stereo, quality, rates.
        bool mFlags[5];
        UInt32 mMethod;
        UInt32 mStereoMode;
        UInt32 mQuality;
        UInt32 mRates[3];
    };
    // Bit rates are stored high byte first, so 0, 0, 1, 64 reads as 256 + 64 = 320. Versions 1 to
    // 3 are all expected to read as strict ISO, whereas the defaults have it off. Version 1 needs
    // 12 bytes: with 11 the whole blob is ignored, not read in part.
    const std::vector<SCase> kCases = {
            {"empty", {}, {true, false, false, false, false}, 2, 0, 5, {128, 0, 0}},
            {"version 1 of 11 bytes", {1, 1, 0, 2, 0, 0, 0, 192, 3, 0, 0}, {true, false, false, false, false},
             2, 0, 5, {128, 0, 0}},
            {"version 1", {1, 1, 0, 2, 0, 0, 0, 192, 3, 0, 0, 0}, {true, false, false, false, true}, 0, 2, 3,
             {192, 0, 0}},
            {"version 2", {2, 1, 1, 1, 3, 0, 0, 0, 0, 0, 0, 160, 0, 0, 0, 64, 0, 0, 1, 64, 7, 0, 0, 0},
             {true, true, false, false, true}, 1, 3, 7, {160, 64, 320}},
            {"version 3", {3, 0, 1, 1, 2, 1, 9, 0, 0, 0, 0, 96, 0, 0, 0, 32, 0, 0, 0, 128},
             {false, true, false, false, true}, 2, 1, 9, {96, 32, 128}},
            {"version 4", {4, 0, 0, 1, 1, 0, 0, 3, 2, 0, 0, 0, 0, 0, 1, 64, 0, 0, 0, 0, 0, 0, 0, 0},
             {false, false, true, true, false}, 0, 3, 2, {320, 0, 0}},
            {"version 4 too short", {4, 0, 0, 1, 1, 0, 0, 3, 2}, {true, false, false, false, false}, 2, 0, 5,
             {128, 0, 0}},
            {"version 5", std::vector<UInt8>(24, 5), {true, false, false, false, false}, 2, 0, 5, {128, 0, 0}},
    };
    for (const SCase& test : kCases) {
        CLAMEAudioCodecEncodingSettings settings;
        // A value that no case expects. Where a blob is rejected, finding 128 here proves that the
        // reader resets the record and does not just leave it alone.
        settings.mBitRate = 1;
        sGetLAMEAudioCodecEncodingSettings(settings, sBytes(test.mBlob));
        EXPECT_EQ(settings.mAllowSampleRateAdjustment, test.mFlags[0]) << test.mName;
        EXPECT_EQ(settings.mMinimumBitRateStrictlyEnforced, test.mFlags[1]) << test.mName;
        EXPECT_EQ(settings.mCopyrighted, test.mFlags[2]) << test.mName;
        EXPECT_EQ(settings.mOriginal, test.mFlags[3]) << test.mName;
        EXPECT_EQ(settings.mStrictISO, test.mFlags[4]) << test.mName;
        EXPECT_EQ(settings.mMethod, test.mMethod) << test.mName;
        EXPECT_EQ(settings.mStereoMode, test.mStereoMode) << test.mName;
        EXPECT_EQ(settings.mQuality, test.mQuality) << test.mName;
        EXPECT_EQ(settings.mBitRate, test.mRates[0]) << test.mName;
        EXPECT_EQ(settings.mMinimumBitRate, test.mRates[1]) << test.mName;
        EXPECT_EQ(settings.mMaximumBitRate, test.mRates[2]) << test.mName;
        // What is read writes back as it reads.
        CLAMEAudioCodecEncodingSettings again;
        sGetLAMEAudioCodecEncodingSettings(again, sMakeLAMEAudioCodecSettingsData(settings));
        EXPECT_EQ(sHex(sMakeLAMEAudioCodecSettingsData(again)), sHex(sMakeLAMEAudioCodecSettingsData(settings)));
    }
}

// The sample rate is settled first in effect, since it decides which bit rates are allowed; the
// bit rates are then moved into that list.
TEST(CLAMEAudioCodecTests, MakingFormatsLegal)
{
    struct SCase {
        Float32 mSampleRate;
        UInt32 mRates[3];
        Float32 mLegalRate;
        UInt32 mLegalRates[3];
    };
    // Sample rates go down to the next supported one, not to the nearest: 11000 becomes 8000
    // although 11025 is closer. At 44100 Hz, 144 lies between 128 and 160: the bit rate and the
    // maximum go up, the minimum goes down. Values outside the list move to its ends, as 320 to
    // 160 at 22050 Hz or 8 to 32 at 48000 Hz. Zero stays zero, and with sample rate 0 a bit rate
    // of 144 is kept.
    const SCase kCases[] = {
            {46000, {144, 144, 144}, 44100, {160, 128, 160}},
            {22050, {320, 0, 256}, 22050, {160, 0, 160}},
            {48000, {16, 8, 0}, 48000, {32, 32, 0}},
            {96000, {128, 0, 0}, 48000, {128, 0, 0}},
            {11000, {24, 0, 0}, 8000, {24, 0, 0}},
            {12500, {144, 0, 0}, 12000, {144, 0, 0}},
            {0, {144, 0, 0}, 0, {144, 0, 0}},
    };
    std::unique_ptr<CAudioCodecEncodingSettings> settings(
            CAudioCodecRegistry::createAudioCodecEncodingSettings('LAME'));
    ASSERT_NE(settings, nullptr);
    for (const SCase& test : kCases) {
        CLAMEAudioCodecEncodingSettings record;
        record.mBitRate = test.mRates[0];
        record.mMinimumBitRate = test.mRates[1];
        record.mMaximumBitRate = test.mRates[2];
        CAudioTrackMediaInfo& track = sTrack(test.mSampleRate, 2);
        // The bit rates travel inside the track's codec settings. makeLegal changes them there, so
        // they are read back from the track and not from the record.
        track.setCodecSettings(sMakeLAMEAudioCodecSettingsData(record));
        CAudioCodec::makeLegal(*settings, track);
        CLAMEAudioCodecEncodingSettings legal;
        sGetLAMEAudioCodecEncodingSettings(legal, track.getCodecSettings());
        EXPECT_EQ(track.getSampleRate(false), test.mLegalRate) << test.mSampleRate;
        EXPECT_EQ(legal.mBitRate, test.mLegalRates[0]) << test.mSampleRate;
        EXPECT_EQ(legal.mMinimumBitRate, test.mLegalRates[1]) << test.mSampleRate;
        EXPECT_EQ(legal.mMaximumBitRate, test.mLegalRates[2]) << test.mSampleRate;
    }
}

// The encoder takes one or two channels: a track of more, as a 5.1 source's "as the source" gives, becomes stereo,
// so that the encoder has a format to offer and the pipeline mixes down to it.
TEST(CLAMEAudioCodecTests, MakingFormatsLegalBoundsTheChannelsToStereo)
{
    std::unique_ptr<CAudioCodecEncodingSettings> settings(
            CAudioCodecRegistry::createAudioCodecEncodingSettings('LAME'));
    ASSERT_NE(settings, nullptr);
    CLAMEAudioCodec codec;
    for (UInt16 channels : {1, 2, 3, 6, 8})
        for (Float32 sampleRate : {0.0f, 48000.0f}) {
            CAudioTrackMediaInfo& track = sTrack(sampleRate, channels);
            CAudioCodec::makeLegal(*settings, track);
            UInt16 legal = std::min<UInt16>(channels, 2);
            EXPECT_EQ(track.getChannelCount(), legal) << channels << " at " << sampleRate;
            // One format must be offered after the change, also for tracks that began with 3, 6 or
            // 8 channels.
            EXPECT_EQ(codec.getEncodingAudioTrackMediaInfos(track).getCount(), 1u) << channels;
        }
}

TEST(CLAMEAudioCodecTests, RegistrationAndMenus)
{
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('LAME'), CString("L.A.M.E. (Mono, Stereo)"));
    EXPECT_EQ(CErrorRegistry::getMessage(kLAMEBufferTooSmallError), CString("Buffer Too Small Error"));
    std::unique_ptr<CAudioCodecEncodingSettings> settings(
            CAudioCodecRegistry::createAudioCodecEncodingSettings('LAME'));
    // Nine rates are the three each of MPEG-1, MPEG-2 and MPEG-2.5, from 8000 to 48000 Hz.
    EXPECT_EQ(CAudioCodec::getSampleRateCount(*settings), 9u);
    EXPECT_EQ(CAudioCodec::getBitsCount(*settings), 1u);
    CString name;
    // An MP3 stream has no bit depth of its own, so the single entry is labelled "n/a" although it
    // carries the number 32.
    EXPECT_EQ(CAudioCodec::getBitsAtIndex(*settings, 0, &name), 32);
    EXPECT_EQ(name, CString("n/a"));
    EXPECT_EQ(CAudioCodec::getChannelMapCount(*settings), 2u);

    struct SCase {
        Float32 mSampleRate;
        UInt32 mCount;
        UInt32 mFirst;
        UInt32 mLast;
    };
    // MPEG-1 rates such as 44100 Hz allow 14 bit rates from 32 to 320, and lower sample rates 14
    // from 8 to 160. Rate 0 offers both lists merged, 18 different values.
    for (const SCase& test : {SCase{0, 18, 8, 320}, SCase{44100, 14, 32, 320}, SCase{22050, 14, 8, 160}}) {
        TPtrArray<CMediaInfoBitrateInfo*> infos;
        sGetLAMEBitrateInfos(infos, sTrack(test.mSampleRate, 2));
        ASSERT_EQ(infos.getCount(), test.mCount) << test.mSampleRate;
        // Menu entries count in bits per second, the settings in thousands: 320 there is 320000
        // here.
        EXPECT_EQ(infos[0]->mBitRate, test.mFirst * 1000);
        EXPECT_EQ(infos[test.mCount - 1]->mBitRate, test.mLast * 1000);
        EXPECT_EQ(infos[0]->mName, CString(std::to_string(test.mFirst).c_str()) + CString(" kbps"));
    }
}

// The offered format describes the samples to feed in, not the MP3 that comes out: uncompressed
// 16-bit at the track's own rate and channels. More than two channels yield an empty list, not an
// error.
TEST(CLAMEAudioCodecTests, FormatsOffered)
{
    CLAMEAudioCodec codec;
    for (UInt16 channels : {1, 2, 3}) {
        TPtrArray<CAudioTrackMediaInfo*> infos = codec.getEncodingAudioTrackMediaInfos(sTrack(32000, channels));
        if (channels == 3) {
            EXPECT_TRUE(infos.isEmpty());
            continue;
        }
        ASSERT_EQ(infos.getCount(), 1u);
        EXPECT_EQ(infos[0]->getCodecTypeID(), 'NONE');
        EXPECT_EQ(infos[0]->getBitDepth(), 16);
        EXPECT_EQ(infos[0]->getChannelCount(), channels);
        EXPECT_EQ(infos[0]->getSampleRate(false), 32000.0f);
    }
}

// Method 0 is marked "Info", which LAME uses for constant bit rate, and the other methods "Xing".
// The tag also carries the delay and padding that a player needs to restore the exact length.
TEST(CLAMEAudioCodecTests, EveryMethodStartsWithATagFrame)
{
    struct SCase {
        UInt32 mMethod;
        UInt16 mChannels;
        const char* mMark;
    };
    for (const SCase& test : {SCase{0, 2, "Info"}, SCase{1, 2, "Xing"}, SCase{2, 2, "Xing"}, SCase{2, 1, "Xing"}}) {
        CLAMEAudioCodecEncodingSettings settings;
        settings.mMethod = test.mMethod;
        SEncoding encoding;
        ASSERT_EQ(encoding.encode(settings, test.mChannels), kNoError);
        // Mono frames have the shorter side information: the mark stands 15 bytes earlier.
        std::string mark(reinterpret_cast<const char*>(encoding.mStream.mBytes.data()) +
                                 ((test.mChannels == 1) ? 21 : 36),
                         4);
        EXPECT_EQ(mark, test.mMark) << test.mMethod;

        SMemoryCodecStream& stream = encoding.mStream;
        // Encoding has moved the position, and the scanner has to start at the tag frame.
        stream.mPosition = 0;
        SAudioCodecDecodeCallbacks callbacks = stream.getDecodeCallbacks();
        CMPEGAudioStreamScanner scanner({callbacks.getSizeProc, callbacks.seekProc, callbacks.getPositionProc,
                                         callbacks.readProc, callbacks.mUserData});
        EXPECT_EQ(scanner.hasSeekTable(), test.mMethod != 0);
        ASSERT_TRUE(scanner.hasEncoderDelay());
        // Taking the encoder's additions off the total must leave the frames fed in. If the stream
        // held 40 frames of 1152 samples, 46080 in all, delay and padding would have to add up to
        // 1980.
        EXPECT_EQ(scanner.getTotalSamples() - scanner.getEncoderDelay() - scanner.getEncoderPadding(), 44100u);
    }
}

TEST(CLAMEAudioCodecTests, OutputBufferAndFailures)
{
    CLAMEAudioCodecEncodingSettings settings;
    SEncoding encoding;
    encoding.mCodec->setEncodeCallbacks(encoding.mStream.getEncodeCallbacks());
    encoding.mCodec->setEncodingAudioTrackMediaInfo(sTrack(44100, 2));
    std::vector<SInt16> samples(1152 * 2, 0);
    CAudioData block(samples.data(), 1152 * 4, 1152 * 4, 1152, 1152);
    ASSERT_EQ(encoding.mCodec->encode(block, encoding.mDuration), kNoError);
    auto& codec = static_cast<CLAMEAudioCodec&>(*encoding.mCodec);
    // LAME's worst case for one call is 1.25 times the samples per channel plus 7200 bytes: 1152 *
    // 1.25 + 7200 = 8640. Stereo does not double the count.
    EXPECT_EQ(codec.getBufferSizeForTesting(), 8640u);

    // A failed flush loses frames: it is an error, and the encoder is closed all the same.
    CLAMEAudioCodec::setFlushProcForTesting(sFailingFlush);
    SEncoding failing;
    SError error = failing.encode(settings, 2, 4000);
    CLAMEAudioCodec::setFlushProcForTesting(nullptr);
    EXPECT_EQ(error, kLAMEBufferTooSmallError);
    // A failed finish must not leave the encoder open, so the error path has to release it as the
    // normal one does.
    EXPECT_FALSE(static_cast<CLAMEAudioCodec&>(*failing.mCodec).hasEncoderForTesting());

    // Three channels are refused; a write error comes back unchanged.
    CLAMEAudioCodec three;
    // The block still describes stereo; the track is what asks for three channels.
    three.setEncodingAudioTrackMediaInfo(sTrack(44100, 3));
    EXPECT_EQ(three.encode(block, encoding.mDuration), kParameterError);
    SEncoding refused;
    refused.mStream.mWriteError = makePOSIXError(ENOSPC);
    EXPECT_EQ(refused.encode(settings, 2), makePOSIXError(ENOSPC));
}
