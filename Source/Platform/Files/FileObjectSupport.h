// What the file and folder objects share: the path they hand to POSIX calls and the way they report a failure.
// System results and the names that renaming accepts are the toolbox's, so both layers refuse the same names.

#pragma once

#include "CLogServices.h"
#include "CString.h"
#include "CURLObject.h"
#include "CURLCFImplementation.h"
#include "FilesystemPOSIX.h"

#include <cstdio>
#include <string>

// An item without a file location (none at all, or the "unknown path" text that derived locations fall back to)
// fails every call on its path rather than acting on that text in the current folder.
template <typename T> SError getFileObjectPath(const T& item, std::string& path)
{
    CFURLRef url = item.getURL().getCFURLRef();
    if ((url == nullptr) || !url->isFileURL())
        return kURLHasNoURLError;
    path = item.getURL().getFilesystemPath(0).getCString().getBytes();

    return kNoError;
}

// Renames the item on disk within its folder and gives its new location; a name that would leave the folder or be
// cut short is refused.
template <typename T> SError renameFileObject(const T& item, const CString& newName, bool isDirectory,
        CURLCFImplementation& newURL)
{
    std::string path;
    SError error = !isValidNewName(newName) ? makePOSIXError(EINVAL) : getFileObjectPath(item, path);
    if (error != kNoError)
        return error;
    newURL = item.getURL().getFilesystemURLByDeletingLastPathComponent().getFilesystemURLByAppendingPathComponent(
            newName, isDirectory);

    return getPOSIXResult(std::rename(path.c_str(), newURL.getFilesystemPath(0).getCString()));
}

// The error with a "when" text naming the item, from the unit that failed, then the item's description line. The
// words are "file" or "folder"; an empty action leaves the text beginning with the blank before them.
template <typename T> SError reportFileObjectError(SError error, const char* action, const char* words, const T& item,
        const char* sourcePath, const char* method, UInt32 line)
{
    logErrorCode(error, CString(action) + CString::mSpace + CString(words) + CString(" \"") + item.getName() +
            CString("\""), sourcePath, method, line);
    item.logDescription();

    return error;
}
