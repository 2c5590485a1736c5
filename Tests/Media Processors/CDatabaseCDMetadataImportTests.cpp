// The database's CD metadata import, with the real importer, against a scripted interface.

#include "CDatabase.h"

#include "CCDMetadataImporter.h"
#include "CFileX.h"
#include "CDMetadataImportFixtures.h"
#include "CMediaAssetArray.h"
#include "DatabaseInterface.h"
#include "ImportFixtures.h"
#include "SJobHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace CDMetadataImportFixtures;
using namespace ImportFixtures;

namespace {

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The libraries announced, by name, and the kinds in order.
class SLibraryEvents : public CEventHandler {
public:
    // The 64-bit event ID has the class 'Cust' in its upper half and the kind in its lower half.
    SLibraryEvents()
    {
        for (OSType kind : {'LiAD', 'LiRm'})
            CEvent::registerHandler(((UInt64) 'Cust' << 32) | kind, this);
    }
    // The registrations refer to this object, so they must go before it does; otherwise a later
    // library event would reach a destroyed handler.
    ~SLibraryEvents() override { CEvent::unregisterHandlerFromAllEvents(this); }
    SError handleEvent(const CEvent& event) override
    {
        // A kind other than 'LiAD' is written as removed, which holds because the constructor
        // registers just two kinds. The name is read during the event, so a library being removed
        // must still exist at that moment.
        auto* library = static_cast<CMediaAssetLibrary*>(event.getObjectParameter(CDatabase::kLibraryParameter));
        mEvents.push_back(std::string(event.getKind() == 'LiAD' ? "added " : "removed ") + sText(library->getName()));
        return kNoError;
    }
    std::vector<std::string> mEvents;
};

// Starts each test with no libraries, a freshly scripted interface, a Sounds folder and a two-row
// table file. The libraries and the interface are static state shared by the tests, so the
// destructor clears them again, while the stage the script points to is still alive.
class CDatabaseCDMetadataImportTests : public ::testing::Test {
protected:
    CDatabaseCDMetadataImportTests()
    {
        CDatabase::removeAllMediaAssetLibraries();
        SCDScript::sInstall(mStage);
        mSounds = sFolder(mFolder.make("Sounds"));
        SCDScript::sGet().mFolder = mSounds;
        // Tab-separated columns: CD name, track, index and 'DBu1'. There is no header row, so both
        // lines are data. The second row leaves its index empty, which the import takes as 1: the
        // tests find it as Ocean_02_01.
        sWrite(mFolder.mPath + "/Ocean Sounds.txt", "Ocean\t1\t1\tWaves\nOcean\t2\t\tGulls\n");
        mTable = CFileX(sFolder(mFolder.mPath), CString("Ocean Sounds.txt"), 0);
    }
    ~CDatabaseCDMetadataImportTests() override
    {
        CDatabase::removeAllMediaAssetLibraries();
        SDatabaseInterface::sGet() = SDatabaseInterface();
    }

    // The import's own log lines (the tab-indented ones and the folder's), without their time stamps.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : SLogRecorder::getMessages()) {
            // The match begins at the space before the tab, and the substr below drops that space,
            // leaving a line that starts with the tab. The folder line has no tab, so it is found
            // by five spaces and keeps four, as the expected texts have it.
            size_t start = line.find(" \t");
            if (start == std::string::npos)
                start = line.find("     Folder: ");
            if ((start != std::string::npos) && (line.find("assets identified") == std::string::npos))
                lines.push_back(line.substr(start + 1));
        }
        return lines;
    }
    std::string category(CMediaAssetLibrary* library, const char* key) const
    {
        CMediaAssetLibrary* cd = library->findDescendantByNamePath(CString("Ocean"), false, CString("\\"));
        CString text(key);
        CMediaAsset* mediaAsset = (cd == nullptr) ? nullptr :
                cd->getMediaAssets().getFirstMatching(CMediaAssetLibrary::sCheckMediaAssetCDTrackIndex, &text);
        return (mediaAsset == nullptr) ? "<none>" : sText(mediaAsset->getString('DBu1'));
    }
    // A first import into a new library.
    CMediaAssetLibrary* importNew()
    {
        // Just one answer is queued; the folder comes from the script's mFolder, which the
        // constructor set to Sounds. Callers check the result for null before they use it.
        SCDScript::sGet().mNameAnswers = {SDatabaseInterface::kLibraryNameNew};
        EXPECT_TRUE(CDatabase::importCDMetadataFile(mTable));
        return CDatabase::findMediaAssetLibraryByName(CString("Ocean Sounds"));
    }

    // The same file again, with other rows, into the library of the first import.
    void reimport(UInt32 answer, const std::string& table)
    {
        // Overwriting the same path keeps mTable valid, and the library name proposed from it
        // stays the same. The log is cleared so that logLines() covers the second import alone.
        sWrite(mFolder.mPath + "/Ocean Sounds.txt", table);
        SLogRecorder::clear();
        SCDScript::sGet().mNameAnswers = {answer};
        // Only a new library asks for a folder.
        SCDScript::sGet().mFolder = CFolderX();
        EXPECT_TRUE(CDatabase::importCDMetadataFile(mTable));
    }

    STemporaryFolder mFolder;
    JobHarness::SJobStage mStage{0.2};
    CFolderX mSounds;
    // A placeholder until the constructor body has written the table and can name its folder.
    CFileX mTable{CFolderX(), CString("unset"), 0};
};

} // namespace

