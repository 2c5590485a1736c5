/*
 * Runs the platform audio codec over packet streams held in memory and checks packets, cookies,
 * frame counts, samples and errors. sEncode feeds a codec blocks of audio through a stream's
 * callbacks and collects the cookie after the end; a test then puts that cookie into the stream
 * before sDecode reads it back, where the codec has one. The results are held against the packed
 * input, known G.711 values, signal-to-noise limits or a libavcodec decoder on a single thread.
 * Further tests cover seeking, worker threads and damaged streams, and the last ones use child
 * processes with little address space to see failed allocations come back as errors.
 */
#include "CCoreAudioAudioCodec.h"

#include "AddressSpaceLimit.h"
#include "CAACAudioCodecEncodingSettings.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CAVAudioCodec.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileX.h"
#include "SLogRecorder.h"
#include "SMPUReadRequest.h"
#include "SPacketStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The channels value goes to the track as it is. It can be a plain count or a code such as 0x0406,
// whose count has to be asked of sGetChannelCount.
std::unique_ptr<CAudioTrackMediaInfo> sTrack(UInt32 codecID, UInt8 bits, UInt16 channels, Float32 rate = 44100.0f)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setCodecTypeID(codecID);
    track->setBitDepth(bits);
    track->setChannels(channels);
    track->setSampleRate(rate);
    return track;
}

// Interleaved float test audio: channel c a sine of 500 * (c + 1) Hz at the amplitude.
std::vector<float> sTones(UInt32 frames, UInt32 channels, float amplitude, bool onlyOne = false)
{
    // The rate is fixed at 44100, whatever track the samples are used with. In stereo, channel 0
    // has 500 Hz, a period of 88.2 frames, and channel 1 has 1000 Hz.
    std::vector<float> samples(frames * channels);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channels; channel++)
            samples[(frame * channels) + channel] =
                    (onlyOne && (channel != 0)) ? 0.0f
                                                : amplitude * (float) std::sin(2.0 * kPi * 500.0 * (channel + 1) *
                                                                               frame / 44100.0);
    return samples;
}

// mCookie is what the encoder returned. The stream has a cookie of its own, which sDecode's codec
// reads, so a test must copy this one over before it decodes Apple Lossless or AAC.
struct SEncoded {
    SPacketStream mStream;
    CData mCookie;
    UInt32 mPackets = 0;
    UInt64 mTrackFrames = 0;
    SError mError = kNoError;
};

// Encodes the bytes (frames of the codec's input form) in blocks of at most 4096 frames, as a writer does.
std::unique_ptr<SEncoded> sEncode(CAudioCodec& codec, const CAudioTrackMediaInfo& output, const void* bytes,
                                  UInt32 frames, const CData& settings = CData())
{
    auto encoded = std::make_unique<SEncoded>();
    codec.setEncodeCallbacks(encoded->mStream.getEncodeCallbacks());
    // The bytes must be in the first input form the codec offers for this output. The tests pass
    // packed integers for Apple Lossless and floats for the law codecs, IMA ADPCM and AAC.
    const CAudioTrackMediaInfo& input = *codec.getEncodingAudioTrackMediaInfos(output)[0];
    codec.setEncodingAudioTrackMediaInfo(input);
    codec.setEncodingSettings(settings);
    // Bytes of one frame in the input form: 16 bits in stereo give 2 * 2 = 4.
    UInt32 frameSize = (input.getBitDepth() / 8) * input.getChannelCount();
    CTimeInfo duration(CTimeInfo::kFormatSamples, 0, output.getSampleRate(false));
    // 10000 frames go in as 4096, 4096 and 1808. The first error stops the loop, and with 0 frames
    // it does not run at all, so null bytes are then allowed.
    for (UInt32 done = 0; (done < frames) && (encoded->mError == kNoError); done += 4096) {
        UInt32 count = std::min<UInt32>(4096, frames - done);
        CAudioData block((UInt8*) bytes + ((size_t) done * frameSize), count * frameSize, count * frameSize, count,
                         count);
        encoded->mError = codec.encode(block, duration);
    }
    // Finishing flushes what the codec still holds, and is left out after an error so that the
    // first error is the one reported.
    if (encoded->mError == kNoError)
        encoded->mError = codec.finishEncode(duration);
    // Read after finishEncode because a codec gives its cookie only then, as CookiesWaitForTheEnd
    // checks. The duration has been advanced by the encode calls and now holds the track's length.
    encoded->mCookie = codec.getEncodingSettings();
    encoded->mPackets = codec.getEncodingParameter();
    encoded->mTrackFrames = duration.getSampleCount();
    return encoded;
}

std::unique_ptr<SEncoded> sEncode(UInt32 codecID, UInt16 channels, const void* bytes, UInt32 frames, UInt8 bits = 16,
                                  const CData& settings = CData())
{
    // The encoder is used without a null check, so the ID must be one the registry can encode. For
    // AAC Low Delay it gives none, and that test builds the codec itself and takes the other
    // overload.
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createEncoder(codecID));
    return sEncode(*codec, *sTrack(codecID, bits, channels), bytes, frames, settings);
}

// Decodes the whole stream to interleaved float, in blocks of the capacity.
std::vector<float> sDecode(SPacketStream& stream, UInt32 codecID, UInt16 channels, SError* lastError = nullptr,
                           UInt32 capacity = 16384)
{
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder(codecID));
    codec->setDecodeCallbacks(stream.getDecodeCallbacks());
    std::unique_ptr<CAudioTrackMediaInfo> track = sTrack(codecID, 16, channels);
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(*track)[0]);
    std::vector<float> samples;
    CAudioData block(capacity);
    SError error;
    // The loop ends at the first error, and reaching the end of the data counts as one. So
    // lastError is not kNoError on return, and the samples from before the error are kept.
    while ((error = codec->decode(block, SMPUReadRequest::getDefault())) == kNoError) {
        const float* decoded = static_cast<const float*>(block.getBytes());
        samples.insert(samples.end(), decoded, decoded + (block.getUsedByteCount() / sizeof(float)));
    }
    if (lastError != nullptr)
        *lastError = error;
    return samples;
}

// Packed little-endian integers of the depth from the float samples.
std::vector<UInt8> sPack(const std::vector<float>& samples, UInt32 bits)
{
    std::vector<UInt8> bytes;
    // The full scale is 32767 for 16 bits. A sample of 0.5 gives 16383.5, which lround takes to
    // 16384, stored as the bytes 0x00 0x40.
    double scale = std::ldexp(1.0, (int) bits - 1) - 1.0;
    for (float sample : samples) {
        SInt32 value = (SInt32) std::lround(sample * scale);
        for (UInt32 index = 0; index < bits / 8; index++)
            bytes.push_back((UInt8) (value >> (8 * index)));
    }
    return bytes;
}

