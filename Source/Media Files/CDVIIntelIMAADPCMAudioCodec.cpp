/*
 * Converts between 16-bit PCM and IMA ADPCM blocks, in which a 4-bit code stands for a scaled
 * difference from a running predictor. Decoding takes the block geometry from the format chunk,
 * reads a block, expands it into the held PCM block and copies frames out of it, across calls if
 * need be. Encoding gathers frames in that same PCM block and writes it as one packet when it is
 * full or the stream ends. The buffers, the geometry and the frame index are shared by both
 * directions, so one codec object must serve just one of them.
 */
#include "CDVIIntelIMAADPCMAudioCodec.h"

#include "ByteLayout.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "SMPUReadRequest.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Indexed by SChannelState::mIndex. The upper limit in sClampIndex and the limit on the header's
// index in sDecodeBlock must stay at the last entry, 88.
constexpr SInt32 kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole code. Bit 8 is the sign and does not affect the step, so both halves are
// equal: magnitudes 0 to 3 shrink the step, 4 to 7 enlarge it.
constexpr SInt32 kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Follows from the bytes per channel: 2 x (256 - 4) + 1 = 505. The two constants must change
// together.
constexpr UInt32 kEncodeFramesPerBlock = 505;
constexpr UInt32 kEncodeBytesPerChannel = 256;

// What encoder and decoder carry from one sample to the next. Both must update it identically, or
// their outputs drift apart.
struct SChannelState {
    SInt32 mIndex = 0;
    SInt32 mPredictor = 0;
};

SInt32 sClampPredictor(SInt32 value)
{
    // The lower limit is -32767, not -32768; a predictor of -32768 can still come from a block
    // header.
    return std::clamp(value, -32767, 32767);
}

SInt32 sClampIndex(SInt32 value)
{
    return std::clamp(value, 0, 88);
}

// Adds up the parts of the step the code's bits select, plus an eighth of the step. From index 0
// and predictor 0, code 7 gives 0 + 7 + 3 + 1 = 11, and the index moves to 8. The step is taken
// before the index moves, so a code affects the step of the sample after it.
SInt16 sDecodeNibble(SChannelState& state, UInt8 nibble)
{
    SInt32 step = kStepTable[state.mIndex];
    SInt32 diff = step >> 3;
    if ((nibble & 4) != 0)
        diff += step;
    if ((nibble & 2) != 0)
        diff += step >> 1;
    if ((nibble & 1) != 0)
        diff += step >> 2;
    state.mIndex = sClampIndex(state.mIndex + kIndexTable[nibble]);
    state.mPredictor = sClampPredictor(((nibble & 8) != 0) ? state.mPredictor - diff : state.mPredictor + diff);

    return (SInt16) state.mPredictor;
}

// Finds the code by successive subtraction of the step, its half and its quarter. From index 0 and
// predictor 0, sample 10 takes 7 and then 3, which gives code 6, predictor 10 and index 6.
UInt8 sEncodeNibble(SChannelState& state, SInt16 sample)
{
    SInt32 diff = sample - state.mPredictor;
    UInt8 code = (diff < 0) ? 8 : 0;
    SInt32 remaining = (diff < 0) ? -diff : diff;
    SInt32 step = kStepTable[state.mIndex];
    SInt32 vpdiff = step >> 3;
    if (remaining >= step) {
        code |= 4;
        remaining -= step;
        vpdiff += step;
    }
    if (remaining >= (step >> 1)) {
        code |= 2;
        remaining -= step >> 1;
        vpdiff += step >> 1;
    }
    if (remaining >= (step >> 2)) {
        code |= 1;
        vpdiff += step >> 2;
    }
    // The predictor follows what the decoder will rebuild, not the input sample, so rounding
    // errors do not pile up.
    state.mPredictor = sClampPredictor(((code & 8) != 0) ? state.mPredictor - vpdiff : state.mPredictor + vpdiff);
    state.mIndex = sClampIndex(state.mIndex + kIndexTable[code]);

    return code;
}

// Blocks of bytesPerChannel x C bytes and 2 x (bytesPerChannel - 4) + 1 frames.
struct SBlockGeometry {
    UInt32 mChannelCount;
    // Includes the channel's 4-byte header.
    UInt32 mBytesPerChannel;

    UInt32 getBytesPerBlock() const { return mBytesPerChannel * mChannelCount; }
    // The one extra frame is the sample kept in the header. Check isValid first: below 4 bytes the
    // unsigned subtraction wraps.
    UInt32 getFramesPerBlock() const { return 2 * (mBytesPerChannel - 4) + 1; }
    // Codes are interleaved in groups of 4 bytes per channel, hence the multiple of 4.
    bool isValid() const { return (mChannelCount > 0) && (mBytesPerChannel > 4) && ((mBytesPerChannel % 4) == 0); }
};

