// What the tests of the library-file import windows share: the tracks' sounds under a folder of the test's own,
// library files in the temporary home's Music folder (written by python3's plistlib, as another program writes
// them), the scripted alerts and panels, the windows' showings in order, and the database's library notices.

#pragma once

#include "CDatabase.h"
#include "CEvent.h"
#include "CFolderX.h"
#include "Database/ChooseITunesDatabaseWindow.h"
#include "Database/ITunesLibraryImporterStatusWindow.h"
#include "Database/ITunesLibraryImporterUI.h"
#include "SScriptedPanels.h"
#include "SUIFixtures.h"
#include "../../../../../Media Processors/ITunesLibraryFixtures.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <string>
#include <vector>

namespace ITunesImportFixture {

inline std::string sMusicFolderPath()
{
    return ITunesLibraryFixtures::sText(CFolderX::getUserMusicFolder()->getPath());
}

inline std::string sLibraryFolderPath()
{
    return sMusicFolderPath() + "/iTunes";
}

// The bytes as the file at the path, its folders made.
inline void sPut(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ImportFixtures::sWrite(path, bytes);
}

// Writes with plistlib a library of one track per location (named "Track N"), and playlists of the tracks' IDs.
inline void sWritePlistLibrary(const std::string& path, const std::string& musicURL,
        const std::vector<std::string>& locations, const std::vector<std::vector<int>>& playlists)
{
    const char* script = R"(import plistlib, sys, json
path, music = sys.argv[1], sys.argv[2]
with open(sys.argv[3]) as lists:
    locations, playlists = json.load(lists)
tracks = {}
for number, location in enumerate(locations, 1):
    tracks[str(number)] = {"Track ID": number, "Persistent ID": "ABCDEF%010d" % number, "Name": "Track %d" % number,
                           "Location": location}
lists = [{"Name": "Playlist %d" % (index + 1), "Playlist Items": [{"Track ID": item} for item in items]}
         for index, items in enumerate(playlists)]
with open(path, "wb") as file:
    plistlib.dump({"Major Version": 1, "Music Folder": music, "Library Persistent ID": "0123456789ABCDEF",
                   "Tracks": tracks, "Playlists": lists}, file)
)";
    auto jsonText = [](const std::string& text) {
        std::string quoted = "\"";
        for (char c : text)
            quoted += ((c == '"') || (c == '\\')) ? std::string("\\") + c : std::string(1, c);
        return quoted + "\"";
    };
    std::string locationList = "[";
    for (const std::string& location : locations)
        locationList += ((locationList.size() > 1) ? "," : "") + jsonText(location);
    locationList += "]";
    std::string playlistList = "[";
    for (const std::vector<int>& items : playlists) {
        playlistList += (playlistList.size() > 1) ? ",[" : "[";
        for (size_t i = 0; i < items.size(); i++)
            playlistList += ((i > 0) ? "," : "") + std::to_string(items[i]);
        playlistList += "]";
    }
    playlistList += "]";
    // Long lists go through a file: one argument holds no more than 128 KiB.
    std::string listsPath = path + ".lists.json";
    sPut(listsPath, "[" + locationList + "," + playlistList + "]");
    EXPECT_EQ(sRunProgram({"python3", "-c", script, path, musicURL, listsPath}), 0);
    std::filesystem::remove(listsPath);
}

// Records each showing of the windows it watches, by the window's name.
class SShowRecorder : public QObject {
public:
    void watch(QWidget& window, const std::string& name)
    {
        mNames[&window] = name;
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            mShown.push_back(mNames[object]);
        return false;
    }

    std::map<QObject*, std::string> mNames;
    std::vector<std::string> mShown;
};

// The database's library notices ('LiAD', 'LiUp', 'LiRm') as they are sent, by kind.
class SLibraryNotices : public CEventHandler {
public:
    SLibraryNotices()
    {
        for (OSType kind : {CDatabase::kLibraryAddedKind, CDatabase::kLibraryUpdatedKind,
                            CDatabase::kLibraryRemovedKind})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    ~SLibraryNotices() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent& event) override
    {
        if (event.getObjectParameter(CDatabase::kLibraryParameter) != nullptr)
            mKinds.push_back(event.getKind());
        return kNoError;
    }

    std::vector<OSType> mKinds;
};

// The stage: an empty database, a Music folder without library files, the scripted services.
class SITunesImportStage : public ITunesLibraryFixtures::SITunesStage {
public:
    SITunesImportStage()
    {
        // The database's analyzer lives as long as the process, its timers on the loop it was made on: never on
        // the test's own.
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0U);
        std::filesystem::remove_all(sMusicFolderPath());
        std::filesystem::create_directories(sMusicFolderPath());
        std::filesystem::remove(CDatabase::findDatabaseFile(true).getURL().getFilesystemPath().getCString().getBytes());
    }
    ~SITunesImportStage()
    {
        // An import the test left is freed on a pass of its own.
        ITunesLibraryImporterUI* instance = ITunesLibraryImporterUI::getSharedInstance();
        if (instance != nullptr)
            instance->importerStop();
        for (int pass = 0; pass < 5; pass++)
            mStage.pump();
        std::filesystem::remove_all(sMusicFolderPath());
        CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 1U);
    }

    ITunesLibraryImporterUI& begin()
    {
        ITunesLibraryImporterUI::beginImport();
        ITunesLibraryImporterUI* instance = ITunesLibraryImporterUI::getSharedInstance();
        EXPECT_NE(instance, nullptr);
        return *instance;
    }
    // Passes until the import has gone and been freed; false when it never went.
    bool runToEnd()
    {
        bool hasEnded = pumpUntil([] { return ITunesLibraryImporterUI::getSharedInstance() == nullptr; }) &&
                pumpUntil([this] { return (mAlerts.mScript.mPending == 0) && (mPanels.mScript.mPending == 0); });
        // The pass that frees it.
        mStage.pump();
        return hasEnded;
    }
    // Four tracks of real sounds, two playlists; the library file at the path.
    void writeFourTracks(const std::string& path)
    {
        std::vector<std::string> locations;
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
            locations.push_back(put(std::string("Music/iTunes/iTunes Media/") + name, "wav"));
        sWritePlistLibrary(path, musicURL(), locations, {{1, 2}, {3, 4, 1}});
    }
    bool isDatabaseFileWritten() const
    {
        return CDatabase::findDatabaseFile(false).doesExist();
    }

    SInstalledColorRegistry mColors;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
};

} // namespace ITunesImportFixture
