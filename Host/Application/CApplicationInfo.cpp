/*
 * Answers bundle questions from a key and value map that starts out with the build's constants,
 * and finds the program's folders through the /proc/self/exe link. Reading, replacing and
 * restoring facts share one map under one lock, while the path calls leave the map alone and look
 * at the file system anew each time.
 */
#include "CApplicationInfo.h"

#include "ApplicationFacts.h"

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Host {

namespace {

using SFacts = std::map<std::string, std::string>;

SFacts sGetBuildFacts()
{
    return {
            {"CFBundleName", SONARIUM_APPLICATION_NAME},
            {"CFBundleDisplayName", SONARIUM_APPLICATION_DISPLAY_NAME},
            {"CFBundleShortVersionString", SONARIUM_APPLICATION_VERSION},
            {"CFBundleVersion", SONARIUM_APPLICATION_BUILD},
            {"CFBundleShortCopyrightString", SONARIUM_APPLICATION_COPYRIGHT},
            {"CFBundleIdentifier", SONARIUM_APPLICATION_IDENTIFIER},
    };
}

// Lock and map are function statics, made on first use, so they are ready even for callers that
// run during static initialization.
std::mutex& sGetLock()
{
    static std::mutex sLock;
    return sLock;
}

// The caller must hold sGetLock() for as long as it uses the reference.
SFacts& sGetFacts()
{
    static SFacts sFacts = sGetBuildFacts();
    return sFacts;
}

bool sIsFolder(const std::string& path)
{
    struct stat status;
    return (stat(path.c_str(), &status) == 0) && S_ISDIR(status.st_mode);
}

} // namespace

std::string CApplicationInfo::getValue(const std::string& key)
{
    std::lock_guard<std::mutex> guard(sGetLock());
    auto found = sGetFacts().find(key);

    // The value is copied out while the lock is held.
    return (found != sGetFacts().end()) ? found->second : std::string();
}

std::string CApplicationInfo::getIdentifier()
{
    return getValue("CFBundleIdentifier");
}

std::string CApplicationInfo::getExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path without an error and adds no terminator. A result that fills
        // the buffer may be cut, so it is read again with twice the room.
        if ((size_t) length < buffer.size())
            return std::string(buffer.data(), (size_t) length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string CApplicationInfo::getExecutableFolder()
{
    std::string path = getExecutablePath();
    size_t slash = path.rfind('/');

    // "/opt/app/run" gives "/opt/app"; "/run" gives "/", not an empty string.
    return (slash == std::string::npos) ? std::string() : path.substr(0, (slash == 0) ? 1 : slash);
}

std::string CApplicationInfo::getResourcesFolder()
{
    std::string installed = getExecutableFolder() + "/Resources";
    if (sIsFolder(installed))
        return installed;

    return sIsFolder(SONARIUM_SOURCE_RESOURCES) ? std::string(SONARIUM_SOURCE_RESOURCES) : std::string();
}

void CApplicationInfo::setValueForTesting(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> guard(sGetLock());
    if (value.empty())
        sGetFacts().erase(key);
    else
        sGetFacts()[key] = value;
}

void CApplicationInfo::restoreFacts()
{
    std::lock_guard<std::mutex> guard(sGetLock());
    sGetFacts() = sGetBuildFacts();
}

}
