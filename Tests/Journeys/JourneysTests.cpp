// The real program as a user drives it, from its first start on a fresh machine: the licence, the empty
// database's prompt, importing a library, searching it, editing a tag, converting it, the menus, quitting and
// starting again. Every journey starts the program as its main does, in a home of its own, and drives it only
// through the test script's steps; the checks read the program's log, its database file and what it made.
// With SONARIUM_SCREENSHOTS set, each journey leaves the program's pictures after its main steps there.

#include "JourneyPaths.h"
#include "SProgramHome.h"
#include "SSoundLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using TSteps = std::vector<std::string>;

// The name the import gives the library: its folder's.
const std::string kLibrary = "Library";

// What a "read" step logged of an item view: its row count, header titles and rows' columns.
struct SReading {
    int mCount = -1;
    std::vector<std::string> mHeader;
    std::vector<std::vector<std::string>> mRows;

    // The column of that title in each row.
    std::vector<std::string> getColumn(const std::string& title) const
    {
        std::vector<std::string> column;
        auto found = std::find(mHeader.begin(), mHeader.end(), title);
        for (const std::vector<std::string>& row : mRows)
            if ((found != mHeader.end()) && ((size_t) (found - mHeader.begin()) < row.size()))
                column.push_back(row[(size_t) (found - mHeader.begin())]);
        return column;
    }
};

std::vector<std::string> sSplit(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + separator.size();
    }
}

// The log's texts after "Test script: " + prefix, in order.
std::vector<std::string> sLogged(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : sSplit(log, "\n"))
        if (size_t at = line.find("Test script: " + prefix); at != std::string::npos)
            found.push_back(line.substr(at + 13 + prefix.size()));
    return found;
}

// The item view's readings, in the order they were taken.
std::vector<SReading> sReadings(const std::string& log, const std::string& view)
{
    std::vector<SReading> readings;
    for (const std::string& line : sLogged(log, "read " + view + " ")) {
        if ((line.rfind("= ", 0) == 0) && (line.find(" rows") != std::string::npos))
            readings.push_back({std::atoi(line.c_str() + 2), {}, {}});
        else if (readings.empty())
            continue;
        else if (line.rfind("header = ", 0) == 0)
            readings.back().mHeader = sSplit(line.substr(9), " | ");
        else if (line.rfind("row = ", 0) == 0)
            readings.back().mRows.push_back(sSplit(line.substr(6), " | "));
    }
    return readings;
}

std::vector<std::string> sSorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> sAllFileNames()
{
    std::vector<std::string> names;
    for (const std::string& path : SSoundLibrary::getFiles())
        names.push_back(SSoundLibrary::getFileName(path));
    return names;
}