TEST_F(CDatabaseCDMetadataImportTests, ANewLibraryAtTheChosenFolder)
{
    SLibraryEvents events;
    CMediaAssetLibrary* library = importNew();
    ASSERT_NE(library, nullptr);
    SCDScript& script = SCDScript::sGet();
    // The proposed name is the table's file name without its extension.
    EXPECT_EQ(script.mProposedNames, (std::vector<std::string>{"Ocean Sounds"}));
    EXPECT_EQ(script.mMergeOffered, (std::vector<bool>{true}));
    EXPECT_EQ(script.mFolderQuestions, (std::vector<std::string>{"Ocean Sounds"}));
    EXPECT_EQ(library->getFolder(), mSounds);
    EXPECT_EQ(category(library, "Ocean_01_01"), "Waves");
    EXPECT_EQ(category(library, "Ocean_02_01"), "Gulls");
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.mPath + "/Sounds/Ocean"));
    // The CD becomes a child library of its own, with a folder below the chosen one, and is
    // announced after its parent.
    EXPECT_EQ(events.mEvents, (std::vector<std::string>{"added Ocean Sounds", "added Ocean"}));
    // The database lists the new file-less assets and saved them.
    EXPECT_EQ(CDatabase::getMediaAssets().getCount(), 2U);
    EXPECT_FALSE(CDatabase::isModified());
    EXPECT_EQ(logLines(), (std::vector<std::string>{"\tUser chose new library name: Ocean Sounds",
                                                    "\tGetting library folder...", "\tUser chose:",
                                                    "    Folder: " + mFolder.mPath + "/Sounds",
                                                    "\tShowing configuration", "\tDoing import",
                                                    "\tUpdating database"}));
}

TEST_F(CDatabaseCDMetadataImportTests, MergingUsesTheLibraryOfThatNameAndAnnouncesNothing)
{
    CMediaAssetLibrary* library = importNew();
    ASSERT_NE(library, nullptr);
    // Created after the first import, so that import's announcements are not in the list.
    SLibraryEvents events;
    // The new table has track 1 alone. Merging updates that asset from Waves to Surf and keeps
    // track 2, which the table no longer mentions, so the count stays at 2.
    reimport(SDatabaseInterface::kLibraryNameMerge, "Ocean\t1\t1\tSurf\n");
    EXPECT_TRUE(events.mEvents.empty());
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    EXPECT_EQ(CDatabase::findMediaAssetLibraryByName(CString("Ocean Sounds")), library);
    EXPECT_EQ(library->getTotalMediaAssetCount(), 2U);
    EXPECT_EQ(category(library, "Ocean_01_01"), "Surf");
    EXPECT_EQ(category(library, "Ocean_02_01"), "Gulls");
    // Nothing new: nothing to list again.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"\tUser chose to merge library with name Ocean Sounds",
                                                    "\tShowing configuration", "\tDoing import"}));
}

TEST_F(CDatabaseCDMetadataImportTests, ReplacingMakesANewLibraryInTheOldOnesFolder)
{
    CMediaAssetLibrary* old = importNew();
    ASSERT_NE(old, nullptr);
    SLibraryEvents events;
    // Unlike a merge, this drops the old assets: two before, and just track 5 after. The script's
    // folder is unset by now, so finding Sounds on the new library shows it was taken over from
    // the old one. The old pointer must not be used past this call.
    reimport(SDatabaseInterface::kLibraryNameReplace, "Ocean\t5\t1\tDeep\n");
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(0);
    EXPECT_EQ(sText(library->getName()), "Ocean Sounds");
    EXPECT_EQ(library->getFolder(), mSounds);
    EXPECT_EQ(library->getTotalMediaAssetCount(), 1U);
    EXPECT_EQ(category(library, "Ocean_05_01"), "Deep");
    EXPECT_EQ(events.mEvents,
              (std::vector<std::string>{"removed Ocean Sounds", "added Ocean Sounds", "added Ocean"}));
    EXPECT_EQ(logLines(), (std::vector<std::string>{"\tUser chose to replace library with name Ocean Sounds",
                                                    "\tRemoving existing library.", "\tShowing configuration",
                                                    "\tDoing import", "\tUpdating database"}));
}

