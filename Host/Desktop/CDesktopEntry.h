// The desktop's applications: ".desktop" entries (the freedesktop desktop entry format) found in
// $XDG_DATA_HOME/applications and $XDG_DATA_DIRS/*/applications, and programs started with an argument vector,
// never through a shell.

#pragma once

#include <string>
#include <vector>

namespace Host {

class CDesktopEntry {
public:
    // False unless the file is a desktop entry of type Application with an Exec line.
    bool load(const std::string& path);

    const std::string& getPath() const { return mPath; }
    const std::string& getName() const { return mName; }
    // The Icon key: a theme icon's name or an absolute path; empty when the entry has none.
    const std::string& getIcon() const { return mIcon; }
    // The Exec line as an argument vector, its field codes replaced for the paths: %f and %u take the first path,
    // %F and %U all of them (as paths or file URIs), %c the name, %k the entry's path; other codes are dropped.
    std::vector<std::string> getArguments(const std::vector<std::string>& paths) const;

    // The path of the entry with that file name (".desktop" appended when missing), empty when none exists.
    static std::string findApplication(const std::string& identifier);

    // Starts a program without waiting for it; false with errno in *error when it cannot start.
    static bool launch(const std::vector<std::string>& arguments, int* error);
    // Runs a program to its end; its exit status, or -1 with errno in *error when it could not start.
    static int run(const std::vector<std::string>& arguments, int* error);

private:
    std::string mPath;
    std::string mName;
    std::string mIcon;
    std::vector<std::string> mExec;
};

}
