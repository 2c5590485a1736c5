// The folder and file import interface: callers reset it, queue libraries with a mode (3 a whole folder, 1 the
// listed files) and files, and start the queued imports. The interface fills the procedures at start-up; while
// they are unset, the headless form runs (one importer whose imported assets go out as 'AsUp', so that the
// database queues them for analysis and updates its smart sets), once the processing library is linked.

#pragma once

#include "BasicTypes.h"

class CFileX;
class CMediaAssetLibrary;
template <typename T> class TPtrArray;

struct SFolderImportInterface {
    enum : UInt32 { kModeListedFiles = 1, kModeWholeFolder = 3 };

    void (*mCancelFolderImport)() = nullptr;
    void (*mAddFolderImport)(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>& files) = nullptr;
    void (*mStartFolderImport)() = nullptr;

    // The process's one record.
    static SFolderImportInterface& sGet();
    // The headless form, kept apart from the interface's own procedures.
    static SFolderImportInterface& sGetHeadless();
};

void cancelFolderImport();
void addFolderImport(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>& files);
void startFolderImport();
