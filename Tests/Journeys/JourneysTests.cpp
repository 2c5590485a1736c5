// The real program as a user drives it, from its first start on a fresh machine: the licence, the empty
// database's prompt, importing a library, searching it, editing a tag, converting it, the menus, quitting and
// starting again. Every journey starts the program as its main does, in a home of its own, and drives it only
// through the test script's steps; the checks read the program's log, its database file and what it made.

#include "LocalHTTPServer.h"
#include "SJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace Journey;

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
        ASSERT_EQ(run(opening + sShowLibrary(kLibrary, count) + sConvert("MP3", destination) + sQuit()), 0)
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

// The session ends (SIGTERM) while the whole library converts to FLAC: the quit waits for the job's sheet to go,
// asks about the changed search window like any quit, and the run ends normally with every FLAC file whole.
TEST_F(Journeys, TheSessionsEndDuringAConversionWaitsForTheJobThenEndsTheRun)
{
    EXPECT_EQ(convertToFLAC(true).size(), SSoundLibrary::getFiles().size());
}

// A user opens the log window from the Window menu, looks at the Database menu of the search window's menu bar,
// reads the versions in the About window of the application menu, opens the plug-in manager from the Window menu,
// each page of the Help menu (a recording opener stands first on PATH) and sends feedback, then quits with Ctrl+Q.
TEST_F(Journeys, TheMenuBarOpensTheLogWindowAndShowsTheDatabaseMenuAndCtrlQQuits)
{
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    std::string openers = mHome.mPath + "/bin";
    std::string opened = mHome.mPath + "/opened.txt";
    fs::create_directories(openers);
    {
        std::ofstream opener(openers + "/xdg-open");
        opener << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << opened << "'\n";
    }
    fs::permissions(openers + "/xdg-open", fs::perms::owner_all);
    SEnvironmentScope path{{"PATH", (openers + ":" + std::getenv("PATH")).c_str()}};
    TSteps help;
    for (const char* page : {"Sonarium User's Guide", "What's New in Sonarium", "Help Center", "Quillfen Online"})
        help.push_back(std::string("menu SearchWindow Help/") + page);
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) +
                      TSteps{"read SearchWindow/Database", "menu SearchWindow Window/Show Log Window",
                              "shown LogWindow", "read LogWindow/textView", "snap log-window",
                              "read SearchWindow/Window", "menu SearchWindow Sonarium/About Sonarium",
                              "shown SRNAboutWindow", "read SRNAboutWindow/appVersionTextField",
                              "read SRNAboutWindow/FLACVersionTextField", "read SRNAboutWindow/LAMEVersionTextField",
                              "snap about", "close SRNAboutWindow", "gone SRNAboutWindow",
                              "menu SearchWindow Window/Plug-ins…", "shown PluginManagerWindow", "snap plug-ins",
                              "click PluginManagerWindow/okButton", "gone PluginManagerWindow"} +
                      help + TSteps{"menu SearchWindow Help/Send Feedback to Quillfen…"} + sQuit()),
            0) << mOutput;
    EXPECT_NE(mLog.find("Unable to send feedback to Quillfen..."), std::string::npos) << mLog;
    std::ifstream record(opened);
    std::vector<std::string> pages;
    for (std::string line; std::getline(record, line);)
        pages.push_back(line);
    EXPECT_EQ(pages, (std::vector<std::string>{"1|https://sonarium.invalid/guide/",
                                               "1|https://sonarium.invalid/whats-new/",
                                               "1|https://sonarium.invalid/support/", "1|https://sonarium.invalid/"}))
            << mLog;
    EXPECT_EQ(logged("read appVersionTextField = "), TSteps{"Version 0.1.0"}) << mLog;
    std::vector<std::string> flac = logged("read FLACVersionTextField = ");
    std::vector<std::string> lame = logged("read LAMEVersionTextField = ");
    ASSERT_EQ(flac.size(), 1U) << mLog;
    ASSERT_EQ(lame.size(), 1U) << mLog;
    EXPECT_EQ(flac[0].rfind("FLAC library 1.", 0), 0U) << flac[0];
    EXPECT_EQ(lame[0].rfind("LAME MP3 encoder 3.", 0), 0U) << lame[0];
    std::vector<std::string> database = logged("read Database item = ");
    EXPECT_NE(std::find(database.begin(), database.end(), "Import Folders and Files\u2026 (enabled)"), database.end())
            << mLog;
    EXPECT_EQ(logged("read Window item = "), (TSteps{"Hide Log Window (enabled)", "Show Colour Window (enabled)",
                                                    "Plug-ins\u2026 (enabled)"}));
    EXPECT_EQ(logged("read textView = ").size(), 1u);
    EXPECT_NE(mLog.find("Test script: key Ctrl+Q"), std::string::npos);
}

