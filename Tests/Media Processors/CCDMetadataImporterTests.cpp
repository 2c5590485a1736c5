/*
 * Feeds small text tables to the CD metadata importer and checks the libraries, assets, folders
 * and events that come out. The fixture's run() writes a table, assigns the columns, starts an
 * importer and pumps the stage until the finish event arrives; CCDEventRecorder keeps what was
 * reported, and asset(), text() and keys() look into the library afterwards. mLibrary and
 * mNewAssets live on from one run() to the next within a test, which is how repeated imports are
 * checked, while reset() starts afresh. The recorder is replaced in each run(), so its counts
 * concern the latest one.
 */
#include "CCDMetadataImporter.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CFileX.h"
#include "CDMetadataImportFixtures.h"
#include "CMediaAssetArray.h"
#include "CMetadataImporter.h"
#include "CMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "ImportFixtures.h"
#include "SJobHarness.h"
#include "TNumericMetadataItem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace CDMetadataImportFixtures;
using namespace ImportFixtures;

namespace {

constexpr UInt32 kTextItemID = 'Ttxt';
constexpr UInt32 kNumberItemID = 'Tnum';
// The usual column order: CD name, track, index, text. Entry i says what field i of a table line
// means.
const std::vector<UInt32> kColumns = {'DBdi', 'DBtr', 'DBin', kTextItemID};

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

std::vector<std::string> sStrings(const CArrayX& array)
{
    std::vector<std::string> strings;
    for (UInt32 i = 0; i < array.getCount(); i++)
        strings.push_back(sText(array.getStringAtIndex(i)));
    return strings;
}

// The importer's events as they were delivered, and the libraries announced to everyone.
class CCDEventRecorder : public CEventHandler {
public:
    // The key holds 'Cust' in its upper 32 bits and 'LiAD' in its lower ones. Progress and finish
    // events need no registration, since the tests set the recorder as the importer's own handler.
    CCDEventRecorder() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | 'LiAD', this); }
    // The registration was made with a plain pointer to this object, so it has to end before the
    // object does.
    ~CCDEventRecorder() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // This marker stays when an event brings no row count, so a missing count cannot pass for
        // 0.
        UInt32 count = 0xFFFFFFFF;
        if (event.hasParameter(CCDMetadataImporter::kRowCountParameter))
            event.getParameter(CCDMetadataImporter::kRowCountParameter, 'magn', sizeof(count), &count);
        switch (event.getKind()) {
            case CCDMetadataImporter::kProgressKind:
                // Each progress event replaces the header and adds one row. Both are turned into
                // strings during the call, so the recorder holds on to no array of the event.
                mHeader = sStrings(*static_cast<const CArrayX*>(
                        event.getObjectParameter(CCDMetadataImporter::kReportHeaderParameter)));
                mRows.push_back(sStrings(*static_cast<const CArrayX*>(
                        event.getObjectParameter(CCDMetadataImporter::kReportRowParameter))));
                mProgressCounts.push_back(count);
                break;
            case CCDMetadataImporter::kFinishedKind:
                mFinishedCount = count;
                mFinishes++;
                break;
            case 'LiAD':
                mAddedLibraries.push_back(
                        sText(static_cast<CMediaAssetLibrary*>(event.getObjectParameter('MALi'))->getName()));
                mSenders.push_back(event.getObjectParameter('SECN'));
                break;
            default:
                break;
        }
        return kNoError;
    }

    std::vector<std::string> mHeader;
    std::vector<std::vector<std::string>> mRows;
    std::vector<UInt32> mProgressCounts;
    UInt32 mFinishedCount = 0xFFFFFFFF;
    // Counted, not flagged, so that a second finish event shows.
    int mFinishes = 0;
    std::vector<std::string> mAddedLibraries;
    // Kept to compare addresses. The importer may be gone by then, so these must not be
    // dereferenced.
    std::vector<const void*> mSenders;
};

