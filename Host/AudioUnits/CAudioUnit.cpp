/*
 * Runs one LV2 plug-in through lilv as an effect unit. Parameter values live in atomics that the
 * setters and restored states write; each render copies them into plain port buffers, pulls its
 * input through the callback and runs the plug-in straight on the caller's output memory. The
 * plug-in's own state passes between a live instance and a kept lilv state as the unit starts and
 * stops, and leaves or enters as Turtle text in a property list. Work on the shared lilv world
 * goes under its lock, which the render and the parameter calls do not take.
 */
#include "CAudioUnit.h"

#include "CAudioComponent.h"
#include "CPropertyListDictionary.h"
#include "CPropertyListObject.h"
#include "SLV2World.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace Host {

namespace {

// Room for the events of one render on every atom port.
constexpr size_t kAtomBufferWords = 1024;
// Stands in as the preset name when a preset has no name, a ClassInfo has no name string, or the
// name cannot be made into a text.
const char* const kUntitled = "Untitled";

using SLock = std::lock_guard<std::mutex>;

// The key as a text of its own; the caller releases it.
const CText* sNewKey(const char* key)
{
    return CText::createWithBytes(key, std::strlen(key), kTextEncodingUTF8);
}

// Releases the caller's reference to the value, so a freshly created object can be passed straight
// in and must not be used afterwards.
void sSet(CPropertyListDictionary& dictionary, const char* key, const CPropertyListObject* value)
{
    const CText* text = sNewKey(key);
    dictionary.setObject(*text, *value);
    text->release();
    value->release();
}

// The result is borrowed: callers here read it while the dictionary is there and do not release
// it. They take null as a missing entry.
const CPropertyListObject* sGet(const CPropertyListDictionary& dictionary, const char* key)
{
    const CText* text = sNewKey(key);
    const CPropertyListObject* value = dictionary.getObject(*text);
    text->release();
    return value;
}

// A code stored as a number of either sign (other hosts store four-character codes as SInt32).
bool sGetCode(const CPropertyListDictionary& dictionary, const char* key, uint32_t& code)
{
    const CPropertyListObject* object = sGet(dictionary, key);
    const CPropertyListNumber* number = (object != nullptr) ? object->getAs<CPropertyListNumber>() : nullptr;
    if (number == nullptr)
        return false;
    // The cast wraps modulo 2^32, so both signs give the same code: 0x80000001 stored as SInt32
    // reads as -2147483647 and becomes 0x80000001 again.
    code = (uint32_t) number->getSInt64();
    return true;
}

std::string sGetText(const CText& text)
{
    // Sized for the longest possible encoding first, then cut to the number of bytes that getBytes
    // reports.
    std::string bytes(CText::getMaximumSizeForEncoding(text.getLength(), kTextEncodingUTF8), '\0');
    bytes.resize(text.getBytes(0, text.getLength(), kTextEncodingUTF8, '?', false,
                               reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), nullptr));
    return bytes;
}

} // namespace

// Everything a unit owns, and the lilv work on it. Whether mInstance is null is the one mark of a
// stopped or running unit. The helpers marked as under the world's lock expect the caller to hold
// it and must not take it again, since a std::mutex cannot be locked twice by one thread.
struct CAudioUnitInternals {
    CAudioUnitInternals(const CAudioComponent& component) :
        mComponent(component), mPlugin(component.getPlugin()), mWorld(SLV2World::get()),
        mParameters(sReadParameters(mWorld, mPlugin)), mValues(new std::atomic<float>[mPlugin.mControlInputs.size()]),
        mPortValues(mPlugin.mDefaults), mAtomBuffers(mPlugin.mPortKinds.size()), mInputList(mPlugin.mAudioInputs)
    {
        // The values are numbered by control input but the defaults by port: with control inputs
        // at ports 2 and 5, value 1 takes the default of port 5. The new array's elements hold
        // nothing usable until stored here.
        for (size_t number = 0; number < mPlugin.mControlInputs.size(); number++)
            mValues[number].store(mPlugin.mDefaults[mPlugin.mControlInputs[number]], std::memory_order_relaxed);
        // Collects the audio ports in port order, so that buffer n of a list belongs to the n-th
        // audio port of its side. Atom ports get their memory now, because the render may not
        // allocate.
        for (size_t index = 0; index < mPlugin.mPortKinds.size(); index++) {
            SLV2Plugin::EPortKind kind = mPlugin.mPortKinds[index];
            if (kind == SLV2Plugin::kPortAudioIn)
                mAudioInputPorts.push_back((uint32_t) index);
            else if (kind == SLV2Plugin::kPortAudioOut)
                mAudioOutputPorts.push_back((uint32_t) index);
            else if ((kind == SLV2Plugin::kPortAtomIn) || (kind == SLV2Plugin::kPortAtomOut))
                mAtomBuffers[index].resize(kAtomBufferWords);
        }
    }
    // A unit destroyed while running loses its instance here without its state being read.
    ~CAudioUnitInternals()
    {
        SLock lock(mWorld.mLock);
        freeInstance();
        lilv_state_free(mKeptState);
    }

