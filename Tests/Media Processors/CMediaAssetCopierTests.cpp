/*
 * Runs the copy job over real files in a temporary folder and checks what it leaves on disk, which
 * events it sends and which prompts it raises. A test builds a fixture, adds assets, adjusts the
 * settings and calls run(), which hands everything to the copier and pumps the stage until the
 * listener has seen the end. A scripted responder plays the interface and answers prompts in
 * order; tests without one get the headless answers. The naming options, the open-with
 * applications and the recorded log are shared by the whole process, so tests restore or clear
 * them where it matters. Tests that change process limits or system calls run their job in a child
 * process.
 */
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetLibrary.h"
#include "CNamingOption.h"
#include "CNamingOptionsRegistry.h"
#include "COpenWithApplicationsRegistry.h"
#include "CResourceFork.h"
#include "SJobHarness.h"
#include "STemporaryFolder.h"
#include "../Support/ChildProcess.h"
#include "../Support/FatalPathExpectations.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "ImportFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace JobHarness;
using namespace ImportFixtures;

namespace {

// Opening at the end makes tellg() give the size, so the buffer fits before the single read. A
// file that does not open gives an empty string, the same as an empty file, so a caller that must
// tell them apart checks for existence itself.
std::string sRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string bytes(file ? (size_t) file.tellg() : 0, '\0');
    file.seekg(0);
    file.read(bytes.data(), (std::streamsize) bytes.size());
    return bytes;
}

// Sorted, because a directory iterator promises no order and the tests compare whole lists. Hidden
// names such as "._c.wav" are included, so a leftover temporary file would show up; subfolders are
// named but not entered.
std::vector<std::string> sNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Where the file's data begins and ends, as the filesystem tells; one extent for a file without holes.
std::vector<std::pair<off_t, off_t>> sExtents(const std::string& path)
{
    std::vector<std::pair<off_t, off_t>> extents;
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Every file has a virtual hole at its end, so each stretch of data finds its end, at the
    // latest the file size. When no data follows the offset, lseek gives -1 and the loop stops. A
    // file that cannot be opened gives -1 on the first call and so an empty list.
    for (off_t data = ::lseek(descriptor, 0, SEEK_DATA); data >= 0; data = ::lseek(descriptor, data, SEEK_DATA)) {
        off_t hole = ::lseek(descriptor, data, SEEK_HOLE);
        extents.emplace_back(data, hole);
        data = hole;
    }
    ::close(descriptor);
    return extents;
}

// Every library gets the same name, "Library", while the path differs. The retained structure test
// relies on this: its expected folders "Sounds" and "Rain" can come only from the location path.
CDictionaryX sLibraryDictionary(const std::string& path)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Library"));
    dictionary.setString(CString("locationPath"), CString(path.c_str()));
    return dictionary;
}

// Libraries over folders of the test; assets name their files by their stored (relative) names, which need not
// exist, so that the copier meets them as the database gives them.
struct SCopierFixture {
    // The initializers call make() on mFolder, which works because mFolder is declared first and
    // so is built before both paths. The library and the destination folder are set in the body,
    // once their folders exist on disk.
    SCopierFixture() : mSource(mFolder.make("library")), mDestination(mFolder.make("destination"))
    {
        mLibrary = sMakeLibrary(mSource);
        mSettings.mDestFolder = sFolder(mDestination);
    }

    // The asset goes into its library and also into mAssets, the list that run() gives the copier.
    // The order of the calls is therefore the order of the items in the job, which the tests of
    // progress and remembered answers depend on. The library may be another than mLibrary, and an
    // empty list of names gives an asset without files.
    CMediaAsset* addAsset(CMediaAssetLibrary& library, const std::vector<std::string>& names)
    {
        auto* asset = new CMediaAsset(&library);
        for (const std::string& name : names) {
            auto* info = new CFileMediaInfo(nullptr);
            info->setFilename(CString(name.c_str()));
            asset->addFileMediaInfo(info);
        }
        library.addMediaAsset(asset);
        mAssets.add(asset);
        return asset;
    }
    // Writes the file first and then adds an asset of that one file. The asset is returned so that
    // a test can set fields on it before the run.
    CMediaAsset* addFile(const std::string& name, const std::string& bytes)
    {
        sWrite(mSource + "/" + name, bytes);
        return addAsset(*mLibrary, {name});
    }
    // True when the job finished within the passes.
    bool run(int passes = 100000)
    {
        // The copier is given the addresses of the listener and the settings, so a test changes
        // mSettings before it calls run(). setup() must come before start(). If the passes run out
        // first, the result is false and the test's ASSERT_TRUE ends it there.
        mCopier.setup(nullptr, &mListener, &mSettings, mAssets);
        mCopier.start();
        return mStage.pumpUntil([this] { return mListener.hasFinished(); }, passes);
    }
    std::string destination(const std::string& name) const { return mDestination + "/" + name; }

    // The order of the members matters. The folder must exist before the paths made in it, and the
    // stage before the listener that takes it. Destruction goes the other way: the copier goes
    // first, while the listener, settings and assets it was set up with still exist, and the
    // folder goes last.
    STemporaryFolder mFolder{"copier"};
    std::string mSource;
    std::string mDestination;
    SJobStage mStage;
    SCopierListener mListener{mStage};
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
    CMediaAssetCopierSettings mSettings;
    CMediaAssetCopier mCopier;
};

// Joins the event codes in the order received, which lets a test check a whole run in one string.
// "Cpy1" opens a run, "Cpy2" is a progress event and "Cpy3" is the end, so one copied file gives
// "Cpy1 Cpy2 Cpy3".
std::string sKinds(const SCopierListener& listener)
{
    std::string kinds;
    for (const SCopierEvent& event : listener.mEvents)
        kinds += (kinds.empty() ? "" : " ") + EventTestSupport::sCodeText(event.mKind);
    return kinds;
}

