/*
 * Keeps the preferences of each application as a dictionary in memory, loaded from a property list
 * file at first use and written back only by synchronize. The public methods that touch this state
 * hold one process-wide lock through CLockedScope; the helpers rely on it and never take it
 * themselves. Loading either fills a domain, sets a damaged file aside or marks the domain so that
 * its file is not replaced. Writing goes through a temporary and a rename, with file locks telling
 * a live writer's temporary from an abandoned one. Warnings are collected on the way and reported
 * after unlocking.
 */
#include "CPreferencesStore.h"

#include "CPOSIXDescriptor.h"
#include "CXDGFolders.h"
#include "CApplicationInfo.h"
#include "CPropertyList.h"
#include "CPropertyListDictionary.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Host {

namespace {

struct SDomain {
    // Holds one reference, released when the domain is dropped. Null only until sLoad has run,
    // which is how sGetDomain recognises a new entry.
    CPropertyListDictionary* mValues = nullptr;
    bool mHasChanges = false;
    // The file exists but could not be read: it must not be replaced by what this process holds.
    bool mIsUnreadable = false;
};

struct SState {
    ~SState()
    {
        for (auto& entry : mDomains)
            entry.second.mValues->release();
    }

    std::mutex mLock;
    std::map<std::string, SDomain> mDomains;
    CPreferencesStore::FWarningProc mWarningProc = nullptr;
    unsigned long mWriteCount = 0;
    // Warnings wait until the lock is released: the procedure that reports them may read preferences itself.
    std::vector<std::string> mWarnings;
};

SState& sGetState()
{
    static SState sState;
    return sState;
}

void sWarn(const std::string& message)
{
    sGetState().mWarnings.push_back(message);
}

// Holds the lock, and reports the warnings made under it once it is released.
class CLockedScope {
public:
    // The mutex is not recursive, so a method holding a scope must not call one that opens
    // another. getDomainPath and getCurrentApplicationID open none and can be called under it.
    CLockedScope() { sGetState().mLock.lock(); }
    ~CLockedScope()
    {
        std::vector<std::string> warnings;
        warnings.swap(sGetState().mWarnings);
        CPreferencesStore::FWarningProc proc = sGetState().mWarningProc;
        sGetState().mLock.unlock();
        for (const std::string& warning : warnings)
            if (proc != nullptr)
                proc(warning);
            else
                std::fprintf(stderr, "%s\n", warning.c_str());
    }
};

std::string sGetFolder()
{
    return CXDGFolders::getBasePath("XDG_CONFIG_HOME", ".config") + "/Sonarium";
}

std::string sResolve(const std::string& applicationID)
{
    return applicationID.empty() ? CPreferencesStore::getCurrentApplicationID() : applicationID;
}

// The whole file, or false with errno set.
bool sReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t count = read(descriptor, buffer, sizeof(buffer));
        if ((count < 0) && (errno == EINTR))
            continue;
        if (count <= 0) {
            // close may change errno, and sLoad reports the error of the read.
            int error = errno;
            close(descriptor);
            errno = error;
            return count == 0;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

// False when the file stays where it is.
bool sSetAside(const std::string& path)
{
    std::string aside = path + ".corrupt";
    struct stat status;
    // lstat also finds a dangling link, so its name counts as taken and the rename does not
    // replace it. The names tried are .corrupt, .corrupt2, .corrupt3 and so on.
    for (int i = 2; lstat(aside.c_str(), &status) == 0; i++)
        aside = path + ".corrupt" + std::to_string(i);
    if (rename(path.c_str(), aside.c_str()) == 0) {
        sWarn("The preferences file " + path + " is damaged; it was set aside as " + aside +
                " and the preferences start afresh");
        return true;
    }
    sWarn("The preferences file " + path + " is damaged and could not be set aside (" + std::strerror(errno) +
            "); changes to it are kept in memory only");

    return false;
}

void sLoad(const std::string& applicationID, SDomain& domain)
{
    domain.mValues = CPropertyListDictionary::create();
    std::string path = CPreferencesStore::getDomainPath(applicationID);
    std::vector<uint8_t> bytes;
    if (path.empty() || sReadFile(path, bytes) || (errno == ENOENT)) {
        // An ID without a path, a missing file and a file of zero bytes all arrive here without
        // data; the domain keeps its empty dictionary and nothing is treated as damaged.
        if (bytes.empty())
            return;
    } else {
        domain.mIsUnreadable = true;
        sWarn("The preferences file " + path + " could not be read (" + std::strerror(errno) +
                "); changes to it are kept in memory only");
        return;
    }

    uint32_t errorCode = 0;
    CPropertyListObject* root = CPropertyList::createWithData(bytes.data(), bytes.size(), nullptr, &errorCode);
    CPropertyListDictionary* values = (root != nullptr) ? root->getAs<CPropertyListDictionary>() : nullptr;
    if (values != nullptr) {
        // values is root seen as a dictionary, so the reference from createWithData passes to the
        // domain and root is not released.
        domain.mValues->release();
        domain.mValues = values;
        return;
    }
    if (root != nullptr)
        root->release();
    // A damaged file that could not be moved is still at the path; the mark stops synchronize from
    // writing over it.
    domain.mIsUnreadable = !sSetAside(path);
}

SDomain& sGetDomain(const std::string& applicationID)
{
    SDomain& domain = sGetState().mDomains[applicationID];
    if (domain.mValues == nullptr)
        sLoad(applicationID, domain);

    return domain;
}

bool sSyncFolder(const std::string& folder)
{
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool synced = fsync(descriptor) == 0;
    close(descriptor);

    return synced;
}

// What mkostemp makes of path + kTemporarySuffix: the six characters stand for letters and digits.
constexpr const char* kTemporarySuffix = ".XXXXXX";
// Must equal the number of X characters in kTemporarySuffix, or sIsTemporaryName no longer
// recognises leftovers.
constexpr size_t kTemporaryRandomLength = 6;

bool sIsTemporaryName(const std::string& name, const std::string& fileName)
{
    if ((name.size() != fileName.size() + 1 + kTemporaryRandomLength) ||
            (name.compare(0, fileName.size(), fileName) != 0) || (name[fileName.size()] != '.'))
        return false;

    return std::all_of(name.begin() + (long) fileName.size() + 1, name.end(),
            [](char character) { return std::isalnum((unsigned char) character) != 0; });
}

// A writer holds its temporary locked until it is renamed or removed; one that nobody holds was left by a writer
// that was killed, and would otherwise stay forever. Only regular files of this user are taken, never a link.
void sRemoveStaleTemporaries(const std::string& folder, const std::string& fileName)
{
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return;
    while (const struct dirent* entry = readdir(entries)) {
        if (!sIsTemporaryName(entry->d_name, fileName))
            continue;
        // O_NONBLOCK keeps the open from hanging on a named pipe with a matching name.
        int descriptor = openat(dirfd(entries), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status;
        // The lock attempt does not wait: while a writer holds the lock it fails and the file
        // stays. Unlinking under the lock lets a writer that was still waiting for it notice the
        // loss in sCreateTemporary.
        if ((fstat(descriptor, &status) == 0) && S_ISREG(status.st_mode) && (status.st_uid == geteuid()) &&
                (flock(descriptor, LOCK_EX | LOCK_NB) == 0))
            unlinkat(dirfd(entries), entry->d_name, 0);
        close(descriptor);
    }
    closedir(entries);
}

// A new temporary beside the path, locked; one that a cleaner removed between its making and its locking is made
// again. -1 with errno set when there is none.
int sCreateTemporary(const std::string& path, std::string& temporary)
{
    for (;;) {
        temporary = path + kTemporarySuffix;
        int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0)
            return -1;
        struct stat status;
        if ((flock(descriptor, LOCK_EX) != 0) || (fstat(descriptor, &status) != 0)) {
            int error = errno;
            unlink(temporary.c_str());
            close(descriptor);
            errno = error;
            return -1;
        }
        // Between mkostemp and flock a cleaner may have locked and unlinked the file. The link
        // count is then 0 and the name is gone, so nothing written here could be renamed to the
        // path.
        if (status.st_nlink > 0)
            return descriptor;
        close(descriptor);
    }
}

bool sReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string folder = sGetFolder();
    if (!CXDGFolders::makeFolders(folder))
        return false;
    sRemoveStaleTemporaries(folder, path.substr(path.rfind('/') + 1));

    std::string temporary;
    int descriptor = sCreateTemporary(path, temporary);
    if (descriptor < 0)
        return false;
    // The data is flushed before the rename, so that after a crash the path does not name a file
    // whose contents never reached the disk.
    bool written = CPOSIXDescriptor::writeAll(descriptor, bytes.data(), bytes.size()) && (fsync(descriptor) == 0);
    written = (close(descriptor) == 0) && written;
    if (!written || (rename(temporary.c_str(), path.c_str()) != 0)) {
        unlink(temporary.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself durable. The new file is already in place, so
    // the result does not affect the return value.
    sSyncFolder(folder);

    return true;
}

// The domain keeps containers of its own, so that later changes to the caller's do not reach it unsynchronised.
// Null for what a property list cannot hold.
const CPropertyListObject* sCreateStoredCopy(const CPropertyListObject& value)
{
    // The caller must release the result in either case: a plain value is the same object
    // retained, a container is a new one, built by writing it as binary data and reading that
    // back.
    CPropertyListObject::EType type = value.getType();
    if ((type != CPropertyListObject::kTypeArray) && (type != CPropertyListObject::kTypeDictionary)) {
        value.retain();
        return &value;
    }
    std::vector<uint8_t> bytes;
    if (!CPropertyList::createData(value, CPropertyList::kFormatBinary, bytes))
        return nullptr;

    uint32_t errorCode = 0;

    return CPropertyList::createWithData(bytes.data(), bytes.size(), nullptr, &errorCode);
}

} // namespace

std::string CPreferencesStore::getCurrentApplicationID()
{
    return CApplicationInfo::getIdentifier();
}

std::string CPreferencesStore::getDomainPath(const std::string& applicationID)
{
    std::string name = sResolve(applicationID);
    // The ID becomes a file name: a slash would lead into another folder, and a NUL would end the
    // path early once it is passed on as a C string.
    if (name.empty() || (name == ".") || (name == "..") || (name.find('/') != std::string::npos) ||
            (name.find('\0') != std::string::npos))
        return std::string();

    return sGetFolder() + "/" + name + ".plist";
}

void CPreferencesStore::setWarningProc(FWarningProc proc)
{
    CLockedScope scope;
    sGetState().mWarningProc = proc;
}

const CPropertyListObject* CPreferencesStore::copyValue(const CText& key, const std::string& applicationID)
{
    CLockedScope scope;
    const CPropertyListObject* value = sGetDomain(sResolve(applicationID)).mValues->getObject(key);
    // Retained while the lock is held, because afterwards another thread may remove the key or
    // drop the domain, and the store's reference with it.
    if (value != nullptr)
        value->retain();

    return value;
}

void CPreferencesStore::setValue(const CText& key, const CPropertyListObject* value,
        const std::string& applicationID)
{
    CLockedScope scope;
    SDomain& domain = sGetDomain(sResolve(applicationID));
    if (value != nullptr) {
        const CPropertyListObject* copy = sCreateStoredCopy(*value);
        if (copy == nullptr)
            return;
        domain.mValues->setObject(key, *copy);
        copy->release();
    } else if (domain.mValues->containsKey(key))
        domain.mValues->removeValue(key);
    else
        return;
    // Reached only when the dictionary was touched. Removing an absent key returns earlier, so it
    // does not cause a write.
    domain.mHasChanges = true;
}

bool CPreferencesStore::synchronize(const std::string& applicationID)
{
    CLockedScope scope;
    std::string name = sResolve(applicationID);
    auto found = sGetState().mDomains.find(name);
    if (found == sGetState().mDomains.end())
        return true;
    SDomain& domain = found->second;
    // A domain just written stays in memory with the flag cleared, so it takes a second call to
    // drop it and let the next use read the file again.
    if (!domain.mHasChanges) {
        domain.mValues->release();
        sGetState().mDomains.erase(found);
        return true;
    }

    std::string path = getDomainPath(name);
    std::vector<uint8_t> bytes;
    // Failing here leaves mHasChanges set. A domain marked unreadable that has changes therefore
    // fails on each call until forgetDomains drops it; its warning was already given at loading.
    if (domain.mIsUnreadable || path.empty() ||
            !CPropertyList::createData(*domain.mValues, CPropertyList::kFormatBinary, bytes))
        return false;
    if (!sReplaceFile(path, bytes)) {
        sWarn("The preferences file " + path + " could not be written (" + std::strerror(errno) + ")");
        return false;
    }
    domain.mHasChanges = false;
    sGetState().mWriteCount++;

    return true;
}

unsigned long CPreferencesStore::getWriteCount()
{
    CLockedScope scope;
    return sGetState().mWriteCount;
}

void CPreferencesStore::forgetDomains()
{
    CLockedScope scope;
    // The dictionaries are plain pointers, so clearing the map alone would leak them. The write
    // count is kept.
    for (auto& entry : sGetState().mDomains)
        entry.second.mValues->release();
    sGetState().mDomains.clear();
}

}
