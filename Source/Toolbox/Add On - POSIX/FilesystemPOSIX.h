// What the POSIX halves of the file values share: the path text that system calls take, their results as error
// values, and the names that renaming accepts.

#pragma once

#include "CFilesystemPath.h"

#include <cerrno>

inline SCString getPOSIXPath(const CFilesystemPath& path)
{
    return path.getPath(CFilesystemPath::kStylePOSIX).getCString();
}

template <typename T> SCString getPOSIXPath(const T& item)
{
    return getPOSIXPath(item.getFilesystemPath());
}

inline SError getPOSIXResult(int result)
{
    return (result == 0) ? kNoError : makePOSIXError(errno);
}

// One component that keeps the item in its folder: names come from metadata, and a title must never move a file
// elsewhere. A NUL would cut the name short on its way to the system.
inline bool isValidNewName(const CString& name)
{
    if (name.isEmpty() || (name == CString::mPeriod) || (name == CString("..")))
        return false;
    for (UInt32 i = 0; i < name.getLength(); i++) {
        UInt32 character = name.getCharacterAtIndex(i);
        if ((character == '/') || (character == 0))
            return false;
    }

    return true;
}
