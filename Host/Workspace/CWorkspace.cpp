#include "CWorkspace.h"

#include "CPOSIXDescriptor.h"
#include "CProcessRunner.h"
#include "CResourceFork.h"
#include "CXDGFolders.h"
#include "CURLObject.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>

namespace Host {

namespace {

// Seconds from 1 January 1970 to 1 January 2001.
constexpr double kReferenceDateOffset = 978307200.0;
constexpr int kMaximumTrashNameTries = 10000;
// The longest name in files/: the record in info/ adds ".trashinfo" to it, and a name has at most 255 bytes.
constexpr size_t kMaximumTrashNameLength = 255 - 10;
// Trash records keep only the unreserved characters and "/" of a path as they are.
constexpr const char* kTrashPathEscapes = "!#$%&'()*+,:;=?@[]";

int32_t sGetReadErrorCode(int error)
{
    switch (error) {
        case ENOENT:
        case ENOTDIR:   return CURLObject::kErrorReadNoSuchFile;
        case EACCES:
        case EPERM:     return CURLObject::kErrorReadNoPermission;
        default:        return CURLObject::kErrorReadUnknown;
    }
}

int32_t sGetWriteErrorCode(int error)
{
    switch (error) {
        case ENOENT:    return CURLObject::kErrorNoSuchFile;
        case EEXIST:    return CURLObject::kErrorWriteFileExists;
        case EACCES:
        case EPERM:     return CURLObject::kErrorWriteNoPermission;
        case ENOSPC:
        case EDQUOT:    return CURLObject::kErrorWriteOutOfSpace;
        case EROFS:     return CURLObject::kErrorWriteVolumeReadOnly;
        default:        return CURLObject::kErrorWriteUnknown;
    }
}

bool sFail(int32_t code, int32_t* errorCode)
{
    *errorCode = code;
    return false;
}

// Closes the descriptor when it goes.
struct SDescriptor {
    explicit SDescriptor(int descriptor) : mDescriptor(descriptor) {}
    ~SDescriptor() { if (mDescriptor != -1) ::close(mDescriptor); }
    SDescriptor(const SDescriptor&) = delete;
    SDescriptor& operator=(const SDescriptor&) = delete;

