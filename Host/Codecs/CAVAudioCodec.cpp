#include "CAVAudioCodec.h"

#include "ByteLayout.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Host {

namespace {

// libavcodec's own messages would land on standard error beside our log; its failures reach callers as results.
const bool sIsQuiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();

struct SEncodedPacket {
    std::vector<uint8_t> mBytes;
    uint32_t mFrameCount;
};

AVCodecID sGetCodecID(CAVAudioCodec::EFormat format)
{
    switch (format) {
        case CAVAudioCodec::kFormatAAC:
        case CAVAudioCodec::kFormatAACLD: return AV_CODEC_ID_AAC;
        case CAVAudioCodec::kFormatALAC: return AV_CODEC_ID_ALAC;
        case CAVAudioCodec::kFormatALaw: return AV_CODEC_ID_PCM_ALAW;
        case CAVAudioCodec::kFormatMuLaw: return AV_CODEC_ID_PCM_MULAW;
        case CAVAudioCodec::kFormatIMA4: return AV_CODEC_ID_ADPCM_IMA_QT;
        case CAVAudioCodec::kFormatQDM2: return AV_CODEC_ID_QDM2;
        case CAVAudioCodec::kFormatQCLP: return AV_CODEC_ID_QCELP;
        case CAVAudioCodec::kFormatMP3: return AV_CODEC_ID_MP3;
    }
    return AV_CODEC_ID_NONE;
}

// The libavcodec channels a speaker may stand for, most likely first.
std::vector<AVChannel> sGetCandidates(CAVAudioCodec::ESpeaker speaker)
{
    switch (speaker) {
        case CAVAudioCodec::kSpeakerNone: return {};
        case CAVAudioCodec::kSpeakerL: return {AV_CHAN_FRONT_LEFT};
        case CAVAudioCodec::kSpeakerR: return {AV_CHAN_FRONT_RIGHT};
        case CAVAudioCodec::kSpeakerC: return {AV_CHAN_FRONT_CENTER};
        case CAVAudioCodec::kSpeakerLFE: return {AV_CHAN_LOW_FREQUENCY};
        case CAVAudioCodec::kSpeakerLs: return {AV_CHAN_SIDE_LEFT, AV_CHAN_BACK_LEFT};
        case CAVAudioCodec::kSpeakerRs: return {AV_CHAN_SIDE_RIGHT, AV_CHAN_BACK_RIGHT};
        case CAVAudioCodec::kSpeakerLc: return {AV_CHAN_FRONT_LEFT_OF_CENTER, AV_CHAN_WIDE_LEFT};
        case CAVAudioCodec::kSpeakerRc: return {AV_CHAN_FRONT_RIGHT_OF_CENTER, AV_CHAN_WIDE_RIGHT};
        case CAVAudioCodec::kSpeakerCs: return {AV_CHAN_BACK_CENTER};
        case CAVAudioCodec::kSpeakerRls: return {AV_CHAN_BACK_LEFT, AV_CHAN_SIDE_LEFT};
        case CAVAudioCodec::kSpeakerRrs: return {AV_CHAN_BACK_RIGHT, AV_CHAN_SIDE_RIGHT};
        case CAVAudioCodec::kSpeakerLw: return {AV_CHAN_WIDE_LEFT, AV_CHAN_FRONT_LEFT_OF_CENTER, AV_CHAN_SIDE_LEFT};
        case CAVAudioCodec::kSpeakerRw: return {AV_CHAN_WIDE_RIGHT, AV_CHAN_FRONT_RIGHT_OF_CENTER, AV_CHAN_SIDE_RIGHT};
    }
    return {};
}

// For each of our channels the index of its channel in the layout; the identity when a speaker has no place.
std::vector<uint32_t> sMakeOrder(const std::vector<CAVAudioCodec::ESpeaker>& speakers, const AVChannelLayout& layout)
{
    uint32_t count = (uint32_t) layout.nb_channels;
    std::vector<uint32_t> identity(count);
    for (uint32_t index = 0; index < count; index++)
        identity[index] = index;
    if (speakers.size() != count)
        return identity;

    std::vector<uint32_t> order;
    std::vector<bool> used(count, false);
    for (CAVAudioCodec::ESpeaker speaker : speakers) {
        int found = -1;
        for (AVChannel channel : sGetCandidates(speaker)) {
            int index = av_channel_layout_index_from_channel(&layout, channel);
            if ((index >= 0) && !used[(size_t) index]) {
                found = index;
                break;
            }
        }
        if (found < 0)
            return identity;

        used[(size_t) found] = true;
        order.push_back((uint32_t) found);
    }
    return order;
}

// Moves whole samples of size bytes from our interleaved order to the layout's (forward) or back.
void sReorder(const uint8_t* from, uint8_t* to, uint32_t frames, const std::vector<uint32_t>& order, size_t size,
              bool forward)
{
    size_t channels = order.size();
    for (uint32_t frame = 0; frame < frames; frame++) {
        const uint8_t* source = from + (frame * channels * size);
        uint8_t* target = to + (frame * channels * size);
        for (size_t channel = 0; channel < channels; channel++) {
            size_t ours = channel * size;
            size_t theirs = order[channel] * size;
            std::memcpy(target + (forward ? theirs : ours), source + (forward ? ours : theirs), size);
        }
    }
}

bool sIsIdentity(const std::vector<uint32_t>& order)
{
    for (size_t index = 0; index < order.size(); index++)
        if (order[index] != index)
            return false;

    return true;
}

// The layout an encoder offers for the channel count, or the default one when it lists none.
bool sChooseLayout(const AVCodec& codec, uint32_t channelCount, AVChannelLayout& layout)
{
    if (codec.ch_layouts == nullptr) {
        av_channel_layout_default(&layout, (int) channelCount);
        return true;
    }
    for (const AVChannelLayout* offered = codec.ch_layouts; offered->nb_channels != 0; offered++)
        if ((uint32_t) offered->nb_channels == channelCount)
            return av_channel_layout_copy(&layout, offered) == 0;

    return false;
}

// Packets a worker takes at once.
constexpr size_t kRunPackets = 8;
// libavcodec's own cap on the threads it makes from the processor count.
constexpr uint32_t kMostThreads = 16;

struct SPacketRun {
    std::vector<uint8_t> mBytes;
    // Where each packet ends in the bytes.
    std::vector<size_t> mEnds;
    std::vector<float> mFrames;
    // The first failure among the run's packets; the others' frames are there all the same.
    CAVAudioCodec::EResult mResult = CAVAudioCodec::kResultOK;
    bool mIsDone = false;
};

// Apple Lossless packets carry nothing from one to the next, so runs of them decode on worker threads, each with a
// context of its own: one hand-over per run, where libavcodec's frame threads take one, and a wake-up each way, per
// packet; the conversion to float runs on the workers too. Frames come out in packet order.
class CPacketRunDecoder {
public:
    // As many workers as the system lets start, perhaps none.
    explicit CPacketRunDecoder(std::vector<std::unique_ptr<CAVAudioDecoder>> decoders) : mDecoders(std::move(decoders))
    {
        try {
            for (const std::unique_ptr<CAVAudioDecoder>& decoder : mDecoders)
                mThreads.emplace_back([this, worker = decoder.get()] { work(*worker); });
        } catch (const std::system_error&) {
        }
    }
    CPacketRunDecoder(const CPacketRunDecoder&) = delete;
    CPacketRunDecoder& operator=(const CPacketRunDecoder&) = delete;
    ~CPacketRunDecoder()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mIsStopping = true;
        }
        mWork.notify_all();
        for (std::thread& thread : mThreads)
            thread.join();
    }

    // A run that is done comes only into empty frames, where it is swapped in, not copied: the caller takes the
    // frames out before it hands over many more packets. It waits for the oldest run when every worker has one
    // queued behind it, and copies it in only when the caller keeps its frames for twice as long.
    CAVAudioCodec::EResult decode(const uint8_t* bytes, size_t byteCount, std::vector<float>& frames)
    {
        if (mFilling == nullptr)
            mFilling = takeRun();
        mFilling->mBytes.insert(mFilling->mBytes.end(), bytes, bytes + byteCount);
        mFilling->mEnds.push_back(mFilling->mBytes.size());
        if (mFilling->mEnds.size() == kRunPackets)
            submit();
        size_t queued = 2 * mThreads.size();
        if (frames.empty())
            return collect(frames, mInFlight.size() > queued);

        return (mInFlight.size() > 2 * queued) ? collect(frames, true) : CAVAudioCodec::kResultOK;
    }

    size_t getThreadCount() const { return mThreads.size(); }

    // The oldest run's frames, or none when every run has been given.
    CAVAudioCodec::EResult drain(std::vector<float>& frames)
    {
        if (mFilling != nullptr)
            submit();
        return collect(frames, true);
    }

    void reset()
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Runs no worker took are dropped untouched.
            for (SPacketRun* run : mPending)
                run->mIsDone = true;
            mPending.clear();
            for (const std::unique_ptr<SPacketRun>& run : mInFlight)
                mDone.wait(lock, [&run] { return run->mIsDone; });
        }
        while (!mInFlight.empty()) {
            mFree.push_back(std::move(mInFlight.front()));
            mInFlight.pop_front();
        }
        if (mFilling != nullptr)
            mFree.push_back(std::move(mFilling));
    }

