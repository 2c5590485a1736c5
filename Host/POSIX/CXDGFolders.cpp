/*
 * Works out where the user's files belong from the environment, the password database and
 * user-dirs.dirs, and makes folder paths. The home path underlies the lookups: base paths and user
 * folders fall back to it, and a leading $HOME expands to it. An entry of user-dirs.dirs passes
 * through unquoting, expansion and a chain of checks, in which an empty reason means success. No
 * state is kept, so each call reads its sources again.
 */
#include "CXDGFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

// The top bits of the lead byte give the sequence length, and each following byte must look like
// 10xxxxxx. For 0xC3 0xA9, 0xC3 >> 5 is 6, so the length is 2, and 0xA9 & 0xC0 is 0x80. A stray
// 0xA9 as lead byte gets length 0 and fails, as does a sequence cut off by the end.
bool sIsValidUTF8(const std::string& text)
{
    for (size_t index = 0; index < text.size();) {
        unsigned char byte = (unsigned char) text[index];
        size_t length = (byte < 0x80) ? 1 : ((byte >> 5) == 6) ? 2 : ((byte >> 4) == 14) ? 3 :
                        ((byte >> 3) == 30) ? 4 : 0;
        if ((length == 0) || (index + length > text.size()))
            return false;
        for (size_t next = 1; next < length; next++)
            if ((((unsigned char) text[index + next]) & 0xC0) != 0x80)
                return false;
        index += length;
    }
    return true;
}

// A carriage return counts as blank because getline strips only the line feed, so lines ending in
// CRLF still parse.
bool sIsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r") == std::string::npos;
}

// The text between the double quotes as the shell reads it: a backslash keeps the next $, `, " or \ literal. Empty
// with the problem when the quotes are missing or the text holds an expansion other than a leading $HOME.
std::string sUnquote(const std::string& value, std::string& problem)
{
    if (value.empty() || (value[0] != '"')) {
        problem = "its value is not in double quotes";
        return std::string();
    }
    std::string text;
    for (size_t index = 1; index < value.size(); index++) {
        char character = value[index];
        if (character == '"') {
            if (sIsBlank(value.substr(index + 1)))
                return text;
            problem = "text follows its closing quote";
            return std::string();
        }
        if ((character == '\\') && (index + 1 < value.size()) &&
                (std::string("$`\"\\").find(value[index + 1]) != std::string::npos))
            character = value[++index];
        else if (((character == '$') && (index != 1)) || (character == '`')) {
            problem = "its value holds an expansion other than a leading $HOME";
            return std::string();
        }
        text += character;
    }
    problem = "its closing quote is missing";
    return std::string();
}

// Why the value names no usable folder (empty when it does); path is then the folder.
std::string sCheckEntry(const std::string& value, std::string& path)
{
    if (value.size() > PATH_MAX)
        return "its line is longer than a path may be";
    std::string problem;
    path = sUnquote(value, problem);
    if (!problem.empty())
        return problem;
    // substr(5) drops the text $HOME and keeps the slash: "$HOME/Music" leaves "/Music". "$HOMES"
    // matches neither test and is refused below, as it does not start with a slash.
    if ((path == "$HOME") || (path.compare(0, 6, "$HOME/") == 0))
        path = CXDGFolders::getHomePath() + path.substr(5);
    else if (path.empty() || (path[0] != '/'))
        return "its value is neither in $HOME nor absolute";
    while ((path.size() > 1) && (path.back() == '/'))
        path.pop_back();
    if (!sIsValidUTF8(path))
        return "its value is not valid UTF-8";
    // The added slash lets one search also find a final "..": "/home/a/.." becomes "/home/a/../".
    // A name that only begins with two dots, as in "/a/..b", passes.
    if ((path + "/").find("/../") != std::string::npos)
        return "its value steps out of a folder with \"..\"";
    struct stat status;
    if ((::stat(path.c_str(), &status) == 0) && !S_ISDIR(status.st_mode))
        return "its value names something that is not a folder";

    return std::string();
}

} // namespace

std::string CXDGFolders::getHomePath()
{
    const char* home = std::getenv("HOME");
    if ((home != nullptr) && (home[0] == '/'))
        return home;
    const struct passwd* entry = ::getpwuid(::getuid());

    return ((entry != nullptr) && (entry->pw_dir != nullptr)) ? entry->pw_dir : "/";
}

std::string CXDGFolders::getBasePath(const char* variable, const char* defaultInHome)
{
    const char* value = std::getenv(variable);

    return ((value != nullptr) && (value[0] == '/')) ? std::string(value) : getHomePath() + "/" + defaultInHome;
}

std::string CXDGFolders::getUserDirectoryPath(const std::string& key, const std::string& defaultInHome,
                                              std::string* problem)
{
    std::string filePath = getBasePath("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
    std::ifstream file(filePath);
    // As the shell reads the file: the last assignment of the key decides.
    std::string entryLine;
    size_t lineNumber = 0, entryLineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        lineNumber++;
        size_t start = line.find_first_not_of(" \t");
        // Including the "=" keeps a longer key with the same beginning from matching.
        if ((start != std::string::npos) && (line.compare(start, key.size() + 1, key + "=") == 0)) {
            entryLine = line.substr(start + key.size() + 1);
            entryLineNumber = lineNumber;
        }
    }
    std::string path, reason;
    // Lines count from 1, so 0 means that no entry was found, also when the file could not be
    // opened. Only the last entry is checked: if it is refused, the default applies even when an
    // earlier one was usable.
    if (entryLineNumber > 0)
        reason = sCheckEntry(entryLine, path);
    if (problem != nullptr)
        *problem = reason.empty() ? std::string() :
                key + " of " + filePath + ", line " + std::to_string(entryLineNumber) + ": " + reason;

    return ((entryLineNumber > 0) && reason.empty()) ? path : getHomePath() + "/" + defaultInHome;
}

bool CXDGFolders::makeFolders(const std::string& path)
{
    // From the top down: a parent made by another process at the same time counts as made.
    for (size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
        // For "/a/b" the search from index 1 skips the root slash and yields "/a"; then end is
        // npos and substr gives the whole path.
        std::string folder = path.substr(0, end);
        if (!folder.empty() && (::mkdir(folder.c_str(), 0700) != 0) && (errno != EEXIST))
            return false;
        if (end == std::string::npos)
            break;
    }
    // mkdir reports EEXIST for a plain file too, so the finished path is checked here. stat
    // follows links, so a link to a folder is accepted.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }

    return true;
}

}
