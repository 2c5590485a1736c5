// Output file names built from outside text (tags, region and loop names, typed text) must name one file directly
// inside the destination folder, whatever that text holds. Cuts by count never split a surrogate pair; a name that
// would pass the file system's 255 bytes of UTF-8 loses whole code points from the end of its stem, never from its
// ending.

#pragma once

#include "CString.h"

class COutputFileName {
public:
    static constexpr UInt32 kMaximumByteCount = 255;

    // At most count UTF-16 units; a pair that would be split is dropped whole.
    static CString cut(const CString& text, UInt32 count);
    // The stem and ending made one valid name ("/", NUL, control characters, ":", DEL and the bidi controls become
    // "_", spaces too when asked; so do a first "." or "-" of the stem, and an empty stem) that fits the file
    // system.
    static CString make(const CString& stem, const CString& ending, bool replaceSpaces);
    // The stem, losing code points from its end (never its first), and the ending within kMaximumByteCount; both
    // already valid.
    static CString fit(const CString& stem, const CString& ending);
};