    // Under the world's lock.
    void freeInstance()
    {
        if (mInstance == nullptr)
            return;
        // LV2 wants an activated instance deactivated before it is freed. An instance that was
        // never activated, like the one in newStateWhileStopped, must not come through here.
        lilv_instance_deactivate(mInstance);
        lilv_instance_free(mInstance);
        mInstance = nullptr;
    }
    LilvState* newStateFromInstance()
    {
        // The port values come from sGetPortValue, thus from the atomics and not from the port
        // buffers, so a parameter set since the last render is part of the state.
        return lilv_state_new_from_instance(mPlugin.mPlugin, mInstance, &mWorld.mMap, nullptr, nullptr, nullptr,
                                            nullptr, sGetPortValue, this,
                                            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, mWorld.getFeatures());
    }
    // The state of a unit that is not running, read through an instance made for the question alone: lilv reads
    // a state only from an instance. The plug-in's own state is the kept one, the port values the parameters'
    // present ones. Under the world's lock.
    LilvState* newStateWhileStopped()
    {
        LilvInstance* instance = lilv_plugin_instantiate(mPlugin.mPlugin, mSampleRates[0], mWorld.getFeatures());
        if (instance == nullptr)
            return nullptr;
        // Swapped in because newStateFromInstance reads mInstance, and swapped out again below so
        // that the unit still counts as stopped. The lock and the rule of one calling thread keep
        // others from seeing it in between.
        std::swap(instance, mInstance);
        // No port setter is passed, so the port values in the kept state do not overwrite
        // parameters that were moved after it was kept.
        if (mKeptState != nullptr)
            lilv_state_restore(mKeptState, mInstance, nullptr, nullptr, 0, mWorld.getFeatures());
        LilvState* state = newStateFromInstance();
        std::swap(instance, mInstance);
        // Freed directly, as this instance was never activated.
        lilv_instance_free(instance);
        return state;
    }
    // Its port values into the parameters at once; its own state into the running instance, or kept for the
    // next initialize. Takes the state.
    void applyState(LilvState* state)
    {
        // Stopped: the port values go out now so that getParameter answers them at once, and the
        // state replaces the one kept before. The unit owns it from here on.
        if (mInstance == nullptr) {
            lilv_state_emit_port_values(state, sSetPortValue, this);
            lilv_state_free(mKeptState);
            mKeptState = state;
            return;
        }
        // Running: one call hands the plug-in its own state and sends the port values through
        // sSetPortValue. The kept state stays as it was until uninitialize reads a new one from
        // the instance.
        lilv_state_restore(state, mInstance, sSetPortValue, this, 0, mWorld.getFeatures());
        lilv_state_free(state);
    }
    // The parameters' values into the port buffers, as the coming run reads them.
    void copyParameterValues()
    {
        // Each value is read once per render, so a change during a run takes effect in the next
        // one. Relaxed order suffices because the values are independent; a render may see one of
        // two parameters set together and not yet the other.
        for (size_t number = 0; number < mPlugin.mControlInputs.size(); number++)
            mPortValues[mPlugin.mControlInputs[number]] = mValues[number].load(std::memory_order_relaxed);
    }
    // Connects everything except the audio ports, whose memory can change with each render. The
    // plug-in keeps these addresses, so mPortValues and the atom buffers must not be resized while
    // an instance lives.
    void connectControlPorts()
    {
        for (size_t index = 0; index < mPlugin.mPortKinds.size(); index++) {
            switch (mPlugin.mPortKinds[index]) {
                case SLV2Plugin::kPortControlIn:
                case SLV2Plugin::kPortControlOut:
                    lilv_instance_connect_port(mInstance, (uint32_t) index, &mPortValues[index]);
                    break;
                case SLV2Plugin::kPortAtomIn:
                case SLV2Plugin::kPortAtomOut:
                    lilv_instance_connect_port(mInstance, (uint32_t) index, mAtomBuffers[index].data());
                    break;
                case SLV2Plugin::kPortUnconnected:
                    // LV2 allows a null connection for a port that is marked as optional.
                    lilv_instance_connect_port(mInstance, (uint32_t) index, nullptr);
                    break;
                default:
                    break;
            }
        }
    }
    // Empty sequences in, the whole buffer offered out, as every run expects.
    void prepareAtomPorts()
    {
        // Needed before each run, because the plug-in overwrites the header of an output buffer
        // with what it wrote.
        for (size_t index = 0; index < mPlugin.mPortKinds.size(); index++) {
            auto* atom = reinterpret_cast<LV2_Atom*>(mAtomBuffers[index].data());
            if (mPlugin.mPortKinds[index] == SLV2Plugin::kPortAtomIn) {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atom);
                // An empty sequence still counts its body header of 8 bytes in its size; the 8
                // bytes of the atom header itself are not counted. An output atom likewise offers
                // 1024 * 8 - 8 = 8184 bytes.
                sequence->atom = {sizeof(LV2_Atom_Sequence_Body), mWorld.mAtomSequence};
                sequence->body = {0, 0};
            } else if (mPlugin.mPortKinds[index] == SLV2Plugin::kPortAtomOut) {
                *atom = {(uint32_t) (kAtomBufferWords * sizeof(uint64_t) - sizeof(LV2_Atom)), mWorld.mAtomChunk};
            }
        }
    }
    // The state of a ClassInfo of this unit, or null. Under the world's lock.
    LilvState* newState(const CPropertyListDictionary& classInfo) const;
    // The number of the control input of that symbol, or -1.
    ptrdiff_t findControlInput(const char* symbol) const
    {
        auto found = mPlugin.mControlInputsBySymbol.find(symbol);
        return (found != mPlugin.mControlInputsBySymbol.end()) ? (ptrdiff_t) found->second : -1;
    }
    // Takes the lock itself, as it runs in the constructor's initializer list. It uses the world
    // and the plug-in, so those members must stay declared before mParameters: members are
    // initialized in order of declaration.
    static const std::vector<SAudioUnitParameterInfo>& sReadParameters(SLV2World& world, const SLV2Plugin& plugin)
    {
        SLock lock(world.mLock);
        return world.getParameters(plugin);
    }

    // lilv copies the value before it asks for the next.
    static const void* sGetPortValue(const char* symbol, void* userData, uint32_t* size, uint32_t* type)
    {
        auto* internals = static_cast<CAudioUnitInternals*>(userData);
        // A symbol that is no control input of the plug-in gets size 0, type 0 and a null value.
        ptrdiff_t number = internals->findControlInput(symbol);
        *size = (number < 0) ? 0 : sizeof(float);
        *type = (number < 0) ? 0 : internals->mWorld.mAtomFloat;
        if (number < 0)
            return nullptr;
        // lilv wants the address of a plain float, which an atomic cannot give, so the value
        // passes through this one field.
        internals->mSavedValue = internals->mValues[(size_t) number].load(std::memory_order_relaxed);
        return &internals->mSavedValue;
    }
    // Takes the number types a state may hold and turns them into the float of a control port: an
    // Int 3 becomes 3.0. Another type, a size that does not fit its type, or a symbol that is no
    // control input leaves the parameters as they are.
    static void sSetPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
    {
        auto* internals = static_cast<CAudioUnitInternals*>(userData);
        ptrdiff_t parameter = internals->findControlInput(symbol);
        SLV2World& world = internals->mWorld;
        float number;
        if ((type == world.mAtomFloat) && (size == sizeof(float)))
            std::memcpy(&number, value, sizeof(number));
        else if ((type == world.map(LV2_ATOM__Double)) && (size == sizeof(double)))
            number = (float) *static_cast<const double*>(value);
        else if ((type == world.map(LV2_ATOM__Int)) && (size == sizeof(int32_t)))
            number = (float) *static_cast<const int32_t*>(value);
        else if ((type == world.map(LV2_ATOM__Long)) && (size == sizeof(int64_t)))
            number = (float) *static_cast<const int64_t*>(value);
        else
            return;
        if (parameter >= 0)
            internals->mValues[(size_t) parameter].store(number, std::memory_order_relaxed);
    }

    // Both references are borrowed, so the component and its plug-in must outlive the unit.
    const CAudioComponent& mComponent;
    const SLV2Plugin& mPlugin;
    SLV2World& mWorld;
    // Null while the unit is stopped.
    LilvInstance* mInstance = nullptr;
    // Of the input and the output side.
    double mSampleRates[2] = {44100.0, 44100.0};
    // May be shorter than mValues: control inputs past the parameter limit have no entry here, yet
    // still have a value that runs and states use.
    const std::vector<SAudioUnitParameterInfo>& mParameters;
    // One per control input, in its order: what the next render uses.
    std::unique_ptr<std::atomic<float>[]> mValues;
    float mSavedValue = 0.0f;
    // What the plug-in reads and writes while it runs.
    std::vector<float> mPortValues;
    // Indexed by port and empty for ports that are not atom ports. Words of 64 bits give the
    // 8-byte alignment that atoms need.
    std::vector<std::vector<uint64_t>> mAtomBuffers;
    std::vector<uint32_t> mAudioInputPorts;
    std::vector<uint32_t> mAudioOutputPorts;
    // Made once with a buffer for each audio input, so that the render has a list to hand to the
    // callback without allocating.
    CAudioBufferListStorage mInputList;
    // Owned. It is the state for the next initialize, and remains here while the unit runs.
    LilvState* mKeptState = nullptr;
    // Goes into the ClassInfo as its name; moving a parameter afterwards does not change it.
    std::string mPresetName = kUntitled;
    AudioUnitRenderProc mRenderProc = nullptr;
    void* mRenderContext = nullptr;
};

