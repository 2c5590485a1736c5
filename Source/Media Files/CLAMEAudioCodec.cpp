/*
 * Turns PCM blocks into MP3 bytes through one LAME handle kept in CLAMEAudioCodecInternals.
 * setEncodingSettings only fills the settings record; the first performEncode creates and
 * configures the handle from it, so settings that arrive later do not reach that encoder. Encoded
 * bytes land in mBuffer and go from there to the codec's write. performFinishEncode flushes what
 * LAME still holds, rewrites the first frame with the tag and closes the handle, so it must come
 * after the last block.
 */
#include "CLAMEAudioCodec.h"

#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CLogServices.h"

#include <lame/lame.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The largest tag frame: 320 kbit/s at 8000 Hz of MPEG 2.5.
constexpr UInt32 kTagFrameSize = 2880;

std::atomic<CLAMEAudioCodec::FlushProc> sFlushProcForTesting{nullptr};

void sErrorFunc(const char* format, va_list arguments)
{
    char text[1024];
    // vsnprintf cuts a message at 1023 characters and ends it with a zero, so a long one from LAME
    // does not overrun the array.
    std::vsnprintf(text, sizeof(text), format, arguments);
    CLogServices::logError(CString(text), CString("encoding MP3"), __FILE__, "sErrorFunc", __LINE__);
}

void sIgnoreMessage(const char* format, va_list arguments) {}

// LAME's results -1 to -3 are its buffer, memory and psychoacoustic failures.
SError sGetLAMEError(int result)
{
    // The codes follow from 1 - result: -1 gives 'LAME' 2, -2 gives 3 and -3 gives 4, which leaves
    // 1 for a failed set-up. A result below -3 has no code of its own.
    return (result >= -3) ? makeError('LAME', (UInt32) (1 - result)) : kAssertFailedError;
}

MPEG_mode sGetMode(UInt32 stereoMode)
{
    switch (stereoMode) {
        case CLAMEAudioCodecEncodingSettings::kStereoModeMono: return MONO;
        case CLAMEAudioCodecEncodingSettings::kStereoModeStereo: return STEREO;
        default: return JOINT_STEREO;
    }
}

// There is one info per thread and channel count, and callers get a pointer to it that they must
// not delete. Its contents last until the next request on the same thread for the same channel
// count.
CAudioTrackMediaInfo& sGetSharedInfo(UInt32 channelCount)
{
    static thread_local CAudioTrackMediaInfo sMono(nullptr);
    static thread_local CAudioTrackMediaInfo sStereo(nullptr);
    return (channelCount == 1) ? sMono : sStereo;
}

CAudioCodec* sCreateLAMEAudioCodec(UInt32 codecID)
{
    return new CLAMEAudioCodec();
}

void sRegisterLAMEErrors()
{
    CErrorRegistry::registerMessage(kLAMECantStartError, CString("Can't Start LAME Error"));
    CErrorRegistry::registerMessage(kLAMEBufferTooSmallError, CString("Buffer Too Small Error"));
    CErrorRegistry::registerMessage(kLAMEMallocError, CString("LAME malloc Error"));
    CErrorRegistry::registerMessage(kLAMEPsychoacousticsError, CString("LAME Psychoacoustics Error"));
}

const bool sIsRegistered = (CAudioCodecRegistry::registerAudioEncoder('LAME', CString("L.A.M.E. (Mono, Stereo)"),
                                                                      sCreateLAMEAudioCodec, sRegisterLAMEErrors,
                                                                      sInitLAMEAudioCodecEncodingSettings),
                            true);

}

struct CLAMEAudioCodecInternals {
    ~CLAMEAudioCodecInternals() { close(); }

    // Clearing the pointer makes a second close harmless, as when performFinishEncode has closed
    // the encoder and the destructor runs later. A null handle also tells performEncode and
    // performFinishEncode that there is no encoder.
    void close()
    {
        if (mHandle != nullptr)
            lame_close(mHandle);
        mHandle = nullptr;
    }

    SError setUp(const CAudioTrackMediaInfo& format);
    SError writeBuffer(CAudioCodec& codec, int byteCount)
    {
        CAudioData block(mBuffer.data(), (UInt32) byteCount, (UInt32) byteCount, 0, 0);
        return codec.write(block);
    }

    CLAMEAudioCodecEncodingSettings mSettings;
    lame_global_flags* mHandle = nullptr;
    std::vector<UInt8> mBuffer;
    CLAMEAudioCodec::FlushProc mFlushProc = nullptr;
};

