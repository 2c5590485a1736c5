// The location of a file or folder: the text of a path and the style it is written in. Immutable; every change
// gives a new path, and copies share one set of internals.

#pragma once

#include "CString.h"

struct CFilesystemPathInternals;

class CFilesystemPath : public CHashable {
public:
    enum : UInt32 {
        kStylePOSIX = 0,
        kStyleWindows = 1,
        kStyleHFS = 2,
    };

    // The text is taken as it is: nothing is normalised or checked.
    explicit CFilesystemPath(const CString& string, UInt32 style = kStylePOSIX);
    CFilesystemPath(const CFilesystemPath& other);
    ~CFilesystemPath() override;
    CFilesystemPath& operator=(const CFilesystemPath& other);

    // Only the separators are converted.
    CString getPath(UInt32 style) const;
    // Empty components are kept: "/a/b/" has four.
    TArray<CString> getComponents() const;
    CString getLastComponent() const;
    CString getExtension() const;
    CString getLastComponentByDeletingExtension() const;

    // Derived paths keep this path's style and separator.
    CFilesystemPath getPathByAppendingComponent(const CString& name) const;
    CFilesystemPath getPathByDeletingLastComponent() const;
    CFilesystemPath getPathByAppendingExtension(const CString& extension) const;
    CFilesystemPath getPathForResourceFork() const;

    // Makes text from anywhere (tags, titles) usable as one file name in a folder: control characters, ":", "/"
    // and DEL, and spaces when asked, become "_", and so do the names "." and "..".
    static CString getValidName(const CString& name, bool replaceSpaces);

    // Compares the POSIX texts, so the style itself does not count.
    bool operator==(const CEquatable& other) const override;
    bool operator==(const CFilesystemPath& other) const;
    void hashInto(CHasher& hasher) const override;

private:
    CFilesystemPathInternals* mInternals;
};
