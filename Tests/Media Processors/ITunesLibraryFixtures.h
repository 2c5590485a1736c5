// What the library-file import tests share: sound files made once by the outside tools, library files written
// as XML text, and a listener that records the import's events as they come.

#pragma once

#include "CData.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CITunesLibraryImporter.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetImporter.h"
#include "CString.h"
#include "ImportFixtures.h"
#include "ProgramRunner.h"
#include "SJobHarness.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace ITunesLibraryFixtures {

inline std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

// The sounds, made once per program: "wav", "aiff", "mp3", "m4a", "cover.m4a" (with a picture), and pictures
// "png" and "large.png".
inline std::string sSoundPath(const std::string& kind)
{
    // The lambda runs on the first call only; later calls just join the path. The folder has a
    // fixed name below the temporary directory, and the tools write over what an earlier run left
    // there. The order matters: the MP3 and the M4A are encoded from sound.wav, and the M4A with a
    // cover also needs sound.png. The && chain stops at the first tool that fails.
    static const std::string sFolder = [] {
        std::string folder = std::filesystem::temp_directory_path().string() + "/itunes-sounds";
        std::filesystem::create_directories(folder);
        std::string wav = folder + "/sound.wav";
        bool made = (sRunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.1", "sine",
                "440"}) == 0) &&
                (sRunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", folder + "/sound.aiff", "synth",
                "0.1", "sine", "330"}) == 0) &&
                (sRunProgram({"lame", "--quiet", wav, folder + "/sound.mp3"}) == 0) &&
                (sRunProgram({"ffmpeg", "-loglevel", "error", "-y", "-i", wav, "-c:a", "aac",
                folder + "/sound.m4a"}) == 0);
        // Pictures for the covers: a small one, and one of more bytes.
        made = made && (sRunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=2x2",
                "-frames:v", "1", folder + "/sound.png"}) == 0) &&
                (sRunProgram({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x64",
                "-frames:v", "1", folder + "/sound.large.png"}) == 0);
        // Both inputs are mapped so that sound and picture reach the output. The picture stream is
        // copied unchanged, and attached_pic marks it as a cover instead of an ordinary video
        // track.
        made = made && (sRunProgram({"ffmpeg", "-loglevel", "error", "-y", "-i", wav, "-i", folder + "/sound.png",
                "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "copy", "-disposition:v", "attached_pic",
                folder + "/sound.cover.m4a"}) == 0);
        // The lambda returns a value, so an ASSERT can't be used here. A failure shows in the test
        // that first asks for a sound; later tests still get paths, whether or not the files were
        // made.
        EXPECT_TRUE(made);
        return folder;
    }();
    return sFolder + "/sound." + kind;
}

inline std::string sReadBytes(const std::string& path)
{
    // A file that can't be opened gives an empty string, just as an empty file does.
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Escaped as the library file writes locations: every byte but letters, digits and "/-._~".
inline std::string sEscape(const std::string& path)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string escaped;
    // Unsigned bytes keep the indexes into kHex between 0 and 15 and the argument of isalnum valid
    // for bytes above 127. A space (0x20) becomes "%20"; the UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : path)
        if (std::isalnum(c) || (std::string("/-._~").find((char) c) != std::string::npos))
            escaped += (char) c;
        else
            escaped += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    return escaped;
}

// Each source character is replaced once, so the "&" of an escape is not escaped again: "A&B <1>"
// becomes "A&amp;B &lt;1&gt;". Quotes stay as they are, which suits element text but not attribute
// values.
inline std::string sXMLText(const std::string& text)
{
    std::string escaped;
    for (char c : text)
        escaped += (c == '&') ? "&amp;" : (c == '<') ? "&lt;" : (c == '>') ? "&gt;" : std::string(1, c);
    return escaped;
}

// One entry of the "Tracks" dictionary. mID is written both as the entry's key and as its "Track
// ID", and playlists refer to a track by it.
struct STrack {
    int mID;
    std::string mPersistentID;
    // As the file holds it.
    std::string mLocation;
    // Further <key>/value pairs, as XML.
    std::string mFields;
};

// mItems holds track IDs in playing order. They are not checked against the tracks, so an ID may
// repeat or name no track at all.
struct SPlaylist {
    std::string mName;
    std::vector<int> mItems;
    std::string mFields;
};