TSteps operator+(TSteps first, const TSteps& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string sMasterRow(const std::string& library, size_t count)
{
    return library + " (" + std::to_string(count) + ")";
}

// A first start: the licence accepted, the empty database's prompt answered with Import Folders, the folder
// chosen in the file panel and the library named as the dialog proposes; the master list shows it.
TSteps sFirstStartImporting(const std::string& folder, const std::string& library, size_t count)
{
    return {"shown LicenseAgreementWindow", "snap licence", "click acceptButton", "shown EmptyDatabaseWindow",
            "snap empty-database", "click importFolders", "choose " + folder, "shown LibraryNameForImportWindow",
            "snap library-name", "click newButton",
            "find SearchWindow/searchMasterOutlineView " + sMasterRow(library, count), "snap imported"};
}

// The library chosen in the master list, until the status line says what it shows: its assets counted, or (when
// given) the text of the selection kept from before.
TSteps sShowLibrary(const std::string& library, size_t count, const std::string& status = {})
{
    return {"find SearchWindow/searchMasterOutlineView " + sMasterRow(library, count),
            "select SearchWindow/searchMasterOutlineView " + sMasterRow(library, count),
            "wait " + (status.empty() ? std::to_string(count) + " assets" : status), "read SearchWindow/statusView",
            "read SearchWindow/mediaAssetsOutlineView", "snap library-shown"};
}

// Ctrl+Q: the database is saved and the run ends (the search window's own document is not asked about yet).
TSteps sQuit()
{
    return {"snap quitting", "key Ctrl+Q"};
}

// The search field's text replaced by the typed words and the search run, as a user does.
TSteps sSearch(const std::string& words, const std::string& moment)
{
    return {"click SearchWindow/searchField", "key Ctrl+A", "key Backspace", "type " + words, "key Return",
            "read SearchWindow/mediaAssetsOutlineView", "read SearchWindow/statusView", "snap " + moment};
}

// The processing pane set to convert to the file type into the folder, then started on every shown asset.
TSteps sConvert(const std::string& fileType, const std::string& destination, bool isFirstTime = true)
{
    TSteps steps = {"pick SearchWindow/tabView Process", "pick SearchWindow/mainTabView General",
                    "click SearchWindow/generalProDestinationMatrixRow1"};
    // A fresh home has no Desktop, the folder's first choice: the program reports it, and the user chooses one.
    if (isFirstTime)
        steps.push_back("answer OK");
    return steps + TSteps{"click SearchWindow/generalProDestinationSetPathButton",
            "choose " + destination, "pick SearchWindow/mainTabView Audio",
            "pick SearchWindow/audioProFileTypePopUpButton " + fileType, "read SearchWindow/audioProFileTypePopUpButton",
            "snap process-settings", "click SearchWindow/processButton", "shown MediaAssetProcessorProgressWindow",
            "snap processing", "gone MediaAssetProcessorProgressWindow", "snap processed"};
}

// The files of the extension at any depth of the folder.
std::vector<std::string> sFilesIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && (entry.path().extension() == extension))
            files.push_back(entry.path().string());
    return sSorted(files);
}

// Every output a conversion made is whole: the checking tool reads it to its end (the file's path between the
// checker's words and the words after).
void sExpectReadable(const std::vector<std::string>& files, const std::vector<std::string>& checker,
                     const std::vector<std::string>& after = {})
{
    for (const std::string& file : files) {
        std::vector<std::string> words = checker;
        words.push_back(file);
        words.insert(words.end(), after.begin(), after.end());
        EXPECT_EQ(sRunProgram(words), 0) << file;
    }
}

class Journeys : public testing::Test, protected SProgramHome {
protected:
    // A run of the program through the steps (and the driver's plan beside them), within the seconds; its exit
    // status, the driver's output kept for the failure messages and the run's log.
    int run(const TSteps& steps, const TSteps& plan = {}, int seconds = 60)
    {
        std::string script;
        for (const std::string& step : steps)
            script += step + "\n";
        std::string journey = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(++mRuns);
        SEnvironmentScope named{{"SONARIUM_JOURNEY", journey.c_str()}};
        mOutput.clear();
        int status = runScripted(SONARIUM_PROGRAM, script, plan, &mOutput, seconds);
        mLog = readLog();
        return status;
    }

    std::string copyLibrary() const
    {
        std::string folder = mHome.mPath + "/Sounds/" + kLibrary;
        SSoundLibrary::copyTo(folder);
        return folder;
    }

    // The last reading of the asset list.
    SReading readAssets() const
    {
        std::vector<SReading> readings = sReadings(mLog, "mediaAssetsOutlineView");
        return readings.empty() ? SReading() : readings.back();
    }

    std::vector<std::string> logged(const std::string& prefix) const { return sLogged(mLog, prefix); }

    // The whole library converted to FLAC in a first start, the run ended by Ctrl+Q once the job is done or by
    // SIGTERM while it runs; the FLAC files it made, each checked whole.
    std::vector<std::string> convertToFLAC(bool isEndedDuringTheJob)
    {
        std::string library = copyLibrary();
        size_t count = SSoundLibrary::getFiles().size();
        std::string destination = mHome.mPath + "/FLAC";
        fs::create_directories(destination);
        TSteps converting = sConvert("FLAC", destination);
        if (isEndedDuringTheJob)
            converting.resize((size_t) (std::find(converting.begin(), converting.end(), "snap processing") -
                                        converting.begin()));
        EXPECT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) + converting +
                              (isEndedDuringTheJob ? TSteps{} : sQuit()),
                      isEndedDuringTheJob ? TSteps{"wait Test script: all steps taken", "term"} : TSteps{}),
                0) << mOutput;
        std::vector<std::string> made = sFilesIn(destination, ".flac");
        sExpectReadable(made, {"flac", "--test", "--silent"});
        return made;
    }

    std::string mOutput;
    std::string mLog;
    int mRuns = 0;
};

