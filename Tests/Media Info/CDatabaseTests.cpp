/*
 * Saves and loads the whole database and checks what survives, from full round trips and older
 * keys to damaged files, killed saves and a full disk. It also checks the events, sets, smart sets
 * and user fields that work on the loaded data. The fixture empties the shared database and
 * deletes the saved files before each of its tests, because the database is one global state. Most
 * tests build libraries from stored forms, save, empty the database, load again, and compare
 * either the forms or the bytes on disk. Event and log recorders capture what happens in between.
 */
#include "CDatabase.h"

#include "../Platform/Document Storage/DocumentStorageTestSupport.h"
#include "AssetCollectionFixtures.h"
#include "CArray.h"
#include "CData.h"
#include "CDatabaseUserStringMetadataItem.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMetadataItem.h"
#include "CMetadataItemInclusionSettings.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "ChildProcess.h"
#include "CReadArchive.h"
#include "DatabaseInterface.h"
#include "CMediaInfoMetadataItems.h"
#include "ProgramRunner.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace AssetCollectionFixtures;

// Declared ahead because a test calls it before its definition at the end. It has to be outside
// the unnamed namespace and have C linkage, since libFuzzer looks for this exact name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Folder and file name of each place a database may be found, below the user's library folder.
// Saves go to index 0; index 2 serves as an older edition's place, which is read but not written.
const char* const kLocations[][2] = {{"Quillfen", "Asset Database.qfdb"}, {"Sonarium", "Sonarium Database"},
        {"Tessaly", "Tessaly Database"}};

CFileX sLocationFile(int index)
{
    CFolderX folder(*CFolderX::getUserLibraryFolder(), CString(kLocations[index][0]));
    return CFileX(folder, CString(kLocations[index][1]), 0);
}

std::string sPath(const CFileX& file)
{
    return sUTF8(file.getURL().getFilesystemPath(0));
}

// A file that cannot be opened gives an empty string and no error, so a comparison with known
// bytes fails when the file is absent.
std::string sReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::stringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Replaces the whole content. The stream is a temporary, so the file is closed when the function
// returns and can be read at once.
void sWriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The database's events as they arrive, with the fraction of progress events.
class CEventRecorder : public CEventHandler {
public:
    CEventRecorder()
    {
        for (OSType kind : {'LiAD', 'LiRm', 'LiUp', 'SeAd', 'SeRm', 'SeUp', 'AsRm', 'DBR1', 'DBR2', 'DBR3', 'DBW4',
                 'DBW5', 'DBW6'})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    ~CEventRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // Every event is listed by kind, and one with a fraction is also kept in mProgress. The
        // status text is read without a check, so an event with 'Prg%' must carry 'StSt' as well.
        mKinds.push_back(event.getKind());
        if (event.hasParameter('Prg%')) {
            // No real progress has the value -1, so a parameter that could not be read stands out
            // in the comparisons.
            Float32 fraction = -1.0f;
            event.getParameter('Prg%', 'sing', sizeof(fraction), &fraction);
            mProgress.push_back({event.getKind(), fraction,
                    sUTF8(*static_cast<const CString*>(event.getObjectParameter('StSt')))});
        }
        return kNoError;
    }

    size_t count(OSType kind) const { return (size_t) std::count(mKinds.begin(), mKinds.end(), kind); }
    // Keeps the order of arrival and matches kind and status together, since one kind can report
    // several stages with different texts.
    std::vector<float> fractions(OSType kind, const std::string& status) const
    {
        std::vector<float> fractions;
        for (const SProgress& progress : mProgress)
            if ((progress.mKind == kind) && (progress.mStatus == status))
                fractions.push_back(progress.mFraction);
        return fractions;
    }

    struct SProgress {
        OSType mKind;
        float mFraction;
        std::string mStatus;
    };
    std::vector<OSType> mKinds;
    std::vector<SProgress> mProgress;
};

CMediaAssetLibrary* sAddLibrary(const std::string& name, const CFolderX& folder)
{
    return CDatabase::addMediaAssetLibrary(sLibraryForm(name, folder.getPath()), 0);
}

// Made from a stored form, as assets read back are: a track read from a form has a waveform overview.
CMediaAsset* sAddAsset(CMediaAssetLibrary* library, const char* filename)
{
    return new CMediaAsset(library, sAssetForm(0, filename), 0);
}

// The form has an empty path and a folder name instead, so the folder of the library is found from
// its parent. A top-level library has a full path.
CDictionaryX sChildForm(const std::string& name)
{
    CDictionaryX dictionary = sLibraryForm(name, CString());
    dictionary.setString(CString("folderName"), sText(name));
    return dictionary;
}

// Equal forms, or the first that differs, decoded, for the failure message.
testing::AssertionResult sSameForms(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    if (before.size() != after.size())
        return testing::AssertionFailure() << before.size() << " forms before, " << after.size() << " after";
    for (size_t i = 0; i < before.size(); i++)
        if (before[i] != after[i]) {
            // Leaves both forms on disk for a look with other tools. If the folder /tmp/dbw does
            // not exist nothing is written, and the comparison still fails as it should.
            sWriteBytes("/tmp/dbw/before.plist", before[i]);
            sWriteBytes("/tmp/dbw/after.plist", after[i]);
            return testing::AssertionFailure() << "form " << i << " differs";
        }
    return testing::AssertionSuccess();
}

// Libraries first, then sets, each in database order. Two equal lists therefore mean equal order
// as well as equal content.
std::vector<std::string> sForms()
{
    std::vector<std::string> forms;
    for (UInt32 i = 0; i < CDatabase::getMediaAssetLibraryCount(); i++)
        forms.push_back(DocumentStorageTestSupport::sBytes(
                sFormOf(*CDatabase::getMediaAssetLibraryAtIndex(i)).getBinaryPropertyListData()));
    for (UInt32 i = 0; i < CDatabase::getMediaAssetSetCount(); i++)
        forms.push_back(DocumentStorageTestSupport::sBytes(
                sFormOf(*CDatabase::getMediaAssetSetAtIndex(i)).getBinaryPropertyListData()));
    return forms;
}