std::vector<float> sUnpack(const std::vector<UInt8>& bytes, UInt32 bits)
{
    std::vector<float> samples;
    UInt32 size = bits / 8;
    // The bytes are shifted to the top of a 32-bit integer so that the sample's sign bit becomes
    // the integer's. For 16 bits, 0x00 0x40 becomes 0x40000000, which over 2^31 is 0.5. An
    // incomplete sample at the end is left out.
    for (size_t offset = 0; offset + size <= bytes.size(); offset += size) {
        SInt32 value = 0;
        for (UInt32 index = 0; index < size; index++)
            value |= (SInt32) bytes[offset + index] << (8 * index + (32 - bits));
        samples.push_back((float) (value / 2147483648.0));
    }
    return samples;
}

// The ratio in decibels: noise of a hundredth of the signal's energy gives 20. A positive lag
// means the decoded audio comes late, counted in interleaved samples, not frames.
double sSNR(const std::vector<float>& reference, const std::vector<float>& decoded, SInt32 lag = 0)
{
    double signal = 0.0, noise = 0.0;
    for (size_t index = 0; index < reference.size(); index++) {
        SInt64 other = (SInt64) index + lag;
        // Positions outside the decoded audio count as silence, so missing samples add to the
        // noise instead of being passed over.
        double value = ((other >= 0) && ((size_t) other < decoded.size())) ? decoded[(size_t) other] : 0.0;
        signal += reference[index] * reference[index];
        noise += (reference[index] - value) * (reference[index] - value);
    }
    // The floor under the noise keeps the division finite when both signals are equal.
    return 10.0 * std::log10(signal / std::max(noise, 1e-20));
}

// The lag (in samples of one channel) at which the decoded channel best matches the reference.
SInt32 sBestLag(const std::vector<float>& reference, const std::vector<float>& decoded, UInt32 channels)
{
    SInt32 best = 0;
    double bestSum = -1e30;
    // Tries shifts of up to 1100 frames both ways, a little more than an AAC packet of 1024, and
    // looks at the first channel alone. The products add up highest where the waves line up.
    for (SInt32 lag = -1100; lag <= 1100; lag++) {
        double sum = 0.0;
        for (size_t frame = 0; frame < reference.size() / channels; frame++) {
            SInt64 other = (SInt64) frame + lag;
            if ((other >= 0) && ((size_t) other < decoded.size() / channels))
                sum += reference[frame * channels] * decoded[(size_t) other * channels];
        }
        // A strict comparison, so among equal sums the lowest lag stays.
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// The threads the process runs now.
size_t sThreadCount()
{
    // Linux keeps one directory entry there for each thread of the process, so their number is the
    // count.
    return (size_t) std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                  std::filesystem::directory_iterator());
}

// An Apple Lossless decoder of the stream's cookie on that many threads (1: the caller's alone).
std::unique_ptr<Host::CAVAudioDecoder> sMakeALACDecoder(const SPacketStream& stream, UInt16 channels, UInt32 threads)
{
    // This goes straight to the decoder beneath the codec, where the thread count can be chosen;
    // the registry's codec takes no such number from a test.
    Host::CAVAudioCodec::SParameters parameters{};
    parameters.mFormat = Host::CAVAudioCodec::kFormatALAC;
    parameters.mSampleRate = 44100;
    parameters.mChannelCount = channels;
    parameters.mThreadCount = threads;
    // libavcodec takes the configuration inside its atom.
    parameters.mExtraData = {0, 0, 0, 36, 'a', 'l', 'a', 'c', 0, 0, 0, 0};
    // The cookie must be the bare 24 bytes the encoder gives: with the 12 bytes of atom header
    // before it they make the 36 that the header states.
    const UInt8* cookie = static_cast<const UInt8*>(stream.mCookie.getBytePtr());
    parameters.mExtraData.insert(parameters.mExtraData.end(), cookie, cookie + stream.mCookie.getSize());
    // The result is not passed on. A decoder that could not be made shows as a null pointer, which
    // sDecodeOnOneThread checks.
    Host::CAVAudioCodec::EResult result;
    return std::unique_ptr<Host::CAVAudioDecoder>(Host::CAVAudioDecoder::create(parameters, result));
}

// Every packet of an Apple Lossless stream decoded on the caller's thread alone.
std::vector<float> sDecodeOnOneThread(const SPacketStream& stream, UInt16 channels)
{
    std::unique_ptr<Host::CAVAudioDecoder> decoder = sMakeALACDecoder(stream, channels, 1);
    std::vector<float> samples;
    if (decoder == nullptr) {
        ADD_FAILURE() << "no decoder";
        return samples;
    }
    // The decoder appends to samples, so the packets must go in stream order. The drain after the
    // last one fetches what the decoder may still hold back.
    for (const auto& packet : stream.mPackets)
        EXPECT_EQ(decoder->decode(stream.mBytes.data() + packet->mByteOffset, packet->mByteCount, samples),
                  Host::CAVAudioCodec::kResultOK);
    EXPECT_EQ(decoder->drain(samples), Host::CAVAudioCodec::kResultOK);
    return samples;
}

} // namespace

// MARK: Registration

TEST(CCoreAudioAudioCodecTests, RegistersTheTableWithAACLowDelayForDecodingOnly)
{
    struct SCase {
        UInt32 mCodecID;
        const char* mName;
        bool mEncodes;
    };
    const SCase cases[] = {
            {'mp4a', "AAC Low Complexity", true},  {'aacl', "AAC Low Delay", false},
            {'alaw', "ALaw 2:1", true},            {'ima4', "Apple IMA ADPCM 4:1", true},
            {'alac', "Apple Lossless", true},      {'QDM2', "QDesign Music 2", false},
            {'Qclp', "Qualcomm PureVoice\u2122", false}, {'ulaw', "\u00B5Law 2:1", true},
    };
    // The dynamic_cast gives null both for a missing decoder and for one of another class, so the
    // one check covers both. For the codecs that cannot encode, the registry must give no encoder.
    for (const SCase& testCase : cases) {
        EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID(testCase.mCodecID), CString(testCase.mName));
        std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(testCase.mCodecID));
        EXPECT_NE(dynamic_cast<CCoreAudioAudioCodec*>(decoder.get()), nullptr);
        std::unique_ptr<CAudioCodec> encoder(CAudioCodecRegistry::createEncoder(testCase.mCodecID));
        EXPECT_EQ(encoder != nullptr, testCase.mEncodes) << testCase.mName;
    }
}

