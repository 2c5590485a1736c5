// The audio output device, as an output unit that calls a render procedure for each slice on its audio thread.
// Two kinds: 'def ' is PortAudio's default output device (else the first device with outputs), as a callback
// stream of 32-bit float, one buffer per channel, at the device's default rate, 2 channels (1 on a mono device);
// 'ahal' is the null device: 48000 Hz, 2 channels, slices of 512 frames at real-time pace on a thread of its own,
// its output discarded. 'def ' exists only when PortAudio has an output device and SONARIUM_AUDIO_OUTPUT is not
// "null"; 'ahal' always exists. A device slice longer than the maximum frames per slice becomes several render
// calls.
//
// The render procedure gets a buffer list of the input format whose pointers lead to the unit's own memory: it
// fills that memory or points the list at memory of its own, which the unit then copies into the device (the one
// copy per slice). Real-time safe: nothing on the audio thread allocates, locks, logs or waits.
//
// Statuses: PortAudio's errors unchanged; 'fmt?' for an input format other than the device's own.

#pragma once

#include "SAudioBufferList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

struct CAudioOutputInternals;

class CAudioOutput {
public:
    enum : uint32_t { kKindDefault = 'def ', kKindNull = 'ahal' };
    enum : uint32_t { kActionOutputIsSilence = 16 };
    enum : int32_t { kStatusFormatNotSupported = 'fmt?' };
    static constexpr uint32_t kMaximumFramesPerSlice = 4096;

    // Returns 0; sets the silence action flag when the slice is silence.
    using RenderProc = int32_t (*)(void* context, uint32_t* actionFlags, uint32_t frameCount, SAudioBufferList* data);

    // Whether the owner of the render procedure has something for a slice of the frames: what the null device in
    // its test mode waits for when the test gives no gate of its own.
    using ReadyProc = bool (*)(void* context, uint32_t frameCount);

    static bool hasKind(uint32_t kind);
    static int32_t create(uint32_t kind, CAudioOutput** output);
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;
    // Stops and closes the device.
    ~CAudioOutput();

    // Opens the device; its format is known from then on.
    int32_t initialize();
    void uninitialize();
    SAudioStreamBasicDescription getOutputFormat() const;
    int32_t setInputFormat(const SAudioStreamBasicDescription& format);
    void setRenderCallback(RenderProc proc, void* context);
    void setReadyCallback(ReadyProc proc);
    uint32_t getMaximumFramesPerSlice() const { return kMaximumFramesPerSlice; }
    int32_t start();
    // Returns once no render call runs any more.
    int32_t stop();
    std::string getDeviceName() const;

    // For tests. A gate (or, without one, the ready procedure) says whether the next slice may be played; the null
    // device then plays a slice as soon as it opens, at no pace, in the format given, and keeps (up to the capture frames) what it plays,
    // interleaved, with the action flags of each slice. The capture is read once the device has stopped.
    struct SNullTestMode {
        SAudioStreamBasicDescription mFormat;
        bool (*mGate)(void* context);
        void* mGateContext;
        uint32_t mCaptureFrames;
    };
    // Null: the ordinary null device.
    static void setNullTestMode(const SNullTestMode* mode);
    static std::vector<float> getNullCapture();
    static std::vector<uint32_t> getNullSliceFlags();
    // No kind exists while removed.
    static void setDevicesRemoved(bool removed);

private:
    explicit CAudioOutput(CAudioOutputInternals* internals);

    CAudioOutputInternals* mInternals;
};

}