    int mDescriptor;
};

// The most extents one call walks: a badly fragmented sparse file must not make one call long.
constexpr int kMaximumExtentsPerCall = 1024;
constexpr size_t kCopyBufferSize = 1 << 20;
constexpr const char* kCommentAttributeName = "user.xdg.comment";
constexpr const char* kTemporaryNamePattern = "/.sonarium-copy-XXXXXX";

// The count bytes at offset, to the same offset of the output: in the kernel until it refuses the pair (another
// filesystem, a kernel without it), then through a buffer. A source that ends early is ENODATA.
int sCopyRange(int input, int output, uint64_t offset, uint64_t count, bool& isInKernel)
{
    std::vector<char> buffer;
    while (count > 0) {
        ssize_t moved;
        if (isInKernel) {
            loff_t from = (loff_t) offset, to = (loff_t) offset;
            moved = ::copy_file_range(input, &from, output, &to, (size_t) std::min<uint64_t>(count, 1ULL << 30), 0);
            if ((moved < 0) && ((errno == EXDEV) || (errno == EINVAL) || (errno == ENOSYS) ||
                                (errno == EOPNOTSUPP) || (errno == EBADF))) {
                isInKernel = false;
                continue;
            }
        } else {
            buffer.resize(kCopyBufferSize);
            moved = ::pread(input, buffer.data(), (size_t) std::min<uint64_t>(count, buffer.size()), (off_t) offset);
            if ((moved > 0) && ((::lseek(output, (off_t) offset, SEEK_SET) < 0) ||
                                !CPOSIXDescriptor::writeAll(output, buffer.data(), (size_t) moved)))
                return errno;
        }
        if ((moved < 0) && (errno == EINTR))
            continue;
        if (moved < 0)
            return errno;
        if (moved == 0)
            return ENODATA;
        offset += (uint64_t) moved;
        count -= (uint64_t) moved;
    }

    return 0;
}

// From offset on, up to budget bytes of data; the holes between are passed over (a filesystem that knows none
// shows the whole file as data). A hole at the end is kept by giving the output its size.
int sCopyExtents(int input, int output, uint64_t size, uint64_t& offset, uint64_t budget, bool& isInKernel)
{
    for (int extent = 0; (offset < size) && (budget > 0) && (extent < kMaximumExtentsPerCall); extent++) {
        off_t data = ::lseek(input, (off_t) offset, SEEK_DATA);
        if ((data < 0) && (errno == ENXIO)) {
            offset = size;
            return (::ftruncate(output, (off_t) size) == 0) ? 0 : errno;
        }
        if (data < 0)
            data = (off_t) offset;
        off_t hole = ::lseek(input, data, SEEK_HOLE);
        if ((hole <= data) || ((uint64_t) hole > size))
            hole = (off_t) size;
        offset = std::min<uint64_t>((uint64_t) data, size);
        uint64_t count = std::min<uint64_t>((uint64_t) hole - offset, budget);
        int error = sCopyRange(input, output, offset, count, isInKernel);
        if (error != 0)
            return error;
        offset += count;
        budget -= count;
    }

    return 0;
}

int sCopyWhole(int input, int output, uint64_t size)
{
    uint64_t offset = 0;
    bool isInKernel = true;
    int error = 0;
    while ((error == 0) && (offset < size))
        error = sCopyExtents(input, output, size, offset, UINT64_MAX, isInKernel);

    return error;
}

// The source's comment, permission bits and times; the times last, since every change before them moves them.
int sCopyAttributes(int input, int output)
{
    struct stat status;
    if (::fstat(input, &status) != 0)
        return errno;
    std::vector<char> comment(4096);
    ssize_t length = ::fgetxattr(input, kCommentAttributeName, comment.data(), comment.size());
    if ((length < 0) && (errno == ERANGE)) {
        length = ::fgetxattr(input, kCommentAttributeName, nullptr, 0);
        comment.resize((size_t) std::max<ssize_t>(length, 0));
        length = ::fgetxattr(input, kCommentAttributeName, comment.data(), comment.size());
    }
    if ((length >= 0) && (::fsetxattr(output, kCommentAttributeName, comment.data(), (size_t) length, 0) != 0) &&
            (errno != ENOTSUP))
        return errno;
    if (::fchmod(output, status.st_mode & 07777) != 0)
        return errno;
    struct timespec times[2] = {status.st_atim, status.st_mtim};

    return (::futimens(output, times) == 0) ? 0 : errno;
}

// An owner-only file of a new name in the folder.
int sMakeTemporary(const std::string& folder, std::string& path)
{
    std::string pattern = folder + kTemporaryNamePattern;
    int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor != -1)
        path = pattern;

    return descriptor;
}

// A whole copy of the source in a new temporary file of the folder; none, and no error, without a source.
int sCopyToTemporary(const std::string& source, const std::string& folder, std::string& temporary)
{
    temporary.clear();
    SDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.mDescriptor == -1)
        return (errno == ENOENT) ? 0 : errno;
    struct stat status;
    if (::fstat(input.mDescriptor, &status) != 0)
        return errno;
    SDescriptor output(sMakeTemporary(folder, temporary));
    if (output.mDescriptor == -1)
        return errno;
    int error = sCopyWhole(input.mDescriptor, output.mDescriptor, (uint64_t) status.st_size);
    if (error == 0)
        error = sCopyAttributes(input.mDescriptor, output.mDescriptor);
    if ((error == 0) && (::close(output.mDescriptor) != 0))
        error = errno;
    output.mDescriptor = -1;
    if (error != 0) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }

    return error;
}

