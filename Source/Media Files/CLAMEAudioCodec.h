// The MP3 encoder over libmp3lame ('LAME', encoder only): 16-bit PCM, mono or stereo, in; MPEG audio frames out
// through the encode callbacks. Finishing flushes the encoder and writes LAME's tag frame ("Xing" for average and
// variable bit rate, "Info" for constant) over the first frame of the stream, which LAME leaves empty for it.
//
// Errors 'LAME' 1 the encoder could not be set up, 2 its buffer was too small, 3 it ran out of memory, 4 its
// psychoacoustic model failed; a flush that fails gives the same codes after the encoder is closed. Errors of the
// callbacks come back unchanged.

#pragma once

#include "CAudioCodec.h"

struct CLAMEAudioCodecInternals;

constexpr SError kLAMECantStartError = makeError('LAME', 1);
constexpr SError kLAMEBufferTooSmallError = makeError('LAME', 2);
constexpr SError kLAMEMallocError = makeError('LAME', 3);
constexpr SError kLAMEPsychoacousticsError = makeError('LAME', 4);

class CLAMEAudioCodec : public CAudioCodec {
public:
    // Stands for lame_encode_flush (handle, buffer, size).
    using FlushProc = int (*)(void* handle, UInt8* buffer, int size);

    CLAMEAudioCodec();
    ~CLAMEAudioCodec() override;

    // The version the loaded LAME library reports ("3.100").
    static CString getLibraryVersion();

    // 16-bit integer PCM at the output's rate, mono or stereo; nothing for other channel counts.
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    void setEncodingSettings(const CData& settings) override;
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;
    SError performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;

    // The bytes the encoder's output buffer holds now (0 before the first block).
    UInt32 getBufferSizeForTesting() const;
    bool hasEncoderForTesting() const;
    // Tests only: replaces the flush of every codec made later; null restores it.
    static void setFlushProcForTesting(FlushProc flushProc);

private:
    CLAMEAudioCodecInternals* mInternals;
};
