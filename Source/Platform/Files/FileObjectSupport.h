// What the file and folder objects share: the path they hand to POSIX calls and the way they report a failure.

#pragma once

#include "CLogServices.h"
#include "CString.h"
#include "CURLCFImplementation.h"

#include <cerrno>
#include <string>

// An item without a location fails every call on its path rather than acting on the fallback text.
template <typename T> SError getFileObjectPath(const T& item, std::string& path)
{
    if (item.getURL().getCFURLRef() == nullptr)
        return kURLHasNoURLError;
    path = item.getURL().getFilesystemPath(0).getCString().getBytes();

    return kNoError;
}

inline SError getPOSIXResult(int result)
{
    return (result == 0) ? kNoError : makePOSIXError(errno);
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