CAudioUnit::CAudioUnit(const CAudioComponent& component) : mInternals(new CAudioUnitInternals(component)) {}

// The unit need not be stopped first: the internals free a running instance and the kept state.
CAudioUnit::~CAudioUnit()
{
    delete mInternals;
}

int32_t CAudioUnit::initialize()
{
    if (mInternals->mInstance != nullptr)
        return 0;
    // The two sides are set one at a time, so they can differ for a while and are compared only
    // here. An input at 48000 with an output still at 44100 is refused.
    if (mInternals->mSampleRates[0] != mInternals->mSampleRates[1])
        return kFormatNotSupportedError;

    // The lock guards the world that units share, not this unit's fields, which the rule of one
    // calling thread protects.
    SLock lock(mInternals->mWorld.mLock);
    mInternals->mInstance = lilv_plugin_instantiate(mInternals->mPlugin.mPlugin, mInternals->mSampleRates[0],
                                                    mInternals->mWorld.getFeatures());
    // The instance stays null, so the unit still counts as stopped and initialize can be tried
    // again.
    if (mInternals->mInstance == nullptr)
        return kFailedInitializationError;
    // The ports come before the restore and the restore before activate, so the plug-in starts
    // with its state in place.
    mInternals->connectControlPorts();
    // Its port values reached the parameters when it was kept, and they may have moved since.
    if (mInternals->mKeptState != nullptr)
        lilv_state_restore(mInternals->mKeptState, mInternals->mInstance, nullptr, nullptr, 0,
                           mInternals->mWorld.getFeatures());
    lilv_instance_activate(mInternals->mInstance);
    return 0;
}

