// Typed reading of property lists that come from outside the program: documents, the pasteboard, the
// preferences, settings handed over by another process. The containers' typed getters treat a value of another
// kind as a programming error; here it is the stored data's fault, so it reads as a default or is reported.

#pragma once

#include "CArrayX.h"
#include "CDictionaryX.h"

class CStoredValues {
public:
    // Whether the key is absent or holds an empty array or one of the item type. An array takes the type of its
    // first item; a later item of another kind reads as an empty value of the type.
    static bool holdsArrayOf(const CDictionaryX& dictionary, const CString& key, SInt32 itemType);
    // The array under the key, or an empty one unless holdsArrayOf.
    static CArrayX getArrayOf(const CDictionaryX& dictionary, const CString& key, SInt32 itemType);
    // The array itself, or an empty one unless its items are of the type.
    static CArrayX getArrayOf(const CArrayX& array, SInt32 itemType);
    // Other writers store a flag as a number (0 false, any other value true) or as a text ("YES", "NO", "true",
    // "false", "1", "0", in any case); a value of another kind gives the default.
    static bool getBool(const CDictionaryX& dictionary, const CString& key, bool defaultValue);
};