private:
    // Runs are used again so that their buffers are not allocated for every run.
    std::unique_ptr<SPacketRun> takeRun()
    {
        if (mFree.empty())
            return std::make_unique<SPacketRun>();

        std::unique_ptr<SPacketRun> run = std::move(mFree.back());
        mFree.pop_back();
        run->mBytes.clear();
        run->mEnds.clear();
        run->mFrames.clear();
        run->mResult = CAVAudioCodec::kResultOK;
        run->mIsDone = false;
        return run;
    }

    void submit()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mPending.push_back(mFilling.get());
        }
        mInFlight.push_back(std::move(mFilling));
        mWork.notify_one();
    }

    // Appends the runs that are done, oldest first, while frames are empty; waits for the oldest first when asked.
    // A failed run ends the call after its frames.
    CAVAudioCodec::EResult collect(std::vector<float>& frames, bool waitForOldest)
    {
        while (!mInFlight.empty()) {
            SPacketRun& run = *mInFlight.front();
            {
                std::unique_lock<std::mutex> lock(mMutex);
                if ((!run.mIsDone || !frames.empty()) && !waitForOldest)
                    return CAVAudioCodec::kResultOK;
                mDone.wait(lock, [&run] { return run.mIsDone; });
            }
            waitForOldest = false;
            if (frames.empty())
                frames.swap(run.mFrames);
            else
                frames.insert(frames.end(), run.mFrames.begin(), run.mFrames.end());
            CAVAudioCodec::EResult result = run.mResult;
            mFree.push_back(std::move(mInFlight.front()));
            mInFlight.pop_front();
            if (result != CAVAudioCodec::kResultOK)
                return result;
        }
        return CAVAudioCodec::kResultOK;
    }

    // The worker's decoder is on one thread, so each packet's frames come out of its own decode.
    void work(CAVAudioDecoder& decoder)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (true) {
            mWork.wait(lock, [this] { return mIsStopping || !mPending.empty(); });
            if (mIsStopping)
                return;

            SPacketRun& run = *mPending.front();
            mPending.pop_front();
            lock.unlock();
            size_t start = 0;
            for (size_t end : run.mEnds) {
                CAVAudioCodec::EResult result = decoder.decode(run.mBytes.data() + start, end - start, run.mFrames);
                if (run.mResult == CAVAudioCodec::kResultOK)
                    run.mResult = result;
                start = end;
            }
            lock.lock();
            run.mIsDone = true;
            mDone.notify_all();
        }
    }

    std::vector<std::unique_ptr<CAVAudioDecoder>> mDecoders;
    std::vector<std::thread> mThreads;
    std::mutex mMutex;
    std::condition_variable mWork;
    std::condition_variable mDone;
    // Under the mutex: runs no worker has taken yet, each run's mIsDone, and the stop.
    std::deque<SPacketRun*> mPending;
    bool mIsStopping = false;
    // The caller's alone: runs handed over, oldest first; the run being filled; runs to use again.
    std::deque<std::unique_ptr<SPacketRun>> mInFlight;
    std::unique_ptr<SPacketRun> mFilling;
    std::vector<std::unique_ptr<SPacketRun>> mFree;
};

}

