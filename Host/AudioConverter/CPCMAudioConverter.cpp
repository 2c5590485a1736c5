/*
 * Turns PCM of one layout into another by pulling blocks of source frames from the caller's input
 * procedure. A pulled block is decoded to float or double samples, already arranged in destination
 * channels, then passes through soxr if the rates differ, and is encoded into the caller's
 * buffers. CPCMAudioConverter checks formats, buffers and properties and hands the work to a
 * TPCMEngine, which picks its decode and encode procedures once, at construction. Input left over
 * from one fill stays in the engine for the next, and the end of input is remembered until a reset
 * or a quality change.
 */
#include "CPCMAudioConverter.h"

#include "ByteLayout.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Host {

namespace {

// Falls in the SOXR_MQ step of sGetQualitySpec.
constexpr uint32_t kQualityDefault = 64;
// Frames the rate converter writes per call.
constexpr uint32_t kStagingFrames = 4096;
constexpr uint32_t kMaximumChannels = 64;

// One sample layout: its width, type and byte order.
struct SSampleLayout {
    // Bytes of one sample of one channel, 1 to 4 for a layout that sGetLayout accepts.
    uint32_t mBytes;
    bool mIsFloat;
    bool mIsBigEndian;
};

constexpr EByteOrder sGetByteOrder(bool bigEndian)
{
    return bigEndian ? EByteOrder::kBigEndian : EByteOrder::kLittleEndian;
}

template <typename T, uint32_t Bytes, bool BigEndian, bool IsFloat> T sReadSample(const uint8_t* bytes)
{
    uint32_t bits = getUnsignedOf<Bytes, sGetByteOrder(BigEndian)>(bytes);
    if constexpr (IsFloat) {
        float value;
        std::memcpy(&value, &bits, 4);
        return (T) value;
    } else {
        // Moving the code to the top of the word and back with an arithmetic shift extends its
        // sign. The 16-bit code 0x8000 becomes 0x80000000, then -32768, and scales to -1.0.
        constexpr uint32_t kShift = 32 - (8 * Bytes);
        // Codes of up to 24 bits and their scaled values are exact in single precision.
        using TScale = std::conditional_t<(Bytes < 4), T, double>;
        constexpr TScale kScale = (TScale) 1 / (TScale) (1ull << ((8 * Bytes) - 1));
        return (T) ((TScale) ((int32_t) (bits << kShift) >> kShift) * kScale);
    }
}

// Rounded half up and clipped, with the half added in double precision. Without branches, so that loops of it
// vectorise: NaN fails the lower clip and gives the lowest code, and floor(value) fits exactly once
// -2^(bits-1) <= value <= 2^(bits-1) - 1.
template <uint32_t Bytes> int32_t sRoundedCodeOfDouble(double sample)
{
    // The int32_t cast truncates towards zero, so negative values need a correction to reach the
    // floor. At 16 bits, -0.00002 scales to about -0.655, plus the half is -0.155, which truncates
    // to 0 and is lowered to -1. The bound must stay the first argument of std::max, because that
    // is what it returns when the other one is NaN.
    constexpr double kScale = (double) (1ull << ((8 * Bytes) - 1));
    double value = std::min(std::max(-kScale, (sample * kScale) + 0.5), kScale - 1.0);
    auto whole = (int32_t) value;
    return whole - (((double) whole > value) ? 1 : 0);
}

// The same code from single precision. Scaling by a power of two is exact, but adding the half could round up
// (0.49999997 + 0.5 gives 1.0), so the scaled value is clipped first (NaN to the lowest code, as above) and its
// fraction past the truncated whole decides the rounding.
template <uint32_t Bytes> int32_t sRoundedCodeOfFloat(float sample)
{
    static_assert(Bytes < 4, "the highest 32-bit code is not a float");
    constexpr float kScale = (float) (1u << ((8 * Bytes) - 1));
    // With the scaled value 1.5 the fraction 0.5 rounds up to 2, with -1.5 the fraction -0.5 stays
    // at -1, and with -1.6 it gives -2. The strict comparison on the negative side is what keeps
    // halves going up, as in the double version.
    float value = std::min(std::max(-kScale, sample * kScale), kScale - 1.0f);
    auto whole = (int32_t) value;
    float fraction = value - (float) whole;
    return whole + ((fraction >= 0.5f) ? 1 : 0) - ((fraction < -0.5f) ? 1 : 0);
}

template <typename T, uint32_t Bytes, bool BigEndian, bool IsFloat> void sWriteSample(uint8_t* bytes, T sample)
{
    uint32_t bits;
    // Float destinations take the value without scaling or clipping, so samples beyond 1.0 keep
    // their size. Only integer destinations clip.
    if constexpr (IsFloat) {
        float value = (float) sample;
        std::memcpy(&bits, &value, 4);
    } else if constexpr (std::is_same_v<T, float> && (Bytes < 4))
        bits = (uint32_t) sRoundedCodeOfFloat<Bytes>(sample);
    else
        bits = (uint32_t) sRoundedCodeOfDouble<Bytes>(sample);
    putUnsignedOf<Bytes, sGetByteOrder(BigEndian)>(bytes, bits);
}

// One channel of frames between bytes (a sample every stride bytes) and samples (one every sampleStride). Runs of
// packed bytes take loops of their own, with one channel's samples packed too or every second one (a channel of
// a stereo pair), which the compiler vectorises.
template <typename T>
using FDecodeProc = void (*)(const uint8_t* bytes, uint32_t stride, uint32_t frames, T* samples, uint32_t sampleStride);
template <typename T>
using FEncodeProc = void (*)(const T* samples, uint32_t sampleStride, uint32_t frames, uint8_t* bytes, uint32_t stride);

// Builds a function twice, for AVX2 and for the baseline, with the choice made at run time from
// the CPU, so the rest of the program needs no AVX2 build flag.
#define PCM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

#if defined(__SSE2__)
// Packed 24-bit codes to floats, four at a time: one byte shuffle puts each code in the top three bytes of its lane,
// which converts exactly and scales by 2^-31 to the value the per-sample formula gives. Each group loads 16 bytes,
// so groups stop while six samples remain and the caller finishes the run. The samples handled come back.
template <bool BigEndian, uint32_t SampleStride>
__attribute__((target("ssse3"))) size_t sDecodePacked24Groups(const uint8_t* __restrict bytes, size_t count,
                                                               float* __restrict samples)
{
    // An index of -1 writes a zero byte. Little-endian bytes 01 02 03 become the lane 00 01 02 03,
    // which reads as 0x03020100, the code times 256. The big-endian order reverses the three bytes
    // within each lane.
    const __m128i order = BigEndian ? _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                                    : _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    // The lane holds the code times 2^8, so 2^-31 here equals the 2^-23 of the per-sample formula.
    // The low eight bits are zero, which leaves at most 24 significant bits for the float to hold.
    const __m128 scale = _mm_set1_ps(1.0f / 2147483648.0f);
    size_t index = 0;
    // Six samples are 18 bytes, enough for the 16-byte load, while five would be only 15 and the
    // load would pass the end. With a count of 10, groups start at 0 and 4, and the last two
    // samples are left over.
    for (; (index + 6) <= count; index += 4) {
        __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + (index * 3)));
        __m128 values = _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi8(codes, order)), scale);
        if constexpr (SampleStride == 1)
            _mm_storeu_ps(samples + index, values);
        else {
            // The samples in between belong to the other channel of the pair, so the four values
            // are stored one by one rather than as a vector.
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, values);
            for (size_t lane = 0; lane < 4; lane++)
                samples[(index + lane) * SampleStride] = lanes[lane];
        }
    }
    return index;
}