// Expects mHandle to be null, since lame_init's result overwrites it. LAME's setters return 0 on
// success, and the || chains stop at the first one that fails. The setters must come before
// lame_init_params, which derives the encoder's internal configuration from them.
SError CLAMEAudioCodecInternals::setUp(const CAudioTrackMediaInfo& format)
{
    const CLAMEAudioCodecEncodingSettings& settings = mSettings;
    mHandle = lame_init();
    if (mHandle == nullptr)
        return kLAMECantStartError;

    int sampleRate = (int) format.getSampleRate(false);
    bool failed = (lame_set_in_samplerate(mHandle, sampleRate) != 0) ||
                  (lame_set_num_channels(mHandle, format.getChannelCount()) != 0) ||
                  (lame_set_quality(mHandle, settings.mQuality) != 0);
    // Auto leaves the choice of mode to LAME, and so does a stored value above 3, which does not
    // get as far as sGetMode.
    if (!failed && (settings.mStereoMode != CLAMEAudioCodecEncodingSettings::kStereoModeAuto) &&
        (settings.mStereoMode <= CLAMEAudioCodecEncodingSettings::kStereoModeJointStereo))
        failed = lame_set_mode(mHandle, sGetMode(settings.mStereoMode)) != 0;
    failed = failed || (lame_set_errorf(mHandle, sErrorFunc) != 0) ||
             (lame_set_debugf(mHandle, sIgnoreMessage) != 0) || (lame_set_msgf(mHandle, sIgnoreMessage) != 0) ||
             (lame_set_brate(mHandle, (int) settings.mBitRate) != 0) ||
             (lame_set_copyright(mHandle, settings.mCopyrighted) != 0) ||
             (lame_set_original(mHandle, settings.mOriginal) != 0) ||
             (lame_set_strict_ISO(mHandle, settings.mStrictISO) != 0);
    // A constant rate needs no more than lame_set_brate. The average method also names mBitRate as
    // the mean, so 128 asks for a mean of 128 kbit/s. A minimum or maximum of 0 means no limit and
    // is not passed on.
    if (!failed && (settings.mMethod != CLAMEAudioCodecEncodingSettings::kMethodConstant)) {
        bool isAverage = settings.mMethod == CLAMEAudioCodecEncodingSettings::kMethodAverage;
        failed = (lame_set_VBR(mHandle, isAverage ? vbr_abr : vbr_rh) != 0) ||
                 (lame_set_VBR_q(mHandle, settings.mQuality) != 0) ||
                 (isAverage && (lame_set_VBR_mean_bitrate_kbps(mHandle, (int) settings.mBitRate) != 0)) ||
                 ((settings.mMinimumBitRate != 0) &&
                  (lame_set_VBR_min_bitrate_kbps(mHandle, (int) settings.mMinimumBitRate) != 0)) ||
                 (settings.mMinimumBitRateStrictlyEnforced && (lame_set_VBR_hard_min(mHandle, 1) != 0)) ||
                 ((settings.mMaximumBitRate != 0) &&
                  (lame_set_VBR_max_bitrate_kbps(mHandle, (int) settings.mMaximumBitRate) != 0));
    }
    if (failed)
        return kLAMECantStartError;
    // Left to itself, LAME may choose a lower output rate that suits the bit rate. Naming the
    // input rate as the output rate prevents that.
    if (!settings.mAllowSampleRateAdjustment)
        lame_set_out_samplerate(mHandle, sampleRate);
    if (lame_init_params(mHandle) != 0)
        return kLAMECantStartError;

    lame_set_nogap_total(mHandle, 10);
    lame_set_nogap_currentindex(mHandle, 5);
    lame_print_config(mHandle);
    return kNoError;
}

CString CLAMEAudioCodec::getLibraryVersion()
{
    return CString(get_lame_version());
}

CLAMEAudioCodec::CLAMEAudioCodec() : mInternals(new CLAMEAudioCodecInternals)
{
    mInternals->mFlushProc = sFlushProcForTesting.load();
}

CLAMEAudioCodec::~CLAMEAudioCodec()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CLAMEAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track)
{
    UInt32 channelCount = track.getChannelCount();
    if ((channelCount != 1) && (channelCount != 2))
        return TPtrArray<CAudioTrackMediaInfo*>();

    CAudioTrackMediaInfo& info = sGetSharedInfo(channelCount);
    // The shared object still holds what the last request put there, so it is reset before it is
    // filled.
    info = CAudioTrackMediaInfo(nullptr);
    info.setCodecTypeID('NONE');
    info.setBitDepth(16);
    info.setChannels((UInt16) channelCount);
    info.setSampleRate(track.getSampleRate(false));
    return TPtrArray<CAudioTrackMediaInfo*>(&info);
}

