// The droplet's launcher: the program inside every droplet bundle ("Convert.app/Contents/MacOS/Droplet FILE...").
// It hands the dropped files to the running application with the droplet's settings, through the command channel,
// as the command "Rapid Convert Use Settings" whose parameter data is the settings as a property list. When no
// instance runs, it starts the application (where the application last said it lives, else where it was
// installed) and tries again until the new instance takes the request. Whatever fails is said in one line on
// standard error, with status 1.

#include "CApplicationInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CMacOSApplication.h"
#include "CPreferences.h"
#include "CURLCFImplementation.h"
#include "CommandRequest.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kCommand = "Rapid Convert Use Settings";
// A start of the application takes a few seconds; one that has not answered by then will not.
constexpr auto kStartWait = std::chrono::seconds(60);

struct SDropletData {
    std::string mApplicationIdentifier;
    std::string mPreferencesDomain;
    CData mSettings;
};

int sFail(const std::string& text)
{
    std::fprintf(stderr, "Droplet: %s\n", text.c_str());
    return 1;
}

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The bundle's Contents/Resources/data.plist, beside the folder of this program.
bool sReadData(SDropletData& data, std::string& message)
{
    std::string folder = Host::CApplicationInfo::getExecutableFolder();
    std::string path = folder + "/../Resources/data.plist";
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    message = "cannot read the droplet's settings in " + path;
    if (!file.good() && !file.eof())
        return false;
    if (bytes.empty() || (bytes.size() > CommandRequest::kMaximumRecordSize))
        return false;
    CDictionaryX dictionary =
            CDictionaryX::createWithPropertyListData(CData(bytes.data(), static_cast<UInt32>(bytes.size())));
    if (dictionary.getValueType(CString("settings")) != CDictionaryImplementation::kValueTypeDictionary)
        return false;
    data.mApplicationIdentifier = sText(dictionary.getString(CString("mainApplicationBundleIdentifier"), CString()));
    data.mPreferencesDomain = sText(dictionary.getString(CString("preferencesFilename"), CString()));
    data.mSettings = dictionary.getDictionary(CString("settings")).getBinaryPropertyListData();
    return !data.mApplicationIdentifier.empty();
}

// The application, where it said it lives, else where it was installed.
std::string sApplicationPath(const SDropletData& data)
{
    CData location = CPreferences::getData(SPref(kLocationURLBookmarkDataKey),
                                           CString(data.mPreferencesDomain.c_str()));
    std::string folder = SONARIUM_INSTALL_FOLDER;
    if (!location.isEmpty())
        folder = sText(CURLCFImplementation::getFilesystemURLFromBookmarkData(location, false).getFilesystemPath());
    return folder + "/Sonarium";
}

// Started on its own, in a session of its own and away from this program's terminal and pipes: it outlives this
// program, which never waits for its end, and whoever reads this program's output is not kept waiting for it.
bool sStart(const std::string& program, pid_t& pid, std::string& message)
{
    if (access(program.c_str(), X_OK) != 0) {
        message = "the application is not at " + program;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    bool isStarted = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!isStarted)
        message = "cannot start " + program;
    return isStarted;
}

CommandRequest::EDelivery sDeliverToStartedInstance(const SCommandRequest& request, const SDropletData& data,
                                                    pid_t pid, std::string& message)
{
    auto deadline = std::chrono::steady_clock::now() + kStartWait;
    int status = 0;
    for (;;) {
        CommandRequest::EDelivery delivery =
                CommandRequest::deliver(request, data.mApplicationIdentifier, false, message);
        if (delivery != CommandRequest::EDelivery::kNoInstance)
            return delivery;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            message = "the application ended before it took the files";
            return CommandRequest::EDelivery::kUnavailable;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            message = "the application did not answer";
            return CommandRequest::EDelivery::kUnavailable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

int main(int argc, char** argv)
{
    SDropletData data;
    std::string message;
    if (!sReadData(data, message))
        return sFail(message);
    SCommandRequest request;
    request.mCommand = kCommand;
    request.mParameterData = std::string(static_cast<const char*>(data.mSettings.getBytePtr()),
                                         data.mSettings.getSize());
    for (int index = 1; index < argc; index++) {
        std::string path;
        if (!CommandRequest::makeAbsolutePath(argv[index], path, message))
            return sFail(message);
        request.mPaths.push_back(std::move(path));
    }

    CommandRequest::EDelivery delivery = CommandRequest::deliver(request, data.mApplicationIdentifier, false, message);
    pid_t pid = 0;
    if (delivery == CommandRequest::EDelivery::kNoInstance) {
        if (!sStart(sApplicationPath(data), pid, message))
            return sFail(message);
        delivery = sDeliverToStartedInstance(request, data, pid, message);
    }
    return (delivery == CommandRequest::EDelivery::kDelivered) ? 0 : sFail(message);
}
