// The output units at the end of a conversion or export pipeline. The file writer writes every audio and video
// track of one output through its writing media file; each step reads and writes one block of the one track that
// is furthest behind (the lower index among equal positions; audio before video only while it is behind). The
// split-file writer writes a multichannel stream as one mono file per channel, channel i to output i.
//
// Set-up creates and prepares the media files, so the units can offer their formats before they are connected.
// The owner steps doWork until 'OSSt' -39 (all files complete; the Finder comment, when given, is set only then
// and its failure is not reported) or an error, which leaves the files incomplete for the owner to delete. No
// write info for the type: 'Core' 'Parm'; no media file when stepping: 'MFil' 2. The owner deletes the unit,
// which frees the pipeline upstream; the descriptors are not owned.

#pragma once

#include "CMPU.h"

class CFileMediaInfo;
class CFileWriterFileInfo;
class CFileWriterFileInfos;
class CMediaAsset;
class CMetadataValueProvider;
struct CFileWriterOutputUnitInternals;
struct CSplitFileWriterOutputUnitInternals;

class CFileWriterOutputUnit : public COutputUnitMPU {
public:
    // One audio input per audio track of the file info, one video input per video track.
    CFileWriterOutputUnit(CFileMediaInfo* fileMediaInfo, CFileWriterFileInfo* output);
    ~CFileWriterOutputUnit() override;

    // The write options are the media file's.
    SError setup(const CString& finderComment, CMediaAsset* asset, const CMetadataValueProvider& metadata,
                 UInt32 writeOptions);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    // A format of the offered channel count takes the offered channel order.
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 input) override;
    void setVideoTrackInFormat(UInt32 input, const CVideoTrackMediaInfo& info) override;
    void release() override {}
    void reset() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo) override;

private:
    // One block of one track.
    SError serveAudioTrack(UInt32 track, SMPUReadInfo& info);
    SError serveVideoTrack(UInt32 track, SMPUReadInfo& info);
    SError complete();

    CFileWriterOutputUnitInternals* mInternals;
};

class CSplitFileWriterOutputUnit : public CAudioOutputUnitMPU {
public:
    // Each output takes one channel: its files are made from a copy of the file info whose first audio track is
    // mono and not interleaved.
    CSplitFileWriterOutputUnit(CFileMediaInfo* fileMediaInfo, CFileWriterFileInfos* outputs);
    ~CSplitFileWriterOutputUnit() override;

    SError setup(const CString& finderComment, CMediaAsset* asset, const CMetadataValueProvider& metadata,
                 UInt32 writeOptions);

    // The first output's first format with one channel per output, not interleaved.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    void release() override {}
    void reset() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError doAudioWork(SMPUReadInfo& info) override;

private:
    CSplitFileWriterOutputUnitInternals* mInternals;
};