CDictionaryX sCriterion(UInt32 itemID, UInt32 operation, const char* value)
{
    CDictionaryX dictionary;
    dictionary.setUInt32(CString("itemID"), itemID);
    dictionary.setUInt8(CString("operation"), (UInt8) operation);
    dictionary.setString(CString("value"), CString(value));
    return dictionary;
}

// Builds the text criterion with an empty value and then stores the number under the same key, so
// the item is compared as a number.
CDictionaryX sNumberCriterion(UInt32 itemID, UInt32 operation, UInt16 value)
{
    CDictionaryX dictionary = sCriterion(itemID, operation, "");
    dictionary.setUInt16(CString("value"), value);
    return dictionary;
}

// The criteria the scripted smart-set editor gives the next set.
std::unique_ptr<CMetadataItemInclusionSettings>& sNextCriteria()
{
    static std::unique_ptr<CMetadataItemInclusionSettings> sCriteria;
    return sCriteria;
}

// Stands in for the user: with criteria waiting it applies them and accepts, without any it
// returns false as a cancelled editor does. The criteria are not used up, so a test that wants a
// cancel has to reset them first.
bool sEditSmartSet(CMediaAssetSet* set)
{
    if (!sNextCriteria())
        return false;
    set->setSmartSettings(*sNextCriteria());
    return true;
}

// Method 1 wants all criteria to hold, method 0 any of them. The criteria are put in place first
// because creating the set opens the scripted editor.
CMediaAssetSet* sAddSmartSet(UInt8 method, std::initializer_list<CDictionaryX> criteria)
{
    sNextCriteria().reset(CMetadataItemInclusionSettings::create(method, sArrayOf(criteria)));
    return CDatabase::createMediaAssetSmartSet();
}

class CDatabaseTests : public testing::Test {
protected:
    // The program registers the shared items at start-up; the criteria need them.
    static void SetUpTestSuite()
    {
        // The static local runs the registration once for the whole program, even if the suite is
        // set up again. The comma expression only turns the call into a value to store.
        static bool sIsRegistered = (sRegisterMediaInfoFamilies(), true);
        (void) sIsRegistered;
    }

    void SetUp() override
    {
        sEmpty();
        // Files of an earlier test would change which database is found, and an old ".unreadable"
        // copy would spoil the check for it.
        for (int i = 0; i < 3; i++) {
            ::unlink(sPath(sLocationFile(i)).c_str());
            ::unlink((sPath(sLocationFile(i)) + ".unreadable").c_str());
        }
        SDatabaseInterface::sGet() = SDatabaseInterface();
        SDatabaseInterface::sGet().mEditSmartSet = sEditSmartSet;
    }

    void TearDown() override
    {
        sEmpty();
        SDatabaseInterface::sGet() = SDatabaseInterface();
    }

    // Sets are removed before the libraries whose assets they hold. The list of sources is kept
    // apart from both and has to be cleared on its own.
    static void sEmpty()
    {
        CDatabase::removeAllMediaAssetSets();
        CDatabase::removeAllMediaAssetLibraries();
        CDatabase::getSourceInfos().removeAll();
    }

    // The argument true makes the write finish before the call returns, so a test may read the
    // file straight after.
    static CFileX sSave()
    {
        CFileX file = CDatabase::findDatabaseFile(true);
        CDatabase::startWriteThread(file, true);
        return file;
    }

    // Reading adds to what the database holds, so it is emptied first. Otherwise a round trip
    // would show each library twice.
    static void sLoad(const CFileX& file)
    {
        sEmpty();
        CDatabase::startReadThread(file, true);
    }
};

} // namespace

TEST_F(CDatabaseTests, ARoundTripKeepsEveryDictionary)
{
    CFolderX topA = sNewFolder("Effects");
    CFolderX topB = sNewFolder("Music");
    CMediaAssetLibrary* a = sAddLibrary("Effects", topA);
    CMediaAssetLibrary* b = sAddLibrary("Music", topB);
    CMediaAssetLibrary* child = a->addChildLibrary(sChildForm("Doors"), 0);
    CMediaAssetLibrary* grandchild = child->addChildLibrary(sChildForm("Old"), 0);
    std::vector<CMediaAsset*> assets;
    // Two assets in each of four libraries, in this order: 0 and 1 belong to a, 2 and 3 to b, 4
    // and 5 to the child, 6 and 7 to the grandchild. The sets below pick 0, 3 and 7, and so refer
    // to three different depths and trees.
    for (CMediaAssetLibrary* library : {a, b, child, grandchild})
        for (const char* name : {"one.wav", "two.wav"}) {
            CMediaAsset* asset = sAddAsset(library, name);
            // Fills every user field; the ID function returns 0 after the last one, which ends the
            // loop.
            for (UInt32 number = 1; getDatabaseUserFieldItemID(number) != 0; number++)
                asset->setString(getDatabaseUserFieldItemID(number), CString::make("value %u", number));
            asset->setUInt16('DBtr', 12);
            asset->setUInt16('DBin', 1);
            assets.push_back(asset);
        }
    CMediaAssetSet* top = CDatabase::createMediaAssetSet(CString("Picks"), nullptr, CMediaAssetArray(assets[0], false));
    CMediaAssetSet* nested = CDatabase::createMediaAssetSet(CString("Best"), top, CMediaAssetArray(assets[3], false));
    CDatabase::createMediaAssetSet(CString("Deeper"), nested, CMediaAssetArray(assets[7], false));
    sAddSmartSet(1, {sCriterion('FlNm', 2, "one")});
    // The text criterion matches no asset, but method 0 needs only one match, and all eight assets
    // have track 12.
    sAddSmartSet(0, {sNumberCriterion('DBtr', 0, 12), sCriterion('DBu1', 0, "nothing")});
    // "Best" and "Deeper" lie inside "Picks", so only "Picks" and the two smart sets count at the
    // top.
    ASSERT_EQ(CDatabase::getMediaAssetSetCount(), 3u);
    // Each of the four libraries has one "one.wav", hence 4 of the 8 assets.
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(1)->getMediaAssetCount(), 4u);
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(2)->getMediaAssetCount(), 8u);

    std::vector<std::string> before = sForms();
    CFileX file = sSave();
    EXPECT_FALSE(CDatabase::isModified());
    sLoad(file);
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 2u);
    EXPECT_EQ(CDatabase::getMediaAssetCount(), 8u);
    EXPECT_TRUE(sSameForms(before, sForms()));
    EXPECT_FALSE(CDatabase::isModified());
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getChildAtIndex(0)->getChildAtIndex(0)->getTreePath(
            nullptr, false, CString()), CString("Effects\\Doors\\Old"));

    std::string bytes = sReadBytes(sPath(file));
    // A binary property list has an 8-byte header and a 32-byte trailer, 40 bytes before any
    // content. The check also keeps the index into the trailer below within the string.
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 8), "bplist00");
    // Byte 7 of the trailer is the size of an object reference, which is expected to be 4 bytes.
    EXPECT_EQ(bytes[bytes.size() - 32 + 7], 4);
    // Python's plistlib reads the file independently of the program's own reader, so an error
    // shared by writing and reading would still show.
    std::string script =
            "import plistlib, sys\n"
            "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "def count(library):\n"
            "    children = library.get('childLibraries', [])\n"
            "    return len(library.get('mediaAssets', [])) + sum(count(c) for c in children)\n"
            "assert len(root['objectLibraries']) == 2, 'libraries'\n"
            "assert len(root['objectSets']) == 3, 'sets'\n"
            "assert sum(count(l) for l in root['objectLibraries']) == 8, 'assets'\n"
            "assert root['objectSets'][0]['childSets'][0]['childSets'][0]['name'] == 'Deeper'\n";
    // Status 127 means that the interpreter was not found; the test is then skipped, not failed.
    int status = sRunPython(script, {sPath(file)});
    if (status == 127)
        GTEST_SKIP() << "python3 is missing";
    EXPECT_EQ(status, 0);
}

