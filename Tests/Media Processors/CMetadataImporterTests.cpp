/*
 * Checks the import of metadata from text tables into the assets of a library, and the templates
 * written for such tables. The fixture makes a library in a temporary folder, writes a table there
 * and gives an importer its columns; the importer then reports to an event recorder and adds the
 * assets it finds to an array. Most tests call its steps by hand under a clock they set, and a few
 * run it on a main loop. Recorder and array outlive an importer, so a test that imports more than
 * once clears both in between.
 */
#include "CMetadataImporter.h"

#include "CArrayX.h"
#include "CErrorRegistry.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CMediaAssetArray.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "CTableRowReader.h"
#include "FatalPathExpectations.h"
#include "ImportFixtures.h"
#include "ProgramRunner.h"
#include "TNumericMetadataItem.h"
#include "../Platform/Events/EventTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace ImportFixtures;

namespace {

// The two items the fixture registers, one a string and one an integer, so that values are stored
// through both kinds.
constexpr UInt32 kCategory = 'TsCt';
constexpr UInt32 kTempo = 'TsBP';
constexpr UInt32 kIgnored = CMetadataImporter::kIgnoredColumn;
constexpr UInt32 kLibrary = CMetadataImporter::kLibraryColumn;
constexpr UInt32 kFilename = CMetadataImporter::kFilenameColumn;

using SCells = std::vector<std::string>;

// The std::string is made within the return expression, while the temporary that owns the bytes is
// still there.
std::string sText(const CString& text)
{
    return text.getCString().getBytes();
}

SCells sCells(const CArrayX& array)
{
    SCells cells;
    for (UInt32 i = 0; i < array.getCount(); i++)
        cells.push_back(sText(array.getStringAtIndex(i)));
    return cells;
}

// One event as it was received. For an event that is not about a row the header and row stay empty
// and the count 0; the time is the run loop's clock, which the tests set.
struct SProgress {
    OSType mKind;
    SCells mHeader;
    SCells mRow;
    UInt32 mMatchedCount;
    double mTime;
};

class SProgressRecorder : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        SProgress progress = {event.getKind(), {}, {}, 0, Host::CRunLoop::getCurrentTime()};
        // Only row events are asked for the report and the count. The cells are copied as text
        // here, so the recorder keeps no pointer to the arrays of the event.
        if (progress.mKind == CMetadataImporter::kRowImportedKind) {
            progress.mHeader = sCells(*static_cast<CArrayX*>(
                    event.getObjectParameter(CMetadataImporter::kReportHeaderParameter)));
            progress.mRow = sCells(*static_cast<CArrayX*>(
                    event.getObjectParameter(CMetadataImporter::kReportRowParameter)));
            event.getParameter(CMetadataImporter::kMatchedCountParameter, 'magn', sizeof(UInt32),
                               &progress.mMatchedCount);
        }
        mEvents.push_back(progress);
        return kNoError;
    }
    // Looks at the last event alone. After the list is cleared the import counts as not ended,
    // which lets the same recorder serve another run.
    bool hasEnded() const { return !mEvents.empty() && (mEvents.back().mKind == CMetadataImporter::kImportEndedKind); }
    std::vector<SCells> getRows() const
    {
        std::vector<SCells> rows;
        for (const SProgress& progress : mEvents)
            if (progress.mKind == CMetadataImporter::kRowImportedKind)
                rows.push_back(progress.mRow);
        return rows;
    }

    std::vector<SProgress> mEvents;
};

// Owns what an importer works with. Members are destroyed in reverse order, so the matched array
// goes before the library whose assets it lists, and the library before its folder.
class CMetadataImporterTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The family is registered first because the items are registered under its code.
        mRegistry.registerFamily('Test', CString("Test"), 1);
        UInt32 flags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
        mRegistry.registerItem('Test', CStringMetadataItem(kCategory, CString("Category"), CString("Test Category"),
                flags));
        mRegistry.registerItem('Test', TIntegerMetadataItem<UInt32>(kTempo, CString("Tempo"), CString("Test Tempo"),
                flags));
        mLibrary = sMakeLibrary(mFolder.make("SFX"), "SFX");
        mLibraries.add(mLibrary.get());
    }
    // The tests set the run loop's clock by hand; without this, a later test in the same process
    // would find it standing still.
    void TearDown() override { Host::CRunLoop::useMonotonicClock(); }

    // Being constructed with the library puts the asset into it, so the plain pointer is for
    // looking at values and not for deleting. Each name becomes one file of the same asset: two
    // names make a stereo pair, no name an asset that only its values can identify.
    CMediaAsset* addAsset(CMediaAssetLibrary* library, const std::vector<std::string>& names)
    {
        auto* mediaAsset = new CMediaAsset(library);
        for (const std::string& name : names) {
            auto* info = new CFileMediaInfo(nullptr);
            info->setFilename(CString(name.c_str()));
            mediaAsset->addFileMediaInfo(info);
        }
        return mediaAsset;
    }
    // An asset without files, found by CD name, track and index. The numbers are stored as 16
    // bits, which matters for the table numbers that are too large for that.
    CMediaAsset* addCDAsset(const char* cdName, UInt16 track, UInt16 index)
    {
        CMediaAsset* mediaAsset = addAsset(mLibrary.get(), {});
        mediaAsset->setString('DBdi', CString(cdName));
        mediaAsset->setUInt16('DBtr', track);
        mediaAsset->setUInt16('DBin', index);
        return mediaAsset;
    }
    // The child's folder is made on disk first, at the parent's tree path, so that it exists when
    // the child library is added.
    CMediaAssetLibrary* addChild(CMediaAssetLibrary* parent, const char* name)
    {
        CDictionaryX form;
        form.setString(CString("name"), CString(name));
        form.setString(CString("folderName"), CString(name));
        mFolder.make(sText(parent->getTreePath(nullptr, false, CString("/"))) + "/" + name);
        return parent->addChildLibrary(form, 0);
    }
    CFileX file(const std::string& name) { return CFileX(sFolder(mFolder.mPath), CString(name.c_str()), 0); }
    // Writes to the same file at each call, so a new table replaces the one an earlier importer
    // was given.
    CFileX table(const std::string& bytes)
    {
        sWrite(mFolder.mPath + "/table.txt", bytes);
        return file("table.txt");
    }
    // Read as binary so that line ends come back just as they were written.
    std::string read(const std::string& name)
    {
        std::ifstream stream(mFolder.mPath + "/" + name, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // An importer of the table with the columns, for the fixture's libraries.
    std::unique_ptr<CMetadataImporter> makeImporter(const std::string& bytes, const std::vector<UInt32>& columns,
            UInt32 fileType = CTableRowReader::kFileTypeDetect)
    {
        // The importer keeps pointers to the fixture's recorder and array, and successive
        // importers share them.
        auto importer = std::make_unique<CMetadataImporter>(&mRegistry, &mRecorder, &mMatched);
        importer->setMediaAssetLibraries(mLibraries);
        importer->setSourceFile(table(bytes), fileType);
        // The position in the list is the column's number. An empty list leaves the importer with
        // the one column it starts with.
        for (UInt32 column = 0; column < columns.size(); column++)
            importer->setColumnMetadataID(column, columns[column]);
        return importer;
    }
    // Steps by hand, as the main loop would, until the end; a second between steps lets every row's event through.
    void run(CMetadataImporter& importer)
    {
        // The limit keeps an import that never ends from hanging the tests; the assertion after
        // the loop then fails.
        for (int step = 0; (step < 100000) && !mRecorder.hasEnded(); step++) {
            // The clock goes on from the last run and is not set back, so a second import in the
            // same test also sees time move forward.
            Host::CRunLoop::setCurrentTime(mNow += 1.0);
            importer.doWork();
        }
        // In a helper an ASSERT returns from the helper alone; the calling test goes on after the
        // failure.
        ASSERT_TRUE(mRecorder.hasEnded());
    }

    STemporaryFolder mFolder;
    CQFMetadataRegistry mRegistry;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetLibrary::Libraries mLibraries;
    CMediaAssetArray mMatched;
    SProgressRecorder mRecorder;
    double mNow = EventTestSupport::kStartTime;
};

} // namespace

