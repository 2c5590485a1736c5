// An audio ring for one stream format, from one writing thread to one reading thread (the audio thread): one
// byte ring per buffer of the format (per channel when not interleaved, else one in all) and a ring of one flag
// byte per frame. Reads hand out pointers into the rings themselves; only a read that runs short (fewer frames
// stored than asked, or, without the double mapping, stored frames that wrap round the end) copies, into a
// scratch area of the caller's per-call maximum, zero-padded past the stored frames. Reading does not consume:
// AudioRingBufferDidRead consumes the block the last read handed out, which stays valid until then.
//
// Real-time safe on the reading side: no locks, no allocation. A buffer list of the wrong buffer count is
// reported on the standard error stream and ignored; a frame count that disagrees with the list, and frames with
// no flag bytes, are programming errors (fatal path).

#pragma once

#include "MirroredRingBuffer.h"
#include "SAudioBufferList.h"

#include <vector>

enum : UInt8 {
    // The first frame after the writer jumped back to the start of its range.
    kAudioRingBufferFlagLoopStart = 1,
    // The writer writes nothing more.
    kAudioRingBufferFlagEnd = 2,
};

struct SAudioRingBufferFlagItem {
    UInt32 mFrameOffset;
    UInt8 mFlags;
};

struct SAudioRingBufferBuffer {
    UInt32 maxBytes;
    UInt8* scratch;
    MirroredRingBuffer* ring;
    UInt32 pendingBytes;
};

struct AudioRingBufferInfo {
    Host::SAudioStreamBasicDescription mASBD;
    // Set by the writer's end item, cleared by Empty.
    std::atomic<UInt8> endFlag;
    MirroredRingBuffer* flagsRing;
    UInt32 mBuffersCount;
    std::vector<SAudioRingBufferBuffer> mBuffers;
};

// Rings of seconds of audio each, rounded up to whole pages.
AudioRingBufferInfo* AudioRingBufferCreate(const Host::SAudioStreamBasicDescription& format, UInt32 maxBytesPerCall,
                                           Float32 seconds);
void AudioRingBufferDispose(AudioRingBufferInfo* info);
void AudioRingBufferEmpty(AudioRingBufferInfo* info);

// Writing side: the write pointers, and the frames writable in every ring.
void AudioRingBufferGetWriteBuffers(AudioRingBufferInfo* info, Host::SAudioBufferList* bufferList, UInt32* frames);
void AudioRingBufferDidWrite(AudioRingBufferInfo* info, const Host::SAudioBufferList* bufferList, UInt32 frames,
                             const SAudioRingBufferFlagItem* items, UInt32 itemCount);

// Reading side: the list's pointers and sizes are replaced; flags is the OR of the flags of the frames read.
void AudioRingBufferRead(AudioRingBufferInfo* info, UInt32 frames, Host::SAudioBufferList* bufferList, UInt32* flags,
                         UInt32* framesRead);
UInt32 AudioRingBufferGetPendingFrames(AudioRingBufferInfo* info);
void AudioRingBufferDidRead(AudioRingBufferInfo* info);