bool sCopyFile(const std::string& source, const std::string& destination, const struct stat& status,
        int32_t* errorCode)
{
    SDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.mDescriptor == -1)
        return sFail(sGetReadErrorCode(errno), errorCode);
    SDescriptor output(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
    if (output.mDescriptor == -1)
        return sFail(sGetWriteErrorCode(errno), errorCode);

    int error = sCopyWhole(input.mDescriptor, output.mDescriptor, (uint64_t) status.st_size);
    if (error != 0)
        return sFail(((error == EIO) || (error == ENODATA)) ? sGetReadErrorCode(error) : sGetWriteErrorCode(error),
                     errorCode);
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(output.mDescriptor, times);
    if (::close(output.mDescriptor) != 0) {
        output.mDescriptor = -1;
        return sFail(sGetWriteErrorCode(errno), errorCode);
    }
    output.mDescriptor = -1;

    return true;
}

bool sCopyTree(const std::string& source, const std::string& destination, int32_t* errorCode)
{
    struct stat status;
    if (::lstat(source.c_str(), &status) != 0)
        return sFail(sGetReadErrorCode(errno), errorCode);
    if (S_ISLNK(status.st_mode)) {
        std::vector<char> target((size_t) status.st_size + 1);
        ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
        if (length < 0)
            return sFail(sGetReadErrorCode(errno), errorCode);
        return (::symlink(std::string(target.data(), (size_t) length).c_str(), destination.c_str()) == 0) ||
                sFail(sGetWriteErrorCode(errno), errorCode);
    }
    if (!S_ISDIR(status.st_mode))
        return sCopyFile(source, destination, status, errorCode);

    std::vector<CWorkspace::SFolderItem> items;
    if (!CWorkspace::getFolderContents(source, items, errorCode))
        return false;
    // Made writable for the copying; the source's bits are set once everything is in.
    if (::mkdir(destination.c_str(), (status.st_mode & 07777) | S_IRWXU) != 0)
        return sFail(sGetWriteErrorCode(errno), errorCode);
    for (const CWorkspace::SFolderItem& item : items)
        if (!sCopyTree(source + "/" + item.mName, destination + "/" + item.mName, errorCode))
            return false;
    ::chmod(destination.c_str(), status.st_mode & 07777);

    return true;
}

bool sSync(const std::string& path, int flags)
{
    SDescriptor descriptor(::open(path.c_str(), flags | O_CLOEXEC));

    return (descriptor.mDescriptor != -1) && (::fsync(descriptor.mDescriptor) == 0);
}

std::string sGetParentPath(const std::string& path)
{
    size_t separator = path.rfind('/');

    return ((separator == std::string::npos) || (separator == 0)) ? std::string("/") : path.substr(0, separator);
}

// "folder/" names the folder itself.
std::string sGetPathWithoutFinalSlashes(const std::string& path)
{
    size_t end = path.find_last_not_of('/');

    return (end == std::string::npos) ? path.substr(0, 1) : path.substr(0, end + 1);
}

std::string sGetTrashPath()
{
    return CXDGFolders::getBasePath("XDG_DATA_HOME", ".local/share") + "/Trash";
}

// The highest folder above the item that is still on the item's filesystem: where that filesystem's Trash is.
std::string sGetFilesystemTop(const std::string& path, dev_t device)
{
    std::string top = sGetParentPath(path);
    while (top != "/") {
        std::string parent = sGetParentPath(top);
        struct stat status;
        if ((::stat(parent.c_str(), &status) != 0) || (status.st_dev != device))
            break;
        top = parent;
    }

    return top;
}

// Made when missing; true only for a real folder of this user, never for a link someone else planted there.
bool sMakeOwnFolder(const std::string& path)
{
    if ((::mkdir(path.c_str(), 0700) != 0) && (errno != EEXIST))
        return false;
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode) || (status.st_uid != ::getuid())) {
        errno = EACCES;
        return false;
    }

    return true;
}

// A Trash whose folder, files/ and info/ are real folders of this user; a link there would send the item or its
// record wherever it points.
bool sMakeOwnTrashFolders(const std::string& trash)
{
    return sMakeOwnFolder(trash) && sMakeOwnFolder(trash + "/files") && sMakeOwnFolder(trash + "/info");
}