// The rules a set of columns must meet: at least one column that stores a value, the columns the
// kind of identification needs, and a library column when a library mode is set. File names need
// their one column, CD text needs 'DBdt', and CD columns need all three. A file name or library
// column given twice is refused.
TEST_F(CMetadataImporterTests, ColumnAssignmentsThatCanImport)
{
    struct SCase {
        const char* mName;
        std::vector<UInt32> mColumns;
        UInt32 mIdentification;
        UInt32 mLibraryMode;
        bool mCanImport;
    } cases[] = {
        {"file names and a value", {kFilename, kCategory}, 0, 0, true},
        {"ignored columns pass", {kIgnored, kFilename, kIgnored, kCategory}, 0, 0, true},
        {"file names twice", {kFilename, kFilename, kCategory}, 0, 0, false},
        {"roles only", {kLibrary, kFilename}, 0, 0, false},
        {"no identification column", {kCategory}, 0, 0, false},
        {"library mode needs its column", {kFilename, kCategory}, 0, 1, false},
        {"library column given", {kLibrary, kFilename, kCategory}, 0, 3, true},
        {"library column twice", {kLibrary, kLibrary, kFilename, kCategory}, 0, 1, false},
        {"CD text", {'DBdt', kTempo}, 1, 0, true},
        {"CD text without its column", {kFilename, kTempo}, 1, 0, false},
        {"CD columns", {'DBdi', 'DBtr', 'DBin', kCategory}, 2, 0, true},
        {"CD columns without the index", {'DBdi', 'DBtr', kCategory}, 2, 0, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // No handler and no array are given, since the columns are judged without an import.
        CMetadataImporter importer(&mRegistry, nullptr, nullptr);
        importer.setMediaAssetIdentification(test.mIdentification);
        importer.setIncludeChildLibraries(test.mLibraryMode);
        for (UInt32 column = 0; column < test.mColumns.size(); column++)
            importer.setColumnMetadataID(column, test.mColumns[column]);
        EXPECT_EQ(importer.canImport(), test.mCanImport);
    }
}

// An importer starts with one column. Setting number 3 makes four of them, and those passed over
// become ignored ones, so they can't be taken for data.
TEST_F(CMetadataImporterTests, ColumnsGrowWithIgnoredOnes)
{
    CMetadataImporter importer(&mRegistry, nullptr, nullptr);
    EXPECT_EQ(importer.getColumnMetadataIDs().getCount(), 1U);
    importer.setColumnMetadataID(3, kCategory);
    TNumericArray<unsigned int> itemIDs = importer.getColumnMetadataIDs();
    ASSERT_EQ(itemIDs.getCount(), 4U);
    EXPECT_EQ(itemIDs[0], kIgnored);
    EXPECT_EQ(itemIDs[2], kIgnored);
    EXPECT_EQ(itemIDs[3], kCategory);
}

// The first line has a comma and no tab, which settles the separator for the whole table. The
// third line has a comma inside quotes, an empty cell and doubled quotes.
TEST_F(CMetadataImporterTests, PreviewRowsDetectTheTypeOnce)
{
    auto importer = makeImporter("Name,Category\nkick.wav\tx,y\n\"a,b\",,\"say \"\"hi\"\"\"\n", {});
    TNArray<TArray<CString>> rows;
    // Ten rows are asked for and three exist: the end of the data is reported, yet the rows read
    // up to there are delivered.
    EXPECT_EQ(importer->readPreviewRows(10, rows), kEndOfDataError);
    ASSERT_EQ(rows.getCount(), 3U);
    EXPECT_EQ(rows[0].getCount(), 2U);
    // Comma-separated for good: the tab of the second line is text.
    ASSERT_EQ(rows[1].getCount(), 2U);
    EXPECT_EQ(sText(rows[1][0]), "kick.wav\tx");
    ASSERT_EQ(rows[2].getCount(), 3U);
    EXPECT_EQ(sText(rows[2][0]), "a,b");
    EXPECT_EQ(sText(rows[2][1]), "");
    EXPECT_EQ(sText(rows[2][2]), "say \"hi\"");

    // Another call begins at the top of the table again and replaces the rows in the array, so one
    // row is there and the end is not reached.
    EXPECT_EQ(importer->readPreviewRows(1, rows), kNoError);
    EXPECT_EQ(rows.getCount(), 1U);

    importer->setSourceFile(file("missing.txt"), 2);
    EXPECT_EQ(importer->readPreviewRows(1, rows), kMetadataImporterFileDoesNotExistError);
}

// The table is refused as a whole: the preview gives an error and no rows, and an import sends its
// end without a single row event.
TEST_F(CMetadataImporterTests, UTF16TablesAreRefused)
{
    // The length is given because the text holds zero bytes, at the first of which a plain literal
    // would end: 2 bytes of byte-order mark and 4 characters of 2 bytes make 10.
    auto importer = makeImporter(std::string("\xFF\xFEk\0,\0x\0\n\0", 10), {kFilename, kCategory});
    TNArray<TArray<CString>> rows;
    EXPECT_EQ(importer->readPreviewRows(5, rows), kMetadataImporterNotUTF8Error);
    EXPECT_EQ(rows.getCount(), 0U);
    EXPECT_NE(sText(CErrorRegistry::getMessage(kMetadataImporterNotUTF8Error)).find("UTF-8"), std::string::npos);

    run(*importer);
    ASSERT_EQ(mRecorder.mEvents.size(), 1U);
    EXPECT_EQ(mRecorder.mEvents[0].mKind, CMetadataImporter::kImportEndedKind);
}

TEST_F(CMetadataImporterTests, AMissingTableEndsAtOnce)
{
    auto importer = makeImporter("", {kFilename, kCategory});
    // The helper has already written a table, so the source is replaced by a name that does not
    // exist.
    importer->setSourceFile(file("missing.txt"), 2);
    run(*importer);
    ASSERT_EQ(mRecorder.mEvents.size(), 1U);
    EXPECT_EQ(mRecorder.mEvents[0].mKind, CMetadataImporter::kImportEndedKind);
}

// Covers a full row, a row that ends early and a row that finds nothing. The table's own heading
// goes through as a row like the others; it matches no asset and so does no harm.
TEST_F(CMetadataImporterTests, RowsStoreValuesThroughTheirItems)
{
    CMediaAsset* kick = addAsset(mLibrary.get(), {"kick.wav"});
    CMediaAsset* pair = addAsset(mLibrary.get(), {"door.L.wav", "door.R.wav"});
    addAsset(mLibrary.get(), {"untouched.wav"});
    auto importer = makeImporter("Filename,Category,Ignored,Tempo\n"
                                 "kick.wav,Drums,zzz,120\n"
                                 "\"door.L.wav, door.R.wav\",Doors\n"
                                 "nothing.wav,Lost,,99\n",
                                 {kFilename, kCategory, kIgnored, kTempo});
    run(*importer);

    EXPECT_EQ(sText(kick->getString(kCategory)), "Drums");
    EXPECT_EQ(kick->getUInt32(kTempo), 120U);
    EXPECT_EQ(sText(pair->getString(kCategory)), "Doors");
    // The row stops before the tempo's cell, and a missing cell stores nothing, not even a 0.
    EXPECT_FALSE(pair->hasValue(kTempo));
    ASSERT_EQ(mMatched.getCount(), 2U);
    EXPECT_EQ(mMatched[0], kick);
    EXPECT_EQ(mMatched[1], pair);

    // A row that finds no asset shows its file name but blanks for its values, so the text Lost
    // and the 99 are not reported as imported. The ignored column has no cell at all, and an empty
    // row comes last.
    std::vector<SCells> expected = {{"SFX", "Filename", "", ""}, {"SFX", "kick.wav", "Drums", "120"},
            {"SFX", "door.L.wav, door.R.wav", "Doors", ""}, {"SFX", "nothing.wav", "", ""}, {}};
    EXPECT_EQ(mRecorder.getRows(), expected);
    // The last event is the end, so the one before it is the final row report, which carries the
    // total of matched rows.
    const SProgress& last = mRecorder.mEvents[mRecorder.mEvents.size() - 2];
    EXPECT_EQ(last.mHeader, (SCells{"Library:", "Filename:", "Test Category:", "Test Tempo:"}));
    EXPECT_EQ(last.mMatchedCount, 2U);
}

// Each library has an asset named a.wav, so the file name alone can't decide and the match shows
// which library the row's text led to.
TEST_F(CMetadataImporterTests, LibrariesByTreePathAndFolder)
{
    CMediaAssetLibrary* doors = addChild(mLibrary.get(), "Doors");
    CMediaAsset* inTop = addAsset(mLibrary.get(), {"a.wav"});
    CMediaAsset* inDoors = addAsset(doors, {"a.wav"});
    auto second = sMakeLibrary(mFolder.make("Foley"), "Foley");
    CMediaAsset* inSecond = addAsset(second.get(), {"a.wav"});
    mLibraries.add(second.get());
    std::string secondPath = sText(second->getFolderPath());

    // Below means a path that starts under the library: empty is the library itself and Doors its
    // child. The full tree path has to start with the library's own name, so Doors alone finds
    // nothing there. In the ignored mode the text Foley has no effect and the first library is
    // taken.
    struct SCase {
        const char* mName;
        UInt32 mLibraryMode;
        std::string mLibraryText;
        CMediaAsset* mExpected;
    } cases[] = {
        {"below, empty", CMetadataImporter::kLibraryModeTreePathBelow, "", inTop},
        {"below, a child", CMetadataImporter::kLibraryModeTreePathBelow, "Doors", inDoors},
        {"below, unknown", CMetadataImporter::kLibraryModeTreePathBelow, "Nowhere", nullptr},
        {"from the library's name", CMetadataImporter::kLibraryModeTreePath, "SFX/Doors", inDoors},
        {"from the second library's name", CMetadataImporter::kLibraryModeTreePath, "Foley", inSecond},
        {"without the library's name", CMetadataImporter::kLibraryModeTreePath, "Doors", nullptr},
        {"folder path", CMetadataImporter::kLibraryModeFolderPath, secondPath, inSecond},
        {"ignored", CMetadataImporter::kLibraryModeIgnored, "Foley", inTop},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mRecorder.mEvents.clear();
        mMatched.removeAll();
        auto importer = makeImporter("\"" + test.mLibraryText + "\",a.wav,x\n", {kLibrary, kFilename, kCategory});
        importer->setIncludeChildLibraries(test.mLibraryMode);
        run(*importer);
        EXPECT_EQ(mMatched.getCount(), (test.mExpected != nullptr) ? 1U : 0U);
        if (test.mExpected != nullptr) {
            EXPECT_EQ(mMatched[0], test.mExpected);
        }
        // The report repeats the table's text, even for a row that found nothing or in the mode
        // that ignores it. Without a library column the library's name would stand here.
        EXPECT_EQ(mRecorder.getRows()[0][0], test.mLibraryText);
    }
}

// 259 is 256 + 3 and 65539 is 65536 + 3, so a number cut to 8 or 16 bits would become 3 and
// wrongly match the third track. The written 03 does mean 3.
TEST_F(CMetadataImporterTests, CDColumnsMatchWholeNumbers)
{
    CMediaAsset* track3 = addCDAsset("Ocean", 3, 1);
    CMediaAsset* track7 = addCDAsset("Ocean", 7, 2);
    for (char separator : {'\t', ','}) {
        SCOPED_TRACE(separator);
        std::string bytes = "CD Name\tTrack\tIndex\tCategory\n"
                            "Ocean\t03\t1\tWaves\n"
                            "Ocean\t259\t1\tWrong\n"
                            "Ocean\t65539\t1\tWrong\n"
                            "Ocean\t7\n"
                            "Ocean\t7\t2\tSurf\n";
        // The same table is used with both separators; none of its cells holds a comma, so
        // changing the tabs keeps the cells as they are.
        for (char& character : bytes)
            character = (character == '\t') ? separator : character;
        mMatched.removeAll();
        mRecorder.mEvents.clear();
        // The assets are the same in both passes, so their values are removed; otherwise the
        // second pass could succeed on what the first had stored.
        track3->removeValue(kCategory);
        track7->removeValue(kCategory);
        auto importer = makeImporter(bytes, {'DBdi', 'DBtr', 'DBin', kCategory});
        importer->setMediaAssetIdentification(CMetadataImporter::kIdentificationCDTrackColumns);
        run(*importer);

        EXPECT_EQ(sText(track3->getString(kCategory)), "Waves");
        EXPECT_EQ(sText(track7->getString(kCategory)), "Surf");
        ASSERT_EQ(mMatched.getCount(), 2U);
        std::vector<SCells> rows = mRecorder.getRows();
        // The heading, the five rows and the closing empty report make seven. Index 2 is therefore
        // the row with track 259 and index 4 the one without an index number.
        ASSERT_EQ(rows.size(), 7U);
        EXPECT_EQ(rows[2], (SCells{"SFX", "Ocean", "259", "1", ""}));
        // A row that lacks one of its identifying cells reports none of them, but keeps as many
        // cells as the header has.
        EXPECT_EQ(rows[4], (SCells{"SFX", "", "", "", ""}));
        EXPECT_EQ(rows[5], (SCells{"SFX", "Ocean", "7", "2", "Surf"}));
    }
}

// The text is compared with the asset's own 'DBdt' value. The ignored first column leaves no gap
// in the report.
TEST_F(CMetadataImporterTests, CDTrackTextIdentifies)
{
    CMediaAsset* mediaAsset = addAsset(mLibrary.get(), {});
    mediaAsset->setString('DBdt', CString("Ocean_03_01"));
    auto importer = makeImporter("x,Ocean_03_01,Waves\n", {kIgnored, 'DBdt', kCategory});
    importer->setMediaAssetIdentification(CMetadataImporter::kIdentificationCDTrackText);
    run(*importer);
    EXPECT_EQ(sText(mediaAsset->getString(kCategory)), "Waves");
    EXPECT_EQ(mRecorder.getRows()[0], (SCells{"SFX", "Ocean_03_01", "Waves"}));
}

// A template has a heading and one row for each asset, with the identifying cells filled in and
// the value cells empty. In the comma form each cell is quoted, even an empty one.
TEST_F(CMetadataImporterTests, TemplateForCDColumns)
{
    addCDAsset("Ocean", 7, 1);
    CMetadataImporter importer(&mRegistry, nullptr, nullptr);
    importer.setMediaAssetLibraries(mLibraries);
    importer.setMediaAssetIdentification(CMetadataImporter::kIdentificationCDTrackColumns);
    struct SCase {
        UInt32 mFileType;
        std::string mText;
    } cases[] = {
        {CTableRowReader::kFileTypeTab,
                "Library Name (Optional For Import)\tCD Name\tTrack\tIndex\tMetadata Name\tMetadata Name\t"
                "Metadata Name\tAdd more columns as desired\n"
                "SFX\tOcean\t7\t1\t\t\t\t\n"},
        {CTableRowReader::kFileTypeComma,
                "\"Library Name (Optional For Import)\",\"CD Name\",\"Track\",\"Index\",\"Metadata Name\","
                "\"Metadata Name\",\"Metadata Name\",\"Add more columns as desired\"\n"
                "\"SFX\",\"Ocean\",\"7\",\"1\",\"\",\"\",\"\",\"\"\n"},
    };
    // Both templates go to the same path, so the exact comparison also shows that the second
    // replaces the first and is not appended to it.
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mFileType);
        CFileX templateFile = file("template.txt");
        ASSERT_EQ(importer.generateTemplateFile(templateFile, test.mFileType), kNoError);
        EXPECT_EQ(read("template.txt"), test.mText);
    }
}

