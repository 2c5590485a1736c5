/*
 * Turns a path into a shared object and looks up symbols in it through the system's dynamic
 * loader. create() settles the executable's path, asking sGetExecutableName() when the path is a
 * folder, and getFunctionPointer() opens that file on the first request and reuses the handle
 * afterwards. The destructor closes the handle, so pointers obtained from a bundle must not be
 * used after it is deleted. A failed request leaves its reason in mLoadError, which a later
 * success does not clear.
 */
#include "CBundle.h"

#include "CPropertyList.h"
#include "CPropertyListDictionary.h"
#include "CPropertyListObject.h"
#include "CText.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace Host {

namespace {

// Information files are small; anything larger is not one.
constexpr std::streamsize kMaximumInfoSize = 1 << 20;

// stat follows symbolic links, so a link counts as what it points to; a path that cannot be
// examined is of no kind.
bool sIsKind(const std::string& path, mode_t kind)
{
    struct stat status {};
    return (::stat(path.c_str(), &status) == 0) && ((status.st_mode & S_IFMT) == kind);
}

bool sReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad() && (bytes.size() <= (size_t) kMaximumInfoSize);
}

std::string sGetUTF8(const CText& text)
{
    // The first call has no buffer and only measures; the second writes, and needs the same
    // arguments for the size to fit.
    size_t size = text.getBytes(0, text.getLength(), kTextEncodingUTF8, '?', false, nullptr, 0, nullptr);
    std::string bytes(size, '\0');
    text.getBytes(0, text.getLength(), kTextEncodingUTF8, '?', false, reinterpret_cast<uint8_t*>(bytes.data()), size,
                  nullptr);
    return bytes;
}

// The executable's name from the information file; empty when there is none that is one plain name.
std::string sGetExecutableName(const std::string& infoPath)
{
    std::vector<uint8_t> bytes;
    if (!sReadFile(infoPath, bytes))
        return std::string();
    uint32_t errorCode = 0;
    CPropertyListObject* root = CPropertyList::createWithData(bytes.data(), bytes.size(), nullptr, &errorCode);
    if (root == nullptr)
        return std::string();
    std::string name;
    static constexpr TStaticText kExecutableKey(u"CFBundleExecutable");
    if (const auto* dictionary = root->getAs<CPropertyListDictionary>())
        if (const CPropertyListObject* value = dictionary->getObject(kExecutableKey.getText()))
            if (const auto* text = value->getAs<CPropertyListString>())
                name = sGetUTF8(text->getText());
    // Released only now, after the name has been copied out of the tree.
    root->release();
    // A slash would make the name a path, as in "../Name", and a zero byte would cut the path
    // short in C calls. The explicit length 2 keeps that zero byte in the search set.
    bool isPlainName = !name.empty() && (name != ".") && (name != "..") &&
            (name.find_first_of(std::string("/\0", 2)) == std::string::npos);

    return isPlainName ? name : std::string();
}

} // namespace

CBundle* CBundle::create(const std::string& path)
{
    if (sIsKind(path, S_IFREG))
        return new CBundle(path, path);
    if (!sIsKind(path, S_IFDIR))
        return nullptr;
    std::string name = sGetExecutableName(path + "/Contents/Info.plist");

    // "Name.vst" whose information file names "Name" gives "Name.vst/Contents/Linux/Name".
    return name.empty() ? nullptr : new CBundle(path, path + "/Contents/Linux/" + name);
}

CBundle::CBundle(const std::string& path, const std::string& executablePath) :
    mPath(path), mExecutablePath(executablePath)
{
}

CBundle::~CBundle()
{
    if (mHandle != nullptr)
        ::dlclose(mHandle);
}

const std::string& CBundle::getPath() const
{
    return mPath;
}

const std::string& CBundle::getExecutablePath() const
{
    return mExecutablePath;
}

void* CBundle::getFunctionPointer(const char* name)
{
    if (mHandle == nullptr) {
        // Only a regular file is handed to the loader: a folder or a device in its place is no code.
        if (!sIsKind(mExecutablePath, S_IFREG)) {
            mLoadError = "no executable file at " + mExecutablePath;
            return nullptr;
        }
        // RTLD_NOW makes unresolved functions fail here and not when first called; RTLD_LOCAL
        // keeps the bundle's symbols from resolving those of libraries loaded later. After a
        // failure mHandle stays null, so the next request tries again.
        mHandle = ::dlopen(mExecutablePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr) {
            const char* reason = ::dlerror();
            mLoadError = (reason != nullptr) ? reason : "the loader refused " + mExecutablePath;
            return nullptr;
        }
    }
    (void) ::dlerror();
    void* symbol = ::dlsym(mHandle, name);
    if (symbol == nullptr) {
        const char* reason = ::dlerror();
        mLoadError = (reason != nullptr) ? reason : std::string("no symbol ") + name;
    }

    return symbol;
}

bool CBundle::isLoaded() const
{
    return mHandle != nullptr;
}

const std::string& CBundle::getLoadError() const
{
    return mLoadError;
}

}