TEST(CCoreAudioAudioCodecTests, AppleLosslessOffersWhatTheEncoderTakes)
{
    std::unique_ptr<CAudioCodecEncodingSettings> settings(
            CAudioCodecRegistry::createAudioCodecEncodingSettings('alac'));
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(CAudioCodec::getBitsCount(*settings), 2u);
    EXPECT_EQ(CAudioCodec::getBitsAtIndex(*settings, 1), 24);
    EXPECT_EQ(CAudioCodec::getChannelMapCount(*settings), 8u);
    // 32 bits is more than the settings offer, and makeLegal must bring the depth down to 24, the
    // highest of the two.
    std::unique_ptr<CAudioTrackMediaInfo> track = sTrack('alac', 32, 2);
    CAudioCodec::makeLegal(*settings, *track);
    EXPECT_EQ(track->getBitDepth(), 24);

    // Set up directly anyway, 32 bits are refused by the converter.
    std::vector<UInt8> bytes(4096 * 8);
    CCoreAudioAudioCodec codec('alac');
    EXPECT_EQ(sEncode(codec, *sTrack('alac', 32, 2), bytes.data(), 100)->mError, makeOSStatusError('fmt?'));
}

// MARK: Apple Lossless

TEST(CCoreAudioAudioCodecTests, AppleLosslessRoundTripsExactly)
{
    // 10000 frames make two full packets of 4096 and one of 1808. The last count must be the true
    // one, or the decoded audio would come out longer than the input.
    for (UInt8 bits : {16, 24})
        for (UInt16 channels : {1, 2, 6}) {
            std::vector<UInt8> input = sPack(sTones(10000, channels, 0.5f), bits);
            std::unique_ptr<SEncoded> encoded = sEncode('alac', channels, input.data(), 10000, bits);
            ASSERT_EQ(encoded->mError, kNoError);
            EXPECT_EQ(encoded->mPackets, 3u);
            ASSERT_EQ(encoded->mStream.mPackets.size(), 3u);
            EXPECT_EQ(encoded->mStream.mPackets[0]->mFrameCount, 4096u);
            EXPECT_EQ(encoded->mStream.mPackets[1]->mFrameCount, 4096u);
            EXPECT_EQ(encoded->mStream.mPackets[2]->mFrameCount, 1808u);
            EXPECT_EQ(encoded->mTrackFrames, 10000u);

            // The numbers in the cookie are big-endian: 0x00001000 is the 4096 frames of a packet,
            // and the last four bytes hold the rate, 0x0000AC44 for 44100.
            const UInt8* cookie = static_cast<const UInt8*>(encoded->mCookie.getBytePtr());
            ASSERT_EQ(encoded->mCookie.getSize(), 24u);
            EXPECT_EQ(std::vector<UInt8>(cookie, cookie + 4), (std::vector<UInt8>{0, 0, 0x10, 0}));
            EXPECT_EQ(cookie[5], bits);
            EXPECT_EQ(cookie[9], channels);
            EXPECT_EQ((cookie[20] << 24) | (cookie[21] << 16) | (cookie[22] << 8) | cookie[23], 44100);

            encoded->mStream.mCookie = encoded->mCookie;
            std::vector<float> decoded = sDecode(encoded->mStream, 'alac', channels);
            // The expected samples come from the packed integers and not from the tones, since
            // packing has already rounded them. From there on the codec may lose nothing, so the
            // comparison is exact.
            std::vector<float> expected = sUnpack(input, bits);
            ASSERT_EQ(decoded.size(), expected.size());
            EXPECT_EQ(decoded, expected) << (int) bits << " bits, " << channels << " channels";

            // The cookie inside the container a movie file keeps decodes the same.
            std::vector<UInt8> container{0, 0, 0, 12, 'f', 'r', 'm', 'a', 'a', 'l', 'a', 'c',
                                         0, 0, 0, 36, 'a', 'l', 'a', 'c', 0, 0, 0, 0};
            // Three atoms, 56 bytes together: 12 that name the format, 36 with the cookie in them,
            // and 8 that end the list. The decoder has to find the cookie inside.
            container.insert(container.end(), cookie, cookie + 24);
            container.insert(container.end(), {0, 0, 0, 8, 0, 0, 0, 0});
            encoded->mStream.mCookie = CData(container.data(), (UInt32) container.size());
            EXPECT_EQ(sDecode(encoded->mStream, 'alac', channels), expected);
        }
}

// Stereo Apple Lossless of more packets than threads and runs, a short last one, and noise so that no two packets
// are alike.
constexpr UInt32 kNoisyPackets = 40;
// 40 * 4096 - 1000 is 162840 frames, so the last packet holds 3096.
constexpr UInt32 kNoisyFrames = (kNoisyPackets * 4096) - 1000;

std::unique_ptr<SEncoded> sEncodeNoisyALAC()
{
    std::vector<float> signal = sTones(kNoisyFrames, 2, 0.4f);
    // A fixed seed gives the same noise on each run. Tone and noise together peak at 0.45, which
    // leaves packing free of clipping.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (float& sample : signal)
        sample += noise(random);
    std::vector<UInt8> input = sPack(signal, 16);
    std::unique_ptr<SEncoded> encoded = sEncode('alac', 2, input.data(), kNoisyFrames, 16);
    // EXPECT, because an ASSERT cannot be used in a function that returns a value. The tests
    // therefore assert the packet count again before they index into the packets.
    EXPECT_EQ(encoded->mError, kNoError);
    EXPECT_EQ(encoded->mStream.mPackets.size(), kNoisyPackets);
    encoded->mStream.mCookie = encoded->mCookie;
    return encoded;
}

