/*
 * Lets a codec work directly on a file that is a single codec stream. The callbacks share one
 * internals struct, passed as their user data, and do their positioning and transfers on the
 * CFileX it points to. Identification builds a short-lived struct over its own reader, while a
 * media file object points the struct at itself. When writing, the file is opened first, then the
 * codec gets the callbacks, audio is encoded, the codec is finished and the bit rate derived, and
 * the file is closed last.
 */
#include "CCodecStreamMediaFile.h"

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFLACAudioCodec.h"
#include "CLogServices.h"
#include "CMediaFileBytes.h"
#include "CMetadataValueProvider.h"

#include <memory>

struct CCodecStreamMediaFileInternals {
    // The media file itself, or the local reader of sIdentify; not owned. It must stay the first
    // member, because both places that build the struct set it by position.
    CFileX* mFile;
    // The file's copy of the metadata to write, while writing.
    const CMetadataValueProvider* mMetadata = nullptr;
    // Zero until the codec is prepared for writing; until then sGetMetadataString answers with the
    // empty string.
    UInt32 mWriteOptions = 0;
    const char* mLogName = "";
    bool mIsOgg = false;
    // The frames handed to the encoder, for a codec that leaves the track duration alone.
    UInt64 mFramesEncoded = 0;
};

namespace {

CCodecStreamMediaFileInternals& sGet(void* userData)
{
    return *static_cast<CCodecStreamMediaFileInternals*>(userData);
}

UInt64 sGetLength(void* userData)
{
    return sGet(userData).mFile->getSize();
}

// The file's own positioning; the callbacks' end-relative offsets count back from the end.
SError sSeek(void* userData, SInt32 whence, SInt64 offset)
{
    CFileX& file = *sGet(userData).mFile;
    // An offset of -128 becomes 128, counted back from the end.
    if (whence == 2)
        return file.setPos(CFileX::kPositionFromEnd, (UInt64) -offset);

    return file.setPos((whence == 1) ? CFileX::kPositionFromCurrent : CFileX::kPositionFromStart, (UInt64) offset);
}

UInt64 sTell(void* userData)
{
    return sGet(userData).mFile->getPos();
}

// Up to the block's capacity: the decoders ask for whole buffers, and the tail of a file is shorter.
SError sRead(void* userData, CAudioData& audioData)
{
    CFileX& file = *sGet(userData).mFile;
    // A short read is measured by how far the position moved. With a capacity of 4096 and 1000
    // bytes left, count becomes 1000 and the error is cleared; the next read moves nothing and
    // keeps kEndOfDataError.
    UInt64 start = file.getPos();
    SError error = file.readData(audioData.getBytes(), audioData.getByteCapacity());
    UInt64 count = audioData.getByteCapacity();
    if (error == kEndOfDataError) {
        count = file.getPos() - start;
        error = (count != 0) ? kNoError : kEndOfDataError;
    }
    if (error == kNoError)
        audioData.setUsedByteCount((UInt32) count);

    return error;
}

SError sWrite(void* userData, const CAudioData& audioData)
{
    return sGet(userData).mFile->write(audioData.getBytes(), audioData.getUsedByteCount());
}

CString sGetMetadataString(void* userData, UInt32 itemID)
{
    const CCodecStreamMediaFileInternals& internals = sGet(userData);
    if (((internals.mWriteOptions & CMediaFile::kWriteOptionMetadata) == 0) || (internals.mMetadata == nullptr))
        return CString::mEmpty;

    return internals.mMetadata->getString(itemID);
}

SAudioCodecDecodeCallbacks sGetDecodeCallbacks(CCodecStreamMediaFileInternals& internals)
{
    // Just the address of the internals is handed over, so they must outlive the codec's use of
    // the callbacks.
    return {sGetLength, nullptr, nullptr, sSeek, sTell, sRead, &internals};
}

void sSwitchToOgg(CAudioCodec& codec, UInt32 codecID, bool isOgg)
{
    // The cast rests on the ID alone, so codecID must be the one this codec was created for.
    if (isOgg && (codecID == CFLACAudioCodec::kCodecID))
        static_cast<CFLACAudioCodec&>(codec).setOggFLAC(true);
}

// The order of codecIDs is the order of preference: the loop stops at the first decoder with a
// nonzero answer, and that same decoder then fills in the track. IDs without a decoder are passed
// over.
bool sIdentifyStream(const SAudioCodecDecodeCallbacks& callbacks, CFileMediaInfo& info,
                     std::initializer_list<UInt32> codecIDs, bool isOgg, UInt32 fileTypeID)
{
    std::unique_ptr<CAudioCodec> codec;
    UInt32 answer = 0;
    for (UInt32 codecID : codecIDs) {
        codec.reset(CAudioCodecRegistry::createDecoder(codecID));
        if (codec == nullptr)
            continue;
        // The callbacks and the Ogg switch have to be in place before canIDStream, which needs
        // both to look at the stream.
        codec->setDecodeCallbacks(callbacks);
        sSwitchToOgg(*codec, codecID, isOgg);
        answer = codec->canIDStream();
        if (answer != 0)
            break;
    }
    if (answer == 0)
        return false;

    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    // The type is the codec's answer, not the ID it was created with, as the two may differ.
    track.setCodecTypeID(answer);
    constexpr UInt32 kAllInfo = CAudioCodec::kInfoBitDepth | CAudioCodec::kInfoSampleRate |
                                CAudioCodec::kInfoChannels | CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate |
                                CAudioCodec::kInfoMetadata;
    if (codec->setupForDecode(track, kAllInfo, &info) != kNoError)
        return false;

    // Set last, so a stream whose setup fails leaves the file type as it was.
    info.setFileTypeID(fileTypeID);
    return true;
}

}