struct CAVAudioCodecInternals {
    CAVAudioCodec::SParameters mParameters;
    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = av_frame_alloc();
    AVPacket* mPacket = av_packet_alloc();
    SwrContext* mResampler = nullptr;
    std::vector<uint32_t> mOrder;
    bool mReorders = false;
    // Interleaved frames in the resampler's input form and the layout's order, waiting for a whole packet.
    std::vector<uint8_t> mPending;
    // When the codec takes our sample type in planes, frames go straight into the planes of the frame being
    // filled (no resampler, no pending bytes); mFilled frames of it are there.
    bool mFillsPlanes = false;
    uint32_t mFilled = 0;
    size_t mSampleSize = 4;
    AVSampleFormat mInputFormat = AV_SAMPLE_FMT_FLT;
    std::vector<uint8_t> mScratch;
    std::deque<SEncodedPacket> mPackets;
    int64_t mNextPTS = 0;
    // Decoders whose packets go to worker threads.
    std::unique_ptr<CPacketRunDecoder> mRuns;

    ~CAVAudioCodecInternals()
    {
        swr_free(&mResampler);
        avcodec_free_context(&mContext);
        av_frame_free(&mFrame);
        av_packet_free(&mPacket);
    }

    // Between interleaved samples of the form and the codec context's sample type at one rate and layout.
    bool makeResampler(const AVChannelLayout& layout, AVSampleFormat from, AVSampleFormat to)
    {
        int rate = mContext->sample_rate;
        // The resampler's options take the layout without const, and only read it.
        AVChannelLayout* channels = const_cast<AVChannelLayout*>(&layout);
        return (swr_alloc_set_opts2(&mResampler, channels, to, rate, channels, from, rate, 0, nullptr) == 0) &&
               (swr_init(mResampler) >= 0);
    }