template <bool BigEndian, uint32_t SampleStride>
size_t sDecodePacked24(const uint8_t* bytes, size_t count, float* samples)
{
    // The CPU is asked once per instantiation. The SSSE3 function may only run after this check,
    // and a result of 0 leaves the whole run to the caller's loop.
    static const bool kHasByteShuffle = __builtin_cpu_supports("ssse3");
    return kHasByteShuffle ? sDecodePacked24Groups<BigEndian, SampleStride>(bytes, count, samples) : 0;
}
#else
template <bool BigEndian, uint32_t SampleStride> size_t sDecodePacked24(const uint8_t*, size_t, float*)
{
    return 0;
}
#endif

template <typename T, uint32_t Bytes, bool BigEndian, bool IsFloat, uint32_t SampleStride>
PCM_VECTOR_CLONES void sDecodeRun(const uint8_t* __restrict bytes, size_t count, T* __restrict samples)
{
    size_t index = 0;
    // Only float samples from 24-bit integers have the shuffle path. The loop below carries on
    // from the index it returns, so it finishes the tail or does everything.
    if constexpr (std::is_same_v<T, float> && (Bytes == 3) && !IsFloat)
        index = sDecodePacked24<BigEndian, SampleStride>(bytes, count, samples);
    for (; index < count; index++)
        samples[index * SampleStride] = sReadSample<T, Bytes, BigEndian, IsFloat>(bytes + (index * Bytes));
}

