// How the file and folder objects report a failure: the error with a "when" text naming the item, from the unit
// that failed, then the item's description line.

#pragma once

#include "CLogServices.h"
#include "CString.h"

// The words are "file" or "folder"; an empty action leaves the text beginning with the blank before them.
template <typename T> SError reportFileObjectError(SError error, const char* action, const char* words, const T& item,
        const char* sourcePath, const char* method, UInt32 line)
{
    logErrorCode(error, CString(action) + CString::mSpace + CString(words) + CString(" \"") + item.getName() +
            CString("\""), sourcePath, method, line);
    item.logDescription();

    return error;
}
