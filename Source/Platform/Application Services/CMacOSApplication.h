// The application object with the services of the application's bundle and the desktop: name, version,
// copyright and identifier (from the build), the resources (a "Resources" folder next to the executable),
// opening files in their default applications, starting other applications (desktop entries named by the
// identifier), and loading code. Main thread only.

#pragma once

#include "CApplication.h"
#include "CFolderX.h"
#include "CSystemInfo.h"

class CFileX;
class CURLCFImplementation;

// A loaded code unit: a bundle (a shared object in one of the bundle's folders) or a dynamic library.
struct CDynLib {
    void* mBundle;
    void* mLibrary;
};

struct SRunningApplicationInfo {
    CFolderX mBundleFolder;
    SInt32 mProcessID;
};

// The key under which the application shell keeps a location as bookmark data.
constexpr char kLocationURLBookmarkDataKey[] = "locationURLBookmarkData";

struct CMacOSApplicationInternals;

class CMacOSApplication : public CApplication {
public:
    CMacOSApplication();
    // Unloads the code it loaded.
    ~CMacOSApplication() override;

    static CMacOSApplication* getApplication();

    // The display name, else the name, else empty (an empty result is asked for again next time).
    CString getApplicationName() const;
    // From the short version text: "2.5" is 2.5.0; a text whose first number is 0 ("beta") keeps its text and
    // has the numbers 0.
    SVersionInfo getApplicationVersion() const;
    CString getApplicationNameAndVersion() const;
    CString getCopyright() const;
    CString getBundleIdentifier() const;

    // A copy of the placeholder file, or the default folder, when the bundle has no such resource.
    CFileX getResourceFile(const CString& name) const;
    CFolderX getResourceFolder(const CString& name) const;

    // 'NSEr' with the failure's code, after a log line, when the desktop cannot open it.
    SError openFileInDefaultApplication(const CURLCFImplementation& url) const;
    SError openFileInDefaultApplication(const CFileX& file) const;
    void playAlertSound() const;
    // 0 on success, -1 on failure.
    SInt32 activate(UInt32 options) const;
    // No application of another maker runs under this identity here: the default folder and process 0.
    SRunningApplicationInfo getRunningApplication(const CString& bundleIdentifier) const;
    // Starts the desktop entry named by the identifier, then answers as getRunningApplication.
    SRunningApplicationInfo launchApplication(const CString& bundleIdentifier) const;

    CFolderX getPrivateFrameworksFolder(const CString& name) const;
    // Null after logging; the application object owns what it returns until it goes.
    CDynLib* loadExecutableBundle(const CString& name);
    CDynLib* loadPlugInBundle(const CString& name);
    // Mode 0 means lazy binding with global symbols.
    CDynLib* loaddylib(const CString& path, SInt32 mode);
    // Null when not found; a null library is a programming error.
    void* getFunctionPointerForName(CDynLib* library, const CString& name) const;

private:
    CMacOSApplicationInternals* mInternals;
};