// Members are destroyed in reverse order, so the recorder and the asset list go before the
// library, and the temporary folder goes last.
class CCDMetadataImporterTests : public ::testing::Test {
protected:
    CCDMetadataImporterTests()
    {
        constexpr UInt32 kFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
        mRegistry.registerFamily('Test', CString("Test"), CMetadataRegistry::kFamilyMaskAssets);
        // The report's header shows the longer of the two names with a colon after it, "Text
        // (Test):".
        mRegistry.registerItem('Test', CStringMetadataItem(kTextItemID, CString("Text"), CString("Text (Test)"), kFlags));
        mRegistry.registerItem('Test',
                TIntegerMetadataItem<UInt32>(kNumberItemID, CString("Number"), CString("Number (Test)"), kFlags));
        mLibraryPath = mFolder.make("CDs");
        mLibrary = sMakeLibrary(mLibraryPath, "CDs");
    }

    // Writes the bytes as they are, zero bytes and broken encodings included. The default name is
    // the same for each call, so two tables needed side by side must be given different names.
    CFileX writeTable(const std::string& bytes, const char* name = "table.txt")
    {
        sWrite(mFolder.mPath + "/" + name, bytes);
        return CFileX(sFolder(mFolder.mPath), CString(name), 0);
    }

    // Runs an importer over the table to its end ('CDI2').
    void run(const std::string& bytes, const std::vector<UInt32>& columns = kColumns)
    {
        CFileX table = writeTable(bytes);
        CCDMetadataImporter importer(&table, mLibrary.get(), &mRegistry, &mNewAssets);
        for (UInt32 i = 0; i < columns.size(); i++)
            importer.setColumnMetadataID(i, columns[i]);
        // The recorder is a member and the importer a local, so the handler outlives the importer.
        // Dropping the old recorder is fine at this point because its importer ended with the
        // earlier run().
        mEvents = std::make_unique<CCDEventRecorder>();
        mImporterAddress = &importer;
        importer.setEventHandler(mEvents.get());
        ASSERT_EQ(importer.start(), kNoError);
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_TRUE(mStage.pumpUntil([this] { return mEvents->mFinishes > 0; }));
        // One more round gives a surplus finish event the chance to arrive before the count is
        // checked.
        mStage.pump();
        EXPECT_EQ(mEvents->mFinishes, 1);
    }

    CMediaAssetLibrary* cdLibrary(const std::string& cdName) const
    {
        // The path starts below the chosen library and is split at backslashes. A CD name that
        // contains one is therefore looked up by child index in its test.
        return mLibrary->findDescendantByNamePath(CString(cdName.c_str()), false, CString("\\"));
    }
    // Gives null when the CD has no library or the library has no asset with that key. The address
    // of the local text is handed to the matcher, which uses it during this call.
    CMediaAsset* asset(const std::string& cdName, const std::string& key) const
    {
        CMediaAssetLibrary* library = cdLibrary(cdName);
        CString text(key.c_str());
        return (library == nullptr) ? nullptr :
                library->getMediaAssets().getFirstMatching(CMediaAssetLibrary::sCheckMediaAssetCDTrackIndex, &text);
    }
    // The keys of every asset below the chosen library.
    std::vector<std::string> keys() const
    {
        std::vector<std::string> keys;
        // 'DBdt' gives the key: the CD name, then track and index with at least two digits, as in
        // "Ocean_03_01".
        for (CMediaAsset* mediaAsset : mLibrary->getAllMediaAssets())
            keys.push_back(sText(mediaAsset->getString('DBdt')));
        return keys;
    }
    std::string text(const std::string& cdName, const std::string& key) const
    {
        CMediaAsset* mediaAsset = asset(cdName, key);
        return (mediaAsset == nullptr) ? "<none>" : sText(mediaAsset->getString(kTextItemID));
    }

    void reset()
    {
        // The list is emptied first, so that it names no asset of the library about to be
        // replaced.
        mNewAssets.removeAll();
        mLibrary = sMakeLibrary(mLibraryPath, "CDs");
    }

    STemporaryFolder mFolder;
    // Each pass moves the clock past the progress event's interval, so that every row is reported.
    JobHarness::SJobStage mStage{0.2};
    CMetadataRegistry mRegistry;
    std::string mLibraryPath;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    // Receives the assets that a run makes. Those it finds again are not added, and a run does not
    // empty the list.
    CMediaAssetArray mNewAssets;
    std::unique_ptr<CCDEventRecorder> mEvents;
    // The last run's importer, gone by now: the sender its events name.
    const void* mImporterAddress = nullptr;
};

} // namespace

