// One instance of an effect component, with the properties and the render call that a host of effect units uses.
// Every call answers a platform status: 0, or one of the unit errors below.
//
// The plug-in's code runs only between initialize and uninitialize: initialize instantiates the plug-in at the
// stream rate and restores the state kept from before; uninitialize keeps the running state and frees the
// instance. The state (ClassInfo) is a dictionary {"type", "subtype", "manufacturer", "version" 0, "name", "data"}
// whose "data" holds lilv's Turtle text of the plug-in's port values and own state; a dictionary of another unit
// answers kInvalidPropertyValueError. Set while uninitialised, it is kept for the next initialize.
//
// Formats and buffer lists are the audio converter's. Both audio sides are 32-bit float, one buffer per channel, with as many channels as the plug-in has audio ports
// (SupportedNumChannels holds that one pair). A render of up to kMaximumFramesPerSlice frames pulls its input
// through the render callback, on the calling thread; it takes no lock and allocates nothing. The other calls run
// on one thread at a time, never during a render.

#pragma once

#include "CAudioConverter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Host {

class CAudioComponent;
class CPropertyListDictionary;
struct CAudioUnitInternals;

struct SAudioChannelInfo {
    int16_t mInChannels;
    int16_t mOutChannels;
};

struct SAudioTimeStamp {
    enum : uint32_t { kSampleTimeValid = 0x1 };

    double mSampleTime;
    uint32_t mFlags;
};

struct SAudioUnitParameterInfo {
    enum : uint32_t { kFlagToggled = 1, kFlagEnumeration = 2, kFlagInteger = 4, kFlagLogarithmic = 8 };

    std::string mName;       // the port's name; its symbol when it has none
    std::string mSymbol;
    float mMinimum = 0.0f;   // a range with minimum above maximum, or a NaN end, is 0 to 1
    float mMaximum = 1.0f;
    float mDefault = 0.0f;   // a NaN default is the minimum; always within the range
    uint32_t mFlags = 0;
    std::vector<std::pair<float, std::string>> mScalePoints;  // value and label, in value order
    std::string mUnitSymbol; // units:unit's symbol ("dB", "Hz", "%", ...); empty when none
};

struct SAudioUnitPreset {
    int32_t mNumber;
    std::string mName;
};

// Fills the list's buffers (pointers and byte sizes) with frames of input for the bus; the buffers stay the
// callback's and must hold until the render returns.
using AudioUnitRenderProc = int32_t (*)(void* context, uint32_t& actionFlags, const SAudioTimeStamp& timeStamp,
                                        uint32_t bus, uint32_t frames, SAudioBufferList& data);

class CAudioUnit {
public:
    enum EScope : uint32_t { kScopeGlobal = 0, kScopeInput = 1, kScopeOutput = 2 };

    enum : int32_t {
        kParameterError = -50,
        kInvalidPropertyValueError = -10851,
        kInitializedError = -10849,
        kUninitializedError = -10867,
        kFormatNotSupportedError = -10868,
        kTooManyFramesToProcessError = -10874,
        kFailedInitializationError = -10875,
        kNoConnectionError = -10876,
        kInvalidElementError = -10877,
    };

    static constexpr uint32_t kMaximumFramesPerSlice = 4096;
    static constexpr uint32_t kMaximumParameterCount = 10000;

    explicit CAudioUnit(const CAudioComponent& component);
    ~CAudioUnit();
    CAudioUnit(const CAudioUnit&) = delete;
    CAudioUnit& operator=(const CAudioUnit&) = delete;

    int32_t initialize();
    int32_t uninitialize();

    int32_t getSupportedNumChannels(std::vector<SAudioChannelInfo>& infos) const;
    int32_t setStreamFormat(EScope scope, const SAudioStreamBasicDescription& format);
    int32_t getMaximumFramesPerSlice(uint32_t& frames) const;
    int32_t setRenderCallback(AudioUnitRenderProc proc, void* context);
    int32_t getTailTime(double& seconds) const;
    int32_t getFactoryPresets(std::vector<SAudioUnitPreset>& presets) const;
    int32_t setPresentPreset(const SAudioUnitPreset& preset);
    // A new dictionary that the caller releases; a unit that never ran answers its defaults.
    int32_t copyClassInfo(CPropertyListDictionary*& classInfo) const;
    int32_t setClassInfo(const CPropertyListDictionary& classInfo);
    // What setClassInfo would answer, leaving the unit as it is.
    int32_t checkClassInfo(const CPropertyListDictionary& classInfo) const;

    // The control input ports in port order, as parameters 0, 1, ...: at most kMaximumParameterCount (the
    // count past it in `leftOut`).
    int32_t getParameterCount(uint32_t& count, uint32_t* leftOut = nullptr) const;
    // kParameterError past the count.
    int32_t getParameterInfo(uint32_t parameter, SAudioUnitParameterInfo& info) const;
    // From any thread, never locking: the value the next render uses (an atomic per parameter, copied into
    // lilv's port buffer by the render before each run). A state saved or restored reads or writes the same values.
    int32_t getParameter(uint32_t parameter, float& value) const;
    int32_t setParameter(uint32_t parameter, float value);  // clamped to the range; integer ports rounded

    int32_t render(uint32_t& actionFlags, const SAudioTimeStamp& timeStamp, uint32_t bus, uint32_t frames,
                   SAudioBufferList& data);

private:
    CAudioUnitInternals* mInternals;
};

}
