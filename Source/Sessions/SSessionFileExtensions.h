// The file extensions of one kind of session document: the current one, which the application sets at launch
// (empty until then), and those of older editions that are still opened. Compared exactly, case included.

#pragma once

#include "CArray.h"
#include "CString.h"

struct SSessionFileExtensions {
    bool matches(const CString& extension) const
    {
        if (!mExtension.isEmpty() && (extension == mExtension))
            return true;
        for (const CString& legacy : mLegacyExtensions)
            if (extension == legacy)
                return true;
        return false;
    }

    CString mExtension;
    TNArray<CString> mLegacyExtensions;
};
