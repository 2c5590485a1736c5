/*
 * Runs the part of reading and writing that media file formats have in common: it creates one
 * codec per audio track and hands each public call on to a track-level method of the same name
 * that also receives the codec. Preparation comes first and only once per object; before it there
 * are no codecs, so audio calls find nothing to work with. Several track-level methods here only
 * report an illegal action, leaving the real work to a format's own version. The helpers towards
 * the end connect a codec to the file through callbacks and choose its format.
 */
#include "CMediaFile.h"

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CMetadataValueProvider.h"
#include "CVideoTrackMediaInfo.h"
#include "SMPUReadRequest.h"

#include <memory>
#include <vector>

struct CMediaFileInternals {
    // One per audio track, index = track index.
    std::vector<std::unique_ptr<CAudioCodec>> mAudioCodecs;
    // Set by the first preparation and never cleared, not even by a failed one.
    bool mIsPrepared = false;
    // Points to a total owned by the caller of prepareCountedEncodingForWrite. There is one per
    // file, so a later call redirects the counting for all writing that goes through it.
    UInt64* mCountedTotal = nullptr;
};

namespace {

// The constructor of this static object registers the messages during static initialisation,
// before anything here is called by name.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CMediaFile::registerErrorMessages(); }
} sErrorMessagesRegistration;

}

CMediaFile::CMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CFileX(file), mFileMediaInfo(nullptr), mIsWriting(false), mMediaAsset(nullptr), mMetadata(nullptr),
    mWriteOptions(0), mInternals(new CMediaFileInternals)
{
    mFileMediaInfo = fileMediaInfo;
}

// The metadata is this object's own copy and the codecs go with the internals; the media asset is
// only borrowed and is not deleted.
CMediaFile::~CMediaFile()
{
    delete mMetadata;
    delete mInternals;
}

// MARK: File level

SError CMediaFile::prepareForRead()
{
    return prepare(false);
}

// Answers kParameterError for a track without a codec, which includes any call before preparation.
SError CMediaFile::readAudioData(UInt32 track, CAudioData& audioData, const SMPUReadRequest& request)
{
    CAudioCodec* codec = getAudioCodec(track);
    if (codec == nullptr)
        return kParameterError;

    // The request is constant, so the sample rate is set on a copy. Only a seek gets the track's
    // rate for its time; other modes pass through unchanged.
    SMPUReadRequest trackRequest = request;
    if (trackRequest.mMode == SMPUReadRequest::kModeSeek)
        trackRequest.mTime.setSampleRate(mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getSampleRate(false));

    return readAudioData(track, *codec, audioData, trackRequest);
}

SError CMediaFile::readVideoData()
{
    return sIllegalAction(__func__, __LINE__, "reading data from generic media file");
}

SError CMediaFile::prepareForWrite()
{
    return prepare(true);
}

// Only track 0 can be written, and only between a preparation for writing and its completion. The
// condition is tested again after the assertion so that the call still answers with an error if
// execution goes on.
SError CMediaFile::writeAudioData(UInt32 track, const CAudioData& audioData)
{
    AssertFailUnless((track == 0) && mIsWriting && !mInternals->mAudioCodecs.empty());
    if ((track != 0) || !mIsWriting || mInternals->mAudioCodecs.empty())
        return kParameterError;

    return writeAudioData(0, *mInternals->mAudioCodecs[0], audioData);
}

SError CMediaFile::writeVideoData()
{
    return sIllegalAction(__func__, __LINE__, "writing data to track in generic media file");
}

// Completes the tracks in order, passing the same name index through each. The first error stops
// the loop and leaves the file in its writing state, since that ends only after the last track
// succeeds.
SError CMediaFile::completeWriting(UInt32& nameIndex)
{
    AssertFailUnless(mIsWriting);
    if (!mIsWriting)
        return kParameterError;

    for (UInt32 track = 0; track < mInternals->mAudioCodecs.size(); track++) {
        SError error = completeWriting(track, *mInternals->mAudioCodecs[track], nameIndex);
        if (error != kNoError)
            return error;
    }
    mIsWriting = false;

    return kNoError;
}

