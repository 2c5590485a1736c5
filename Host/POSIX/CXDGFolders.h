// The user's base folders of the XDG base-directory rules ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME,
// $XDG_CACHE_HOME), and the one way the program makes the folders it writes into there: a new account has none
// of them yet.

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

    // Makes the missing folders of the path, each with mode 0700 as the rules ask; folders already there keep
    // their mode. False with errno set when one cannot be made or a component is not a folder.
    static bool makeFolders(const std::string& path);
};

}