int32_t CAudioUnit::uninitialize()
{
    if (mInternals->mInstance == nullptr)
        return 0;

    SLock lock(mInternals->mWorld.mLock);
    // The state must be read before the instance goes, since lilv reads it from there. With
    // mInstance null, applyState then takes its stopped branch and keeps the state for the next
    // initialize.
    LilvState* state = mInternals->newStateFromInstance();
    mInternals->freeInstance();
    mInternals->applyState(state);
    return 0;
}

int32_t CAudioUnit::getSupportedNumChannels(std::vector<SAudioChannelInfo>& infos) const
{
    infos.assign(1, {(int16_t) mInternals->mPlugin.mAudioInputs, (int16_t) mInternals->mPlugin.mAudioOutputs});
    return 0;
}

int32_t CAudioUnit::setStreamFormat(EScope scope, const SAudioStreamBasicDescription& format)
{
    if ((scope != kScopeInput) && (scope != kScopeOutput))
        return kParameterError;
    // The rate is handed to the plug-in when it is instantiated, so a running unit cannot take a
    // new one.
    if (mInternals->mInstance != nullptr)
        return kInitializedError;

    uint32_t channels = (scope == kScopeInput) ? mInternals->mPlugin.mAudioInputs : mInternals->mPlugin.mAudioOutputs;
    uint32_t flags = CAudioConverter::kFormatFlagIsFloat | CAudioConverter::kFormatFlagIsNonInterleaved;
    // With one buffer per channel a frame is a single 4-byte float however many channels there
    // are. The channel count must equal the ports of that side, and a NaN rate fails the
    // comparison too.
    bool isServed = (format.mFormatID == CAudioConverter::kFormatLinearPCM) &&
            ((format.mFormatFlags & flags) == flags) && (format.mBitsPerChannel == 32) &&
            (format.mBytesPerFrame == 4) && (format.mFramesPerPacket == 1) && (format.mBytesPerPacket == 4) &&
            (format.mChannelsPerFrame == channels) && (format.mSampleRate > 0.0);
    if (!isServed)
        return kFormatNotSupportedError;
    mInternals->mSampleRates[(scope == kScopeInput) ? 0 : 1] = format.mSampleRate;
    return 0;
}

