// The base of every file-format reader and writer: a file that also carries its media description and one codec
// per audio track. The pipeline reads and writes audio only through the virtual operations here; a format
// supplies the file-level preparation and completion and the track-level data movement, the base creates the
// codecs and keeps the calling order.
//
// Reading: prepareForRead once, then any number of readAudioData. Writing: setMediaAsset (optional),
// prepareForWrite, any number of writeAudioData, completeWriting once. Each object is prepared once: a second
// preparation answers 'MFil' 5 and changes nothing. A track without a codec answers 'MFil' 6; operations a
// format does not supply answer 'MFil' 5 with a log line. Broken preconditions (writing a track other than 0, or
// to a file that is not writing; a video track out of range) take the fatal path and answer 'Core' 'Parm' where
// it returns. The first failing track stops a preparation or completion with its error unchanged, and the file
// then stays writing.

#pragma once

#include "CFileMediaInfo.h"
#include "CFileX.h"

class CAudioCodec;
class CAudioData;
class CAudioTrackMediaInfo;
class CMediaAsset;
class CMetadataValueProvider;
class CVideoTrackMediaInfo;
struct CMediaFileInternals;
struct SAudioCodecDecodeCallbacks;
struct SAudioCodecEncodeCallbacks;
struct SMPUReadRequest;

constexpr SError kMediaFileUnknownTypeError = makeError('MFil', 1);
constexpr SError kMediaFileCouldNotCreateError = makeError('MFil', 2);
constexpr SError kMediaFileExceedsMaximumSizeError = makeError('MFil', 3);
constexpr SError kMediaFileCouldNotReadAudioTrackError = makeError('MFil', 4);
constexpr SError kMediaFileIllegalActionError = makeError('MFil', 5);
constexpr SError kMediaFileUnknownAudioCodecError = makeError('MFil', 6);

class CMediaFile : public CFileX {
public:
    // Write options: metadata tags (ID3, INFO) and markup with analysis data; callers pass 0 or both.
    enum : UInt32 { kWriteOptionMetadata = 1, kWriteOptionMarkup = 2 };

    CMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    CMediaFile(const CMediaFile&) = delete;
    CMediaFile& operator=(const CMediaFile&) = delete;
    ~CMediaFile() override;

    // File level.
    virtual SError prepareForRead();
    virtual SError readAudioData(UInt32 track, CAudioData& audioData, const SMPUReadRequest& request);
    virtual SError readVideoData();
    virtual SError prepareForWrite();
    virtual SError writeAudioData(UInt32 track, const CAudioData& audioData);
    virtual SError writeVideoData();
    // The name index: which of the writer's output names (one per extension) the finished file must bear; 0 keeps
    // the name it has.
    virtual SError completeWriting(UInt32& nameIndex);

    // The codec's forms; the infos belong to the codec.
    virtual TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(UInt32 track);
    virtual void setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info);
    virtual TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(UInt32 track);
    virtual void setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info);
    // The file's own video track infos.
    virtual TPtrArray<CVideoTrackMediaInfo*> getDecodingVideoTrackMediaInfos(UInt32 track);
    virtual void setDecodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info);
    virtual TPtrArray<CVideoTrackMediaInfo*> getEncodingVideoTrackMediaInfos(UInt32 track);
    virtual void setEncodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info);

    // The asset is not owned; the metadata is copied; either may be null.
    void setMediaAsset(CMediaAsset* mediaAsset, const CMetadataValueProvider* metadata, UInt32 writeOptions);

    CFileMediaInfo& getFileMediaInfo();
    const CFileMediaInfo& getFileMediaInfo() const;
    bool isWriting() const;
    CMediaAsset* getMediaAsset() const;
    const CMetadataValueProvider* getMetadata() const;
    UInt32 getWriteOptions() const;
    // Null past the codecs made.
    CAudioCodec* getAudioCodec(UInt32 track) const;

    static void registerErrorMessages();

protected:
    // Track level, called by the base.
    virtual SError prepareForRead(UInt32 track, CAudioCodec& codec);
    virtual SError readAudioData(UInt32 track, CAudioCodec& codec, CAudioData& audioData,
                                 const SMPUReadRequest& request);
    // The base passes the track's codec settings to the encoder.
    virtual SError prepareForWrite(UInt32 track, CAudioCodec& codec);
    virtual SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData);
    virtual SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex);

    // Encodes a block of track 0 with its duration; with the markup option the block's samples then go to the
    // track's waveform overview, 8-bit ones as signed however the file stores them.
    SError encodeAndUpdateOverview(CAudioCodec& codec, const CAudioData& audioData);

    // Gives the codec its callbacks and the first encoding form it offers for the track, then prepares the track.
    SError prepareEncodingForWrite(UInt32 track, CAudioCodec& codec, const SAudioCodecEncodeCallbacks& callbacks);

    // Opens the file for reading; one that is writing is a broken precondition ('Core' 'Parm').
    SError openForRead();

    // Writes the block's bytes; their count joins the total once they are written.
    SError writeAndCount(const CAudioData& audioData, UInt64& total);
    // As prepareEncodingForWrite, with the write callback alone: writeAndCount into the total.
    SError prepareCountedEncodingForWrite(UInt32 track, CAudioCodec& codec, UInt64& total);
    // Gives the codec its callbacks and the first decoding form it offers for the track.
    SError prepareDecodingForRead(UInt32 track, CAudioCodec& codec, const SAudioCodecDecodeCallbacks& callbacks);
    // "<format> Media File - Creating (<encoder>, <bits> bits, <rate> Hz, <channels> channels)" for track 0.
    void logCreating(const char* formatName) const;

    // 'MFil' 5 with a log line naming the operation.
    static SError sIllegalAction(const char* method, UInt32 line, const char* what);

private:
    // Codecs for every audio track, then the track-level preparations in order.
    SError prepare(bool forWriting);

    CFileMediaInfo mFileMediaInfo;
    bool mIsWriting;
    CMediaAsset* mMediaAsset;
    CMetadataValueProvider* mMetadata;
    UInt32 mWriteOptions;
    CMediaFileInternals* mInternals;
};
