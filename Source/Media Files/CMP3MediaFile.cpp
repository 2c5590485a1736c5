/*
 * Reads and writes MP3 files as a stream of MPEG audio with optional ID3 tags around it.
 * Identification and reading look for the tags over the whole file, then narrow the byte window so
 * that an MP3 decoder sees the audio between them. When writing, the ID3v2 tag goes out ahead of
 * the first audio block, the codec writes through callbacks whose positions count from mStart, and
 * the ID3v1 tag is added after the base class has completed its part. The window and the write
 * positions live in mInternals.
 */
#include "CMP3MediaFile.h"

#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CLogServices.h"
#include "CMP3MediaFileSettings.h"
#include "CMPEGAudioStreamScanner.h"
#include "CMediaFileBytes.h"
#include "CMediaFileRegistry.h"
#include "ID3Tag.h"
#include "MediaFormatSettingsUI.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UInt32 kMP3CBRCodecID = 0x6D730055;

// The tags at the ends of the window's bytes.
struct STags {
    CData mID3v1;
    CData mID3v2;

    // The range must span the whole file here, since an ID3v1 tag sits at the end of the file and
    // an ID3v2 tag at its start.
    explicit STags(SMediaFileDataRange& range)
    {
        SAudioCodecDecodeCallbacks callbacks = range.getCallbacks();
        SMPEGAudioStreamCallbacks stream{callbacks.getSizeProc, callbacks.seekProc, callbacks.getPositionProc,
                                         callbacks.readProc, callbacks.mUserData};
        mID3v1 = CMPEGAudioStreamScanner::sReadID3v1TagData(stream);
        mID3v2 = CMPEGAudioStreamScanner::sReadID3v2TagData(stream);
    }

    // The window a decoder of the codec type reads: the audio between the tags.
    void fence(SMediaFileDataRange& range, UInt64 fileSize, UInt32 codecID) const
    {
        // Looking for the tags may have moved the position, so it returns to 0 for other codec
        // types too, whose window otherwise stays as it is.
        range.mPosition = 0;
        if ((codecID != '.mp3') && (codecID != kMP3CBRCodecID))
            return;
        // In a file of 1000000 bytes with a 2048-byte ID3v2 tag and a 128-byte ID3v1 tag, the
        // window starts at 2048 and holds 997824 bytes. The minimum keeps the unsigned subtraction
        // from wrapping: tags that add up to more than the file give an empty window.
        range.mStart = mID3v2.getSize();
        range.mSize = fileSize - std::min<UInt64>(fileSize, (UInt64) mID3v1.getSize() + mID3v2.getSize());
    }
};

// The ranges are given a pointer to this vector, so it has to outlive them.
const std::vector<UInt8> kNoCodecData;

}

struct CMP3MediaFileInternals {
    // Reading: the window of the decoder.
    SMediaFileDataRange mRange{nullptr, 0, 0, 0, UINT64_MAX, &kNoCodecData};
    // Writing: the file position of the first audio byte and the bytes written from there.
    bool mIsStarted = false;
    UInt64 mStart = 0;
    UInt64 mLength = 0;
};

CMP3MediaFile::CMP3MediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo) :
    CMediaFile(file, fileMediaInfo), mInternals(new CMP3MediaFileInternals)
{
    mInternals->mRange.mFile = this;
}

CMP3MediaFile::~CMP3MediaFile()
{
    delete mInternals;
}

// MARK: Identification

bool CMP3MediaFile::sIsMP3File(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    // Opening a copy leaves the caller's const file alone. The byte source points at the copy, so
    // it must not be used after this call returns.
    CFileX reader(file);
    if (reader.open(CFileX::kOpenModeRead) != kNoError)
        return false;

    return sIsMP3File(CByteSource(&reader), info, markup);
}