// Expands a block into interleaved samples. The block starts with a 4-byte header per channel,
// followed by 4-byte groups, one channel after another. The geometry must be valid, and samples
// must hold getFramesPerBlock() frames.
void sDecodeBlock(const SBlockGeometry& geometry, const UInt8* bytes, SInt16* samples)
{
    UInt32 channelCount = geometry.mChannelCount;
    UInt32 groupCount = (geometry.mBytesPerChannel - 4) / 4;
    for (UInt32 channel = 0; channel < channelCount; channel++) {
        const UInt8* header = bytes + (4 * channel);
        // The index byte can hold up to 255, past the end of the step table, so it is limited. The
        // SInt16 cast restores the predictor's sign.
        SChannelState state{std::min<SInt32>(header[2], 88), (SInt16) Host::getLittleEndian16(header)};
        samples[channel] = (SInt16) state.mPredictor;
        for (UInt32 group = 0; group < groupCount; group++) {
            // In stereo, group 1 of channel 1 starts at 8 + 4 x (2 + 1) = 20.
            const UInt8* groupBytes = bytes + (4 * channelCount) + (4 * ((group * channelCount) + channel));
            for (UInt32 byte = 0; byte < 4; byte++) {
                // A group covers 8 frames, after frame 0 from the header. Byte 2 of group 1 holds
                // frame 13 in its low half and frame 14 in its high half.
                UInt32 frame = 1 + (8 * group) + (2 * byte);
                samples[(frame * channelCount) + channel] = sDecodeNibble(state, groupBytes[byte] & 0x0F);
                samples[((frame + 1) * channelCount) + channel] = sDecodeNibble(state, groupBytes[byte] >> 4);
            }
        }
    }
}

void sEncodeBlock(const SBlockGeometry& geometry, const SInt16* samples, std::vector<SChannelState>& states,
                  UInt8* bytes)
{
    UInt32 channelCount = geometry.mChannelCount;
    UInt32 groupCount = (geometry.mBytesPerChannel - 4) / 4;
    for (UInt32 channel = 0; channel < channelCount; channel++) {
        SChannelState& state = states[channel];
        // The first frame is stored exactly and restarts the predictor, whereas the step index
        // carries over from the block before.
        state.mPredictor = samples[channel];
        UInt8* header = bytes + (4 * channel);
        Host::putLittleEndian16(header, (UInt16) samples[channel]);
        header[2] = (UInt8) state.mIndex;
        header[3] = 0;
        for (UInt32 group = 0; group < groupCount; group++) {
            UInt8* groupBytes = bytes + (4 * channelCount) + (4 * ((group * channelCount) + channel));
            for (UInt32 byte = 0; byte < 4; byte++) {
                UInt32 frame = 1 + (8 * group) + (2 * byte);
                // The low code must be made first, as each call advances the state the next one
                // starts from.
                UInt8 low = sEncodeNibble(state, samples[(frame * channelCount) + channel]);
                UInt8 high = sEncodeNibble(state, samples[((frame + 1) * channelCount) + channel]);
                groupBytes[byte] = (UInt8) (low | (high << 4));
            }
        }
    }
}

// From the 'fmt ' chunk: block align at byte 12, frames per block at 18 when the extension holds it. Invalid
// geometry (mBytesPerChannel 0) when the two disagree.
SBlockGeometry sGetDecodeGeometry(CAudioCodec& codec, UInt32 channelCount)
{
    // The encoder's size is the fallback when the format is too short to hold a block align. A
    // channel count of 0 leaves the geometry invalid.
    SBlockGeometry geometry{channelCount, kEncodeBytesPerChannel};
    CData format = codec.getMagicCookie();
    if ((format.getSize() < 14) || (channelCount == 0))
        return geometry;
    const UInt8* bytes = static_cast<const UInt8*>(format.getBytePtr());
    UInt32 blockAlign = Host::getLittleEndian16(bytes + 12);
    // A block align of 512 in stereo gives 256 bytes per channel; one that does not divide evenly
    // gives 0, which isValid refuses.
    geometry.mBytesPerChannel = ((blockAlign % channelCount) == 0) ? blockAlign / channelCount : 0;
    // isValid is tested before getFramesPerBlock, which needs more than 4 bytes per channel.
    if ((format.getSize() >= 20) && (Host::getLittleEndian16(bytes + 16) >= 2) && geometry.isValid() &&
        (Host::getLittleEndian16(bytes + 18) != geometry.getFramesPerBlock()))
        geometry.mBytesPerChannel = 0;

    return geometry;
}

