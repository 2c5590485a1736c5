/*
 * Connects a codec to the encoded bytes of its track through callback records, and supplies
 * default behaviour that derived codecs override. The media file sets a record first; the stream
 * operations then forward to its procedures with its user data. For encoding, encode keeps a
 * running duration and passes it to the derived performEncode, and finishEncode passes the same
 * duration on at the end. openFileStream wraps read, write, seek and getPosition as a C stream, so
 * calls by a C library end in the same callbacks.
 */
#include "CAudioCodec.h"

#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "SMPUReadRequest.h"

#include <algorithm>
#include <cerrno>

struct CAudioCodecInternals {
    // Shared by both directions: the decoding and the encoding setter write this one field, so the
    // later call wins.
    CAudioTrackMediaInfo mAudioTrackMediaInfo{nullptr};
    TOptional<SAudioCodecDecodeCallbacks> mDecodeCallbacks;
    TOptional<SAudioCodecEncodeCallbacks> mEncodeCallbacks;
    // Seconds until the first encode makes it a sample count at the track's rate.
    CTimeInfo mEncodedDuration;
    TOptional<UInt32> mFramesToDrop;
};

namespace {

// The procedure of a record, which must be there.
template <typename Proc> Proc sCheckedProc(Proc proc)
{
    AssertNotNil(proc);

    return proc;
}

// What serves seek, getPosition and read: the decode record when one is set, else the encode record.
struct SStreamProcs {
    SAudioCodecDecodeCallbacks::SeekProc mSeekProc;
    SAudioCodecDecodeCallbacks::GetPositionProc mGetPositionProc;
    SAudioCodecDecodeCallbacks::ReadProc mReadProc;
    void* mUserData;
};

// Copies the procedures out of whichever record applies, so that seek, getPosition and read need
// no case of their own. A codec with both records set reads through the decode record, while write
// still goes to the encode record.
SStreamProcs sGetStreamProcs(const CAudioCodecInternals& internals)
{
    if (internals.mDecodeCallbacks.hasValue()) {
        const SAudioCodecDecodeCallbacks& callbacks = *internals.mDecodeCallbacks;
        return {callbacks.seekProc, callbacks.getPositionProc, callbacks.readProc, callbacks.mUserData};
    }

    const SAudioCodecEncodeCallbacks& callbacks = internals.mEncodeCallbacks.getValue();
    return {callbacks.seekProc, callbacks.getPositionProc, callbacks.readProc, callbacks.mUserData};
}

}

CAudioCodec::CAudioCodec() : mInternals(new CAudioCodecInternals)
{
}

CAudioCodec::~CAudioCodec()
{
    delete mInternals;
}

// MARK: Base behaviour

UInt32 CAudioCodec::canIDStream()
{
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track)
{
    return TPtrArray<CAudioTrackMediaInfo*>();
}

void CAudioCodec::setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info)
{
    mInternals->mAudioTrackMediaInfo = info;
}

SError CAudioCodec::setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata)
{
    return kUnimplementedError;
}

SError CAudioCodec::decode(CAudioData& audioData, const SMPUReadRequest& request)
{
    return kUnimplementedError;
}

void CAudioCodec::setEncodingSettings(const CData& settings)
{
}

UInt32 CAudioCodec::getEncodingParameter()
{
    return 0;
}

UInt32 CAudioCodec::getEncoderDelay()
{
    return 0;
}

CData CAudioCodec::getEncodingSettings()
{
    return CData();
}

// Succeeds and leaves both durations alone, which suits an encoder that holds back no frames
// between blocks.
SError CAudioCodec::performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration)
{
    return kNoError;
}

// MARK: Set-up

void CAudioCodec::setDecodeCallbacks(const SAudioCodecDecodeCallbacks& callbacks)
{
    // The user data is copied as a bare pointer, so what it points to must last as long as the
    // codec uses the stream.
    mInternals->mDecodeCallbacks.setValue(callbacks);
}

void CAudioCodec::setFramesToDrop(UInt32 frames)
{
    mInternals->mFramesToDrop.setValue(frames);
}

TOptional<UInt32> CAudioCodec::getFramesToDrop() const
{
    return mInternals->mFramesToDrop;
}

void CAudioCodec::setEncodeCallbacks(const SAudioCodecEncodeCallbacks& callbacks)
{
    mInternals->mEncodeCallbacks.setValue(callbacks);
}

void CAudioCodec::setEncodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info)
{
    mInternals->mAudioTrackMediaInfo = info;
}

const CAudioTrackMediaInfo& CAudioCodec::getAudioTrackMediaInfo() const
{
    return mInternals->mAudioTrackMediaInfo;
}

// MARK: Encoding

SError CAudioCodec::encode(const CAudioData& audioData, CTimeInfo& trackDuration)
{
    CTimeInfo& encodedDuration = mInternals->mEncodedDuration;
    encodedDuration.setSampleRate(mInternals->mAudioTrackMediaInfo.getSampleRate(false));
    // The block is counted before it is encoded, so performEncode sees a duration that includes
    // it, and the count stays even when encoding fails. After blocks of 4096 and 1024 frames at
    // one rate, the second call passes 5120.
    encodedDuration.addSampleCount(audioData.getFrameCount());

    return performEncode(audioData, encodedDuration, trackDuration);
}