// MARK: Formats

// A file read since it was identified can hold fewer tracks or codecs than its description: the reader answers
// without formats or data, and its item fails.

TPtrArray<CAudioTrackMediaInfo*> CMediaFile::getDecodingAudioTrackMediaInfos(UInt32 track)
{
    CAudioCodec* codec = getAudioCodec(track);
    if (codec == nullptr)
        return TPtrArray<CAudioTrackMediaInfo*>();

    return codec->getDecodingAudioTrackMediaInfos(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track));
}

void CMediaFile::setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info)
{
    CAudioCodec* codec = getAudioCodec(track);
    if (codec != nullptr)
        codec->setDecodingAudioTrackMediaInfo(info);
}

// Unlike its decoding counterpart, this one asserts that the codec exists: when writing, tracks
// and codecs both come from the same description.
TPtrArray<CAudioTrackMediaInfo*> CMediaFile::getEncodingAudioTrackMediaInfos(UInt32 track)
{
    CAudioCodec* codec = getAudioCodec(track);
    AssertNotNil(codec);
    if (codec == nullptr)
        return TPtrArray<CAudioTrackMediaInfo*>();

    return codec->getEncodingAudioTrackMediaInfos(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track));
}

void CMediaFile::setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info)
{
    CAudioCodec* codec = getAudioCodec(track);
    AssertNotNil(codec);
    if (codec != nullptr)
        codec->setEncodingAudioTrackMediaInfo(info);
}

// Video has no codec here, so the only format offered is the track's own entry in the file's
// description.
TPtrArray<CVideoTrackMediaInfo*> CMediaFile::getDecodingVideoTrackMediaInfos(UInt32 track)
{
    bool isInRange = track < mFileMediaInfo.getVideoTrackMediaInfoCount();
    AssertFailUnless(isInRange);
    if (!isInRange)
        return TPtrArray<CVideoTrackMediaInfo*>();

    return TPtrArray<CVideoTrackMediaInfo*>(mFileMediaInfo.getVideoTrackMediaInfoAtIndex(track));
}

void CMediaFile::setDecodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info)
{
    bool isInRange = track < mFileMediaInfo.getVideoTrackMediaInfoCount();
    AssertFailUnless(isInRange);
    // Overwrites the entry in the file's description itself, so later queries return the new
    // format.
    if (isInRange)
        *mFileMediaInfo.getVideoTrackMediaInfoAtIndex(track) = info;
}

// Encoding and decoding share one description per video track, here and in the setter below.
TPtrArray<CVideoTrackMediaInfo*> CMediaFile::getEncodingVideoTrackMediaInfos(UInt32 track)
{
    return getDecodingVideoTrackMediaInfos(track);
}

void CMediaFile::setEncodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info)
{
    setDecodingVideoTrackMediaInfo(track, info);
}

// MARK: Writing set-up and properties

void CMediaFile::setMediaAsset(CMediaAsset* mediaAsset, const CMetadataValueProvider* metadata, UInt32 writeOptions)
{
    // The earlier copy is released before the new one replaces it; null metadata leaves the file
    // without any.
    delete mMetadata;
    mMediaAsset = mediaAsset;
    mMetadata = (metadata != nullptr) ? metadata->copy() : nullptr;
    mWriteOptions = writeOptions;
}

CFileMediaInfo& CMediaFile::getFileMediaInfo()
{
    return mFileMediaInfo;
}

const CFileMediaInfo& CMediaFile::getFileMediaInfo() const
{
    return mFileMediaInfo;
}

bool CMediaFile::isWriting() const
{
    return mIsWriting;
}

CMediaAsset* CMediaFile::getMediaAsset() const
{
    return mMediaAsset;
}

const CMetadataValueProvider* CMediaFile::getMetadata() const
{
    return mMetadata;
}

UInt32 CMediaFile::getWriteOptions() const
{
    return mWriteOptions;
}