TEST_F(CCDMetadataImporterTests, OceanTrackThreeWithoutIndexIsOcean_03_01)
{
    run("Ocean\t3\t\tWaves\n");
    CMediaAsset* mediaAsset = asset("Ocean", "Ocean_03_01");
    ASSERT_NE(mediaAsset, nullptr);
    // The asset comes from a table line alone, so no media file stands behind it.
    EXPECT_EQ(mediaAsset->getFileMediaInfoCount(), 0U);
    EXPECT_EQ(sText(mediaAsset->getString('DBdi')), "Ocean");
    EXPECT_EQ(mediaAsset->getUInt16('DBtr'), 3);
    EXPECT_EQ(mediaAsset->getUInt16('DBin'), 1);
    EXPECT_EQ(sText(mediaAsset->getString(kTextItemID)), "Waves");
    EXPECT_EQ(mNewAssets.getCount(), 1U);
    EXPECT_EQ(mNewAssets[0], mediaAsset);

    // The library also needs its folder on disk, named after the CD and lying inside the chosen
    // library's folder.
    struct stat status;
    EXPECT_EQ(::stat((mLibraryPath + "/Ocean").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(cdLibrary("Ocean")->getParent(), mLibrary.get());
    EXPECT_EQ(mEvents->mAddedLibraries, (std::vector<std::string>{"Ocean"}));
    // Compares addresses: the announcement has to name the importer as its sender.
    EXPECT_EQ(mEvents->mSenders, (std::vector<const void*>{mImporterAddress}));
    EXPECT_EQ(mEvents->mHeader, (std::vector<std::string>{"Library:", "CD Name:", "Track:", "Index:", "Text (Test):"}));
    // The first cell is the library's path from the chosen library down. The index cell was empty
    // in the table and is reported as the 1 it stands for.
    EXPECT_EQ(mEvents->mRows.front(), (std::vector<std::string>{"CDs\\Ocean", "Ocean", "3", "1", "Waves"}));
    EXPECT_EQ(mEvents->mFinishedCount, 1U);
}

TEST_F(CCDMetadataImporterTests, AnImportedAssetIsFoundByTheTableImportersCDColumns)
{
    run("Ocean\t03\t\tWaves\nOcean\t4\t2\tGulls\n");
    // The first two lines name the assets by CD, track and index, with and without leading zeros.
    // The third asks for 4/1, while the import made 4/2, so it must match nothing and leave two
    // matches.
    sWrite(mFolder.mPath + "/metadata.txt", "Ocean,3,1,Surf\nOcean,04,02,Terns\nOcean,4,1,none\n");
    CMediaAssetArray matched;
    SFinishListener listener(CMetadataImporter::kImportEndedKind);
    CMetadataImporter importer(&mRegistry, &listener, &matched);
    importer.setMediaAssetLibraries(CMediaAssetLibrary::Libraries(cdLibrary("Ocean")));
    importer.setMediaAssetIdentification(CMetadataImporter::kIdentificationCDTrackColumns);
    importer.setSourceFile(CFileX(sFolder(mFolder.mPath), CString("metadata.txt"), 0), 2);
    for (UInt32 i = 0; i < kColumns.size(); i++)
        importer.setColumnMetadataID(i, kColumns[i]);
    ASSERT_TRUE(importer.canImport());
    // The importer is driven by hand here. The limit of 100 steps turns an import that never ends
    // into a failure instead of a hang.
    for (int step = 0; (step < 100) && !listener.mIsFinished; step++)
        importer.doWork();
    ASSERT_TRUE(listener.mIsFinished);
    ASSERT_EQ(matched.getCount(), 2U);
    EXPECT_EQ(matched[0], asset("Ocean", "Ocean_03_01"));
    EXPECT_EQ(matched[1], asset("Ocean", "Ocean_04_02"));
    EXPECT_EQ(text("Ocean", "Ocean_03_01"), "Surf");
    EXPECT_EQ(text("Ocean", "Ocean_04_02"), "Terns");
}

TEST_F(CCDMetadataImporterTests, EachLineIsTabOrCommaSeparatedOnItsOwn)
{
    // The comma in the first line is kept by its quotes, the one in the last line by the tabs,
    // which make it plain text. The second line has no index and no text field.
    run("Ocean,4,,\"Gulls, far\"\n"
        "Rain\t5\n"
        "Rain,6,2,Drops\n"
        "Wind\t7\t1\tGust, cold\n");
    EXPECT_EQ(text("Ocean", "Ocean_04_01"), "Gulls, far");
    // One tab makes two tab-separated fields, among comma-separated lines too.
    ASSERT_NE(asset("Rain", "Rain_05_01"), nullptr);
    // A field that is not there sets no value, which differs from setting an empty text; the
    // report shows an empty cell for it.
    EXPECT_FALSE(asset("Rain", "Rain_05_01")->hasValue(kTextItemID));
    EXPECT_EQ(text("Rain", "Rain_06_02"), "Drops");
    EXPECT_EQ(text("Wind", "Wind_07_01"), "Gust, cold");
    EXPECT_EQ(mEvents->mFinishedCount, 4U);
    EXPECT_EQ(mEvents->mRows[1], (std::vector<std::string>{"CDs\\Rain", "Rain", "5", "1", ""}));
}

TEST_F(CCDMetadataImporterTests, TrackAndIndexTextsAreReadWhole)
{
    // Several refused numbers would turn into valid ones if cut to fewer bits: 259 is 256 + 3, 257
    // is 256 + 1, and 4294967299 is 2^32 + 3. Tracks 0 and 100 lie just outside the range, and 99
    // is its upper end. An empty index stands for 1, but an empty track is refused.
    struct SCase {
        const char* mTrack;
        const char* mIndex;
        const char* mKey;
    } cases[] = {
        {"3", "1", "Disc_03_01"},
        {"03", "", "Disc_03_01"},
        {"99", "99", "Disc_99_99"},
        {"259", "1", nullptr},
        {"0", "1", nullptr},
        {"100", "1", nullptr},
        {"4294967299", "1", nullptr},
        {"", "1", nullptr},
        {"4", "0", nullptr},
        {"4", "257", nullptr},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(std::string(test.mTrack) + "/" + test.mIndex);
        // Without this, an asset from an earlier case would still be there and a refused row would
        // seem to have made it.
        reset();
        run(std::string("Disc\t") + test.mTrack + "\t" + test.mIndex + "\tx\n");
        EXPECT_EQ(keys(), (test.mKey != nullptr) ? std::vector<std::string>{test.mKey} : std::vector<std::string>());
        // A refused row does not end the run, but it is not counted either.
        EXPECT_EQ(mEvents->mFinishedCount, (test.mKey != nullptr) ? 1U : 0U);
        // A row passed over is reported empty.
        EXPECT_EQ(mEvents->mRows.front().empty(), test.mKey == nullptr);
    }
    // Track 3 keeps its own values: "259" never lands on it.
    reset();
    run("Disc\t3\t1\tthree\nDisc\t259\t1\tother\n");
    EXPECT_EQ(text("Disc", "Disc_03_01"), "three");
    EXPECT_EQ(asset("Disc", "Disc_03_01")->getUInt16('DBtr'), 3);
}

TEST_F(CCDMetadataImporterTests, ASecondRunFindsTheSameAssetsAndOverwritesTheirValues)
{
    run("Ocean\t1\t1\tfirst\nOcean\t2\t1\tsecond\n");
    ASSERT_EQ(mNewAssets.getCount(), 2U);
    // A copy of the list, to show below that the second run left the same assets in the same
    // places.
    CMediaAssetArray firstRun = mNewAssets;
    // Cleared so that the check at the end sees the mark made by the second run.
    mLibrary->setModified(false);

    // The second line leaves the index out this time and must still reach the asset made with
    // index 1.
    run("Ocean\t1\t1\tagain\nOcean\t2\t\tand again\n");
    EXPECT_EQ(mNewAssets.getCount(), 2U);
    EXPECT_EQ(mNewAssets[0], firstRun[0]);
    EXPECT_EQ(mNewAssets[1], firstRun[1]);
    EXPECT_EQ(keys(), (std::vector<std::string>{"Ocean_01_01", "Ocean_02_01"}));
    EXPECT_EQ(mLibrary->getChildCount(), 1U);
    // The library is there already, so it is not announced again.
    EXPECT_TRUE(mEvents->mAddedLibraries.empty());
    EXPECT_EQ(text("Ocean", "Ocean_01_01"), "again");
    EXPECT_EQ(text("Ocean", "Ocean_02_01"), "and again");
    EXPECT_TRUE(mLibrary->isModified());
}

TEST_F(CCDMetadataImporterTests, ACDNameNeverLeadsOutOfTheLibraryFolder)
{
    // Taken as a path, "../x" would make a folder beside the library's own, and "a/b" one folder
    // inside another. The slash becomes an underscore in the folder name.
    run("../x\t1\t1\tv\na/b\t2\t1\tw\n");
    EXPECT_TRUE(std::filesystem::is_directory(mLibraryPath + "/.._x"));
    EXPECT_TRUE(std::filesystem::is_directory(mLibraryPath + "/a_b"));
    EXPECT_FALSE(std::filesystem::exists(mFolder.mPath + "/x"));
    EXPECT_FALSE(std::filesystem::exists(mLibraryPath + "/a"));
    ASSERT_EQ(mLibrary->getChildCount(), 2U);
    // The replacement concerns the folder alone; the library's name, the asset's key and its CD
    // value keep the slash.
    EXPECT_EQ(sText(mLibrary->getChildAtIndex(0)->getName()), "../x");
    EXPECT_EQ(sText(mLibrary->getChildAtIndex(0)->getFolderName()), ".._x");
    EXPECT_EQ(text("../x", "../x_01_01"), "v");
    EXPECT_EQ(sText(asset("../x", "../x_01_01")->getString('DBdi')), "../x");
    EXPECT_EQ(text("a/b", "a/b_02_01"), "w");
}

// A disc's folder fits the file system's 255 bytes, cut between characters, and is no other disc's: a name that
// meets another disc's folder once made valid or cut takes " 2" after its base. A second run makes no folder.
TEST_F(CCDMetadataImporterTests, CDNamesGetFoldersThatFitAndAreTheirsAlone)
{
    auto repeat = [](const std::string& text, int count) {
        std::string repeated;
        for (int i = 0; i < count; i++)
            repeated += text;
        return repeated;
    };
    struct SCase {
        std::string mCDName;
        std::string mFolderName;
    };
    // The order matters, as the first disc to want a folder name gets it. The 301-byte name is cut
    // to the same 255 bytes as the one before it, so it becomes 253 bytes and " 2", again 255. The
    // two-byte letters stop at 127, since 128 would take 256 bytes, and the letter after 254 q
    // would end at byte 256, so it is dropped. "a:b" meets the "a_b" of "a/b".
    const SCase cases[] = {
        {"\x01", "_"},
        {repeat("m", 300), repeat("m", 255)},
        {repeat("m", 300) + "2", repeat("m", 253) + " 2"},
        {repeat("\xC3\xA9", 150), repeat("\xC3\xA9", 127)},
        {repeat("q", 254) + "\xC3\xA9", repeat("q", 254)},
        {"a/b", "a_b"},
        {"a:b", "a_b 2"},
    };
    std::string table;
    for (const SCase& each : cases)
        table += each.mCDName + "\t1\t1\tv\n";
    // The second round imports the same table into the same library, so names and folders must be
    // found again, not numbered anew.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        run(table);
        ASSERT_EQ(mLibrary->getChildCount(), std::size(cases));
        for (UInt32 i = 0; i < std::size(cases); i++) {
            CMediaAssetLibrary* child = mLibrary->getChildAtIndex(i);
            EXPECT_EQ(sText(child->getName()), cases[i].mCDName);
            EXPECT_EQ(sText(child->getFolderName()), cases[i].mFolderName) << i;
            EXPECT_TRUE(std::filesystem::is_directory(mLibraryPath + "/" + cases[i].mFolderName)) << i;
            // The key is built from the full CD name, not from the shortened folder name.
            EXPECT_EQ(text(cases[i].mCDName, cases[i].mCDName + "_01_01"), "v") << i;
        }
        EXPECT_EQ(mNewAssets.getCount(), (round == 0) ? std::size(cases) : 0U);
        // Emptied so that a count of 0 after the second round shows that no asset was made again.
        mNewAssets.removeAll();
    }
    // Counts what really lies on disk, which would reveal a spare folder that no library refers
    // to.
    size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mLibraryPath))
        folders++;
    EXPECT_EQ(folders, std::size(cases));
}

