/*
 * Makes a uniquely named directory, points the environment into it, runs the given callback, then
 * deletes the tree and returns the callback's result. The directory must be made first, because
 * its location comes from the TMPDIR that the second step overwrites.
 */
#include "TestHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::filesystem::path sMakeTemporaryHome()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the directory would be made in the root.
    std::string pattern = std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/SonariumTest-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        std::exit(2);
    }

    return pattern;
}

void sPointEnvironmentInto(const std::filesystem::path& home)
{
    static const char* sFolders[][2] = {
            {"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"}, {"XDG_STATE_HOME", ".local/state"},
            {"XDG_CACHE_HOME", ".cache"}, {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"},
            // No plug-in of the machine is scanned.
            {"VST_PATH", "vst"},
    };
    setenv("HOME", home.c_str(), 1);
    for (const auto& folder : sFolders) {
        std::filesystem::path path = home / folder[1];
        std::filesystem::create_directories(path);
        setenv(folder[0], path.c_str(), 1);
    }
    // Replaces the mode create_directories left, so group and others lose access to the runtime
    // directory.
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
}

} // namespace

int runInTemporaryHome(const std::function<int()>& runTests)
{
    std::filesystem::path home = sMakeTemporaryHome();
    sPointEnvironmentInto(home);
    int result = runTests();

    // With an error code, a failed removal neither throws nor changes the result.
    std::error_code error;
    std::filesystem::remove_all(home, error);

    return result;
}
