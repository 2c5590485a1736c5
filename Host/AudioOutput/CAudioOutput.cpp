/*
 * Plays what a render procedure supplies, either through a PortAudio stream or through a null
 * device driven by its own thread. Both paths end in the internals' render, which calls the
 * procedure in bounded slices and copies the result to the device's buffers. An output is created,
 * initialized to learn its format, given that format and its callbacks, then started; stop ends
 * rendering before anything that render uses is freed. The null device's test mode and captured
 * samples are shared by the whole process and have no lock.
 */
#include "CAudioOutput.h"

#include "CAudioConverter.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace Host {

namespace {

constexpr uint32_t kNullSliceFrames = 512;
constexpr double kNullSampleRate = 48000.0;

// Read only by hasKind, so setting it refuses new outputs while those already created go on
// playing.
std::atomic<bool> sDevicesRemoved{false};

// The test mode of the null device and what it captured; set while no device plays.
struct SNullTestState {
    bool mActive = false;
    CAudioOutput::SNullTestMode mMode{};
    std::vector<float> mCapture;
    std::vector<uint32_t> mSliceFlags;
};

SNullTestState& sNullTestState()
{
    static SNullTestState state;
    return state;
}

// PortAudio is set up once for the process, on first use, and stays.
bool sIsPortAudioReady()
{
    // The static runs its initializer once even with concurrent first callers, and a failure is
    // remembered too, so it is not retried. The variable has to be set before Pa_Initialize, which
    // probes the sound systems; the final 0 keeps a value the user has already set.
    static const bool ready = [] {
        // A playback never starts a sound server of its own.
        setenv("JACK_NO_START_SERVER", "1", 0);
        return Pa_Initialize() == paNoError;
    }();
    return ready;
}

PaDeviceIndex sFindPortAudioDevice()
{
    if (!sIsPortAudioReady())
        return paNoDevice;
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    // Without a default device the first one with output channels is taken. An error from
    // Pa_GetDeviceCount is negative and ends the loop at once.
    for (PaDeviceIndex index = 0; (device == paNoDevice) && (index < Pa_GetDeviceCount()); index++) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if ((info != nullptr) && (info->maxOutputChannels > 0))
            device = index;
    }
    return device;
}

SAudioStreamBasicDescription sMakeFloatFormat(double rate, uint32_t channels, bool interleaved)
{
    uint32_t flags = CAudioConverter::kFormatFlagIsFloat | CAudioConverter::kFormatFlagIsPacked |
                     (interleaved ? 0 : (uint32_t) CAudioConverter::kFormatFlagIsNonInterleaved);
    // A frame's bytes are counted per buffer: stereo takes 8 interleaved, but 4 with a buffer for
    // each channel.
    uint32_t bytesPerFrame = 4 * (interleaved ? channels : 1);
    return {rate, CAudioConverter::kFormatLinearPCM, flags, bytesPerFrame, 1, bytesPerFrame, channels, 32, 0};
}

uint32_t sGetBufferCount(const SAudioStreamBasicDescription& format)
{
    bool nonInterleaved = (format.mFormatFlags & CAudioConverter::kFormatFlagIsNonInterleaved) != 0;
    return nonInterleaved ? format.mChannelsPerFrame : 1;
}

// One channel is the same memory in both layouts, so the layout flag does not count for it.
bool sIsSameFormat(const SAudioStreamBasicDescription& one, const SAudioStreamBasicDescription& other)
{
    uint32_t ignored = (one.mChannelsPerFrame == 1) ? (uint32_t) CAudioConverter::kFormatFlagIsNonInterleaved : 0;
    return (one.mSampleRate == other.mSampleRate) && (one.mFormatID == other.mFormatID) &&
           ((one.mFormatFlags & ~ignored) == (other.mFormatFlags & ~ignored)) &&
           (one.mBytesPerFrame == other.mBytesPerFrame) && (one.mChannelsPerFrame == other.mChannelsPerFrame) &&
           (one.mBitsPerChannel == other.mBitsPerChannel);
}

void sAddSeconds(timespec& time, double seconds)
{
    // The carry goes into the seconds, since clock_nanosleep rejects a nanosecond field of
    // 1000000000 or more. From 0.995 s, adding 0.010 s gives 1005000000 ns, stored as 1 s and
    // 5000000 ns.
    long nanoseconds = time.tv_nsec + (long) (seconds * 1e9);
    time.tv_sec += nanoseconds / 1000000000L;
    time.tv_nsec = nanoseconds % 1000000000L;
}

}