TEST_F(CCDMetadataImporterTests, ACDNameWithABackslashGetsOneLibrary)
{
    for (int round = 0; round < 2; round++) {
        // The name holds a single backslash, the sign that also separates names in a library path.
        // A lookup that split it would miss the library and make another one for the second line
        // or the second round.
        run("Disc\\One\t1\t1\ta\nDisc\\One\t2\t1\tb\n");
        ASSERT_EQ(mLibrary->getChildCount(), 1U);
        EXPECT_EQ(sText(mLibrary->getChildAtIndex(0)->getName()), "Disc\\One");
        EXPECT_EQ(mLibrary->getChildAtIndex(0)->getMediaAssetCount(), 2U);
        // Still 2 after the second round, although the list was not emptied: the assets were found
        // again.
        EXPECT_EQ(mNewAssets.getCount(), 2U);
    }
}

TEST_F(CCDMetadataImporterTests, AFolderThatCannotBeMadeEndsTheRunAndKeepsWhatWasMade)
{
    // A file where the folder would go.
    sWrite(mLibraryPath + "/Blocked", "x");
    // The first line succeeds, the second meets the file, and the third is never reached. The
    // finish event still comes, with a count of 1, and the failing line is not reported as a row.
    run("Open\t1\t1\ta\nBlocked\t1\t1\tb\nLater\t1\t1\tc\n");
    EXPECT_EQ(keys(), (std::vector<std::string>{"Open_01_01"}));
    EXPECT_EQ(mNewAssets.getCount(), 1U);
    EXPECT_EQ(mEvents->mFinishedCount, 1U);
    EXPECT_EQ(mEvents->mRows.size(), 1U);
    EXPECT_EQ(cdLibrary("Later"), nullptr);
}