// A user starts the program for the first time: reads and accepts the licence, answers the empty database's
// prompt with Import Folders, chooses the library's folder and keeps the proposed name; the library shows in the
// master list, and choosing it lists every file by name in titled columns. Ctrl+Q ends the run, and the database
// on disk holds the files.
TEST_F(Journeys, AFirstStartImportsTheChosenFolderAndListsItsFilesInNamedColumns)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) + sQuit()), 0)
            << mOutput;
    EXPECT_NE(mLog.find("User selected Import Folders."), std::string::npos);
    EXPECT_EQ(logged("read statusView = "), TSteps{std::to_string(count) + " assets"});
    SReading assets = readAssets();
    EXPECT_EQ(assets.mCount, (int) count);
    for (const char* title : {"Filename", "File Type", "Duration", "Sample Rate", "Channels", "Description"})
        EXPECT_NE(std::find(assets.mHeader.begin(), assets.mHeader.end(), title), assets.mHeader.end()) << title;
    EXPECT_EQ(sSorted(assets.getColumn("Filename")), sSorted(sAllFileNames()));
    std::vector<std::string> names = assets.getColumn("Filename");
    std::vector<std::string> descriptions = assets.getColumn("Description (Broadcast Extension)");
    ASSERT_EQ(descriptions.size(), names.size());
    for (const std::string& described : SSoundLibrary::getDescribedFileNames()) {
        size_t index = (size_t) (std::find(names.begin(), names.end(), described) - names.begin());
        ASSERT_LT(index, names.size()) << described;
        EXPECT_NE(descriptions[index].find(SSoundLibrary::kDescriptionWord), std::string::npos) << described;
    }
    std::string database = sReadFile(getDatabasePath());
    for (const std::string& name : sAllFileNames())
        EXPECT_NE(database.find(name), std::string::npos) << name;
}

// An asset's Description edited as a user does by default: the asset chosen in the list, its Database tags
// shown in the Info tab, a double-click on the Description's value, the words typed and Return. Once the import's
// background analysis is over: each asset it measures refreshes the Info tab, which ends an edit under way.
TSteps sEditDescription(const std::string& fileName, const std::string& words)
{
    return {"gone analysisDatabaseProgressPanel", "select SearchWindow/mediaAssetsOutlineView " + fileName,
            "pick SearchWindow/popUpButton Database",
            "dclick SearchWindow/tableView Description @ Value", "type " + words, "key Return", "wait " + words,
            "snap tag-edited"};
}

const std::string kEditedFile = "Door Slam 01.wav";
const std::string kEditedWords = "Heavy oak slam";

// A user searches the library for "door" and sees the files named so, then gives a Broadcast WAVE take a
// description of their own and finds it by a word of it (the file name and the Category, Description and Comment
// fields are what a search looks in by default; the broadcast extension's own description is shown, not searched),
// then clears the search and chooses the library again: all of it shows.
TEST_F(Journeys, SearchFindsFileNamesAndDescriptionsAndClearingItShowsTheWholeLibraryAgain)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    TSteps clear = {"click SearchWindow/searchField", "key Ctrl+A", "key Backspace", "key Return", "snap cleared"};
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      sSearch("door", "door-found") + sShowLibrary(kLibrary, count) +
                      sEditDescription("Take 2.wav", "Quillwort meadow") + sSearch("quillwort", "description-found") +
                      clear + sShowLibrary(kLibrary, count, "1 asset selected") + sQuit()),
            0) << mOutput;
    std::vector<SReading> readings = sReadings(mLog, "mediaAssetsOutlineView");
    ASSERT_EQ(readings.size(), 5u);
    EXPECT_EQ(sSorted(readings[1].getColumn("Filename")), sSorted(SSoundLibrary::getDoorFileNames()));
    EXPECT_EQ(readings[3].getColumn("Filename"), TSteps{"Take 2.wav"});
    // The whole library again, the edited take still selected.
    EXPECT_EQ(readings[4].mCount, (int) count);
}