// A template that is read back has to lead each row to the asset it was written for. The names
// hold a quote and a comma, which a careless writer would turn into other cells.
TEST_F(CMetadataImporterTests, TemplateReadBackMatchesEachAssetOnce)
{
    CMediaAssetLibrary* doors = addChild(mLibrary.get(), "Doors");
    addAsset(mLibrary.get(), {"kick.wav"});
    addAsset(mLibrary.get(), {"5\" tape.wav"});
    addAsset(doors, {"door, old.wav"});
    for (UInt32 fileType : {(UInt32) CTableRowReader::kFileTypeTab, (UInt32) CTableRowReader::kFileTypeComma}) {
        SCOPED_TRACE(fileType);
        CMetadataImporter writer(&mRegistry, nullptr, nullptr);
        writer.setMediaAssetLibraries(mLibraries);
        // Writer and reader need the same library mode, since it decides how the library cell is
        // written and how it is understood. In this mode the cell is relative to the library.
        writer.setIncludeChildLibraries(CMetadataImporter::kLibraryModeTreePathBelow);
        CFileX templateFile = file("template.txt");
        ASSERT_EQ(writer.generateTemplateFile(templateFile, fileType), kNoError);

        mMatched.removeAll();
        mRecorder.mEvents.clear();
        auto importer = std::make_unique<CMetadataImporter>(&mRegistry, &mRecorder, &mMatched);
        importer->setMediaAssetLibraries(mLibraries);
        importer->setIncludeChildLibraries(CMetadataImporter::kLibraryModeTreePathBelow);
        importer->setSourceFile(templateFile, CTableRowReader::kFileTypeDetect);
        importer->setColumnMetadataID(0, kLibrary);
        importer->setColumnMetadataID(1, kFilename);
        importer->setColumnMetadataID(2, kCategory);
        TNArray<TArray<CString>> rows;
        importer->readPreviewRows(10, rows);
        ASSERT_EQ(rows.getCount(), 4U);
        // The quoted name keeps the cells after it apart; comma-separated rows lose their empty last cell.
        bool isTab = fileType == CTableRowReader::kFileTypeTab;
        // The heading has text in its last cell and so keeps six cells with either separator.
        EXPECT_EQ(rows[0].getCount(), 6U);
        for (UInt32 i = 1; i < rows.getCount(); i++)
            EXPECT_EQ(rows[i].getCount(), isTab ? 6U : 5U);
        EXPECT_EQ(sText(rows[2][1]), "5\" tape.wav");
        EXPECT_EQ(sText(rows[3][1]), "door, old.wav");
        run(*importer);
        std::vector<SCells> reported = mRecorder.getRows();
        // The heading, three assets and the closing empty report make five. The asset in the child
        // library is the third, which puts it at index 3.
        ASSERT_EQ(reported.size(), 5U);
        EXPECT_EQ(reported[0][1], "Filename");
        EXPECT_EQ(reported[3][0], "Doors");
        std::vector<std::string> matched;
        for (CMediaAsset* mediaAsset : mMatched)
            matched.push_back(sText(mediaAsset->getFilenamesAsString()));
        // The list is compared with its order and length, so an asset matched twice fails as well.
        EXPECT_EQ(matched, SCells({"kick.wav", "5\" tape.wav", "door, old.wav"}));
    }
}

