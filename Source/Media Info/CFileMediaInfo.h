// One media file: its name (relative to its library's folder for an asset's file), the ID of its file format,
// the format's settings blob and its audio and video tracks, which the file owns. Readers fill one while
// identifying a file, writers are given one, and conversion jobs keep one as their output format.
//
// The bit rate and the duration are computed from the tracks: the sum of the tracks' bit rates, and the longest
// track (audio first among equals). The dictionary form still keeps the stored base values under "bitRate" and
// "duration", plus "filename", "fileTypeID", "fileSettings" (only when there are settings) and "audioTracks" /
// "videoTracks" (only when there are tracks). A track index out of range is a programming error.

#pragma once

#include "CMediaInfo.h"

class CAudioTrackMediaInfo;
class CData;
class CMultiFileMediaInfo;
class CVideoTrackMediaInfo;
struct CFileMediaInfoInternals;

class CFileMediaInfo : public CMediaInfo {
public:
    explicit CFileMediaInfo(CMultiFileMediaInfo* parent);
    // The load flags go to every audio track.
    CFileMediaInfo(CMultiFileMediaInfo* parent, const CDictionaryX& dictionary, UInt32 loadFlags);
    ~CFileMediaInfo() override;

    UInt32 getTypeID() const override { return 'CFMI'; }
    // Without a parent.
    CFileMediaInfo* copy() const override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    UInt32 getBitRate() const override;
    // The kept duration, renewed from the tracks by every call.
    CTimeInfo& getDuration() override;

    // New tracks are made for the copies; the parent stays.
    CFileMediaInfo& operator=(const CFileMediaInfo& other);
    // Names compare with case; durations as computed now.
    bool operator==(const CFileMediaInfo& other) const;

    const CString& getFilename() const;
    void setFilename(const CString& filename);
    UInt32 getFileTypeID() const;
    void setFileTypeID(UInt32 fileTypeID);
    // Empty data when there are none; setting empty data removes them.
    const CData& getFileSettings() const;
    void setFileSettings(const CData& settings);
    void setParent(CMultiFileMediaInfo* parent);

    // A new default track of this file.
    CAudioTrackMediaInfo* addAudioTrackMediaInfo();
    CVideoTrackMediaInfo* addVideoTrackMediaInfo();
    UInt32 getAudioTrackMediaInfoCount() const;
    UInt32 getVideoTrackMediaInfoCount() const;
    CAudioTrackMediaInfo* getAudioTrackMediaInfoAtIndex(UInt32 index) const;
    CVideoTrackMediaInfo* getVideoTrackMediaInfoAtIndex(UInt32 index) const;
    void removeAllAudioTrackMediaInfos();
    void removeAllVideoTrackMediaInfos();
    void removeAllTrackMediaInfos();

private:
    CFileMediaInfoInternals* mInternals;
};
