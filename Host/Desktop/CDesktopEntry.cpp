/*
 * Finds desktop entries, turns their Exec line into an argument vector and runs such vectors as
 * programs. The path findApplication returns is what load takes; load splits the Exec value into
 * words once and keeps them with their field codes still in place. getArguments then replaces the
 * codes for one set of paths, so a loaded entry can serve many calls, and before a successful load
 * it returns an empty vector. launch and run use no entry state and hand the vector they get to
 * CProcessRunner.
 */
#include "CDesktopEntry.h"

#include "CProcessRunner.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace Host {

namespace {

// Splits the Exec value at unquoted blanks; double quotes group, and a backslash escapes the next character.
std::vector<std::string> sSplitExec(const std::string& value)
{
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from word.empty() so that a quoted empty string ("") still yields an
    // empty argument.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < value.size(); i++) {
        char character = value[i];
        if ((character == '\\') && (i + 1 < value.size())) {
            word += value[++i];
            inWord = true;
        } else if (character == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((character == ' ' || character == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += character;
            inWord = true;
        }
    }
    // No blank follows the last word, so it is added here; an unclosed quote simply runs to the
    // end of the value.
    if (inWord)
        words.push_back(word);

    return words;
}

std::string sGetFileURI(const std::string& path)
{
    static const char* sHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char character : path)
        if (std::isalnum(character) || std::string("/-._~").find((char) character) != std::string::npos)
            uri += (char) character;
        else {
            uri += '%';
            uri += sHex[character >> 4];
            uri += sHex[character & 15];
        }

    return uri;
}

bool sIsFile(const std::string& path)
{
    struct stat status;
    return (stat(path.c_str(), &status) == 0) && S_ISREG(status.st_mode);
}

// The user's folder comes first, so findApplication prefers an entry there to a system one of the
// same name.
std::vector<std::string> sGetApplicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if ((dataHome != nullptr) && (dataHome[0] == '/'))
        folders.push_back(std::string(dataHome) + "/applications");
    else if (home != nullptr)
        folders.push_back(std::string(home) + "/.local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = ((dataDirs != nullptr) && (dataDirs[0] != 0)) ? dataDirs : "/usr/local/share:/usr/share";
    // The last piece sets end to dirs.size(), so start becomes one more than that and the loop
    // stops. Empty and relative pieces are skipped: "/a::b:/c" gives /a and /c.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        if ((end > start) && (dirs[start] == '/'))
            folders.push_back(dirs.substr(start, end - start) + "/applications");
        start = end + 1;
    }

    return folders;
}

} // namespace

bool CDesktopEntry::load(const std::string& path)
{
    std::ifstream stream(path);
    std::string line, group, type, exec, name, icon;
    while (std::getline(stream, line)) {
        if (!line.empty() && (line[0] == '['))
            group = line;
        // Other groups can have Name and Exec keys of their own, which would otherwise overwrite
        // the main entry's.
        if (group != "[Desktop Entry]")
            continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Only the first '=' separates, so "Exec=env A=1 app" keeps "env A=1 app" whole.
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "Type")
            type = value;
        else if (key == "Exec")
            exec = value;
        else if (key == "Name")
            name = value;
        else if (key == "Icon")
            icon = value;
    }
    std::vector<std::string> words = sSplitExec(exec);
    if ((type != "Application") || words.empty())
        return false;
    // Members change only after the checks, so a failed load leaves the previous entry intact.
    mPath = path;
    mName = name;
    mIcon = icon;
    mExec = words;

    return true;
}

std::vector<std::string> CDesktopEntry::getArguments(const std::vector<std::string>& paths) const
{
    std::vector<std::string> arguments;
    for (const std::string& word : mExec) {
        // Codes are replaced after splitting, so a path with blanks stays one argument. Without
        // paths the word disappears instead of becoming an empty argument.
        if ((word == "%f") || (word == "%u")) {
            if (!paths.empty())
                arguments.push_back((word == "%u") ? sGetFileURI(paths[0]) : paths[0]);
        } else if ((word == "%F") || (word == "%U")) {
            for (const std::string& path : paths)
                arguments.push_back((word == "%U") ? sGetFileURI(path) : path);
        } else if (word == "%c")
            arguments.push_back(mName);
        else if (word == "%k")
            arguments.push_back(mPath);
        else if ((word.size() == 2) && (word[0] == '%') && (word[1] != '%'))
            continue;
        else {
            // "%%" stands for one percent sign, so "50%%" becomes "50%"; a lone '%' at the end of
            // a word is kept.
            std::string argument;
            for (size_t i = 0; i < word.size(); i++)
                if ((word[i] == '%') && (i + 1 < word.size()))
                    argument += (word[++i] == '%') ? "%" : "";
                else
                    argument += word[i];
            arguments.push_back(argument);
        }
    }

    return arguments;
}

std::string CDesktopEntry::findApplication(const std::string& identifier)
{
    if (identifier.empty() || (identifier.find('/') != std::string::npos))
        return std::string();
    std::string name = identifier;
    // The length test must come first: for "app", 3 - 8 would wrap around and compare would throw.
    if ((name.size() < 8) || (name.compare(name.size() - 8, 8, ".desktop") != 0))
        name += ".desktop";
    for (const std::string& folder : sGetApplicationFolders())
        if (sIsFile(folder + "/" + name))
            return folder + "/" + name;

    return std::string();
}

bool CDesktopEntry::launch(const std::vector<std::string>& arguments, int* error)
{
    *error = CProcessRunner::start(arguments);

    return *error == 0;
}

int CDesktopEntry::run(const std::vector<std::string>& arguments, int* error)
{
    SProcessOutcome outcome = CProcessRunner::runAndWait(arguments);
    if (outcome.mStartError != 0) {
        *error = outcome.mStartError;
        return -1;
    }

    // A program ended by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
    // *error is left untouched here.
    return outcome.mExited ? outcome.mStatus : 128 + outcome.mSignal;
}

}
