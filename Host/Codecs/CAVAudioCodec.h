// Encoders and decoders over libavcodec for the compressed audio formats the engine reads and writes: AAC (LC,
// and LD for decoding only), Apple Lossless, A-law, µ-law, QuickTime IMA ADPCM, QDesign Music 2, PureVoice and
// MPEG audio (decoding only, whole frames).
// PCM on our side is always interleaved, in the caller's speaker order: 32-bit float, or for the encoders also
// 16-, 24- (packed) or 32-bit little-endian integers. libswresample turns it into the codec's own sample type and
// planes at the same rate.
//
// Nothing here throws. A format or a parameter libavcodec cannot serve makes create answer null with the reason;
// a damaged packet gives an error and no audio, never a read outside the packet.
//
// An Apple Lossless decoder with more than one thread hands runs of packets to worker threads, so a packet's
// frames, or its error, come out some packets later, in packet order, and drain gives the rest at the end.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Host {

struct CAVAudioCodecInternals;

class CAVAudioCodec {
public:
    // The speakers of a channel order; kSpeakerNone anywhere leaves libavcodec's own order.
    enum ESpeaker : uint8_t {
        kSpeakerNone,
        kSpeakerL,
        kSpeakerR,
        kSpeakerC,
        kSpeakerLFE,
        kSpeakerLs,
        kSpeakerRs,
        kSpeakerLc,
        kSpeakerRc,
        kSpeakerCs,
        kSpeakerRls,
        kSpeakerRrs,
        kSpeakerLw,
        kSpeakerRw,
    };

    enum EFormat : uint8_t { kFormatAAC, kFormatAACLD, kFormatALAC, kFormatALaw, kFormatMuLaw, kFormatIMA4, kFormatQDM2,
                             kFormatQCLP, kFormatMP3 };

    enum EResult : uint8_t {
        kResultOK,
        // The format, direction or parameters are not served.
        kResultUnsupported,
        // A value refused (bit rate, quality).
        kResultRefused,
        // Damaged input or a failure inside the library.
        kResultFailed,
    };

    struct SParameters {
        EFormat mFormat;
        uint32_t mSampleRate;
        uint32_t mChannelCount;
        // Integer bits for the encoders' input (0: 32-bit float); the stored depth for Apple Lossless.
        uint32_t mBits;
        // One entry per channel, or empty for libavcodec's order.
        std::vector<ESpeaker> mSpeakers;
        // The codec's configuration as libavcodec wants it (decoders).
        std::vector<uint8_t> mExtraData;
        // Decoders: the worker threads, 0 for one per processor (at most 16); codecs other than Apple Lossless
        // decode on the caller's thread.
        uint32_t mThreadCount;
        // Encoders: bits per second, 0 for the codec's default; the AAC coder, "fast" or "twoloop".
        int64_t mBitRate;
        std::string mCoder;
    };

    CAVAudioCodec(const CAVAudioCodec&) = delete;
    CAVAudioCodec& operator=(const CAVAudioCodec&) = delete;
    virtual ~CAVAudioCodec();

    // Frames per packet (0 for the sample-by-sample codecs).
    uint32_t getFrameSize() const;
    // Frames the encoder puts before the audio (AAC's priming).
    uint32_t getDelay() const;
    // The configuration libavcodec made (encoders) or was given (decoders).
    std::vector<uint8_t> getExtraData() const;

    static bool sCanEncode(EFormat format);

protected:
    explicit CAVAudioCodec(CAVAudioCodecInternals* internals);

    CAVAudioCodecInternals* mInternals;
};

class CAVAudioDecoder : public CAVAudioCodec {
public:
    static CAVAudioDecoder* create(const SParameters& parameters, EResult& result);

    // Appends the frames that are ready, as 32-bit float in the caller's order: the packet's own, or on worker
    // threads those of earlier packets. An error may be an earlier packet's.
    EResult decode(const uint8_t* bytes, size_t byteCount, std::vector<float>& frames);
    // Ends the stream and appends frames still held back: call again until it appends none. After an error,
    // calling again goes on past the damaged packet. Packets are taken again after reset.
    EResult drain(std::vector<float>& frames);
    // Forgets the state carried from packet to packet and the frames held back, as after a seek.
    void reset();

private:
    using CAVAudioCodec::CAVAudioCodec;

    EResult receiveFrames(std::vector<float>& frames, bool draining);
};

class CAVAudioEncoder : public CAVAudioCodec {
public:
    static CAVAudioEncoder* create(const SParameters& parameters, EResult& result);

    // Takes interleaved frames of the input form; whole packets become available through receivePacket.
    EResult send(const void* bytes, uint32_t frameCount);
    // Ends the input: a short last packet is padded with silence when the codec needs whole packets.
    EResult finish();
    // The next packet, or false when none is ready.
    bool receivePacket(std::vector<uint8_t>& packet, uint32_t& frameCount);

private:
    using CAVAudioCodec::CAVAudioCodec;

    // Frames straight into the planes of the packet being filled, when the codec takes our sample type planar.
    EResult fill(const uint8_t* bytes, uint32_t frameCount);
    EResult sendFrames(const uint8_t* bytes, uint32_t frameCount);
};

}
