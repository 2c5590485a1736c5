// The desktop entry made beside the built program: it opens audio files with the program and offers the program's
// services on files, and each of its command lines, with files given for its field code, is one the program reads.

#include "CommandRequest.h"
#include "UITestPrograms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using SGroups = std::map<std::string, std::map<std::string, std::string>>;

// Maps group name to key to value. A repeated key keeps its last value, keys ahead of the first
// group header go under an empty name, and a file that can't be opened gives an empty map.
SGroups sReadEntry(const std::string& path)
{
    SGroups groups;
    std::ifstream stream(path);
    std::string group;
    for (std::string line; std::getline(stream, line);) {
        if (line.empty() || (line[0] == '#'))
            continue;
        if ((line.front() == '[') && (line.back() == ']')) {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        // Only the first equals sign splits the line, so a value may hold more of them: "Exec=run
        // --a=b" gives the key "Exec" and the value "run --a=b".
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return groups;
}

// A string value with its escapes undone (a program path gives only a space's and a backslash's).
std::string sUnescaped(const std::string& value)
{
    std::string text;
    for (size_t index = 0; index < value.size(); index++) {
        char character = value[index];
        // The increment steps over the escaped character so that it isn't read again as the start
        // of another escape. A lone backslash at the end is kept as it is.
        if ((character == '\\') && (index + 1 < value.size()))
            character = (value[++index] == 's') ? ' ' : value[index];
        text.push_back(character);
    }
    return text;
}

// The arguments of an Exec value: split on spaces outside double quotes, where a backslash escapes the next
// character; a doubled percent sign is one.
std::vector<std::string> sExecArguments(const std::string& value)
{
    // Two layers of escaping are undone in turn, the string value's first and the quoting's after
    // it: four backslashes inside quotes become two here and one in the argument.
    std::string text = sUnescaped(value);
    // There is one argument from the start, so back() is valid throughout. A space opens a new one
    // only when the last has text, so a run of spaces separates just once.
    std::vector<std::string> arguments(1);
    bool isQuoted = false;
    for (size_t index = 0; index < text.size(); index++) {
        char character = text[index];
        bool hasNext = index + 1 < text.size();
        // Tested ahead of the quotes, so a doubled percent sign is halved inside them too. A
        // single one, as in "%F", falls through as an ordinary character.
        if ((character == '%') && hasNext && (text[index + 1] == '%'))
            arguments.back().push_back(text[index++]);
        else if (character == '"')
            isQuoted = !isQuoted;
        else if (isQuoted && (character == '\\') && hasNext)
            arguments.back().push_back(text[++index]);
        else if (isQuoted || (character != ' '))
            arguments.back().push_back(character);
        else if (!arguments.back().empty())
            arguments.emplace_back();
    }
    return arguments;
}

// The Exec value's command line as the desktop runs it on two files.
bool sParseOnTwoFiles(const std::string& exec, SCommandRequest& request, std::string& message)
{
    std::vector<std::string> words;
    for (const std::string& argument : sExecArguments(exec)) {
        if (argument == "%F") {
            words.push_back("/sounds/a.wav");
            words.push_back("/sounds/b.wav");
        } else {
            words.push_back(argument);
        }
    }
    // The pointers are taken once all the words are in place, since a growing vector would move
    // the strings they point into.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return CommandRequest::parseArguments(static_cast<int>(argv.size()), argv.data(), request, message);
}

// The same paths, in the same order, as sParseOnTwoFiles puts in place of the field code.
const std::vector<std::string> kTwoFiles = {"/sounds/a.wav", "/sounds/b.wav"};

} // namespace

TEST(DesktopEntryTests, TheEntryOpensAudioFilesWithTheBuiltProgram)
{
    SGroups groups = sReadEntry(SONARIUM_DESKTOP_ENTRY);
    // Checked before the lookup below, because operator[] would quietly add an empty group for a
    // missing one.
    ASSERT_EQ(groups.count("Desktop Entry"), 1U) << SONARIUM_DESKTOP_ENTRY;
    std::map<std::string, std::string>& entry = groups["Desktop Entry"];
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "Sonarium");
    EXPECT_EQ(entry["MimeType"], "audio/x-wav;audio/x-aiff;audio/flac;audio/mpeg;audio/ogg;");
    EXPECT_EQ(entry["Categories"], "AudioVideo;Audio;");
    // The path has to come back from both layers of escaping exactly as the build gave it, with
    // the field code as a word of its own.
    EXPECT_EQ(sExecArguments(entry["Exec"]), (std::vector<std::string>{SONARIUM_PROGRAM, "%F"}));

    SCommandRequest request;
    std::string message;
    ASSERT_TRUE(sParseOnTwoFiles(entry["Exec"], request, message)) << message;
    // Apart from the paths this is a default request, so opening files must not set a service or
    // anything else that the comparison covers.
    SCommandRequest opened;
    opened.mPaths = kTwoFiles;
    EXPECT_EQ(request, opened);
}

TEST(DesktopEntryTests, EachActionAsksTheProgramForItsService)
{
    struct SCase {
        const char* mService;
        const char* mTitle;
    };
    // The order counts: the names are joined, each with a semicolon after it, and compared with
    // the Actions value as one string.
    const SCase cases[] = {{"importToDatabase", "Import into Sonarium Database"},
                           {"edit", "Edit in Sonarium"},
                           {"importToConvert", "Import into Sonarium Convert Window"},
                           {"rapidConvert", "Rapid Convert with Sonarium"},
                           {"rapidConvertShowSettings", "Rapid Convert with Sonarium (Show Settings)"}};
    SGroups groups = sReadEntry(SONARIUM_DESKTOP_ENTRY);
    std::string actions;
    for (const SCase& testCase : cases)
        actions += std::string(testCase.mService) + ";";
    EXPECT_EQ(groups["Desktop Entry"]["Actions"], actions);
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mService);
        // A missing action group comes back empty here and fails on its name.
        std::map<std::string, std::string>& action = groups[std::string("Desktop Action ") + testCase.mService];
        EXPECT_EQ(action["Name"], testCase.mTitle);
        EXPECT_EQ(sExecArguments(action["Exec"]),
                  (std::vector<std::string>{SONARIUM_PROGRAM, "--service", testCase.mService, "%F"}));

        SCommandRequest request;
        std::string message;
        ASSERT_TRUE(sParseOnTwoFiles(action["Exec"], request, message)) << message;
        SCommandRequest service;
        service.mService = testCase.mService;
        service.mPaths = kTwoFiles;
        EXPECT_EQ(request, service);
    }
}