TEST(CCoreAudioAudioCodecTests, AppleLosslessOnWorkerThreadsDecodesAsOneThread)
{
    constexpr UInt32 kFrames = kNoisyFrames;
    std::unique_ptr<SEncoded> encoded = sEncodeNoisyALAC();
    ASSERT_EQ(encoded->mStream.mPackets.size(), kNoisyPackets);
    // The reference comes from a decoder with one thread, so a difference below is due to the
    // codec's way of spreading the work and not to the encoding.
    std::vector<float> expected = sDecodeOnOneThread(encoded->mStream, 2);
    ASSERT_EQ(expected.size(), (size_t) kFrames * 2);

    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder('alac'));
    codec->setDecodeCallbacks(encoded->mStream.getDecodeCallbacks());
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(*sTrack('alac', 16, 2))[0]);
    // Counted before the first decode, so that threads started by decoding show up as a rise.
    size_t threadsBefore = sThreadCount();
    CAudioData block(16384);
    // Reads at most the blocks (all when 0) from the request on; each must be the reference at its position.
    auto read = [&](const SMPUReadRequest& first, UInt32 blocks) {
        // The given request, perhaps a seek, serves the first decode alone. The later ones use the
        // default request and must go on from there.
        const SMPUReadRequest* request = &first;
        UInt64 position = 0;
        bool started = false;
        SError error;
        for (UInt32 count = 0; (blocks == 0) || (count < blocks); count++) {
            error = codec->decode(block, *request);
            request = &SMPUReadRequest::getDefault();
            if (error != kNoError)
                break;
            UInt64 start = block.getTimeInfo().getSampleCount();
            // The first block may start anywhere, as a seek can land before the frame asked for.
            // From the second on, a block must begin where the one before ended, without a gap or
            // a repeat.
            EXPECT_TRUE(!started || (start == position)) << start;
            started = true;
            position = start + block.getFrameCount();
            const float* samples = static_cast<const float*>(block.getBytes());
            // Checked before the comparison, which would otherwise read past the end of the
            // expected samples.
            if (position > kFrames) {
                ADD_FAILURE() << "frames past the end at " << start;
                break;
            }
            auto reference = expected.begin() + (std::ptrdiff_t) (start * 2);
            if (!std::equal(samples, samples + (block.getFrameCount() * 2), reference)) {
                ADD_FAILURE() << "samples differ in the block at " << start;
                break;
            }
        }
        // The position is the frame after the last block that was read, also when an error ended
        // the loop.
        return std::make_pair(position, error);
    };
    auto seek = [](UInt64 frame) {
        return SMPUReadRequest{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, frame, 44100.0f)};
    };

    // From the start to the end, where the last packets come out of the threads.
    EXPECT_EQ(read(SMPUReadRequest::getDefault(), 0), std::make_pair((UInt64) kFrames, kEndOfDataError));
    // With one processor, or when the number is unknown and given as 0, a rise in threads is not
    // asked for.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(sThreadCount(), threadsBefore);
    }
    // After the end, to the start again; in the middle and a few blocks on; into the last packets; the short last one.
    EXPECT_EQ(read(seek(0), 0), std::make_pair((UInt64) kFrames, kEndOfDataError));
    // The seek goes back to the start of packet 20. A block of 16384 bytes holds 2048 stereo float
    // frames, so three of them end at 81920 + 6144 = 88064, without the 100.
    EXPECT_EQ(read(seek((20 * 4096) + 100), 3).first, (20 * 4096) + (3 * 2048));
    EXPECT_EQ(read(seek(36 * 4096), 0), std::make_pair((UInt64) kFrames, kEndOfDataError));
    EXPECT_EQ(read(seek(5 * 4096), 1).first, (5 * 4096) + 2048);
    // Packet 39 is the last and has 3096 frames, which take one block of 2048 and one of 1048.
    EXPECT_EQ(read(seek(39 * 4096), 0), std::make_pair((UInt64) kFrames, kEndOfDataError));
}

TEST(CCoreAudioAudioCodecTests, AppleLosslessPacketsAnywhereInTheStreamDecodeAlike)
{
    std::unique_ptr<SEncoded> encoded = sEncodeNoisyALAC();
    const SPacketStream& original = encoded->mStream;
    ASSERT_EQ(original.mPackets.size(), kNoisyPackets);
    std::vector<float> expected = sDecodeOnOneThread(original, 2);
    // The stream laid out again: packet i at gap + the bytes of the packets placed before it, in the order given;
    // cut after that many packets' bytes.
    auto layOut = [&](UInt32 gap, bool reversed, UInt32 cutAfter) {
        auto stream = std::make_unique<SPacketStream>();
        stream->mCookie = original.mCookie;
        // The packet descriptions are copied with the offsets of the original stream. These are
        // still needed below to find the bytes, and are replaced as the packets are placed.
        for (UInt32 index = 0; index < kNoisyPackets; index++)
            stream->mPackets.push_back(std::make_unique<SAudioPacketInfo>(*original.mPackets[index]));
        for (UInt32 placed = 0; placed < kNoisyPackets; placed++) {
            SAudioPacketInfo& packet = *stream->mPackets[reversed ? kNoisyPackets - 1 - placed : placed];
            // Must be taken before the packet's offset is overwritten two lines on, since until
            // then it refers to the original stream.
            const UInt8* bytes = original.mBytes.data() + packet.mByteOffset;
            stream->mBytes.insert(stream->mBytes.end(), gap, 0xA5);
            // The offset is where the packet's bytes begin, after the gap. A packet beyond the cut
            // still gets an offset but no bytes, so the stream's table promises more than its data
            // holds.
            packet.mByteOffset = stream->mBytes.size();
            if (placed < cutAfter)
                stream->mBytes.insert(stream->mBytes.end(), bytes, bytes + packet.mByteCount);
        }
        return stream;
    };
    struct SCase {
        const char* mName;
        UInt32 mGap;
        bool mIsReversed;
        UInt32 mCutAfter;
        // The upper limit for read calls. Packets that lie end to end can be fetched 8 at a time,
        // so 40 of them may take 40 / 8 + 1 = 6 reads; packets apart or backwards may take 41.
        size_t mMostReads;
    };
    const SCase cases[] = {
            {"end to end, read in runs", 0, false, kNoisyPackets, (kNoisyPackets / 8) + 1},
            {"apart", 3, false, kNoisyPackets, kNoisyPackets + 1},
            {"backwards", 0, true, kNoisyPackets, kNoisyPackets + 1},
            {"cut inside a run", 0, false, 13, 3},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        std::unique_ptr<SPacketStream> stream = layOut(testCase.mGap, testCase.mIsReversed, testCase.mCutAfter);
        SError error;
        std::vector<float> decoded = sDecode(*stream, 'alac', 2, &error);
        EXPECT_EQ(error, kEndOfDataError);
        // With the cut after 13 packets, those 13 must still come out in full although they end
        // inside a run of 8: 13 * 4096 * 2 is 106496 samples.
        size_t whole = (testCase.mCutAfter == kNoisyPackets) ? expected.size() : testCase.mCutAfter * 4096 * 2;
        EXPECT_EQ(decoded, std::vector<float>(expected.begin(), expected.begin() + (std::ptrdiff_t) whole));
        EXPECT_LE(stream->mReadCount, testCase.mMostReads);
    }
}

