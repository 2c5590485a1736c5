#include "CXDGFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

std::string CXDGFolders::getHomePath()
{
    const char* home = std::getenv("HOME");
    if ((home != nullptr) && (home[0] == '/'))
        return home;
    const struct passwd* entry = ::getpwuid(::getuid());

    return ((entry != nullptr) && (entry->pw_dir != nullptr)) ? entry->pw_dir : "/";
}

std::string CXDGFolders::getBasePath(const char* variable, const char* defaultInHome)
{
    const char* value = std::getenv(variable);

    return ((value != nullptr) && (value[0] == '/')) ? std::string(value) : getHomePath() + "/" + defaultInHome;
}

bool CXDGFolders::makeFolders(const std::string& path)
{
    // From the top down: a parent made by another process at the same time counts as made.
    for (size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
        std::string folder = path.substr(0, end);
        if (!folder.empty() && (::mkdir(folder.c_str(), 0700) != 0) && (errno != EEXIST))
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }

    return true;
}

}
