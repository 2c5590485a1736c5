// The test effects: one source built once per kind (VST_TEST_EFFECT_<KIND>) into "<Kind>.so", without the
// sanitizers, as a third party's effect would come. Every effect records what it is asked (dispatcher opcodes,
// the host's answers at load) by appending lines to the file named by $SONARIUM_VST_RECORD, when set.
//
// The gain kind: 2 inputs and 2 outputs, can replace and can do mono, two parameters "Gain" and "Mix" (labels ""
// and "%", shown "%.2f"); out = in x 4 x parameter 0 (0.25 at first); two programs, "Unity" and the second
// unnamed; version 2400, tail 4410 frames; no editor. The other kinds differ from it as their names say:
// - ThreeParameters: parameters "Gain ", "Mix:", "\t Level \r\n" (labels "dB", "", "%"); programs "Unity" and "Half",
//   each setting every parameter (0.25, 0.5, 0.75 and 0.125, 0.25, 0.375).
// - Parameters2000: parameters "Param 1".."Param 2000" (label "dB", shown "%.3f"); programs "Program A".."Program P",
//   program p setting every parameter to (p + 1) / 17.
// - OwnView: an editor that makes no window; answers 0xBEEF0000 to the can-do query for an editor in the host's view.
// - X11Editor: an editor in an X11 window of its own, a child of the host's window.
// - LongTexts: program, parameter and display texts of 1024 bytes without a terminator, the second ones not UTF-8.
// - Automating: a thread of its own moves parameter 0 every millisecond and tells the host, until the effect closes;
//   its identity is one whose automation the host follows.
// - HugeCounts: tells of 0x7FFFFFFF parameters and -5 programs, but has Gain's.
// - NoParameters: neither parameters nor programs.
// - Mono, OldVersion, NoInputs, BadMagic, NoEntry and the failing kinds: Gain with one thing wrong.
//
// Dispatcher opcode kTestCallHost makes the effect call the host, with the index as the opcode, the option as the
// index, the value and the pointer, and answers what the host answered. kTestConfigure sets, by its index, the
// answer to that can-do query (0), the editor rectangle's answer (1), the rectangle (2: the pointer to
// {top, left, bottom, right}, or null for none) and the editor's open, close and idle answer (3).

#include "VSTPluginInterface.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(VST_TEST_EFFECT_AUTOMATING)
#include <chrono>
#include <thread>
#elif defined(VST_TEST_EFFECT_X11EDITOR)
#include <X11/Xlib.h>
#endif