TEST(CCoreAudioAudioCodecTests, DamagedAppleLosslessPacketOnWorkerThreadsFailsAsOnOne)
{
    std::unique_ptr<SEncoded> encoded = sEncodeNoisyALAC();
    SPacketStream& stream = encoded->mStream;
    ASSERT_EQ(stream.mPackets.size(), kNoisyPackets);
    std::mt19937 random(5);
    const SAudioPacketInfo& damaged = *stream.mPackets[17];
    // The first 8 bytes of the packet stay as they were and its size is unchanged, so the packets
    // around it are still found in their places.
    for (UInt32 index = 8; index < damaged.mByteCount; index++)
        stream.mBytes[damaged.mByteOffset + index] = (UInt8) random();
    // Every packet, then the drain until it gives nothing: the frames and the failures.
    auto decode = [&](UInt32 threads) {
        std::unique_ptr<Host::CAVAudioDecoder> decoder = sMakeALACDecoder(stream, 2, threads);
        std::vector<float> samples;
        UInt32 failures = 0;
        // The comparison counts as 0 or 1, and decoding goes on after a failure, so the packets
        // behind the damaged one are decoded too.
        for (const auto& packet : stream.mPackets)
            failures += decoder->decode(stream.mBytes.data() + packet->mByteOffset, packet->mByteCount, samples) !=
                        Host::CAVAudioCodec::kResultOK;
        // With threads a failure may come out in the drain instead of in the call that took the
        // packet. The loop ends at a call that succeeds and adds nothing, and the limit of 80
        // calls keeps a decoder that goes on failing from hanging the test.
        for (UInt32 calls = 0; calls < 2 * kNoisyPackets; calls++) {
            size_t before = samples.size();
            bool failed = decoder->drain(samples) != Host::CAVAudioCodec::kResultOK;
            failures += failed;
            if (!failed && (samples.size() == before))
                break;
        }
        return std::make_pair(samples, failures);
    };
    // On one thread the damaged packet costs some frames and gives exactly one failure. The
    // decoders with 2 and 5 threads must give the same samples and the same number.
    auto [expected, expectedFailures] = decode(1);
    EXPECT_LT(expected.size(), (size_t) kNoisyFrames * 2);
    EXPECT_EQ(expectedFailures, 1u);
    for (UInt32 threads : {2u, 5u})
        EXPECT_EQ(decode(threads), std::make_pair(expected, expectedFailures)) << threads << " threads";
}

TEST(CCoreAudioAudioCodecTests, CookiesWaitForTheEnd)
{
    std::vector<UInt8> input(4096 * 4);
    for (UInt32 codecID : {'alac', 'mp4a', 'alaw'}) {
        std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createEncoder(codecID));
        SPacketStream stream;
        codec->setEncodeCallbacks(stream.getEncodeCallbacks());
        codec->setEncodingAudioTrackMediaInfo(*codec->getEncodingAudioTrackMediaInfos(*sTrack(codecID, 16, 2))[0]);
        CTimeInfo duration(CTimeInfo::kFormatSamples, 0, 44100.0f);
        CAudioData block(input.data(), (UInt32) input.size(), 2048 * 4, 2048, 2048);
        ASSERT_EQ(codec->encode(block, duration), kNoError);
        // One block of 2048 frames is in, and no cookie may be given yet. After the end Apple
        // Lossless and AAC have one, while A-law, which needs none, stays without.
        EXPECT_TRUE(codec->getEncodingSettings().isEmpty());
        ASSERT_EQ(codec->finishEncode(duration), kNoError);
        EXPECT_EQ(codec->getEncodingSettings().isEmpty(), codecID == 'alaw');
    }

    // Finished without a block: an empty stream, and the cookie.
    std::unique_ptr<SEncoded> empty = sEncode('mp4a', 2, nullptr, 0, 32);
    EXPECT_EQ(empty->mError, kNoError);
    EXPECT_EQ(empty->mTrackFrames, 0u);
    EXPECT_FALSE(empty->mCookie.isEmpty());
}

// MARK: G.711

TEST(CCoreAudioAudioCodecTests, LawCodesDecodeToG711)
{
    struct SCase {
        UInt32 mCodecID;
        UInt8 mCode;
        SInt32 mValue;
    };
    const SCase cases[] = {{'ulaw', 0x00, -32124}, {'ulaw', 0x80, 32124}, {'ulaw', 0xFF, 0},
                           {'alaw', 0xD5, 8},      {'alaw', 0x2A, -32256}};
    for (UInt32 codecID : {'ulaw', 'alaw'}) {
        SPacketStream stream;
        // One byte is one mono sample, so the stream holds the codes 0 to 255 in order and
        // decoded[code] is the value of that code.
        for (UInt32 code = 0; code < 256; code++)
            stream.mBytes.push_back((UInt8) code);
        SError error;
        std::vector<float> decoded = sDecode(stream, codecID, 1, &error);
        ASSERT_EQ(decoded.size(), 256u) << std::hex << error;
        for (const SCase& testCase : cases) {
            if (testCase.mCodecID == codecID) {
                // The table has 16-bit values and the decoder gives them over 32768: code 0x80 in
                // µ-law must be 32124 / 32768.
                EXPECT_EQ(decoded[testCase.mCode], testCase.mValue / 32768.0f);
            }
        }

        // Every code comes back as itself through the encoder.
        std::unique_ptr<SEncoded> encoded = sEncode(codecID, 1, decoded.data(), 256);
        ASSERT_EQ(encoded->mError, kNoError);
        EXPECT_EQ(encoded->mTrackFrames, 256u);
        std::vector<float> again = sDecode(encoded->mStream, codecID, 1);
        // The decoded values are compared, not the bytes. Two codes may share a value, as 0x7F and
        // 0xFF both mean zero in µ-law, and the encoder can return just one of them.
        EXPECT_EQ(again, decoded);
    }
}

