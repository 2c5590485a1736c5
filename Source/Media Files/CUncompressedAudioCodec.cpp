/*
 * Carries PCM bytes between a stream and audio blocks without converting them, and registers
 * itself as a codec during static initialisation. The format queries hand out per-thread form
 * objects filled from the track. Decoding keeps a byte position that must match the underlying
 * stream: a seek request moves both, a successful read advances both, and a block's time comes
 * from the position before it advances. Encoding passes blocks straight to the inherited write,
 * after counting their frames and packets.
 */
#include "CUncompressedAudioCodec.h"

#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "SMPUReadRequest.h"

struct CUncompressedAudioCodecInternals {
    // Byte offset within the data of the next read.
    UInt64 mDecodePosition = 0;
    UInt32 mPacketsWritten = 0;
};

namespace {

bool sIsFloatingPoint(UInt32 codecTypeID)
{
    return (codecTypeID == 'fPCM') || (codecTypeID == 'fl32');
}

// The bytes of one sample frame, or 0 when the format has no whole-byte frame.
UInt32 sGetFrameSize(const CAudioTrackMediaInfo& info)
{
    UInt32 bits = info.getBitDepth();
    UInt32 channelCount = info.getChannelCount();
    UInt32 maximumBits = sIsFloatingPoint(info.getCodecTypeID()) ? 64 : 32;
    if ((bits < 8) || (bits > maximumBits) || ((bits % 8) != 0) || (channelCount == 0) || (channelCount > 255))
        return 0;

    // 24-bit stereo gives 3 * 2 = 6 bytes. The checks above cap the result at 8 * 255 = 2040, so
    // the product can't overflow, and callers may divide by an answer that isn't 0.
    return (bits / 8) * channelCount;
}

// The answers of the form queries, shared by every codec of the class on one thread: pipelines are built on several
// threads at once.
CAudioTrackMediaInfo& sGetDecodingInfo()
{
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    return sInfo;
}

// Separate from the decoding form, so asking for an encoding form leaves a decoding form obtained
// earlier on the same thread intact.
CAudioTrackMediaInfo& sGetEncodingInfo()
{
    static thread_local CAudioTrackMediaInfo sInfo(nullptr);
    return sInfo;
}

// The returned array points at the caller's per-thread form, so the next query of the same kind on
// that thread overwrites what an earlier answer showed.
TPtrArray<CAudioTrackMediaInfo*> sMakeForm(CAudioTrackMediaInfo& form, UInt32 codecTypeID,
                                           const CAudioTrackMediaInfo& track)
{
    form.setCodecTypeID(codecTypeID);
    form.setBitDepth(track.getBitDepth());
    form.setSampleRate(track.getSampleRate(false));
    form.setChannels(track.getChannels());
    form.setBigEndian(track.isBigEndian());
    form.setOffsetBinary(track.isOffsetBinary());

    return TPtrArray<CAudioTrackMediaInfo*>(&form);
}

CAudioCodec* sCreateCodec(UInt32 codecID)
{
    return new CUncompressedAudioCodec;
}

bool sRegister()
{
    CAudioCodecRegistry::registerAudioCodec('NONE', CString("None"), sCreateCodec, nullptr,
                                            sInitializePCMEncodingSettings);
    CAudioCodecRegistry::registerAudioCodec('fl32', CString("32-bit Floating Point"), sCreateCodec, nullptr,
                                            sInitializePCMEncodingSettings);
    CAudioCodecRegistry::registerAudioDecoder('fPCM', CString("None"), sCreateCodec, nullptr);

    return true;
}

// Initialising this constant performs the registration, so the registry has to accept entries
// during static initialisation.
const bool sIsRegistered = sRegister();

}

CUncompressedAudioCodec::CUncompressedAudioCodec() : mInternals(new CUncompressedAudioCodecInternals)
{
}

CUncompressedAudioCodec::~CUncompressedAudioCodec()
{
    delete mInternals;
}

// MARK: Decoding

TPtrArray<CAudioTrackMediaInfo*> CUncompressedAudioCodec::getDecodingAudioTrackMediaInfos(
        const CAudioTrackMediaInfo& track)
{
    return sMakeForm(sGetDecodingInfo(), (track.getCodecTypeID() == 'NONE') ? 'NONE' : 'fPCM', track);
}

SError CUncompressedAudioCodec::setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags,
                                               CMetadataValueStorage* metadata)
{
    UInt32 frameSize = sGetFrameSize(track);
    if (frameSize == 0)
        return kParameterError;

    Float32 sampleRate = track.getSampleRate(false);
    // A trailing partial frame doesn't count: 1003 bytes at 4 bytes per frame last 250 samples.
    if ((infoFlags & kInfoDuration) != 0)
        track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, getDataSize() / frameSize, sampleRate);
    // 16-bit stereo at 44100 Hz gives 44100 * 32 = 1411200 bits per second.
    if ((infoFlags & kInfoBitRate) != 0)
        track.setBitRate((UInt32) ((Float64) sampleRate * (frameSize * 8)));

    return kNoError;
}

SError CUncompressedAudioCodec::decode(CAudioData& audioData, const SMPUReadRequest& request)
{
    const CAudioTrackMediaInfo& format = getAudioTrackMediaInfo();
    UInt32 frameSize = sGetFrameSize(format);
    if (frameSize == 0)
        return kParameterError;

    UInt64& position = mInternals->mDecodePosition;
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        UInt64 offset = request.mTime.getSampleCount() * frameSize;
        // Seeking to where the stream already stands is skipped. The position changes only after
        // the seek succeeds, so a failed seek leaves the old value.
        if (offset != position) {
            SError error = seek(0, (SInt64) offset);
            if (error != kNoError)
                return error;
            position = offset;
        }
    }

    // With 6-byte frames a 4096-byte block shrinks to 4092, so a full read ends on a frame
    // boundary.
    UInt32 capacity = audioData.getByteCapacity() / frameSize * frameSize;
    if (capacity != audioData.getByteCapacity())
        audioData.setByteCapacity(capacity, true);
    audioData.clear();

    SError error = read(audioData);
    if (error != kNoError) {
        audioData.clear();
        return error;
    }

    UInt32 deliveredBytes = audioData.getUsedByteCount();
    UInt32 frameCount = deliveredBytes / frameSize;
    audioData.setUsedByteCount(frameCount * frameSize);
    audioData.setPacketCount(frameCount);
    audioData.setFrameCount(frameCount);

    CTimeInfo& time = audioData.getTimeInfo();
    time.setSampleRate(format.getSampleRate(false));
    // Taken before the position advances, so it names this block's first frame: byte 4000 at 4
    // bytes per frame is sample 1000.
    time.setSampleCount(position / frameSize);

    // The stream moved by what the read delivered, so a short read mid-stream keeps the next block's time true.
    position += deliveredBytes;

    return kNoError;
}

// MARK: Encoding

TPtrArray<CAudioTrackMediaInfo*> CUncompressedAudioCodec::getEncodingAudioTrackMediaInfos(
        const CAudioTrackMediaInfo& track)
{
    return sMakeForm(sGetEncodingInfo(), track.getCodecTypeID(), track);
}

UInt32 CUncompressedAudioCodec::getEncodingParameter()
{
    return mInternals->mPacketsWritten;
}

SError CUncompressedAudioCodec::performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration,
                                              CTimeInfo& trackDuration)
{
    trackDuration.addSampleCount(audioData.getFrameCount());
    mInternals->mPacketsWritten += audioData.getPacketCount();

    return write(audioData);
}