TEST_F(CDatabaseCDMetadataImportTests, CancellingAnyStepReturnsFalse)
{
    // Each row lets the import get one step further before the user cancels. The library is
    // created once its folder is known and before the configuration is shown, so cancelling the
    // name or folder leaves 0 libraries, while cancelling setup or import leaves 1, still empty of
    // imported rows.
    struct SCase {
        const char* mName;
        UInt32 mNameAnswer;
        bool mChoosesFolder;
        bool mIdentifies;
        bool mImports;
        UInt32 mLibraries;
        std::vector<std::string> mLog;
    } cases[] = {
        {"name", SDatabaseInterface::kLibraryNameCancel, true, true, true, 0, {}},
        {"folder", SDatabaseInterface::kLibraryNameNew, false, true, true, 0,
         {"\tUser chose new library name: Ocean Sounds", "\tGetting library folder...",
          "\tUser cancelled choose library folder"}},
        {"setup", SDatabaseInterface::kLibraryNameNew, true, false, true, 1,
         {"\tUser chose new library name: Ocean Sounds", "\tGetting library folder...", "\tUser chose:", "",
          "\tShowing configuration", "\tUser cancelled setup"}},
        {"import", SDatabaseInterface::kLibraryNameNew, true, true, false, 1,
         {"\tUser chose new library name: Ocean Sounds", "\tGetting library folder...", "\tUser chose:", "",
          "\tShowing configuration", "\tDoing import", "\tUser cancelled import"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The last two cases leave a library behind, which would spoil the next count.
        CDatabase::removeAllMediaAssetLibraries();
        SLogRecorder log;
        // Installing replaces the whole script, so the answers have to be set after it.
        SCDScript::sInstall(mStage);
        SCDScript& script = SCDScript::sGet();
        script.mFolder = mSounds;
        script.mNameAnswers = {test.mNameAnswer};
        script.mChoosesFolder = test.mChoosesFolder;
        script.mIdentifies = test.mIdentifies;
        script.mImports = test.mImports;
        EXPECT_FALSE(CDatabase::importCDMetadataFile(mTable));
        EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), test.mLibraries);
        std::vector<std::string> expected = test.mLog;
        // An empty string in the table marks the folder line, whose temporary path is known only
        // at run time.
        for (std::string& line : expected)
            if (line.empty())
                line = "    Folder: " + mFolder.mPath + "/Sounds";
        EXPECT_EQ(logLines(), expected);
        // Zero even in the "import" case, since the scripted interface refuses before it counts a
        // run.
        EXPECT_EQ(script.mImportRuns, 0);
    }
}

TEST_F(CDatabaseCDMetadataImportTests, MergingOrReplacingANameNoLibraryHasChangesNothing)
{
    for (UInt32 answer : {(UInt32) SDatabaseInterface::kLibraryNameMerge, (UInt32) SDatabaseInterface::kLibraryNameReplace}) {
        // The answer names an action on an existing library, but the database is empty, so the
        // import gives up without creating one.
        SCDScript::sGet().mNameAnswers = {answer};
        EXPECT_FALSE(CDatabase::importCDMetadataFile(mTable));
        EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
    }
}

TEST_F(CDatabaseCDMetadataImportTests, AnUnsetInterfaceAnswersAsACancellingUser)
{
    // Replaces the scripted functions with a default interface. The import then stops before it
    // creates a library, as it does when the name question is cancelled.
    SDatabaseInterface::sGet() = SDatabaseInterface();
    CFolderX folder;
    EXPECT_FALSE(SDatabaseInterface::chooseCDMetadataAssetFolder(CString("x"), &folder));
    EXPECT_FALSE(SDatabaseInterface::identifyCDMetadataFields(nullptr));
    EXPECT_FALSE(SDatabaseInterface::doCDMetadataImport(nullptr));
    EXPECT_FALSE(CDatabase::importCDMetadataFile(mTable));
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
}