// A user opens every menu of a search window's bar and of an editor's: each title once, the editor's File and Edit
// menus in the shared ones' places with each command once; then, with the update service set to one on this
// computer, Check for Updates announces the newer version it offers.
TEST_F(Journeys, EveryMenuOpensAndCheckForUpdatesAnnouncesANewerVersion)
{
    CLocalHTTPServer service([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::sAnswer(200, "OK",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>version</key>"
                "<string>9.0</string><key>shortVersionString</key><string>9.0</string><key>releaseNotesURL</key>"
                "<string>https://sonarium.invalid/notes?v=9.0</string></dict></plist>");
    });
    std::string preferences = mHome.mPath + "/.config/Sonarium";
    fs::create_directories(preferences);
    std::ofstream(preferences + "/org.sonarium.Sonarium.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>updateFeedServiceAddress</key><string>" << service.getURL("") << "</string></dict></plist>\n";
    std::string library = copyLibrary();
    size_t count = SSoundLibrary::getFiles().size();
    const char* const shared[] = {"Sonarium", "File", "Edit", "Database", "Window", "Help"};
    const char* const editor[] = {"File", "Edit", "Selection", "Process"};
    TSteps menus;
    for (const char* title : shared)
        menus.push_back(std::string("read SearchWindow/") + title);
    menus = menus + TSteps{"snap search-menus", "menu SearchWindow File/New Editor", "shown AudioEditWindow"};
    for (const char* title : editor)
        menus.push_back(std::string("read AudioEditWindow/") + title);
    menus = menus + TSteps{"snap editor-menus", "close AudioEditWindow", "gone AudioEditWindow",
                           "menu SearchWindow Sonarium/Check for Updates\u2026",
                           "alert A new version of Sonarium is available.", "snap update-available",
                           "answer Later"};
    ASSERT_EQ(run(sFirstStartImporting(library, kLibrary, count) + menus + sQuit()), 0) << mOutput;

    EXPECT_EQ(logged("read Sonarium item = "),
              (TSteps{"About Sonarium (enabled)", "Preferences\u2026 (enabled)", "Check for Updates\u2026 (enabled)",
                      "Check for Updates Automatically (enabled)", "Quit Sonarium (enabled)"}))
            << mLog;
    // The search window's File and Edit menus, then the editor's: the editor's own commands first, each once.
    std::vector<std::string> files = logged("read File item = ");
    std::vector<std::string> edits = logged("read Edit item = ");
    ASSERT_EQ(files.size(), 10U + 16U) << mLog;
    EXPECT_EQ(files[7], "Close Window (enabled)");
    EXPECT_EQ(std::set<std::string>(files.begin() + 10, files.end()).size(), 16U) << mLog;
    EXPECT_EQ(std::count(files.begin() + 10, files.end(), "New Search Window (enabled)"), 1) << mLog;
    ASSERT_GT(edits.size(), 6U) << mLog;
    EXPECT_EQ(std::set<std::string>(edits.begin() + 6, edits.end()).size(), edits.size() - 6) << mLog;
    EXPECT_EQ(std::count(edits.begin(), edits.end(), "Select All (disabled)") +
                      std::count(edits.begin(), edits.end(), "Select All (enabled)"), 2) << mLog;
    std::vector<CLocalHTTPServer::SRequest> requests = service.getRequests();
    ASSERT_EQ(requests.size(), 1U) << mLog;
    EXPECT_EQ(requests[0].mHead.rfind("GET /updates?application=Sonarium_macOS&applicationVersion=0.1.0"
                                      "&applicationBuild=0.1.0 ", 0), 0U) << requests[0].mHead;
    EXPECT_EQ(logged("alert = ").size(), 1U) << mLog;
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
