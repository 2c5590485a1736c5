#include "CFolder.h"

#include "CXDGFolders.h"

#include <cstdlib>
#include <fstream>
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

// A value of user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes, with backslash escapes.
std::string sGetUserDirsValue(const std::string& quoted)
{
    if (quoted.empty() || (quoted[0] != '"'))
        return std::string();
    std::string value;
    for (size_t i = 1; (i < quoted.size()) && (quoted[i] != '"'); i++) {
        if ((quoted[i] == '\\') && (i + 1 < quoted.size()))
            i++;
        value += quoted[i];
    }
    if (value.compare(0, 5, "$HOME") == 0)
        return CXDGFolders::getHomePath() + value.substr(5);

    return (!value.empty() && (value[0] == '/')) ? value : std::string();
}

// As the XDG user folders have it: the entry of user-dirs.dirs, else the variable of the same name in the
// environment, else the folder of the usual name in the home folder.
std::string sGetUserDirectoryPath(const char* key, const char* defaultInHome)
{
    std::ifstream file(CXDGFolders::getBasePath("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string prefix = std::string(key) + "=";
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = sGetUserDirsValue(line.substr(prefix.size()));
        if (!value.empty())
            return value;
    }

    return sGetAbsolutePath(key, CXDGFolders::getHomePath() + "/" + defaultInHome);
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