// A desktop entry whose program writes the paths it is given, one call a line, into the record.
struct SRecordingApplication {
    explicit SRecordingApplication(const STemporaryFolder& folder) :
        mRecord(folder.mPath + "/opened.txt"), mEntry(folder.mPath + "/recorder.desktop")
    {
        std::string script = folder.mPath + "/record.sh";
        // The script builds its text in a ".part" file and renames it at the end. Since
        // waitForRecord() watches for the final name, it can never read a half-written record.
        // Each path is followed by "|" and the call ends with a newline, so two files give
        // "first|second|" and a line end.
        sWrite(script, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + mRecord + ".part'\necho >> '" + mRecord +
                       ".part'\nmv '" + mRecord + ".part' '" + mRecord + "'\n");
        ::chmod(script.c_str(), 0755);
        // In a desktop entry, %F stands for the whole list of files, so one launch receives all
        // paths as separate arguments. The program must have been made executable by then, as the
        // line above does.
        sWrite(mEntry, "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script + " %F\n");
    }
    // What the program was given, once it ran; empty when it did not run within the bound.
    std::string waitForRecord() const
    {
        // The program runs as a process of its own and may finish after the job does, hence the
        // polling. 2000 rounds of 10 ms bound the wait at about 20 seconds; after that sRead()
        // finds no file and gives the empty string.
        for (int count = 0; (count < 2000) && !std::filesystem::exists(mRecord); count++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sRead(mRecord);
    }

    std::string mRecord;
    std::string mEntry;
};

// One option of the items (type, text), in the registry for the life of the object.
struct SRegistryOption {
    // The options in force are copied before anything is replaced, so that the destructor can put
    // them back. The new list holds a single option, which is why the copier finds it at one
    // naming number and treats the next number as invalid.
    explicit SRegistryOption(std::initializer_list<std::pair<UInt32, const char*>> items) :
        mSaved(CNamingOptionsRegistry::copyNamingOptions())
    {
        sStartMediaFileRegistry();
        TPtrArray<CNamingOptionItem*> list(true);
        for (const auto& [typeID, text] : items) {
            auto* item = new CNamingOptionItem;
            item->setTypeID(typeID);
            item->setText(CString(text));
            list.add(item);
        }
        auto* option = new CNamingOption;
        option->setSeparator(CString("_"));
        option->setItems(list);
        TPtrArray<CNamingOption*> options(true);
        options.add(option);
        CNamingOptionsRegistry::setNamingOptions(options);
    }
    // Without this, the option of one test would still be registered for the tests that run after
    // it in the same process.
    ~SRegistryOption() { CNamingOptionsRegistry::setNamingOptions(mSaved); }

    TPtrArray<CNamingOption*> mSaved;
};

// Returns the last entry of the registry, which is the new one because additions go to the end.
// Tests compare this pointer with the one the settings hold. Nothing takes the entry out again, so
// it outlives the temporary folder its desktop file lies in.
CFolderX* sRegister(const SRecordingApplication& application)
{
    COpenWithApplicationsRegistry::addOpenWithApplication(
            CFolderX(CURLCFImplementation(CString(application.mEntry.c_str()), false, 0)));
    return COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(
            COpenWithApplicationsRegistry::getOpenWithApplicationsCount() - 1);
}

} // namespace

// MARK: Settings

TEST(CMediaAssetCopierSettings, AnEmptyDictionaryGivesTheDefaults)
{
    // The braces matter: with parentheses around CDictionaryX(), this line would declare a
    // function instead of an object.
    CMediaAssetCopierSettings settings{CDictionaryX()};
    EXPECT_EQ(settings.mDestFolder.getPath(), CFolderX::getDefaultDestinationFolder().getPath());
    // The Desktop, or the home folder where there is none: Copy has somewhere to go from the start.
    EXPECT_TRUE(settings.mDestFolder.doesExist());
    EXPECT_TRUE(CMediaAssetCopierSettings().mDestFolder.doesExist());
    EXPECT_FALSE(settings.mRetainStructure);
    EXPECT_FALSE(settings.mLimitFilenameLength);
    EXPECT_EQ(settings.mNamingOption, 1);
    EXPECT_FALSE(settings.mOpenWithEnabled);
}

// A round trip through the dictionary. The order of the keys is checked too, as part of the stored
// form, and every value set differs from its default, so a key that was not read back would show.
TEST(CMediaAssetCopierSettings, WritesItsKeysInOrderAndReadsThemBack)
{
    STemporaryFolder folder("copier-settings");
    SRecordingApplication application(folder);
    CFolderX* registered = sRegister(application);
    CMediaAssetCopierSettings settings;
    settings.mDestFolder = sFolder(folder.mPath);
    settings.mRetainStructure = true;
    settings.mLimitFilenameLength = true;
    settings.mNamingOption = 5;
    settings.mOpenWithEnabled = true;
    settings.mOpenWithApp = registered;
    CDocumentContext context;
    CDictionaryX dictionary = settings.getAsDictionary(context);
    std::vector<std::string> keys;
    for (const CString& key : dictionary.getKeys())
        keys.push_back(sText(key));
    EXPECT_EQ(keys, (std::vector<std::string>{"destinationBookmarkData", "retainStructureEnabled",
                                              "limitFilenameLengthEnabled", "namingOption", "openWithEnabled",
                                              "openWithApplication"}));
    // The application is stored as the file name of its desktop entry, not as a path. Reading it
    // back looks that name up in the registry, so the settings end up with the very object that
    // sRegister() returned.
    EXPECT_EQ(sText(dictionary.getString(CString("openWithApplication"), CString())), "recorder.desktop");

    CMediaAssetCopierSettings read(dictionary);
    EXPECT_EQ(read.mDestFolder.getPath(), settings.mDestFolder.getPath());
    EXPECT_TRUE(read.mRetainStructure);
    EXPECT_TRUE(read.mLimitFilenameLength);
    EXPECT_EQ(read.mNamingOption, 5);
    EXPECT_TRUE(read.mOpenWithEnabled);
    EXPECT_EQ(read.mOpenWithApp, registered);

    // Assignment must carry the application pointer over unchanged, so both settings refer to the
    // same registry entry.
    CMediaAssetCopierSettings copy;
    copy = read;
    EXPECT_EQ(copy.mOpenWithApp, registered);
    EXPECT_EQ(copy.mNamingOption, 5);
}

TEST(CMediaAssetCopierSettings, AMissingDestinationIsNotWrittenAndTheAliasRecordIsTheFallback)
{
    STemporaryFolder folder("copier-destination");
    CMediaAssetCopierSettings settings;
    // The folder does not exist yet, so there is nothing to make a bookmark from and the key is
    // left out altogether rather than written empty.
    settings.mDestFolder = sFolder(folder.mPath + "/gone");
    CDocumentContext context;
    CDictionaryX dictionary = settings.getAsDictionary(context);
    EXPECT_FALSE(dictionary.containsKey(CString("destinationBookmarkData")));

    // A bookmark of a folder that went leaves the older record to try; this platform resolves no alias record,
    // so the default destination serves.
    std::string gone = folder.make("gone"), kept = folder.make("kept");
    // The bookmark has to be taken while the folder still exists; removing the folder afterwards
    // gives stored data that once was good but no longer resolves.
    CData bookmark = sFolder(gone).getURL().getFilesystemBookmarkData();
    std::filesystem::remove(gone);
    CDictionaryX stored;
    stored.setData(CString("destinationBookmarkData"), bookmark);
    // The older key points at a folder that does exist, so the test can tell the two outcomes
    // apart: had this value been resolved, the result would be "kept" and not the default
    // destination.
    stored.setData(CString("destination"), sFolder(kept).getURL().getFilesystemBookmarkData());
    EXPECT_EQ(CMediaAssetCopierSettings(stored).mDestFolder.getPath(),
              CFolderX::getDefaultDestinationFolder().getPath());
    // With a bookmark that resolves, the newer key is enough and its folder is taken.
    stored.setData(CString("destinationBookmarkData"), sFolder(kept).getURL().getFilesystemBookmarkData());
    EXPECT_EQ(sText(CMediaAssetCopierSettings(stored).mDestFolder.getPath()), kept);
}

// MARK: Runs

TEST(CMediaAssetCopier, AnEmptyStartFinishesAtOnceAndStaysIdle)
{
    SCopierFixture fixture;
    fixture.mCopier.setup(nullptr, &fixture.mListener, &fixture.mSettings, CMediaAssetArray());
    // With no assets the end is reported inside start() itself, before any pass, and without the
    // opening "Cpy1". The passes afterwards show that the job left nothing scheduled that could
    // send a second end.
    fixture.mCopier.start();
    EXPECT_EQ(sKinds(fixture.mListener), "Cpy3");
    EXPECT_FALSE(fixture.mCopier.isRunning());
    for (int pass = 0; pass < 5; pass++)
        fixture.mStage.pump();
    EXPECT_EQ(sKinds(fixture.mListener), "Cpy3");
}

TEST(CMediaAssetCopier, AssetsWithoutFilesFinishWithoutShowingAnything)
{
    // Creating the responder is what provides an interface for the test, so a count of zero sheets
    // below means that the copier never asked for one, not that nobody was there to be asked.
    SScriptedCopierResponder responder;
    SCopierFixture fixture;
    // An asset without files still counts as an asset, so unlike an empty start this run sends
    // "Cpy1"; with nothing to copy, no progress event comes between that and the end.
    fixture.addAsset(*fixture.mLibrary, {});
    ASSERT_TRUE(fixture.run());
    EXPECT_EQ(sKinds(fixture.mListener), "Cpy1 Cpy3");
    EXPECT_EQ(responder.mSheetShows, 0);
}

TEST(CMediaAssetCopier, StartTextsCountTheAssets)
{
    // One and three cover the singular and the plural form of the text, which the first event of
    // the run carries.
    for (int count : {1, 3}) {
        SCopierFixture fixture;
        for (int index = 0; index < count; index++)
            fixture.addFile("f" + std::to_string(index) + ".wav", "data");
        ASSERT_TRUE(fixture.run());
        EXPECT_EQ(fixture.mListener.mEvents.front().mStartText,
                  (count == 1) ? "Copying 1 asset" : "Copying 3 assets");
    }
}

TEST(CMediaAssetCopier, CopiesFilesAndReportsEachOnce)
{
    SScriptedCopierResponder responder;
    SCopierFixture fixture;
    fixture.addFile("a.wav", "aaaa");
    sWrite(fixture.mSource + "/b.wav", "bbbbbbbb");
    sWrite(fixture.mSource + "/c.wav", "cc");
    fixture.addAsset(*fixture.mLibrary, {"b.wav", "c.wav"});
    // The fork is kept in a companion file, "._c.wav", beside its owner. That is why the
    // destination lists four names for three copied files.
    ASSERT_EQ(Host::CResourceFork::replace(fixture.mSource + "/c.wav", {1, 2, 3}), 0);
    uint64_t forkSize = 0;
    // The size of the fork is asked for instead of taken as the three bytes written, since the
    // copier's totals count what the fork is reported to take.
    ASSERT_EQ(Host::CResourceFork::getSize(fixture.mSource + "/c.wav", forkSize), 0);
    ASSERT_EQ(::setxattr((fixture.mSource + "/a.wav").c_str(), "user.xdg.comment", "note", 4, 0), 0);
    ASSERT_TRUE(fixture.run());

    EXPECT_EQ(sRead(fixture.destination("a.wav")), "aaaa");
    EXPECT_EQ(sRead(fixture.destination("b.wav")), "bbbbbbbb");
    EXPECT_EQ(sRead(fixture.destination("c.wav")), "cc");
    std::vector<uint8_t> fork;
    ASSERT_EQ(Host::CResourceFork::read(fixture.destination("c.wav"), fork), 0);
    EXPECT_EQ(fork, (std::vector<uint8_t>{1, 2, 3}));
    char comment[8] = {};
    EXPECT_EQ(::getxattr(fixture.destination("a.wav").c_str(), "user.xdg.comment", comment, sizeof(comment)), 4);
    EXPECT_EQ(sNames(fixture.mDestination), (std::vector<std::string>{"._c.wav", "a.wav", "b.wav", "c.wav"}));

    std::vector<SCopierEvent> progress = fixture.mListener.of(CMediaAssetCopier::kKindProgress);
    ASSERT_EQ(progress.size(), 3u);
    // The files have 4, 8 and 2 bytes, and the fork is counted with the file it belongs to. The
    // bytes done in each event are those of the files before it: 0, then 4, then 4 + 8 = 12.
    UInt64 total = 4 + 8 + 2 + forkSize;
    UInt64 before[] = {0, 4, 12};
    UInt64 sizes[] = {4, 8, 2 + forkSize};
    const char* names[] = {"a.wav", "b.wav", "c.wav"};
    for (UInt32 index = 0; index < 3; index++) {
        EXPECT_EQ(progress[index].mFilesDone, index);
        EXPECT_EQ(progress[index].mFileCount, 3u);
        // A file's own event counts what came before that file, so its own bytes stand at 0
        // although its full size is given.
        EXPECT_EQ(progress[index].mFileBytesDone, 0u);
        EXPECT_EQ(progress[index].mFileSize, sizes[index]);
        EXPECT_EQ(progress[index].mBytesDone, before[index]);
        EXPECT_EQ(progress[index].mByteCount, total);
        EXPECT_EQ(progress[index].mSourceName, names[index]);
        EXPECT_EQ(progress[index].mDestinationName, names[index]);
    }
    EXPECT_EQ(sKinds(fixture.mListener), "Cpy1 Cpy2 Cpy2 Cpy2 Cpy3");
    // A file asks for the sheet, at most once a tenth of a second: files copied in one pass of a loaded machine
    // share a request.
    EXPECT_GE(responder.mSheetShows, 1);
    EXPECT_LE(responder.mSheetShows, 3);
    EXPECT_TRUE(responder.mPrompts.empty());
    EXPECT_FALSE(fixture.mCopier.isRunning());
}

// The window asks whether a copy runs as soon as it started one, and again while a prompt waits.
TEST(CMediaAssetCopier, RunsFromItsStartThroughItsPromptsToItsEnd)
{
    SScriptedCopierResponder responder;
    responder.script({EAnswer::kOK});
    SCopierFixture fixture;
    fixture.addAsset(*fixture.mLibrary, {"missing.wav"});
    fixture.addFile("a.wav", "a");
    fixture.mCopier.setup(nullptr, &fixture.mListener, &fixture.mSettings, fixture.mAssets);
    // The job counts as running as soon as start() returns, before the first pass has been pumped.
    ASSERT_EQ(fixture.mCopier.start(), kNoError);
    EXPECT_TRUE(fixture.mCopier.isRunning());
    // Pumping stops at the first prompt, which comes from the missing file, so the state can be
    // checked between the start and the end. A second call then pumps the rest.
    ASSERT_TRUE(fixture.mStage.pumpUntil([&] { return !responder.mPrompts.empty(); }, 1000));
    EXPECT_TRUE(fixture.mCopier.isRunning());
    ASSERT_TRUE(fixture.mStage.pumpUntil([&] { return fixture.mListener.hasFinished(); }, 100000));
    EXPECT_FALSE(fixture.mCopier.isRunning());
    EXPECT_EQ(sNames(fixture.mDestination), (std::vector<std::string>{"a.wav"}));
}

TEST(CMediaAssetCopier, AMissingOrUnsafeSourceLeavesItsAssetOut)
{
    // Some of these names would reach a real file if they were simply joined to the library's
    // folder, "./a.wav" among them. They are refused for their form, and the empty name as well;
    // the prompt shows the stored name unchanged.
    for (const char* stored : {"missing.wav", "/etc/passwd", "../outside.wav", "sub/../a.wav", "./a.wav", "sub//a.wav",
                               ""}) {
        SScriptedCopierResponder responder;
        responder.script({EAnswer::kOK});
        SCopierFixture fixture;
        // The library is the folder "library" inside mFolder, so "../outside.wav" leads to a file
        // that exists. Leaving it out must therefore come from the check of the name and not from
        // a failed lookup.
        sWrite(fixture.mFolder.mPath + "/outside.wav", "outside");
        fixture.addFile("a.wav", "a");
        // One good and one bad file in the same asset: the whole asset is dropped. The "a.wav"
        // found in the destination belongs to the asset before it. Had this asset's "a.wav" been
        // copied too, a conflict prompt would have followed and the list of keys would differ.
        fixture.addAsset(*fixture.mLibrary, {"a.wav", stored});
        fixture.addFile("b.wav", "b");
        ASSERT_TRUE(fixture.run()) << stored;
        ASSERT_EQ(responder.keys(), std::vector<std::string>{"cantFindFile"}) << stored;
        EXPECT_EQ(responder.mPrompts[0].mValue, stored);
        EXPECT_EQ(sNames(fixture.mDestination), (std::vector<std::string>{"a.wav", "b.wav"})) << stored;
        // The total is 2, for "a.wav" and "b.wav"; both files of the dropped asset are out of the
        // count.
        EXPECT_EQ(fixture.mListener.of(CMediaAssetCopier::kKindProgress).back().mFileCount, 2u);
    }
}

TEST(CMediaAssetCopier, WithoutAnInterfaceEveryPromptHasItsHeadlessAnswer)
{
    // A missing file is left out.
    {
        SCopierFixture fixture;
        fixture.addAsset(*fixture.mLibrary, {"missing.wav"});
        fixture.addFile("a.wav", "a");
        ASSERT_TRUE(fixture.run());
        EXPECT_EQ(sNames(fixture.mDestination), std::vector<std::string>{"a.wav"});
    }
    // Conflicts and overwriting a source skip.
    {
        SCopierFixture fixture;
        fixture.addFile("a.wav", "new");
        sWrite(fixture.destination("a.wav"), "old");
        fixture.addFile("b.wav", "b");
        ASSERT_TRUE(fixture.run());
        EXPECT_EQ(sRead(fixture.destination("a.wav")), "old");
        EXPECT_EQ(sRead(fixture.destination("b.wav")), "b");
        // A second fixture whose destination is its own library folder, so the copy would land on
        // its source. Skipping leaves no file to report and the source keeps its content.
        SCopierFixture same;
        same.addFile("a.wav", "a");
        same.mSettings.mDestFolder = sFolder(same.mSource);
        ASSERT_TRUE(same.run());
        EXPECT_EQ(same.mListener.of(CMediaAssetCopier::kKindProgress).size(), 0u);
        EXPECT_EQ(sRead(same.mSource + "/a.wav"), "a");
    }
    // A file that cannot be deleted finishes, and so does a folder choice, which is cancelled.
    {
        SCopierFixture fixture;
        fixture.addFile("a.wav", "a");
        // The destination does not exist, so the copier needs a new folder. The cancelled choice
        // ends the run before any file is copied, hence no "Cpy2" between start and end.
        fixture.mSettings.mDestFolder = sFolder(fixture.mDestination + "/gone");
        ASSERT_TRUE(fixture.run());
        EXPECT_EQ(sKinds(fixture.mListener), "Cpy1 Cpy3");
    }
}

TEST(CMediaAssetCopier, RemembersApplyToAllPerKindOfConflict)
{
    SScriptedCopierResponder responder;
    // The first plain conflict replaces for all; the first locked one skips for all.
    responder.script({EAnswer::kReplaceAndRemember, EAnswer::kSkipAndRemember});
    SCopierFixture fixture;
    // Traced through: a.wav asks and is replaced, b.wav follows the remembered answer, c.wav is
    // read-only and so asks anew, d.wav follows that second answer. Four conflicts thus give two
    // prompts, one of each kind.
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        fixture.addFile(name, std::string("new ") + name);
        sWrite(fixture.destination(name), "old");
    }
    ::chmod(fixture.destination("c.wav").c_str(), 0444);
    ::chmod(fixture.destination("d.wav").c_str(), 0444);
    ASSERT_TRUE(fixture.run());
    EXPECT_EQ(responder.keys(), (std::vector<std::string>{"fileAlreadyExists", "fileIsLocked"}));
    // Each prompt hides the sheet; each copied file shows it.
    EXPECT_EQ(responder.mSheetHides, 2);
    EXPECT_EQ(responder.mSheetShows, 2);
    EXPECT_EQ(responder.mPrompts[0].mValue, "a.wav");
    EXPECT_EQ(responder.mPrompts[1].mValue, "c.wav");
    EXPECT_EQ(sRead(fixture.destination("a.wav")), "new a.wav");
    EXPECT_EQ(sRead(fixture.destination("b.wav")), "new b.wav");
    EXPECT_EQ(sRead(fixture.destination("c.wav")), "old");
    EXPECT_EQ(sRead(fixture.destination("d.wav")), "old");
    // Skipped items still reach the totals.
    std::vector<SCopierEvent> progress = fixture.mListener.of(CMediaAssetCopier::kKindProgress);
    // The two replaced files report progress; the skipped ones send no event of their own.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[1].mFilesDone, 1u);
}