// Names, locations, persistent IDs of tracks and the music folder are escaped here, so callers
// pass them plain. The libraryID and both mFields go in as they are and must already be
// well-formed XML.
inline std::string sLibraryXML(const std::string& musicFolder, const std::string& libraryID,
        const std::vector<STrack>& tracks, const std::vector<SPlaylist>& playlists)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
            "1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
            "\t<key>Major Version</key><integer>1</integer>\n\t<key>Music Folder</key><string>" +
            sXMLText(musicFolder) + "</string>\n\t<key>Library Persistent ID</key><string>" + libraryID +
            "</string>\n\t<key>Tracks</key>\n\t<dict>\n";
    for (const STrack& track : tracks)
        xml += "\t\t<key>" + std::to_string(track.mID) + "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" +
                std::to_string(track.mID) + "</integer>\n\t\t\t<key>Persistent ID</key><string>" +
                sXMLText(track.mPersistentID) + "</string>\n\t\t\t<key>Location</key><string>" +
                sXMLText(track.mLocation) + "</string>\n" + track.mFields + "\t\t</dict>\n";
    xml += "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n";
    for (const SPlaylist& playlist : playlists) {
        xml += "\t\t<dict>\n\t\t\t<key>Name</key><string>" + sXMLText(playlist.mName) + "</string>\n" +
                playlist.mFields + "\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
        // A playlist without items still gets its "Playlist Items" key, with an empty array.
        for (int item : playlist.mItems)
            xml += "\t\t\t\t<dict><key>Track ID</key><integer>" + std::to_string(item) + "</integer></dict>\n";
        xml += "\t\t\t</array>\n\t\t</dict>\n";
    }
    return xml + "\t</array>\n</dict>\n</plist>\n";
}

// Only the fields that belong to the event's kind are filled; the others keep their zero values.
// mAsset is a borrowed pointer and is null for a file event that made no asset.
struct SEvent {
    OSType mKind = 0;
    std::string mName;
    UInt32 mIndex = 0;
    UInt32 mCount = 0;
    UInt64 mError = 0;
    CMediaAsset* mAsset = nullptr;
};

class SEventRecorder : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        using I = CITunesLibraryImporter;
        SEvent record;
        record.mKind = event.getKind();
        // The name is copied while the event is being handled. The parameter is dereferenced
        // unchecked, so this may be called only for kinds that carry it.
        auto text = [&event](OSType name) {
            return sText(*static_cast<const CString*>(event.getObjectParameter(name)));
        };
        if (record.mKind == I::kTrackKind) {
            record.mName = text(I::kTrackNameParameter);
            event.getParameter(I::kTrackIndexParameter, 'magn', sizeof(UInt32), &record.mIndex);
            event.getParameter(I::kTrackCountParameter, 'magn', sizeof(UInt32), &record.mCount);
        } else if (record.mKind == I::kPlaylistKind) {
            record.mName = text(I::kPlaylistNameParameter);
            event.getParameter(I::kPlaylistIndexParameter, 'magn', sizeof(UInt32), &record.mIndex);
            event.getParameter(I::kPlaylistCountParameter, 'magn', sizeof(UInt32), &record.mCount);
        } else if (record.mKind == I::kEndedKind)
            event.getParameter(I::kErrorParameter, 'ucom', sizeof(UInt64), &record.mError);
        else if (record.mKind == CMediaAssetImporter::kFileKind)
            record.mAsset = static_cast<CMediaAsset*>(event.getObjectParameter(CMediaAssetImporter::kAssetParameter));
        // The record is stored before the action runs, so the action finds its own event in
        // mEvents. The reference it gets points into the vector and holds only until the next
        // event is stored.
        mEvents.push_back(record);
        if (mAction)
            mAction(mEvents.back());
        return kNoError;
    }

    // Looks through everything recorded so far. Before a second import with the same recorder,
    // mEvents has to be cleared, or the first import's end makes this true at once.
    bool hasEnded() const { return !of(CITunesLibraryImporter::kEndedKind).empty(); }
    std::vector<SEvent> of(OSType kind) const
    {
        std::vector<SEvent> found;
        for (const SEvent& event : mEvents)
            if (event.mKind == kind)
                found.push_back(event);
        return found;
    }
    // The kinds in order, runs of one kind written once.
    std::string kinds() const
    {
        // Events of kinds A, A, B, A give "A B A": a kind is written again when it returns after
        // another one.
        std::string kinds;
        OSType last = 0;
        for (const SEvent& event : mEvents) {
            if (event.mKind != last)
                kinds += (kinds.empty() ? "" : " ") + EventTestSupport::sCodeText(event.mKind);
            last = event.mKind;
        }
        return kinds;
    }

    std::vector<SEvent> mEvents;
    // Optional; called from inside handleEvent, which lets a test act in the middle of an import.
    std::function<void(const SEvent&)> mAction;
};