    // The frame to fill, with room for that many frames in the codec's form.
    bool allocateFrame(uint32_t frameCount)
    {
        AVFrame& frame = *mFrame;
        frame.nb_samples = (int) frameCount;
        frame.format = mContext->sample_fmt;
        frame.sample_rate = mContext->sample_rate;
        frame.pts = mNextPTS;
        return (av_channel_layout_copy(&frame.ch_layout, &mContext->ch_layout) >= 0) &&
               (av_frame_get_buffer(&frame, 0) >= 0);
    }
    // The allocated frame goes to the codec with that many frames in it.
    bool submitFrame(uint32_t frameCount)
    {
        mFrame->nb_samples = (int) frameCount;
        int status = avcodec_send_frame(mContext, mFrame);
        av_frame_unref(mFrame);
        mNextPTS += frameCount;
        return (status == 0) && drainPackets();
    }

    bool drainPackets()
    {
        while (true) {
            int status = avcodec_receive_packet(mContext, mPacket);
            if ((status == AVERROR(EAGAIN)) || (status == AVERROR_EOF))
                return true;
            if (status < 0)
                return false;

            uint32_t frames = (mPacket->duration > 0) ? (uint32_t) mPacket->duration
                                                      : (uint32_t) mPacket->size / mParameters.mChannelCount;
            mPackets.push_back({std::vector<uint8_t>(mPacket->data, mPacket->data + mPacket->size), frames});
            av_packet_unref(mPacket);
        }
    }
};

CAVAudioCodec::CAVAudioCodec(CAVAudioCodecInternals* internals) : mInternals(internals) {}

CAVAudioCodec::~CAVAudioCodec()
{
    delete mInternals;
}

uint32_t CAVAudioCodec::getFrameSize() const
{
    return (uint32_t) mInternals->mContext->frame_size;
}

