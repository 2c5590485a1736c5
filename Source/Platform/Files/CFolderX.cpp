/*
 * Represents a folder by its location alone: building, copying or comparing such an object opens
 * nothing on disk. Work on the disk begins when a method such as create, remove or getContents
 * turns the location into a POSIX path through getFileObjectPath, and a failure there is reported
 * with the folder and the calling method before the error is returned. copyFrom builds on these
 * methods and calls itself for each subfolder. The static getters hand out shared folders, each
 * made on its first request and kept until the program ends.
 */
#include "CFolderX.h"

#include "CArray.h"
#include "CFileX.h"
#include "CFolder.h"
#include "CLogServices.h"
#include "CString.h"
#include "CWorkspace.h"
#include "FileObjectSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

struct CFolderInternalsX {
    explicit CFolderInternalsX(const CURLCFImplementation& url) : mURL(url) {}

    CURLCFImplementation mURL;
};

namespace {

CURLCFImplementation sMakeFolderURL(const CString& path)
{
    return CURLCFImplementation(path, true, 0);
}

SError sReport(SError error, const char* action, const CFolderX& folder, const char* method, UInt32 line)
{
    return reportFileObjectError(error, action, "folder", folder, __FILE__, method, line);
}

// A macro, so that __func__ and __LINE__ are those of the method that failed. It uses *this, so to
// report about another folder a method calls sReport itself, as copyFrom does for its source.
#define ReportFolderError(error, action)        sReport(error, action, *this, __func__, __LINE__)

// Names that are not valid UTF-8 cannot be named by a path of ours: they are left out, with one log line each
// that shows the bytes that are not plain printable ASCII as \xNN.
bool sIsNameValid(const CString& name, const std::string& bytes, const std::string& folderPath)
{
    // The name was decoded from these same bytes as UTF-8, so a valid name gives them back
    // unchanged and any difference means that the decoding failed.
    if (std::strcmp(name.getCString(), bytes.c_str()) == 0)
        return true;
    std::string escaped;
    for (unsigned char byte : bytes) {
        char text[8];
        // The backslash is escaped too, so that an escape in the log can't be confused with a real
        // backslash: the bytes 61 FF 5C are shown as a\xFF\x5C. The longest result is four
        // characters and the terminator.
        std::snprintf(text, sizeof(text), ((byte < 0x20) || (byte >= 0x7F) || (byte == '\\')) ? "\\x%02X" : "%c",
                      byte);
        escaped += text;
    }
    CLogServices::logMessage(CString("Passing over a name that is not valid UTF-8: ") +
            CString(folderPath.c_str()) + CString("/") + CString(escaped.c_str()));

    return false;
}

// Never freed: the folders are asked for until the end of the program. Built from the toolbox's answer, so that
// both file families agree on where each folder is.
const CFolderX* sMakeFolder(const CFolder& folder)
{
    return new CFolderX(sMakeFolderURL(folder.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX)));
}

std::string& sPrivateTemporaryPath()
{
    static std::string sPath;
    return sPath;
}

// Runs as an exit handler, where an exception would end the program abruptly, hence the error_code
// form of remove_all.
void sRemovePrivateTemporaryFolder()
{
    std::error_code error;
    std::filesystem::remove_all(sPrivateTemporaryPath(), error);
}

const CFolderX* sMakePrivateTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both lead to /tmp. mkdtemp overwrites the six X in place, so
    // the string must be writable, and afterwards it holds the real path of a new folder that only
    // its owner can enter.
    std::string pattern = std::string(((base != nullptr) && (*base != 0)) ? base : "/tmp") + "/Sonarium-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        CLogServices::logErrorText(CString("Can't make the private temporary folder in ") +
                CString(pattern.c_str()) + CString(": ") + CString(std::strerror(errno)));
        // The caller always gets an object, here one with a default location. No exit handler is
        // registered in this case, so nothing is removed later.
        return new CFolderX(CURLCFImplementation());
    }
    // Must come before atexit: this call constructs the static string, and statics constructed
    // before a handler is registered are destroyed after it has run. In the other order the
    // handler would read a destroyed string.
    sPrivateTemporaryPath() = pattern;
    std::atexit(sRemovePrivateTemporaryFolder);

    return new CFolderX(sMakeFolderURL(CString(pattern.c_str())));
}

} // namespace

// Copies the desktop folder's location. sMakeFolder must therefore keep using the constructor that
// takes a location, since this one would call getDesktopFolder again while its static is still
// being made.
CFolderX::CFolderX() : CFolderX(*getDesktopFolder())
{
}