// A user edits an asset's description, quits with Ctrl+Q and starts the program again: the library, its assets
// and the edit are all there.
TEST_F(Journeys, ATagEditAndTheLibrarySurviveQuittingAndStartingAgain)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      sEditDescription(kEditedFile, kEditedWords) + sQuit()),
            0) << mOutput;
    EXPECT_NE(sReadFile(getDatabasePath()).find(kEditedWords), std::string::npos);
    // The second start goes straight to the search window: the licence was accepted and the database is not empty.
    ASSERT_EQ(run(TSteps{"shown SearchWindow", "snap restarted"} + sShowLibrary(kLibrary, count) +
                      TSteps{"wait " + kEditedWords} + sQuit()),
            0) << mOutput;
    SReading assets = readAssets();
    EXPECT_EQ(assets.mCount, (int) count);
    std::vector<std::string> names = assets.getColumn("Filename");
    std::vector<std::string> descriptions = assets.getColumn("Description");
    auto edited = std::find(names.begin(), names.end(), kEditedFile);
    ASSERT_NE(edited, names.end());
    ASSERT_LT((size_t) (edited - names.begin()), descriptions.size());
    EXPECT_EQ(descriptions[(size_t) (edited - names.begin())], kEditedWords);
}

// A user edits a tag and the program is killed (a crash, a power cut) before it quits. The database is saved
// when an import ends and when the program quits, each save written beside the file and then put in its place:
// what the restart promises is the last whole save, the imported library with every asset, never a damaged file.
TEST_F(Journeys, AKillAfterATagEditLeavesTheLastSavedDatabaseWhole)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    EXPECT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) +
                      sEditDescription(kEditedFile, kEditedWords),
                  {"wait Test script: all steps taken", "kill"}),
            247) << mOutput;
    ASSERT_EQ(run(TSteps{"shown SearchWindow"} + sShowLibrary(kLibrary, count) + sQuit()), 0) << mOutput;
    EXPECT_EQ(readAssets().mCount, (int) count);
    EXPECT_EQ(mLog.find("*** ERROR ***"), std::string::npos) << mLog;
    EXPECT_FALSE(fs::exists(getDatabasePath() + ".unreadable"));
    RecordProperty("EditSurvivedTheKill", sReadFile(getDatabasePath()).find(kEditedWords) != std::string::npos);
}

// A user converts the whole library to MP3 with every core, and does so again in each of twenty starts of the
// program: every run makes an MP3 of each asset and ends normally.
TEST_F(Journeys, ConvertingTheWholeLibraryToMP3InTwentyStartsEndsNormallyEachTime)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    constexpr int kStarts = 20;
    for (int start = 1; start <= kStarts; start++) {
        std::string destination = mHome.mPath + "/MP3/" + std::to_string(start);
        fs::create_directories(destination);
        TSteps opening = (start == 1) ? sFirstStartImporting(library, kLibrary, count) : TSteps{"shown SearchWindow"};
        ASSERT_EQ(run(opening + sShowLibrary(kLibrary, count) + sConvert("MP3", destination, start == 1) + sQuit()), 0)
                << "start " << start << ": " << mOutput;
        std::vector<std::string> made = sFilesIn(destination, ".mp3");
        ASSERT_EQ(made.size(), count) << "start " << start;
        if (start == 1)
            // Decoded to the end, any error failing it.
            sExpectReadable(made, {"ffmpeg", "-v", "error", "-xerror", "-f", "mp3", "-i"}, {"-f", "null", "-"});
    }
}

