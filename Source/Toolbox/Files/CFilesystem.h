// Operations on several files and folders at once: listing, copying, replacing, moving to the Trash, and handing
// items to the desktop (opening them with an application, showing them in the file manager).

#pragma once

#include "CArray.h"
#include "CFile.h"
#include "CFolder.h"

class CFilesystem {
public:
    // Starts a desktop helper program with these arguments (the program first) and waits for it: 'Posx' when it
    // cannot be started, 'NSEr' with its exit status when it fails.
    using FLaunchProc = SError (*)(const TArray<CString>& arguments, void* userData);

    // One level, hidden items included, in the order the system lists them; symbolic links are files.
    static SError getFolders(const CFolder& folder, TNArray<CFolder>& folders);
    static SError getFiles(const CFolder& folder, TNArray<CFile>& files);
    static SError getFoldersFiles(const CFolder& folder, TNArray<CFolder>& folders, TNArray<CFile>& files);

    // Into the destination folder under the same name, replacing a file there; the comment goes along.
    static SError copy(const CFile& file, const CFolder& destinationFolder);
    // Stops at the first failure.
    static SError copy(const TArray<CFile>& files, const CFolder& destinationFolder);
    // The subfolders (made empty) and the files that lie directly in the source.
    static SError copy(const CFolder& sourceFolder, const CFolder& destinationFolder);

    // The replacement takes the replaced file's place, in one step.
    static SError replace(const CFile& replacementFile, const CFile& replacedFile);

    // Into the user's Trash, where the file manager can put each back.
    static void moveToTrash(const TArray<CFile>& files, TNArray<CFile>& failedFiles);
    // The error of the last file that failed.
    static SError moveToTrash(const TArray<CFile>& files);

    // The application is its desktop entry (or an executable, which gets every path).
    static SError open(const TArray<CFile>& files, const CFolder& application);
    static SError revealInFinder(const CFolder& folder);
    // The file manager may not be running; nothing is reported.
    static SError revealInFinder(const TArray<CFile>& files);

    // Null restores the default, which starts the program found on the search path.
    static void setLaunchProc(FLaunchProc launchProc, void* userData);
};