bool CMP3MediaFile::sIsMP3File(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup)
{
    UInt64 fileSize = source.getSize();
    // The range is declared before the decoder and therefore destroyed after it, so the callbacks
    // do not outlast the range they came from.
    SMediaFileDataRange range{source, 0, fileSize, 0, UINT64_MAX, &kNoCodecData};
    STags tags(range);
    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder(kMP3CBRCodecID));
    if (decoder == nullptr)
        return false;

    tags.fence(range, fileSize, kMP3CBRCodecID);
    decoder->setDecodeCallbacks(range.getCallbacks());
    UInt32 codecID = decoder->canIDStream();
    if (codecID == 0)
        return false;

    // The tracks in info are kept until the stream is recognized, so a file of another kind does
    // not disturb them. From here on, a failure leaves info without tracks.
    info.removeAllTrackMediaInfos();
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID(codecID);
    UInt32 flags = CAudioCodec::kInfoBitDepth | CAudioCodec::kInfoSampleRate | CAudioCodec::kInfoChannels |
                   CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate;
    if (decoder->setupForDecode(track, flags, nullptr) != kNoError) {
        info.removeAllTrackMediaInfos();
        return false;
    }

    // ID3v2 values replace those of ID3v1.
    if (!tags.mID3v1.isEmpty())
        sParseID3v1TagData(tags.mID3v1, info);
    if (!tags.mID3v2.isEmpty())
        sParseID3v2TagData(tags.mID3v2, info, 0);
    info.setFileTypeID('MP3 ');
    return true;
}

// MARK: Reading

SError CMP3MediaFile::prepareForRead()
{
    // The file has to be open before a track is prepared, because that step reads its size and its
    // tags.
    SError error = openForRead();
    if (error != kNoError)
        return error;

    return CMediaFile::prepareForRead();
}

SError CMP3MediaFile::prepareForRead(UInt32 track, CAudioCodec& codec)
{
    SMediaFileDataRange& range = mInternals->mRange;
    UInt64 fileSize = getSize();
    // An earlier preparation may have narrowed the window. Widening it to the whole file lets
    // STags find the tags again.
    range.mStart = 0;
    range.mSize = fileSize;
    CAudioTrackMediaInfo* trackInfo = getFileMediaInfo().getAudioTrackMediaInfoAtIndex(track);
    STags(range).fence(range, fileSize, trackInfo->getCodecTypeID());

    return prepareDecodingForRead(track, codec, range.getCallbacks());
}

// MARK: Writing

SError CMP3MediaFile::prepareForWrite()
{
    CAudioTrackMediaInfo& track = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    CLogServices::logMessage(CString("MP3 Media File - Creating (") +
                             CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
                             CString((UInt32) track.getBitDepth()) + CString(" bits, ") +
                             CString(track.getSampleRate(false), 0, 0) + CString(" Hz, ") +
                             CString((UInt32) track.getChannelCount()) + CString(" channels)"));
    SError error = open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;

    return CMediaFile::prepareForWrite();
}

SError CMP3MediaFile::prepareForWrite(UInt32 track, CAudioCodec& codec)
{
    // The lambdas capture nothing, so they convert to plain function pointers, and the file
    // reaches them through userData. Whence 0 counts from mStart, 1 from the current position, and
    // 2 backwards from the end of the audio: with mStart 2048, mLength 1000 and offset 100, it
    // gives 2048 + 1000 - 100 = 2948.
    auto seekProc = [](void* userData, SInt32 whence, SInt64 offset) -> SError {
        auto& file = *static_cast<CMP3MediaFile*>(userData);
        const CMP3MediaFileInternals& internals = *file.mInternals;
        SInt64 base = (whence == 0) ? (SInt64) internals.mStart
                      : (whence == 1) ? (SInt64) file.getPos()
                                      : (SInt64) (internals.mStart + internals.mLength);
        SInt64 target = (whence == 2) ? base - offset : base + offset;
        return (target < 0) ? kParameterError : file.setPos(CFileX::kPositionFromStart, (UInt64) target);
    };
    auto getPositionProc = [](void* userData) -> UInt64 {
        auto& file = *static_cast<CMP3MediaFile*>(userData);
        // Relative to mStart like whence 0 above, so a position read here can be passed back to
        // the seek callback.
        return file.getPos() - file.mInternals->mStart;
    };
    auto writeProc = [](void* userData, const CAudioData& audioData) -> SError {
        auto& file = *static_cast<CMP3MediaFile*>(userData);
        return file.writeAndCount(audioData, file.mInternals->mLength);
    };
    return prepareEncodingForWrite(track, codec, {seekProc, getPositionProc, nullptr, writeProc, nullptr, this});
}

