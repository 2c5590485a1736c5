// Conversions between the toolbox's values and the platform's property-list objects. Every operation whose name
// begins with create returns a new object with one reference that the caller gives back with release().

#pragma once

#include "BasicTypes.h"

namespace Host {
class CURLObject;
class CPropertyListArray;
class CPropertyListData;
class CPropertyListDictionary;
class CPropertyListString;
}

class CData;
class CDictionary;
class CFilesystemPath;
class CString;
template <typename T> class TArray;

class CCoreFoundation {
public:
    // The text up to its first zero character, as the platform's text calls take NUL-terminated bytes.
    static const Host::CPropertyListString* createStringRefFrom(const CString& string);
    static const Host::CPropertyListString* createStringRefFrom(const CFilesystemPath& path);
    // A file URL of the path's "/"-style text; null for the empty path.
    static const Host::CURLObject* createURLRefFrom(const CFilesystemPath& path, bool isDirectory);
    static const Host::CPropertyListData* createDataRefFrom(const CData& data);
    static Host::CPropertyListArray* createArrayRefFrom(const TArray<CString>& strings);
    static Host::CPropertyListArray* createArrayRefFrom(const TArray<CDictionary>& dictionaries);
    // Unsigned and 64-bit integers become signed 64-bit numbers; item references are left out.
    static Host::CPropertyListDictionary* createDictionaryRefFrom(const CDictionary& dictionary);

    static CData getData(const Host::CPropertyListData& data);
    // Elements of another kind are left out.
    static TArray<CData> getArrayOfData(const Host::CPropertyListArray& array);
    static TArray<CString> getArrayOfStrings(const Host::CPropertyListArray& array);
    static TArray<CDictionary> getArrayOfDictionaries(const Host::CPropertyListArray& array);
    // Values the toolbox dictionary cannot hold (dates, empty arrays, arrays of other kinds) are left out.
    static CDictionary getDictionary(const Host::CPropertyListDictionary& dictionary);
};