TEST(CMediaAssetCopier, ALockedReplyAnswersOnlyLockedConflicts)
{
    SScriptedCopierResponder responder;
    // The opposite order to the test above: the remembered answer is given for a locked file
    // first. It must not spread to a plain conflict, so the third file needs its own answer, a
    // plain skip.
    responder.script({EAnswer::kReplaceAndRemember, EAnswer::kSkip});
    SCopierFixture fixture;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        fixture.addFile(name, "new");
        sWrite(fixture.destination(name), "old");
    }
    ::chmod(fixture.destination("a.wav").c_str(), 0444);
    ::chmod(fixture.destination("b.wav").c_str(), 0444);
    ASSERT_TRUE(fixture.run());
    // The locked replace-for-all serves b; c, unlocked, is asked about.
    EXPECT_EQ(responder.keys(), (std::vector<std::string>{"fileIsLocked", "fileAlreadyExists"}));
    EXPECT_EQ(sRead(fixture.destination("a.wav")), "new");
    EXPECT_EQ(sRead(fixture.destination("b.wav")), "new");
    EXPECT_EQ(sRead(fixture.destination("c.wav")), "old");
}

// An asset is treated as a unit: one prompt covers its files, with their names joined by a comma
// and a space, and the plural form of the key is used.
TEST(CMediaAssetCopier, ConflictPromptsNameEveryFileOfTheAsset)
{
    struct SCase {
        bool mLockSecond;
        const char* mKey;
    };
    for (const SCase& test : {SCase{false, "filesAlreadyExist"}, SCase{true, "filesAreLocked"}}) {
        SScriptedCopierResponder responder;
        responder.script({EAnswer::kStop});
        SCopierFixture fixture;
        sWrite(fixture.mSource + "/x.L.wav", "l");
        sWrite(fixture.mSource + "/x.R.wav", "r");
        fixture.addAsset(*fixture.mLibrary, {"x.L.wav", "x.R.wav"});
        sWrite(fixture.destination("x.L.wav"), "old");
        sWrite(fixture.destination("x.R.wav"), "old");
        // One read-only file among the two is enough to turn the whole asset's conflict into a
        // locked one.
        if (test.mLockSecond)
            ::chmod(fixture.destination("x.R.wav").c_str(), 0444);
        ASSERT_TRUE(fixture.run());
        ASSERT_EQ(responder.keys(), std::vector<std::string>{test.mKey});
        EXPECT_EQ(responder.mPrompts[0].mValue, "x.L.wav, x.R.wav");
        EXPECT_EQ(sKinds(fixture.mListener), "Cpy1 Cpy3");
        EXPECT_EQ(sRead(fixture.destination("x.L.wav")), "old");
    }
}

