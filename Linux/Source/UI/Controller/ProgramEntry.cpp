/*
 * Probes for a usable display before the toolkit starts, and sets up the run's log file and its
 * opening lines. The display check reads the environment and, where no platform was asked for,
 * writes its own choice back there, so it has to run before the toolkit's application object is
 * made. The log file has to be installed before the system facts are logged if they are to land in
 * it.
 */
#include "ProgramEntry.h"

#include "CFile.h"
#include "CFilesystemPath.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CSystemInfo.h"

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// A variable set to an empty string counts as unset, so an empty DISPLAY is no X server.
bool sIsSet(const char* name)
{
    const char* value = std::getenv(name);
    return (value != nullptr) && (*value != 0);
}

// Through the X client library the toolkit itself loads, asked for at run time: the toolkit aborts on a server
// that does not answer, so the program asks first.
bool sDoesXServerAnswer()
{
    if (!sIsSet("DISPLAY"))
        return false;
    // RTLD_NOW resolves the symbols at once, so a library that cannot be used fails here and not
    // at a later call.
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    using FConnect = void* (*)(const char* name, int* screen);
    using FHasError = int (*)(void* connection);
    using FDisconnect = void (*)(void* connection);
    auto connect = reinterpret_cast<FConnect>(dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<FHasError>(dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<FDisconnect>(dlsym(library, "xcb_disconnect"));
    bool answers = false;
    if ((connect != nullptr) && (hasError != nullptr) && (disconnect != nullptr)) {
        // The null name makes the library read DISPLAY itself. A failed connection is still
        // returned as an object, so the error is asked for separately and the object is
        // disconnected in both cases.
        void* connection = connect(nullptr, nullptr);
        answers = (connection != nullptr) && (hasError(connection) == 0);
        if (connection != nullptr)
            disconnect(connection);
    }
    // The three function pointers are invalid from here on, so the disconnect has to come first.
    dlclose(library);

    return answers;
}

bool sHasWaylandPlugin()
{
    QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

// Returns true so that it can end an && chain: it runs when the tests before it have passed, and
// the platform is written just for the one that will be used.
bool sChoose(const char* platform)
{
    setenv("QT_QPA_PLATFORM", platform, 1);
    return true;
}

} // namespace

bool CProgramEntry::checkDisplay(std::string* outProblem)
{
    std::string asked = sIsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    bool isUsable = false;
    // The names are compared as prefixes, so "wayland-egl" is judged as Wayland and "xcb:" with
    // options as X11. A platform that matches none of the prefixes is refused. With nothing asked
    // for, X11 is tried before Wayland.
    if (asked.rfind("offscreen", 0) == 0)
        isUsable = true;
    else if (asked.rfind("xcb", 0) == 0)
        isUsable = sDoesXServerAnswer();
    else if (asked.rfind("wayland", 0) == 0)
        isUsable = sIsSet("WAYLAND_DISPLAY") && sHasWaylandPlugin();
    else if (asked.empty())
        isUsable = (sDoesXServerAnswer() && sChoose("xcb")) ||
                (sIsSet("WAYLAND_DISPLAY") && sHasWaylandPlugin() && sChoose("wayland"));
    if (!isUsable)
        *outProblem = "Sonarium: no display to open its windows on (an X server on DISPLAY, or "
                      "QT_QPA_PLATFORM=offscreen)";

    return isUsable;
}

CString CProgramEntry::getLogFilePath(const CString& applicationString)
{
    CFilesystemPath logs = CFolder::getUserLogsFolder().getFilesystemPath();
    return logs.getPathByAppendingComponent(applicationString)
            .getPathByAppendingExtension(CString("txt"))
            .getPath(CFilesystemPath::kStylePOSIX);
}

void CProgramEntry::installLogFile(const CString& applicationString)
{
    const CFolder& logs = CFolder::getUserLogsFolder();
    // mkpath also makes missing parent folders.
    if (!logs.doesExist())
        QDir().mkpath(QString::fromUtf8(logs.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX).getCString().getBytes()));
    CFile file(CFilesystemPath(getLogFilePath(applicationString)));
    CLogServices::setLogFile(CLogFile(file));
}

void sLogSystemInformation(const CString& applicationString)
{
    CLogServices::logMessage(CString("Product: ") + applicationString);
    CLogServices::logMessage(CString("System Info"));
    CLogServices::logMessage(CString("\tSystem Version: ") + CSystemInfo::getOSVersion().getText());
    CLogServices::logMessage(CString("\tRunning ") + CString((UInt64) CSystemInfo::getCPUCount()) +
            CString(" CPUs/Cores - ") + CSystemInfo::getCPUBrand());
    CLogServices::logMessage(CString("\tPhysical RAM: ") +
            CString(CSystemInfo::getPhysicalMemorySize(), SNumberTextOptions{SNumberTextOptions::kFileSize}));
    CLogServices::logMessage(CString("\tCore Audio Version: ") + CSystemInfo::getCoreAudioVersion().mText);
    CLogServices::logMessage(CString::mEmpty);
    CLogServices::logMessage(CString::mEmpty);
}

CFolderX sGetMakerLibraryFolder()
{
    // Without an existing Library folder the desktop itself is returned, with no subfolder of its
    // own.
    const CFolderX* library = CFolderX::getUserLibraryFolder();
    if ((library != nullptr) && library->doesExist())
        return CFolderX(*library, CString("Quillfen"));

    return *CFolderX::getDesktopFolder();
}
