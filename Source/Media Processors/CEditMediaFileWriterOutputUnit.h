// The end of a pipeline that appends its output to the editor's working file, as one run of writes that the edit
// action then splices in. The run is prepared when the unit is made; a preparation that failed (a working file
// whose file could not be made answers 'FILE' 3) is the answer to every unit of work, and nothing is pulled or
// written. At the end of the data the file's writing is completed and the unit answers 'OSSt' -39; other errors
// pass through unchanged and leave the blocks written so far pending. A unit without a working file is a
// programming error (fatal path). The file is not owned.

#pragma once

#include "CMPU.h"

class CEditMediaFile;
struct CEditMediaFileWriterOutputUnitInternals;

class CEditMediaFileWriterOutputUnit : public CAudioOutputUnitMPU {
public:
    explicit CEditMediaFileWriterOutputUnit(CEditMediaFile* editMediaFile);
    ~CEditMediaFileWriterOutputUnit() override;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    // Its owner deletes it.
    void release() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError doAudioWork(SMPUReadInfo& info) override;
    void reset() override {}

private:
    CEditMediaFileWriterOutputUnitInternals* mInternals;
};
