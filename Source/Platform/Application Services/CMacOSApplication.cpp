/*
 * Answers for the application's own bundle, passes files and other applications to the desktop,
 * and loads shared objects. Bundle facts and folders come from Host::CApplicationInfo, and the
 * name and version are kept in mInternals after first use. Opening a file runs xdg-open, while
 * starting an application goes through its desktop entry. The loaders record their handles in
 * mInternals->mLoaded, which the destructor closes, so a function pointer got from a loaded
 * library must not be used once this object is gone.
 */
#include "CMacOSApplication.h"

#include "Assertions.h"
#include "CApplicationInfo.h"
#include "CArray.h"
#include "CDesktopEntry.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CString.h"
#include "CURLCFImplementation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

struct CMacOSApplicationInternals {
    CMacOSApplicationInternals() : mLoaded(true) {}

    TPtrArray<CDynLib*> mLoaded;
    // Filled on first use.
    CString mName;
    // Optional, because a version whose numbers are all 0 is a valid answer and could not double
    // as "not read yet".
    TOptional<SVersionInfo> mVersion;
};

namespace {

CString sGetInfoValue(const char* key)
{
    return CString(Host::CApplicationInfo::getValue(key).c_str());
}

bool sIsKind(const std::string& path, mode_t kind)
{
    // stat follows symbolic links, so a link to a regular file counts as a regular file. A path
    // that cannot be examined counts as not being of the kind.
    struct stat status;
    return (stat(path.c_str(), &status) == 0) && ((status.st_mode & S_IFMT) == kind);
}

// A resource of that name (no subfolder) in the resources folder, empty when there is none of the kind.
std::string sGetResourcePath(const CString& name, mode_t kind)
{
    std::string folder = Host::CApplicationInfo::getResourcesFolder();
    std::string path = folder + "/" + std::string(name.getCString());
    // Refusing a slash, ".." and "." keeps the result a direct child of the resources folder.
    bool isPlainName = !name.isEmpty() && !name.contains(CString("/"), 0) && !name.equals(CString(".."), 0) &&
            !name.equals(CString::mPeriod, 0);

    return (!folder.empty() && isPlainName && sIsKind(path, kind)) ? path : std::string();
}

SVersionInfo sParseVersion(const CString& text)
{
    // "2.5" splits into "2" and "5" and leaves the third number 0. "beta" gives 0 for the first
    // number, as does "0.9", and both take the text branch below.
    TArray<CString> parts = text.components(CString::mPeriod, true);
    UInt8 numbers[3] = {};
    for (UInt32 i = 0; (i < 3) && (i < parts.getCount()); i++)
        numbers[i] = (UInt8) std::strtoul(parts[i].getCString(), nullptr, 10);
    if (numbers[0] != 0)
        return SVersionInfo(numbers[0], numbers[1], numbers[2]);
    SVersionInfo version;
    version.mText = text;

    return version;
}

// The platform's dynamic-loader modes: 1 lazy, 2 now, 4 local, 8 global, 0x10 no load, 0x80 no delete.
int sGetLoaderMode(SInt32 mode)
{
    // Bits 1 and 4 are not tested: lazy is what remains without 2, and local what remains without
    // 8. When both 1 and 2 are set, 2 wins.
    int result = ((mode & 0x2) != 0) ? RTLD_NOW : RTLD_LAZY;
    result |= ((mode & 0x8) != 0) ? RTLD_GLOBAL : RTLD_LOCAL;
    if ((mode & 0x10) != 0)
        result |= RTLD_NOLOAD;
    if ((mode & 0x80) != 0)
        result |= RTLD_NODELETE;

    return result;
}

// The first argument is what xdg-open receives; the second only names the file in the log line.
SError sOpen(const CString& text, const char* what)
{
    int error = 0;
    int status = Host::CDesktopEntry::run({"xdg-open", std::string(text.getCString())}, &error);
    if (status == 0)
        return kNoError;
    // A negative status means the number is in error, as for strerror; a positive one is the exit
    // status itself. An exit status of 4 thus gives 'NSEr' with code 4.
    UInt32 code = (status < 0) ? (UInt32) error : (UInt32) status;
    CLogServices::logMessage(CString::make("Error when opening file %s in default viewer: %s", what,
            (status < 0) ? std::strerror(error) : CString::make("exit status %d", status).getCString().getBytes()));

    return makeError('NSEr', code);
}

} // namespace