TEST(CMediaAssetCopier, ADestinationThatCannotBeDeletedEndsTheJob)
{
    SScriptedCopierResponder responder;
    // The first answer agrees to replace what is in the way; the second confirms the notice that
    // it could not be removed. After that the job ends, so "b.wav" is not copied although nothing
    // stands in its way.
    responder.script({EAnswer::kReplace, EAnswer::kOK});
    SCopierFixture fixture;
    fixture.addFile("a.wav", "a");
    fixture.addFile("b.wav", "b");
    // A non-empty folder where the copy would go.
    fixture.mFolder.make("destination/a.wav/inside");
    ASSERT_TRUE(fixture.run());
    EXPECT_EQ(responder.keys(), (std::vector<std::string>{"fileAlreadyExists", "cantDeleteFile"}));
    EXPECT_EQ(responder.mPrompts[1].mValue, "a.wav");
    EXPECT_EQ(sKinds(fixture.mListener), "Cpy1 Cpy3");
    EXPECT_FALSE(std::filesystem::exists(fixture.destination("b.wav")));
    EXPECT_FALSE(fixture.mCopier.isRunning());
}

TEST(CMediaAssetCopier, OverwritingASourceSkipsOrStops)
{
    struct SCase {
        EAnswer mAnswer;
        std::vector<std::string> mFiles;
        const char* mKey;
        const char* mValue;
        const char* mKinds;
    };
    // The one "Cpy2" after a skip comes from the later asset, "b.wav". After a stop that asset is
    // not reached, so there is no progress event at all. The last case has two files in the asset
    // and expects the plural key with both names.
    const SCase cases[] = {
            {EAnswer::kSkip, {"a.wav"}, "overwritingSourceFile", "a.wav", "Cpy1 Cpy2 Cpy3"},
            {EAnswer::kStop, {"a.wav"}, "overwritingSourceFile", "a.wav", "Cpy1 Cpy3"},
            {EAnswer::kSkip, {"x.L.wav", "x.R.wav"}, "overwritingSourceFiles", "x.L.wav, x.R.wav", "Cpy1 Cpy2 Cpy3"},
    };
    for (const SCase& test : cases) {
        SScriptedCopierResponder responder;
        responder.script({test.mAnswer});
        SCopierFixture fixture;
        for (const std::string& name : test.mFiles)
            sWrite(fixture.mSource + "/" + name, name);
        // Each source file contains its own name, which makes the check at the end of the loop
        // simple: any overwriting or emptying of a source would change that content.
        fixture.addAsset(*fixture.mLibrary, test.mFiles);
        // A later asset in another library: its copy still goes in.
        std::string other = fixture.mFolder.make("other");
        std::unique_ptr<CMediaAssetLibrary> library = sMakeLibrary(other);
        sWrite(other + "/b.wav", "b");
        fixture.addAsset(*library, {"b.wav"});
        // Through a link: another path to the same files.
        std::string link = fixture.mFolder.mPath + "/link";
        // The destination's path differs from the library's while the files are the same, so
        // comparing paths as text would not notice the clash and a source could be replaced by
        // itself.
        ASSERT_EQ(::symlink(fixture.mSource.c_str(), link.c_str()), 0);
        fixture.mSettings.mDestFolder = sFolder(link);
        ASSERT_TRUE(fixture.run());
        EXPECT_EQ(responder.keys(), std::vector<std::string>{test.mKey});
        EXPECT_EQ(responder.mPrompts[0].mValue, test.mValue);
        EXPECT_EQ(sKinds(fixture.mListener), test.mKinds);
        for (const std::string& name : test.mFiles)
            EXPECT_EQ(sRead(fixture.mSource + "/" + name), name);
    }
}

