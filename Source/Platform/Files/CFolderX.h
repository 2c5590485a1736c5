// The folder object of the platform layer: one folder named by its location. Every copy has its own internals.
// The well-known folders are made once, on their first call, and live as long as the program.

#pragma once

#include "CURLCFImplementation.h"

class CFileX;
class CString;
template <typename T> class TPtrArray;
struct CFolderInternalsX;

constexpr SError kFolderXDoesNotExistError = makeError('Fold', 1);
constexpr SError kFolderXAlreadyExistsError = makeError('Fold', 2);

class CFolderX {
public:
    // The user's Desktop.
    CFolderX();
    CFolderX(const CFolderX& other);
    explicit CFolderX(const CURLCFImplementation& url);
    CFolderX(const CFolderX& parent, const CString& name);
    ~CFolderX();

    CFolderX& operator=(const CFolderX& other);
    bool operator==(const CFolderX& other) const;

    const CURLCFImplementation& getURL() const;
    CString getPath() const;
    CString getName() const;
    CFolderX getParentFolder() const;
    bool doesExist() const;
    bool isPackage() const;
    void logDescription() const;
    static SInt32 compareByName(CFolderX* folder1, CFolderX* folder2, void* userData);

    // One level, mode 0777 before the umask.
    SError create();
    // With everything in it.
    SError remove();
    // Within the same parent: a name holding "/" is refused.
    SError rename(const CString& newName);
    // New objects that the caller owns; either array may be null.
    SError getContents(TPtrArray<CFolderX*>* folders, TPtrArray<CFileX*>* files) const;
    // Copies the source's whole tree into this folder, which must not exist yet.
    SError copyFrom(const CFolderX& source);
    SError revealInFinder();

    static const CFolderX* getTemporaryFolder();
    // Made once under $TMPDIR (else /tmp) with mode 0700, so no other user can see or race the names made in it;
    // removed with everything in it when the program ends normally. On failure a folder that does not exist.
    static const CFolderX* getPrivateTemporaryFolder();
    static const CFolderX* getDesktopFolder();
    static const CFolderX* getHomeFolder();
    // Where outputs go until the user chooses: the Desktop, or the home folder while there is no Desktop (many
    // desktops here have none), so that a default never names a folder that is not there. Asked anew each time.
    static CFolderX getDefaultDestinationFolder();
    static const CFolderX* getUserLibraryFolder();
    static const CFolderX* getUserMusicFolder();
    static const CFolderX* getUserApplicationSupportFolder();
    static const CFolderX* getUserAudioPlugInsFolder();
    static const CFolderX* getUserAudioPresetsFolder();
    static const CFolderX* getLocalLibraryFolder();
    static const CFolderX* getLocalApplicationSupportFolder();
    static const CFolderX* getLocalAudioPlugInsFolder();
    static const CFolderX* getLocalAudioPresetsFolder();
    static const CFolderX* getSystemFrameworksFolder();

private:
    CFolderInternalsX* mInternals;
};