TEST_F(CDatabaseTests, AnEmptyDatabaseWritesOnlyTheMachineID)
{
    CFileX file = sSave();
    CData data(sReadBytes(sPath(file)).data(), (UInt32) sReadBytes(sPath(file)).size());
    CReadArchive archive(data);
    ASSERT_EQ(archive.open(), kNoError);
    // Empty lists of libraries and sets are left out of the file altogether.
    EXPECT_EQ(archive.getRootDictionary()->getCount(), 1u);
    EXPECT_EQ(archive.getRootDictionary()->getString(CString("machineID"), CString()),
            CDatabase::getUniqueMachineID());
    struct stat status;
    ASSERT_EQ(::stat(sPath(file).c_str(), &status), 0);
    // Only the owner may read or write the file, whatever the usual mode for new files is.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(CDatabaseTests, ProgressOfReadingAndWriting)
{
    CFolderX folder = sNewFolder("Progress");
    for (int i = 0; i < 4; i++)
        sAddLibrary("L" + std::to_string(i), sNewFolder("L" + std::to_string(i), &folder));
    CFileX file = CDatabase::findDatabaseFile(true);
    CDatabase::startWriteThread(file, true);
    sLoad(file);
    {
        CEventRecorder recorder;
        sLoad(file);
        std::vector<float> fractions = recorder.fractions('DBR2', "Loading Libraries...");
        // One report at the start of the stage and one for each of the four libraries. The last
        // four rise by 0.05, from 0.6 for library 0 to 0.75 for library 3.
        ASSERT_EQ(fractions.size(), 5u);
        EXPECT_NEAR(fractions[1], 0.6f, 1e-6);
        EXPECT_NEAR(fractions[2], 0.65f, 1e-6);
        EXPECT_NEAR(fractions[3], 0.7f, 1e-6);
        EXPECT_NEAR(fractions[4], 0.75f, 1e-6);
        EXPECT_EQ(recorder.count('DBR1'), 1u);
        EXPECT_EQ(recorder.count('DBR3'), 1u);
        std::vector<OSType> kinds;
        // Shifting by 8 bits drops the last character of the code, so 'DBR1' to 'DBR3' match while
        // the library events in between are left out.
        for (OSType kind : recorder.mKinds)
            if ((kind >> 8) == ('DBR0' >> 8))
                kinds.push_back(kind);
        EXPECT_EQ(kinds.front(), (OSType) 'DBR1');
        EXPECT_EQ(kinds.back(), (OSType) 'DBR3');
    }
    // Three libraries remain, so the steps of the write differ from those of the read: a span of
    // 0.333 divided by 3 gives 0.111 for each library.
    CDatabase::removeMediaAssetLibrary(CDatabase::getMediaAssetLibraryAtIndex(3));
    // The first recorder ended with its block, so this one counts the events of the write alone.
    CEventRecorder recorder;
    CDatabase::startWriteThread(file, true);
    std::vector<float> fractions = recorder.fractions('DBW5', "Storing libraries...");
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_NEAR(fractions[0], 0.333f, 1e-6);
    EXPECT_NEAR(fractions[1], 0.444f, 1e-6);
    EXPECT_NEAR(fractions[2], 0.555f, 1e-6);
    EXPECT_EQ(recorder.count('DBW6'), 1u);
}

TEST_F(CDatabaseTests, TheExamplesOfOlderFilesAreReadAndSavedWithCurrentKeys)
{
    CFolderX folder = sNewFolder("Sounds");
    // From here on the root is built by hand with the older keys: "objects", "metaData",
    // "objects2", "selectionMethod" and "itemArray". The script at the end checks that none of
    // them is written again.
    CDictionaryX library = sLibraryForm("Sounds", folder.getPath());
    library.setArray(CString("objects"), sArrayOf({sAssetForm(1, "a.wav"), sAssetForm(2, "b.wav")}));
    // A colon-separated path does not lead to a folder here. The library must still load, as
    // unavailable, and keep its path unchanged when saved.
    CDictionaryX foreign = sLibraryForm("Foley", CString("Macintosh HD:Sounds:Foley"));
    foreign.setString(CString("folderName"), CString("Foley"));
    CDictionaryX values;
    values.setString(CString("DBu1"), CString("kept"));
    CDictionaryX set;
    set.setString(CString("name"), CString("Old set"));
    set.setDictionary(CString("metaData"), values);
    CDictionaryX reference;
    reference.setString(CString("libraryName"), CString("Sounds"));
    // The set refers to its asset by library name and asset number, here number 2 of "Sounds",
    // which is "b.wav".
    reference.setUInt64(CString("objectID"), 2);
    set.setArray(CString("objects2"), sArrayOf({reference}));
    CDictionaryX criteria;
    criteria.setUInt8(CString("selectionMethod"), 1);
    criteria.setArray(CString("itemArray"), sArrayOf({sCriterion('FlNm', 2, "a")}));
    CDictionaryX smart;
    smart.setString(CString("name"), CString("Old smart"));
    smart.setDictionary(CString("smartItemSet"), criteria);
    CDictionaryX root;
    root.setString(CString("machineID"), CString("00000000-0000-0000-0000-000000000000"));
    root.setUInt32(CString("version"), 2);
    root.setArray(CString("objectLibraries"), sArrayOf({library, foreign}));
    root.setArray(CString("objectSets"), sArrayOf({set, smart}));

    // Only an older edition's file: read, then saved to the current location, the old one left alone.
    CFileX old = sLocationFile(2);
    // The set-up deletes only the files, so the folder of this location may not exist yet.
    old.getParentFolder().create();
    std::string bytes = DocumentStorageTestSupport::sBytes(root.getBinaryPropertyListData());
    sWriteBytes(sPath(old), bytes);
    // An entry for the same source is already there with version 1. Reading the file with version
    // 2 has to update it, so the count stays 1 and the description ends in v2.
    CDatabase::getSourceInfos().add(new CDatabaseSourceInfo(CString("Tessaly Database"), 1));
    // The current location has no file, so the search goes on to the older one.
    EXPECT_EQ(CDatabase::findDatabaseFile(false), old);
    SLogRecorder log;
    CDatabase::startReadThread(CDatabase::findDatabaseFile(false), true);
    // A different machine ID is logged with both values, but the file is loaded all the same.
    EXPECT_GT(SLogRecorder::countMessages("Database - Not created on this machine.\n\tMachine ID: " +
            sUTF8(CDatabase::getUniqueMachineID()) + "\n\tDB Machine ID: 00000000-0000-0000-0000-000000000000"), 0u);
    ASSERT_EQ(CDatabase::getSourceInfos().getCount(), 1u);
    EXPECT_EQ(sUTF8(CDatabase::getSourceInfos()[0]->getDescription()), "Tessaly Database v2");
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 2u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getMediaAssetCount(), 2u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(1)->getAvailability(), 0u);
    ASSERT_EQ(CDatabase::getMediaAssetSetCount(), 2u);
    CMediaAssetSet* readSet = CDatabase::getMediaAssetSetAtIndex(0);
    EXPECT_EQ(readSet->getString('DBu1'), CString("kept"));
    ASSERT_EQ(readSet->getMediaAssetCount(), 1u);
    EXPECT_EQ(readSet->getMediaAssets()[0]->getNumber(), 2u);
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(1)->getSmartSettings().getMethod(), 1);

    // saveIfModified writes only when something is marked as changed, so the mark is set by hand.
    CDatabase::getMediaAssetLibraryAtIndex(0)->setModified(true);
    CDatabase::saveIfModified();
    CFileX current = sLocationFile(0);
    ASSERT_TRUE(current.doesExist());
    // The save went to the current location, and the older file must still have exactly the bytes
    // it started with.
    EXPECT_EQ(sReadBytes(sPath(old)), bytes);
    std::string script =
            "import plistlib, sys\n"
            "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "assert 'version' not in root\n"
            "assert root['sources'] == [{'filename': 'Tessaly Database', 'version': 2}]\n"
            "libraries = root['objectLibraries']\n"
            "assert 'objects' not in libraries[0] and len(libraries[0]['mediaAssets']) == 2\n"
            "assert libraries[1]['locationPath'] == 'Macintosh HD:Sounds:Foley'\n"
            "sets = root['objectSets']\n"
            "assert 'metaData' not in sets[0] and sets[0]['metadataMapInfo']['DBu1'] == 'kept'\n"
            "assert 'objects2' not in sets[0] and len(sets[0]['mediaAssets']) == 1\n"
            "criteria = sets[1]['smartItemSet']\n"
            "assert criteria['metadataItemInclusionMethod'] == 1 and len(criteria['metadataItemInfos']) == 1\n"
            "assert 'selectionMethod' not in criteria and 'itemArray' not in criteria\n";
    int status = sRunPython(script, {sPath(current)});
    if (status == 127)
        GTEST_SKIP() << "python3 is missing";
    EXPECT_EQ(status, 0);
}