// The names hold quotes, commas, LF and CR LF line breaks and characters beyond ASCII. A break
// inside a quoted cell must not end the row, and must come back as the same bytes for the name to
// match.
TEST_F(CMetadataImporterTests, ACommaTemplateRoundTripsEveryName)
{
    SCells names = {"kick.wav", "5\" tape.wav", "\"quoted\".wav", "door, old.wav", "two\nlines.wav",
            "cr\r\nlf.wav", "\"\"\",\".wav", "Caf\xC3\xA9 \xE2\x82\xAC.wav"};
    for (const std::string& name : names)
        addAsset(mLibrary.get(), {name});
    CMetadataImporter writer(&mRegistry, nullptr, nullptr);
    writer.setMediaAssetLibraries(mLibraries);
    CFileX templateFile = file("template.csv");
    ASSERT_EQ(writer.generateTemplateFile(templateFile, CTableRowReader::kFileTypeComma), kNoError);

    auto importer = std::make_unique<CMetadataImporter>(&mRegistry, &mRecorder, &mMatched);
    importer->setMediaAssetLibraries(mLibraries);
    importer->setSourceFile(templateFile, CTableRowReader::kFileTypeDetect);
    importer->setColumnMetadataID(0, kLibrary);
    importer->setColumnMetadataID(1, kFilename);
    importer->setColumnMetadataID(2, kCategory);
    run(*importer);
    SCells matched;
    for (CMediaAsset* mediaAsset : mMatched)
        matched.push_back(sText(mediaAsset->getFilenamesAsString()));
    EXPECT_EQ(matched, names);
}