uint32_t CAVAudioCodec::getDelay() const
{
    return (uint32_t) mInternals->mContext->initial_padding;
}

std::vector<uint8_t> CAVAudioCodec::getExtraData() const
{
    const AVCodecContext& context = *mInternals->mContext;
    if (context.extradata == nullptr)
        return {};

    return std::vector<uint8_t>(context.extradata, context.extradata + context.extradata_size);
}

bool CAVAudioCodec::sCanEncode(EFormat format)
{
    switch (format) {
        case kFormatAAC:
        case kFormatALAC:
        case kFormatALaw:
        case kFormatMuLaw:
        case kFormatIMA4: return true;
        default: return false;
    }
}

// MARK: Decoder

CAVAudioDecoder* CAVAudioDecoder::create(const SParameters& parameters, EResult& result)
{
    result = kResultUnsupported;
    // MPEG audio decodes in floating point, as its reference decoder does.
    const AVCodec* codec = (parameters.mFormat == kFormatMP3) ? avcodec_find_decoder_by_name("mp3float")
                                                               : avcodec_find_decoder(sGetCodecID(parameters.mFormat));
    if ((codec == nullptr) || (parameters.mChannelCount == 0) || (parameters.mChannelCount > 64))
        return nullptr;

    auto* internals = new CAVAudioCodecInternals;
    internals->mParameters = parameters;
    CAVAudioDecoder* decoder = new CAVAudioDecoder(internals);
    AVCodecContext* context = internals->mContext = avcodec_alloc_context3(codec);
    context->sample_rate = (int) parameters.mSampleRate;
    av_channel_layout_default(&context->ch_layout, (int) parameters.mChannelCount);
    if (parameters.mFormat == kFormatIMA4)
        context->block_align = (int) (34 * parameters.mChannelCount);
    if (!parameters.mExtraData.empty()) {
        size_t size = parameters.mExtraData.size();
        context->extradata = (uint8_t*) av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(context->extradata, parameters.mExtraData.data(), size);
        context->extradata_size = (int) size;
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
        delete decoder;
        return nullptr;
    }
    uint32_t threads = parameters.mThreadCount;
    if (threads == 0)
        threads = std::min(std::max(std::thread::hardware_concurrency(), 1u), kMostThreads);
    if ((parameters.mFormat == kFormatALAC) && (threads > 1)) {
        SParameters single = parameters;
        single.mThreadCount = 1;
        std::vector<std::unique_ptr<CAVAudioDecoder>> workers;
        for (uint32_t index = 0; index < threads; index++) {
            workers.emplace_back(create(single, result));
            if (workers.back() == nullptr) {
                delete decoder;
                return nullptr;
            }
        }
        internals->mRuns = std::make_unique<CPacketRunDecoder>(std::move(workers));
        // Without workers the packets decode on the caller's thread.
        if (internals->mRuns->getThreadCount() == 0)
            internals->mRuns.reset();
    }

    result = kResultOK;
    return decoder;
}

CAVAudioCodec::EResult CAVAudioDecoder::decode(const uint8_t* bytes, size_t byteCount, std::vector<float>& frames)
{
    CAVAudioCodecInternals& internals = *mInternals;
    if ((byteCount == 0) || (byteCount > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE))
        return kResultFailed;
    if (internals.mRuns != nullptr)
        return internals.mRuns->decode(bytes, byteCount, frames);
    if (av_new_packet(internals.mPacket, (int) byteCount) < 0)
        return kResultFailed;

    std::memcpy(internals.mPacket->data, bytes, byteCount);
    int status = avcodec_send_packet(internals.mContext, internals.mPacket);
    av_packet_unref(internals.mPacket);
    if (status < 0)
        return kResultFailed;

    return receiveFrames(frames, false);
}

CAVAudioCodec::EResult CAVAudioDecoder::drain(std::vector<float>& frames)
{
    if (mInternals->mRuns != nullptr)
        return mInternals->mRuns->drain(frames);
    // Once the stream has ended the library answers the end again; a second call only receives.
    int status = avcodec_send_packet(mInternals->mContext, nullptr);
    if ((status < 0) && (status != AVERROR_EOF))
        return kResultFailed;

    return receiveFrames(frames, true);
}