// Null for an index past the codecs created so far, and so for any track before preparation. The
// file keeps ownership of the codec.
CAudioCodec* CMediaFile::getAudioCodec(UInt32 track) const
{
    return (track < mInternals->mAudioCodecs.size()) ? mInternals->mAudioCodecs[track].get() : nullptr;
}

void CMediaFile::registerErrorMessages()
{
    CErrorRegistry::registerMessage(kMediaFileUnknownTypeError, CString("Unknown Media File Type Error"));
    CErrorRegistry::registerMessage(kMediaFileCouldNotCreateError, CString("Could Not Create Media File Error"));
    CErrorRegistry::registerMessage(kMediaFileExceedsMaximumSizeError,
                                    CString("Media File Exceeds Maximum Size Error"));
    CErrorRegistry::registerMessage(kMediaFileCouldNotReadAudioTrackError,
                                    CString("Media File Could Not Read Audio Track Error"));
    CErrorRegistry::registerMessage(kMediaFileIllegalActionError, CString("Media File Illegal Action Error"));
    CErrorRegistry::registerMessage(kMediaFileUnknownAudioCodecError, CString("Media File Unknown Audio Codec"));
}

// MARK: Track level

SError CMediaFile::prepare(bool forWriting)
{
    if (mInternals->mIsPrepared)
        return sIllegalAction(forWriting ? "prepareForWrite" : "prepareForRead", __LINE__,
                              "preparing a media file a second time");
    // Set before the work starts, so an attempt that fails part way cannot be repeated on this
    // object and never adds a second set of codecs.
    mInternals->mIsPrepared = true;
    mIsWriting = forWriting;

    UInt32 trackCount = mFileMediaInfo.getAudioTrackMediaInfoCount();
    // Codecs are created in a pass of their own, so an unknown codec on any track stops the call
    // before a single track has been prepared. Adding them in track order makes the vector's index
    // the track index.
    for (UInt32 track = 0; track < trackCount; track++) {
        UInt32 codecID = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID();
        CAudioCodec* codec = forWriting ? CAudioCodecRegistry::createEncoder(codecID) :
                                          CAudioCodecRegistry::createDecoder(codecID);
        if (codec == nullptr)
            return kMediaFileUnknownAudioCodecError;
        mInternals->mAudioCodecs.emplace_back(codec);
    }
    for (UInt32 track = 0; track < trackCount; track++) {
        CAudioCodec& codec = *mInternals->mAudioCodecs[track];
        SError error = forWriting ? prepareForWrite(track, codec) : prepareForRead(track, codec);
        if (error != kNoError)
            return error;
    }

    return kNoError;
}

// A format that can be read needs its own version; this one makes preparation fail for a file with
// any audio track.
SError CMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    return sIllegalAction(__func__, __LINE__, "preparing for read from track in generic media file");
}

// Decoding alone is enough here, because the codec fetches its input through the callbacks it was
// given during preparation.
SError CMediaFile::readAudioData(UInt32 track, CAudioCodec& codec, CAudioData& audioData,
                                 const SMPUReadRequest& request)
{
    return codec.decode(audioData, request);
}

// Passes the stored codec settings on; empty settings leave the encoder as it is.
SError CMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    CData settings = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecSettings();
    if (!settings.isEmpty())
        codec.setEncodingSettings(settings);

    return kNoError;
}

SError CMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    return sIllegalAction(__func__, __LINE__, "writing audio data to track in generic media file");
}

SError CMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    return sIllegalAction(__func__, __LINE__, "complete writing to track in generic media file");
}