template <typename T, uint32_t Bytes, bool BigEndian, bool IsFloat, uint32_t SampleStride>
PCM_VECTOR_CLONES void sEncodeRun(const T* __restrict samples, size_t count, uint8_t* __restrict bytes)
{
    for (size_t index = 0; index < count; index++)
        sWriteSample<T, Bytes, BigEndian, IsFloat>(bytes + (index * Bytes), samples[index * SampleStride]);
}

template <typename T, uint32_t Bytes, bool BigEndian, bool IsFloat>
void sDecode(const uint8_t* bytes, uint32_t stride, uint32_t frames, T* samples, uint32_t sampleStride)
{
    // The stride is in bytes and the sample stride in samples. A planar 16-bit stereo source has
    // strides 2 and 2 and takes the second run, while picking one channel out of interleaved
    // stereo has a byte stride of 4 and takes the general loop.
    if ((stride == Bytes) && (sampleStride == 1))
        return sDecodeRun<T, Bytes, BigEndian, IsFloat, 1>(bytes, frames, samples);
    if ((stride == Bytes) && (sampleStride == 2))
        return sDecodeRun<T, Bytes, BigEndian, IsFloat, 2>(bytes, frames, samples);
    for (uint32_t frame = 0; frame < frames; frame++, bytes += stride, samples += sampleStride)
        *samples = sReadSample<T, Bytes, BigEndian, IsFloat>(bytes);
}

template <typename T, uint32_t Bytes, bool BigEndian, bool IsFloat>
void sEncode(const T* samples, uint32_t sampleStride, uint32_t frames, uint8_t* bytes, uint32_t stride)
{
    if ((stride == Bytes) && (sampleStride == 1))
        return sEncodeRun<T, Bytes, BigEndian, IsFloat, 1>(samples, frames, bytes);
    if ((stride == Bytes) && (sampleStride == 2))
        return sEncodeRun<T, Bytes, BigEndian, IsFloat, 2>(samples, frames, bytes);
    for (uint32_t frame = 0; frame < frames; frame++, bytes += stride, samples += sampleStride)
        sWriteSample<T, Bytes, BigEndian, IsFloat>(bytes, *samples);
}

// The procedure of a layout, chosen once from the table of instantiations.
template <typename Proc, template <uint32_t, bool, bool> class Pick> Proc sChooseProc(const SSampleLayout& layout)
{
    // The width is not looked at for floats, because sGetLayout accepts them at 32 bits only.
    if (layout.mIsFloat)
        return layout.mIsBigEndian ? Pick<4, true, true>::kProc : Pick<4, false, true>::kProc;

    switch (layout.mBytes) {
        // A single byte has no order, so both flag values share one instantiation.
        case 1: return Pick<1, false, false>::kProc;
        case 2: return layout.mIsBigEndian ? Pick<2, true, false>::kProc : Pick<2, false, false>::kProc;
        case 3: return layout.mIsBigEndian ? Pick<3, true, false>::kProc : Pick<3, false, false>::kProc;
        default: return layout.mIsBigEndian ? Pick<4, true, false>::kProc : Pick<4, false, false>::kProc;
    }
}