// What python's csv module writes, as spreadsheets do: a byte-order mark, CR LF rows, and quoted cells that hold
// line breaks, doubled quotes and commas.
TEST_F(CMetadataImporterTests, RowsWrittenByPythonCSVLandWithTheirTextExact)
{
    // Each case is one row: a name that must find its asset and a category that must arrive
    // unchanged. The literals with accents are split because a hex escape takes in each hex digit
    // that follows it, such as the c after xAF.
    struct SCase {
        std::string mName;
        std::string mCategory;
    } cases[] = {
        {"kick.wav", "Drums"},
        {"5\" tape.wav", "Tape \"hiss\", warm"},
        {"door, old.wav", "First line\nsecond line"},
        {"lines.wav", "a\r\nb\r\n\r\nc\n"},
        {"rain\nnight.wav", "Rain, \"heavy\"\n\"at night\""},
        {"Caf\xC3\xA9.wav", "\xC3\x9C" "n\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9, \"quoted\""},
        {"comma.wav", ","},
        {"quote.wav", "\""},
        {"blanks.wav", "  spaced  "},
    };
    // The first argument is the table's path; names and categories follow in pairs, which the
    // script walks in steps of two.
    std::vector<std::string> arguments = {mFolder.mPath + "/table.csv"};
    std::vector<CMediaAsset*> assets;
    for (const SCase& test : cases) {
        assets.push_back(addAsset(mLibrary.get(), {test.mName}));
        arguments.insert(arguments.end(), {test.mName, test.mCategory});
    }
    // The encoding utf-8-sig writes the byte-order mark. The empty newline setting keeps Python
    // from translating line ends, so the CR LF of the rows and the breaks inside cells reach the
    // file as they are.
    const char* script = R"(
import csv, sys
with open(sys.argv[1], 'w', encoding='utf-8-sig', newline='') as table:
    writer = csv.writer(table)
    writer.writerow(['Filename', 'Category'])
    for i in range(2, len(sys.argv), 2):
        writer.writerow([sys.argv[i], sys.argv[i + 1]])
)";
    ASSERT_EQ(sRunPython(script, arguments), 0);

    auto importer = std::make_unique<CMetadataImporter>(&mRegistry, &mRecorder, &mMatched);
    importer->setMediaAssetLibraries(mLibraries);
    importer->setSourceFile(file("table.csv"), CTableRowReader::kFileTypeDetect);
    importer->setColumnMetadataID(0, kFilename);
    importer->setColumnMetadataID(1, kCategory);
    run(*importer);
    // One match for each case: the heading finds nothing, and a cell with line breaks has not been
    // split into further rows.
    EXPECT_EQ(mMatched.getCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(sText(assets[i]->getString(kCategory)), cases[i].mCategory) << cases[i].mName;
}