TEST(CMediaAssetCopier, AVanishedDestinationIsChosenOnceForAllLaterItems)
{
    SScriptedCopierResponder responder;
    SCopierFixture fixture;
    std::string chosen = fixture.mFolder.make("chosen");
    responder.scriptFolder(sFolder(chosen));
    fixture.addFile("a.wav", "a");
    fixture.addFile("b.wav", "b");
    fixture.mSettings.mDestFolder = sFolder(fixture.mFolder.mPath + "/vanished");
    ASSERT_TRUE(fixture.run());
    // Both files need the destination, yet a single choice is asked for and scripted: the chosen
    // folder replaces the vanished one for the rest of the run.
    EXPECT_EQ(responder.keys(), std::vector<std::string>{"chooseFolder"});
    EXPECT_EQ(sNames(chosen), (std::vector<std::string>{"a.wav", "b.wav"}));
}

TEST(CMediaAssetCopier, RetainedStructureIsMadeTopDown)
{
    SCopierFixture fixture;
    std::string middle = fixture.mFolder.make("library/Sounds"), inner = fixture.mFolder.make("library/Sounds/Rain");
    CMediaAssetLibrary* child = fixture.mLibrary->addChildLibrary(sLibraryDictionary(middle), 0);
    CMediaAssetLibrary* grandchild = child->addChildLibrary(sLibraryDictionary(inner), 0);
    sWrite(inner + "/drops.wav", "drops");
    // The deepest file comes first in the job, when the destination is still empty. "library",
    // "Sounds" and "Rain" must then be made one inside the other before the copy can be written;
    // the next file finds "library" already there.
    fixture.addAsset(*grandchild, {"drops.wav"});
    fixture.addFile("top.wav", "top");
    fixture.mSettings.mRetainStructure = true;
    ASSERT_TRUE(fixture.run());
    EXPECT_EQ(sRead(fixture.destination("library/Sounds/Rain/drops.wav")), "drops");
    EXPECT_EQ(sRead(fixture.destination("library/top.wav")), "top");
}