// Binds the sample type first, which leaves Pick with just the three parameters that sChooseProc
// expects of its template argument.
template <typename T> struct TDecodePick {
    template <uint32_t Bytes, bool BigEndian, bool IsFloat> struct Pick {
        static constexpr FDecodeProc<T> kProc = sDecode<T, Bytes, BigEndian, IsFloat>;
    };
};

template <typename T> struct TEncodePick {
    template <uint32_t Bytes, bool BigEndian, bool IsFloat> struct Pick {
        static constexpr FEncodeProc<T> kProc = sEncode<T, Bytes, BigEndian, IsFloat>;
    };
};

bool sIsInterleaved(const SAudioStreamBasicDescription& description)
{
    // With one channel both arrangements are the same bytes, so mono counts as interleaved
    // whatever its flag says and takes the single-buffer paths.
    return ((description.mFormatFlags & CAudioConverter::kFormatFlagIsNonInterleaved) == 0) ||
           (description.mChannelsPerFrame == 1);
}

// The layout of a description this converter serves, or false.
bool sGetLayout(const SAudioStreamBasicDescription& description, SSampleLayout& layout)
{
    uint32_t flags = description.mFormatFlags;
    uint32_t bits = description.mBitsPerChannel;
    uint32_t channels = description.mChannelsPerFrame;
    layout = {bits / 8, (flags & CAudioConverter::kFormatFlagIsFloat) != 0,
              (flags & CAudioConverter::kFormatFlagIsBigEndian) != 0};
    // For separate channel buffers the frame size covers one channel only. 16-bit stereo has 4
    // bytes per frame when interleaved and 2 when not.
    uint32_t frameBytes = layout.mBytes * (sIsInterleaved(description) ? channels : 1);
    bool isSigned = (flags & CAudioConverter::kFormatFlagIsSignedInteger) != 0;
    // Samples must fill their bytes exactly: 24-bit interleaved stereo passes with 6 bytes per
    // frame, but not with 8, where each sample would sit in a 4-byte container. The sizes decide
    // this, and the packed flag is not consulted. A NaN sample rate fails the range comparisons.
    return (description.mFormatID == CAudioConverter::kFormatLinearPCM) && (channels > 0) &&
           (channels <= kMaximumChannels) && (description.mSampleRate >= 1.0) &&
           (description.mSampleRate <= 1000000.0) && ((bits % 8) == 0) &&
           (layout.mIsFloat ? (bits == 32) : (isSigned && (bits >= 8) && (bits <= 32))) &&
           (description.mFramesPerPacket == 1) && (description.mBytesPerFrame == frameBytes) &&
           (description.mBytesPerPacket == frameBytes);
}

soxr_quality_spec_t sGetQualitySpec(uint32_t quality)
{
    // Each recipe covers a range of qualities, so 96 and 126 give the same one, and SOXR_VHQ is
    // reached only at the top value, 127.
    unsigned long recipe = (quality >= 127) ? SOXR_VHQ
                           : (quality >= 96) ? SOXR_HQ
                           : (quality >= 64) ? SOXR_MQ
                           : (quality >= 32) ? SOXR_LQ
                                             : SOXR_QQ;
    return soxr_quality_spec(recipe, 0);
}

// Where one channel of a stream's buffer list lies: its buffer's bytes and the distance between its samples.
struct SChannelPlace {
    // Points into a caller's buffer and is not owned.
    uint8_t* mBytes;
    uint32_t mStride;
};

}

// The converter's state; the engine below fills in the sample type that passes the rate converter.
struct CPCMAudioConverterInternals {
    CPCMAudioConverterInternals(const SAudioStreamBasicDescription& source,
                                const SAudioStreamBasicDescription& destination) :
        mSource(source), mDestination(destination), mSourceInput(sIsInterleaved(source) ? 1 : source.mChannelsPerFrame)
    {
        // The results can be ignored because create has already accepted both descriptions. The
        // layouts must be set in this constructor, since the initialisers of TPCMEngine choose
        // their procedures from them.
        sGetLayout(source, mSourceLayout);
        sGetLayout(destination, mDestinationLayout);
        // Channels are matched by index and not mixed. Mono to stereo gives the map 0, -1, so the
        // second channel is silent, and stereo to mono gives 0, which drops the second channel.
        for (uint32_t channel = 0; channel < destination.mChannelsPerFrame; channel++)
            mChannelMap.push_back((channel < source.mChannelsPerFrame) ? (int32_t) channel : -1);
    }
    virtual ~CPCMAudioConverterInternals() = default;