TEST_F(CCDMetadataImporterTests, ColumnsGoThroughTheirItems)
{
    // Columns in another order, an ignored one, and a library column, which has no meaning here.
    run("x,Disc,1,1,42,Plain,Text\nx,Disc,2,1\n", {'IGNR', 'DBdi', 'DBtr', 'DBin', kNumberItemID, 'LNam', kTextItemID});
    // Neither the ignored column nor the library column appears in the header, so the cells of a
    // row are not numbered like the table's columns.
    EXPECT_EQ(mEvents->mHeader, (std::vector<std::string>{"Library:", "CD Name:", "Track:", "Index:", "Number (Test):",
                                                           "Text (Test):"}));
    CMediaAsset* first = asset("Disc", "Disc_01_01");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getUInt32(kNumberItemID), 42U);
    // The text "Plain" stood in the library column and must not end up on the asset.
    EXPECT_FALSE(first->hasValue('LNam'));
    EXPECT_EQ(sText(first->getString(kTextItemID)), "Text");
    EXPECT_EQ(mEvents->mRows[0], (std::vector<std::string>{"CDs\\Disc", "Disc", "1", "1", "42", "Text"}));
    // Missing fields give empty cells and set nothing.
    EXPECT_EQ(mEvents->mRows[1], (std::vector<std::string>{"CDs\\Disc", "Disc", "2", "1", "", ""}));
    EXPECT_FALSE(asset("Disc", "Disc_02_01")->hasValue(kNumberItemID));
}

