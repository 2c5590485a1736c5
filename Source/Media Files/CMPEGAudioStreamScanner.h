// Walks an MPEG audio elementary stream (MPEG-1, MPEG-2 and MPEG 2.5, Layers I to III) through stream callbacks:
// skips a leading ID3v2 tag, finds the first frame, reads a "Xing" or "Info" tag frame (frame and byte counts, the
// seek table, an encoder's delay and padding) or else counts the frames, then reads frame by frame and seeks by
// sample. Only "Xing" gives a seek table; a tag frame is not audio, so reading starts at the frame after it.
//
// A first header counts only when the header one frame on agrees with it (or the data ends there), and it is
// sought in the first 64 KiB after the ID3v2 tag: other formats are not taken for MPEG audio. A stream without
// such a frame leaves the scanner not valid; seeking or reading it then answers 'OSSt' -39. Frames of another
// version, layer or rate inside the data are skipped; a frame cut by the end comes with the bytes that remain.
// Errors of the callbacks come back unchanged.

#pragma once

#include "CAudioCodec.h"

class CAudioData;
struct CMPEGAudioStreamScannerInternals;

struct SMPEGAudioStreamCallbacks {
    SAudioCodecDecodeCallbacks::GetSizeProc getSizeProc;
    SAudioCodecDecodeCallbacks::SeekProc seekProc;
    SAudioCodecDecodeCallbacks::GetPositionProc getPositionProc;
    SAudioCodecDecodeCallbacks::ReadProc readProc;
    void* mUserData;
};

class CMPEGAudioStreamScanner {
public:
    explicit CMPEGAudioStreamScanner(const SMPEGAudioStreamCallbacks& callbacks);
    CMPEGAudioStreamScanner(const CMPEGAudioStreamScanner&) = delete;
    CMPEGAudioStreamScanner& operator=(const CMPEGAudioStreamScanner&) = delete;
    ~CMPEGAudioStreamScanner();

    // The current header is valid.
    bool isValid() const;
    bool hasSeekTable() const;
    UInt32 getFrameCount() const;
    UInt32 getSamplesPerFrame() const;
    Float32 getSampleRate() const;
    // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel.
    UInt32 getChannelMode() const;
    // Bits per second of the current header.
    UInt32 getBitRate() const;
    UInt64 getTagSize() const;
    UInt64 getDataSize() const;
    UInt64 getTotalSamples() const;
    // The encoder's delay and padding in frames, when its tag frame states them.
    bool hasEncoderDelay() const;
    UInt32 getEncoderDelay() const;
    UInt32 getEncoderPadding() const;

    SError seekToSample(const UInt64& sample);
    SError readFrame(CAudioData& block);

    // 0 for a header that is not valid.
    static UInt32 sGetFrameLength(UInt32 header);
    // The tags at the ends of the stream, read through its callbacks; empty when absent.
    static CData sReadID3v1TagData(const SMPEGAudioStreamCallbacks& callbacks);
    static CData sReadID3v2TagData(const SMPEGAudioStreamCallbacks& callbacks);

private:
    CMPEGAudioStreamScannerInternals* mInternals;
};
