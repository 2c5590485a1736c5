/*
 * Copies what lies directly in one folder into another: both folders are checked first, then the
 * subfolders are created empty, and the files go last, through the overload that takes a list.
 */
#include "CFilesystem.h"

#include "FilesystemReporting.h"

SError CFilesystem::copy(const CFolder& sourceFolder, const CFolder& destinationFolder)
{
    if (!sourceFolder.doesExist())
        return LogItemErrorCode(kFolderDoesNotExistError, CString("checking source folder when copying"),
                sourceFolder);
    if (!destinationFolder.doesExist())
        return LogItemErrorCode(kFolderDoesNotExistError, CString("checking destination folder when copying"),
                destinationFolder);

    TNArray<CFolder> folders;
    TNArray<CFile> files;
    // Both lists are complete before anything is created, so a failed listing ends the copy with
    // the destination untouched.
    SError error = getFoldersFiles(sourceFolder, folders, files);
    if (error != kNoError)
        return error;

    // Creating reports its own failure; an existing folder of the same name ends the copy here.
    for (const CFolder& folder : folders) {
        error = CFolder(destinationFolder.getFilesystemPath().getPathByAppendingComponent(folder.getName())).create();
        if (error != kNoError)
            return error;
    }

    return copy(files, destinationFolder);
}