TEST(CCoreAudioAudioCodecTests, LawEncodingStaysWithinOneStep)
{
    // At 0.9 the peaks reach about 29491 of 32768, in the top segment, where the steps are widest.
    std::vector<float> input = sTones(2000, 2, 0.9f);
    for (UInt32 codecID : {'ulaw', 'alaw'}) {
        std::unique_ptr<SEncoded> encoded = sEncode(codecID, 2, input.data(), 2000);
        // One byte a sample: 2000 frames of 2 channels.
        ASSERT_EQ(encoded->mStream.mBytes.size(), 4000u);
        std::vector<float> decoded = sDecode(encoded->mStream, codecID, 2);
        ASSERT_EQ(decoded.size(), input.size());
        for (size_t index = 0; index < input.size(); index++) {
            // A step of the logarithmic scale is at most 1/16 of the value's segment: 1024 of 32768 at the top.
            EXPECT_NEAR(decoded[index], input[index], 1024.0 / 32768.0);
        }
    }
}

// MARK: IMA ADPCM

TEST(CCoreAudioAudioCodecTests, IMAADPCMWritesWholePackets)
{
    // 1000 frames need 16 packets of 64. A packet takes 34 bytes for a channel, which makes 544
    // bytes in mono and 1088 in stereo.
    for (UInt16 channels : {1, 2}) {
        std::vector<float> input = sTones(1000, channels, 0.5f);
        std::unique_ptr<SEncoded> encoded = sEncode('ima4', channels, input.data(), 1000);
        ASSERT_EQ(encoded->mError, kNoError);
        EXPECT_EQ(encoded->mPackets, 16u);
        EXPECT_EQ(encoded->mStream.mBytes.size(), 16u * 34 * channels);
        // The track's length counts the filled last packet, 16 * 64, and not the 1000 frames that
        // went in.
        EXPECT_EQ(encoded->mTrackFrames, 1024u);
        std::vector<float> decoded = sDecode(encoded->mStream, 'ima4', channels);
        ASSERT_EQ(decoded.size(), 1024u * channels);
        // The 24 frames of filling are cut off, as there is no input to hold them against.
        decoded.resize(input.size());
        EXPECT_GT(sSNR(input, decoded), 20.0);
    }
}

TEST(CCoreAudioAudioCodecTests, IMAADPCMReadsWholePacketsAndSizes)
{
    // 16384 stereo bytes hold 240 whole packets: the last 64 bytes are no packet.
    SPacketStream stereo;
    // A stereo packet has 68 bytes. 240 of them take 16320, and the decoder must leave the other
    // 64 alone instead of decoding part of a packet.
    stereo.mBytes.assign(16384, 0);
    EXPECT_EQ(sDecode(stereo, 'ima4', 2).size(), 240u * 64 * 2);

    SPacketStream mono;
    // 34000 bytes are 1000 packets or 64000 frames. At 44100 frames a second the 272000 bits give
    // 272000 * 44100 / 64000 = 187425 bits a second.
    mono.mBytes.assign(34000, 0);
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder('ima4'));
    codec->setDecodeCallbacks(mono.getDecodeCallbacks());
    std::unique_ptr<CAudioTrackMediaInfo> track = sTrack('ima4', 16, 1);
    ASSERT_EQ(codec->setupForDecode(*track, CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate, nullptr),
              kNoError);
    EXPECT_EQ(track->getDuration().getSampleCount(), 64000u);
    EXPECT_EQ(track->getBitRate(), 187425u);
}

// MARK: AAC

TEST(CCoreAudioAudioCodecTests, AACKeepsTheFrameCountAndTheAlignment)
{
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 0;
    settings.mBitRate = 128000;
    CData settingsData = sMakeAACLCAudioCodecSettingsData(settings);
    // 1000 frames fit into one AAC packet of 1024, while 10000 take several, so both a stream that
    // ends in its first packet and a longer one are covered.
    for (UInt32 frames : {1000, 10000}) {
        // A -6 dBFS 1 kHz tone in both channels.
        std::vector<float> input(frames * 2);
        for (UInt32 frame = 0; frame < frames; frame++)
            input[2 * frame] = input[(2 * frame) + 1] = 0.5f * (float) std::sin(2.0 * kPi * 1000.0 * frame / 44100.0);
        std::unique_ptr<SEncoded> encoded = sEncode('mp4a', 2, input.data(), frames, 32, settingsData);
        ASSERT_EQ(encoded->mError, kNoError);
        // The packets' frame counts must add up to the input exactly, although AAC codes 1024
        // frames at a time: the encoder's filling may not be counted as audio.
        EXPECT_EQ(encoded->mStream.getFrameCount(), frames);
        EXPECT_EQ(encoded->mPackets, encoded->mStream.mPackets.size());
        EXPECT_EQ(encoded->mTrackFrames, frames);

        // The ES descriptor: tags 3, 4 (MPEG-4 audio, audio stream), 5 (the AudioSpecificConfig), 6.
        const UInt8* cookie = static_cast<const UInt8*>(encoded->mCookie.getBytePtr());
        ASSERT_GE(encoded->mCookie.getSize(), 36u);
        EXPECT_EQ(std::vector<UInt8>(cookie, cookie + 4), (std::vector<UInt8>{3, 0x80, 0x80, 0x80}));
        EXPECT_EQ(cookie[8], 4);
        EXPECT_EQ(cookie[13], 0x40);
        EXPECT_EQ(cookie[14] & 0xFC, 0x14);
        EXPECT_EQ(cookie[26], 5);
        // The last byte of the length that follows tag 5. The configuration begins at byte 31, and
        // behind it come 6 bytes: tag 6, four bytes of length and one of content.
        UInt32 configSize = cookie[30];
        ASSERT_EQ(encoded->mCookie.getSize(), 31 + configSize + 6);
        // 0x12 0x10 in bits is 00010 0100 0010 000: object type 2, which is Low Complexity, rate
        // index 4 for 44100, and 2 channels.
        EXPECT_EQ(cookie[31], 0x12);
        EXPECT_EQ(cookie[32], 0x10);
        EXPECT_EQ(cookie[31 + configSize], 6);

        encoded->mStream.mCookie = encoded->mCookie;
        std::vector<float> decoded = sDecode(encoded->mStream, 'mp4a', 2);
        ASSERT_EQ(decoded.size(), frames * 2u);
        // A lag of 0 shows that the delay of encoder and decoder has been taken out. Without that
        // the tone would come out late.
        EXPECT_EQ(sBestLag(input, decoded, 2), 0);
        // libavcodec's encoder needs a few packets to settle; away from the edges it must be clean.
        if (frames == 10000) {
            // 4000 samples are 2000 stereo frames, about two packets, taken off at both ends. 6000
            // of the 10000 frames are left to measure.
            std::vector<float> body(input.begin() + 4000, input.end() - 4000);
            std::vector<float> decodedBody(decoded.begin() + 4000, decoded.end() - 4000);
            EXPECT_GE(sSNR(body, decodedBody), 30.0);
        }

        // A bare AudioSpecificConfig serves as well.
        encoded->mStream.mCookie = CData(cookie + 31, configSize);
        EXPECT_EQ(sDecode(encoded->mStream, 'mp4a', 2), decoded);
    }
}

