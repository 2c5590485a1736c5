// A folder on disk, named by its path; the same kind of value as CFile. The well-known folders are looked up on
// their first call (from the environment and the XDG user folders) and kept for the rest of the program.

#pragma once

#include "CFilesystemPath.h"

struct CFolderInternals;

constexpr SError kFolderDoesNotExistError = makeError('Fold', 1);
constexpr SError kFolderAlreadyExistsError = makeError('Fold', 2);

class CFolder {
public:
    explicit CFolder(const CFilesystemPath& filesystemPath);
    CFolder(const CFolder& other);
    virtual ~CFolder();
    // A folder changes its path only by being renamed.
    CFolder& operator=(const CFolder& other) = delete;

    const CFilesystemPath& getFilesystemPath() const;
    CString getName() const;
    CFolder getParentFolder() const;
    // By name only: items of the same name in different folders compare as 0.
    SInt32 compareByName(const CFolder& other) const;

    virtual bool operator==(const CFolder& other) const;
    virtual void hashInto(CHasher& hasher) const;

    // Follows a failure report with the line that names this folder.
    void logAsError(const CString& prefix) const;

    // The new name must be one component (no "/" or NUL, not "." or ".."): the item stays in its folder.
    SError rename(const CString& newName);
    // One level, mode 0777 before the umask.
    SError create() const;
    // Removes an empty folder only.
    SError remove() const;
    // False for a plain file.
    bool doesExist() const;

    // A folder whose name ends in a bundle extension (".app", ".bundle", ".framework", ".lv2", ".vst").
    bool isPackage() const;

    static const CFolder& getTemporaryFolder();
    static const CFolder& getHomeFolder();
    static const CFolder& getSystemFrameworksFolder();
    static const CFolder& getLocalLibraryFolder();
    static const CFolder& getLocalApplicationSupportFolder();
    static const CFolder& getLocalAudioPlugInsFolder();
    static const CFolder& getLocalAudioPresetsFolder();
    static const CFolder& getUserLibraryFolder();
    static const CFolder& getUserApplicationSupportFolder();
    static const CFolder& getUserAudioPlugInsFolder();
    static const CFolder& getUserAudioPresetsFolder();
    static const CFolder& getUserLogsFolder();
    static const CFolder& getDesktopFolder();
    static const CFolder& getUserMusicFolder();

    static void registerErrorMessages();

private:
    // Copies made before keep the old path.
    void setFilesystemPath(const CFilesystemPath& filesystemPath);

    CFolderInternals* mInternals;
};