// The Trash of another filesystem: $top/.Trash/$uid where the administrator made a shared, sticky .Trash folder
// (a link does not count), otherwise $top/.Trash-$uid. Empty, with errno set, when neither can be had.
std::string sGetFilesystemTrashPath(const std::string& top)
{
    std::string base = (top == "/") ? std::string() : top;
    std::string uid = std::to_string(::getuid());
    std::string shared = base + "/.Trash";
    struct stat status;
    if ((::lstat(shared.c_str(), &status) == 0) && S_ISDIR(status.st_mode) && ((status.st_mode & S_ISVTX) != 0) &&
            sMakeOwnFolder(shared + "/" + uid))
        return shared + "/" + uid;
    std::string own = base + "/.Trash-" + uid;

    return sMakeOwnFolder(own) ? own : std::string();
}

// The name in files/ and, with ".trashinfo", in info/: numbered before the extension after a clash, and shortened
// (between whole characters, the extension kept) so that the record's name still fits the filesystem.
std::string sGetTrashName(const std::string& name, int attempt)
{
    size_t dot = name.rfind('.');
    bool hasExtension = (dot != std::string::npos) && (dot != 0);
    std::string number = (attempt == 1) ? std::string() : "." + std::to_string(attempt);
    std::string extension = hasExtension ? name.substr(dot) : std::string();
    std::string stem = hasExtension ? name.substr(0, dot) : name;
    if (number.size() + extension.size() >= kMaximumTrashNameLength) {
        stem = name;
        extension.clear();
    }
    size_t room = kMaximumTrashNameLength - number.size() - extension.size();
    if (stem.size() > room) {
        while ((room > 0) && ((stem[room] & 0xC0) == 0x80))
            room--;
        stem.resize(room);
    }

    return stem + number + extension;
}

std::string sGetTrashInfo(const std::string& path)
{
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);

    return "[Trash Info]\nPath=" + CURLObject::createStringByAddingPercentEscapes(path, kTrashPathEscapes) +
            "\nDeletionDate=" + date + "\n";
}

double sGetReferenceTime(const struct statx_timestamp& timestamp)
{
    return (double) timestamp.tv_sec - kReferenceDateOffset + (double) timestamp.tv_nsec / 1e9;
}

bool sStartOpener(const std::string& path)
{
    return CProcessRunner::start("xdg-open", {path}) == 0;
}

// The Exec value of the entry's main group, with the escapes of desktop-entry strings undone.
bool sGetExecLine(const std::string& path, std::string& exec)
{
    std::ifstream file(path);
    bool isInMainGroup = false;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && (line[0] == '['))
            isInMainGroup = line == "[Desktop Entry]";
        else if (isInMainGroup && (line.compare(0, 5, "Exec=") == 0)) {
            exec.clear();
            for (size_t i = 5; i < line.size(); i++) {
                if ((line[i] == '\\') && (i + 1 < line.size())) {
                    char next = line[++i];
                    exec += (next == 's') ? ' ' : (next == 'n') ? '\n' : (next == 't') ? '\t' : (next == 'r') ? '\r' :
                            next;
                } else
                    exec += line[i];
            }
            return true;
        }
    }

    return false;
}

// Words split at blanks; double quotes group, and inside them a backslash escapes the next character.
std::vector<std::string> sSplitExecLine(const std::string& exec)
{
    std::vector<std::string> words;
    std::string word;
    bool hasWord = false, isQuoted = false;
    for (size_t i = 0; i < exec.size(); i++) {
        char character = exec[i];
        if (isQuoted && (character == '\\') && (i + 1 < exec.size()))
            word += exec[++i];
        else if (character == '"') {
            isQuoted = !isQuoted;
            hasWord = true;
        } else if (!isQuoted && ((character == ' ') || (character == '\t'))) {
            if (hasWord)
                words.push_back(word);
            word.clear();
            hasWord = false;
        } else {
            word += character;
            hasWord = true;
        }
    }
    if (hasWord)
        words.push_back(word);

    return words;
}