// Puts one difficult row between two good ones and checks that both good rows still land, so a bad
// row can neither end the import nor swallow its neighbour.
TEST_F(CMetadataImporterTests, HostileTablesKeepTheRowsAround)
{
    CMediaAsset* before = addAsset(mLibrary.get(), {"before.wav"});
    CMediaAsset* after = addAsset(mLibrary.get(), {"after.wav"});
    CMediaAsset* cafe = addAsset(mLibrary.get(), {"Caf\xC3\xA9.wav"});
    // A euro sign takes 3 bytes in UTF-8, so this cell is 3000 bytes long and the line with two of
    // them a little over 6000.
    std::string euros;
    for (int i = 0; i < 1000; i++)
        euros += "\xE2\x82\xAC";
    struct SCase {
        const char* mName;
        std::string mBadRow;
    } cases[] = {
        {"Latin 1", "Caf\xE9.wav,Cafe"},
        {"a long line", euros + "," + euros},
        {"a quoted cell over two lines", "\"one\ntwo\",x"},
        {"ragged", "a\nb,c,d,e,f,g"},
        {"quotes only", "\"\"\"\""},
        {"a track of 259", "x,259,1"},
        {"empty cells", ",,,"},
    };
    for (const char* separator : {",", "\t"}) {
        for (const SCase& test : cases) {
            SCOPED_TRACE(std::string(test.mName) + (separator[0] == ',' ? " (comma)" : " (tab)"));
            std::string badRow = test.mBadRow;
            // Changes the separators of the bad row to match the table around it.
            if (separator[0] == '\t')
                for (char& character : badRow)
                    character = (character == ',') ? '\t' : character;
            mMatched.removeAll();
            mRecorder.mEvents.clear();
            // The table starts with a byte-order mark, which must not become part of the first
            // name or before.wav would not be found. The literal is split after it because the b
            // of the name would otherwise be read as a hex digit.
            auto importer = makeImporter("\xEF\xBB\xBF" "before.wav" + std::string(separator) + "B\n" + badRow +
                    "\nafter.wav" + separator + "A\n", {kFilename, kCategory},
                    (separator[0] == ',') ? CTableRowReader::kFileTypeComma : CTableRowReader::kFileTypeTab);
            run(*importer);
            EXPECT_EQ(sText(before->getString(kCategory)), "B");
            EXPECT_EQ(sText(after->getString(kCategory)), "A");
            // At least two and not exactly two, because the Latin 1 row matches an asset of its
            // own; the good rows must be the first and the last in any case.
            ASSERT_GE(mMatched.getCount(), 2U);
            EXPECT_EQ(mMatched[0], before);
            EXPECT_EQ(mMatched.getLast(), after);
        }
    }
    // The lone E9 byte was read as Latin 1 and became the two bytes C3 A9 of the asset's name, so
    // that row was imported and not lost.
    EXPECT_EQ(sText(cafe->getString(kCategory)), "Cafe");
}