// The libraries and sets of the database, as the tests compare them.
inline std::string sDescribeLibrary(const CMediaAssetLibrary& library)
{
    // Names are sorted so that the order of the assets doesn't affect a comparison. Each asset is
    // known by its first file, so it must have one.
    std::vector<std::string> names;
    for (CMediaAsset* asset : library.getMediaAssets())
        names.push_back(sText(asset->getFileMediaInfoAtIndex(0)->getFilename()));
    std::sort(names.begin(), names.end());
    std::string text = sText(library.getName()) + "[";
    for (const std::string& name : names)
        text += (text.back() == '[' ? "" : ",") + name;
    text += "]";
    // Children keep their order and follow in parentheses, parted by spaces. A library "Lib" with
    // b.wav and a.wav and the empty children X and Y gives "Lib[a.wav,b.wav](X[] Y[])"; without
    // children the text ends at "]".
    for (UInt32 i = 0; i < library.getChildCount(); i++)
        text += (i == 0 ? "(" : " ") + sDescribeLibrary(*library.getChildAtIndex(i)) +
                (i + 1 == library.getChildCount() ? ")" : "");
    return text;
}

inline std::vector<std::string> sDescribeDatabase()
{
    std::vector<std::string> libraries;
    for (UInt32 i = 0; i < CDatabase::getMediaAssetLibraryCount(); i++)
        libraries.push_back(sDescribeLibrary(*CDatabase::getMediaAssetLibraryAtIndex(i)));
    return libraries;
}

// Compares the name of each asset's first file only and returns the first match, so a test should
// use distinct file names. Null when there is none.
inline CMediaAsset* sFindAsset(const std::string& fileName)
{
    for (CMediaAsset* asset : CDatabase::getAllMediaAssets())
        if (sText(asset->getFileMediaInfoAtIndex(0)->getFilename()) == fileName)
            return asset;
    return nullptr;
}

// The test's stage and folders: a music folder "Music/iTunes/iTunes Media" below a folder of the test's own.
class SITunesStage {
public:
    // The database is shared by the whole program, so it is emptied here of what earlier tests
    // left and again in the destructor, which runs while the stage, folder and recorder still
    // exist.
    SITunesStage()
    {
        sStartMediaFileRegistry();
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        mMusic = mFolder.make("Music/iTunes/iTunes Media");
    }
    ~SITunesStage()
    {
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
    }

    std::string musicURL() const { return "file://" + sEscape(mMusic) + "/"; }
    // A copy of a sound at the path below the test's folder; its location as the file writes it.
    std::string put(const std::string& relativePath, const std::string& kind)
    {
        // The file's extension comes from relativePath and its content from kind, so the two may
        // differ on purpose. Putting a second sound at the same path replaces the first.
        std::string path = mFolder.mPath + "/" + relativePath;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(sSoundPath(kind), path, std::filesystem::copy_options::overwrite_existing);
        return location(relativePath);
    }
    // Only builds the text; the file need not exist, so a track can point to a missing one.
    std::string location(const std::string& relativePath) const
    {
        return "file://" + sEscape(mFolder.mPath + "/" + relativePath);
    }
    // The library file lies at the top of the test's folder, not in the music folder. A second
    // call with the same name overwrites it.
    CFileX writeLibrary(const std::string& xml, const std::string& name = "iTunes Library.xml")
    {
        ImportFixtures::sWrite(mFolder.mPath + "/" + name, xml);
        return CFileX(ImportFixtures::sFolder(mFolder.mPath), CString(name.c_str()), 0);
    }
    // Passes until the import ends; false when it has not ended after the seconds, which only a fault takes.
    bool run(CITunesLibraryImporter& importer, double seconds = 120.0)
    {
        importer.start();
        return pumpUntil([this] { return mEvents.hasEnded(); }, seconds);
    }
    bool pumpUntil(const std::function<bool()>& condition, double seconds = 120.0)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first pass, so one that already holds needs no
        // pumping. The time is looked at between passes only; a pass that blocks is not cut short.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            mStage.pump();
        }
        return true;
    }
    // The importer is returned after its run so that a test can still question it, even when the
    // wait timed out. It was given the address of mEvents and must not outlive this stage.
    std::unique_ptr<CITunesLibraryImporter> import(const std::string& xml)
    {
        auto importer = std::make_unique<CITunesLibraryImporter>(writeLibrary(xml), &mEvents);
        EXPECT_TRUE(run(*importer));
        return importer;
    }

    // Members are destroyed in reverse order, so the stage that pumps the jobs goes last, after
    // the recorder and the folder.
    JobHarness::SJobStage mStage{0.01};
    STemporaryFolder mFolder;
    SEventRecorder mEvents;
    std::string mMusic;
};

} // namespace ITunesLibraryFixtures