TEST(CCoreAudioAudioCodecTests, ToneStaysInItsChannel)
{
    struct SCase {
        UInt32 mCodecID;
        UInt16 mChannels;
        UInt8 mBits;
    };
    for (const SCase& testCase : {SCase{'alac', 6, 16}, SCase{'mp4a', 0x0406, 32}}) {
        // The loop and the interleaving need a real count, which the code 0x0406 is not until it
        // has been converted.
        UInt32 count = CAudioTrackMediaInfo::sGetChannelCount(testCase.mChannels);
        // The tone is put into one channel at a time with silence in the others, so a wrong
        // channel order in encoder or decoder shows for the channel it moves.
        for (UInt32 loud = 0; loud < count; loud++) {
            std::vector<float> input(8192 * count, 0.0f);
            std::vector<float> tone = sTones(8192, 1, 0.5f);
            for (UInt32 frame = 0; frame < 8192; frame++)
                input[(frame * count) + loud] = tone[frame];
            // Apple Lossless takes packed 16-bit integers and AAC the floats themselves. The
            // vector stays in scope until sEncode has read from it.
            std::vector<UInt8> bytes = (testCase.mBits == 32) ? std::vector<UInt8>() : sPack(input, 16);
            const void* data = (testCase.mBits == 32) ? (const void*) input.data() : (const void*) bytes.data();
            std::unique_ptr<SEncoded> encoded =
                    sEncode(testCase.mCodecID, testCase.mChannels, data, 8192, testCase.mBits);
            ASSERT_EQ(encoded->mError, kNoError);
            encoded->mStream.mCookie = encoded->mCookie;
            std::vector<float> decoded = sDecode(encoded->mStream, testCase.mCodecID, testCase.mChannels);
            ASSERT_EQ(decoded.size(), input.size());
            std::vector<double> energy(count, 0.0);
            // The channel with the most energy must be the one that had the tone. A lossy codec
            // may leave a little in the others, so these need not be silent.
            for (size_t index = 0; index < decoded.size(); index++)
                energy[index % count] += decoded[index] * decoded[index];
            EXPECT_EQ(std::max_element(energy.begin(), energy.end()) - energy.begin(), (std::ptrdiff_t) loud)
                    << testCase.mCodecID;
        }
    }
}

TEST(CCoreAudioAudioCodecTests, AACPropertiesAreReportedAndEncodingGoesOn)
{
    std::vector<float> input = sTones(3000, 2, 0.5f);
    SLogRecorder log;
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 1;
    EXPECT_EQ(sEncode('mp4a', 2, input.data(), 3000, 32, sMakeAACLCAudioCodecSettingsData(settings))->mError,
              kNoError);
    // Checked before the second encoding, which is meant to log this very message.
    EXPECT_EQ(SLogRecorder::countErrors("setting compression target bit rate"), 0u);

    // 2000000 bits a second are refused by the encoder. That is logged as an error but does not
    // end the encoding, and the track keeps its 3000 frames.
    settings.mBitRate = 2000000;
    std::unique_ptr<SEncoded> refused =
            sEncode('mp4a', 2, input.data(), 3000, 32, sMakeAACLCAudioCodecSettingsData(settings));
    EXPECT_EQ(refused->mError, kNoError);
    EXPECT_EQ(refused->mTrackFrames, 3000u);
    EXPECT_GT(SLogRecorder::countErrors("setting compression target bit rate"), 0u);
}

TEST(CCoreAudioAudioCodecTests, AACLowDelayCannotBeEncodedHere)
{
    SLogRecorder log;
    std::vector<float> input = sTones(1000, 2, 0.5f);
    // Built directly because the registry gives no encoder for this ID. The refusal must come back
    // as an error from the encoding, with both formats in the log.
    CCoreAudioAudioCodec codec('aacl');
    EXPECT_EQ(sEncode(codec, *sTrack('aacl', 32, 2), input.data(), 1000)->mError, makeOSStatusError('fmt?'));
    // Each message reaches the log's procedures after its time stamp.
    const std::vector<std::string> lines = SLogRecorder::getMessages();
    auto source = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return testing::Value(line, testing::EndsWith(" Source ASBD:"));
    });
    ASSERT_NE(source, lines.end());
    // The offsets checked below run up to 17 from the line found, so 18 lines must be there before
    // they are indexed.
    ASSERT_GE(lines.end() - source, 18);
    const std::pair<UInt32, const char*> expected[] = {
            {1, " \tSample Rate:        44100"}, {2, " \tFormat ID:          'lpcm'"},
            {3, " \tFormat Flags:       0x9"},    {7, " \tChannels per Frame: 2"},
            {9, " Destination ASBD:"},           {11, " \tFormat ID:          'aacl'"},
            {17, " \tBits per Channel:   0"},
    };
    for (auto [offset, text] : expected)
        EXPECT_THAT(source[offset], testing::EndsWith(text));
}

// MARK: Readers

TEST(CCoreAudioAudioCodecTests, VBRSeeksToThePacketNearest)
{
    std::vector<float> input = sTones(5000, 1, 0.5f);
    std::unique_ptr<SEncoded> encoded = sEncode('mp4a', 1, input.data(), 5000, 32);
    ASSERT_EQ(encoded->mError, kNoError);
    encoded->mStream.mCookie = encoded->mCookie;
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder('mp4a'));
    codec->setDecodeCallbacks(encoded->mStream.getDecodeCallbacks());
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(*sTrack('mp4a', 16, 1))[0]);
    CAudioData block(4096);
    // Packets begin at multiples of 1024. Frame 1500 is 476 after 1024 and 548 before 2048, so it
    // goes back; 1600 is 576 after and 448 before, so it goes forward.
    for (auto [frame, start] : {std::pair<UInt64, UInt64>{1500, 1024}, {1600, 2048}}) {
        SMPUReadRequest request{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, frame, 44100.0f)};
        ASSERT_EQ(codec->decode(block, request), kNoError);
        EXPECT_EQ(block.getTimeInfo().getSampleCount(), start);
    }
    SMPUReadRequest past{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 100000, 44100.0f)};
    // The track has 5000 frames. A seek past them must report the end and leave the block empty,
    // not with the audio of the decode before.
    EXPECT_EQ(codec->decode(block, past), kEndOfDataError);
    EXPECT_EQ(block.getFrameCount(), 0u);
    EXPECT_EQ(block.getUsedByteCount(), 0u);
}

