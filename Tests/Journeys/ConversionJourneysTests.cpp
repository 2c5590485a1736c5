// Conversions as a user meets them: the depth that "Unchanged" gives a lossy source, what a Broadcast WAVE's tags
// become in FLAC, a conversion again over its own outputs, and a first start that writes no error line where a
// user sees it.

#include "SJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

using namespace Journey;

// The assets the search shows converted to FLAC at the bit depth "Unchanged".
TSteps sConvertToFLACUnchanged(const std::string& destination)
{
    TSteps steps = sConvert("FLAC", destination);
    auto chosen = std::find(steps.begin(), steps.end(), "pick SearchWindow/audioProFileTypePopUpButton FLAC");
    steps.insert(chosen + 1, {"pick SearchWindow/audioProBitDepthPopUpButton Unchanged",
                              "read SearchWindow/audioProBitDepthPopUpButton"});
    return steps;
}

// The library's assets whose names hold the words, converted to FLAC at the depth "Unchanged" in a first start;
// the FLAC files made, each checked whole.
class ConversionJourneys : public Journeys {
protected:
    std::vector<std::string> convertFound(const std::string& words)
    {
        std::string library = copyLibrary();
        size_t count = SSoundLibrary::getFiles().size();
        std::string destination = mHome.mPath + "/FLAC";
        fs::create_directories(destination);
        EXPECT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      sSearch(words, "found") + sConvertToFLACUnchanged(destination) + sQuit()),
                  0) << mOutput;
        std::vector<std::string> made = sFilesIn(destination, ".flac");
        sExpectReadable(made, {"flac", "--test", "--silent"});
        return made;
    }
};

std::string sToolOutput(const std::vector<std::string>& words)
{
    std::string output;
    EXPECT_EQ(sRunProgram(words, &output), 0) << words.back();
    return output;
}

// Ogg Vorbis stores no depth (its decoder's 32 bits are floating-point samples): "Unchanged" makes 24-bit FLAC.
TEST_F(ConversionJourneys, OggVorbisToFLACAtTheUnchangedDepthIsTwentyFourBits)
{
    std::vector<std::string> names = sAllFileNames();
    std::vector<std::string> made = convertFound("Wind");
    EXPECT_EQ(made.size(), (size_t) std::count_if(names.begin(), names.end(), [](const std::string& name) {
                  return (name.rfind("Wind ", 0) == 0) && (fs::path(name).extension() == ".ogg");
              }));
    for (const std::string& file : made)
        EXPECT_EQ(sToolOutput({"metaflac", "--show-bps", file}), "24\n") << file;
}

// A Broadcast WAVE's description reaches the FLAC's DESCRIPTION. Its originator and origination date do not: no
// FLAC comment is registered as their equivalent (ORGANIZATION is the file owner's, DATE the release's).
TEST_F(ConversionJourneys, ABroadcastWAVEsDescriptionReachesTheFLACAndItsOriginatorDoesNot)
{
    std::vector<std::string> made = convertFound("Take");
    EXPECT_EQ(made.size(), SSoundLibrary::getDescribedFileNames().size());
    for (const std::string& file : made) {
        std::string tags = sToolOutput({"metaflac", "--export-tags-to=-", file});
        std::string description;
        for (const std::string& tag : sSplit(tags, "\n")) {
            if (tag.rfind("DESCRIPTION=", 0) == 0)
                description = tag;
            EXPECT_NE(tag.substr(tag.find('=') + 1), SSoundLibrary::kOriginator) << file << ":\n" << tags;
        }
        EXPECT_NE(description.find(SSoundLibrary::kDescriptionWord), std::string::npos) << file << ":\n" << tags;
    }
}

ino_t sInode(const std::string& path)
{
    struct stat status {};
    return (::stat(path.c_str(), &status) == 0) ? status.st_ino : 0;
}

// The same conversion in a second start, into the folder that holds its outputs, answered "Replace" for all: each
// output is a new file renamed into the old one's place (another inode), whole, and nothing is left beside them.
TEST_F(ConversionJourneys, ConvertingAgainWithReplaceForAllPutsEachNewFileInTheOldOnesPlace)
{
    std::vector<std::string> first = convertFound("Wind");
    ASSERT_FALSE(first.empty());
    std::map<std::string, ino_t> inodes;
    for (const std::string& file : first)
        inodes[file] = sInode(file);
    std::string destination = mHome.mPath + "/FLAC";
    TSteps again = sConvertToFLACUnchanged(destination);
    // The job asks first; its progress window opens once the answer is given.
    auto process = std::find(again.begin(), again.end(), "click SearchWindow/processButton");
    again.insert(process + 1, {"alert already exists", "snap replace-prompt", "click Apply to all", "answer Replace"});
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(TSteps{"shown SearchWindow"} + sShowLibrary(kLibrary, count) + sSearch("Wind", "found-again") +
                  again + sQuit()), 0) << mOutput;
    std::vector<std::string> second = sFilesIn(destination, ".flac");
    EXPECT_EQ(second, first);
    sExpectReadable(second, {"flac", "--test", "--silent"});
    for (const std::string& file : second)
        EXPECT_NE(sInode(file), inodes[file]) << file;
    size_t entries = (size_t) std::distance(fs::directory_iterator(destination), fs::directory_iterator());
    EXPECT_EQ(entries, first.size());
}

// The first start scans the VST folder, where a ".vst" folder holds its code without the information file that
// names it: the scan passes it over, and nothing the program or its helpers write where a user sees it (a
// terminal, both streams) is an error line.
TEST_F(Journeys, TheFirstStartWritesNoErrorLineWhereAUserSeesIt)
{
    std::string folder = mHome.mPath + "/vst";
    fs::create_directories(folder + "/Loose.vst");
    std::ofstream(folder + "/Loose.vst/Loose.so") << "not code";
    // A VST folder of its own: the plug-in folder of the home is the LV2 folder too.
    SEnvironmentScope scope{{"VST_PATH", folder.c_str()}};
    std::string library = copyLibrary();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, SSoundLibrary::getFiles().size()) + sQuit()), 0) << mOutput;
    EXPECT_NE(mLog.find("IsVSTPlugin checking folder Loose.vst"), std::string::npos);
    // What the program and the validator it starts wrote where a terminal shows it, both streams.
    std::string shown = sReadFile(mHome.mPath + "/.local/state/program output.txt");
    for (const std::string& line : sSplit(shown, "\n")) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(lower.find("error"), std::string::npos) << line;
    }
}

} // namespace