// State shared by the controlling thread and the thread that renders. Apart from the stop flag its
// fields are plain, so they must be in place before start and left alone until stop has returned.
struct CAudioOutputInternals {
    explicit CAudioOutputInternals(uint32_t kind) : mKind(kind) {}

    // Real-time safe: the list and the memory behind it exist before the device starts.
    uint32_t render(uint32_t frames, void* const* targets)
    {
        uint32_t sliceFlags = 0;
        uint32_t bytesPerFrame = mFormat.mBytesPerFrame;
        for (uint32_t done = 0; done < frames;) {
            uint32_t count = std::min(frames - done, CAudioOutput::kMaximumFramesPerSlice);
            SAudioBufferList* list = mList->get();
            // The list is filled in anew for each slice, because the procedure receives it
            // writable and may have changed sizes or pointers.
            for (uint32_t index = 0; index < list->mNumberBuffers; index++)
                list->mBuffers[index] = {mBufferChannels, count * bytesPerFrame, mScratch[index].data()};
            uint32_t actionFlags = 0;
            if (mProc != nullptr)
                mProc(mContext, &actionFlags, count, list);
            else
                actionFlags = CAudioOutput::kActionOutputIsSilence;
            for (uint32_t index = 0; index < list->mNumberBuffers; index++) {
                // Each slice lands behind the previous ones. The copy reads the pointer now in the
                // list rather than the scratch memory, so a procedure may point the list at its
                // own samples. With the silence flag set, the buffers' contents are ignored and
                // zeros written.
                uint8_t* target = static_cast<uint8_t*>(targets[index]) + (done * bytesPerFrame);
                if ((actionFlags & CAudioOutput::kActionOutputIsSilence) != 0)
                    memset(target, 0, count * bytesPerFrame);
                else
                    memcpy(target, list->mBuffers[index].mData, count * bytesPerFrame);
            }
            // One silent slice is enough to mark the whole call as silent.
            sliceFlags |= actionFlags;
            done += count;
        }
        return sliceFlags;
    }

    void capture(uint32_t frames, uint32_t sliceFlags)
    {
        SNullTestState& state = sNullTestState();
        uint32_t channels = mFormat.mChannelsPerFrame;
        // A slice that does not fit whole is dropped together with its flags, so the vector never
        // reallocates during playback. With room for 2000 floats, a first stereo slice of 512
        // frames stores 1024; the second would need 2048 and is left out.
        if (state.mCapture.size() + (frames * channels) > state.mCapture.capacity())
            return;
        for (uint32_t frame = 0; frame < frames; frame++)
            for (uint32_t channel = 0; channel < channels; channel++) {
                // Samples are stored interleaved whatever the device's layout: separate buffers
                // are indexed by frame, a single one by frame and channel together.
                uint32_t buffer = (mTargets.size() > 1) ? channel : 0;
                uint32_t index = (mTargets.size() > 1) ? frame : (frame * channels) + channel;
                state.mCapture.push_back(mDevice[buffer][index]);
            }
        if (state.mSliceFlags.size() < state.mSliceFlags.capacity())
            state.mSliceFlags.push_back(sliceFlags);
    }