TEST_F(CDatabaseTests, NoFileLeavesTheDatabaseEmpty)
{
    EXPECT_FALSE(CDatabase::findDatabaseFile(false).doesExist());
    // The work is called directly on this thread, so its result can be checked at once.
    CDatabaseStartLoadingLocalDatabaseThread thread;
    EXPECT_EQ(thread.doWork(), 0u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0u);
}

// Another user may plant ".Database" (here a link to a file of ours) in the folder: it is left alone.
TEST_F(CDatabaseTests, APlantedLinkIsNotFollowed)
{
    CFolderX folder = sNewFolder("Planted");
    sAddLibrary("Planted", folder);
    CFileX file = sSave();
    std::string victim = sUTF8(folder.getPath()) + "/victim";
    sWriteBytes(victim, "precious");
    // The name ".Database" is the one a save uses for its temporary file, so the next save meets
    // the link there.
    std::string link = sUTF8(file.getParentFolder().getPath()) + "/.Database";
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    sAddLibrary("Second", sNewFolder("Second"));
    sSave();
    // Writing through the link would have replaced this text with a property list.
    EXPECT_EQ(sReadBytes(victim), "precious");
    struct stat status;
    EXPECT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ::unlink(link.c_str());
    sLoad(file);
    // The second save must have succeeded despite the occupied name, since "Second" can only come
    // from it.
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 2u);
}