// MARK: Damaged input

TEST(CCoreAudioAudioCodecTests, DamagedPacketsAndCookiesNeverCrash)
{
    // The fixed seed makes a failing run repeatable with the same packets.
    std::mt19937 random(7);
    std::vector<float> input = sTones(5000, 2, 0.5f);
    std::unique_ptr<SEncoded> aac = sEncode('mp4a', 2, input.data(), 5000, 32);
    std::vector<UInt8> pcm = sPack(input, 16);
    std::unique_ptr<SEncoded> alac = sEncode('alac', 2, pcm.data(), 5000, 16);
    std::vector<UInt8> qdm2Cookie{0, 0, 0, 12, 'f', 'r', 'm', 'a', 'Q', 'D', 'M', '2', 0, 0, 0, 36, 'Q', 'D', 'C', 'A',
                                  0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0xAC, 0x44, 0, 0, 0x7D, 0, 0, 0, 2, 0, 0, 0, 1, 0};
    struct SCase {
        UInt32 mCodecID;
        CData mCookie;
    };
    const SCase cases[] = {{'mp4a', aac->mCookie}, {'aacl', aac->mCookie}, {'alac', alac->mCookie},
                           {'alaw', CData()},      {'ulaw', CData()},      {'ima4', CData()},
                           {'QDM2', CData(qdm2Cookie.data(), (UInt32) qdm2Cookie.size())}, {'Qclp', CData()}};
    for (const SCase& testCase : cases) {
        const UInt8* cookie = static_cast<const UInt8*>(testCase.mCookie.getBytePtr());
        // The cookie is tried at each length from nothing to complete. Codecs without a cookie go
        // through once, with length 0.
        for (UInt32 cut = 0; cut <= testCase.mCookie.getSize(); cut++) {
            SPacketStream stream;
            stream.mCookie = CData(cookie, cut);
            for (UInt32 packet = 0; packet < 6; packet++) {
                // Sizes from 0 to 699 include packets with no data, and the last one, of 20000
                // bytes, is larger than the 16384-byte block sDecode uses.
                UInt32 size = (packet == 5) ? 20000 : (UInt32) (random() % 700);
                auto entry = std::make_unique<SAudioPacketInfo>(
                        SAudioPacketInfo{1024, size, stream.mBytes.size()});
                for (UInt32 index = 0; index < size; index++)
                    stream.mBytes.push_back((UInt8) random());
                stream.mPackets.push_back(std::move(entry));
            }
            SError error;
            sDecode(stream, testCase.mCodecID, 2, &error);
            // sDecode comes back only with an error, so what counts here is that it returns at
            // all: the random data must neither crash the decoder nor keep it going without end.
            EXPECT_NE(error, kNoError);
        }
    }
}

TEST(CCoreAudioAudioCodecTests, APacketPastTheEndOfTheDataIsAReadErrorBeforeAnyBufferIsSized)
{
    std::unique_ptr<SEncoded> encoded = sEncodeNoisyALAC();
    SPacketStream& stream = encoded->mStream;
    ASSERT_EQ(stream.mPackets.size(), kNoisyPackets);
    // The size is far beyond the stream's data. It must be held against the stream's size first,
    // so that no buffer of nearly 4 GiB is asked for.
    stream.mPackets[3]->mByteCount = 0xFFFFFFFF;
    SLogRecorder log;
    SError error = kNoError;
    sDecode(stream, 'alac', 2, &error);
    EXPECT_EQ(error, kFileXUnableToReadError);
    std::string line = "reading a packet of 4294967295 bytes at " + std::to_string(stream.mPackets[3]->mByteOffset) +
                       ", of a stream of " + std::to_string(stream.mBytes.size()) + " bytes";
    EXPECT_GT(SLogRecorder::countErrors(line), 0u);

    // Where 4 GiB cannot be had, the read fails all the same.
    sLetChildAllocatorsAnswerNull();
    // The child may grow by 256 MiB. It exits with 0 for the read error, 1 for another one and 2
    // if the limit could not be set, and _exit ends it without running the parent's cleanup.
    EXPECT_EXIT(
            {
                if (!sLimitAddressSpaceGrowth(256ULL << 20))
                    _exit(2);
                SError childError = kNoError;
                sDecode(stream, 'alac', 2, &childError);
                _exit((childError == kFileXUnableToReadError) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}

TEST(CCoreAudioAudioCodecTests, ABufferThatCannotBeHadFailsTheReadNotTheProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stops the program where operator new would throw";
#endif
    // A stream that says it holds 3 GiB, whose first packet takes 1.5 GiB of it.
    std::unique_ptr<SEncoded> encoded = sEncodeNoisyALAC();
    SPacketStream& stream = encoded->mStream;
    // 3 << 29 is 1610612736 bytes, 1.5 GiB. That lies within the 3 GiB the stream claims, so the
    // check of the packet against the stream's size lets it through and the allocation is what
    // fails.
    stream.mPackets[0]->mByteCount = 3U << 29;
    SAudioCodecDecodeCallbacks callbacks = stream.getDecodeCallbacks();
    // Replaced in a copy of the callbacks: the size is made up, while the other callbacks still
    // serve the real stream.
    callbacks.getSizeProc = [](void*) -> UInt64 { return 3ULL << 30; };
    sLetChildAllocatorsAnswerNull();
    // 1.5 GiB cannot be had with 256 MiB of growth. The codec must turn that into ENOMEM as the
    // result of decode; an exception that got out would end the child without exit code 0.
    EXPECT_EXIT(
            {
                if (!sLimitAddressSpaceGrowth(256ULL << 20))
                    _exit(2);
                std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder('alac'));
                codec->setDecodeCallbacks(callbacks);
                codec->setDecodingAudioTrackMediaInfo(
                        *codec->getDecodingAudioTrackMediaInfos(*sTrack('alac', 16, 2))[0]);
                CAudioData block(16384);
                SError error = codec->decode(block, SMPUReadRequest::getDefault());
                _exit((error == makePOSIXError(ENOMEM)) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}