TEST_F(CCDMetadataImporterTests, ColumnAssignment)
{
    CFileX table = writeTable("");
    CCDMetadataImporter importer(&table, mLibrary.get(), &mRegistry, &mNewAssets);
    // A new importer starts with one column, which is ignored.
    EXPECT_EQ(importer.getColumnMetadataIDs().getCount(), 1U);
    EXPECT_EQ(importer.getColumnMetadataIDs()[0], (UInt32) 'IGNR');
    EXPECT_FALSE(importer.canImport());
    // Assigning a column beyond the end makes the list longer, and the gap is filled with ignored
    // columns.
    importer.setColumnMetadataID(3, 'DBin');
    TNumericArray<unsigned int> columns = importer.getColumnMetadataIDs();
    ASSERT_EQ(columns.getCount(), 4U);
    EXPECT_EQ(columns[1], (UInt32) 'IGNR');
    EXPECT_EQ(columns[3], (UInt32) 'DBin');
    importer.setColumnMetadataID(0, 'DBdi');
    // CD name and index are assigned, but without a track there is no asset to name.
    EXPECT_FALSE(importer.canImport());
    importer.setColumnMetadataID(1, 'DBtr');
    EXPECT_TRUE(importer.canImport());
    // A library column has no effect on whether the import can start.
    importer.setColumnMetadataID(2, 'LNam');
    importer.setColumnMetadataID(5, kTextItemID);
    EXPECT_TRUE(importer.canImport());
    // This makes a second track column beside column 1, and a doubled one is refused.
    importer.setColumnMetadataID(2, 'DBtr');
    EXPECT_FALSE(importer.canImport());
}