    // The delivered count is also the frame position in the destination, so it must start at 0. It
    // stays valid when the status is not 0.
    virtual int32_t fill(CAudioConverter* owner, CAudioConverter::InputProc inputProc, void* userData,
                         uint32_t frames, SAudioBufferList* data, uint32_t& delivered) = 0;
    virtual void reset() = 0;
    // The rate converter is made again, at the current quality, by the next fill.
    virtual void dropResampler() = 0;

    bool isResampling() const { return mSource.mSampleRate != mDestination.mSampleRate; }
    // Channel i of a buffer list laid out as the description says, from the frame on.
    static SChannelPlace getChannelPlace(const SAudioStreamBasicDescription& description, const SSampleLayout& layout,
                                         const SAudioBufferList& list, uint32_t channel, uint32_t frame)
    {
        if (sIsInterleaved(description))
            return {static_cast<uint8_t*>(list.mBuffers[0].mData) + (frame * description.mBytesPerFrame) +
                            (channel * layout.mBytes),
                    description.mBytesPerFrame};

        return {static_cast<uint8_t*>(list.mBuffers[channel].mData) + (frame * layout.mBytes), layout.mBytes};
    }
    // The frames the buffers of a list hold (capacities or contents), at most the count; false for a list that
    // does not fit the description.
    static bool getListFrames(const SAudioStreamBasicDescription& description, const SAudioBufferList& list,
                              uint32_t& frames)
    {
        uint32_t bufferCount = sIsInterleaved(description) ? 1 : description.mChannelsPerFrame;
        if (list.mNumberBuffers < bufferCount)
            return false;
        for (uint32_t index = 0; index < bufferCount; index++) {
            if (list.mBuffers[index].mData == nullptr)
                return false;
            // The smallest buffer decides and a partial frame is dropped: 1002 bytes of
            // interleaved 16-bit stereo hold 250 frames.
            frames = std::min(frames, list.mBuffers[index].mDataByteSize / description.mBytesPerFrame);
        }
        return true;
    }

    SAudioStreamBasicDescription mSource;
    SAudioStreamBasicDescription mDestination;
    SSampleLayout mSourceLayout{};
    SSampleLayout mDestinationLayout{};
    // One entry per destination channel. Its length stays fixed, and each entry is -1 or a valid
    // source channel, which pull relies on when it indexes buffers.
    std::vector<int32_t> mChannelMap;
    uint32_t mQuality = kQualityDefault;
    CAudioBufferListStorage mSourceInput;
};