CAudioTrackMediaInfo& sGetDecodingInfo()
{
    // One object per thread, and a different one from the encoding form, so asking for one form
    // does not overwrite the other. The array returned points at it, so its contents hold until
    // the next call on the same thread.
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    return sInfo;
}

CAudioTrackMediaInfo& sGetEncodingInfo()
{
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    return sInfo;
}

// Describes the track as little-endian signed 16-bit PCM. The form is reused between calls, so
// whatever may differ from one track to the next has to be set here.
TPtrArray<CAudioTrackMediaInfo*> sMakeForm(CAudioTrackMediaInfo& form, const CAudioTrackMediaInfo& track)
{
    form.setCodecTypeID('NONE');
    form.setBitDepth(16);
    form.setSampleRate(track.getSampleRate(false));
    form.setChannels(track.getChannels());
    form.setBigEndian(false);
    form.setOffsetBinary(false);
    form.getDuration() = const_cast<CAudioTrackMediaInfo&>(track).getDuration();

    return TPtrArray<CAudioTrackMediaInfo*>(&form);
}

CAudioCodec* sCreateCodec(UInt32 codecID)
{
    return new CDVIIntelIMAADPCMAudioCodec;
}

// The comma expression runs the registration while statics are initialised and yields true
// whatever the call returns.
const bool sIsRegistered = (CAudioCodecRegistry::registerAudioCodec(CDVIIntelIMAADPCMAudioCodec::kCodecID,
                                                                    CString("DVI/Intel IMA ADPCM 4:1"), sCreateCodec,
                                                                    nullptr, sInitializeIMAADPCMEncodingSettings),
                            true);

}

struct CDVIIntelIMAADPCMAudioCodecInternals {
    // Invalid until the first decode or encode sets it up.
    SBlockGeometry mGeometry{0, 0};
    // One block of interleaved frames: the decoded block being delivered, or the frames waiting to
    // be encoded.
    std::vector<SInt16> mPCMBlock;
    std::vector<UInt8> mEncodedBlock;
    // Decoding: next frame of the held block to deliver; encoding: frames gathered.
    UInt32 mFrameIndex = 0;
    // The block held, -1 none.
    SInt64 mBlockIndex = -1;
    // The next block a read delivers.
    SInt64 mNextBlockIndex = 0;
    // Where delivery starts in the next block read.
    UInt32 mStartOffset = 0;
    // Used for encoding; the decoder starts afresh from the headers of each block.
    std::vector<SChannelState> mChannelStates;
    UInt32 mPacketsWritten = 0;
};

CDVIIntelIMAADPCMAudioCodec::CDVIIntelIMAADPCMAudioCodec() : mInternals(new CDVIIntelIMAADPCMAudioCodecInternals)
{
}

CDVIIntelIMAADPCMAudioCodec::~CDVIIntelIMAADPCMAudioCodec()
{
    delete mInternals;
}

UInt32 CDVIIntelIMAADPCMAudioCodec::sGetBytesPerBlock(UInt16 channelCount)
{
    // Must match the geometry performEncode sets up: 2 channels give 512 bytes.
    return (channelCount & 0xFF) * kEncodeBytesPerChannel;
}

UInt32 CDVIIntelIMAADPCMAudioCodec::sGetFramesPerBlock()
{
    return kEncodeFramesPerBlock;
}

// MARK: Decoding

TPtrArray<CAudioTrackMediaInfo*> CDVIIntelIMAADPCMAudioCodec::getDecodingAudioTrackMediaInfos(
        const CAudioTrackMediaInfo& track)
{
    return sMakeForm(sGetDecodingInfo(), track);
}

SError CDVIIntelIMAADPCMAudioCodec::setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags,
                                                   CMetadataValueStorage* metadata)
{
    // The geometry is worked out here just for the figures; decode derives and keeps its own.
    SBlockGeometry geometry = sGetDecodeGeometry(*this, track.getChannelCount());
    if (!geometry.isValid())
        return kParameterError;

    UInt64 dataSize = getDataSize();
    // Whole blocks count, a cut-off last one does not: 1300 bytes of mono in 256-byte blocks are 5
    // blocks, or 2525 frames.
    UInt64 frameCount = (dataSize / geometry.getBytesPerBlock()) * geometry.getFramesPerBlock();
    Float32 sampleRate = track.getSampleRate(false);
    if ((infoFlags & kInfoDuration) != 0)
        track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, frameCount, sampleRate);
    // The bits per frame are a whole number before the sample rate is applied: 10400 bits over
    // 2525 frames count as 4, so 44,100 Hz gives 176,400.
    if ((infoFlags & kInfoBitRate) != 0)
        track.setBitRate((frameCount == 0) ? 0 : (UInt32) ((Float64) sampleRate * (dataSize * 8 / frameCount)));

    return kNoError;
}

