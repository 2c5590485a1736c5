#include "CFolderX.h"

#include "CArray.h"
#include "CFileX.h"
#include "CFolder.h"
#include "CLogServices.h"
#include "CString.h"
#include "CWorkspace.h"
#include "FileObjectReporting.h"

#include <cerrno>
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

SError sGetPOSIXResult(int result)
{
    return (result == 0) ? kNoError : makePOSIXError(errno);
}

// A folder without a location fails every call on its path rather than acting on the fallback text.
SError sGetPath(const CFolderX& folder, std::string& path)
{
    if (folder.getURL().getCFURLRef() == nullptr)
        return kURLHasNoURLError;
    path = folder.getPath().getCString().getBytes();

    return kNoError;
}

SError sReport(SError error, const char* action, const CFolderX& folder, const char* method, UInt32 line)
{
    return reportFileObjectError(error, action, "folder", folder, __FILE__, method, line);
}

#define ReportFolderError(error, action)        sReport(error, action, *this, __func__, __LINE__)

// Never freed: the folders are asked for until the end of the program. Built from the toolbox's answer, so that
// both file families agree on where each folder is.
const CFolderX* sMakeFolder(const CFolder& folder)
{
    return new CFolderX(sMakeFolderURL(folder.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX)));
}

} // namespace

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

    return (sGetPath(*this, path) == kNoError) && (::stat(path.c_str(), &status) == 0) && S_ISDIR(status.st_mode);
}

bool CFolderX::isPackage() const
{
    std::string path;

    return (sGetPath(*this, path) == kNoError) && CFolder(CFilesystemPath(getPath())).isPackage();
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
    SError error = sGetPath(*this, path);
    if (error == kNoError)
        error = sGetPOSIXResult(::mkdir(path.c_str(), 0777));

    return (error != kNoError) ? ReportFolderError(error, "creating folder") : kNoError;
}

SError CFolderX::remove()
{
    std::string path;
    SError error = sGetPath(*this, path);
    if (error == kNoError) {
        // Links inside are removed, never followed.
        std::error_code result;
        std::filesystem::remove_all(std::filesystem::path(path), result);
        error = result ? makePOSIXError(result.value()) : kNoError;
    }

    return (error != kNoError) ? ReportFolderError(error, "removing folder") : kNoError;
}

SError CFolderX::rename(const CString& newName)
{
    std::string path;
    SError error = newName.contains(CString("/"), 0) ? makePOSIXError(EINVAL) : sGetPath(*this, path);
    CURLCFImplementation newURL =
            mInternals->mURL.getFilesystemURLByDeletingLastPathComponent().getFilesystemURLByAppendingPathComponent(
                    newName, true);
    if (error == kNoError)
        error = sGetPOSIXResult(::rename(path.c_str(), newURL.getFilesystemPath(0).getCString()));
    if (error != kNoError)
        return ReportFolderError(error, "renaming folder");
    mInternals->mURL = newURL;

    return kNoError;
}

SError CFolderX::getContents(TPtrArray<CFolderX*>* folders, TPtrArray<CFileX*>* files) const
{
    std::string path;
    std::vector<Host::CWorkspace::SFolderItem> items;
    int32_t errorCode = 0;
    SError error = sGetPath(*this, path);
    if ((error == kNoError) && !Host::CWorkspace::getFolderContents(path, items, &errorCode))
        error = makeError('NSEr', (UInt32) errorCode);
    if (error != kNoError)
        return ReportFolderError(error, "getting contents of folder");

    for (const Host::CWorkspace::SFolderItem& item : items) {
        CString name(item.mName.data(), (SInt32) item.mName.size(), CString::kEncodingUTF8);
        if (item.mIsDirectory && (folders != nullptr))
            folders->add(new CFolderX(*this, name));
        else if (!item.mIsDirectory && (files != nullptr))
            files->add(new CFileX(*this, name, 0));
    }

    return kNoError;
}

SError CFolderX::copyFrom(const CFolderX& source)
{
    if (!source.doesExist())
        return sReport(kFolderXDoesNotExistError, "checking source folder", source, __func__, __LINE__);
    if (doesExist())
        return ReportFolderError(kFolderXAlreadyExistsError, "copying folder");
    SError error = create();
    TPtrArray<CFolderX*> folders(true);
    TPtrArray<CFileX*> files(true);
    if (error == kNoError)
        error = source.getContents(&folders, &files);
    for (UInt32 i = 0; (error == kNoError) && (i < folders.getCount()); i++)
        error = CFolderX(*this, folders[i]->getName()).copyFrom(*folders[i]);
    for (UInt32 i = 0; (error == kNoError) && (i < files.getCount()); i++)
        error = CFileX(*this, files[i]->getName(), 0).copyFrom(*files[i]);

    return error;
}

SError CFolderX::revealInFinder()
{
    std::string path;
    bool isOpened = (sGetPath(*this, path) == kNoError) && Host::CWorkspace::openItem(path);

    return isOpened ? kNoError : ReportFolderError(kFileXUnableToRevealError, "");
}

const CFolderX* CFolderX::getTemporaryFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getTemporaryFolder());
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

const CFolderX* CFolderX::getSystemFrameworksFolder()
{
    static const CFolderX* sFolder = sMakeFolder(CFolder::getSystemFrameworksFolder());
    return sFolder;
}