CCodecStreamMediaFile::CCodecStreamMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo,
                                             const char* logName, bool isOgg) :
    CMediaFile(file, fileMediaInfo), mInternals(new CCodecStreamMediaFileInternals{this})
{
    mInternals->mLogName = logName;
    mInternals->mIsOgg = isOgg;
}

CCodecStreamMediaFile::~CCodecStreamMediaFile()
{
    delete mInternals;
}

bool CCodecStreamMediaFile::sIdentify(const CFileX& file, CFileMediaInfo& info,
                                      std::initializer_list<UInt32> codecIDs, bool isOgg, UInt32 fileTypeID)
{
    // A copy is opened, so the caller's const file object is left alone.
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;
    CCodecStreamMediaFileInternals internals{&reader};

    return sIdentifyStream(sGetDecodeCallbacks(internals), info, codecIDs, isOgg, fileTypeID);
}

bool CCodecStreamMediaFile::sIdentify(const CByteSource& source, CFileMediaInfo& info,
                                      std::initializer_list<UInt32> codecIDs, bool isOgg, UInt32 fileTypeID)
{
    // The range keeps the address of this vector, so it has to live until identification returns.
    const std::vector<UInt8> noCodecData;
    SMediaFileDataRange range{source, 0, source.getSize(), 0, UINT64_MAX, &noCodecData};

    return sIdentifyStream(range.getCallbacks(), info, codecIDs, isOgg, fileTypeID);
}

UInt32 CCodecStreamMediaFile::sGetBitRate(UInt64 fileSize, Float32 sampleRate, UInt64 sampleCount)
{
    // The product is formed in Float64, so a large size cannot overflow. 1,000,000 bytes holding
    // 441,000 samples at 44,100 Hz give 800,000 bits per second. sampleCount must not be zero;
    // completeWriting checks that.
    return (UInt32) (8.0 * (Float64) fileSize * sampleRate / (Float64) sampleCount);
}

// MARK: Reading

SError CCodecStreamMediaFile::prepareForRead()
{
    SError error = open(CFileX::kOpenModeRead);

    return (error != kNoError) ? error : CMediaFile::prepareForRead();
}

SError CCodecStreamMediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    codec.setDecodeCallbacks(sGetDecodeCallbacks(*mInternals));
    sSwitchToOgg(codec, getFileMediaInfo().getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID(),
                 mInternals->mIsOgg);

    return kNoError;
}

// MARK: Writing

SError CCodecStreamMediaFile::prepareForWrite()
{
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    CLogServices::logMessage(CString(mInternals->mLogName) + CString(" - Creating (") +
                             CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
                             CString((UInt32) track.getBitDepth()) + CString(" bits, ") +
                             CString(track.getSampleRate(false), 10, 0) + CString(" Hz, ") +
                             CString((UInt32) track.getChannelCount()) + CString(" channels)"));
    SError error = open(CFileX::kOpenModeTemporaryReadWrite);
    if (error != kNoError)
        return error;

    // Starts from zero samples, which also lets completeWriting recognise a duration the encoder
    // did not touch.
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 0, track.getSampleRate(false));
    return CMediaFile::prepareForWrite();
}

SError CCodecStreamMediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    // Both are stored before the encoder is prepared, because sGetMetadataString reads them
    // whenever the encoder asks for a comment.
    mInternals->mMetadata = getMetadata();
    mInternals->mWriteOptions = getWriteOptions();
    sSwitchToOgg(codec, getFileMediaInfo().getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID(), mInternals->mIsOgg);
    return prepareEncodingForWrite(track, codec, {sSeek, sTell, sRead, sWrite, sGetMetadataString, mInternals});
}

SError CCodecStreamMediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    mInternals->mFramesEncoded += audioData.getFrameCount();

    return codec.encode(audioData, getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

SError CCodecStreamMediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    CAudioTrackMediaInfo& trackInfo = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    CTimeInfo& duration = trackInfo.getDuration();
    // Comes before the size is taken, since finishing may still write to the file and settles the
    // duration.
    SError error = codec.finishEncode(duration);
    if (error != kNoError)
        return error;

    Float32 sampleRate = trackInfo.getSampleRate(false);
    // The Vorbis encoder leaves the duration to its file: it is then the frames given.
    if (duration.getSampleCount() == 0)
        duration = CTimeInfo(CTimeInfo::kFormatSamples, mInternals->mFramesEncoded, sampleRate);
    // Positioning at the end writes out what the stream still buffers, so the size is the file's.
    error = setPos(CFileX::kPositionFromEnd, 0);
    if (error != kNoError)
        return error;
    UInt64 sampleCount = duration.getSampleCount();
    // The position is now the file size. Without samples the bit rate is left alone, which avoids
    // a division by zero.
    if (sampleCount != 0)
        trackInfo.setBitRate(sGetBitRate(getPos(), sampleRate, sampleCount));

    return kNoError;
}

SError CCodecStreamMediaFile::completeWriting(UInt32& nameIndex)
{
    SError error = CMediaFile::completeWriting(nameIndex);

    // Closed only after the base class succeeded; on its failure the file stays open.
    return (error != kNoError) ? error : close();
}
