// The units at the head of every pipeline that reads an asset's files. The file reader reads every audio and video
// track of one file through a reading media file, one output per track; the split-file reader reads an asset kept
// as one mono file per channel and delivers the channel files together, one buffer per channel, ending with the
// shortest file.
//
// Each block delivered carries the stream position of its first frame, as the codec set it, so that units
// downstream place fades and portions right even when no converter stands between. Errors of the files and codecs,
// the end of data among them, pass through unchanged; a file no reader accepts answers 'MFil' 2. Using the file
// reader without a media file, the split reader with a buffer count other than its file count or an output other
// than 0 are programming errors (fatal path). Both go only once fully released.

#pragma once

#include "CMPU.h"

class CFileMediaInfo;
class CFileX;
class CMultiFileMediaInfo;
struct CFileReaderInputUnitInternals;
struct CSplitFileReaderInputUnitInternals;

class CFileReaderInputUnit : public CMPU {
public:
    // The file info is not owned.
    explicit CFileReaderInputUnit(CFileMediaInfo* fileMediaInfo);
    ~CFileReaderInputUnit() override;

    SError setup(const CFileX& file);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackOutFormats(UInt32 output) override;
    void setVideoTrackOutFormat(UInt32 output, const CVideoTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CFileReaderInputUnitInternals* mInternals;
};

class CSplitFileReaderInputUnit : public CAudioMPU {
public:
    // The media info is not owned; its file infos describe the channel files in channel order.
    explicit CSplitFileReaderInputUnit(CMultiFileMediaInfo* mediaInfo);
    ~CSplitFileReaderInputUnit() override;

    // One file per file info of the media info, in order; an empty list reads nothing.
    SError setup(const TPtrArray<CFileX*>& files);

    // The first file's format with the asset's channel count, not interleaved.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    // Each file decodes its one channel of the format.
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CSplitFileReaderInputUnitInternals* mInternals;
};
