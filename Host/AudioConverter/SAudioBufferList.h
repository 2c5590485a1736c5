// The platform's forms of an audio stream's format and of a set of audio buffers: one buffer of interleaved
// channels, or one buffer per channel.

#pragma once

#include <cstdint>

namespace Host {

struct SAudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    uint32_t mReserved;
};

struct SAudioBuffer {
    uint32_t mNumberChannels;
    uint32_t mDataByteSize;
    void* mData;
};

struct SAudioBufferList {
    uint32_t mNumberBuffers;
    SAudioBuffer mBuffers[1];
};

// A buffer list with room for any number of buffers (the list's type declares one), all empty.
class CAudioBufferListStorage {
public:
    explicit CAudioBufferListStorage(uint32_t bufferCount);
    CAudioBufferListStorage(const CAudioBufferListStorage&) = delete;
    CAudioBufferListStorage& operator=(const CAudioBufferListStorage&) = delete;
    ~CAudioBufferListStorage();

    SAudioBufferList* get() const { return mList; }

private:
    SAudioBufferList* mList;
};

}