void CLAMEAudioCodec::setEncodingSettings(const CData& settings)
{
    sGetLAMEAudioCodecEncodingSettings(mInternals->mSettings, settings);
}

SError CLAMEAudioCodec::performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                      CTimeInfo& trackDuration)
{
    CLAMEAudioCodecInternals& internals = *mInternals;
    const CAudioTrackMediaInfo& format = getAudioTrackMediaInfo();
    UInt32 channelCount = format.getChannelCount();
    if ((channelCount != 1) && (channelCount != 2))
        return kParameterError;
    // A failed set-up keeps its handle: the next block does not set up again.
    if (internals.mHandle == nullptr) {
        SError error = internals.setUp(format);
        if (error != kNoError)
            return error;
    }

    UInt32 frames = audioData.getPacketCount();
    // LAME's worst case for one call is 1.25 bytes per sample frame plus 7200: 1152 frames need
    // 1440 + 7200 = 8640 bytes. The buffer grows but does not shrink, so it also has the 7200
    // bytes that the flush needs.
    size_t needed = ((size_t) frames * 5 / 4) + 7200;
    if (internals.mBuffer.size() < needed)
        internals.mBuffer = std::vector<UInt8>(needed);
    auto* samples = static_cast<short*>(audioData.getBytes());
    int size = (int) internals.mBuffer.size();
    // LAME counts samples per channel, so the frame count is passed unchanged for stereo too. Mono
    // gives the same pointer as left and right. The result is the number of bytes produced, 0
    // while LAME is still gathering samples for a frame, or negative on failure.
    int result = (channelCount == 1)
                         ? lame_encode_buffer(internals.mHandle, samples, samples, (int) frames,
                                              internals.mBuffer.data(), size)
                         : lame_encode_buffer_interleaved(internals.mHandle, samples, (int) frames,
                                                          internals.mBuffer.data(), size);
    if (result < 0)
        return sGetLAMEError(result);

    return (result == 0) ? kNoError : internals.writeBuffer(*this, result);
}

SError CLAMEAudioCodec::performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration)
{
    CLAMEAudioCodecInternals& internals = *mInternals;
    if (internals.mHandle == nullptr)
        return kNoError;

    SError error = kNoError;
    // The buffer is still empty when no block got past set-up, and then there are no samples to
    // flush.
    if (!internals.mBuffer.empty()) {
        int size = (int) internals.mBuffer.size();
        int result = (internals.mFlushProc != nullptr)
                             ? internals.mFlushProc(internals.mHandle, internals.mBuffer.data(), size)
                             : lame_encode_flush(internals.mHandle, internals.mBuffer.data(), size);
        // A failed flush loses the last frames: the file must not pass as complete.
        if (result < 0)
            error = sGetLAMEError(result);
        else if (result > 0)
            error = internals.writeBuffer(*this, result);
    }
    // Every method gets its tag frame: LAME leaves the first frame empty for it, also at a constant rate.
    if (error == kNoError) {
        // Offset 0 is the start of the codec's stream, which the MP3 file maps to the first byte
        // after its ID3v2 tag. The tag frame describes the finished stream, so it has to follow
        // the flush, and it comes from the handle, so it has to precede close.
        error = seek(0, 0);
        UInt8 frame[kTagFrameSize];
        size_t size = (error == kNoError) ? lame_get_lametag_frame(internals.mHandle, frame, sizeof(frame)) : 0;
        // If the array is too small, LAME copies nothing and returns the size it needs, so a
        // larger value must not be written. 0 means there is no tag frame.
        if ((size > 0) && (size <= sizeof(frame))) {
            CAudioData block(frame, (UInt32) size, (UInt32) size, 0, 0);
            error = write(block);
        }
    }
    // The handle is closed after an error too. A second finish then returns kNoError at once, and
    // a further block would set up a new encoder.
    internals.close();
    return error;
}

UInt32 CLAMEAudioCodec::getBufferSizeForTesting() const
{
    return (UInt32) mInternals->mBuffer.size();
}

bool CLAMEAudioCodec::hasEncoderForTesting() const
{
    return mInternals->mHandle != nullptr;
}

void CLAMEAudioCodec::setFlushProcForTesting(FlushProc flushProc)
{
    sFlushProcForTesting.store(flushProc);
}