TEST_F(CCDMetadataImporterTests, PreviewRows)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and the C and
    // D of "CD" are such digits. The three bytes are the UTF-8 byte order mark, which must not
    // show in the first cell.
    CFileX table = writeTable("\xEF\xBB\xBF" "CD\tTrack\nOcean,3,\"a, b\"\nRain\t4\n");
    CCDMetadataImporter importer(&table, mLibrary.get(), &mRegistry, &mNewAssets);
    TNArray<TArray<CString>> rows;
    EXPECT_EQ(importer.readPreviewRows(2, rows), kNoError);
    ASSERT_EQ(rows.getCount(), 2U);
    EXPECT_EQ(sText(rows[0][0]), "CD");
    EXPECT_EQ(rows[1].getCount(), 3U);
    EXPECT_EQ(sText(rows[1][2]), "a, b");
    // The table has three lines, so asking for five gives these three along with the end-of-data
    // code. The list is filled anew, otherwise it would now hold five rows.
    EXPECT_EQ(importer.readPreviewRows(5, rows), kEndOfDataError);
    EXPECT_EQ(rows.getCount(), 3U);
    // Previewing leaves the file closed behind it.
    EXPECT_FALSE(table.isOpen());

    CFileX missing(sFolder(mFolder.mPath), CString("missing.txt"), 0);
    CCDMetadataImporter absent(&missing, mLibrary.get(), &mRegistry, &mNewAssets);
    EXPECT_EQ(absent.readPreviewRows(2, rows), CCDMetadataImporter::kSourceFileMissingError);

    // UTF-16 text with the low byte first. The length of 12 has to be given, since the text would
    // otherwise end at its first zero byte, and the split keeps "\0" and "3" from becoming one
    // octal escape.
    CFileX wide = writeTable(std::string("\xFF\xFEO\0c\0\t\0" "3\0\n\0", 12), "wide.txt");
    CCDMetadataImporter refused(&wide, mLibrary.get(), &mRegistry, &mNewAssets);
    EXPECT_EQ(refused.readPreviewRows(2, rows), CCDMetadataImporter::kNotUTF8Error);
    // A refused table leaves the list empty, with no rows of an earlier preview in it.
    EXPECT_EQ(rows.getCount(), 0U);
}