// While draining, a failure is the decoder's at the end of the stream. Otherwise the packet was sent without one,
// and a failure can only be in bytes after a frame the decoder took from it: they end the packet.
CAVAudioCodec::EResult CAVAudioDecoder::receiveFrames(std::vector<float>& frames, bool draining)
{
    CAVAudioCodecInternals& internals = *mInternals;
    while (true) {
        int status = avcodec_receive_frame(internals.mContext, internals.mFrame);
        if ((status == AVERROR(EAGAIN)) || (status == AVERROR_EOF))
            return kResultOK;
        if (status < 0)
            return draining ? kResultFailed : kResultOK;

        AVFrame& frame = *internals.mFrame;
        uint32_t channels = (uint32_t) frame.ch_layout.nb_channels;
        if (channels != internals.mParameters.mChannelCount) {
            av_frame_unref(&frame);
            return kResultFailed;
        }
        if (internals.mResampler == nullptr) {
            if (!internals.makeResampler(frame.ch_layout, (AVSampleFormat) frame.format, AV_SAMPLE_FMT_FLT))
                return kResultFailed;
            internals.mOrder = sMakeOrder(internals.mParameters.mSpeakers, frame.ch_layout);
            internals.mReorders = !sIsIdentity(internals.mOrder);
        }

        int samples = frame.nb_samples;
        size_t start = frames.size();
        size_t count = (size_t) samples * channels;
        frames.resize(start + count);
        internals.mScratch.resize(count * sizeof(float));
        uint8_t* target = internals.mReorders ? internals.mScratch.data() : (uint8_t*) (frames.data() + start);
        int converted =
                swr_convert(internals.mResampler, &target, samples, (const uint8_t**) frame.extended_data, samples);
        av_frame_unref(&frame);
        if (converted != samples) {
            frames.resize(start);
            return kResultFailed;
        }
        if (internals.mReorders)
            sReorder(target, (uint8_t*) (frames.data() + start), (uint32_t) converted, internals.mOrder,
                     sizeof(float), false);
    }
}

void CAVAudioDecoder::reset()
{
    // The workers' decoders keep nothing between packets and are never drained, so they need no flush.
    if (mInternals->mRuns != nullptr)
        mInternals->mRuns->reset();
    avcodec_flush_buffers(mInternals->mContext);
}

// MARK: Encoder

CAVAudioEncoder* CAVAudioEncoder::create(const SParameters& parameters, EResult& result)
{
    result = kResultUnsupported;
    const AVCodec* codec = avcodec_find_encoder(sGetCodecID(parameters.mFormat));
    bool lossless = parameters.mFormat == kFormatALAC;
    if (!sCanEncode(parameters.mFormat) || (codec == nullptr) || (parameters.mChannelCount == 0) ||
        (lossless && (parameters.mBits != 16) && (parameters.mBits != 24)))
        return nullptr;

    auto* internals = new CAVAudioCodecInternals;
    internals->mParameters = parameters;
    CAVAudioEncoder* encoder = new CAVAudioEncoder(internals);
    AVCodecContext* context = internals->mContext = avcodec_alloc_context3(codec);
    context->sample_rate = (int) parameters.mSampleRate;
    context->time_base = {1, context->sample_rate};
    context->sample_fmt = codec->sample_fmts[0];
    if (lossless) {
        context->sample_fmt = (parameters.mBits == 16) ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P;
        context->bits_per_raw_sample = (int) parameters.mBits;
    }
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    context->bit_rate = parameters.mBitRate;
    if (!parameters.mCoder.empty() && (codec->priv_class != nullptr))
        av_opt_set(context->priv_data, "aac_coder", parameters.mCoder.c_str(), 0);
    if (!sChooseLayout(*codec, parameters.mChannelCount, context->ch_layout) ||
        (avcodec_open2(context, codec, nullptr) < 0)) {
        delete encoder;
        return nullptr;
    }

    switch (parameters.mBits) {
        case 0: internals->mInputFormat = AV_SAMPLE_FMT_FLT; break;
        case 16: internals->mInputFormat = AV_SAMPLE_FMT_S16; break;
        default: internals->mInputFormat = AV_SAMPLE_FMT_S32; break;
    }
    internals->mSampleSize = (size_t) av_get_bytes_per_sample(internals->mInputFormat);
    internals->mFillsPlanes = av_sample_fmt_is_planar(context->sample_fmt) &&
                              (av_get_planar_sample_fmt(internals->mInputFormat) == context->sample_fmt);
    internals->mOrder = sMakeOrder(parameters.mSpeakers, context->ch_layout);
    internals->mReorders = !sIsIdentity(internals->mOrder);
    if (!internals->makeResampler(context->ch_layout, internals->mInputFormat, context->sample_fmt)) {
        delete encoder;
        return nullptr;
    }

    result = kResultOK;
    return encoder;
}

