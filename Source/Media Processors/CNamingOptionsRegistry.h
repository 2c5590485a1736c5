// The user's naming options, kept in the preference "namingOptionsFactoryItems" (an array of option dictionaries;
// an empty list is stored too, so removing every option sticks) and loaded on first use. Committing a list sends
// 'Cust' 'NORU' to the registered handlers. Main thread only; an index past the list is a programming error.
//
// Built names are single valid file names (see COutputFileName): outside text never adds a folder level.

#pragma once

#include "CPreferences.h"

class CMetadataValueProvider;
class CNamingOption;
class CNamingOptionItem;
class CString;
template <typename T> class TPtrArray;

class CNamingOptionsRegistry {
public:
    static constexpr OSType kOptionsChangedEventKind = 'NORU';
    static const SUInt32Pref kDisallowSpacesInFilenamesPref;

    static UInt32 getNamingOptionCount();
    // Owned by the registry until the next setNamingOptions.
    static const CNamingOption& getNamingOptionAtIndex(UInt32 index);
    static const CNamingOptionItem& getNamingOptionItemAtIndex(const CNamingOption& option, UInt32 index);
    // Deep copies that the caller owns.
    static TPtrArray<CNamingOption*> copyNamingOptions();
    static void setNamingOptions(const TPtrArray<CNamingOption*>& options);
    static bool isSpacesDisallowed();
    static void setSpacesDisallowed(UInt32 value);

    // Every item gets an equal share of the length left beside the suffix, and what one leaves passes on; the
    // suffix (the caller's "." and extension) ends the name. An option without items gives the suffix alone.
    static CString makeFileName(const CNamingOption& option, const CString& sourceName, const CString& suffix,
                                UInt32 maxLength, const CMetadataValueProvider& metadata, UInt32 fileIndex);
};
