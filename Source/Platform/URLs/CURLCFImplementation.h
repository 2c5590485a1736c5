// The location value of the platform layer: a file or network URL, held as a shared platform URL. A value may hold
// no URL; it then names nothing, equals nothing, and its queries report 'CURL' 1 and give a fallback.

#pragma once

#include "SError.h"

namespace Host { class CURLObject; }

class CData;
class CString;
template <typename T> class TArray;
struct CURLCFImplementationInternals;

using CFURLRef = const Host::CURLObject*;

constexpr SError kURLHasNoURLError = makeError('CURL', 1);

class CURLCFImplementation {
public:
    // Without a URL.
    CURLCFImplementation();
    CURLCFImplementation(const CURLCFImplementation& other);
    // The text is escaped first; text that still is no URL gives a value without one.
    explicit CURLCFImplementation(const CString& urlText, const CURLCFImplementation* base = nullptr);
    // Styles 0 POSIX and 1 Windows; any other gives a value without a URL.
    CURLCFImplementation(const CString& path, bool isDirectory, UInt32 pathStyle);
    // Retains the URL; null gives a value without one.
    explicit CURLCFImplementation(CFURLRef url);
    ~CURLCFImplementation();

    CURLCFImplementation& operator=(const CURLCFImplementation& other);
    bool operator==(const CURLCFImplementation& other) const;

    // Null when the value holds no URL.
    CFURLRef getCFURLRef() const;
    bool isMadeFromString() const;
    CString getURLString() const;

    CString getFilesystemPath(UInt32 pathStyle = 0) const;
    TArray<CString> getFilesystemPathComponents() const;
    CString getFilesystemLastPathComponent() const;
    CString getFilesystemLastPathComponentByDeletingPathExtension() const;
    CString getFilesystemPathExtension() const;
    // The name is not checked: one holding "/" reaches deeper.
    CURLCFImplementation getFilesystemURLByAppendingPathComponent(const CString& name, bool isDirectory) const;
    // The parent folder; the root is its own parent.
    CURLCFImplementation getFilesystemURLByDeletingLastPathComponent() const;
    CURLCFImplementation getFilesystemURLForResourceFork() const;

    CData getFilesystemURLData() const;
    CData getFilesystemBookmarkData() const;
    // Stored locations that no longer resolve give a value without a URL, never some other folder.
    static CURLCFImplementation getFilesystemURLFromURLData(const CData& data);
    static CURLCFImplementation getFilesystemURLFromBookmarkData(const CData& data, bool reportErrors);
    static CURLCFImplementation getFilesystemURLFromAliasData(const CData& data, bool reportErrors);

    static CString sGetLastPathComponent(const CString& path);
    static CString sGetPathExtension(const CString& path);

    static void registerErrorMessages();

private:
    CURLCFImplementationInternals* mInternals;
};