CMacOSApplication::CMacOSApplication() : mInternals(new CMacOSApplicationInternals)
{
}

CMacOSApplication::~CMacOSApplication()
{
    // The handles are closed while their records still exist, since deleting mInternals takes the
    // list with it. A record has one of its two handles set, depending on the loader that made it.
    for (CDynLib* library : mInternals->mLoaded)
        dlclose((library->mBundle != nullptr) ? library->mBundle : library->mLibrary);
    delete mInternals;
}

CMacOSApplication* CMacOSApplication::getApplication()
{
    // The cast is unchecked: the application object must have been created as a CMacOSApplication.
    return static_cast<CMacOSApplication*>(CApplication::getApplication());
}

// MARK: Bundle facts

CString CMacOSApplication::getApplicationName() const
{
    if (mInternals->mName.isEmpty()) {
        CString name = sGetInfoValue("CFBundleDisplayName");
        mInternals->mName = name.isEmpty() ? sGetInfoValue("CFBundleName") : name;
    }

    return mInternals->mName;
}

SVersionInfo CMacOSApplication::getApplicationVersion() const
{
    if (!mInternals->mVersion.hasValue())
        mInternals->mVersion = sParseVersion(sGetInfoValue("CFBundleShortVersionString"));

    return *mInternals->mVersion;
}

CString CMacOSApplication::getApplicationNameAndVersion() const
{
    // Uses the text of the version, so "beta" appears as "beta" and not as zeros.
    return getApplicationName() + CString::mSpace + getApplicationVersion().mText;
}

CString CMacOSApplication::getCopyright() const
{
    return sGetInfoValue("CFBundleShortCopyrightString");
}

CString CMacOSApplication::getBundleIdentifier() const
{
    return sGetInfoValue("CFBundleIdentifier");
}

