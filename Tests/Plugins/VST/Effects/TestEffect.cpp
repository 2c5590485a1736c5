// The test effects: one source built once per kind (VST_TEST_EFFECT_<KIND>) into "<Kind>.so", without the
// sanitizers, as a third party's effect would come. Every effect records what it is asked (dispatcher opcodes,
// the host's answers at load) by appending lines to the file named by $SONARIUM_VST_RECORD, when set.
//
// The gain kind: 2 inputs and 2 outputs, can replace and can do mono, two parameters; out = in x 4 x parameter 0
// (0.25 at first); two programs, the second unnamed; version 2400, tail 4410 frames. The other kinds differ from
// it as their names say. Dispatcher opcode kTestCallHost makes the effect call the host, with the index as the
// opcode, the option as the index, the value and the pointer, and answers what the host answered.

#include "VSTPluginInterface.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kTestCallHost = 0x7E57;

struct STestEffect {
    AEffect mEffect;
    FVSTHostCallback mHost;
    float mParameters[2];
    intptr_t mProgram;
};

void sRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sRecord(const char* format, ...)
{
    const char* path = std::getenv("SONARIUM_VST_RECORD");
    if (path == nullptr)
        return;
    FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}

STestEffect& sGet(AEffect* effect)
{
    return *reinterpret_cast<STestEffect*>(effect);
}

intptr_t sDispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer, float option)
{
    STestEffect& test = sGet(effect);
    sRecord("dispatch %d %d %ld %g", opcode, index, (long) value, (double) option);
    switch (opcode) {
        case kVSTEffectClose: delete &test; return 1;
        case kVSTEffectSetProgram: test.mProgram = value; return 0;
        case kVSTEffectGetProgram: return test.mProgram;
        case kVSTEffectGetProgramName:
            std::strcpy(static_cast<char*>(pointer), (test.mProgram == 0) ? "Unity" : "");
            return 0;
        case kVSTEffectGetTailSize: return 4410;
#ifdef VST_TEST_EFFECT_OLDVERSION
        case kVSTEffectGetVSTVersion: return 2;
#else
        case kVSTEffectGetVSTVersion: return 2400;
#endif
        case kTestCallHost: return test.mHost(effect, index, (int32_t) option, value, pointer, 0.0f);
        default: return 0;
    }
}

float sGain(AEffect* effect)
{
    return 4.0f * sGet(effect).mParameters[0];
}

void sProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    float gain = sGain(effect);
    for (int32_t channel = 0; channel < effect->numOutputs; channel++)
        for (int32_t frame = 0; frame < frames; frame++)
            outputs[channel][frame] = inputs[channel][frame] * gain;
}

void sProcess(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    float gain = sGain(effect);
    for (int32_t channel = 0; channel < effect->numOutputs; channel++)
        for (int32_t frame = 0; frame < frames; frame++)
            outputs[channel][frame] += inputs[channel][frame] * gain;
}

void sSetParameter(AEffect* effect, int32_t index, float value)
{
    sRecord("setParameter %d %g", index, (double) value);
    if ((index >= 0) && (index < 2))
        sGet(effect).mParameters[index] = value;
}

float sGetParameter(AEffect* effect, int32_t index)
{
    return ((index >= 0) && (index < 2)) ? sGet(effect).mParameters[index] : 0.0f;
}