// A user converts the whole library to FLAC: one whole FLAC file for each asset, and the program quits normally.
TEST_F(Journeys, ConvertingTheWholeLibraryToFLACMakesAWholeFileOfEachAsset)
{
    EXPECT_EQ(convertToFLAC(false).size(), SSoundLibrary::getFiles().size());
}

// The session ends (SIGTERM) while the whole library converts to FLAC: the run ends normally, with no question
// left on the screen to hold it up, and every FLAC file left behind is whole.
TEST_F(Journeys, TheSessionsEndDuringAConversionEndsTheRunAndLeavesOnlyWholeFiles)
{
    EXPECT_LT(convertToFLAC(true).size(), SSoundLibrary::getFiles().size());
}

// A user opens the log window from the Window menu and looks at the Database menu of the search window's menu
// bar, then quits with Ctrl+Q.
TEST_F(Journeys, TheMenuBarOpensTheLogWindowAndShowsTheDatabaseMenuAndCtrlQQuits)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) +
                      TSteps{"read SearchWindow/Database", "menu SearchWindow Window/Show Log Window",
                              "shown LogWindow", "read LogWindow/textView", "snap log-window",
                              "read SearchWindow/Window"} +
                      sQuit()),
            0) << mOutput;
    std::vector<std::string> database = logged("read Database item = ");
    EXPECT_NE(std::find(database.begin(), database.end(), "Import Folders and Files\u2026 (enabled)"), database.end())
            << mLog;
    EXPECT_EQ(logged("read Window item = "), TSteps{"Hide Log Window (enabled)"});
    EXPECT_EQ(logged("read textView = ").size(), 1u);
    EXPECT_NE(mLog.find("Test script: key Ctrl+Q"), std::string::npos);
}

// A user's library with a file of no bytes, an MP3 cut short and a file whose name holds a line break and bytes
// that are not UTF-8: the import takes the others, and converting everything to MP3 leaves the program running
// until the user quits.
TEST_F(Journeys, ABadFileAmongGoodOnesIsLeftOutAndConvertingTheRestKeepsTheProgramRunning)
{
    std::string library = mHome.mPath + "/Sounds/Damaged";
    const std::vector<std::string> good = {"Doors/Door Slam 01.wav", "Doors/Wood Door Creak.flac",
                                           "MP3/Music Cue 1.mp3", "Ogg/Wind 1.ogg"};
    for (const std::string& path : good) {
        fs::create_directories(fs::path(library + "/" + path).parent_path());
        fs::copy_file(SSoundLibrary::getFolder() + "/" + path, library + "/" + path);
    }
    std::ofstream(library + "/Empty.wav");
    std::string mp3 = sReadFile(SSoundLibrary::getFolder() + "/MP3/Music Cue 2.mp3");
    std::ofstream(library + "/MP3/Cut Short.mp3", std::ios::binary) << mp3.substr(0, mp3.size() / 3);
    fs::copy_file(SSoundLibrary::getFolder() + "/Doors/Door Slam 02.wav", library + "/Line\nBreak \xff\xfe.wav");
    std::string destination = mHome.mPath + "/MP3";
    fs::create_directories(destination);
    // The cut MP3's whole frames come in beside the good files; the empty file is no sound file, and a name that
    // is not UTF-8 cannot be held as text: it is passed over and the log says so.
    size_t count = good.size() + 1;
    ASSERT_EQ(run(sFirstStartImporting(library, "Damaged", count) + sShowLibrary("Damaged", count) +
                      sConvert("MP3", destination) + sQuit()),
            0) << mOutput;
    std::vector<std::string> names = readAssets().getColumn("Filename");
    for (const std::string& path : good)
        EXPECT_NE(std::find(names.begin(), names.end(), SSoundLibrary::getFileName(path)), names.end()) << path;
    EXPECT_NE(std::find(names.begin(), names.end(), "Cut Short.mp3"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Empty.wav"), names.end());
    EXPECT_NE(mLog.find("Passing over a name that is not valid UTF-8"), std::string::npos);
}

} // namespace