int32_t CAudioUnit::getMaximumFramesPerSlice(uint32_t& frames) const
{
    frames = kMaximumFramesPerSlice;
    return 0;
}

int32_t CAudioUnit::setRenderCallback(AudioUnitRenderProc proc, void* context)
{
    mInternals->mRenderProc = proc;
    mInternals->mRenderContext = context;
    return 0;
}

int32_t CAudioUnit::getTailTime(double& seconds) const
{
    // LV2 does not say how long a plug-in rings on.
    seconds = 0.0;
    return 0;
}

int32_t CAudioUnit::getFactoryPresets(std::vector<SAudioUnitPreset>& presets) const
{
    SLock lock(mInternals->mWorld.mLock);
    const std::vector<SLV2Preset>& found = mInternals->mWorld.getPresets(mInternals->mPlugin);
    presets.clear();
    // The number is the position in the world's list, which setPresentPreset uses to find the
    // preset again.
    for (size_t index = 0; index < found.size(); index++)
        presets.push_back({(int32_t) index, found[index].mName});
    return 0;
}

// Goes by the number alone; the name kept is the one in the list, not the caller's. A refused
// preset leaves state and name unchanged.
int32_t CAudioUnit::setPresentPreset(const SAudioUnitPreset& preset)
{
    SLock lock(mInternals->mWorld.mLock);
    const std::vector<SLV2Preset>& found = mInternals->mWorld.getPresets(mInternals->mPlugin);
    if ((preset.mNumber < 0) || ((size_t) preset.mNumber >= found.size()))
        return kInvalidPropertyValueError;
    const SLV2Preset& chosen = found[(size_t) preset.mNumber];
    LilvState* state = lilv_state_new_from_world(mInternals->mWorld.mWorld, &mInternals->mWorld.mMap, chosen.mNode);
    if (!SLV2World::isStateOf(state, mInternals->mPlugin)) {
        lilv_state_free(state);
        return kInvalidPropertyValueError;
    }
    // Ownership passes to applyState, so the state must not be freed or used after this.
    mInternals->applyState(state);
    mInternals->mPresetName = chosen.mName.empty() ? kUntitled : chosen.mName;
    return 0;
}