// Twenty rows give far fewer than twenty events, yet the last row event comes without waiting and
// has the full count.
TEST_F(CMetadataImporterTests, ProgressIsThrottledAndTheLastAlwaysComes)
{
    for (int i = 0; i < 20; i++)
        addAsset(mLibrary.get(), {"take" + std::to_string(i) + ".wav"});
    std::string bytes;
    for (int i = 0; i < 20; i++)
        bytes += "take" + std::to_string(i) + ".wav,c\n";
    EventTestSupport::SMainLoopScope scope;
    auto importer = makeImporter(bytes, {kFilename, kCategory});
    double now = EventTestSupport::kStartTime;
    ASSERT_EQ(importer->start(), kNoError);
    // The passes are 0.03 apart while reports must be at least 0.1 apart, so several passes go by
    // between two of them.
    for (int pass = 0; (pass < 1000) && !mRecorder.hasEnded(); pass++)
        scope.runPassAt(now += 0.03);
    ASSERT_TRUE(mRecorder.hasEnded());

    std::vector<SProgress>& events = mRecorder.mEvents;
    ASSERT_GE(events.size(), 3U);
    EXPECT_LT(events.size(), 12U);
    // The last two events, the final row report and the end, are left out as they may come sooner.
    // The small tolerance is for rounding in the added times.
    for (size_t i = 1; i + 2 < events.size(); i++)
        EXPECT_GE(events[i].mTime - events[i - 1].mTime, 0.1 - 1e-9);
    const SProgress& last = events[events.size() - 2];
    EXPECT_EQ(last.mKind, CMetadataImporter::kRowImportedKind);
    EXPECT_EQ(last.mMatchedCount, 20U);
    EXPECT_EQ(mMatched.getCount(), 20U);

    // Suspended at the end; a new start resumes the steps, which find the end again.
    mRecorder.mEvents.clear();
    importer->start();
    scope.runPassAt(now += 0.03);
    ASSERT_EQ(mRecorder.mEvents.size(), 2U);
    EXPECT_EQ(mRecorder.mEvents[1].mKind, CMetadataImporter::kImportEndedKind);
}

// A pause right after the start must keep the scheduled steps from running: five passes bring no
// event. A new start then carries on and reads both rows.
TEST_F(CMetadataImporterTests, PauseSuspendsTheSteps)
{
    addAsset(mLibrary.get(), {"a.wav"});
    EventTestSupport::SMainLoopScope scope;
    auto importer = makeImporter("a.wav,x\na.wav,y\n", {kFilename, kCategory});
    ASSERT_EQ(importer->start(), kNoError);
    importer->pause();
    for (int pass = 0; pass < 5; pass++)
        scope.runPassAt(EventTestSupport::kStartTime + pass);
    EXPECT_TRUE(mRecorder.mEvents.empty());
    importer->start();
    for (int pass = 0; (pass < 10) && !mRecorder.hasEnded(); pass++)
        scope.runPassAt(EventTestSupport::kStartTime + 10 + pass);
    EXPECT_TRUE(mRecorder.hasEnded());
    // Both rows name the same asset, and it is listed twice: the array has an entry for each
    // matched row, not for each asset.
    EXPECT_EQ(mMatched.getCount(), 2U);
}

TEST_F(CMetadataImporterTests, FolderPathRowsReportTheirCDCells)
{
    addCDAsset("Ocean", 3, 1);
    std::string path = sText(mLibrary->getFolderPath());
    auto importer = makeImporter(path + "\tOcean\t3\t1\tWaves\n", {kLibrary, 'DBdi', 'DBtr', 'DBin', kCategory});
    importer->setIncludeChildLibraries(CMetadataImporter::kLibraryModeFolderPath);
    importer->setMediaAssetIdentification(CMetadataImporter::kIdentificationCDTrackColumns);
    run(*importer);
    // Only file names match by folder path; the row still lines up with the header.
    EXPECT_EQ(mMatched.getCount(), 0U);
    EXPECT_EQ(mRecorder.getRows()[0], (SCells{path, "Ocean", "3", "1", ""}));
    EXPECT_EQ(mRecorder.mEvents[0].mHeader, (SCells{"Library:", "CD Name:", "Track:", "Index:", "Test Category:"}));
}

// Opening fails because the folder does not exist. The error has to reach the caller, and no file
// may appear.
TEST_F(CMetadataImporterTests, ATemplateThatCannotBeOpenedIsReported)
{
    CMetadataImporter importer(&mRegistry, nullptr, nullptr);
    importer.setMediaAssetLibraries(mLibraries);
    CFileX nowhere(sFolder(mFolder.mPath + "/missing"), CString("template.txt"), 0);
    EXPECT_NE(importer.generateTemplateFile(nowhere, CTableRowReader::kFileTypeTab), kNoError);
    EXPECT_FALSE(nowhere.doesExist());
}

// Libraries have to be set before the start; without them it is a fatal error and not an import
// that finds nothing.
TEST_F(CMetadataImporterTests, StartingWithoutALibraryIsFatal)
{
    CMetadataImporter importer(&mRegistry, &mRecorder, nullptr);
    EXPECT_FATAL_IN(importer.start(), "start");
}

// Rows find their assets through an index of file names: assets that leave the library while the job runs are
// never found again, whether their going changed the count or was announced.
TEST_F(CMetadataImporterTests, AssetsThatLeaveDuringTheRunAreNotFoundThroughTheIndex)
{
    for (bool isAnnounced : {false, true}) {
        SCOPED_TRACE(isAnnounced);
        // Assigning the new library destroys the old one, so the list of plain pointers is made
        // anew right after, before an importer uses it.
        mLibrary = sMakeLibrary(mFolder.make(isAnnounced ? "announced" : "counted"), "SFX");
        mLibraries = CMediaAssetLibrary::Libraries(mLibrary.get());
        mRecorder.mEvents.clear();
        mMatched.removeAll();
        CMediaAsset* first = addAsset(mLibrary.get(), {"a.wav"});
        CMediaAsset* other = addAsset(mLibrary.get(), {"b.wav"});
        std::unique_ptr<CMetadataImporter> importer =
                makeImporter("a.wav\tDoors\nb.wav\tBirds\na.wav\tAgain\n", {kFilename, kCategory});
        // A second between steps: each step ends with its row's progress.
        for (int step = 0; step < 2; step++) {
            Host::CRunLoop::setCurrentTime(mNow += 1.0);
            importer->doWork();
        }
        EXPECT_EQ(sText(first->getString(kCategory)), "Doors");
        EXPECT_EQ(sText(other->getString(kCategory)), "Birds");
        // Two of three rows are done, so the index exists and still knows this asset. The
        // unannounced case leaves one asset instead of two, and the changed count gives it away.
        mLibrary->removeMediaAsset(first);
        CMediaAsset* replacement = nullptr;
        if (isAnnounced) {
            // As many assets as before: only the announcement tells.
            replacement = addAsset(mLibrary.get(), {"a.wav"});
            // Sent by the test itself, as the event that tells the importer its index is out of
            // date even though the count is the same.
            CEvent removed('AsRm');
            removed.sendToRegisteredHandlers(nullptr);
        }
        run(*importer);
        if (isAnnounced)
            EXPECT_EQ(sText(replacement->getString(kCategory)), "Again");
        // With the replacement the third row finds the new a.wav and makes 3 matches; without it
        // the row finds nothing and 2 remain.
        EXPECT_EQ(mMatched.getCount(), isAnnounced ? 3U : 2U);
    }
}