namespace {

// T is the type of the samples between decoding and encoding, float or double, and also the type
// soxr works on.
template <typename T> class TPCMEngine : public CPCMAudioConverterInternals {
public:
    TPCMEngine(const SAudioStreamBasicDescription& source, const SAudioStreamBasicDescription& destination) :
        CPCMAudioConverterInternals(source, destination),
        mDecodeProc(sChooseProc<FDecodeProc<T>, TDecodePick<T>::template Pick>(mSourceLayout)),
        mEncodeProc(sChooseProc<FEncodeProc<T>, TEncodePick<T>::template Pick>(mDestinationLayout)),
        mStaging(isResampling() ? (size_t) kStagingFrames * destination.mChannelsPerFrame : 0)
    {
    }
    ~TPCMEngine() override { dropResampler(); }

    int32_t fill(CAudioConverter* owner, CAudioConverter::InputProc inputProc, void* userData, uint32_t frames,
                 SAudioBufferList* data, uint32_t& delivered) override
    {
        if (isResampling() && (mResampler == nullptr) && !makeResampler())
            return CAudioConverter::kStatusFailed;

        uint32_t channels = mDestination.mChannelsPerFrame;
        while (delivered < frames) {
            // A new block is pulled only when the last one is used up, because pull overwrites it.
            // Once the input has ended the procedure is not called again.
            if ((mInputOffset == mInputFrames) && !mInputEnded) {
                int32_t status = pull(owner, inputProc, userData);
                // Frames encoded so far remain counted in delivered, and a failed pull leaves the
                // input state untouched, so a later fill can go on from here.
                if (status != 0)
                    return status;
                continue;
            }

            uint32_t available = mInputFrames - mInputOffset;
            const T* input = (available > 0) ? mInput.data() + ((size_t) mInputOffset * channels) : nullptr;
            if (mResampler == nullptr) {
                if (available == 0)
                    break;
                uint32_t count = std::min(available, frames - delivered);
                encode(input, count, *data, delivered);
                mInputOffset += count;
                delivered += count;
                continue;
            }

            // A null input tells the rate converter that the input has ended, so it gives out its tail.
            size_t used = 0, made = 0;
            // The output is limited both by the staging buffer and by the frames still wanted, so
            // encode cannot run past the destination. soxr may use only part of the input, and the
            // offset keeps the rest for the next round.
            if (soxr_process(mResampler, input, available, &used, mStaging.data(),
                             std::min(frames - delivered, kStagingFrames), &made) != nullptr)
                return CAudioConverter::kStatusFailed;
            mInputOffset += (uint32_t) used;
            encode(mStaging.data(), (uint32_t) made, *data, delivered);
            delivered += (uint32_t) made;
            // No output while there was input only means that soxr needs more. With a null input
            // it means that the tail is used up.
            if ((input == nullptr) && (made == 0))
                break;
        }
        return 0;
    }

    void reset() override
    {
        // Clears the signal held in soxr but keeps the converter and its quality, unlike
        // dropResampler.
        if (mResampler != nullptr)
            soxr_clear(mResampler);
        mInputFrames = mInputOffset = 0;
        mInputEnded = false;
    }

    void dropResampler() override
    {
        if (mResampler != nullptr)
            soxr_delete(mResampler);
        mResampler = nullptr;
        // Input already pulled but not yet converted is discarded along with the rate converter.
        mInputFrames = mInputOffset = 0;
        mInputEnded = false;
    }

private:
    bool makeResampler()
    {
        soxr_datatype_t type = std::is_same_v<T, double> ? SOXR_FLOAT64_I : SOXR_FLOAT32_I;
        soxr_io_spec_t ioSpec = soxr_io_spec(type, type);
        soxr_quality_spec_t qualitySpec = sGetQualitySpec(mQuality);
        soxr_error_t error = nullptr;
        // The channel count is that of the destination, since pull has mapped the channels before
        // the samples get here.
        mResampler = soxr_create(mSource.mSampleRate, mDestination.mSampleRate, mDestination.mChannelsPerFrame,
                                 &error, &ioSpec, &qualitySpec, nullptr);
        return (error == nullptr) && (mResampler != nullptr);
    }

    // One block from the input procedure, mapped to the destination channels; no frames mark the end.
    int32_t pull(CAudioConverter* owner, CAudioConverter::InputProc inputProc, void* userData)
    {
        SAudioBufferList& list = *mSourceInput.get();
        // The list is reused, so pointers from the previous call are wiped. A buffer that the
        // procedure leaves unset then has null data and is refused below.
        for (uint32_t index = 0; index < list.mNumberBuffers; index++)
            list.mBuffers[index] = {sIsInterleaved(mSource) ? mSource.mChannelsPerFrame : 1, 0, nullptr};
        // A PCM packet is one frame, so packet counts are frame counts and the descriptions go
        // unused. The procedure may give more or fewer frames than this request.
        uint32_t frames = kStagingFrames;
        SAudioStreamPacketDescription* descriptions = nullptr;
        int32_t status = inputProc(owner, &frames, &list, &descriptions, userData);
        if (status != 0)
            return status;
        // A count larger than the buffers can hold is cut down to what they hold.
        if ((frames > 0) && !getListFrames(mSource, list, frames))
            return CAudioConverter::kStatusBadValue;

        mInputOffset = 0;
        mInputFrames = frames;
        mInputEnded = (frames == 0);
        uint32_t channels = mDestination.mChannelsPerFrame;
        // The buffer only grows, so it can be longer than the current block, and mInputFrames
        // marks the valid part.
        if (mInput.size() < (size_t) frames * channels)
            mInput.resize((size_t) frames * channels);
        if (decodesAsOneRun()) {
            mDecodeProc(static_cast<const uint8_t*>(list.mBuffers[0].mData), mSourceLayout.mBytes, frames * channels,
                        mInput.data(), 1);
            return 0;
        }
        for (uint32_t channel = 0; channel < channels; channel++) {
            T* samples = mInput.data() + channel;
            int32_t sourceChannel = mChannelMap[channel];
            if (sourceChannel < 0) {
                // Silence has to be written out, because the reused buffer may still hold samples
                // of an earlier block.
                for (uint32_t frame = 0; frame < frames; frame++)
                    samples[(size_t) frame * channels] = 0;
                continue;
            }
            SChannelPlace place = getChannelPlace(mSource, mSourceLayout, list, (uint32_t) sourceChannel, 0);
            // Each channel is written at intervals of the channel count, which interleaves them in
            // destination order.
            mDecodeProc(place.mBytes, place.mStride, frames, samples, channels);
        }
        return 0;
    }

    // Interleaved sources whose channels all come through in order are decoded as one run of samples.
    bool decodesAsOneRun() const
    {
        if (!sIsInterleaved(mSource) || (mSource.mChannelsPerFrame != mDestination.mChannelsPerFrame))
            return false;
        // A map that swaps, repeats or silences a channel needs the channel-by-channel path, even
        // when the counts match.
        for (uint32_t channel = 0; channel < mDestination.mChannelsPerFrame; channel++)
            if (mChannelMap[channel] != (int32_t) channel)
                return false;
        return true;
    }

    void encode(const T* samples, uint32_t frames, const SAudioBufferList& data, uint32_t offset) const
    {
        uint32_t channels = mDestination.mChannelsPerFrame;
        if (sIsInterleaved(mDestination)) {
            SChannelPlace place = getChannelPlace(mDestination, mDestinationLayout, data, 0, offset);
            // The samples are already interleaved in destination order, so 100 stereo frames are
            // written as one run of 200 packed samples.
            mEncodeProc(samples, 1, frames * channels, place.mBytes, mDestinationLayout.mBytes);
            return;
        }
        for (uint32_t channel = 0; channel < channels; channel++) {
            SChannelPlace place = getChannelPlace(mDestination, mDestinationLayout, data, channel, offset);
            mEncodeProc(samples + channel, channels, frames, place.mBytes, place.mStride);
        }
    }

    FDecodeProc<T> mDecodeProc;
    FEncodeProc<T> mEncodeProc;
    soxr_t mResampler = nullptr;
    // Source frames mapped to the destination channels, interleaved, and the next one to convert.
    std::vector<T> mInput;
    uint32_t mInputFrames = 0;
    uint32_t mInputOffset = 0;
    bool mInputEnded = false;
    // Output of soxr on its way to encode, emptied within the same round of fill. It has no size
    // when the rates are equal.
    std::vector<T> mStaging;
};

// A float holds 24 significant bits, too few for 32-bit integer codes, so such a format on either
// side makes create choose the double engine.
bool sHas32BitIntegers(const SAudioStreamBasicDescription& description)
{
    return ((description.mFormatFlags & CAudioConverter::kFormatFlagIsFloat) == 0) &&
           (description.mBitsPerChannel == 32);
}

}

