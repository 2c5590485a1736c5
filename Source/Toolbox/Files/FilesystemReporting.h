// How operations on files and folders report a failure: the error where it arose, then the line that names the
// item concerned.

#pragma once

#include "CLogServices.h"
#include "CString.h"

template <typename T> SError logItemErrorCode(SError error, const CString& when, const T& item, const char* sourcePath,
        const char* method, UInt32 line)
{
    logErrorCode(error, when, sourcePath, method, line);
    item.logAsError(CString::mSpaceX4);

    return error;
}

#define LogItemErrorCode(error, when, item)     logItemErrorCode(error, when, item, __FILE__, __func__, __LINE__)