int32_t CAudioUnit::copyClassInfo(CPropertyListDictionary*& classInfo) const
{
    SLock lock(mInternals->mWorld.mLock);
    CAudioUnitInternals& internals = *mInternals;
    LilvState* made = (internals.mInstance != nullptr) ? internals.newStateFromInstance() :
                                                        internals.newStateWhileStopped();
    // When no instance can be made for the question, the kept state answers instead. That one
    // stays the unit's own, which is why only the made one is freed below.
    const LilvState* state = (made != nullptr) ? made : internals.mKeptState;
    if (state == nullptr)
        return kUninitializedError;

    SLV2World& world = mInternals->mWorld;
    std::string subject = mInternals->mComponent.getURI() + "#state";
    char* turtle = lilv_state_to_string(world.mWorld, &world.mMap, &world.mUnmap, state, subject.c_str(), nullptr);
    lilv_state_free(made);
    if (turtle == nullptr)
        return kInvalidPropertyValueError;

    const SAudioComponentDescription& description = mInternals->mComponent.getDescription();
    // The caller's pointer is first written here, after the last step that can fail, so an error
    // leaves it untouched.
    classInfo = CPropertyListDictionary::create();
    sSet(*classInfo, "type", CPropertyListNumber::createSInt64(description.mType));
    sSet(*classInfo, "subtype", CPropertyListNumber::createSInt64(description.mSubtype));
    sSet(*classInfo, "manufacturer", CPropertyListNumber::createSInt64(description.mManufacturer));
    sSet(*classInfo, "version", CPropertyListNumber::createSInt32(0));
    const CText* name = CText::createWithBytes(mInternals->mPresetName.data(), mInternals->mPresetName.size(),
                                               kTextEncodingUTF8);
    if (name == nullptr)
        name = sNewKey(kUntitled);
    sSet(*classInfo, "name", CPropertyListString::createWithText(*name));
    name->release();
    sSet(*classInfo, "data", CPropertyListData::create(turtle, std::strlen(turtle)));
    // lilv allocated the text, so it is given back through lilv.
    lilv_free(turtle);
    return 0;
}

LilvState* CAudioUnitInternals::newState(const CPropertyListDictionary& classInfo) const
{
    const SAudioComponentDescription& description = mComponent.getDescription();
    uint32_t type = 0, subtype = 0, manufacturer = 0;
    const CPropertyListObject* dataObject = sGet(classInfo, "data");
    const CPropertyListData* data = (dataObject != nullptr) ? dataObject->getAs<CPropertyListData>() : nullptr;
    // A code that is missing or not a number counts as a mismatch, just like one of another unit.
    // The version and the name are not compared.
    if (!sGetCode(classInfo, "type", type) || !sGetCode(classInfo, "subtype", subtype) ||
        !sGetCode(classInfo, "manufacturer", manufacturer) || (type != description.mType) ||
        (subtype != description.mSubtype) || (manufacturer != description.mManufacturer) || (data == nullptr))
        return nullptr;

    // The string adds the terminating zero that lilv's parser needs, since the data has only a
    // size.
    std::string turtle(reinterpret_cast<const char*>(data->getBytes()), data->getSize());
    LilvState* state = !mWorld.isStateText(turtle) ? nullptr :
            lilv_state_new_from_string(mWorld.mWorld, &mWorld.mMap, turtle.c_str());
    if (SLV2World::isStateOf(state, mPlugin))
        return state;
    lilv_state_free(state);
    return nullptr;
}

// Builds the state by the same path as setClassInfo and then drops it, so the two agree on what
// they accept.
int32_t CAudioUnit::checkClassInfo(const CPropertyListDictionary& classInfo) const
{
    SLock lock(mInternals->mWorld.mLock);
    LilvState* state = mInternals->newState(classInfo);
    bool isTaken = state != nullptr;
    lilv_state_free(state);
    return isTaken ? 0 : kInvalidPropertyValueError;
}

int32_t CAudioUnit::setClassInfo(const CPropertyListDictionary& classInfo)
{
    SLock lock(mInternals->mWorld.mLock);
    LilvState* state = mInternals->newState(classInfo);
    if (state == nullptr)
        return kInvalidPropertyValueError;
    // Applied only after the dictionary passed in full, so a refused one changes nothing. The
    // state belongs to applyState from here.
    mInternals->applyState(state);
    const CPropertyListObject* nameObject = sGet(classInfo, "name");
    const CPropertyListString* name = (nameObject != nullptr) ? nameObject->getAs<CPropertyListString>() : nullptr;
    mInternals->mPresetName = (name != nullptr) ? sGetText(name->getText()) : kUntitled;
    return 0;
}

int32_t CAudioUnit::getParameterCount(uint32_t& count, uint32_t* leftOut) const
{
    count = (uint32_t) mInternals->mParameters.size();
    // With 10003 control inputs and the limit of 10000, the count is 10000 and this is 3.
    if (leftOut != nullptr)
        *leftOut = (uint32_t) (mInternals->mPlugin.mControlInputs.size() - count);
    return 0;
}

