// The media info of something that plays as one sound stored in any number of files: one file for an ordinary
// asset, one mono file per channel for a split asset, none for a CD track not ripped yet. It owns its file
// records and the sound's markup, answers metadata from its own values and else from its first file, and
// offers the audio and video of its first file with fixed answers when there is no such track.
//
// Track indexes: -1 is the first file's only audio (or video) track, none when it has several; from 0 up, that
// track of the first file. A record of two or more files counts as one track whose channels are its files.
//
// Dictionary form: the media info's plus "mediaFileMetadata", "fileInfos" (only with files) and
// "audioChannelMap" (only when not 0). Older documents kept the markup inside the first file's form, which is
// still read. Files read back keep no file settings.

#pragma once

#include "CMediaInfo.h"

class CAudioWaveformOverview;
class CFileMediaInfo;
class CMediaFileMetadata;
struct CMultiFileMediaInfoInternals;

class CMultiFileMediaInfo : public CMediaInfo {
public:
    CMultiFileMediaInfo();
    // The load flags go to every file.
    CMultiFileMediaInfo(const CDictionaryX& dictionary, UInt32 loadFlags);
    ~CMultiFileMediaInfo() override;

    bool hasValue(UInt32 itemID) const override;
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    // The fork sizes 'FIda' and 'FIrs' are the sums over all files.
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    CMultiFileMediaInfo* copy() const override;
    // From the record's own values and from every file.
    void removeValue(UInt32 itemID) override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    // The sum over the files.
    UInt32 getBitRate() const override;
    // The longest file, renewed by every call.
    CTimeInfo& getDuration() override;
    // Takes ownership and becomes the file's parent.
    virtual void addFileMediaInfo(CFileMediaInfo* fileMediaInfo);

    // New copies of the files, the markup and the channel map.
    CMultiFileMediaInfo& operator=(const CMultiFileMediaInfo& other);
    // Files pairwise and the media info; markup and channel map are not compared.
    bool operator==(const CMultiFileMediaInfo& other) const;

    UInt32 getFileMediaInfoCount() const;
    // An index past the files is a programming error.
    CFileMediaInfo* getFileMediaInfoAtIndex(UInt32 index) const;
    void removeAllFileMediaInfos();
    CMediaFileMetadata& getMediaFileMetadata();
    const CMediaFileMetadata& getMediaFileMetadata() const;
    // ", " between names; "**needs to be ripped from CD**" without files.
    CString getFilenamesAsString() const;

    UInt32 getAudioCodecTypeID(SInt32 index) const;
    UInt8 getAudioBitDepth(SInt32 index) const;
    CString getAudioBitDepthAsString(SInt32 index) const;
    // The stored rate, -40 without a track.
    Float32 getAudioSampleRate(SInt32 index) const;
    CString getAudioSampleRateAsString(SInt32 index) const;
    Float32 getAudioPeakValue(SInt32 index) const;
    Float32 getAudioRMSValue(SInt32 index) const;
    CString getAudioPeakValueAsPercentString(SInt32 index) const;
    CString getAudioPeakValueAsDecibelString(SInt32 index) const;
    CString getAudioRMSValueAsPercentString(SInt32 index) const;
    CString getAudioRMSValueAsDecibelString(SInt32 index) const;
    // Without a track, one shared empty overview that nobody may fill.
    CAudioWaveformOverview* getAudioWaveformOverview(SInt32 index) const;
    UInt16 getAudioChannelCount(SInt32 index) const;
    CString getAudioChannelsAsString(SInt32 index) const;
    UInt16 getAudioChannelMap(SInt32 index) const;
    CString getAudioChannelMapName(SInt32 index) const;
    // For a record of several files, before they are added: index 0, and not exactly one file.
    void setAudioChannelMap(UInt32 index, UInt16 channelMap);

    UInt32 getVideoCodecTypeID(SInt32 index) const;
    Float32 getVideoFrameWidth(SInt32 index) const;
    Float32 getVideoFrameHeight(SInt32 index) const;
    CString getVideoFrameWidthAsString(SInt32 index) const;
    CString getVideoFrameHeightAsString(SInt32 index) const;
    CString getVideoFrameSizeAsString(SInt32 index) const;
    Float32 getVideoFrameRate(SInt32 index) const;
    CString getVideoFrameRateAsString(SInt32 index) const;

private:
    // The first file when the item is not among the record's own values.
    const CFileMediaInfo* getFallbackFile(UInt32 itemID) const;

    CMultiFileMediaInfoInternals* mInternals;
};