namespace {

constexpr int32_t kTestCallHost = 0x7E57;
constexpr int32_t kTestConfigure = 0x7E58;
enum : int32_t { kConfigureCanDo = 0, kConfigureRectAnswer, kConfigureRect, kConfigureEditorAnswer };

// What choosing a program sets a parameter to, from its value now; Gain's programs leave the parameters.
using FProgramValue = float (*)(float value, intptr_t program, int32_t index);
constexpr float sKeepValue(float value, intptr_t, int32_t)
{
    return value;
}

// What a kind has; the counts it tells the host may differ from the real ones.
struct SKind {
    int32_t mParameterCount = 2;
    int32_t mProgramCount = 2;
    int32_t mToldParameterCount = 2;
    int32_t mToldProgramCount = 2;
    const char* mDisplayFormat = "%.2f";
    bool mHasEditor = false;
    intptr_t mCanDo = 0;
    FProgramValue mProgramValue = sKeepValue;
};

#if defined(VST_TEST_EFFECT_THREEPARAMETERS)
constexpr SKind kKind{.mParameterCount = 3, .mToldParameterCount = 3,
                      .mProgramValue = [](float, intptr_t program, int32_t index) {
                          return (float) (index + 1) / (4.0f * (float) (program + 1));
                      }};
constexpr const char* kParameterNames[] = {"Gain ", "Mix:", "\t Level \r\n"};
constexpr const char* kParameterLabels[] = {"dB", "", "%"};
constexpr const char* kProgramNames[] = {"Unity", "Half"};
#elif defined(VST_TEST_EFFECT_PARAMETERS2000)
constexpr SKind kKind{.mParameterCount = 2000, .mProgramCount = 16, .mToldParameterCount = 2000,
                      .mToldProgramCount = 16, .mDisplayFormat = "%.3f",
                      .mProgramValue = [](float, intptr_t program, int32_t) { return (float) (program + 1) / 17.0f; }};
#else
#if defined(VST_TEST_EFFECT_OWNVIEW)
constexpr SKind kKind{.mHasEditor = true, .mCanDo = 0xBEEF0000};
#elif defined(VST_TEST_EFFECT_X11EDITOR)
constexpr SKind kKind{.mHasEditor = true};
#elif defined(VST_TEST_EFFECT_HUGECOUNTS)
constexpr SKind kKind{.mToldParameterCount = 0x7FFFFFFF, .mToldProgramCount = -5};
#elif defined(VST_TEST_EFFECT_NOPARAMETERS)
constexpr SKind kKind{.mParameterCount = 0, .mProgramCount = 0, .mToldParameterCount = 0, .mToldProgramCount = 0};
#else
constexpr SKind kKind{};
#endif
constexpr const char* kParameterNames[] = {"Gain", "Mix"};
constexpr const char* kParameterLabels[] = {"", "%"};
constexpr const char* kProgramNames[] = {"Unity", ""};
#endif

struct STestEffect {
    AEffect mEffect{};
    FVSTHostCallback mHost;
    // Atomic since a kind's own thread may change them while the host reads them.
    std::vector<std::atomic<float>> mParameters;
    intptr_t mProgram = 0;
    intptr_t mCanDo = kKind.mCanDo;
    intptr_t mRectAnswer = 1;
    intptr_t mEditorAnswer = 1;
    int16_t mRect[4] = {0, 0, 300, 400};
    bool mHasRect = true;
#if defined(VST_TEST_EFFECT_AUTOMATING)
    std::atomic<bool> mIsClosing{false};
    std::thread mAutomation{};
#elif defined(VST_TEST_EFFECT_X11EDITOR)
    Display* mDisplay = nullptr;
    Window mWindow = 0;
#endif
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

bool sIsParameter(int32_t index)
{
    return (index >= 0) && (index < kKind.mParameterCount);
}

void sChooseProgram(STestEffect& test, intptr_t program)
{
    test.mProgram = program;
    if ((program < 0) || (program >= kKind.mProgramCount))
        return;
    for (int32_t index = 0; index < kKind.mParameterCount; index++)
        test.mParameters[index] = kKind.mProgramValue(test.mParameters[index], program, index);
}

// The host's buffers hold 1024 bytes; the texts are often written without regard for it.
constexpr size_t kTextBytes = 1024;
enum class EText { kProgramName, kParameterLabel, kParameterDisplay, kParameterName };

void sWriteText(const STestEffect& test, EText text, int32_t index, char* buffer)
{
#if defined(VST_TEST_EFFECT_LONGTEXTS)
    // No terminator: the first text all 'A', the second not UTF-8.
    (void) test;
    (void) text;
    for (size_t byte = 0; byte < kTextBytes; byte++)
        buffer[byte] = (char) ((index == 0) ? 'A' : ((byte % 2) == 0) ? 0xFF : 0xFE);
#else
    switch (text) {
#if defined(VST_TEST_EFFECT_PARAMETERS2000)
        case EText::kProgramName: std::snprintf(buffer, kTextBytes, "Program %c", 'A' + index); break;
        case EText::kParameterLabel: std::strcpy(buffer, "dB"); break;
        case EText::kParameterName: std::snprintf(buffer, kTextBytes, "Param %d", index + 1); break;
#else
        case EText::kProgramName: std::strcpy(buffer, kProgramNames[index]); break;
        case EText::kParameterLabel: std::strcpy(buffer, kParameterLabels[index]); break;
        case EText::kParameterName: std::strcpy(buffer, kParameterNames[index]); break;
#endif
        case EText::kParameterDisplay:
            std::snprintf(buffer, kTextBytes, kKind.mDisplayFormat, (double) test.mParameters[index].load());
            break;
    }
#endif
}

// Into the host's buffer, when it gives one; "" for a program or parameter the effect does not have.
intptr_t sAnswerText(const STestEffect& test, EText text, intptr_t index, void* pointer)
{
    if (pointer == nullptr)
        return 0;
    auto* buffer = static_cast<char*>(pointer);
    intptr_t count = (text == EText::kProgramName) ? kKind.mProgramCount : kKind.mParameterCount;
    if ((index < 0) || (index >= count))
        buffer[0] = 0;
    else
        sWriteText(test, text, (int32_t) index, buffer);
    return 0;
}

intptr_t sAnswerCanDo(const STestEffect& test, const void* pointer)
{
    return ((pointer != nullptr) && (std::strcmp(static_cast<const char*>(pointer), "hasCockosViewAsConfig") == 0))
                   ? test.mCanDo
                   : 0;
}

intptr_t sConfigure(STestEffect& test, int32_t index, intptr_t value, const void* pointer)
{
    switch (index) {
        case kConfigureCanDo: test.mCanDo = value; return 1;
        case kConfigureRectAnswer: test.mRectAnswer = value; return 1;
        case kConfigureRect:
            test.mHasRect = (pointer != nullptr);
            if (test.mHasRect)
                std::memcpy(test.mRect, pointer, sizeof(test.mRect));
            return 1;
        case kConfigureEditorAnswer: test.mEditorAnswer = value; return 1;
        default: return 0;
    }
}

intptr_t sAnswerEditorRect(STestEffect& test, void* pointer)
{
    if (!kKind.mHasEditor || (pointer == nullptr))
        return 0;
    *static_cast<int16_t**>(pointer) = test.mHasRect ? test.mRect : nullptr;
    return test.mRectAnswer;
}

#if defined(VST_TEST_EFFECT_X11EDITOR)
// A window of the rectangle's size inside the host's, on a connection of the effect's own.
bool sOpenWindow(STestEffect& test, void* parent)
{
    if (parent == nullptr)
        return false;
    test.mDisplay = XOpenDisplay(nullptr);
    if (test.mDisplay == nullptr)
        return false;
    auto width = (unsigned int) std::max(1, test.mRect[3] - test.mRect[1]);
    auto height = (unsigned int) std::max(1, test.mRect[2] - test.mRect[0]);
    test.mWindow = XCreateSimpleWindow(test.mDisplay, (Window) (uintptr_t) parent, 0, 0, width, height, 0, 0,
                                       WhitePixel(test.mDisplay, DefaultScreen(test.mDisplay)));
    XMapWindow(test.mDisplay, test.mWindow);
    XFlush(test.mDisplay);
    return true;
}

void sCloseWindow(STestEffect& test)
{
    if (test.mDisplay == nullptr)
        return;
    XDestroyWindow(test.mDisplay, test.mWindow);
    XCloseDisplay(test.mDisplay);
    test.mDisplay = nullptr;
}
#endif

// Open, idle and close answer as configured, for the kinds with an editor.
intptr_t sEditor(STestEffect& test, int32_t opcode, void* pointer)
{
    if (!kKind.mHasEditor)
        return 0;
#if defined(VST_TEST_EFFECT_X11EDITOR)
    switch (opcode) {
        case kVSTEffectEditOpen:
            if ((test.mEditorAnswer == 0) || !sOpenWindow(test, pointer))
                return 0;
            break;
        case kVSTEffectEditIdle:
            if (test.mDisplay != nullptr)
                XSync(test.mDisplay, False);
            break;
        default: sCloseWindow(test); break;
    }
#else
    (void) opcode;
    (void) pointer;
#endif
    return test.mEditorAnswer;
}

void sClose(STestEffect& test)
{
#if defined(VST_TEST_EFFECT_AUTOMATING)
    test.mIsClosing = true;
    test.mAutomation.join();
#elif defined(VST_TEST_EFFECT_X11EDITOR)
    sCloseWindow(test);
#endif
    delete &test;
}

intptr_t sDispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer, float option)
{
    STestEffect& test = sGet(effect);
    sRecord("dispatch %d %d %ld %g", opcode, index, (long) value, (double) option);
    switch (opcode) {
        case kVSTEffectClose: sClose(test); return 1;
        case kVSTEffectSetProgram: sChooseProgram(test, value); return 0;
        case kVSTEffectGetProgram: return test.mProgram;
        case kVSTEffectGetProgramName: return sAnswerText(test, EText::kProgramName, test.mProgram, pointer);
        case kVSTEffectGetParameterLabel: return sAnswerText(test, EText::kParameterLabel, index, pointer);
        case kVSTEffectGetParameterDisplay: return sAnswerText(test, EText::kParameterDisplay, index, pointer);
        case kVSTEffectGetParameterName: return sAnswerText(test, EText::kParameterName, index, pointer);
        case kVSTEffectEditGetRect: return sAnswerEditorRect(test, pointer);
        case kVSTEffectEditOpen:
        case kVSTEffectEditClose:
        case kVSTEffectEditIdle: return sEditor(test, opcode, pointer);
        case kVSTEffectCanDo: return sAnswerCanDo(test, pointer);
        case kVSTEffectGetTailSize: return 4410;
#ifdef VST_TEST_EFFECT_OLDVERSION
        case kVSTEffectGetVSTVersion: return 2;
#else
        case kVSTEffectGetVSTVersion: return 2400;
#endif
        case kTestCallHost: return test.mHost(effect, index, (int32_t) option, value, pointer, 0.0f);
        case kTestConfigure: return sConfigure(test, index, value, pointer);
        default: return 0;
    }
}

float sGain(AEffect* effect)
{
    const STestEffect& test = sGet(effect);
    return test.mParameters.empty() ? 0.0f : 4.0f * test.mParameters[0];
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
    if (sIsParameter(index))
        sGet(effect).mParameters[index] = value;
}

float sGetParameter(AEffect* effect, int32_t index)
{
    return sIsParameter(index) ? sGet(effect).mParameters[index].load() : 0.0f;
}

#if defined(VST_TEST_EFFECT_AUTOMATING)
// Parameter 0 from 0 to 1 in steps of 0.001 and again, one step a millisecond, each told to the host.
void sAutomate(STestEffect* test)
{
    for (int step = 0; !test->mIsClosing; step = (step + 1) % 1001) {
        float value = (float) step * 0.001f;
        test->mParameters[0] = value;
        test->mHost(&test->mEffect, kVSTHostAutomate, 0, 0, nullptr, value);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
#endif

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
    auto* test = new STestEffect{.mHost = host, .mParameters = std::vector<std::atomic<float>>(kKind.mParameterCount)};
    if (!test->mParameters.empty())
        test->mParameters[0] = 0.25f;
    sChooseProgram(*test, 0);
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
    effect.numPrograms = kKind.mToldProgramCount;
    effect.numParams = kKind.mToldParameterCount;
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
    if (kKind.mHasEditor)
        effect.flags |= kVSTFlagHasEditor;
#ifdef VST_TEST_EFFECT_AUTOMATING
    // One of the effects whose automation the host follows.
    effect.uniqueID = 0x44467476; // 'DFtv'
#else
    effect.uniqueID = 0x54657374; // 'Test'
#endif
    effect.version = 2400;
#if defined(VST_TEST_EFFECT_AUTOMATING)
    test->mAutomation = std::thread(sAutomate, test);
#endif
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