CFolderX::CFolderX(const CFolderX& other) : mInternals(new CFolderInternalsX(other.mInternals->mURL))
{
}

CFolderX::CFolderX(const CURLCFImplementation& url) : mInternals(new CFolderInternalsX(url))
{
}

CFolderX::CFolderX(const CFolderX& parent, const CString& name) :
        mInternals(new CFolderInternalsX(parent.mInternals->mURL.getFilesystemURLByAppendingPathComponent(name,
                true)))
{
}

CFolderX::~CFolderX()
{
    delete mInternals;
}

CFolderX& CFolderX::operator=(const CFolderX& other)
{
    mInternals->mURL = other.mInternals->mURL;

    return *this;
}

bool CFolderX::operator==(const CFolderX& other) const
{
    return mInternals->mURL == other.mInternals->mURL;
}

const CURLCFImplementation& CFolderX::getURL() const
{
    return mInternals->mURL;
}

CString CFolderX::getPath() const
{
    return mInternals->mURL.getFilesystemPath(0);
}

CString CFolderX::getName() const
{
    return mInternals->mURL.getFilesystemLastPathComponent();
}

CFolderX CFolderX::getParentFolder() const
{
    return CFolderX(mInternals->mURL.getFilesystemURLByDeletingLastPathComponent());
}

bool CFolderX::doesExist() const
{
    std::string path;
    struct stat status;

    // stat follows links, so a link to a folder counts as existing, while a dangling link or a
    // plain file does not.
    return (getFileObjectPath(*this, path) == kNoError) && (::stat(path.c_str(), &status) == 0) &&
            S_ISDIR(status.st_mode);
}

bool CFolderX::isPackage() const
{
    std::string path;

    // The path conversion is only a check that the location has a path at all; the answer itself
    // comes from the toolbox's CFolder.
    return (getFileObjectPath(*this, path) == kNoError) && CFolder(CFilesystemPath(getPath())).isPackage();
}

void CFolderX::logDescription() const
{
    CLogServices::logMessage(CString("    Folder: ") + getPath());
}

SInt32 CFolderX::compareByName(CFolderX* folder1, CFolderX* folder2, void* userData)
{
    (void) userData;
    SInt32 result = folder1->getName().compareTo(folder2->getName(), CString::kCompareDefault);

    return (result < 0) ? -1 : ((result > 0) ? 1 : 0);
}

SError CFolderX::create()
{
    std::string path;
    SError error = getFileObjectPath(*this, path);
    // Makes one level only: a missing parent is an error, and so is anything already at this path.
    // The mode is narrowed by the process's umask.
    if (error == kNoError)
        error = getPOSIXResult(::mkdir(path.c_str(), 0777));

    return (error != kNoError) ? ReportFolderError(error, "creating folder") : kNoError;
}

SError CFolderX::remove()
{
    std::string path;
    SError error = getFileObjectPath(*this, path);
    if (error == kNoError) {
        // Links inside are removed, never followed.
        std::error_code result;
        // A path with nothing there counts as success. A failure midway leaves the folder partly
        // emptied.
        std::filesystem::remove_all(std::filesystem::path(path), result);
        error = result ? makePOSIXError(result.value()) : kNoError;
    }

    return (error != kNoError) ? ReportFolderError(error, "removing folder") : kNoError;
}

SError CFolderX::rename(const CString& newName)
{
    CURLCFImplementation newURL;
    SError error = renameFileObject(*this, newName, true, newURL);
    if (error != kNoError)
        return ReportFolderError(error, "renaming folder");
    // Changed only after the rename succeeded, so a failure leaves this object on the old
    // location. Other objects for this folder, or for items inside it, keep their old locations.
    mInternals->mURL = newURL;

    return kNoError;
}

// Either list may be null, and items of that kind are then skipped. The whole listing is read
// before anything is added, so an error leaves both lists as they were. The added objects are new,
// and no pointer to them is kept here.
SError CFolderX::getContents(TPtrArray<CFolderX*>* folders, TPtrArray<CFileX*>* files) const
{
    std::string path;
    std::vector<Host::CWorkspace::SFolderItem> items;
    int32_t errorCode = 0;
    SError error = getFileObjectPath(*this, path);
    if ((error == kNoError) && !Host::CWorkspace::getFolderContents(path, items, &errorCode))
        error = makeError('NSEr', (UInt32) errorCode);
    if (error != kNoError)
        return ReportFolderError(error, "getting contents of folder");

    // The folder's own path once, not again for each file in it.
    CString prefix = getURL().getFilesystemPath(0) + CString("/");
    // The root already ends in a slash: "/" stays "/", while "/a" becomes "/a/", giving "/a/b" for
    // a file b.
    std::string pathPrefix = (path == "/") ? path : path + "/";
    for (const Host::CWorkspace::SFolderItem& item : items) {
        CString name(item.mName.data(), (SInt32) item.mName.size(), CString::kEncodingUTF8);
        if (!sIsNameValid(name, item.mName, path))
            continue;
        if (item.mIsDirectory && (folders != nullptr))
            folders->add(new CFolderX(*this, name));
        else if (!item.mIsDirectory && (files != nullptr))
            files->add(new CFileX(CURLCFImplementation(prefix + name, false, 0), pathPrefix + item.mName));
    }

    return kNoError;
}