namespace {

// Our interleaved frames into planes from a frame offset on: our channel c goes to plane order[c].
template <typename TSample, typename FLoad>
void sSplit(const uint8_t* source, uint32_t frames, size_t inputSize, const std::vector<uint32_t>& order,
            uint8_t* const* planes, uint32_t offset, FLoad load)
{
    size_t channels = order.size();
    size_t stride = channels * inputSize;
    for (size_t channel = 0; channel < channels; channel++) {
        TSample* target = reinterpret_cast<TSample*>(planes[order[channel]]) + offset;
        const uint8_t* sample = source + (channel * inputSize);
        for (uint32_t frame = 0; frame < frames; frame++, sample += stride)
            target[frame] = load(sample);
    }
}

template <typename TSample> TSample sLoad(const uint8_t* sample)
{
    TSample value;
    std::memcpy(&value, sample, sizeof(value));
    return value;
}

// 24-bit samples travel as the top bits of 32-bit ones, which is how the lossless encoder reads them.
int32_t sLoad24(const uint8_t* sample)
{
    return (int32_t) (getLittleEndian24(sample) << 8);
}

} // namespace

CAVAudioCodec::EResult CAVAudioEncoder::send(const void* bytes, uint32_t frameCount)
{
    if (mInternals->mFillsPlanes)
        return fill(static_cast<const uint8_t*>(bytes), frameCount);

    CAVAudioCodecInternals& internals = *mInternals;
    size_t channels = internals.mParameters.mChannelCount;
    size_t frameBytes = channels * internals.mSampleSize;
    size_t start = internals.mPending.size();
    internals.mPending.resize(start + (frameCount * frameBytes));
    uint8_t* target = internals.mPending.data() + start;

    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    if (internals.mParameters.mBits == 24) {
        internals.mScratch.resize(frameCount * frameBytes);
        for (size_t index = 0; index < frameCount * channels; index++) {
            int32_t value = sLoad24(source + (index * 3));
            std::memcpy(internals.mScratch.data() + (index * 4), &value, 4);
        }
        source = internals.mScratch.data();
    }
    if (internals.mReorders)
        sReorder(source, target, frameCount, internals.mOrder, internals.mSampleSize, true);
    else
        std::memcpy(target, source, frameCount * frameBytes);

    uint32_t frameSize = (getFrameSize() != 0) ? getFrameSize() : 4096;
    size_t whole = (internals.mPending.size() / frameBytes) / frameSize;
    for (size_t index = 0; index < whole; index++) {
        EResult result = sendFrames(internals.mPending.data() + (index * frameSize * frameBytes), frameSize);
        if (result != kResultOK)
            return result;
    }
    internals.mPending.erase(internals.mPending.begin(),
                             internals.mPending.begin() + (std::ptrdiff_t) (whole * frameSize * frameBytes));
    return kResultOK;
}