CFileX CMacOSApplication::getResourceFile(const CString& name) const
{
    // A folder of the same name does not count, and the caller gets the placeholder file instead.
    std::string path = sGetResourcePath(name, S_IFREG);
    if (path.empty())
        return CFileX(gUntitledFile);

    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

CFolderX CMacOSApplication::getResourceFolder(const CString& name) const
{
    std::string path = sGetResourcePath(name, S_IFDIR);
    if (path.empty())
        return CFolderX();

    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// MARK: The desktop

SError CMacOSApplication::openFileInDefaultApplication(const CURLCFImplementation& url) const
{
    // The temporary string behind the second argument lives until sOpen has returned, so the
    // pointer stays valid for the log line.
    return sOpen(url.getURLString(), url.getURLString().getCString());
}

SError CMacOSApplication::openFileInDefaultApplication(const CFileX& file) const
{
    return sOpen(file.getURL().getURLString(), file.getURL().getFilesystemPath().getCString());
}

// Does nothing when standard error is not a terminal, which keeps the control byte out of
// redirected output.
void CMacOSApplication::playAlertSound() const
{
    // The terminal's bell; the interface has its own.
    if (isatty(STDERR_FILENO))
        (void) !::write(STDERR_FILENO, "\a", 1);
}

SInt32 CMacOSApplication::activate(UInt32 options) const
{
    // Raising windows is the interface's business; the engine has nothing to bring forward.
    return 0;
}

SRunningApplicationInfo CMacOSApplication::getRunningApplication(const CString& bundleIdentifier) const
{
    return SRunningApplicationInfo{CFolderX(), 0};
}

SRunningApplicationInfo CMacOSApplication::launchApplication(const CString& bundleIdentifier) const
{
    Host::CDesktopEntry entry;
    int error = 0;
    // An identifier without an entry, or an entry that does not load, skips the launch. The answer
    // is the same either way and says nothing about success.
    std::string path = Host::CDesktopEntry::findApplication(std::string(bundleIdentifier.getCString()));
    if (!path.empty() && entry.load(path))
        Host::CDesktopEntry::launch(entry.getArguments({}), &error);

    return getRunningApplication(bundleIdentifier);
}

// MARK: Code

CFolderX CMacOSApplication::getPrivateFrameworksFolder(const CString& name) const
{
    // "Foo" and "Foo.framework" both lead to "Frameworks/Foo.framework". The folder is not checked
    // for existence, unlike a resource folder.
    CString folderName = name.hasSuffix(CString(".framework")) ? name : name + CString(".framework");
    std::string path = Host::CApplicationInfo::getExecutableFolder() + "/Frameworks/" +
            std::string(folderName.getCString());

    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

namespace {

// The wording in which the two bundle loaders differ, so that they can share sLoadBundle. mKind
// starts with a space because it is appended directly to the name.
struct SBundleTexts {
    const char* mMethod;
    const char* mBaseFolderMessage;
    const char* mKind;
};

// Logs the failure of one step and gives null.
CDynLib* sFail(const CString& message, const SBundleTexts& texts)
{
    // The method name is passed in because __func__ would name this helper for both loaders.
    CLogServices::logError(message, CString::mEmpty, __FILE__, texts.mMethod, __LINE__);
    return nullptr;
}

CDynLib* sLoadBundle(const CString& name, const std::string& baseFolder, const SBundleTexts& texts)
{
    // The checks go from the outside in, so the log names the first thing that is missing.
    if (Host::CApplicationInfo::getExecutablePath().empty())
        return sFail(CString("Could not get main bundle"), texts);
    if (baseFolder.empty() || !sIsKind(baseFolder, S_IFDIR))
        return sFail(CString(texts.mBaseFolderMessage), texts);
    std::string path = baseFolder + "/" + std::string(name.getCString());
    // A slash is refused to stay inside the folder; ".." needs no test of its own, since it is a
    // directory and fails the regular-file check.
    if (name.isEmpty() || name.contains(CString("/"), 0) || !sIsKind(path, S_IFREG))
        return sFail(CString("Could not find ") + name + CString(texts.mKind), texts);
    // Local binding keeps the bundle's symbols from resolving references in libraries loaded
    // later; callers reach them through the handle.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return sFail(CString("Could not open ") + name + CString(texts.mKind), texts);

    return new CDynLib{handle, nullptr};
}

} // namespace

CDynLib* CMacOSApplication::loadExecutableBundle(const CString& name)
{
    static const SBundleTexts sTexts = {"loadExecutableBundle", "Could not locate Executable folder in main bundle",
            " Executable"};
    CDynLib* library = sLoadBundle(name, Host::CApplicationInfo::getExecutableFolder(), sTexts);
    // Loading the same name twice adds two records. dlopen counts its opens, so the destructor's
    // two dlclose calls match them.
    if (library != nullptr)
        mInternals->mLoaded.add(library);

    return library;
}

CDynLib* CMacOSApplication::loadPlugInBundle(const CString& name)
{
    static const SBundleTexts sTexts = {"loadPlugInBundle", "Could not locate Plug-Ins folder in main bundle",
            " Plug-in"};
    // An empty folder is passed on empty, so that sLoadBundle reports it; appending the suffix
    // would make it look in "/PlugIns" at the root.
    std::string executableFolder = Host::CApplicationInfo::getExecutableFolder();
    CDynLib* library = sLoadBundle(name, executableFolder.empty() ? executableFolder : executableFolder + "/PlugIns",
            sTexts);
    if (library != nullptr)
        mInternals->mLoaded.add(library);

    return library;
}

CDynLib* CMacOSApplication::loaddylib(const CString& path, SInt32 mode)
{
    // 9 is 8 + 1: bit 2 is clear, which gives lazy, and bit 8 is set, which gives global. The log
    // shows this value, not the 0 passed in.
    SInt32 usedMode = (mode == 0) ? 9 : mode;
    void* handle = dlopen(path.getCString(), sGetLoaderMode(usedMode));
    if (handle == nullptr) {
        // dlerror describes the latest loader failure and may return null, so it is read before
        // anything else can call the loader. With mode bit 0x10, a library that is not already
        // loaded also ends up here.
        const char* message = dlerror();
        CLogServices::logError(CString((message != nullptr) ? message : ""), CString("loading dylib ") + path +
                CString(" with mode ") + CString(usedMode), __FILE__, __func__, __LINE__);
        return nullptr;
    }
    CDynLib* library = new CDynLib{nullptr, handle};
    mInternals->mLoaded.add(library);

    return library;
}

void* CMacOSApplication::getFunctionPointerForName(CDynLib* library, const CString& name) const
{
    AssertNotNil(library);
    // Bundles carry their handle in mBundle, dynamic libraries in mLibrary; dlsym treats both
    // alike.
    return dlsym((library->mBundle != nullptr) ? library->mBundle : library->mLibrary, name.getCString());
}
