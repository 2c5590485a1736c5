// What every journey shares: the steps a user takes again and again (a first start importing a library, choosing
// it, searching, converting, quitting), the readings of the log, and the fixture that starts the program as its
// main does in a home of its own. With SONARIUM_SCREENSHOTS set, each journey leaves the program's pictures after
// its main steps there.

#pragma once

#include "JourneyPaths.h"
#include "SProgramHome.h"
#include "SSoundLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace Journey {

namespace fs = std::filesystem;

using TSteps = std::vector<std::string>;

// The name the import gives the library: its folder's.
inline const std::string kLibrary = "Library";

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

inline std::vector<std::string> sSplit(const std::string& text, const std::string& separator)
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
inline std::vector<std::string> sLogged(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : sSplit(log, "\n"))
        if (size_t at = line.find("Test script: " + prefix); at != std::string::npos)
            found.push_back(line.substr(at + 13 + prefix.size()));
    return found;
}

// The item view's readings, in the order they were taken.
inline std::vector<SReading> sReadings(const std::string& log, const std::string& view)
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

inline std::vector<std::string> sSorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

inline std::vector<std::string> sAllFileNames()
{
    std::vector<std::string> names;
    for (const std::string& path : SSoundLibrary::getFiles())
        names.push_back(SSoundLibrary::getFileName(path));
    return names;
}

inline TSteps operator+(TSteps first, const TSteps& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A first start's licence accepted, then the plug-in manager that the plug-ins the first scan validates bring up,
// closed as it is.
inline TSteps sAcceptLicence()
{
    return {"shown LicenseAgreementWindow", "snap licence", "click acceptButton", "shown PluginManagerWindow",
            "snap plug-in-manager", "click PluginManagerWindow/okButton"};
}

inline std::string sMasterRow(const std::string& library, size_t count)
{
    return library + " (" + std::to_string(count) + ")";
}

// A first start: the licence accepted, the empty database's prompt answered with Import Folders, the folder
// chosen in the file panel and the library named as the dialog proposes; the master list shows it.
inline TSteps sFirstStartImporting(const std::string& folder, const std::string& library, size_t count)
{
    return sAcceptLicence() + TSteps{"shown EmptyDatabaseWindow",
            "snap empty-database", "click importFolders", "choose " + folder, "shown LibraryNameForImportWindow",
            "snap library-name", "click newButton",
            "find SearchWindow/searchMasterOutlineView " + sMasterRow(library, count), "snap imported"};
}

// The library chosen in the master list, until the status line says what it shows: its assets counted, or (when
// given) the text of the selection kept from before.
inline TSteps sShowLibrary(const std::string& library, size_t count, const std::string& status = {})
{
    return {"find SearchWindow/searchMasterOutlineView " + sMasterRow(library, count),
            "select SearchWindow/searchMasterOutlineView " + sMasterRow(library, count),
            "wait " + (status.empty() ? std::to_string(count) + " assets" : status), "read SearchWindow/statusView",
            "read SearchWindow/mediaAssetsOutlineView", "snap library-shown"};
}

// Ctrl+Q: a changed untitled window's question (a search window's document changes with its selection) is answered
// with Don't Save, the database is saved and the run ends; without a question the run simply ends first.
inline TSteps sQuit()
{
    return {"snap quitting", "key Ctrl+Q", "alert Save the changes", "answer Don't Save"};
}

// The search field's text replaced by the typed words and the search run, as a user does.
inline TSteps sSearch(const std::string& words, const std::string& moment)
{
    return {"click SearchWindow/searchField", "key Ctrl+A", "key Backspace", "type " + words, "key Return",
            "read SearchWindow/mediaAssetsOutlineView", "read SearchWindow/statusView", "snap " + moment};
}

// The processing pane set to convert to the file type into the folder, then started on every shown asset. A first
// start asks nothing on the way, a fresh home without a Desktop included: the steps are the same in every start.
// The process settings' tab is "Process" in the search window and "Processing" in a convert window.
inline TSteps sConvert(const std::string& fileType, const std::string& destination,
                       const std::string& window = "SearchWindow", const std::string& processTab = "Process")
{
    return TSteps{"pick " + window + "/tabView " + processTab, "pick " + window + "/mainTabView General",
            "click " + window + "/generalProDestinationMatrixRow1",
            "click " + window + "/generalProDestinationSetPathButton", "choose " + destination,
            "pick " + window + "/mainTabView Audio",
            "pick " + window + "/audioProFileTypePopUpButton " + fileType,
            "read " + window + "/audioProFileTypePopUpButton",
            "snap process-settings", "click " + window + "/processButton", "shown MediaAssetProcessorProgressWindow",
            "snap processing", "gone MediaAssetProcessorProgressWindow", "snap processed"};
}

// The files of the extension at any depth of the folder.
inline std::vector<std::string> sFilesIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && (entry.path().extension() == extension))
            files.push_back(entry.path().string());
    return sSorted(files);
}