int32_t CAudioUnit::getParameterInfo(uint32_t parameter, SAudioUnitParameterInfo& info) const
{
    if (parameter >= mInternals->mParameters.size())
        return kParameterError;
    info = mInternals->mParameters[parameter];
    return 0;
}

int32_t CAudioUnit::getParameter(uint32_t parameter, float& value) const
{
    if (parameter >= mInternals->mParameters.size())
        return kParameterError;
    value = mInternals->mValues[parameter].load(std::memory_order_relaxed);
    return 0;
}

// May run alongside a render: it writes one atomic and reads parameter data that does not change.
int32_t CAudioUnit::setParameter(uint32_t parameter, float value)
{
    if (parameter >= mInternals->mParameters.size())
        return kParameterError;
    const SAudioUnitParameterInfo& info = mInternals->mParameters[parameter];
    // Rounded before clamping, so the range has the last word: 2.6 in a range of 0 to 2 rounds to
    // 3 and is stored as 2.
    if ((info.mFlags & SAudioUnitParameterInfo::kFlagInteger) != 0)
        value = std::round(value);
    // NaN is caught first because it compares false with both ends and std::clamp would hand it
    // through.
    value = std::isnan(value) ? info.mMinimum : std::clamp(value, info.mMinimum, info.mMaximum);
    mInternals->mValues[parameter].store(value, std::memory_order_relaxed);
    return 0;
}

// Checks the call, pulls the input, connects the audio ports, refreshes atom and control ports and
// runs the plug-in. An error on the way returns before the run, so the plug-in does not advance.
int32_t CAudioUnit::render(uint32_t& actionFlags, const SAudioTimeStamp& timeStamp, uint32_t bus, uint32_t frames,
                           SAudioBufferList& data)
{
    CAudioUnitInternals& internals = *mInternals;
    if (internals.mInstance == nullptr)
        return kUninitializedError;
    if (bus != 0)
        return kInvalidElementError;
    if (frames > kMaximumFramesPerSlice)
        return kTooManyFramesToProcessError;
    if (data.mNumberBuffers != internals.mAudioOutputPorts.size())
        return kParameterError;
    if (internals.mRenderProc == nullptr)
        return kNoConnectionError;

    SAudioBufferList& input = *internals.mInputList.get();
    // Cleared on each render, so a buffer that the callback leaves unfilled fails the check below
    // instead of repeating the pointer of an earlier slice.
    for (uint32_t index = 0; index < input.mNumberBuffers; index++)
        input.mBuffers[index] = {1, 0, nullptr};
    int32_t status = internals.mRenderProc(internals.mRenderContext, actionFlags, timeStamp, 0, frames, input);
    if (status != 0)
        return status;

    uint32_t bytes = frames * (uint32_t) sizeof(float);
    for (size_t index = 0; index < internals.mAudioInputPorts.size(); index++) {
        const SAudioBuffer& buffer = input.mBuffers[index];
        // A slice of 512 frames needs at least 2048 bytes in each input buffer; more is accepted,
        // and the plug-in reads the first 2048.
        if ((buffer.mData == nullptr) || (buffer.mDataByteSize < bytes))
            return kParameterError;
        // The plug-in reads the callback's memory itself, without a copy, so that memory must hold
        // until the run has ended.
        lilv_instance_connect_port(internals.mInstance, internals.mAudioInputPorts[index], buffer.mData);
    }
    for (size_t index = 0; index < internals.mAudioOutputPorts.size(); index++) {
        if (data.mBuffers[index].mData == nullptr)
            return kParameterError;
        lilv_instance_connect_port(internals.mInstance, internals.mAudioOutputPorts[index],
                                   data.mBuffers[index].mData);
    }
    // Both steps must come right before the run: it reads the events and control values from these
    // buffers.
    internals.prepareAtomPorts();
    internals.copyParameterValues();
    lilv_instance_run(internals.mInstance, frames);
    // Tells the caller how much was written: the run fills all frames asked for.
    for (size_t index = 0; index < data.mNumberBuffers; index++)
        data.mBuffers[index].mDataByteSize = bytes;
    return 0;
}

}