TEST_F(CCDMetadataImporterTests, ATableThatCannotBeReadEndsTheRunAtOnce)
{
    for (const char* name : {"missing", "UTF-16"}) {
        SCOPED_TRACE(name);
        mEvents = std::make_unique<CCDEventRecorder>();
        // UTF-16 with the high byte first this time. The size less one leaves out the terminating
        // zero that the literal adds.
        static const char kWide[] = "\xFE\xFF\0O\0c\0\t\0" "3\0\t\0" "1\0\n";
        CFileX table = (std::string(name) == "missing") ? CFileX(sFolder(mFolder.mPath), CString("none.txt"), 0) :
                writeTable(std::string(kWide, sizeof(kWide) - 1), "wide.txt");
        CCDMetadataImporter importer(&table, mLibrary.get(), &mRegistry, &mNewAssets);
        for (UInt32 i = 0; i < kColumns.size(); i++)
            importer.setColumnMetadataID(i, kColumns[i]);
        importer.setEventHandler(mEvents.get());
        // Starting succeeds even so; the failure shows later, as a finish event with a count of 0
        // and no progress before it.
        ASSERT_EQ(importer.start(), kNoError);
        ASSERT_TRUE(mStage.pumpUntil([this] { return mEvents->mFinishes > 0; }));
        EXPECT_EQ(mEvents->mFinishedCount, 0U);
        EXPECT_TRUE(mEvents->mProgressCounts.empty());
        EXPECT_EQ(mLibrary->getChildCount(), 0U);
    }
}

TEST_F(CCDMetadataImporterTests, HostileTablesSpoilNoOtherRow)
{
    // A cell of 1000 three-byte characters, 3000 bytes in all, which has to come back whole.
    std::string euros;
    for (int i = 0; i < 1000; i++)
        euros += "\xE2\x82\xAC";
    // Each bad row is put between two good ones, which must come through whatever happens to it.
    // The unclosed quote, for one, must not swallow the row that follows, and 259 must not become
    // track 3 of the "Before" disc.
    struct SCase {
        const char* mName;
        std::string mBad;
    } cases[] = {
        {"multi-line quoted cell", "Multi\t3\t1\t\"one\nline two\"\n"},
        {"ragged, short", "Short\n"},
        {"ragged, long", "Long\t3\t1\tv\tw\tx\ty\n"},
        {"quotes only", "\"\"\"\"\n"},
        {"track 259", "Before\t259\t1\tbad\n"},
        {"stray quote", "\"Quote\t3\n"},
        {"NUL", std::string("Nul\0x\t3\t1\tz\n", 12)},
    };
    for (bool comma : {false, true}) {
        for (const SCase& test : cases) {
            SCOPED_TRACE(std::string(test.mName) + (comma ? " (CSV)" : " (TSV)"));
            reset();
            std::string bad = test.mBad;
            // Turns the same rows into comma-separated ones, so each case is tried in both forms.
            if (comma)
                std::replace(bad.begin(), bad.end(), '\t', ',');
            // A lone E9 byte is not valid UTF-8 and is expected to come back as the two-byte form
            // of the same letter. The comma in the text needs quotes in the comma-separated form.
            std::string before = comma ? "Before,1,1,\"Caf\xE9, first\"\n" : "Before\t1\t1\tCaf\xE9, first\n";
            std::string after = comma ? "After,2,1," + euros + "\n" : "After\t2\t1\t" + euros + "\n";
            // The file mixes that byte with the valid UTF-8 of the last row, so the encoding
            // cannot be settled once for the whole file.
            run("\xEF\xBB\xBF" + before + bad + after);
            EXPECT_EQ(text("Before", "Before_01_01"), "Caf\xC3\xA9, first");
            EXPECT_EQ(text("After", "After_02_01"), euros);
            EXPECT_EQ(asset("Before", "Before_03_01"), nullptr);
        }
    }
}

TEST_F(CCDMetadataImporterTests, ProgressComesAtMostEveryTenthOfASecondAndTheLastAlways)
{
    // At 0.03 s a pass, twenty rows take about 0.6 s, which leaves room for some six reports a
    // tenth of a second apart. The bounds of 4 to 9 allow for rounding.
    mStage.mPassStep = 0.03;
    std::string table;
    for (int track = 1; track <= 20; track++)
        table += "Disc\t" + std::to_string(track) + "\t1\tv\n";
    run(table);
    EXPECT_LT(mEvents->mProgressCounts.size(), 10U);
    EXPECT_GT(mEvents->mProgressCounts.size(), 3U);
    // The last row is reported even if the interval has not passed, so the progress ends at the
    // full count.
    EXPECT_EQ(mEvents->mProgressCounts.back(), 20U);
    EXPECT_EQ(mEvents->mFinishedCount, 20U);
    EXPECT_EQ(keys().size(), 20U);
}
