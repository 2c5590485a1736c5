// The user's base folders of the XDG base-directory rules ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME,
// $XDG_CACHE_HOME), the user folders of the desktop (Desktop, Music) that user-dirs.dirs names, and the one way the
// program makes the folders it writes into there: a new account has none of them yet.

#pragma once

#include <string>

namespace Host {

class CXDGFolders {
public:
    // $HOME when it is an absolute path, else the home folder of the user's entry ("/" without one).
    static std::string getHomePath();
    // The variable when it holds an absolute path (a relative one counts as missing), else the home path and the
    // default ("$HOME/.local/share").
    static std::string getBasePath(const char* variable, const char* defaultInHome);

    // The user folder of the key ("XDG_DESKTOP_DIR") as the desktop's user folders have it: the key's last entry in
    // user-dirs.dirs of the configuration folder, else the folder of the usual name in the home folder. An entry
    // whose value is no double-quoted "$HOME/..." or absolute path, steps out with "..", is no valid UTF-8, is
    // longer than a path may be or names something other than a folder is passed over: problem (when given) then
    // says which line and why, else it is left empty. The folder need not exist.
    static std::string getUserDirectoryPath(const std::string& key, const std::string& defaultInHome,
                                            std::string* problem = nullptr);

    // Makes the missing folders of the path, each with mode 0700 as the rules ask; folders already there keep
    // their mode. False with errno set when one cannot be made or a component is not a folder.
    static bool makeFolders(const std::string& path);
};

}