// The command lines that open the paths: one per path for %f and %u, one for all otherwise. Field codes that
// name no file go; "%%" is a percent sign.
std::vector<std::vector<std::string>> sGetCommandLines(const std::vector<std::string>& words,
        const std::vector<std::string>& paths)
{
    bool isPerFile = std::any_of(words.begin(), words.end(),
            [](const std::string& word) { return (word == "%f") || (word == "%u"); });
    bool takesFiles = isPerFile || std::any_of(words.begin(), words.end(),
            [](const std::string& word) { return (word == "%F") || (word == "%U"); });
    std::vector<std::vector<std::string>> commandLines;
    for (size_t index = 0; index < (isPerFile ? paths.size() : 1); index++) {
        std::vector<std::string> arguments;
        for (const std::string& word : words) {
            if ((word == "%f") || (word == "%u"))
                arguments.push_back(paths[index]);
            else if ((word == "%F") || (word == "%U"))
                arguments.insert(arguments.end(), paths.begin(), paths.end());
            else if ((word.size() == 2) && (word[0] == '%') && (word[1] != '%'))
                continue;
            else {
                std::string argument;
                for (size_t i = 0; i < word.size(); i++)
                    if ((word[i] != '%') || ((i + 1 < word.size()) && (word[++i] == '%')))
                        argument += word[i];
                arguments.push_back(argument);
            }
        }
        if (!takesFiles)
            arguments.insert(arguments.end(), paths.begin(), paths.end());
        commandLines.push_back(arguments);
    }

    return commandLines;
}

} // namespace

bool CWorkspace::getFolderContents(const std::string& path, std::vector<SFolderItem>& items, int32_t* errorCode)
{
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
        return sFail(sGetReadErrorCode(errno), errorCode);
    items.clear();
    while (const struct dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if ((name == ".") || (name == ".."))
            continue;
        // The entry's own type, as lstat would give it; a second walk of the whole path only where the file
        // system does not say.
        bool isDirectory = (entry->d_type == DT_DIR);
        struct stat status;
        if (entry->d_type == DT_UNKNOWN)
            isDirectory = (::lstat((path + "/" + name).c_str(), &status) == 0) && S_ISDIR(status.st_mode);
        items.push_back(SFolderItem{name, isDirectory});
    }
    ::closedir(folder);
    std::sort(items.begin(), items.end(),
            [](const SFolderItem& item1, const SFolderItem& item2) { return item1.mName < item2.mName; });

    return true;
}

bool CWorkspace::copyItem(const std::string& source, const std::string& destination, int32_t* errorCode)
{
    struct stat status;
    if (::lstat(destination.c_str(), &status) == 0)
        return sFail(CURLObject::kErrorWriteFileExists, errorCode);
    if (sCopyTree(source, destination, errorCode))
        return true;
    std::error_code error;
    std::filesystem::remove_all(destination, error);

    return false;
}

CWorkspace::CFileCopy::~CFileCopy()
{
    abort();
}

int CWorkspace::CFileCopy::begin(const std::string& source, const std::string& destination)
{
    abort();
    mInput = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if ((mInput == -1) || (::fstat(mInput, &status) != 0)) {
        int error = errno;
        abort();
        return error;
    }
    if (!S_ISREG(status.st_mode)) {
        abort();
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    }
    mOutput = sMakeTemporary(sGetParentPath(destination), mTemporary);
    if (mOutput == -1) {
        int error = errno;
        abort();
        return error;
    }
    mSource = source;
    mDestination = destination;
    mSize = (uint64_t) status.st_size;
    mOffset = 0;
    mIsInKernel = true;

    return 0;
}

int CWorkspace::CFileCopy::copy(uint64_t count, bool& isDone)
{
    isDone = false;
    if (mOutput == -1)
        return EBADF;
    int error = sCopyExtents(mInput, mOutput, mSize, mOffset, count, mIsInKernel);
    if (error != 0) {
        abort();
        return error;
    }
    isDone = mOffset >= mSize;

    return 0;
}

