// The binary interface between a VST 2.4 host and its effects, declared here from the interface's published
// layout: the effect record, the procedure types, the entry point's type and the opcodes this host uses. Every
// field keeps its place and size, reserved ones included, since the effect reads and writes the record directly.
// The test effects, built apart from the engine, use the same declarations.

#pragma once

#include <cstdint>

struct AEffect;

// The host's callback, and the effect's dispatcher: (effect, opcode, index, value, pointer, option).
using FVSTHostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                        float option);
using FVSTDispatcher = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                   float option);
using FVSTProcess = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frameCount);
using FVSTProcessDouble = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t frameCount);
using FVSTSetParameter = void (*)(AEffect* effect, int32_t index, float value);
using FVSTGetParameter = float (*)(AEffect* effect, int32_t index);
// The bundle's entry point: the effect, or null when it cannot be made.
using FVSTEntry = AEffect* (*)(FVSTHostCallback hostCallback);

struct AEffect {
    int32_t magic;
    FVSTDispatcher dispatcher;
    // Adds into the outputs; effects that can replace offer processReplacing as well.
    FVSTProcess process;
    FVSTSetParameter setParameter;
    FVSTGetParameter getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    FVSTProcess processReplacing;
    FVSTProcessDouble processDoubleReplacing;
    char future[56];
};

enum {
    kVSTMagic = 0x56737450, // 'VstP'

    kVSTFlagHasEditor = 1 << 0,
    kVSTFlagCanMono = 1 << 3,
    kVSTFlagCanReplace = 1 << 4,

    kVSTProgramNameLength = 24,
};

// Opcodes of the effect's dispatcher.
enum {
    kVSTEffectOpen = 0,
    kVSTEffectClose = 1,
    kVSTEffectSetProgram = 2,
    kVSTEffectGetProgram = 3,
    kVSTEffectGetProgramName = 5,
    kVSTEffectGetParameterLabel = 6,
    kVSTEffectGetParameterDisplay = 7,
    kVSTEffectGetParameterName = 8,
    kVSTEffectSetSampleRate = 10,
    kVSTEffectSetBlockSize = 11,
    kVSTEffectMainsChanged = 12,
    kVSTEffectEditGetRect = 13,
    kVSTEffectEditOpen = 14,
    kVSTEffectEditClose = 15,
    kVSTEffectEditIdle = 19,
    kVSTEffectCanDo = 51,
    kVSTEffectGetTailSize = 52,
    kVSTEffectGetVSTVersion = 58,
    kVSTEffectStartProcess = 71,
    kVSTEffectStopProcess = 72,
};

// Opcodes of the host's callback.
enum {
    kVSTHostAutomate = 0,
    kVSTHostVersion = 1,
    kVSTHostCurrentID = 2,
    kVSTHostIdle = 3,
    kVSTHostPinConnected = 4,
    kVSTHostWantMIDI = 6,
    kVSTHostGetTime = 7,
    kVSTHostSizeWindow = 15,
    kVSTHostGetBlockSize = 17,
    kVSTHostGetOutputLatency = 19,
    kVSTHostGetCurrentProcessLevel = 23,
    kVSTHostGetVendorString = 32,
    kVSTHostGetProductString = 33,
    kVSTHostCanDo = 37,
    kVSTHostUpdateDisplay = 42,
    kVSTHostBeginEdit = 43,
    kVSTHostEndEdit = 44,
};
