#include "CFolder.h"

#include "CLogServices.h"
#include "CString.h"
#include "CXDGFolders.h"

#include <cstdlib>
#include <string>

namespace {

using Host::CXDGFolders;

// The environment is read on the first call of each well-known folder, never during static initialisation, so
// tests and sandboxes that point it elsewhere beforehand are followed. Relative paths are ignored like missing
// ones, as the XDG folders demand.
std::string sGetAbsolutePath(const char* name, const std::string& defaultPath)
{
    const char* value = std::getenv(name);

    return ((value != nullptr) && (value[0] == '/')) ? std::string(value) : defaultPath;
}

// The first entry of a colon-separated list of folders.
std::string sGetFirstXDGPath(const char* name, const char* defaultList)
{
    std::string list = sGetAbsolutePath(name, defaultList);

    return list.substr(0, list.find(':'));
}

// A user-dirs.dirs entry that names no usable folder leaves the folder of the usual name: the log says why, and
// nobody is asked, since the program works on without it.
std::string sGetUserDirectoryPath(const char* key, const char* defaultInHome)
{
    std::string problem;
    std::string path = CXDGFolders::getUserDirectoryPath(key, defaultInHome, &problem);
    if (!problem.empty())
        CLogServices::logMessage(CString("Passing over ") +
                CString(problem.c_str(), (SInt32) problem.size(), CString::kEncodingUTF8) + CString(", taking ") +
                CString(path.c_str(), (SInt32) path.size(), CString::kEncodingUTF8));

    return path;
}

// Never freed: the folders are asked for until the end of the program.
const CFolder& sMakeFolder(const CFilesystemPath& path)
{
    return *new CFolder(path);
}

const CFolder& sMakeFolder(const std::string& path)
{
    return sMakeFolder(CFilesystemPath(CString(path.c_str(), (SInt32) path.size(), CString::kEncodingUTF8)));
}

// A folder the program writes into: a new account does not have it yet. A failure shows when the first file
// there cannot be made.
const CFolder& sMakeWrittenFolder(const std::string& path)
{
    (void) CXDGFolders::makeFolders(path);

    return sMakeFolder(path);
}

const CFolder& sMakeFolder(const CFolder& folder, const char* components)
{
    return sMakeFolder(folder.getFilesystemPath().getPathByAppendingComponent(CString(components)));
}

} // namespace

bool CFolder::isPackage() const
{
    static const char* sBundleExtensions[] = {"app", "bundle", "framework", "lv2", "vst"};

    if (!doesExist())
        return false;
    CString extension = getFilesystemPath().getExtension();
    for (const char* bundleExtension : sBundleExtensions)
        if (extension.equals(CString(bundleExtension), CString::kCompareCaseInsensitive))
            return true;

    return false;
}

const CFolder& CFolder::getTemporaryFolder()
{
    static const CFolder& sFolder = sMakeFolder(sGetAbsolutePath("TMPDIR", "/tmp"));
    return sFolder;
}

const CFolder& CFolder::getHomeFolder()
{
    static const CFolder& sFolder = sMakeFolder(CXDGFolders::getHomePath());
    return sFolder;
}

const CFolder& CFolder::getSystemFrameworksFolder()
{
    static const CFolder& sFolder = sMakeFolder("/usr/lib");
    return sFolder;
}

const CFolder& CFolder::getLocalLibraryFolder()
{
    static const CFolder& sFolder = sMakeFolder(sGetFirstXDGPath("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    return sFolder;
}

const CFolder& CFolder::getLocalApplicationSupportFolder()
{
    static const CFolder& sFolder = sMakeFolder(getLocalLibraryFolder().getFilesystemPath());
    return sFolder;
}

const CFolder& CFolder::getLocalAudioPlugInsFolder()
{
    static const CFolder& sFolder = sMakeFolder(getLocalLibraryFolder(), "Audio/Plug-Ins");
    return sFolder;
}

const CFolder& CFolder::getLocalAudioPresetsFolder()
{
    static const CFolder& sFolder = sMakeFolder(getLocalLibraryFolder(), "Audio/Presets");
    return sFolder;
}

const CFolder& CFolder::getUserLibraryFolder()
{
    static const CFolder& sFolder = sMakeWrittenFolder(CXDGFolders::getBasePath("XDG_DATA_HOME", ".local/share"));
    return sFolder;
}

const CFolder& CFolder::getUserApplicationSupportFolder()
{
    static const CFolder& sFolder = sMakeFolder(getUserLibraryFolder().getFilesystemPath());
    return sFolder;
}

const CFolder& CFolder::getUserAudioPlugInsFolder()
{
    static const CFolder& sFolder = sMakeFolder(getUserLibraryFolder(), "Audio/Plug-Ins");
    return sFolder;
}

const CFolder& CFolder::getUserAudioPresetsFolder()
{
    static const CFolder& sFolder = sMakeFolder(getUserLibraryFolder(), "Audio/Presets");
    return sFolder;
}

const CFolder& CFolder::getUserLogsFolder()
{
    static const CFolder& sFolder = sMakeWrittenFolder(CXDGFolders::getBasePath("XDG_STATE_HOME", ".local/state") +
            "/Logs");
    return sFolder;
}

const CFolder& CFolder::getDesktopFolder()
{
    static const CFolder& sFolder = sMakeFolder(sGetUserDirectoryPath("XDG_DESKTOP_DIR", "Desktop"));
    return sFolder;
}

const CFolder& CFolder::getUserMusicFolder()
{
    static const CFolder& sFolder = sMakeFolder(sGetUserDirectoryPath("XDG_MUSIC_DIR", "Music"));
    return sFolder;
}