TEST_F(CDatabaseTests, AnUnreadableStartUpFileIsKept)
{
    CFolderX folder = sNewFolder("Kept");
    sAddLibrary("Kept", folder);
    CFileX file = sSave();
    std::string bytes = sReadBytes(sPath(file));
    // The trailer, without which a binary property list cannot be opened, is at the end, so
    // cutting the file in half removes it.
    std::string truncated = bytes.substr(0, bytes.size() / 2);
    sWriteBytes(sPath(file), truncated);
    sEmpty();

    SLogRecorder log;
    CDatabase::startReadThread(CDatabase::findDatabaseFile(false), true);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0u);
    std::vector<std::string> errors = SLogRecorder::getErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("opening archive"), std::string::npos);
    sAddLibrary("New", sNewFolder("New"));
    // This save would overwrite the file that could not be read. The old bytes have to turn up
    // under the added suffix, and the new file holds only "New".
    sSave();
    EXPECT_EQ(sReadBytes(sPath(file) + ".unreadable"), truncated);
    sLoad(file);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 1u);
}

TEST_F(CDatabaseTests, ImportingAnUnreadableFileWithReplaceKeepsEverything)
{
    sAddAsset(sAddLibrary("Kept", sNewFolder("Kept")), "a.wav");
    CDatabase::createMediaAssetSet(CString("Set"), nullptr, CMediaAssetArray());
    CFileX file = sSave();
    std::string bytes = sReadBytes(sPath(file));
    CFileX damaged(file.getParentFolder(), CString("Damaged.qfdb"), 0);
    // Cutting 100 bytes takes the 32-byte trailer and more, so the archive fails to open.
    sWriteBytes(sPath(damaged), bytes.substr(0, bytes.size() - 100));

    // The panel lambda captures nothing, so the choice reaches it through a static. It points to a
    // local file object and is valid only while this test runs.
    static CFileX* sChosen = nullptr;
    sChosen = &damaged;
    SDatabaseInterface::sGet().mRunImportDatabasePanel = [](CFileX* chosen) {
        *chosen = *sChosen;
        return true;
    };
    SDatabaseInterface::sGet().mAskImportDatabaseAction = [] { return (UInt32) SDatabaseInterface::kImportReplace; };
    CEventRecorder recorder;
    CDatabase::importDatabase();
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetCount(), 1u);
    // The file must be found unreadable before anything is removed. The sum is 0, so nothing was
    // taken out and put back either.
    EXPECT_EQ(recorder.count('LiRm') + recorder.count('AsRm') + recorder.count('SeRm'), 0u);

    // A readable file does replace.
    sChosen = &file;
    CDatabase::createMediaAssetSet(CString("Other"), nullptr, CMediaAssetArray());
    CDatabase::importDatabase();
    // Both "Set" and "Other" are removed, and the read then brings back only "Set", because
    // "Other" was made after the file was saved.
    EXPECT_EQ(recorder.count('SeRm'), 2u);
    EXPECT_EQ(recorder.count('LiRm'), 1u);
    EXPECT_EQ(recorder.count('AsRm'), 1u);
    EXPECT_EQ(recorder.count('LiAD'), 1u);
    // One for "Other", one for the set read.
    EXPECT_EQ(recorder.count('SeAd'), 2u);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 1u);
}

TEST_F(CDatabaseTests, TopLevelFoldersOfOneNameStayApart)
{
    CFolderX a = sNewFolder("SFX");
    CFolderX b = sNewFolder("SFX");
    CMediaAssetLibrary* libraryA = sAddLibrary("SFX", a);
    CMediaAssetLibrary* libraryB = sAddLibrary("SFX", b);
    for (CMediaAssetLibrary* library : {libraryA, libraryB}) {
        sAddAsset(library, "1.wav");
        sAddAsset(library, "2.wav");
        sAddAsset(library->addChildLibrary(sChildForm("Sub"), 0), "sub.wav");
    }
    // Both libraries have the same name and both number their assets from 1, so name and number
    // together do not tell the two assets apart. The saved reference needs something more to find
    // the right one.
    CMediaAsset* firstOfB = libraryB->getMediaAssets()[0];
    ASSERT_EQ(firstOfB->getNumber(), 1u);
    CDatabase::createMediaAssetSet(CString("B"), nullptr, CMediaAssetArray(firstOfB, false));
    std::vector<std::string> before = sForms();
    CFileX file = sSave();
    sLoad(file);
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 2u);
    EXPECT_TRUE(sSameForms(before, sForms()));
    CMediaAsset* held = CDatabase::getMediaAssetSetAtIndex(0)->getMediaAssets()[0];
    // The held asset must belong to the second library; a lookup by name alone would stop at the
    // first.
    EXPECT_EQ(held->getMediaAssetLibrary(), CDatabase::getMediaAssetLibraryAtIndex(1));
    EXPECT_EQ(held->getMediaAssetLibrary()->getFolder(), b);
}

TEST_F(CDatabaseTests, ALoadRefusesLibrariesWhoseFoldersLeaveTheirParents)
{
    CFolderX top = sNewFolder("SFX");
    CMediaAssetLibrary* library = sAddLibrary("SFX", top);
    sAddAsset(library, "top.wav");
    CMediaAssetLibrary* doors = library->addChildLibrary(sChildForm("Doors"), 0);
    sAddAsset(doors, "door.wav");
    // Below "Doors", the name ".." leads back to "SFX" and "." to "Doors" itself. Both children
    // can be built and saved, and it is the load that refuses them.
    for (const char* name : {"..", "."})
        sAddAsset(doors->addChildLibrary(sChildForm(name), 0), "outside.wav");
    CFileX file = sSave();
    SLogRecorder log;
    sLoad(file);

    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1u);
    CMediaAssetLibrary* loaded = CDatabase::getMediaAssetLibraryAtIndex(0);
    ASSERT_EQ(loaded->getChildCount(), 1u);
    EXPECT_EQ(loaded->getChildAtIndex(0)->getChildCount(), 0u);
    // "top.wav" and "door.wav" remain; the assets of the two refused libraries go with them.
    EXPECT_EQ(loaded->getTotalMediaAssetCount(), 2u);
    EXPECT_EQ(SLogRecorder::countErrors("refused the library \"..\" in \"SFX/Doors\""), 1u);
    EXPECT_EQ(SLogRecorder::countErrors("refused the library \".\" in \"SFX/Doors\""), 1u);
}

