// A converter between interleaved linear PCM and one compressed format, or between two linear PCM formats, pulled
// by its user: fill asks for packets of the destination and calls the input procedure for source packets as it
// needs them. Decoders take whole packets (with descriptions for variable sizes) and give 32-bit float, in either
// byte order; a decoder on worker threads runs some packets ahead of what it gives, and gives the rest once the
// input procedure has no more. Encoders take PCM in host order and give packets, exactly as many as asked for or
// fewer when the input procedure has none for now. Between PCM formats (signed integers of 8, 16, 24 or 32 bits or
// 32-bit float, either byte order, interleaved or one buffer per channel) the rate, sample type and channels
// change; see CPCMAudioConverter.h.
//
// Statuses are four-character codes: 'fmt?' the pair of formats is not served, 'prop' an unknown property, '!dat'
// a value refused, 'what' a failure inside the codec library, and whatever the input procedure answers ('depl',
// no input for now, ends the pull with what is ready and keeps partial input).

#pragma once

#include "SAudioBufferList.h"

#include <cstdint>

namespace Host {

struct CAudioConverterInternals;

struct SAudioStreamPacketDescription {
    int64_t mStartOffset;
    uint32_t mVariableFramesInPacket;
    uint32_t mDataByteSize;
};

class CAudioConverter {
public:
    enum : uint32_t {
        kFormatLinearPCM = 'lpcm',
        kFormatFlagIsFloat = 1,
        kFormatFlagIsBigEndian = 2,
        kFormatFlagIsSignedInteger = 4,
        kFormatFlagIsPacked = 8,
        kFormatFlagIsNonInterleaved = 32,
    };

    enum : int32_t {
        kStatusFormatNotSupported = 'fmt?',
        kStatusUnknownProperty = 'prop',
        kStatusBadValue = '!dat',
        kStatusFailed = 'what',
        kStatusNoInputNow = 'depl',
    };

    // Properties by ID: 'dmgc' decompression cookie (set), 'acid'/'acod' the source and destination descriptions
    // with their fields filled in, 'xops' the largest output packet, 'cmgc' the compression cookie, 'brat' bit
    // rate, 'cdqu' quality 0-127, 'acbf' bit-rate mode 0-3, 'prim' leading and trailing frames (two UInt32).
    // Encoder values take effect when the first packet is made. Between PCM formats: 'srcq' the rate converter's
    // quality 0-127 (UInt32), 'chmp' the channel map (one SInt32 per destination channel: the source channel
    // that feeds it, or -1 for silence).
    //
    // Sets the packet count to the packets given, their bytes into the buffer list and, when asked for and the
    // source packets vary, their descriptions. A status other than 0 ends the pull.
    using InputProc = int32_t (*)(CAudioConverter* converter, uint32_t* packetCount, SAudioBufferList* data,
                                  SAudioStreamPacketDescription** descriptions, void* userData);

    static int32_t create(const SAudioStreamBasicDescription& source, const SAudioStreamBasicDescription& destination,
                          const uint8_t* channelSpeakers, CAudioConverter** converter);
    CAudioConverter(const CAudioConverter&) = delete;
    CAudioConverter& operator=(const CAudioConverter&) = delete;
    ~CAudioConverter();

    int32_t reset();
    // packetCount: wanted in, delivered out. Descriptions, when not null, get one entry per packet delivered.
    int32_t fill(InputProc inputProc, void* userData, uint32_t* packetCount, SAudioBufferList* data,
                 SAudioStreamPacketDescription* descriptions);

    int32_t getPropertyInfo(uint32_t propertyID, uint32_t* size, bool* writable);
    int32_t getProperty(uint32_t propertyID, uint32_t* size, void* data);
    int32_t setProperty(uint32_t propertyID, uint32_t size, const void* data);

private:
    CAudioConverter();

    int32_t decodeInto(InputProc inputProc, void* userData, uint32_t* packetCount, SAudioBufferList* data);
    int32_t encodeInto(InputProc inputProc, void* userData, uint32_t* packetCount, SAudioBufferList* data,
                       SAudioStreamPacketDescription* descriptions);
    int32_t openEncoder();
    static int32_t createPCM(const SAudioStreamBasicDescription& source,
                             const SAudioStreamBasicDescription& destination, CAudioConverter** converter);

    CAudioConverterInternals* mInternals;
};

}
