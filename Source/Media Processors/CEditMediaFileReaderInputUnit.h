// The source that reads the editor's working file: its read range and read channels, in the file's decoding
// format, one piece at most per pull. The file is prepared at the first pull only. Each block carries its position
// in the sound. The working file's errors, the end of data among them, pass through unchanged; a unit without a
// working file is a programming error (fatal path). It goes once fully released; the file is not owned.

#pragma once

#include "CMPU.h"

class CEditMediaFile;
struct CEditMediaFileReaderInputUnitInternals;

class CEditMediaFileReaderInputUnit : public CAudioMPU {
public:
    explicit CEditMediaFileReaderInputUnit(CEditMediaFile* editMediaFile);
    ~CEditMediaFileReaderInputUnit() override;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void release() override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CEditMediaFileReaderInputUnitInternals* mInternals;
};