    void runNullDevice()
    {
        const SNullTestState& state = sNullTestState();
        double period = kNullSliceFrames / mFormat.mSampleRate;
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!mStopRequested.load(std::memory_order_acquire)) {
            // Test mode ignores the clock and renders as fast as the gate, or without one the
            // ready procedure, allows. With neither, nothing is rendered. The short sleep leads
            // back to the loop's condition, so a closed gate does not hold up stop.
            if (mIsTestMode) {
                bool isOpen = (state.mMode.mGate != nullptr) ? state.mMode.mGate(state.mMode.mGateContext)
                                                             : (mReady != nullptr) && mReady(mContext, kNullSliceFrames);
                if (!isOpen) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    continue;
                }
            } else {
                // Deadlines are absolute and advance by one period, about 10.67 ms for 512 frames
                // at 48000 Hz, so time spent rendering does not add up as drift. After a signal
                // the wait resumes towards the same deadline.
                sAddSeconds(next, period);
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {}
            }
            uint32_t sliceFlags = render(kNullSliceFrames, mTargets.data());
            if (mIsTestMode)
                capture(kNullSliceFrames, sliceFlags);
        }
    }

    uint32_t mKind;
    SAudioStreamBasicDescription mFormat{};
    // Copied from the shared test state by initialize, so a later change of mode does not switch
    // this output.
    bool mIsTestMode = false;
    PaStream* mStream = nullptr;
    std::string mDeviceName;
    CAudioOutput::RenderProc mProc = nullptr;
    CAudioOutput::ReadyProc mReady = nullptr;
    void* mContext = nullptr;
    CAudioBufferListStorage* mList = nullptr;
    uint32_t mBufferChannels = 0;
    std::vector<std::vector<uint8_t>> mScratch;
    // The null device's own output buffers.
    std::vector<std::vector<float>> mDevice;
    // Points into mDevice, whose vectors must therefore not be resized while these pointers are in
    // use.
    std::vector<void*> mTargets;
    std::thread mThread;
    std::atomic<bool> mStopRequested{false};
    bool mIsStarted = false;
};

namespace {

// With paNonInterleaved PortAudio passes an array of channel pointers as the output, which is the
// form render expects for its targets.
int sPortAudioCallback(const void* input, void* output, unsigned long frameCount,
                       const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags, void* userData)
{
    static_cast<CAudioOutputInternals*>(userData)->render((uint32_t) frameCount, static_cast<void* const*>(output));
    return paContinue;
}

}

bool CAudioOutput::hasKind(uint32_t kind)
{
    if (sDevicesRemoved.load())
        return false;
    if (kind == kKindNull)
        return true;
    // The value "null" in the environment rules out the real device, leaving only the null kind
    // available.
    const char* choice = getenv("SONARIUM_AUDIO_OUTPUT");
    if ((kind != kKindDefault) || ((choice != nullptr) && (strcmp(choice, "null") == 0)))
        return false;
    return sFindPortAudioDevice() != paNoDevice;
}

int32_t CAudioOutput::create(uint32_t kind, CAudioOutput** output)
{
    if (!hasKind(kind))
        return paDeviceUnavailable;
    *output = new CAudioOutput(new CAudioOutputInternals(kind));
    return 0;
}

CAudioOutput::CAudioOutput(CAudioOutputInternals* internals) : mInternals(internals) {}

// Stopping comes first because the device's thread uses the list and the internals until then.
CAudioOutput::~CAudioOutput()
{
    stop();
    uninitialize();
    delete mInternals->mList;
    delete mInternals;
}

int32_t CAudioOutput::initialize()
{
    CAudioOutputInternals& internals = *mInternals;
    if (internals.mKind == kKindNull) {
        const SNullTestState& state = sNullTestState();
        internals.mIsTestMode = state.mActive;
        internals.mFormat = state.mActive ? state.mMode.mFormat : sMakeFloatFormat(kNullSampleRate, 2, false);
        internals.mDeviceName = "Null Output";
        uint32_t buffers = sGetBufferCount(internals.mFormat);
        // The size is per buffer: 512 floats for each channel of a planar stereo format, 1024 in
        // the single buffer of an interleaved one.
        uint32_t floats = (kNullSliceFrames * internals.mFormat.mBytesPerFrame) / 4;
        internals.mDevice.assign(buffers, std::vector<float>(floats));
        for (std::vector<float>& buffer : internals.mDevice)
            internals.mTargets.push_back(buffer.data());
        return 0;
    }

    PaDeviceIndex device = sFindPortAudioDevice();
    const PaDeviceInfo* info = (device != paNoDevice) ? Pa_GetDeviceInfo(device) : nullptr;
    if (info == nullptr)
        return paDeviceUnavailable;
    uint32_t channels = std::min(info->maxOutputChannels, 2);
    internals.mFormat = sMakeFloatFormat(info->defaultSampleRate, channels, false);
    internals.mDeviceName = info->name;
    // The stream keeps a pointer to the internals as its user data, so it must be closed before
    // they are deleted. With the frame count unspecified, callbacks may vary in size, which render
    // absorbs by slicing.
    PaStreamParameters parameters = {device, (int) channels, paFloat32 | paNonInterleaved,
                                     info->defaultLowOutputLatency, nullptr};
    return Pa_OpenStream(&internals.mStream, nullptr, &parameters, info->defaultSampleRate,
                         paFramesPerBufferUnspecified, paNoFlag, sPortAudioCallback, &internals);
}