TEST(CMediaAssetCopier, NamingOptionsPickTheCopysName)
{
    // The source's base name and the item's position.
    SRegistryOption option({{1, ""}, {3, ""}});
    struct SCase {
        SInt32 mOption;
        const char* mName;
        size_t mErrors;
    };
    // The registered option is number 4, and joins base name and position with the separator: "a
    // b_c", "_" and "1" give "a b_c_1.wav". Numbers 0 and 5 name no option, so they are logged
    // once and the source's name serves instead. In every case the colon becomes an underscore.
    for (const SCase& test : {SCase{0, "a b_c.wav", 1}, SCase{1, "a b_c.wav", 0}, SCase{2, "a b_c.wav", 0},
                              SCase{3, "a b_c.wav", 0}, SCase{4, "a b_c_1.wav", 0}, SCase{5, "a b_c.wav", 1}}) {
        SCopierFixture fixture;
        fixture.addFile("a b:c.wav", "x");
        fixture.mSettings.mNamingOption = test.mOption;
        ASSERT_TRUE(fixture.run());
        EXPECT_EQ(sNames(fixture.mDestination), std::vector<std::string>{test.mName}) << test.mOption;
        EXPECT_EQ(fixture.mStage.mLog.countErrors("invalid naming option"), test.mErrors) << test.mOption;
    }
}

TEST(CMediaAssetCopier, OpenWithGetsEveryCopyInOneCallBeforeTheEnd)
{
    SCopierFixture fixture;
    SRecordingApplication application(fixture.mFolder);
    fixture.mSettings.mOpenWithApp = sRegister(application);
    fixture.mSettings.mOpenWithEnabled = true;
    fixture.addFile("a.wav", "a");
    fixture.addFile("b.wav", "b");
    ASSERT_TRUE(fixture.run());
    // The whole record is compared: both paths on one line prove a single launch, and their order
    // is that of the assets.
    EXPECT_EQ(application.waitForRecord(),
              fixture.destination("a.wav") + "|" + fixture.destination("b.wav") + "|\n");
    EXPECT_EQ(sKinds(fixture.mListener), "Cpy1 Cpy2 Cpy2 Cpy3");
}

