/*
 * Converts between linear PCM and a compressed format, or between two PCM formats, by pulling:
 * fill calls the caller's input procedure until enough output is delivered or the input ends.
 * create chooses the path from the two formats: a wrapped PCM converter, an encoder opened at
 * once, or a decoder opened at the first fill. CAudioConverterInternals carries the state from one
 * fill to the next, including output that did not fit the last one. A decoder's cookie must
 * therefore be set before the first fill, while changed encoder settings mark the encoder stale
 * and take effect when encoding next starts a fill.
 */
#include "CAudioConverter.h"

#include "ByteLayout.h"
#include "CAVAudioCodec.h"
#include "CPCMAudioConverter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Host {

namespace {

using EFormat = CAVAudioCodec::EFormat;

constexpr uint32_t kAACFrames = 1024;
constexpr uint32_t kAACLDFrames = 512;
constexpr uint32_t kALACFrames = 4096;
constexpr uint32_t kIMA4Frames = 64;
// A packet holds 64 frames in 34 bytes for each channel, so a stereo packet takes 68 bytes.
constexpr uint32_t kIMA4BytesPerChannel = 34;
constexpr uint32_t kQCLPFrames = 160;
constexpr uint32_t kQCLPBytes = 35;
// MPEG-1 Layer III; the lower rates' frames hold half as many.
constexpr uint32_t kMPEGLayer3Frames = 1152;
// The most an AAC packet may hold per channel, in bits.
constexpr uint64_t kAACMaximumBitsPerChannel = 6144;
// Size, tag and four more bytes; with the configuration the whole atom is 36 bytes.
constexpr uint32_t kALACAtomHeaderSize = 12;
constexpr uint32_t kALACConfigSize = 24;

struct SFormatEntry {
    uint32_t mFormatID;
    EFormat mFormat;
};

// A format ID that is missing here is refused by create, unless both sides are linear PCM.
constexpr SFormatEntry kFormats[] = {
        {'aac ', CAVAudioCodec::kFormatAAC},   {'aacl', CAVAudioCodec::kFormatAACLD},
        {'alac', CAVAudioCodec::kFormatALAC},  {'alaw', CAVAudioCodec::kFormatALaw},
        {'ulaw', CAVAudioCodec::kFormatMuLaw}, {'ima4', CAVAudioCodec::kFormatIMA4},
        {'QDM2', CAVAudioCodec::kFormatQDM2},  {'Qclp', CAVAudioCodec::kFormatQCLP},
        {'.mp3', CAVAudioCodec::kFormatMP3},
};

const SFormatEntry* sFindFormat(uint32_t formatID)
{
    for (const SFormatEntry& entry : kFormats)
        if (entry.mFormatID == formatID)
            return &entry;

    return nullptr;
}

// Where a four-character tag is found, or -1.
int64_t sFindTag(const std::vector<uint8_t>& bytes, uint32_t tag, size_t from = 0)
{
    // Tries every byte offset, as a tag may sit anywhere in a cookie. The sum is compared rather
    // than size() - 4, which would wrap for fewer than 4 bytes.
    for (size_t index = from; index + 4 <= bytes.size(); index++)
        if (getFourCharCode(&bytes[index]) == tag)
            return (int64_t) index;

    return -1;
}

// The 'alac' atom holds the 24-byte configuration and perhaps a channel layout; a larger "size" is the tag of an
// atom that names the format ('frma').
bool sIsALACAtomSize(uint32_t size)
{
    // Accepts 36 to 64. Four tag characters read as a size give a far larger number.
    return (size >= kALACAtomHeaderSize + kALACConfigSize) && (size <= 64);
}

// MARK: MPEG-4 descriptors

// A descriptor header at offset: its tag and the bounds of its body, or false when cut short.
bool sReadDescriptor(const std::vector<uint8_t>& bytes, size_t& offset, uint8_t& tag, size_t& end)
{
    // On success offset stands at the first byte of the body and end just past its last; on
    // failure offset may already have moved.
    if (offset >= bytes.size())
        return false;

    tag = bytes[offset++];
    size_t length = 0;
    // Each length byte gives seven bits, and a set high bit says that another follows: 0x81 0x02
    // is 130, and 0x80 0x80 0x80 0x22 is 34, the same as a lone 0x22. Four bytes give at most 28
    // bits.
    for (int count = 0; count < 4; count++) {
        if (offset >= bytes.size())
            return false;
        uint8_t byte = bytes[offset++];
        length = (length << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            break;
    }
    if (length > bytes.size() - offset)
        return false;

    end = offset + length;
    return true;
}

// The AudioSpecificConfig inside an ES descriptor starting at offset; empty when there is none within bounds.
std::vector<uint8_t> sFindAudioSpecificConfig(const std::vector<uint8_t>& bytes, size_t offset, size_t limit)
{
    // Walks the descriptors that lie side by side up to limit and goes down into those with tag 3
    // or 4. The first body with tag 5 is the answer; other tags are stepped over.
    while (offset < limit) {
        uint8_t tag;
        size_t end;
        // A child that claims to reach past its parent ends the search.
        if (!sReadDescriptor(bytes, offset, tag, end) || (end > limit))
            return {};

        size_t body = offset;
        if (tag == 5)
            return std::vector<uint8_t>(bytes.begin() + (std::ptrdiff_t) body, bytes.begin() + (std::ptrdiff_t) end);
        if (tag == 3) {
            // ES_ID, then flags that announce optional fields.
            if (end - body < 3)
                return {};
            // The flags say what stands before the nested descriptors: 0x80 and 0x20 add two bytes
            // each, 0x40 a length byte and as many bytes as it says. With 0x40 and a length of 5,
            // body moves on by 3 + 1 + 5 = 9.
            uint8_t flags = bytes[body + 2];
            body += 3;
            if (flags & 0x80)
                body += 2;
            if ((flags & 0x40) && (body < end))
                body += 1 + bytes[body];
            if (flags & 0x20)
                body += 2;
        } else if (tag == 4)
            body += 13;
        // The 13 bytes skipped for tag 4 are the fields sMakeESDescriptor writes there, 1 + 1 + 3
        // + 4 + 4. Skipping may have led past the end in a short body, so that is checked before
        // descending.
        if ((tag == 3) || (tag == 4)) {
            if (body > end)
                return {};
            std::vector<uint8_t> found = sFindAudioSpecificConfig(bytes, body, end);
            if (!found.empty())
                return found;
        }
        // Continues after the whole descriptor, however much of it the nested search has read.
        offset = end;
    }
    return {};
}

// The tag and the length in four bytes of seven bits each.
SPayloadBuilder& sAppendDescriptor(SPayloadBuilder& bytes, uint8_t tag, uint32_t length)
{
    // The length takes four bytes even when one would do, so a header is 5 bytes long whatever it
    // announces. sMakeESDescriptor counts on that in its sums.
    bytes.u8(tag);
    for (uint32_t shift : {21, 14, 7})
        bytes.u8((uint8_t) (0x80 | ((length >> shift) & 0x7F)));
    return bytes.u8((uint8_t) (length & 0x7F));
}

// The ES descriptor an MP4 'esds' atom carries: audio object type 0x40, stream type audio.
std::vector<uint8_t> sMakeESDescriptor(const std::vector<uint8_t>& config, uint32_t bitRate, uint32_t bufferSize)
{
    uint32_t configLength = (uint32_t) config.size();
    // The lengths must be known before their contents are written. For a 2-byte config the decoder
    // descriptor holds 13 + 5 + 2 = 20 bytes, the outer one 3 + 5 + 20 + 5 + 1 = 34, and the
    // result is 39 bytes with the outer header.
    uint32_t decoderLength = 13 + 5 + configLength;
    SPayloadBuilder bytes(EByteOrder::kBigEndian);
    // The three zero bytes are the ID and the flags; zero flags announce no optional fields, so
    // the decoder descriptor follows directly.
    sAppendDescriptor(bytes, 3, 3 + 5 + decoderLength + 5 + 1).u24(0);
    sAppendDescriptor(bytes, 4, decoderLength).u8(0x40).u8(0x15).u24(bufferSize).u32(bitRate).u32(bitRate);
    sAppendDescriptor(bytes, 5, configLength).bytes(config.data(), config.size());
    sAppendDescriptor(bytes, 6, 1).u8(2);
    // The vector is a member of a local object, so without the move it would be copied.
    return std::move(bytes.mBytes);
}

// The decoder's configuration from a cookie as files carry it: for AAC an ES descriptor, an 'esds' inside a
// container, or a bare AudioSpecificConfig; for Apple Lossless the container, the 'alac' atom or its 24 bytes.
std::vector<uint8_t> sMakeExtraData(EFormat format, const std::vector<uint8_t>& cookie)
{
    switch (format) {
        case CAVAudioCodec::kFormatAAC:
        case CAVAudioCodec::kFormatAACLD: {
            // The ES descriptor starts 8 bytes after the start of the tag: the tag itself and four
            // bytes of version and flags. This test comes first because a container can begin with
            // other bytes.
            int64_t esds = sFindTag(cookie, 'esds');
            if ((esds >= 0) && ((size_t) esds + 8 <= cookie.size()))
                return sFindAudioSpecificConfig(cookie, (size_t) esds + 8, cookie.size());
            // A first byte of 3 is the tag of an ES descriptor. What matches neither test is
            // passed on unchanged as the bare configuration.
            if (!cookie.empty() && (cookie[0] == 3))
                return sFindAudioSpecificConfig(cookie, 0, cookie.size());
            return cookie;
        }
        case CAVAudioCodec::kFormatALAC: {
            size_t configOffset = 0;
            // The tag can occur several times in a container, so each hit is checked for a fitting
            // size in front of it and for 24 bytes of configuration behind it. The search goes on
            // one byte after a rejected hit.
            for (int64_t tag = sFindTag(cookie, 'alac'); tag >= 0; tag = sFindTag(cookie, 'alac', (size_t) tag + 1))
                if ((tag >= 4) && sIsALACAtomSize(getBigEndian32(&cookie[(size_t) tag - 4])) &&
                    ((size_t) tag + 8 + kALACConfigSize <= cookie.size())) {
                    configOffset = (size_t) tag + 8;
                    break;
                }
            // A hit puts the offset at 12 or more, so 0 means that none was found. Then the cookie
            // counts just when it is exactly the 24 bytes.
            if ((configOffset == 0) && (cookie.size() != kALACConfigSize))
                return {};

            // Whatever form the cookie had, the decoder gets the same 36-byte atom; a channel
            // layout after the configuration is left out.
            SPayloadBuilder atom(EByteOrder::kBigEndian);
            atom.u32(kALACAtomHeaderSize + kALACConfigSize).fourCharCode('alac').u32(0)
                    .bytes(cookie.data() + configOffset, kALACConfigSize);
            return std::move(atom.mBytes);
        }
        default: return cookie;
    }
}

}

// The descriptions are the converter's own copies, completed by create and reported as 'acid' and
// 'acod'. mParameters is what the codecs are opened with, so a changed setting has no effect until
// a codec is made from it.
struct CAudioConverterInternals {
    SAudioStreamBasicDescription mSource{};
    SAudioStreamBasicDescription mDestination{};
    EFormat mFormat = CAVAudioCodec::kFormatAAC;
    bool mEncodes = false;
    CAVAudioCodec::SParameters mParameters{};
    std::unique_ptr<CAVAudioDecoder> mDecoder;
    std::unique_ptr<CAVAudioEncoder> mEncoder;
    // The encoder is made again before the first packet when a property changed.
    bool mEncoderStale = false;
    // Once set, the input procedure is not called again until reset clears this.
    bool mInputEnded = false;
    // 0xFFFFFFFF means that no rate was asked for.
    uint32_t mBitRate = 0xFFFFFFFF;
    uint32_t mQuality = 127;
    uint32_t mBitRateMode = 3;
    // Decoding: frames still to drop at the start, and decoded frames not yet delivered.
    uint32_t mLeadingFrames = 0;
    // Interleaved samples. The offset beside it counts samples, not frames, so it moves by whole
    // multiples of the channel count.
    std::vector<float> mDecoded;
    size_t mDecodedOffset = 0;
    // Encoding with fixed-size packets: bytes of packets not yet delivered.
    std::vector<uint8_t> mEncodedBytes;
    size_t mEncodedOffset = 0;
    std::vector<uint8_t> mPacket;
    // Set between two PCM formats, which it converts on its own.
    std::unique_ptr<CPCMAudioConverter> mPCM;
};

CAudioConverter::CAudioConverter() : mInternals(new CAudioConverterInternals) {}

// The internals own the codecs and the PCM converter, so this one delete frees them as well.
CAudioConverter::~CAudioConverter()
{
    delete mInternals;
}

// On success the caller owns the new converter; on each error the output pointer is null.
int32_t CAudioConverter::create(const SAudioStreamBasicDescription& source,
                                const SAudioStreamBasicDescription& destination, const uint8_t* channelSpeakers,
                                CAudioConverter** converter)
{
    *converter = nullptr;
    if ((source.mFormatID == kFormatLinearPCM) && (destination.mFormatID == kFormatLinearPCM))
        return createPCM(source, destination, converter);

    // Exactly one side can be linear PCM from here on. When neither is, pcm names the destination
    // and the format test below refuses it.
    bool encodes = (source.mFormatID == kFormatLinearPCM);
    const SAudioStreamBasicDescription& pcm = encodes ? source : destination;
    const SFormatEntry* entry = sFindFormat(encodes ? destination.mFormatID : source.mFormatID);
    uint32_t channels = pcm.mChannelsPerFrame;
    bool isFloat = (pcm.mFormatFlags & kFormatFlagIsFloat) != 0;
    uint32_t bits = pcm.mBitsPerChannel;
    // Both sides must have the same channel count, as codec paths do not mix. Decoding gives
    // 32-bit floats alone, in either byte order; encoding takes 32-bit floats or integers of 16,
    // 24 or 32 bits, little-endian.
    if ((entry == nullptr) || (pcm.mFormatID != kFormatLinearPCM) || (channels == 0) || (channels > 64) ||
        (source.mChannelsPerFrame != destination.mChannelsPerFrame) || (source.mSampleRate < 1.0) ||
        (source.mSampleRate > 1000000.0) || (encodes && ((pcm.mFormatFlags & kFormatFlagIsBigEndian) != 0)) ||
        (isFloat ? (bits != 32) : (encodes ? ((bits != 16) && (bits != 24) && (bits != 32)) : true)) ||
        (encodes && !CAVAudioCodec::sCanEncode(entry->mFormat)))
        return kStatusFormatNotSupported;

    // Held by a smart pointer so that the return after a failed openEncoder frees it.
    std::unique_ptr<CAudioConverter> made(new CAudioConverter);
    CAudioConverterInternals& internals = *made->mInternals;
    internals.mSource = source;
    internals.mDestination = destination;
    internals.mFormat = entry->mFormat;
    internals.mEncodes = encodes;
    internals.mParameters.mFormat = entry->mFormat;
    internals.mParameters.mSampleRate = (uint32_t) source.mSampleRate;
    internals.mParameters.mChannelCount = channels;
    internals.mParameters.mBits = isFloat ? 0 : bits;
    // The array must have an entry for each channel; its length cannot be checked here.
    if (channelSpeakers != nullptr)
        for (uint32_t index = 0; index < channels; index++)
            internals.mParameters.mSpeakers.push_back((CAVAudioCodec::ESpeaker) channelSpeakers[index]);

    // Completes the stored copy of the compressed side and leaves the caller's description as it
    // was. The sample rate comes from the source even when the destination names another, so codec
    // paths never resample.
    SAudioStreamBasicDescription& coded = encodes ? internals.mDestination : internals.mSource;
    coded.mSampleRate = source.mSampleRate;
    // A packet size set here also selects how encodeInto works, since it gathers and splits output
    // when the size is not 0. QDM2 gets its numbers later, from its cookie.
    switch (entry->mFormat) {
        case CAVAudioCodec::kFormatAAC: coded.mFramesPerPacket = kAACFrames; break;
        case CAVAudioCodec::kFormatAACLD: coded.mFramesPerPacket = kAACLDFrames; break;
        case CAVAudioCodec::kFormatALAC: coded.mFramesPerPacket = kALACFrames; break;
        case CAVAudioCodec::kFormatALaw:
        case CAVAudioCodec::kFormatMuLaw:
            coded.mFramesPerPacket = 1;
            coded.mBytesPerPacket = coded.mBytesPerFrame = channels;
            coded.mBitsPerChannel = 8;
            break;
        case CAVAudioCodec::kFormatIMA4:
            coded.mFramesPerPacket = kIMA4Frames;
            coded.mBytesPerPacket = kIMA4BytesPerChannel * channels;
            break;
        case CAVAudioCodec::kFormatQCLP:
            coded.mFramesPerPacket = kQCLPFrames;
            coded.mBytesPerPacket = kQCLPBytes;
            break;
        case CAVAudioCodec::kFormatMP3: coded.mFramesPerPacket = kMPEGLayer3Frames; break;
        case CAVAudioCodec::kFormatQDM2: break;
    }
    // An encoder is opened now, so an unsupported combination fails here and not at the first
    // fill. A decoder has to wait for its cookie; for AAC it is set to drop the first 1024 frames
    // unless 'prim' says otherwise.
    if (encodes) {
        // The lossless encoder stores the depth of its input.
        if (entry->mFormat == CAVAudioCodec::kFormatALAC)
            internals.mParameters.mBits = isFloat ? 32 : bits;
        int32_t status = made->openEncoder();
        if (status != 0)
            return status;
    } else
        internals.mLeadingFrames = (entry->mFormat == CAVAudioCodec::kFormatAAC) ? kAACFrames : 0;

    *converter = made.release();
    return 0;
}

int32_t CAudioConverter::createPCM(const SAudioStreamBasicDescription& source,
                                   const SAudioStreamBasicDescription& destination, CAudioConverter** converter)
{
    CPCMAudioConverter* pcm;
    int32_t status = CPCMAudioConverter::create(source, destination, &pcm);
    if (status != 0)
        return status;

    CAudioConverter* made = new CAudioConverter;
    made->mInternals->mSource = source;
    made->mInternals->mDestination = destination;
    // The internals take ownership. From now on fill and the property calls see a non-null mPCM
    // and pass their work to it.
    made->mInternals->mPCM.reset(pcm);
    *converter = made;
    return 0;
}

// Replaces the current encoder, so packets still inside the old one are gone.
int32_t CAudioConverter::openEncoder()
{
    CAudioConverterInternals& internals = *mInternals;
    internals.mParameters.mBitRate = (internals.mBitRate == 0xFFFFFFFF) ? 0 : internals.mBitRate;
    // For AAC the quality range of 0 to 127 comes down to two coders: 63 selects "fast", 64 and
    // the initial 127 "twoloop". Other formats name no coder.
    internals.mParameters.mCoder = (internals.mFormat != CAVAudioCodec::kFormatAAC) ? ""
                                   : (internals.mQuality < 64)                      ? "fast"
                                                                                    : "twoloop";
    CAVAudioCodec::EResult result;
    internals.mEncoder.reset(CAVAudioEncoder::create(internals.mParameters, result));
    internals.mEncoderStale = false;
    return (internals.mEncoder != nullptr) ? 0 : kStatusFormatNotSupported;
}

int32_t CAudioConverter::reset()
{
    CAudioConverterInternals& internals = *mInternals;
    if (internals.mPCM != nullptr)
        internals.mPCM->reset();
    if (internals.mDecoder != nullptr)
        internals.mDecoder->reset();
    // Decoded frames that were not delivered are dropped, and the next fill calls the input
    // procedure again even after the input had ended.
    internals.mDecoded.clear();
    internals.mDecodedOffset = 0;
    internals.mInputEnded = false;
    return 0;
}

int32_t CAudioConverter::fill(InputProc inputProc, void* userData, uint32_t* packetCount, SAudioBufferList* data,
                              SAudioStreamPacketDescription* descriptions)
{
    if (data == nullptr)
        return kStatusBadValue;
    // Comes before the buffer count test, because the PCM converter handles the buffer list on its
    // own. The codec paths work with one interleaved buffer.
    if (mInternals->mPCM != nullptr)
        return mInternals->mPCM->fill(this, inputProc, userData, packetCount, data);
    if (data->mNumberBuffers != 1)
        return kStatusBadValue;

    return mInternals->mEncodes ? encodeInto(inputProc, userData, packetCount, data, descriptions)
                                : decodeInto(inputProc, userData, packetCount, data);
}

// MARK: Decoding

int32_t CAudioConverter::decodeInto(InputProc inputProc, void* userData, uint32_t* packetCount,
                                    SAudioBufferList* data)
{
    CAudioConverterInternals& internals = *mInternals;
    uint32_t channels = internals.mParameters.mChannelCount;
    // A packet of the PCM output is one frame, so the request is cut to what the buffer holds at 4
    // bytes a sample: 4096 bytes hold 512 stereo frames. The buffer's size is read here, before it
    // is set to 0 as the result so far.
    uint32_t wanted = std::min<uint32_t>(*packetCount, data->mBuffers[0].mDataByteSize / (channels * 4));
    *packetCount = 0;
    data->mBuffers[0].mDataByteSize = 0;
    // Opened at the first fill, because the cookie arrives through setProperty after create. Once
    // a decoder exists, 'dmgc' is refused.
    if (internals.mDecoder == nullptr) {
        CAVAudioCodec::EResult result;
        internals.mDecoder.reset(CAVAudioDecoder::create(internals.mParameters, result));
        if (internals.mDecoder == nullptr)
            return kStatusFormatNotSupported;
    }

    float* target = static_cast<float*>(data->mBuffers[0].mData);
    uint32_t delivered = 0;
    int32_t status = 0;
    while (delivered < wanted) {
        size_t ready = (internals.mDecoded.size() - internals.mDecodedOffset) / channels;
        // What is left from earlier goes out before new input is asked for. If a packet gives 1024
        // frames and 600 are wanted, the other 424 stay in mDecoded for the next fill.
        if (ready > 0) {
            uint32_t count = (uint32_t) std::min<size_t>(ready, wanted - delivered);
            std::memcpy(target + (delivered * channels), internals.mDecoded.data() + internals.mDecodedOffset,
                        count * channels * sizeof(float));
            internals.mDecodedOffset += count * channels;
            delivered += count;
            continue;
        }
        // Reached when everything decoded has been delivered. Buffer and offset must be cleared
        // together, as the offset points into the buffer.
        internals.mDecoded.clear();
        internals.mDecodedOffset = 0;
        uint32_t packets = 0;
        SAudioBufferList input{1, {{channels, 0, nullptr}}};
        SAudioStreamPacketDescription* packetDescriptions = nullptr;
        if (!internals.mInputEnded) {
            // Asks for one packet, but the loop below decodes as many as the procedure reports.
            packets = 1;
            status = inputProc(this, &packets, &input, &packetDescriptions, userData);
            // The loop is left without returning, so frames already delivered are still counted
            // and come back together with this status.
            if (status != 0)
                break;
            // Success with no packets marks the end of the input.
            internals.mInputEnded = (packets == 0);
        }
        if (internals.mInputEnded) {
            // The decoder's worker threads still hold the frames of the last packets, and give them a run at a time.
            if (internals.mDecoder->drain(internals.mDecoded) != CAVAudioCodec::kResultOK)
                return kStatusFailed;
            // An empty drain means that the decoder has nothing left. Otherwise packets is 0, the
            // decoding loop is skipped and the next round delivers the drained frames.
            if (internals.mDecoded.empty())
                break;
        }

        const uint8_t* bytes = static_cast<const uint8_t*>(input.mBuffers[0].mData);
        uint32_t size = input.mBuffers[0].mDataByteSize;
        // Without descriptions, packets lie one after another at the fixed size. When the format
        // has no fixed size, the whole buffer counts as one packet.
        uint32_t fixedSize = (internals.mSource.mBytesPerPacket != 0) ? internals.mSource.mBytesPerPacket : size;
        for (uint32_t index = 0; index < packets; index++) {
            uint64_t offset = (packetDescriptions != nullptr) ? (uint64_t) packetDescriptions[index].mStartOffset
                                                              : (uint64_t) index * fixedSize;
            uint64_t length = (packetDescriptions != nullptr) ? packetDescriptions[index].mDataByteSize : fixedSize;
            // Missing data, a packet reaching past the buffer and a decoder error all end the fill
            // here, with the packet count still at 0.
            if ((bytes == nullptr) || (offset + length > size) ||
                (internals.mDecoder->decode(bytes + offset, length, internals.mDecoded) != CAVAudioCodec::kResultOK))
                return kStatusFailed;
        }
        // The count to drop can span several packets: with 2112 set and 1024 frames a packet, two
        // packets vanish whole and the third loses 64, so delivery starts with its remaining 960
        // frames.
        size_t dropped = std::min<size_t>(internals.mLeadingFrames, internals.mDecoded.size() / channels);
        internals.mLeadingFrames -= (uint32_t) dropped;
        internals.mDecodedOffset = dropped * channels;
    }
    // Swaps in place as the last step, over the delivered samples alone. Each word is passed by
    // value before its bytes are overwritten.
    if ((internals.mDestination.mFormatFlags & kFormatFlagIsBigEndian) != 0) {
        uint32_t* words = static_cast<uint32_t*>(data->mBuffers[0].mData);
        for (uint32_t index = 0; index < delivered * channels; index++)
            putBigEndian32(reinterpret_cast<uint8_t*>(words + index), words[index]);
    }
    *packetCount = delivered;
    data->mBuffers[0].mDataByteSize = delivered * channels * 4;
    return status;
}

// MARK: Encoding

int32_t CAudioConverter::encodeInto(InputProc inputProc, void* userData, uint32_t* packetCount,
                                    SAudioBufferList* data, SAudioStreamPacketDescription* descriptions)
{
    CAudioConverterInternals& internals = *mInternals;
    // Changed settings take effect here, before any input is taken in this fill.
    if (internals.mEncoderStale && (openEncoder() != 0))
        return kStatusFormatNotSupported;

    uint32_t wanted = *packetCount;
    uint32_t capacity = data->mBuffers[0].mDataByteSize;
    uint8_t* target = static_cast<uint8_t*>(data->mBuffers[0].mData);
    uint32_t fixedSize = internals.mDestination.mBytesPerPacket;
    uint32_t used = 0;
    uint32_t delivered = 0;
    int32_t status = 0;
    *packetCount = 0;
    data->mBuffers[0].mDataByteSize = 0;
    while (delivered < wanted) {
        // Fixed-size formats go through mEncodedBytes, because one output of the encoder may hold
        // many packets. The request and the room left limit how many are copied, and the rest
        // waits for the next fill.
        if (fixedSize != 0) {
            size_t ready = (internals.mEncodedBytes.size() - internals.mEncodedOffset) / fixedSize;
            uint32_t count = (uint32_t) std::min<size_t>({ready, wanted - delivered, (capacity - used) / fixedSize});
            if (count > 0) {
                std::memcpy(target + used, internals.mEncodedBytes.data() + internals.mEncodedOffset,
                            count * fixedSize);
                internals.mEncodedOffset += count * fixedSize;
                used += count * fixedSize;
                delivered += count;
                continue;
            }
            // Stops when there is no room for another packet, before more input is asked for whose
            // output could not be delivered.
            if ((ready > 0) || ((capacity - used) < fixedSize))
                break;
        }

        uint32_t frames;
        // The encoder is emptied before it is fed, so the input procedure is called just when no
        // finished packet is waiting.
        if (internals.mEncoder->receivePacket(internals.mPacket, frames)) {
            if (fixedSize != 0) {
                // Removes the delivered bytes before appending. Fewer bytes than one packet can be
                // left at this point, and they stay in front so that the new ones complete them.
                internals.mEncodedBytes.erase(internals.mEncodedBytes.begin(),
                                              internals.mEncodedBytes.begin() +
                                                      (std::ptrdiff_t) internals.mEncodedOffset);
                internals.mEncodedOffset = 0;
                internals.mEncodedBytes.insert(internals.mEncodedBytes.end(), internals.mPacket.begin(),
                                               internals.mPacket.end());
                continue;
            }
            uint32_t size = (uint32_t) internals.mPacket.size();
            // A packet of variable size is not carried over to the next fill, so the caller must
            // leave room for the largest one.
            if (size > capacity - used)
                return kStatusBadValue;
            std::memcpy(target + used, internals.mPacket.data(), size);
            // Filled for variable sizes alone, since fixed-size packets can be found by counting.
            // The offset is counted from the start of the output buffer.
            if (descriptions != nullptr)
                descriptions[delivered] = {(int64_t) used, frames, size};
            used += size;
            delivered++;
            continue;
        }
        // The end was signalled earlier and the encoder has no packet left, so there is nothing
        // more to come.
        if (internals.mInputEnded)
            break;

        // On return packets counts PCM frames, as one PCM packet is one frame.
        uint32_t packets = 0;
        SAudioBufferList input{1, {{internals.mParameters.mChannelCount, 0, nullptr}}};
        status = inputProc(this, &packets, &input, nullptr, userData);
        if (status != 0)
            break;

        CAVAudioCodec::EResult result;
        // No frames means the end of the input. finish lets the encoder give out what it holds
        // back, which the following rounds collect through receivePacket.
        if (packets == 0) {
            internals.mInputEnded = true;
            result = internals.mEncoder->finish();
        } else
            result = internals.mEncoder->send(input.mBuffers[0].mData, packets);
        if (result != CAVAudioCodec::kResultOK)
            return kStatusFailed;
    }
    *packetCount = delivered;
    data->mBuffers[0].mDataByteSize = used;
    return status;
}

// MARK: Properties

int32_t CAudioConverter::getPropertyInfo(uint32_t propertyID, uint32_t* size, bool* writable)
{
    uint32_t answer;
    bool canWrite = false;
    bool isPCMProperty = (propertyID == 'srcq') || (propertyID == 'chmp');
    // The two PCM properties exist only with a PCM converter and the others only without one,
    // apart from the two descriptions. This also ensures that mPCM is set where the switch uses
    // it.
    if ((isPCMProperty != (mInternals->mPCM != nullptr)) && (propertyID != 'acid') && (propertyID != 'acod'))
        return kStatusUnknownProperty;
    switch (propertyID) {
        case 'srcq':
        case 'chmp':
            answer = mInternals->mPCM->getPropertySize(propertyID);
            canWrite = true;
            break;
        case 'acid':
        case 'acod': answer = sizeof(SAudioStreamBasicDescription); break;
        case 'prim':
            answer = 8;
            canWrite = true;
            break;
        case 'brat':
        case 'cdqu':
        case 'acbf': canWrite = true; [[fallthrough]];
        case 'xops': answer = 4; break;
        case 'cmgc': {
            answer = 0;
            // The cookie's length depends on the encoder, so getProperty is asked with null data,
            // which gives the size alone.
            int32_t status = getProperty(propertyID, &answer, nullptr);
            if (status != 0)
                return status;
            break;
        }
        case 'dmgc':
            answer = 0;
            canWrite = true;
            break;
        default: return kStatusUnknownProperty;
    }
    if (size != nullptr)
        *size = answer;
    if (writable != nullptr)
        *writable = canWrite;
    return 0;
}

int32_t CAudioConverter::getProperty(uint32_t propertyID, uint32_t* size, void* data)
{
    CAudioConverterInternals& internals = *mInternals;
    // With null data just the size is reported. Otherwise *size is the room on entry and the bytes
    // written on return, and too little room copies nothing.
    auto answer = [&](const void* bytes, uint32_t count) -> int32_t {
        if (data != nullptr) {
            if (*size < count)
                return kStatusBadValue;
            std::memcpy(data, bytes, count);
        }
        *size = count;
        return 0;
    };
    uint32_t channels = internals.mParameters.mChannelCount;
    if ((internals.mPCM != nullptr) && ((propertyID == 'srcq') || (propertyID == 'chmp')))
        return internals.mPCM->getProperty(propertyID, size, data);
    if ((internals.mPCM != nullptr) && (propertyID != 'acid') && (propertyID != 'acod'))
        return kStatusUnknownProperty;
    switch (propertyID) {
        case 'acid': return answer(&internals.mSource, sizeof(SAudioStreamBasicDescription));
        case 'acod': return answer(&internals.mDestination, sizeof(SAudioStreamBasicDescription));
        case 'brat': return answer(&internals.mBitRate, 4);
        case 'cdqu': return answer(&internals.mQuality, 4);
        case 'acbf': return answer(&internals.mBitRateMode, 4);
        case 'prim': {
            // For a decoder this is what remains to be dropped, so the answer shrinks while the
            // first packets are decoded.
            uint32_t leading = internals.mEncodes ? internals.mEncoder->getDelay() : internals.mLeadingFrames;
            uint32_t frames[2] = {leading, 0};
            return answer(frames, 8);
        }
        case 'xops': {
            // The largest output packet in bytes. Stereo AAC gives 6144 / 8 * 2 = 1536; stereo
            // Apple Lossless at 16 bits gives 4096 * 2 * 2 + 32 + 16 = 16432. Other formats answer
            // their fixed packet size.
            uint32_t maximum = internals.mDestination.mBytesPerPacket;
            if (internals.mFormat == CAVAudioCodec::kFormatAAC)
                maximum = (kAACMaximumBitsPerChannel / 8) * channels;
            else if (internals.mFormat == CAVAudioCodec::kFormatALAC)
                // A packet stored verbatim, with the headers of its channel elements.
                maximum = (kALACFrames * channels * ((internals.mParameters.mBits + 7) / 8)) + (16 * channels) + 16;
            return answer(&maximum, 4);
        }
        case 'cmgc': {
            if (!internals.mEncodes)
                return kStatusUnknownProperty;
            // The reverse of sMakeExtraData: AAC's configuration is wrapped in an ES descriptor,
            // and Apple Lossless loses its 12-byte atom header to leave the 24 bytes. Other
            // encoders give an empty cookie.
            std::vector<uint8_t> extraData = internals.mEncoder->getExtraData();
            std::vector<uint8_t> cookie;
            if (internals.mFormat == CAVAudioCodec::kFormatAAC)
                cookie = sMakeESDescriptor(extraData, internals.mParameters.mBitRate > 0
                                                              ? (uint32_t) internals.mParameters.mBitRate : 0,
                                           (uint32_t) (kAACMaximumBitsPerChannel / 8) * channels);
            else if ((internals.mFormat == CAVAudioCodec::kFormatALAC) &&
                     (extraData.size() >= kALACAtomHeaderSize + kALACConfigSize))
                cookie.assign(extraData.begin() + kALACAtomHeaderSize,
                              extraData.begin() + kALACAtomHeaderSize + kALACConfigSize);
            return answer(cookie.data(), (uint32_t) cookie.size());
        }
        default: return kStatusUnknownProperty;
    }
}

int32_t CAudioConverter::setProperty(uint32_t propertyID, uint32_t size, const void* data)
{
    CAudioConverterInternals& internals = *mInternals;
    if (internals.mPCM != nullptr)
        return ((propertyID == 'srcq') || (propertyID == 'chmp')) ? internals.mPCM->setProperty(propertyID, size, data)
                                                                   : kStatusUnknownProperty;
    uint32_t value = 0;
    // Apart from the cookie and the priming pair, settings are 4-byte numbers. The size is checked
    // before the ID, so an unknown ID with another size answers kStatusBadValue.
    if ((propertyID != 'dmgc') && (propertyID != 'prim')) {
        if ((size != 4) || (data == nullptr))
            return kStatusBadValue;
        std::memcpy(&value, data, 4);
    }
    bool isAACEncoder = internals.mEncodes && (internals.mFormat == CAVAudioCodec::kFormatAAC);
    switch (propertyID) {
        case 'dmgc': {
            // An open decoder has already taken its configuration, and an encoder makes its own.
            if (internals.mEncodes || (internals.mDecoder != nullptr))
                return kStatusBadValue;
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            std::vector<uint8_t> cookie(bytes, bytes + ((bytes != nullptr) ? size : 0));
            internals.mParameters.mExtraData = sMakeExtraData(internals.mFormat, cookie);
            if (internals.mFormat == CAVAudioCodec::kFormatQDM2) {
                // After the tag: version, channels, rate, bit rate, frames per packet, transform size, packet bytes.
                int64_t tag = sFindTag(cookie, 'QDCA');
                // The last field read starts 28 bytes after the tag and is 4 bytes long, hence 32.
                if ((tag < 0) || ((size_t) tag + 32 > cookie.size()))
                    return kStatusBadValue;
                internals.mSource.mFramesPerPacket = getBigEndian32(&cookie[(size_t) tag + 20]);
                internals.mSource.mBytesPerPacket = getBigEndian32(&cookie[(size_t) tag + 28]);
            }
            return 0;
        }
        case 'prim': {
            if ((size != 8) || (data == nullptr) || internals.mEncodes)
                return kStatusBadValue;
            // Takes the first of the two numbers, the leading frames, and ignores the second. It
            // replaces whatever count was still left to drop.
            std::memcpy(&internals.mLeadingFrames, data, 4);
            return 0;
        }
        case 'brat': {
            if (!isAACEncoder)
                return kStatusUnknownProperty;
            // The largest packet for every channel, times packets per second: 6144 * 2 * 44100 /
            // 1024 = 529200 for stereo at 44100 Hz. 0xFFFFFFFF passes as the way back to no chosen
            // rate.
            uint64_t limit = (kAACMaximumBitsPerChannel * internals.mParameters.mChannelCount *
                              internals.mParameters.mSampleRate) / kAACFrames;
            if ((value != 0xFFFFFFFF) && ((value == 0) || (value > limit)))
                return kStatusBadValue;
            internals.mBitRate = value;
            break;
        }
        case 'cdqu':
            if (!isAACEncoder)
                return kStatusUnknownProperty;
            if (value > 127)
                return kStatusBadValue;
            internals.mQuality = value;
            break;
        case 'acbf':
            if (!isAACEncoder)
                return kStatusUnknownProperty;
            if (value > 3)
                return kStatusBadValue;
            // libavcodec's AAC encoder has one rate mode; every mode runs it.
            internals.mBitRateMode = value;
            break;
        default: return kStatusUnknownProperty;
    }
    // Only the three AAC encoder settings get here. The encoder is remade at the next fill and not
    // now, so setting several of them opens it once.
    internals.mEncoderStale = true;
    return 0;
}

}