CAVAudioCodec::EResult CAVAudioEncoder::fill(const uint8_t* bytes, uint32_t frameCount)
{
    CAVAudioCodecInternals& internals = *mInternals;
    uint32_t bits = internals.mParameters.mBits;
    size_t inputSize = (bits == 24) ? 3 : internals.mSampleSize;
    size_t inputFrameBytes = internals.mParameters.mChannelCount * inputSize;
    uint32_t frameSize = (getFrameSize() != 0) ? getFrameSize() : 4096;
    while (frameCount > 0) {
        if ((internals.mFilled == 0) && !internals.allocateFrame(frameSize))
            return kResultFailed;
        uint32_t count = std::min(frameCount, frameSize - internals.mFilled);
        uint8_t* const* planes = internals.mFrame->extended_data;
        if (bits == 24)
            sSplit<int32_t>(bytes, count, inputSize, internals.mOrder, planes, internals.mFilled, sLoad24);
        else if (internals.mInputFormat == AV_SAMPLE_FMT_S32)
            sSplit<int32_t>(bytes, count, inputSize, internals.mOrder, planes, internals.mFilled, sLoad<int32_t>);
        else if (internals.mInputFormat == AV_SAMPLE_FMT_S16)
            sSplit<int16_t>(bytes, count, inputSize, internals.mOrder, planes, internals.mFilled, sLoad<int16_t>);
        else
            sSplit<float>(bytes, count, inputSize, internals.mOrder, planes, internals.mFilled, sLoad<float>);
        bytes += count * inputFrameBytes;
        frameCount -= count;
        internals.mFilled += count;
        if (internals.mFilled < frameSize)
            continue;
        internals.mFilled = 0;
        if (!internals.submitFrame(frameSize))
            return kResultFailed;
    }
    return kResultOK;
}

CAVAudioCodec::EResult CAVAudioEncoder::finish()
{
    CAVAudioCodecInternals& internals = *mInternals;
    bool takesShortPackets = (getFrameSize() == 0) ||
                             ((internals.mContext->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0);
    if (internals.mFilled != 0) {
        uint32_t frames = internals.mFilled;
        internals.mFilled = 0;
        if (!takesShortPackets) {
            // Silence to the end of the packet.
            for (uint32_t plane = 0; plane < internals.mParameters.mChannelCount; plane++)
                std::memset(internals.mFrame->extended_data[plane] + (frames * internals.mSampleSize), 0,
                            (getFrameSize() - frames) * internals.mSampleSize);
            frames = getFrameSize();
        }
        if (!internals.submitFrame(frames))
            return kResultFailed;
    }
    size_t frameBytes = internals.mParameters.mChannelCount * internals.mSampleSize;
    uint32_t frames = (uint32_t) (internals.mPending.size() / frameBytes);
    if (frames != 0) {
        if (!takesShortPackets) {
            frames = getFrameSize();
            internals.mPending.resize(frames * frameBytes, 0);
        }
        EResult result = sendFrames(internals.mPending.data(), frames);
        internals.mPending.clear();
        if (result != kResultOK)
            return result;
    }
    if (avcodec_send_frame(internals.mContext, nullptr) < 0)
        return kResultFailed;

    return internals.drainPackets() ? kResultOK : kResultFailed;
}

bool CAVAudioEncoder::receivePacket(std::vector<uint8_t>& packet, uint32_t& frameCount)
{
    if (mInternals->mPackets.empty())
        return false;

    packet.swap(mInternals->mPackets.front().mBytes);
    frameCount = mInternals->mPackets.front().mFrameCount;
    mInternals->mPackets.pop_front();
    return true;
}

CAVAudioCodec::EResult CAVAudioEncoder::sendFrames(const uint8_t* bytes, uint32_t frameCount)
{
    CAVAudioCodecInternals& internals = *mInternals;
    if (!internals.allocateFrame(frameCount))
        return kResultFailed;

    int converted = swr_convert(internals.mResampler, internals.mFrame->extended_data, (int) frameCount, &bytes,
                                (int) frameCount);
    if (converted != (int) frameCount) {
        av_frame_unref(internals.mFrame);
        internals.mNextPTS += frameCount;
        return kResultFailed;
    }
    return internals.submitFrame(frameCount) ? kResultOK : kResultFailed;
}

}