TEST(CMediaAssetCopier, AFailedCopyIsLoggedLeavesNothingAndIsNotOpened)
{
    STemporaryFolder record("copier-failure");
    SRecordingApplication application(record);
    // The second file passes the child's file size limit: its write fails as on a full disk.
    SChildResult result = sRunInChild([&application] {
        // By default, writing past the limit raises SIGXFSZ, which ends the process. With the
        // signal ignored, the write fails with EFBIG instead, the "File too large" in the expected
        // message.
        std::signal(SIGXFSZ, SIG_IGN);
        SCopierFixture fixture;
        fixture.mSettings.mOpenWithApp = sRegister(application);
        fixture.mSettings.mOpenWithEnabled = true;
        fixture.addFile("a.wav", std::string(1000, 'a'));
        fixture.addFile("b.wav", std::string(300000, 'b'));
        fixture.addFile("c.wav", std::string(1000, 'c'));
        // Entries registered by earlier tests name files that are gone.
        SLogRecorder::clear();
        // The limit lies between the small files of 1000 bytes and "b.wav" with 300000. It is set
        // after the sources are written, since the large one could not be created under it.
        struct rlimit limit = {200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool finished = fixture.run();
        std::string summary = std::string("\nSUMMARY\n") + (finished ? "finished" : "unfinished") + "\n";
        // Drops whatever the log puts before the class name, together with its first letter, so
        // the line starts with "MediaAssetCopier". If the text is not found, npos + 1 wraps to 0
        // and the whole message is kept.
        for (const std::string& error : SLogRecorder::getErrors())
            summary += "error: " + error.substr(error.find("CMediaAssetCopier - ") + 1) + "\n";
        for (const std::string& name : sNames(fixture.mDestination))
            summary += "file: " + name + "\n";
        std::printf("%s", summary.c_str());
        std::fflush(stdout);
        // Leaves without running destructors or exit handlers, so the child does not go on into
        // the test program's own shutdown. It does not flush the output either, hence the fflush()
        // before it.
        std::_Exit(0);
    });
    ASSERT_TRUE(WIFEXITED(result.mStatus)) << result.mErrorOutput;
    ASSERT_NE(result.mOutput.find("\nSUMMARY\n"), std::string::npos) << result.mOutput;
    // The marker "\nSUMMARY\n" is 9 characters long: seven letters and two line ends. Cutting
    // there removes anything else the child printed earlier.
    std::string summary = result.mOutput.substr(result.mOutput.find("\nSUMMARY\n") + 9);
    EXPECT_EQ(summary, "finished\n"
                       "error: MediaAssetCopier - error \"Can't copy file \"b.wav\" error File too large\", in sDoCopyFile()\n"
                       "file: a.wav\nfile: c.wav\n");
    // The application lives in a folder made by this process, outside the child's fixture, so its
    // record can be read after the child has gone. The failed file must be missing from it, while
    // the files before and after it are present.
    std::string opened = application.waitForRecord();
    EXPECT_NE(opened.find("/a.wav|"), std::string::npos);
    EXPECT_EQ(opened.find("/b.wav|"), std::string::npos);
    EXPECT_NE(opened.find("/c.wav|"), std::string::npos);
}

// From here on, copy_file_range fails in this process with the error, as it does across two filesystems, on a
// kernel without it or on a file system that refuses it, whatever the machine's own file systems do.
bool sRefuseCopyFileRange(int error)
{
    // The first step loads the number of the system call. If it is copy_file_range, the jump of 0
    // goes on to the step that returns the error, held in the low bits of the result; otherwise
    // the jump of 1 skips that step and the call is allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_copy_file_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ((UInt32) error & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short) std::size(filter), filter};
    // An unprivileged process may install a filter only after it has given up gaining new
    // privileges. Neither step can be undone, so this function belongs in a child process.
    if ((::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ||
            (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0))
        return false;
    // Without the filter, a call on no files fails with EBADF.
    return (::copy_file_range(-1, nullptr, -1, nullptr, 1, 0) == -1) && (errno == error);
}

// Refusals that send the bytes through a buffer give the same copy, its hole kept where the file system keeps holes;
// any other error fails the file, logged, and leaves nothing of it.
TEST(CMediaAssetCopier, ACopyTheKernelRefusesGoesThroughABufferOrFailsWithNothingLeft)
{
    // The first four errors mean that the kernel cannot do this copy, not that the data cannot be
    // read or written, so another way is worth trying. EIO is a real failure and must not be
    // retried through the buffer.
    const std::pair<int, const char*> refusals[] = {
        {EXDEV, "same"}, {EINVAL, "same"}, {ENOSYS, "same"}, {EOPNOTSUPP, "same"}, {EIO, "failed"}};
    for (const auto& [error, expected] : refusals) {
        SChildResult result = sRunInChild([error] {
            SCopierFixture fixture;
            // Bytes that differ from one buffer's worth to the next, more than five buffers of them, then a hole
            // and a tail.
            std::string bytes((5 << 20) + 12345, '\0');
            for (size_t index = 0; index < bytes.size(); index++)
                bytes[index] = (char) ((index * 131) >> 9);
            std::string path = fixture.mSource + "/large.wav";
            sWrite(path, bytes);
            int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            // Writing at 64 MiB, far past the end of the data at a little over 5 MiB, leaves the
            // range between them unwritten, and that range is the hole the copy should keep.
            bool madeHole = (::pwrite(descriptor, "tail", 4, (off_t) (64 << 20)) == 4);
            ::close(descriptor);
            // Builds in memory what reading the file should give: the data, zeros up to 64 MiB
            // where the hole is, then the tail.
            bytes.resize(64 << 20, '\0');
            bytes += "tail";
            fixture.addAsset(*fixture.mLibrary, {"large.wav"});
            SLogRecorder::clear();
            // If the hole could not be made or the filter did not take effect, the job is not run
            // and the summary says "unfinished", so the test fails instead of passing without
            // having tried the refusal.
            bool refused = madeHole && sRefuseCopyFileRange(error);
            bool finished = refused && fixture.run();
            std::string copy = fixture.destination("large.wav");
            // Equal content is not enough, since a copy with the hole filled by zeros reads the
            // same; comparing the extents catches that. Where the file system reports no holes,
            // both files have a single extent and still agree.
            bool same = (sRead(copy) == bytes) && (sExtents(copy) == sExtents(path));
            std::string outcome = !std::filesystem::exists(copy) ? "failed" : same ? "same" : "differs";
            std::string summary = std::string("\nSUMMARY\n") + (finished ? "finished " : "unfinished ") + outcome +
                                  "\n";
            summary += "errors " + std::to_string(SLogRecorder::getErrors().size()) + "\n";
            for (const std::string& name : sNames(fixture.mDestination))
                summary += "file: " + name + "\n";
            std::printf("%s", summary.c_str());
            std::fflush(stdout);
            std::_Exit(0);
        });
        ASSERT_TRUE(WIFEXITED(result.mStatus)) << result.mErrorOutput;
        size_t start = result.mOutput.find("\nSUMMARY\n");
        ASSERT_NE(start, std::string::npos) << result.mOutput << result.mErrorOutput;
        bool copied = std::string(expected) == "same";
        // A refused copy that went through the buffer logs no error and leaves just its file. For
        // EIO the job still finishes, with one error and no file line, which also rules out a
        // leftover temporary file.
        EXPECT_EQ(result.mOutput.substr(start + 9), std::string("finished ") + expected + "\nerrors " +
                                                            (copied ? "0\nfile: large.wav\n" : "1\n"))
                << "error " << error;
    }
}

TEST(CMediaAssetCopier, ALargeFileTakesSeveralPassesWithRisingProgress)
{
    SCopierFixture fixture;
    std::string bytes(64 << 20, '\0');
    for (size_t index = 0; index < bytes.size(); index += 4096)
        bytes[index] = (char) (index >> 12);
    fixture.addFile("large.wav", bytes);
    // One pass a second: every pass may report.
    fixture.mStage.mPassStep = 1.0;
    // The stage may have pumped before, so the count at the start is kept and subtracted below to
    // get the passes this run took.
    int passes = fixture.mStage.mPasses;
    ASSERT_TRUE(fixture.run());
    std::vector<SCopierEvent> progress = fixture.mListener.of(CMediaAssetCopier::kKindProgress);
    ASSERT_GE(progress.size(), 8u);
    // The last event is left out of the comparison: it is the file's own closing event, whose byte
    // count is back at 0. All events before it must rise strictly, each one above the last.
    for (size_t index = 1; index + 1 < progress.size(); index++)
        EXPECT_GT(progress[index].mFileBytesDone, progress[index - 1].mFileBytesDone);
    EXPECT_EQ(progress.back().mFileBytesDone, 0u);
    EXPECT_EQ(progress.back().mFileSize, (UInt64) bytes.size());
    // The 64 MiB must be spread over at least eight passes, so that one large file does not hold
    // up everything else the stage has to serve.
    EXPECT_GE(progress.back().mPass - passes, 8);
    EXPECT_TRUE(sRead(fixture.destination("large.wav")) == bytes);
}

TEST(CMediaAssetCopier, StoppingMidFileLeavesNoTemporaryFile)
{
    SCopierFixture fixture;
    fixture.addFile("large.wav", std::string(32 << 20, 'x'));
    fixture.mCopier.setup(nullptr, &fixture.mListener, &fixture.mSettings, fixture.mAssets);
    fixture.mCopier.start();
    // The first progress event of a file this large comes while it is still being copied, so
    // pumping stops with the job in the middle of it. At that moment the destination holds one
    // entry, the unfinished copy.
    ASSERT_TRUE(fixture.mStage.pumpUntil([&fixture] {
        return !fixture.mListener.of(CMediaAssetCopier::kKindProgress).empty();
    }));
    ASSERT_EQ(sNames(fixture.mDestination).size(), 1u);
    // Cleaning up happens inside stop(), with no further pass needed. A stopped job does not
    // report an end, not even during the passes pumped afterwards.
    fixture.mCopier.stop();
    EXPECT_TRUE(sNames(fixture.mDestination).empty());
    EXPECT_FALSE(fixture.mCopier.isRunning());
    for (int pass = 0; pass < 5; pass++)
        fixture.mStage.pump();
    EXPECT_FALSE(fixture.mListener.hasFinished());
}

// 5 GiB of which two words are data.
void sMakeSparse(const std::string& path)
{
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_NE(descriptor, -1);
    ASSERT_EQ(::pwrite(descriptor, "RIFF", 4, 0), 4);
    // The offset lies beyond 4 GiB, which is 4294967296. Cut to 32 bits it would become 5032704,
    // so a copier that loses the upper bits would put the word in the wrong place and be caught.
    ASSERT_EQ(::pwrite(descriptor, "data", 4, (off_t) 4300000000LL), 4);
    // Extends the file to 5 GiB without writing, so it ends in a hole as well. A copy that stops
    // after the last data would have the wrong size.
    ASSERT_EQ(::ftruncate(descriptor, (off_t) 5368709120LL), 0);
    ::close(descriptor);
}

// Equal to its source, and as sparse.
void sExpectSparseCopy(const std::string& source, const std::string& copy)
{
    struct stat status;
    ASSERT_EQ(::stat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 5368709120LL);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system. The bound
    // of 64 MiB leaves room for the file system's own granularity and is still far below the 5 GiB
    // a filled copy would take.
    EXPECT_LT((uint64_t) status.st_blocks * 512, 64u << 20);
    EXPECT_EQ(sExtents(copy), sExtents(source));
    // Five zeroed bytes for reads of four, so the text is always terminated for the string
    // comparisons.
    char bytes[5] = {};
    int input = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::pread(input, bytes, 4, (off_t) 4300000000LL), 4);
    EXPECT_STREQ(bytes, "data");
    EXPECT_EQ(::pread(input, bytes, 4, 0), 4);
    EXPECT_STREQ(bytes, "RIFF");
    ::close(input);
}

TEST(CMediaAssetCopier, ASparseFileBeyondFourGigabytesStaysSparseWithExactCounts)
{
    SCopierFixture fixture;
    std::string plain = fixture.mSource + "/sparse.wav", forked = fixture.mSource + "/sparse.sd2";
    sMakeSparse(plain);
    sMakeSparse(forked);
    // Two extents, one for each word written, are what the rest of the test depends on. The check
    // comes before the run, so a file system without holes is not made to copy both files in full.
    if (sExtents(plain).size() != 2)
        GTEST_SKIP() << "the temporary folder's filesystem does not report holes (SEEK_HOLE)";
    // The second has a resource fork and a comment, which follow it.
    ASSERT_EQ(Host::CResourceFork::replace(forked, {7, 7}), 0);
    ASSERT_EQ(::setxattr(forked.c_str(), "user.xdg.comment", "big", 3, 0), 0);
    uint64_t forkSize = 0;
    ASSERT_EQ(Host::CResourceFork::getSize(forked, forkSize), 0);
    ASSERT_GT(forkSize, 0u);
    fixture.addAsset(*fixture.mLibrary, {"sparse.wav"});
    fixture.addAsset(*fixture.mLibrary, {"sparse.sd2"});
    ASSERT_TRUE(fixture.run());

    std::vector<SCopierEvent> progress = fixture.mListener.of(CMediaAssetCopier::kKindProgress);
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].mFileSize, 5368709120ULL);
    EXPECT_EQ(progress[1].mFileSize, 5368709120ULL + forkSize);
    EXPECT_EQ(progress[1].mBytesDone, 5368709120ULL);
    // Two files of 5368709120 bytes make 10737418240, and the fork comes on top. The sums do not
    // fit in 32 bits, so a narrower counter anywhere along the way would show.
    EXPECT_EQ(progress[1].mByteCount, 2 * 5368709120ULL + forkSize);
    sExpectSparseCopy(plain, fixture.destination("sparse.wav"));
    sExpectSparseCopy(forked, fixture.destination("sparse.sd2"));
    std::vector<uint8_t> fork;
    ASSERT_EQ(Host::CResourceFork::read(fixture.destination("sparse.sd2"), fork), 0);
    EXPECT_EQ(fork, (std::vector<uint8_t>{7, 7}));
    char comment[4] = {};
    EXPECT_EQ(::getxattr(fixture.destination("sparse.sd2").c_str(), "user.xdg.comment", comment, 3), 3);
    EXPECT_STREQ(comment, "big");
    EXPECT_EQ(sNames(fixture.mDestination), (std::vector<std::string>{"._sparse.sd2", "sparse.sd2", "sparse.wav"}));
}