// The companion is copied whole beside the destination before the copy takes its name, and follows it: a source
// without one leaves none behind of the file that was replaced.
int CWorkspace::CFileCopy::finish()
{
    if ((mOutput == -1) || (mOffset < mSize))
        return EBADF;
    std::string companion = CResourceFork::getCompanionPath(mDestination), companionTemporary;
    int error = sCopyAttributes(mInput, mOutput);
    if (error == 0)
        error = sCopyToTemporary(CResourceFork::getCompanionPath(mSource), sGetParentPath(mDestination),
                                 companionTemporary);
    if ((error == 0) && (::close(mOutput) != 0))
        error = errno;
    mOutput = -1;
    if ((error == 0) && (::rename(mTemporary.c_str(), mDestination.c_str()) != 0))
        error = errno;
    if (error == 0) {
        mTemporary.clear();
        if (!companionTemporary.empty() && (::rename(companionTemporary.c_str(), companion.c_str()) != 0))
            error = errno;
        else if (companionTemporary.empty() && (::unlink(companion.c_str()) != 0) && (errno != ENOENT))
            error = errno;
    }
    if (!companionTemporary.empty() && (error != 0))
        ::unlink(companionTemporary.c_str());
    abort();

    return error;
}

void CWorkspace::CFileCopy::abort()
{
    if (mOutput != -1)
        ::close(mOutput);
    if (mInput != -1)
        ::close(mInput);
    if (!mTemporary.empty())
        ::unlink(mTemporary.c_str());
    mInput = -1;
    mOutput = -1;
    mTemporary.clear();
}

bool CWorkspace::replaceItem(const std::string& item, const std::string& replacement, int32_t* errorCode)
{
    if (!sSync(replacement, O_RDONLY) || (::rename(replacement.c_str(), item.c_str()) != 0))
        return sFail(sGetWriteErrorCode(errno), errorCode);
    // The new name itself lives in the folder.
    sSync(sGetParentPath(item), O_RDONLY | O_DIRECTORY);

    return true;
}

bool CWorkspace::trashItem(const std::string& path, std::string* resultingPath, int32_t* errorCode)
{
    std::string itemPath = sGetPathWithoutFinalSlashes(path);
    struct stat status;
    if (::lstat(itemPath.c_str(), &status) != 0)
        return sFail(sGetWriteErrorCode(errno), errorCode);
    std::string trash = sGetTrashPath();
    if (!CXDGFolders::makeFolders(sGetParentPath(trash)) || !sMakeOwnTrashFolders(trash))
        return sFail(sGetWriteErrorCode(errno), errorCode);
    ::chmod(trash.c_str(), 0700);
    // An item cannot be renamed into a Trash on another filesystem: such items go to the Trash of their own
    // filesystem, whose records hold paths from its top, so they stay right wherever it is mounted next time.
    std::string recordedPath = itemPath;
    struct stat trashStatus;
    if ((::stat(trash.c_str(), &trashStatus) == 0) && (trashStatus.st_dev != status.st_dev) &&
            (itemPath[0] == '/')) {
        std::string top = sGetFilesystemTop(itemPath, status.st_dev);
        trash = sGetFilesystemTrashPath(top);
        if (trash.empty() || !sMakeOwnTrashFolders(trash))
            return sFail(sGetWriteErrorCode(errno), errorCode);
        recordedPath = itemPath.substr((top == "/") ? 1 : top.size() + 1);
    }

    std::string name = itemPath.substr(itemPath.rfind('/') + 1);
    // The record is made first and exclusively: it claims the name in files/ as the Trash layout has it.
    for (int attempt = 1; attempt <= kMaximumTrashNameTries; attempt++) {
        std::string trashName = sGetTrashName(name, attempt);
        std::string infoPath = trash + "/info/" + trashName + ".trashinfo";
        SDescriptor info(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if ((info.mDescriptor == -1) && (errno == EEXIST))
            continue;
        std::string record = sGetTrashInfo(recordedPath);
        if ((info.mDescriptor == -1) || !CPOSIXDescriptor::writeAll(info.mDescriptor, record.data(), record.size())) {
            int error = errno;
            ::unlink(infoPath.c_str());
            return sFail(sGetWriteErrorCode(error), errorCode);
        }
        std::string trashedPath = trash + "/files/" + trashName;
        bool isTaken = ::lstat(trashedPath.c_str(), &status) == 0;
        int error = (isTaken || (::rename(itemPath.c_str(), trashedPath.c_str()) == 0)) ? 0 : errno;
        if (isTaken || (error != 0)) {
            ::unlink(infoPath.c_str());
            if (isTaken)
                continue;
            return sFail(sGetWriteErrorCode(error), errorCode);
        }
        if (resultingPath != nullptr)
            *resultingPath = trashedPath;
        return true;
    }

    return sFail(CURLObject::kErrorWriteFileExists, errorCode);
}

bool CWorkspace::getDates(const std::string& path, double* creationDate, double* modificationDate,
        int32_t* errorCode)
{
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &status) != 0)
        return sFail(sGetReadErrorCode(errno), errorCode);
    *modificationDate = sGetReferenceTime(status.stx_mtime);
    *creationDate = ((status.stx_mask & STATX_BTIME) != 0) ? sGetReferenceTime(status.stx_btime) : *modificationDate;

    return true;
}