// The samples of a sound as 32-bit floats, as sox decodes them (after its effects).
inline std::string sFloatSamples(const std::vector<std::string>& soxArguments)
{
    std::string samples;
    std::vector<std::string> command = {"sox"};
    command.insert(command.end(), soxArguments.begin(), soxArguments.end());
    EXPECT_EQ(sRunProgram(command, &samples), 0);
    return samples;
}

// Every output a conversion made is whole: the checking tool reads it to its end (the file's path between the
// checker's words and the words after).
inline void sExpectReadable(const std::vector<std::string>& files, const std::vector<std::string>& checker,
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
    // A run of the program (with the arguments) through the steps (and the driver's plan beside them), within the
    // seconds; its exit status, the driver's output kept for the failure messages and the run's log.
    int run(const TSteps& steps, const TSteps& plan = {}, int seconds = 60, const TSteps& arguments = {})
    {
        std::string script;
        for (const std::string& step : steps)
            script += step + "\n";
        std::string journey = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(++mRuns);
        SEnvironmentScope named{{"SONARIUM_JOURNEY", journey.c_str()}};
        mOutput.clear();
        // The plan waits for texts of this run's log: an earlier run's must not answer before the program starts.
        std::error_code error;
        fs::remove_all(getLogsFolder(), error);
        int status = runScripted(SONARIUM_PROGRAM, script, plan, &mOutput, seconds, arguments);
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
        // Ended during the job, the quit waits for the job's sheet to go and then asks about the changed search
        // window like any other quit.
        TSteps questions = {"alert Save the changes", "answer Don't Save"};
        EXPECT_EQ(run(sFirstStartImporting(library, kLibrary, count) + sShowLibrary(kLibrary, count) + converting +
                              (isEndedDuringTheJob ? questions : sQuit()),
                      isEndedDuringTheJob ? TSteps{"wait Test script: shown MediaAssetProcessorProgressWindow", "term"}
                                          : TSteps{}),
                0) << mOutput;
        std::vector<std::string> made = sFilesIn(destination, ".flac");
        sExpectReadable(made, {"flac", "--test", "--silent"});
        return made;
    }

    std::string mOutput;
    std::string mLog;
    int mRuns = 0;
};

// An asset's Description edited as a user does by default: the asset chosen in the list, its Database tags
// shown in the Info tab, a double-click on the Description's value, the words typed and Return. Once the import's
// background analysis is over: each asset it measures refreshes the Info tab, which ends an edit under way.
inline TSteps sEditDescription(const std::string& fileName, const std::string& words)
{
    return {"gone analysisDatabaseProgressPanel", "select SearchWindow/mediaAssetsOutlineView " + fileName,
            "pick SearchWindow/popUpButton Database",
            "dclick SearchWindow/tableView Description @ Value", "type " + words, "key Return", "wait " + words,
            "snap tag-edited"};
}

inline const std::string kEditedFile = "Door Slam 01.wav";
inline const std::string kEditedWords = "Heavy oak slam";

} // namespace Journey