// Takes ownership of the internals, which the destructor deletes through their virtual destructor.
CPCMAudioConverter::CPCMAudioConverter(CPCMAudioConverterInternals* internals) : mInternals(internals) {}

CPCMAudioConverter::~CPCMAudioConverter()
{
    delete mInternals;
}

int32_t CPCMAudioConverter::create(const SAudioStreamBasicDescription& source,
                                   const SAudioStreamBasicDescription& destination, CPCMAudioConverter** converter)
{
    *converter = nullptr;
    // Used only for the check. The engine works out both layouts again for itself.
    SSampleLayout layout;
    if (!sGetLayout(source, layout) || !sGetLayout(destination, layout))
        return CAudioConverter::kStatusFormatNotSupported;

    if (sHas32BitIntegers(source) || sHas32BitIntegers(destination))
        *converter = new CPCMAudioConverter(new TPCMEngine<double>(source, destination));
    else
        *converter = new CPCMAudioConverter(new TPCMEngine<float>(source, destination));
    return 0;
}

int32_t CPCMAudioConverter::fill(CAudioConverter* owner, CAudioConverter::InputProc inputProc, void* userData,
                                 uint32_t* packetCount, SAudioBufferList* data)
{
    const SAudioStreamBasicDescription& destination = mInternals->mDestination;
    uint32_t frames = *packetCount;
    *packetCount = 0;
    uint32_t bufferCount = sIsInterleaved(destination) ? 1 : destination.mChannelsPerFrame;
    // The destination must have exactly the expected number of buffers, while a source list may
    // have more. The request is also cut to the capacity, so a buffer too small for it gives fewer
    // frames rather than an error.
    if ((data->mNumberBuffers != bufferCount) ||
        !CPCMAudioConverterInternals::getListFrames(destination, *data, frames))
        return CAudioConverter::kStatusBadValue;

    uint32_t delivered = 0;
    int32_t status = mInternals->fill(owner, inputProc, userData, frames, data, delivered);
    *packetCount = delivered;
    // The sizes are set whatever the status, since frames may have been written before a failure.
    // The frame size counts one buffer's share in either arrangement, so one formula serves both.
    for (uint32_t index = 0; index < bufferCount; index++)
        data->mBuffers[index].mDataByteSize = delivered * destination.mBytesPerFrame;
    return status;
}

