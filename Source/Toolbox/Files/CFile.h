// A file on disk, named by its path. A value: copies share their internals and refer to the same item. Nothing
// about the item is cached, so every query asks the disk again.

#pragma once

#include "CFilesystemPath.h"

class CFolder;
struct CFileInternals;

constexpr SError kFileDoesNotExistError = makeError('FILE', 1);
constexpr SError kFileIsOpenError = makeError('FILE', 2);
constexpr SError kFileIsNotOpenError = makeError('FILE', 3);
constexpr SError kFileIsNotFoundError = makeError('FILE', 4);
constexpr SError kFileUnableToRevealError = makeError('FILE', 5);
constexpr SError kFileUnableToReadError = makeError('FILE', 6);
constexpr SError kFileUnableToWriteError = makeError('FILE', 7);

class CFile {
public:
    explicit CFile(const CFilesystemPath& filesystemPath);
    CFile(const CFile& other);
    virtual ~CFile();
    // A file changes its path only by being renamed.
    CFile& operator=(const CFile& other) = delete;

    const CFilesystemPath& getFilesystemPath() const;
    CString getName() const;
    CString getNameWithoutExtension() const;
    CFolder getParentFolder() const;
    // By name only: items of the same name in different folders compare as 0.
    SInt32 compareByName(const CFile& other) const;

    virtual bool operator==(const CFile& other) const;
    virtual void hashInto(CHasher& hasher) const;

    // Follows a failure report with the line that names this file.
    void logAsError(const CString& prefix) const;

    // The new name must be one component (no "/" or NUL, not "." or ".."): the item stays in its folder.
    SError rename(const CString& newName);
    UInt64 getSize() const;
    SError remove() const;
    // True for a folder too.
    bool doesExist() const;
    // Locked means that no write permission bit is set. Our operations that change a file refuse a locked one,
    // whoever runs them: the kernel lets the superuser write regardless.
    bool isLocked() const;
    // Unlocking gives the owner write permission back; the group and others stay read-only.
    SError setLocked(bool locked) const;
    // The whole mode, file-type bits included.
    UInt16 getPermissions() const;
    SError setPermissions(UInt16 mode) const;

    // Hidden means a name beginning with "."; an alias is a symbolic link.
    bool isHidden() const;
    // Seconds since 1 January 2001 00:00 UTC. The creation date is the modification date where the filesystem
    // keeps no birth time.
    Float64 getCreationDate() const;
    Float64 getModificationDate() const;
    bool isAliasFile() const;
    // Kept in the "user.xdg.comment" extended attribute.
    CString getFinderComment() const;
    SError setFinderComment(const CString& comment) const;

    static void registerErrorMessages();

private:
    // Copies made before keep the old path.
    void setFilesystemPath(const CFilesystemPath& filesystemPath);

    CFileInternals* mInternals;
};