SError CMP3MediaFile::writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData)
{
    CMP3MediaFileInternals& internals = *mInternals;
    CAudioTrackMediaInfo& trackInfo = *getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    // The tag has to be written before the first encode, which may already send audio to the file.
    // mIsStarted is set after the tag has been written, so an error on the way leaves it false.
    if (!internals.mIsStarted) {
        CMP3MediaFileSettings settings(getFileMediaInfo().getFileSettings());
        const CMetadataValueProvider& metadata = (getMetadata() != nullptr) ? *getMetadata() : getFileMediaInfo();
        if (settings.mWriteID3v2Tag) {
            CData tag = (settings.mID3v2VersionIndex == 0) ? sCreateID3v22TagData(metadata)
                                                           : sCreateID3v23TagData(metadata);
            SError error = writeData(tag);
            if (error != kNoError)
                return error;
        }
        internals.mIsStarted = true;
        // For LAME, offset 0 is the first audio byte, so the encoder's final seek puts its tag
        // frame over the first MP3 frame and not over the ID3v2 tag. After a tag of 2048 bytes
        // LAME gets mStart 2048 and mLength 0; another codec gets 0 and 2048, with the tag counted
        // in its stream.
        internals.mStart = (trackInfo.getCodecTypeID() == 'LAME') ? getPos() : 0;
        internals.mLength = getPos() - internals.mStart;
    }
    return codec.encode(audioData, trackInfo.getDuration());
}

SError CMP3MediaFile::completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex)
{
    return codec.finishEncode(getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getDuration());
}

SError CMP3MediaFile::completeWriting(UInt32& nameIndex)
{
    CMP3MediaFileSettings settings(getFileMediaInfo().getFileSettings());
    SError error = CMediaFile::completeWriting(nameIndex);
    if ((error == kNoError) && settings.mWriteID3v1Tag) {
        const CMetadataValueProvider& metadata = (getMetadata() != nullptr) ? *getMetadata() : getFileMediaInfo();
        // The LAME encoder ends by writing its tag frame near the start of the file, so the
        // position must go back to the end. Readers expect an ID3v1 tag in the last 128 bytes.
        error = setPos(CFileX::kPositionFromEnd, 0);
        if (error == kNoError)
            error = writeData(sCreateID3v1TagData(metadata));
    }
    // After an error the file is not closed here, and the caller gets the first error that
    // occurred.
    return (error != kNoError) ? error : close();
}

// MARK: Registration

namespace {

CMediaFile* sCreateMP3MediaFile(const CFileX& file, const CFileMediaInfo& info)
{
    if (info.getAudioTrackMediaInfoCount() == 0)
        return nullptr;
    return new CMP3MediaFile(file, info);
}

void sGetMP3Extensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
{
    extensions.add(new CString(CMP3MediaFileSettings(fileSettings).getExtension()));
}

void sRegisterMP3MediaFile()
{
    // The extension and the encoder below are attached to the entries that the register calls
    // return, so those calls have to come first.
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("MP3"), 2, CMP3MediaFile::sIsMP3File);
    CMediaFileRegistry::addIDExtension(idInfo, CString("mp3"));
    CMediaFileRegistry::registerReadMediaFile('MP3 ', CString("MP3"), sCreateMP3MediaFile);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
            'MP3 ', CString("MP3"), sGetMP3Extensions, sCreateMP3MediaFile,
            sMP3MediaFileSettingsProc);
    // The encoders of other makers have no codec here: LAME is the one, and the default.
    CMediaFileRegistry::addAudioCodecEncodingSettings(writeInfo, 'LAME', true);
}

// The registry receives sRegisterMP3MediaFile as a pointer, not its result, and the comma operator
// makes the constant true.
const bool sIsAnnounced = (CMediaFileRegistry::registerFileType('MP3 ', sRegisterMP3MediaFile, nullptr), true);

}