TEST_F(CDatabaseTests, VolumeEventsRefreshEveryLibrary)
{
    CFolderX folder = sNewFolder("Volume");
    CMediaAssetLibrary* present = sAddLibrary("Present", folder);
    CMediaAssetLibrary* missing = CDatabase::addMediaAssetLibrary(sLibraryForm("Missing",
            CString("/nonexistent/Missing")), 0);
    // This asset has no file name, so there is no file of its own whose absence could hide it.
    // Whether it is listed depends on its library alone.
    CMediaAsset* cdTrack = sAddAsset(present, nullptr);
    CDatabase::rebuildMediaAssetList();
    EXPECT_TRUE(CDatabase::getMediaAssets().contains(cdTrack));
    // Nothing tells the library that its folder is gone, so it learns of it only through the
    // volume events below.
    ASSERT_EQ(folder.remove(), kNoError);

    CEventRecorder recorder;
    for (UInt32 kind : {CDatabase::kVolumeUnmountedKind, CDatabase::kVolumeMountedKind}) {
        CEvent event(CDatabase::kVolumeEventClass, kind);
        event.postToRegisteredHandlers(nullptr);
    }
    Host::CRunLoop::getMain().runOnePass();
    // Two events times two libraries gives 4. "Missing" is announced too, although its
    // availability does not change.
    EXPECT_EQ(recorder.count('LiUp'), 4u);
    EXPECT_EQ(present->getAvailability(), 0u);
    EXPECT_EQ(missing->getAvailability(), 0u);
    CDatabase::rebuildMediaAssetList();
    // The asset still belongs to its library but leaves the list of the database while the library
    // is unavailable.
    EXPECT_FALSE(CDatabase::getMediaAssets().contains(cdTrack));
}

TEST_F(CDatabaseTests, SetOperations)
{
    CMediaAssetLibrary* library = sAddLibrary("Lib", sNewFolder("Lib"));
    CMediaAsset* kick = sAddAsset(library, "kick.wav");
    CMediaAsset* snare = sAddAsset(library, "snare.wav");
    CMediaAssetSet* music = CDatabase::createMediaAssetSet(CString("Music"), nullptr, CMediaAssetArray());
    CMediaAssetSet* drums = CDatabase::createMediaAssetSet(CString("Drums"), music, CMediaAssetArray(kick, false));
    CDatabase::createMediaAssetSet(CString("Bass"), music, CMediaAssetArray());
    CMediaAssetSet* copy = CDatabase::duplicateMediaAssetSet(drums);
    EXPECT_EQ(copy->getName(), CString("Drums copy"));
    // "Music" already holds "Drums" and "Bass", so the copy is expected third, after "Bass" and
    // not directly behind its original.
    EXPECT_EQ(music->getChildAtIndex(music->getChildCount() - 1), copy);
    EXPECT_TRUE(copy->containsMediaAsset(kick));
    EXPECT_EQ(CDatabase::findMediaAssetSetByPath(CString("Music\\Drums copy")), copy);

    CEventRecorder recorder;
    // "Music" is already at the top, so this move must not enter it a second time.
    CDatabase::moveMediaAssetSet(music, nullptr);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 1u);
    CDatabase::moveMediaAssetSet(drums, nullptr);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 2u);
    CDatabase::removeMediaAssetsFromAllSets(CMediaAssetArray(snare, false));
    // The recorder counts across all three calls above, so 4 is their total. The snare is in none
    // of the sets.
    EXPECT_EQ(recorder.count('SeUp'), 4u);

    CDatabase::removeMediaAssetLibrary(library);
    EXPECT_FALSE(drums->containsMediaAsset(kick));
    // The library has two assets but sends one 'AsRm' for both together.
    EXPECT_EQ(recorder.count('AsRm'), 1u);
}

TEST_F(CDatabaseTests, SmartSetsFollowTheirCriteriaAndChangedAssets)
{
    CMediaAssetLibrary* library = sAddLibrary("Lib", sNewFolder("Lib"));
    CMediaAsset* doorSlam = sAddAsset(library, "door slam.wav");
    CMediaAsset* doorCreak = sAddAsset(library, "door creak.wav");
    CMediaAsset* carSlam = sAddAsset(library, "car slam.wav");
    // "door slam.wav" alone has both words, while each of the three names has at least one: 1 for
    // method 1 and 3 for method 0. The word "slam" stands in the middle of the name, so operation
    // 2 looks for a part of the text.
    CMediaAssetSet* both = sAddSmartSet(1, {sCriterion('FlNm', 2, "door"), sCriterion('FlNm', 2, "slam")});
    CMediaAssetSet* either = sAddSmartSet(0, {sCriterion('FlNm', 2, "door"), sCriterion('FlNm', 2, "slam")});
    CMediaAssetSet* tracks = sAddSmartSet(1, {sNumberCriterion('DBtr', 0, 3)});
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(both->getMediaAssetCount(), 1u);
    EXPECT_TRUE(both->containsMediaAsset(doorSlam));
    EXPECT_EQ(either->getMediaAssetCount(), 3u);
    EXPECT_EQ(tracks->getMediaAssetCount(), 0u);

    // A nested smart set is not updated asset by asset.
    CMediaAssetSet* nested = new CMediaAssetSet(tracks, true, CDictionaryX());
    nested->setSmartSettings(tracks->getSmartSettings());
    CEventRecorder recorder;
    doorCreak->setUInt16('DBtr', 3);
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(doorCreak, false), nullptr);
    EXPECT_TRUE(tracks->containsMediaAsset(doorCreak));
    // Only "tracks" changes. "door creak.wav" was already in the any-set and still lacks "slam"
    // for the all-set, so a single 'SeUp' is due.
    EXPECT_EQ(recorder.count('SeUp'), 1u);
    EXPECT_EQ(nested->getMediaAssetCount(), 0u);
    (void) carSlam;

    // An asset of a library outside the database is ignored.
    CMediaAssetLibrary outside(nullptr, sLibraryForm("Outside", CString("/nonexistent/Outside")), 0);
    CMediaAsset* stray = sAddAsset(&outside, "x.wav");
    // The track number meets the criterion, so only its library being outside the database can
    // keep the asset out.
    stray->setUInt16('DBtr', 3);
    CMediaAssetArray::sPostMediaAssetsUpdated(CMediaAssetArray(stray, false), nullptr);
    EXPECT_FALSE(tracks->containsMediaAsset(stray));

    // A cancelled editor leaves nothing and says nothing.
    sNextCriteria().reset();
    UInt32 count = CDatabase::getMediaAssetSetCount();
    // A second recorder starts at zero here, since the first already holds events from the updates
    // above.
    CEventRecorder cancelled;
    EXPECT_EQ(CDatabase::createMediaAssetSmartSet(), nullptr);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), count);
    EXPECT_TRUE(cancelled.mKinds.empty());
}