void CAudioOutput::uninitialize()
{
    if (mInternals->mStream != nullptr)
        Pa_CloseStream(mInternals->mStream);
    mInternals->mStream = nullptr;
}

SAudioStreamBasicDescription CAudioOutput::getOutputFormat() const
{
    return mInternals->mFormat;
}

// Does no conversion: only the device's own format is accepted, so initialize has to come first.
// It replaces the list and scratch memory that render reads and must not run during playback.
int32_t CAudioOutput::setInputFormat(const SAudioStreamBasicDescription& format)
{
    CAudioOutputInternals& internals = *mInternals;
    if (!sIsSameFormat(format, internals.mFormat))
        return kStatusFormatNotSupported;
    uint32_t buffers = sGetBufferCount(internals.mFormat);
    delete internals.mList;
    internals.mList = new CAudioBufferListStorage(buffers);
    internals.mBufferChannels = (buffers > 1) ? 1 : internals.mFormat.mChannelsPerFrame;
    internals.mScratch.assign(buffers, std::vector<uint8_t>(kMaximumFramesPerSlice * internals.mFormat.mBytesPerFrame));
    return 0;
}

// The context is also what the ready procedure receives. Without a render procedure the output
// plays silence.
void CAudioOutput::setRenderCallback(RenderProc proc, void* context)
{
    mInternals->mProc = proc;
    mInternals->mContext = context;
}

void CAudioOutput::setReadyCallback(ReadyProc proc)
{
    mInternals->mReady = proc;
}

int32_t CAudioOutput::start()
{
    CAudioOutputInternals& internals = *mInternals;
    if (internals.mIsStarted)
        return 0;
    // Render needs a list, so a caller that set no input format gets the device's.
    if (internals.mList == nullptr)
        setInputFormat(internals.mFormat);
    if (internals.mKind == kKindNull) {
        internals.mStopRequested.store(false);
        internals.mThread = std::thread([&internals] { internals.runNullDevice(); });
    } else {
        PaError error = Pa_StartStream(internals.mStream);
        // A failed start leaves the output marked as stopped, so start can be tried again and stop
        // does nothing.
        if (error != paNoError)
            return error;
    }
    internals.mIsStarted = true;
    return 0;
}

int32_t CAudioOutput::stop()
{
    CAudioOutputInternals& internals = *mInternals;
    if (!internals.mIsStarted)
        return 0;
    internals.mIsStarted = false;
    if (internals.mKind == kKindNull) {
        internals.mStopRequested.store(true, std::memory_order_release);
        // Joining waits for a render in progress, so after stop the callbacks are no longer
        // called. Stop must not be called from the render procedure, where the thread would join
        // itself.
        internals.mThread.join();
        return 0;
    }
    return Pa_StopStream(internals.mStream);
}

std::string CAudioOutput::getDeviceName() const
{
    return mInternals->mDeviceName;
}

// Takes effect at an output's next initialize. Earlier captures are discarded in either case, and
// null ends the test mode.
void CAudioOutput::setNullTestMode(const SNullTestMode* mode)
{
    SNullTestState& state = sNullTestState();
    state.mActive = mode != nullptr;
    state.mCapture = {};
    state.mSliceFlags = {};
    if (mode == nullptr)
        return;
    state.mMode = *mode;
    // The space reserved here is the limit capture checks against, one float for each channel of
    // each frame.
    state.mCapture.reserve((size_t) mode->mCaptureFrames * mode->mFormat.mChannelsPerFrame);
    state.mSliceFlags.reserve((mode->mCaptureFrames / kNullSliceFrames) + 1);
}

// Returns a copy taken without a lock, so the output should be stopped first.
std::vector<float> CAudioOutput::getNullCapture()
{
    return sNullTestState().mCapture;
}

std::vector<uint32_t> CAudioOutput::getNullSliceFlags()
{
    return sNullTestState().mSliceFlags;
}

void CAudioOutput::setDevicesRemoved(bool removed)
{
    sDevicesRemoved.store(removed);
}

}
