// The file extensions of one kind of session document, class-wide: the current one, which the application sets at
// launch (empty until then), and those of older editions that are still opened. Compared exactly, case included.
// A session class takes these operations as its own by deriving from TSessionFileExtensions of itself.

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

template <typename T> class TSessionFileExtensions {
public:
    static void setSessionFileExtension(const CString& extension) { sGet().mExtension = extension; }
    static const CString& getSessionFileExtension() { return sGet().mExtension; }
    static void addLegacySessionFileExtension(const CString& extension) { sGet().mLegacyExtensions.add(extension); }
    static bool isSessionFileExtension(const CString& extension) { return sGet().matches(extension); }

private:
    // Made at first use, after static initialisation.
    static SSessionFileExtensions& sGet()
    {
        static SSessionFileExtensions sExtensions;
        return sExtensions;
    }
};