TEST_F(CDatabaseTests, UserFieldsAndTheirTitles)
{
    EXPECT_EQ(getDatabaseFamilyName(), CString("Database"));
    EXPECT_EQ(getDefaultDatabaseUserFieldTitle('DBu1'), CString("Category"));
    EXPECT_EQ(getDefaultDatabaseUserFieldTitle('DBu3'), CString("Comment"));
    // The last character is the field number, with letters after 9: A is 10 and U is 30. V would
    // be 31, which is past the last field and gives an empty title.
    EXPECT_EQ(getDefaultDatabaseUserFieldTitle('DBu4'), CString("User 4"));
    EXPECT_EQ(getDefaultDatabaseUserFieldTitle('DBuA'), CString("User 10"));
    EXPECT_EQ(getDefaultDatabaseUserFieldTitle('DBuU'), CString("User 30"));
    EXPECT_EQ(getDefaultDatabaseUserFieldTitle('DBuV'), CString());
    const CMetadataItem* item = CDatabase::getMetadataRegistry()->getItem('DBu2');
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getName(0), CString("Description"));
    EXPECT_NE(CDatabase::getMetadataRegistry()->getItem('FlNm'), nullptr);
    for (UInt32 itemID : {(UInt32) 'DBdi', (UInt32) 'DBdt', (UInt32) 'DBtr', (UInt32) 'DBin', (UInt32) 'MAAd'})
        EXPECT_NE(CDatabase::getMetadataRegistry()->getItem(itemID), nullptr);

    // A renamed field keeps its name in its preference, so that a new item of it has the name too.
    CDatabaseUserStringMetadataItem field('DBuB');
    EXPECT_EQ(field.getName(0), CString("User 11"));
    field.setName(CString("Mood"));
    std::unique_ptr<CMetadataItem> copy(field.copy());
    EXPECT_EQ(copy->getName(1), CString("Mood"));
    EXPECT_EQ(CDatabaseUserStringMetadataItem('DBuB').getName(0), CString("Mood"));
    // The preference outlives the item, so the default title is put back for later tests.
    field.setName(CString("User 11"));
}

// A child saves again and again, each save changing one value of every asset, and is killed at random moments:
// the file always opens, holds every asset, and all of them carry the values of one save.
TEST_F(CDatabaseTests, SavesKilledAtRandomLeaveAWholeFile)
{
    // Rounds are many and each cheap: a kill anywhere in a save of a few thousand assets tests what one of more
    // would (the file is written and replaced the same way), and 100 of them fit the test time under the
    // sanitizers.
    constexpr UInt32 kAssets = 5000;
    constexpr int kRounds = 100;
    CMediaAssetLibrary* library = sAddLibrary("Crash", sNewFolder("Crash"));
    for (UInt32 i = 0; i < kAssets; i++)
        sAddAsset(library, nullptr)->setString('DBu1', CString("0"));
    CFileX file = CDatabase::findDatabaseFile(true);
    // All assets get the same number before each save. A file that mixed two saves would show two
    // different numbers.
    auto saveGeneration = [&](UInt32 generation) {
        for (CMediaAsset* asset : library->getMediaAssets())
            asset->setString('DBu1', CString::make("%u", generation));
        return CDatabase::writeDatabase(file, false);
    };
    // The kills spread over about two generations of the child, whatever a save takes on this machine.
    auto start = std::chrono::steady_clock::now();
    // Generation 0 runs to its end before the first kill. It leaves a whole file for the first
    // round to find and measures how long one generation takes.
    ASSERT_EQ(saveGeneration(0), kNoError);
    auto generationMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start).count();
    // The wait is at least 1 ms and at most two generations more. If a generation takes 200,000
    // microseconds, the delays lie between 1,000 and 401,000; the inner maximum keeps the range at
    // 2,000 or wider on a very fast machine.
    std::uniform_int_distribution<long> delays(1000, 1000 + 2 * std::max<long>(generationMicroseconds, 1000));

    // A fixed seed repeats the same random sequence in each run, though the moment a kill hits
    // still depends on timing.
    std::mt19937 random(37);
    for (int round = 0; round < kRounds; round++) {
        pid_t pid = fork();
        // The child stays in this loop until it is killed, so it never reaches the checks below or
        // runs the parent's clean-up.
        if (pid == 0)
            for (UInt32 generation = 1;; generation++)
                saveGeneration(generation);
        ASSERT_GT(pid, 0);
        ::usleep((useconds_t) delays(random));
        ::kill(pid, SIGKILL);
        // Waiting both removes the dead process and makes certain that it no longer writes when
        // the file is read.
        int status = 0;
        ::waitpid(pid, &status, 0);

        std::string bytes = sReadBytes(sPath(file));
        CData data(bytes.data(), (UInt32) bytes.size());
        CReadArchive archive(data);
        ASSERT_EQ(archive.open(), kNoError) << "round " << round;
        CArrayX assets = archive.getRootDictionary()->getArray(CString("objectLibraries")).getDictionaryAtIndex(0)
                .getArray(CString("mediaAssets"));
        ASSERT_EQ(assets.getCount(), kAssets) << "round " << round;
        const CString kValues("metadataMapInfo"), kValue("DBu1");
        // The first asset's value is the yardstick for the rest. Which generation it is does not
        // matter, only that all assets agree.
        CString value = assets.getDictionaryAtIndex(0).getDictionary(kValues).getString(kValue, CString());
        for (UInt32 i = 0; i < kAssets; i++)
            ASSERT_EQ(assets.getDictionaryAtIndex(i).getDictionary(kValues).getString(kValue, CString()), value)
                    << "round " << round;
    }
}