// A step does not stand for one row: it goes on until a progress event is due. The first step
// reports at once and so stops after one row, while under a standing clock the next imports more.
TEST_F(CMetadataImporterTests, AStepImportsRowsUntilItsProgressGoesOut)
{
    std::string bytes;
    for (int row = 0; row < 50; row++) {
        std::string name = "take " + std::to_string(row) + ".wav";
        addAsset(mLibrary.get(), {name});
        bytes += name + "\tRain\n";
    }
    std::unique_ptr<CMetadataImporter> importer = makeImporter(bytes, {kFilename, kCategory});
    Host::CRunLoop::setCurrentTime(mNow += 1.0);
    importer->doWork();
    EXPECT_EQ(mMatched.getCount(), 1U);
    // The clock stands: the progress is not due again, and the step goes on through the table.
    importer->doWork();
    EXPECT_GT(mMatched.getCount(), 1U);
    // From here the clock moves again, so the remaining rows are read and the end is reached.
    run(*importer);
    EXPECT_EQ(mMatched.getCount(), 50U);
    ASSERT_GE(mRecorder.mEvents.size(), 2U);
    EXPECT_EQ(mRecorder.mEvents[mRecorder.mEvents.size() - 2].mMatchedCount, 50U);
}

// A large library's file-name index is made over as many steps as it takes, the rows waiting for it: they find the
// same assets, the first of each name, whether the index is whole before the first row, is made while they wait,
// or is made again because the library changed between steps.
TEST_F(CMetadataImporterTests, RowsFindTheSameAssetsWhenTheIndexIsReadyAtAnotherTime)
{
    constexpr int kAssetCount = 20000;
    auto name = [](int number) { return "take " + std::to_string(number) + ".wav"; };
    std::vector<CMediaAsset*> firsts;
    for (int number = 0; number < kAssetCount; number++)
        firsts.push_back(addAsset(mLibrary.get(), {name(number)}));
    // Later assets with the names of earlier ones. They must never be matched, as the first asset
    // of a name is the one a row finds.
    std::vector<CMediaAsset*> laterOnes;
    for (int number : {0, 7, kAssetCount - 1})
        laterOnes.push_back(addAsset(mLibrary.get(), {name(number)}));
    std::string bytes;
    std::vector<CMediaAsset*> expected;
    // The rows are out of the library's order, with both ends, a name that is missing, here -1,
    // and the 7 twice. That makes six expected matches, the same asset being in the list for each
    // 7.
    for (int number : {kAssetCount - 1, 0, 7, -1, kAssetCount / 2, 12345, 7}) {
        bytes += ((number < 0) ? std::string("missing.wav") : name(number)) + "\tRain\n";
        if (number >= 0)
            expected.push_back(firsts[(size_t) number]);
    }
    // Steps until the end, with the change made between the steps.
    auto matchedAssets = [this](CMetadataImporter& importer, const std::function<void(int step)>& change) {
        mRecorder.mEvents.clear();
        mMatched.removeAll();
        for (int step = 0; (step < 100000) && !mRecorder.hasEnded(); step++) {
            // Called before each step, the first included, so that a change falls between two
            // steps and not within one.
            change(step);
            Host::CRunLoop::setCurrentTime(mNow += 1.0);
            importer.doWork();
        }
        EXPECT_TRUE(mRecorder.hasEnded());
        std::vector<CMediaAsset*> matched;
        for (CMediaAsset* mediaAsset : mMatched)
            matched.push_back(mediaAsset);
        return matched;
    };
    auto unchanged = [](int) {};

    std::unique_ptr<CMetadataImporter> importer = makeImporter(bytes, {kFilename, kCategory});
    EXPECT_EQ(matchedAssets(*importer, unchanged), expected);
    // The same job again: its index is whole before the first row.
    importer->setSourceFile(table(bytes), CTableRowReader::kFileTypeDetect);
    // Setting the source again starts the table from its top while the importer keeps the index it
    // has already made.
    EXPECT_EQ(matchedAssets(*importer, unchanged), expected);
    // Assets come and go between the first steps: the index is made again each time.
    importer = makeImporter(bytes, {kFilename, kCategory});
    // Steps 1 to 3 each add another asset under a name that is already taken, so the matches must
    // stay the same although the index is made again.
    EXPECT_EQ(matchedAssets(*importer, [&](int step) {
        if ((step >= 1) && (step <= 3))
            laterOnes.push_back(addAsset(mLibrary.get(), {name(step)}));
        // This step has just added an asset as well, so the removal brings the count back to what
        // it was and only the announcement tells of the change.
        if (step == 2) {
            mLibrary->removeMediaAsset(laterOnes.front());
            // The removed asset is dropped from the list too, so that the final check does not
            // touch it.
            laterOnes.erase(laterOnes.begin());
            CEvent removed('AsRm');
            removed.sendToRegisteredHandlers(nullptr);
        }
    }), expected);

    for (CMediaAsset* mediaAsset : expected)
        EXPECT_EQ(sText(mediaAsset->getString(kCategory)), "Rain");
    // The later assets of a name have no value at all, which shows that no run ever chose one of
    // them.
    for (CMediaAsset* mediaAsset : laterOnes)
        EXPECT_FALSE(mediaAsset->hasValue(kCategory));
}