void CPCMAudioConverter::reset()
{
    mInternals->reset();
}

uint32_t CPCMAudioConverter::getPropertySize(uint32_t propertyID) const
{
    // Any ID other than 'chmp' is treated as the quality, here and in getProperty, so other IDs
    // must be turned away before these calls.
    return (propertyID == 'chmp') ? (uint32_t) (4 * mInternals->mChannelMap.size()) : 4;
}

int32_t CPCMAudioConverter::getProperty(uint32_t propertyID, uint32_t* size, void* data) const
{
    uint32_t count = getPropertySize(propertyID);
    // Null data asks for the size alone.
    if (data != nullptr) {
        if (*size < count)
            return CAudioConverter::kStatusBadValue;
        std::memcpy(data, (propertyID == 'chmp') ? (const void*) mInternals->mChannelMap.data() : &mInternals->mQuality,
                    count);
    }
    *size = count;
    return 0;
}

int32_t CPCMAudioConverter::setProperty(uint32_t propertyID, uint32_t size, const void* data)
{
    if ((data == nullptr) || (size != getPropertySize(propertyID)))
        return CAudioConverter::kStatusBadValue;

    if (propertyID == 'srcq') {
        uint32_t quality;
        // Copied bytewise, so the caller's data needs no alignment.
        std::memcpy(&quality, data, 4);
        if (quality > 127)
            return CAudioConverter::kStatusBadValue;
        mInternals->mQuality = quality;
        // The quality is fixed when soxr is created, so the old converter has to go before the new
        // value can take effect.
        mInternals->dropResampler();
        return 0;
    }

    // The map is checked as a copy, so a refused one leaves the current map in place. A new map
    // applies from the next block pulled, and frames already decoded keep the old one.
    std::vector<int32_t> map(mInternals->mChannelMap.size());
    std::memcpy(map.data(), data, size);
    for (int32_t channel : map)
        if ((channel < -1) || (channel >= (int32_t) mInternals->mSource.mChannelsPerFrame))
            return CAudioConverter::kStatusBadValue;
    mInternals->mChannelMap = map;
    return 0;
}

}