SError CFolderX::copyFrom(const CFolderX& source)
{
    // Reported through sReport because the macro would name the destination.
    if (!source.doesExist())
        return sReport(kFolderXDoesNotExistError, "checking source folder", source, __func__, __LINE__);
    if (doesExist())
        return ReportFolderError(kFolderXAlreadyExistsError, "copying folder");
    SError error = create();
    TPtrArray<CFolderX*> folders(true);
    TPtrArray<CFileX*> files(true);
    // The first error stops everything that follows, since both loops test it before each item.
    // What has been copied by then stays in place.
    if (error == kNoError)
        error = source.getContents(&folders, &files);
    // Each subfolder goes through the same checks and is created by its own call, so a whole tree
    // is copied depth first, with the files of a level after its subfolders.
    for (UInt32 i = 0; (error == kNoError) && (i < folders.getCount()); i++)
        error = CFolderX(*this, folders[i]->getName()).copyFrom(*folders[i]);
    for (UInt32 i = 0; (error == kNoError) && (i < files.getCount()); i++)
        error = CFileX(*this, files[i]->getName(), 0).copyFrom(*files[i]);

    return error;
}

SError CFolderX::revealInFinder()
{
    std::string path;
    // The folder isn't opened when its location has no path; both failures give the same error.
    bool isOpened = (getFileObjectPath(*this, path) == kNoError) && Host::CWorkspace::openItem(path);

    return isOpened ? kNoError : ReportFolderError(kFileXUnableToRevealError, "");
}

// The static is set once, on the first call, and every later call returns the same pointer, as in
// the getters below. Callers must not delete it, and a change of the environment after that call
// has no effect.
const CFolderX* CFolderX::getTemporaryFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getTemporaryFolder());
    return sFolder;
}

// The first call creates the folder on disk, and a failed attempt is not repeated. A normal exit
// deletes the folder with everything in it, so files meant to last must be moved out before.
const CFolderX* CFolderX::getPrivateTemporaryFolder()
{
    static const CFolderX* sFolder = sMakePrivateTemporaryFolder();
    return sFolder;
}

const CFolderX* CFolderX::getDesktopFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getDesktopFolder());
    return sFolder;
}

const CFolderX* CFolderX::getHomeFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getHomeFolder());
    return sFolder;
}

CFolderX CFolderX::getDefaultDestinationFolder()
{
    // Checked anew on each call, so the answer can change while the program runs. The home folder
    // is returned without a check.
    return getDesktopFolder()->doesExist() ? *getDesktopFolder() : *getHomeFolder();
}

const CFolderX* CFolderX::getUserLibraryFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getUserLibraryFolder());
    return sFolder;
}

const CFolderX* CFolderX::getUserMusicFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getUserMusicFolder());
    return sFolder;
}

const CFolderX* CFolderX::getUserApplicationSupportFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getUserApplicationSupportFolder());
    return sFolder;
}

const CFolderX* CFolderX::getUserAudioPlugInsFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getUserAudioPlugInsFolder());
    return sFolder;
}

const CFolderX* CFolderX::getUserAudioPresetsFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getUserAudioPresetsFolder());
    return sFolder;
}

const CFolderX* CFolderX::getLocalLibraryFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getLocalLibraryFolder());
    return sFolder;
}

const CFolderX* CFolderX::getLocalApplicationSupportFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getLocalApplicationSupportFolder());
    return sFolder;
}

const CFolderX* CFolderX::getLocalAudioPlugInsFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getLocalAudioPlugInsFolder());
    return sFolder;
}

const CFolderX* CFolderX::getLocalAudioPresetsFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getLocalAudioPresetsFolder());
    return sFolder;
}

// As with the other getters, the result is not tested for existence here; doesExist tells whether
// the folder is there.
const CFolderX* CFolderX::getSystemFrameworksFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getSystemFrameworksFolder());
    return sFolder;
}