TEST_F(CDatabaseTests, AFullDiskLeavesTheOldFile)
{
    CMediaAssetLibrary* library = sAddLibrary("Full", sNewFolder("Full"));
    for (int i = 0; i < 2000; i++)
        sAddAsset(library, "full.wav");
    CFileX file = sSave();
    std::string bytes = sReadBytes(sPath(file));
    // Longer values make sure that the second save needs more room than the first, and so far more
    // than the limit set below.
    for (CMediaAsset* asset : library->getMediaAssets())
        asset->setString('DBu2', CString("longer than before, longer than before"));

    // The limit is set in a child process, because it applies to the whole process and would break
    // later writes of the test program.
    SChildResult result = sRunInChild([&] {
        // Half the old size stops the save midway. With SIGXFSZ ignored, the write reports an
        // error instead of ending the process, and the child exits with 0 only if that error comes
        // back and the database still counts as modified.
        struct rlimit limit = {bytes.size() / 2, bytes.size() / 2};
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The body of the write thread: a forked child is not the main thread that waits for the thread.
        SError error = CDatabase::writeDatabase(file, true);
        ::_exit(((error != kNoError) && CDatabase::isModified()) ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0)) << result.mErrorOutput;
    EXPECT_EQ(sReadBytes(sPath(file)), bytes);
    // The half-written temporary file must be cleaned up after the failure.
    EXPECT_FALSE(CFileX(file.getParentFolder(), CString(".Database"), 0).doesExist());
}

TEST_F(CDatabaseTests, DamagedFilesAreRefusedOrLoaded)
{
    CMediaAssetLibrary* library = sAddLibrary("Damage", sNewFolder("Damage"));
    for (int i = 0; i < 20; i++)
        sAddAsset(library, "d.wav")->setString('DBu1', CString("value"));
    CDatabase::createMediaAssetSet(CString("Set"), nullptr, library->getMediaAssets());
    sAddSmartSet(1, {sCriterion('FlNm', 2, "d")});
    CFileX file = sSave();
    std::string bytes = sReadBytes(sPath(file));

    // Cuts the file at each of 63 points, from 1/64 to 63/64 of its length, so that the cuts fall
    // in the contents as well as near the trailer.
    for (int part = 1; part < 64; part++) {
        std::string truncated = bytes.substr(0, bytes.size() * part / 64);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(truncated.data()), truncated.size());
    }
    std::mt19937 random(64);
    for (int round = 0; round < 300; round++) {
        std::string mutated = bytes;
        // One to eight bits are flipped in a fresh copy each round, so damage does not add up from
        // round to round and the fixed seed repeats the same cases.
        for (int flips = 1 + random() % 8; flips > 0; flips--)
            mutated[random() % mutated.size()] ^= (char) (1 << (random() % 8));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(mutated.data()), mutated.size());
    }
    // Some damaged files still load. What they add is removed again inside the call, so only the
    // library made here may be left.
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 1u);
}

// The read thread's body over any bytes, from an emptied database back to the state it was in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMediaAssetLibrary::Libraries libraries;
    libraries.addFrom(CDatabase::getMediaAssetLibraries());
    // Read items are added behind those already present, so the two counts mark where the new ones
    // begin.
    UInt32 libraryCount = CDatabase::getMediaAssetLibraryCount();
    UInt32 setCount = CDatabase::getMediaAssetSetCount();
    CData bytes(data, (UInt32) size);
    CReadArchive archive(bytes);
    CDatabase::readDatabase(archive, CString("fuzz"), false);
    // Removes at the same index until the old count is back, since the rest move up after each
    // removal. With 2 sets before and 5 after, index 2 is removed three times. Sets go before the
    // libraries they refer to.
    while (CDatabase::getMediaAssetSetCount() > setCount)
        CDatabase::removeMediaAssetSet(CDatabase::getMediaAssetSetAtIndex(setCount));
    while (CDatabase::getMediaAssetLibraryCount() > libraryCount)
        CDatabase::removeMediaAssetLibrary(CDatabase::getMediaAssetLibraryAtIndex(libraryCount));
    // A readable input may have added sources, which are not covered by the two counts.
    CDatabase::getSourceInfos().removeAll();
    return 0;
}

// A new account has no data folder yet: the first save makes it and writes the whole database. In a fresh run of
// the program, since the user's folders are looked up once per program.
TEST(CDatabaseNewAccountTests, TheFirstSaveMakesTheMissingDataFolder)
{
    // The body ends in its own process, and the exit code names the failed step: 1 if the file is
    // absent or outside the new folder, 2 if three assets did not come back, 3 if Python
    // disagrees. An absent Python, status 127, counts as success here. The variable is set before
    // anything looks up a folder, since the result of the first lookup stays.
    EXPECT_EXIT({
        std::string data = std::string(std::getenv("TMPDIR")) + "/new account/.local/share";
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        sRegisterMediaInfoFamilies();
        CMediaAssetLibrary* library = sAddLibrary("Effects", sNewFolder("New Account"));
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            sAddAsset(library, name);
        CFileX file = CDatabase::findDatabaseFile(true);
        CDatabase::startWriteThread(file, true);
        if ((sPath(file).rfind(data + "/", 0) != 0) || !file.doesExist())
            _exit(1);
        CDatabase::removeAllMediaAssetLibraries();
        CDatabase::startReadThread(file, true);
        if (CDatabase::getMediaAssetCount() != 3)
            _exit(2);
        std::string script =
                "import plistlib, sys\n"
                "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                "assert sum(len(l.get('mediaAssets', [])) for l in root['objectLibraries']) == 3\n";
        int status = sRunPython(script, {sPath(file)});
        _exit(((status == 0) || (status == 127)) ? 0 : 3);
    }, testing::ExitedWithCode(0), "");
}