SError CAudioCodec::finishEncode(CTimeInfo& trackDuration)
{
    return performFinishEncode(mInternals->mEncodedDuration, trackDuration);
}

// MARK: Stream operations

UInt64 CAudioCodec::getDataSize() const
{
    const SAudioCodecDecodeCallbacks& callbacks = mInternals->mDecodeCallbacks.getValue();

    return sCheckedProc(callbacks.getSizeProc)(callbacks.mUserData);
}

CData CAudioCodec::getMagicCookie() const
{
    const SAudioCodecDecodeCallbacks& callbacks = mInternals->mDecodeCallbacks.getValue();

    return sCheckedProc(callbacks.getMagicCookieProc)(callbacks.mUserData);
}

TPtrArray<SAudioPacketInfo*> CAudioCodec::getPacketTable() const
{
    const SAudioCodecDecodeCallbacks& callbacks = mInternals->mDecodeCallbacks.getValue();

    return sCheckedProc(callbacks.getPacketTableProc)(callbacks.mUserData);
}

SError CAudioCodec::seek(SInt32 whence, SInt64 offset)
{
    SStreamProcs procs = sGetStreamProcs(*mInternals);

    return sCheckedProc(procs.mSeekProc)(procs.mUserData, whence, offset);
}

UInt64 CAudioCodec::getPosition() const
{
    SStreamProcs procs = sGetStreamProcs(*mInternals);

    return sCheckedProc(procs.mGetPositionProc)(procs.mUserData);
}

SError CAudioCodec::read(CAudioData& audioData)
{
    SStreamProcs procs = sGetStreamProcs(*mInternals);

    return sCheckedProc(procs.mReadProc)(procs.mUserData, audioData);
}

SError CAudioCodec::write(const CAudioData& audioData)
{
    const SAudioCodecEncodeCallbacks& callbacks = mInternals->mEncodeCallbacks.getValue();

    return sCheckedProc(callbacks.writeProc)(callbacks.mUserData, audioData);
}

CString CAudioCodec::getMetadataString(UInt32 itemID) const
{
    const SAudioCodecEncodeCallbacks& callbacks = mInternals->mEncodeCallbacks.getValue();

    return sCheckedProc(callbacks.getMetadataStringProc)(callbacks.mUserData, itemID);
}

// MARK: C library stream

namespace {

// Lays an empty block with the buffer's capacity over the caller's memory and returns the bytes
// used. Any error gives 0, which the C library takes as end of file; this is how the -39 at the
// end of the data becomes a normal end.
ssize_t sStreamRead(void* cookie, char* buffer, size_t size)
{
    CAudioData audioData(buffer, (UInt32) std::min<size_t>(size, UINT32_MAX), 0, 0, 0);

    return (static_cast<CAudioCodec*>(cookie)->read(audioData) == kNoError) ? audioData.getUsedByteCount() : 0;
}

ssize_t sStreamWrite(void* cookie, const char* buffer, size_t size)
{
    UInt32 byteCount = (UInt32) std::min<size_t>(size, UINT32_MAX);
    // Capacity and used count are equal because the block arrives full. The cast only satisfies
    // the constructor; write takes the block as const.
    CAudioData audioData(const_cast<char*>(buffer), byteCount, byteCount, 0, 0);

    // For a cookie stream a write reports failure by 0, not by a negative number.
    return (static_cast<CAudioCodec*>(cookie)->write(audioData) == kNoError) ? byteCount : 0;
}

// The C library's end-relative offset counts forward (zero or negative); the callbacks' counts back from the end.
int sStreamSeek(void* cookie, off64_t* offset, int whence)
{
    auto* codec = static_cast<CAudioCodec*>(cookie);
    SError error = kNoError;
    // SEEK_SET and SEEK_CUR have the values 0 and 1 that the callbacks expect, so they pass
    // unchanged. From the end, an offset of -10 becomes seek(2, 10), and a positive one is
    // refused. On success the C library needs the new absolute position back in offset.
    if ((whence == SEEK_SET) || (whence == SEEK_CUR))
        error = codec->seek(whence, *offset);
    else if (whence == SEEK_END)
        error = (*offset <= 0) ? codec->seek(2, -*offset) : kParameterError;
    if (error != kNoError) {
        errno = EIO;
        return -1;
    }

    *offset = (off64_t) codec->getPosition();
    return 0;
}

// The cookie is the codec itself, which the stream does not own, so there is nothing to free.
int sStreamClose(void* cookie)
{
    return 0;
}

}

FILE* CAudioCodec::openFileStream()
{
    // The codec must outlive the stream, since it is the cookie. The C library buffers writes, so
    // the last bytes may reach write only when the stream is flushed or closed; close it before
    // the codec or its callback data goes away.
    return fopencookie(this, "r+", {sStreamRead, sStreamWrite, sStreamSeek, sStreamClose});
}
