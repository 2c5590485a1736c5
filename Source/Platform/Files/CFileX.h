// The file object of the platform layer: one file named by its location, opened in one of eight numbered modes
// through a buffered stream or a plain descriptor. Every copy has its own internals and starts closed.
//
// Open modes (callers pass the numbers): 0 read-only descriptor under an exclusive lock, 1 buffered read-only
// descriptor (every media file reads through it: no stream to make), 2 new read-write descriptor (fails when the
// file exists), 3 write stream (truncates), 4 and 5 the temporary forms of 2 and 3, 6 append descriptor under an
// exclusive lock on an existing file, 7 read-and-append stream, 8 the temporary read-write stream (created or
// truncated, for writers that read back what they wrote); any other value is 0. Files that modes 2 and 4 create
// have no permission bits: only their creating descriptor uses them. A file whose last mode is 4, 5 or 8 and that
// is still open when its object goes is removed, so an abandoned writer leaves nothing behind; a writer that
// completes its file closes it first.

#pragma once

#include "CURLCFImplementation.h"

#include <string>

class CData;
class CFolderX;
class CString;
template <typename T> class TPtrArray;
struct CFileInternalsX;

constexpr SError kFileXDoesNotExistError = makeError('FILE', 1);
constexpr SError kFileXIsOpenError = makeError('FILE', 2);
constexpr SError kFileXIsNotOpenError = makeError('FILE', 3);
constexpr SError kFileXIsNotFoundError = makeError('FILE', 4);
constexpr SError kFileXUnableToRevealError = makeError('FILE', 5);
constexpr SError kFileXUnableToReadError = makeError('FILE', 6);
constexpr SError kFileXUnableToWriteError = makeError('FILE', 7);

struct SFileXStatus {
    enum : UInt32 { kKindRegular, kKindFolder, kKindLink, kKindOther };

    UInt32 mKind;
    UInt64 mSize;
    // As getCreationDate and getModificationDate give them.
    Float64 mCreationDate;
    Float64 mModificationDate;
};

class CFileX {
public:
    enum : UInt32 {
        kOpenModeReadLocked = 0,
        kOpenModeRead = 1,
        kOpenModeReadWriteNew = 2,
        kOpenModeWrite = 3,
        kOpenModeTemporaryReadWriteNew = 4,
        kOpenModeTemporaryWrite = 5,
        kOpenModeAppendLocked = 6,
        kOpenModeReadAppend = 7,
        kOpenModeTemporaryReadWrite = 8,
        // Created here and now, owner-only, never through a link; removed unless closed.
        kOpenModeTemporaryWriteNew = 9,
        // Read without the lock and unbuffered, for mapping a file that others may read meanwhile.
        kOpenModeReadUnlocked = 10,
    };

    enum : UInt32 { kPositionFromStart = 0, kPositionFromCurrent = 1, kPositionFromEnd = 2 };

    // A protected file never shows its name.
    CFileX(const CURLCFImplementation& url, UInt32 isProtected);
    CFileX(const CFolderX& folder, const CString& name, UInt32 isProtected);
    // A file whose POSIX path the caller has already (a folder's listing): the location is not converted again.
    CFileX(const CURLCFImplementation& url, const std::string& path);
    // Closed, mode 1.
    CFileX(const CFileX& other);
    virtual ~CFileX();

    // Takes the other file's location only; refused with 'FILE' 2 while this file is open.
    CFileX& operator=(const CFileX& other);
    bool operator==(const CFileX& other) const;
    // Both exist and are one item of the file system (links followed: a hard or symbolic link to a file is it).
    bool isSameItemAs(const CFileX& other) const;

    const CURLCFImplementation& getURL() const;
    CString getName() const;
    CString getNameWithoutExtension() const;
    CFolderX getParentFolder() const;
    bool doesExist() const;
    bool isOpen() const;
    bool isLocked() const;
    bool isVisible() const;
    bool isAliasFile() const;
    UInt16 getPermissions() const;
    // What is on disk, not what a stream still buffers.
    UInt64 getSize() const;
    // Seconds since 1 January 2001 UTC; 0 when the date cannot be read.
    Float64 getCreationDate() const;
    Float64 getModificationDate() const;
    CString getFinderComment() const;
    // One look at the item itself (a link is a link, whatever it names); the error is not reported.
    SError getStatus(SFileXStatus& status) const;
    void logDescription() const;
    static SInt32 compareByName(CFileX* file1, CFileX* file2, void* userData);

    SError open(UInt32 mode);
    // Flushes and closes; a stream whose buffered bytes cannot be written gives that error, and so does a
    // descriptor whose system reports a lost write only as it closes.
    SError close();
    SError setPos(UInt32 origin, UInt64 offset);
    UInt64 getPos() const;
    // A read that meets the end of the file gives 'OSSt' -39 without a report.
    SError readData(void* buffer, UInt64 length);
    CData readData(UInt64 length, SError* error);
    // CR, LF and CRLF end a line, and a run of them goes with it; after the last line 'OSSt' -39.
    CString readLine(SError* error);
    // Every byte, or the system's error (a full disk gives 'Posx' ENOSPC).
    SError write(const void* bytes, UInt64 length);
    // The source's next length bytes, from its position, at this file's position; both positions move on. The
    // kernel copies them where it can, else they pass through a buffer. A source that ends first gives 'OSSt' -39.
    SError writeFrom(CFileX& source, UInt64 length);
    SError writeData(const CData& data);
    SError writeString(const CString& text, UInt32 encoding);
    SError setSize(UInt64 size);
    // Read-only and private, valid until the next map, close or destruction. Needs a descriptor mode other than 1.
    const void* map(UInt64 offset, UInt64 length, SError* error);

    SError remove();
    // Within the same folder: a name holding "/" is refused.
    SError rename(const CString& newName);
    SError copyFrom(const CFileX& source);
    // The replacement, written fully, takes this file's place and name in one step.
    SError replaceContentsWith(const CFileX& replacement);
    // A second hard link of this file under the other's location; fails when something is there.
    SError linkAs(const CFileX& link) const;
    SError setLocked(bool locked);
    SError setPermissions(UInt16 mode);
    SError setFinderComment(const CString& comment);
    SError revealInFinder();
    // The application is a ".desktop" entry or an executable.
    static SError openFilesWithApp(const TPtrArray<CFileX*>& files, const CFolderX& application);
    static SError moveFilesToTrash(const TPtrArray<CFileX*>& files, TPtrArray<CFileX*>* failed);

    static void registerErrorMessages();

private:
    CFileInternalsX* mInternals;
};

// The placeholder file that code copies while no real file exists: a never-opened file of a random name in the
// temporary folder. It is made on its first use, after the program has set up its environment.
struct SUntitledFileX {
    operator const CFileX&() const;
    const CFileX* operator->() const { return &static_cast<const CFileX&>(*this); }
};

extern const SUntitledFileX gUntitledFile;