// What the host answers, for the record.
void sAskHost(FVSTHostCallback host)
{
    sRecord("host 1=%ld", (long) host(nullptr, kVSTHostVersion, 0, 0, nullptr, 0.0f));
    sRecord("host 2=%ld", (long) host(nullptr, kVSTHostCurrentID, 0, 0, nullptr, 0.0f));
    sRecord("host 2=%ld", (long) host(nullptr, kVSTHostCurrentID, 0, 0, nullptr, 0.0f));
    sRecord("host 4=%ld", (long) host(nullptr, kVSTHostPinConnected, 0, 0, nullptr, 0.0f));
    char text[80];
    std::memset(text, 'x', sizeof(text));
    host(nullptr, kVSTHostGetVendorString, 0, 0, text, 0.0f);
    sRecord("vendor=%s|%d", text, text[std::strlen(text)] == 0);
    std::memset(text, 'x', sizeof(text));
    host(nullptr, kVSTHostGetProductString, 0, 0, text, 0.0f);
    sRecord("product=%s", text);
    sRecord("host 37=%ld", (long) host(nullptr, kVSTHostCanDo, 0, 0, const_cast<char*>("sendVstEvents"), 0.0f));
    sRecord("host 99=%ld", (long) host(nullptr, 99, 0, 0, nullptr, 0.0f));
}

AEffect* sMakeEffect(FVSTHostCallback host)
{
#if defined(VST_TEST_EFFECT_CRASHONLOAD)
    *static_cast<volatile int*>(nullptr) = 1;
#elif defined(VST_TEST_EFFECT_CRASHINCALLBACK)
    host(nullptr, kVSTHostCanDo, 0, 0, reinterpret_cast<void*>(0x10), 0.0f);
#elif defined(VST_TEST_EFFECT_HEAPCORRUPT)
    auto* block = static_cast<volatile char*>(std::malloc(16));
    for (int index = 0; index < 4096; index++)
        block[index] = (char) 0xA5;
    *static_cast<volatile int*>(nullptr) = 1;
#elif defined(VST_TEST_EFFECT_HANG)
    for (;;)
        ::sleep(1);
#elif defined(VST_TEST_EFFECT_SLOW)
    ::sleep(2);
#endif
    sRecord("entry");
    sAskHost(host);
    auto* test = new STestEffect{};
    test->mHost = host;
    test->mParameters[0] = 0.25f;
    AEffect& effect = test->mEffect;
#ifdef VST_TEST_EFFECT_BADMAGIC
    effect.magic = 0x12345678;
#else
    effect.magic = kVSTMagic;
#endif
    effect.dispatcher = sDispatch;
    effect.process = sProcess;
    effect.processReplacing = sProcessReplacing;
    effect.setParameter = sSetParameter;
    effect.getParameter = sGetParameter;
    effect.numPrograms = 2;
    effect.numParams = 2;
#if defined(VST_TEST_EFFECT_NOINPUTS)
    effect.numInputs = 0;
    effect.numOutputs = 2;
#elif defined(VST_TEST_EFFECT_MONO)
    effect.numInputs = 1;
    effect.numOutputs = 1;
#else
    effect.numInputs = 2;
    effect.numOutputs = 2;
#endif
#ifdef VST_TEST_EFFECT_MONO
    effect.flags = kVSTFlagCanReplace;
#else
    effect.flags = kVSTFlagCanReplace | kVSTFlagCanMono;
#endif
    effect.uniqueID = 0x54657374; // 'Test'
    effect.version = 2400;
    return &effect;
}

} // namespace

// Each kind is found through another of the three entry names a host tries.
#if defined(VST_TEST_EFFECT_OLDVERSION)
extern "C" __attribute__((visibility("default"))) AEffect* main_macho(FVSTHostCallback host)
{
    return sMakeEffect(host);
}
#elif defined(VST_TEST_EFFECT_MONO)
extern "C" __attribute__((visibility("default"))) AEffect* sMainEntry(FVSTHostCallback host) __asm__("main");
extern "C" AEffect* sMainEntry(FVSTHostCallback host)
{
    return sMakeEffect(host);
}
#elif defined(VST_TEST_EFFECT_NOENTRY)
extern "C" __attribute__((visibility("default"))) AEffect* notAnEntry(FVSTHostCallback host)
{
    return sMakeEffect(host);
}
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(FVSTHostCallback host)
{
    return sMakeEffect(host);
}
#endif
