// The source that reads the editor's working file: its read range and read channels, in the file's decoding
// format, one piece at most per pull. The file is prepared at the first pull only. Each block carries its position
// in the sound. The working file's errors, the end of data among them, pass through unchanged; a unit without a
// working file is a programming error (fatal path). It goes once fully released; the file is not owned.
//
// Made with a cursor, it reads through that instead of the file's read range, channels and position, which it never
// touches: such a unit may be pulled on another thread (a player's reader) while the file's own thread reads and
// edits the file. It is made, connected and logged on the file's thread.

#pragma once

#include "CMPU.h"

class CEditMediaFile;
struct CEditMediaFileReaderInputUnitInternals;
struct SEditMediaFileCursor;

class CEditMediaFileReaderInputUnit : public CAudioMPU {
public:
    explicit CEditMediaFileReaderInputUnit(CEditMediaFile* editMediaFile);
    CEditMediaFileReaderInputUnit(CEditMediaFile& editMediaFile, SEditMediaFileCursor cursor);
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