TEST(CMediaAssetCopier, RegistryNamesNeverLeaveTheDestination)
{
    SRegistryOption option({{'FlFC', ""}});
    SCopierFixture fixture;
    // The name part comes from a field of the asset, and its text tries to climb out of the
    // destination. The leading dot and the slash each become an underscore, so "../x" turns into
    // "_._x", and the source's extension is added.
    fixture.addFile("a.wav", "a")->setString('FlFC', CString("../x"));
    fixture.mSettings.mNamingOption = 4;
    ASSERT_TRUE(fixture.run());
    EXPECT_EQ(sNames(fixture.mDestination), std::vector<std::string>{"_._x.wav"});
    // The parent folder must still hold just its two folders; a name that kept its "../" would
    // have put a third entry there.
    EXPECT_EQ(sNames(fixture.mFolder.mPath), (std::vector<std::string>{"destination", "library"}));
}

TEST(CMediaAssetCopierDeathTest, StartWithoutAListenerIsFatal)
{
    SCopierFixture fixture;
    // setup() accepts the missing listener without complaint; the check is in start(), which must
    // end the process rather than run a job that nobody can follow.
    fixture.mCopier.setup(nullptr, nullptr, &fixture.mSettings, fixture.mAssets);
    EXPECT_FATAL_IN(fixture.mCopier.start(), "start");
}
