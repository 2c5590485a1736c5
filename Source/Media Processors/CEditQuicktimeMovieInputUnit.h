// The editor's video input from a movie. With no movie back-end every movie query answers 0 (no track, no error,
// duration 0), so each read clears the video data and answers the end of data: the unit delivers no video. The
// movie and the format are the caller's.

#pragma once

#include "CMPU.h"

class CQuickTimeMovie;
struct CEditQuicktimeMovieInputUnitInternals;

class CEditQuicktimeMovieInputUnit : public CVideoMPU {
public:
    CEditQuicktimeMovieInputUnit(CQuickTimeMovie* movie, CVideoTrackMediaInfo* format);
    ~CEditQuicktimeMovieInputUnit() override;

    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackOutFormats(UInt32 output) override;
    // Waits until fully released.
    void release() override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CEditQuicktimeMovieInputUnitInternals* mInternals;
};