// Encodes first and touches the waveform overview only if that succeeded and the markup option is
// set. It works on track 0, the only one that can be written.
SError CMediaFile::encodeAndUpdateOverview(CAudioCodec& codec, const CAudioData& audioData)
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    SError error = codec.encode(audioData, track.getDuration());
    if ((error != kNoError) || ((mWriteOptions & kWriteOptionMarkup) == 0))
        return error;
    // Blocks of 8 bits need their sign bit flipped for the overview; other depths are passed on
    // directly.
    if (track.getBitDepth() != 8) {
        track.updateWaveformOverview(audioData);
        return kNoError;
    }
    // The caller's block stays as it was written.
    CData bytes(audioData.getBytes(), audioData.getUsedByteCount());
    CAudioData signedBlock(bytes, audioData.getPacketCount(), audioData.getFrameCount());
    signedBlock.flipSignBit8();
    track.updateWaveformOverview(signedBlock);

    return kNoError;
}

// The callbacks are set before the codec is asked for its formats. The first format offered is the
// one chosen, and an empty list leaves the codec's format untouched.
SError CMediaFile::prepareEncodingForWrite(UInt32 track, CAudioCodec& codec,
                                           const SAudioCodecEncodeCallbacks& callbacks)
{
    codec.setEncodeCallbacks(callbacks);
    TPtrArray<CAudioTrackMediaInfo*> forms =
            codec.getEncodingAudioTrackMediaInfos(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track));
    if (!forms.isEmpty())
        codec.setEncodingAudioTrackMediaInfo(*forms.getItemAt(0));

    // The class name forces this class's version. If a format overrides the method and calls this
    // helper from it, an unqualified call would come back to the override without end.
    return CMediaFile::prepareForWrite(track, codec);
}

// The total grows only after a successful write, so it never includes a failed block.
SError CMediaFile::writeAndCount(const CAudioData& audioData, UInt64& total)
{
    SError error = write(audioData.getBytes(), audioData.getUsedByteCount());
    if (error == kNoError)
        total += audioData.getUsedByteCount();

    return error;
}

SError CMediaFile::openForRead()
{
    AssertFailIf(isWriting());

    // A file being written is not opened for reading; it answers kParameterError.
    return isWriting() ? kParameterError : open(CFileX::kOpenModeRead);
}

// Keeps the address of the total, which must stay valid for as long as the codec may write, not
// just during this call.
SError CMediaFile::prepareCountedEncodingForWrite(UInt32 track, CAudioCodec& codec, UInt64& total)
{
    mInternals->mCountedTotal = &total;
    // The lambda captures nothing so that it can serve as a plain function pointer; it reaches the
    // file through the user data, which is this object.
    auto writeProc = [](void* userData, const CAudioData& audioData) -> SError {
        auto& file = *static_cast<CMediaFile*>(userData);
        return file.writeAndCount(audioData, *file.mInternals->mCountedTotal);
    };
    return prepareEncodingForWrite(track, codec, {nullptr, nullptr, nullptr, writeProc, nullptr, this});
}

// The decoding counterpart of prepareEncodingForWrite: callbacks first, then the first format
// offered. It passes on no settings and always answers kNoError.
SError CMediaFile::prepareDecodingForRead(UInt32 track, CAudioCodec& codec, const SAudioCodecDecodeCallbacks& callbacks)
{
    codec.setDecodeCallbacks(callbacks);
    TPtrArray<CAudioTrackMediaInfo*> forms =
            codec.getDecodingAudioTrackMediaInfos(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track));
    if (!forms.isEmpty())
        codec.setDecodingAudioTrackMediaInfo(*forms.getItemAt(0));

    return kNoError;
}

// Describes track 0 alone, so the file must have at least one audio track.
void CMediaFile::logCreating(const char* formatName) const
{
    const CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    CLogServices::logMessage(CString(formatName) + CString(" Media File - Creating (") +
                             CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
                             CString((UInt32) track.getBitDepth()) + CString(" bits, ") +
                             CString(track.getSampleRate(false), 10, 0) + CString(" Hz, ") +
                             CString((UInt32) track.getChannelCount()) + CString(" channels)"));
}

// Logs the error and returns the same code, which lets a caller report and fail in one statement.
SError CMediaFile::sIllegalAction(const char* method, UInt32 line, const char* what)
{
    logErrorCode(kMediaFileIllegalActionError, CString(what), "CMediaFile", method, line);

    return kMediaFileIllegalActionError;
}