bool CWorkspace::getItemStatus(const std::string& path, SItemStatus& status, int32_t* errorCode)
{
    struct statx item;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME,
                &item) != 0)
        return sFail(sGetReadErrorCode(errno), errorCode);
    status.mKind = S_ISREG(item.stx_mode) ? SItemStatus::EKind::kRegular :
            S_ISDIR(item.stx_mode) ? SItemStatus::EKind::kFolder :
            S_ISLNK(item.stx_mode) ? SItemStatus::EKind::kLink : SItemStatus::EKind::kOther;
    status.mSize = item.stx_size;
    status.mModificationDate = sGetReferenceTime(item.stx_mtime);
    status.mCreationDate = ((item.stx_mask & STATX_BTIME) != 0) ? sGetReferenceTime(item.stx_btime) :
            status.mModificationDate;

    return true;
}

bool CWorkspace::openItem(const std::string& path)
{
    return sStartOpener(path);
}

bool CWorkspace::revealItem(const std::string& path)
{
    return sStartOpener(sGetParentPath(path));
}

bool CWorkspace::openItemsWithApplication(const std::vector<std::string>& paths, const std::string& application,
        int32_t* errorCode)
{
    std::vector<std::vector<std::string>> commandLines;
    if (!getApplicationCommandLines(paths, application, commandLines, errorCode))
        return false;
    for (const std::vector<std::string>& arguments : commandLines) {
        int error = CProcessRunner::start(arguments);
        if (error != 0)
            return sFail(sGetReadErrorCode(error), errorCode);
    }

    return true;
}

bool CWorkspace::getApplicationCommandLines(const std::vector<std::string>& paths, const std::string& application,
        std::vector<std::vector<std::string>>& commandLines, int32_t* errorCode)
{
    commandLines.clear();
    bool isEntry = (application.size() > 8) && (application.compare(application.size() - 8, 8, ".desktop") == 0);
    if (isEntry) {
        std::string exec;
        if (::access(application.c_str(), R_OK) != 0)
            return sFail(sGetReadErrorCode(errno), errorCode);
        std::vector<std::string> words = sGetExecLine(application, exec) ? sSplitExecLine(exec) :
                std::vector<std::string>();
        if (words.empty())
            return sFail(CURLObject::kErrorReadCorruptFile, errorCode);
        commandLines = sGetCommandLines(words, paths);
    } else {
        if (::access(application.c_str(), X_OK) != 0)
            return sFail(sGetReadErrorCode(errno), errorCode);
        std::vector<std::string> arguments = {application};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        commandLines.push_back(arguments);
    }

    return true;
}

}