SError CDVIIntelIMAADPCMAudioCodec::decode(CAudioData& audioData, const SMPUReadRequest& request)
{
    CDVIIntelIMAADPCMAudioCodecInternals& internals = *mInternals;
    CAudioTrackMediaInfo& format = const_cast<CAudioTrackMediaInfo&>(getAudioTrackMediaInfo());
    if (!internals.mGeometry.isValid())
        internals.mGeometry = sGetDecodeGeometry(*this, format.getChannelCount());
    const SBlockGeometry& geometry = internals.mGeometry;
    if (!geometry.isValid())
        return kParameterError;
    UInt32 channelCount = geometry.mChannelCount;
    UInt32 framesPerBlock = geometry.getFramesPerBlock();

    CTimeInfo& time = audioData.getTimeInfo();
    time.setSampleRate(format.getSampleRate(false));
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        UInt64 frame = request.mTime.getSampleCount();
        // With 505 frames per block, frame 1200 lies in block 2 at offset 190. If that block is
        // already held, moving mFrameIndex is enough and nothing is read.
        SInt64 block = (SInt64) (frame / framesPerBlock);
        if (block == internals.mBlockIndex) {
            internals.mFrameIndex = (UInt32) (frame % framesPerBlock);
        } else {
            SError error = seek(0, (SInt64) (block * geometry.getBytesPerBlock()));
            if (error != kNoError)
                return error;
            // Changed after the seek has succeeded, so a failed one leaves the held block usable.
            // The -1 makes the loop below read the new block, which takes up mStartOffset.
            internals.mBlockIndex = -1;
            internals.mNextBlockIndex = block;
            internals.mStartOffset = (UInt32) (frame % framesPerBlock);
        }
        time.setSampleCount(frame);
    } else {
        // A held block that is used up gives the start of the next one: block 2 at index 505 is
        // frame 1515.
        time.setSampleCount((internals.mBlockIndex < 0) ? (UInt64) internals.mNextBlockIndex * framesPerBlock :
                                    ((UInt64) internals.mBlockIndex * framesPerBlock) + internals.mFrameIndex);
    }

    // No frame past the track's duration: the last block is padded.
    UInt64 position = time.getSampleCount();
    CTimeInfo& duration = format.getDuration();
    // A duration that is not in samples sets no limit. At position 900 of 1000 samples, 100 frames
    // are left.
    UInt64 framesLeft = (duration.getType() == CTimeInfo::kTypeSamples) ?
                                ((duration.getSampleCount() > position) ? duration.getSampleCount() - position : 0) :
                                UINT64_MAX;
    UInt32 framesWanted = (UInt32) std::min<UInt64>(audioData.getByteCapacity() / (2 * channelCount), framesLeft);
    audioData.clear();
    if (internals.mPCMBlock.empty()) {
        internals.mPCMBlock.resize((size_t) framesPerBlock * channelCount);
        internals.mEncodedBlock.resize(geometry.getBytesPerBlock());
    }

    UInt32 delivered = 0;
    while (delivered < framesWanted) {
        if ((internals.mBlockIndex < 0) || (internals.mFrameIndex >= framesPerBlock)) {
            CAudioData encoded(internals.mEncodedBlock.data(), geometry.getBytesPerBlock(), 0, 0, 0);
            SError error = read(encoded);
            // An incomplete block counts as the end. Frames already delivered are returned as a
            // success first, and the end is reported by a later call.
            if ((error == kEndOfDataError) || ((error == kNoError) &&
                                              (encoded.getUsedByteCount() < geometry.getBytesPerBlock())))
                return (delivered > 0) ? kNoError : kEndOfDataError;
            if (error != kNoError)
                return error;
            sDecodeBlock(geometry, internals.mEncodedBlock.data(), internals.mPCMBlock.data());
            internals.mBlockIndex = internals.mNextBlockIndex++;
            internals.mFrameIndex = internals.mStartOffset;
            // The offset applies to the first block after a seek; later ones start at frame 0.
            internals.mStartOffset = 0;
        }
        UInt32 count = std::min(framesPerBlock - internals.mFrameIndex, framesWanted - delivered);
        std::memcpy(static_cast<SInt16*>(audioData.getBytes()) + ((size_t) delivered * channelCount),
                    internals.mPCMBlock.data() + ((size_t) internals.mFrameIndex * channelCount),
                    (size_t) count * channelCount * 2);
        internals.mFrameIndex += count;
        delivered += count;
        // Updated on every pass, so a return from inside the loop leaves the counts true to the
        // frames copied.
        audioData.setUsedByteCount(delivered * channelCount * 2);
        audioData.setPacketCount(delivered);
        audioData.setFrameCount(delivered);
    }

    // Also reached with nothing wanted: at the end of the duration, or when the buffer cannot hold
    // one frame.
    return (delivered > 0) ? kNoError : kEndOfDataError;
}

// MARK: Encoding

TPtrArray<CAudioTrackMediaInfo*> CDVIIntelIMAADPCMAudioCodec::getEncodingAudioTrackMediaInfos(
        const CAudioTrackMediaInfo& track)
{
    return sMakeForm(sGetEncodingInfo(), track);
}

UInt32 CDVIIntelIMAADPCMAudioCodec::getEncodingParameter()
{
    // Blocks written so far, a padded last one included.
    return mInternals->mPacketsWritten;
}

SError CDVIIntelIMAADPCMAudioCodec::performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                                  CTimeInfo& trackDuration)
{
    CDVIIntelIMAADPCMAudioCodecInternals& internals = *mInternals;
    UInt32 channelCount = getAudioTrackMediaInfo().getChannelCount();
    if (channelCount == 0)
        return kParameterError;
    // A valid geometry tells that the buffers are ready, so they are set up on the first call and
    // keep their frames between calls. The new channel states start at step index 0.
    if (!internals.mGeometry.isValid()) {
        internals.mGeometry = SBlockGeometry{channelCount, kEncodeBytesPerChannel};
        internals.mPCMBlock.resize((size_t) kEncodeFramesPerBlock * channelCount);
        internals.mEncodedBlock.resize(internals.mGeometry.getBytesPerBlock());
        internals.mChannelStates.resize(channelCount);
        internals.mFrameIndex = 0;
    }

    UInt32 frameCount = audioData.getUsedByteCount() / (2 * channelCount);
    const SInt16* samples = static_cast<const SInt16*>(audioData.getBytes());
    for (UInt32 used = 0; used < frameCount;) {
        // With 300 frames held and 400 given, 205 fill the block and are written, and the other
        // 195 wait for the next call.
        UInt32 count = std::min(kEncodeFramesPerBlock - internals.mFrameIndex, frameCount - used);
        std::memcpy(internals.mPCMBlock.data() + ((size_t) internals.mFrameIndex * channelCount),
                    samples + ((size_t) used * channelCount), (size_t) count * channelCount * 2);
        internals.mFrameIndex += count;
        used += count;
        if (internals.mFrameIndex == kEncodeFramesPerBlock) {
            // Writes the full block and sets mFrameIndex back to 0, without which the next count
            // would be 0 and the loop would not end.
            SError error = performFinishEncode(encodedDuration, trackDuration);
            if (error != kNoError)
                return error;
        }
    }

    return kNoError;
}

SError CDVIIntelIMAADPCMAudioCodec::performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration)
{
    CDVIIntelIMAADPCMAudioCodecInternals& internals = *mInternals;
    // With no frames waiting nothing is written, so audio ending exactly on a block boundary gets
    // no extra block.
    if (!internals.mGeometry.isValid() || (internals.mFrameIndex == 0))
        return kNoError;

    UInt32 channelCount = internals.mGeometry.mChannelCount;
    // Silence fills the rest of a last, partial block; for a full one the range is empty.
    std::fill(internals.mPCMBlock.begin() + ((ptrdiff_t) internals.mFrameIndex * channelCount),
              internals.mPCMBlock.end(), 0);
    sEncodeBlock(internals.mGeometry, internals.mPCMBlock.data(), internals.mChannelStates,
                 internals.mEncodedBlock.data());
    CAudioData block(internals.mEncodedBlock.data(), internals.mGeometry.getBytesPerBlock(),
                     internals.mGeometry.getBytesPerBlock(), 1, kEncodeFramesPerBlock);
    SError error = write(block);
    if (error != kNoError)
        return error;
    // The real frames are counted, not the padding: a last block of 195 frames adds 195, which
    // lets decode stop before the silence.
    trackDuration.addSampleCount(internals.mFrameIndex);
    internals.mPacketsWritten++;
    internals.mFrameIndex = 0;

    return kNoError;
}
