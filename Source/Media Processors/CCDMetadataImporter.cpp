/*
 * Runs the import as a cooperative job: each doWork() call reads one row, turns it into a library
 * and an asset where it can, and reports the outcome to the listener. Everything that lasts
 * between steps sits in the internals struct: the table's reader, the role columns, the row count
 * and the two report arrays that the progress event carries. Columns have to be assigned before
 * the first step, because that step fixes the report's titles and the role columns. Two static
 * initializers register the error texts and the functions by which the database creates and
 * deletes importers.
 */
#include "CCDMetadataImporter.h"

#include "CArrayX.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "COutputFileName.h"
#include "CTableRowReader.h"
#include "ImportFileIdentification.h"

#include <memory>
#include <vector>

namespace {

constexpr OSType kIgnoredItemID = 'IGNR';
constexpr OSType kLibraryNameItemID = 'LNam';
constexpr OSType kCDNameItemID = CCDMetadataImporter::kCDNameItemID;
constexpr OSType kCDTrackItemID = CCDMetadataImporter::kCDTrackItemID;
constexpr OSType kCDIndexItemID = CCDMetadataImporter::kCDIndexItemID;
constexpr OSType kCDTrackIndexItemID = CCDMetadataImporter::kCDTrackIndexItemID;
constexpr OSType kLibraryAddedKind = 'LiAD';
constexpr OSType kLibraryParameter = 'MALi';
constexpr SInt32 kNoColumn = -1;

const CString sLibraryTitle("Library:");
const CString sCDNameTitle("CD Name:");
const CString sTrackTitle("Track:");
const CString sIndexTitle("Index:");

// Nothing reads the flag. Initializing it runs the lambda during static initialization, and that
// call is what registers the two texts.
[[maybe_unused]] const bool sAreErrorTextsRegistered = [] {
    CErrorRegistry::registerMessage(CCDMetadataImporter::kSourceFileMissingError,
            CString("The CD metadata table does not exist"));
    CErrorRegistry::registerMessage(CCDMetadataImporter::kNotUTF8Error,
            CString("The CD metadata table must be UTF-8 text"));
    return true;
}();

// The columns whose fields become values of the asset; a library column has no meaning for a CD table.
bool sIsValueColumn(UInt32 itemID)
{
    return (itemID != kCDNameItemID) && (itemID != kCDTrackItemID) && (itemID != kCDIndexItemID) &&
            (itemID != kIgnoredItemID) && (itemID != kLibraryNameItemID);
}

CString sField(const TArray<CString>& fields, SInt32 column)
{
    // A role column that was never assigned (-1) and a row shorter than the column both give empty
    // text, so callers need no bounds check. The sign is tested first because the cast would turn
    // -1 into a huge index.
    return ((column >= 0) && ((UInt32) column < fields.getCount())) ? fields[(UInt32) column] : CString::mEmpty;
}

bool sIsChildFolder(const CMediaAssetLibrary& cdLibrary, const CFolderX& folder)
{
    // Folders are compared rather than names: two different CD names can become the same valid
    // file name, and it is the shared folder that has to be avoided.
    for (UInt32 i = 0; i < cdLibrary.getChildCount(); i++)
        if (cdLibrary.getChildAtIndex(i)->getFolder() == folder)
            return true;
    return false;
}

// The name comes from a table: it must never lead out of the chosen library's folder, and must fit the file
// system's names. Names made valid or cut to fit may meet another disc's folder, whose files the disc's own would
// replace: the folder then takes the first free name with " 2", " 3", ... after the base. A folder that no disc
// has yet (one left by an earlier import) is taken as it is.
CFolderX sCDFolder(const CMediaAssetLibrary& cdLibrary, const CString& cdName)
{
    CString base = CFilesystemPath::getValidName(cdName, false);
    CFolderX folder(cdLibrary.getFolder(), COutputFileName::fit(base, CString()));
    // With "Live" already used by a child library, the first pass tries "Live 2", then "Live 3".
    // The loop relies on fit() keeping the number when it shortens a long base; if the number were
    // cut off, each try would give the same folder and the loop would not end.
    for (UInt32 number = 2; sIsChildFolder(cdLibrary, folder); number++)
        folder = CFolderX(cdLibrary.getFolder(), COutputFileName::fit(base, CString(" ") + CString(number)));
    return folder;
}

} // namespace

struct CCDMetadataImporterInternals {
    CCDMetadataImporterInternals(CCDMetadataImporter& importer, CFileX* sourceFile, CMediaAssetLibrary* cdLibrary,
            CMetadataRegistry* registry, CMediaAssetArray* newAssets) :
        importer(importer), sourceFile(sourceFile), cdLibrary(cdLibrary), newAssets(newAssets), registry(registry)
    {
        // The arrays are attached once, while still empty, and the same event is sent after each
        // step. Their contents therefore have to be changed in place, as makeReportHeader() and
        // importRow() do.
        progressEvent.setObjectParameter(CCDMetadataImporter::kReportHeaderParameter, &reportHeader);
        progressEvent.setObjectParameter(CCDMetadataImporter::kReportRowParameter, &reportRow);
        progressEvent.setMinimumInterval(0.1);
    }

    void send(CEvent& event, bool ignoreMinimumInterval)
    {
        if (importer.getEventHandler() != nullptr)
            event.send(importer.getEventHandler(), ignoreMinimumInterval);
    }
    void sendProgress(bool ignoreMinimumInterval);
    void finish();
    void makeReportHeader();
    bool openSourceFile();
    CMediaAssetLibrary* getCDLibrary(const CString& cdName);
    CMediaAsset* getMediaAsset(CMediaAssetLibrary& library, const CString& cdName, UInt16 track, UInt16 index);
    // False when the run has to end.
    bool importRow(const TArray<CString>& fields);

    CCDMetadataImporter& importer;
    CArrayX reportHeader;
    CArrayX reportRow;
    CEvent progressEvent{CCDMetadataImporter::kProgressKind};
    CFileX* sourceFile;
    CMediaAssetLibrary* cdLibrary;
    CMediaAssetArray* newAssets;
    CMetadataRegistry* registry;
    // Indexed by table column. It starts with one ignored column and grows in
    // setColumnMetadataID().
    std::vector<UInt32> columnItems{kIgnoredItemID};
    SInt32 cdNameColumn = kNoColumn;
    SInt32 trackColumn = kNoColumn;
    SInt32 indexColumn = kNoColumn;
    UInt32 rowCount = 0;
    // Made when the run opens the table, so that its start is checked once.
    std::unique_ptr<CTableRowReader> rowReader;
};

void CCDMetadataImporterInternals::sendProgress(bool ignoreMinimumInterval)
{
    // The count is a plain value that changes between sends, so it is set again each time, unlike
    // the report arrays.
    progressEvent.setParameter(CCDMetadataImporter::kRowCountParameter, 'magn', sizeof(rowCount), &rowCount);
    send(progressEvent, ignoreMinimumInterval);
}

void CCDMetadataImporterInternals::finish()
{
    // The job is parked before the event goes out, so a listener that calls start() from its
    // handler is not parked again afterwards.
    importer.pause();
    CEvent event(CCDMetadataImporter::kFinishedKind);
    event.setParameter(CCDMetadataImporter::kRowCountParameter, 'magn', sizeof(rowCount), &rowCount);
    send(event, false);
}

void CCDMetadataImporterInternals::makeReportHeader()
{
    // The first column with a role wins. For the items DBtr, DBdi, DBtr the track column stays 0,
    // and the later DBtr column is neither used as the track nor reported as a value.
    auto noteColumn = [](SInt32& column, SInt32 index) {
        if (column == kNoColumn)
            column = index;
    };
    for (UInt32 i = 0; i < columnItems.size(); i++)
        switch (columnItems[i]) {
            case kCDNameItemID: noteColumn(cdNameColumn, (SInt32) i); break;
            case kCDTrackItemID: noteColumn(trackColumn, (SInt32) i); break;
            case kCDIndexItemID: noteColumn(indexColumn, (SInt32) i); break;
            default: break;
        }

    reportHeader += sLibraryTitle;
    reportHeader += sCDNameTitle;
    reportHeader += sTrackTitle;
    reportHeader += sIndexTitle;
    for (UInt32 itemID : columnItems) {
        if (!sIsValueColumn(itemID))
            continue;
        const CMetadataItem* item = registry->getItem(itemID);
        // An item the registry does not know still gets a title, a bare ":", so that the titles
        // stay in step with the cells importRow() adds for the same columns.
        reportHeader += ((item != nullptr) ? item->getName(1) : CString::mEmpty) + CString(":");
    }
}

bool CCDMetadataImporterInternals::openSourceFile()
{
    if (!sourceFile->isOpen()) {
        // A reader belongs to one opening of the file. When the file was closed since the last
        // step, for example by readPreviewRows(), the old reader goes and a new one is made below.
        rowReader.reset();
        if (sourceFile->open(CFileX::kOpenModeRead) != kNoError)
            return false;
    }
    if (!rowReader)
        rowReader = std::make_unique<CTableRowReader>(*sourceFile, CCDMetadataImporter::kNotUTF8Error);

    return true;
}

CMediaAssetLibrary* CCDMetadataImporterInternals::getCDLibrary(const CString& cdName)
{
    CMediaAssetLibrary* library = cdLibrary->findDescendantByNamePath(cdName, false, CString("\\"));
    if (library != nullptr)
        return library;
    // A name holding the separator is no path to the child made for it: without this each of its rows, and each
    // later run, would make another library.
    for (UInt32 i = 0; i < cdLibrary->getChildCount(); i++)
        if (cdLibrary->getChildAtIndex(i)->getName() == cdName)
            return cdLibrary->getChildAtIndex(i);

    // The folder is made before the library, so a failure here returns null without leaving a
    // child library that has no folder. importRow() passes that on as the end of the run.
    CFolderX folder = sCDFolder(*cdLibrary, cdName);
    if (!folder.doesExist() && (folder.create() != kNoError))
        return nullptr;
    library = cdLibrary->addChildLibrary(CDictionaryX(), CMediaAssetLibrary::kModeResolveBookmark);
    library->setName(cdName);
    library->setLocation(folder);
    // Sent only once the name and location are set, so handlers see a complete library. Libraries
    // that were found rather than made cause no event.
    CEvent event(kLibraryAddedKind);
    event.setObjectParameter(kLibraryParameter, library);
    event.sendToRegisteredHandlers(&importer);

    return library;
}

CMediaAsset* CCDMetadataImporterInternals::getMediaAsset(CMediaAssetLibrary& library, const CString& cdName,
        UInt16 track, UInt16 index)
{
    // The key joins name, track and index, so two rows that agree in all three reach the same
    // asset, and the later row's values are set over the earlier ones.
    CString key = sMakeCDNameTrackIndexKey(cdName, track, index);
    CMediaAsset* mediaAsset =
            library.getMediaAssets().getFirstMatching(CMediaAssetLibrary::sCheckMediaAssetCDTrackIndex, &key);
    if (mediaAsset != nullptr)
        return mediaAsset;

    mediaAsset = new CMediaAsset(&library);
    mediaAsset->setString(kCDNameItemID, cdName);
    mediaAsset->setString(kCDTrackIndexItemID, key);
    mediaAsset->setUInt16(kCDTrackItemID, track);
    mediaAsset->setUInt16(kCDIndexItemID, index);
    // Only assets made here are listed; an asset that was found is not added again.
    newAssets->add(mediaAsset);

    return mediaAsset;
}

bool CCDMetadataImporterInternals::importRow(const TArray<CString>& fields)
{
    CString cdName = sField(fields, cdNameColumn);
    CString indexText = sField(fields, indexColumn);
    UInt16 track = sGetCDTrackIndexNumber(sField(fields, trackColumn));
    // Empty text and an unusable number are kept apart: an empty index becomes 1, while a result
    // of 0 makes the test below pass the row over. Returning true there lets the run go on with
    // the next row.
    UInt16 index = indexText.isEmpty() ? 1 : sGetCDTrackIndexNumber(indexText);
    if (cdName.isEmpty() || (track == 0) || (index == 0))
        return true;

    CMediaAssetLibrary* library = getCDLibrary(cdName);
    if (library == nullptr)
        return false;
    CMediaAsset* mediaAsset = getMediaAsset(*library, cdName, track, index);
    // Counts rows that reached an asset, not assets: two rows for the same track and index add 2.
    rowCount++;

    // The cells follow the order of makeReportHeader(). With the columns DBdi, DBtr, DBin and one
    // value item, the row "Live", "3", "" gives five cells: the library's path, "Live", "3", "1"
    // and an empty one.
    reportRow += library->getTreePath(nullptr, false, CString::mEmpty);
    reportRow += cdName;
    reportRow += CString(track);
    reportRow += CString(index);
    for (UInt32 i = 0; i < columnItems.size(); i++) {
        if (!sIsValueColumn(columnItems[i]))
            continue;
        CString text = sField(fields, (SInt32) i);
        // A row that ends before this column leaves the asset's value alone, whereas a field that
        // is present but empty is still handed to the registry. The report gets a cell either way.
        if (i < fields.getCount())
            registry->setValueFromString(columnItems[i], text, *mediaAsset);
        reportRow += text;
    }

    return true;
}

CCDMetadataImporter::CCDMetadataImporter(CFileX* sourceFile, CMediaAssetLibrary* cdLibrary,
        CMetadataRegistry* registry, CMediaAssetArray* newAssets) :
    CThreadX(CString("CD Metadata Importer"), kFlagCooperative, nullptr),
    mInternals(new CCDMetadataImporterInternals(*this, sourceFile, cdLibrary, registry, newAssets))
{
}

CCDMetadataImporter::~CCDMetadataImporter()
{
    // The steps use the internals, so they are suspended before the struct is deleted.
    pause();
    delete mInternals;
}

CMetadataRegistry* CCDMetadataImporter::getMetadataRegistry() const
{
    return mInternals->registry;
}

SError CCDMetadataImporter::readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows)
{
    CFileX& file = *mInternals->sourceFile;
    if (!file.doesExist())
        return kSourceFileMissingError;
    rows.removeAll();
    SError error = file.open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;

    // The preview has its own reader, so the run's reader and its count stay untouched. A failed
    // read adds no row and ends the loop: asking for 5 rows of a 3-row table leaves 3 rows and the
    // error of the fourth read.
    CTableRowReader reader(file, kNotUTF8Error);
    for (UInt32 i = 0; (i < count) && (error == kNoError); i++) {
        UInt32 fileType = CTableRowReader::kFileTypeDetect;
        TArray<CString> fields = reader.readRow(fileType, error);
        if (error == kNoError)
            rows.add(fields);
    }
    // Closing also makes the next step of the job open the table anew, with a new reader.
    file.close();

    return error;
}

void CCDMetadataImporter::setColumnMetadataID(UInt32 column, UInt32 itemID)
{
    std::vector<UInt32>& columnItems = mInternals->columnItems;
    // With a single column so far, assigning column 3 grows the list to four, and columns 1 and 2
    // are ignored until they get items of their own.
    if (column >= columnItems.size())
        columnItems.resize(column + 1, kIgnoredItemID);
    columnItems[column] = itemID;
}

TNumericArray<unsigned int> CCDMetadataImporter::getColumnMetadataIDs() const
{
    TNumericArray<unsigned int> itemIDs;
    for (UInt32 itemID : mInternals->columnItems)
        itemIDs.add(itemID);

    return itemIDs;
}

bool CCDMetadataImporter::canImport() const
{
    // Neither start() nor doWork() asks for this, so the caller has to. Without a CD name column,
    // for instance, each row would give an empty name and be passed over.
    for (UInt32 roleID : {kCDNameItemID, kCDTrackItemID, kCDIndexItemID}) {
        UInt32 count = 0;
        for (UInt32 itemID : mInternals->columnItems)
            count += (itemID == roleID) ? 1 : 0;
        if (count != 1)
            return false;
    }

    return true;
}

SError CCDMetadataImporter::start()
{
    return startOrRunNow();
}

void CCDMetadataImporter::pause()
{
    park();
}

void CCDMetadataImporter::stop(CCondition*)
{
    pause();
}

UInt64 CCDMetadataImporter::doWork()
{
    CCDMetadataImporterInternals& internals = *mInternals;
    // The header is never empty once made, as it holds four fixed titles, so this runs on the
    // first step only. Column changes after that do not reach the role columns.
    if (internals.reportHeader.getCount() == 0)
        internals.makeReportHeader();
    if (!internals.openSourceFile()) {
        internals.finish();
        return 0;
    }

    // Cleared before reading, so a row that is passed over, and the final progress event, carry an
    // empty report row instead of the previous one.
    internals.reportRow.removeAll();
    UInt32 fileType = CTableRowReader::kFileTypeDetect;
    SError error = kNoError;
    TArray<CString> fields = internals.rowReader->readRow(fileType, error);
    if (error != kNoError) {
        // Reaching the end of the table is the normal way to finish and is not logged.
        if (error != kEndOfDataError)
            LogErrorCode(error, CString("reading the CD metadata table"));
        // A table that is not UTF-8 text ends at once; any other end delivers the last progress first.
        if (error != kNotUTF8Error)
            internals.sendProgress(true);
        internals.finish();
        return 0;
    }
    if (!internals.importRow(fields)) {
        internals.finish();
        return 0;
    }
    // May be held back by the minimum interval. The forced send at the end of the table is what
    // makes sure the listener gets the last count.
    internals.sendProgress(false);

    return 0;
}

namespace {

// The database's CD metadata import makes this importer.
[[maybe_unused]] const bool sIsDatabaseImporterNamed = [] {
    // As above, the flag exists for its initializer. Both functions are handed over together, so
    // an importer made by mCreate has a matching mDelete that uses the same class's destructor.
    CDatabase::SCDMetadataImporterProcs procs;
    procs.mCreate = [](CFileX* file, CMediaAssetLibrary* library, CMetadataRegistry* registry,
            CMediaAssetArray* newAssets) { return new CCDMetadataImporter(file, library, registry, newAssets); };
    procs.mDelete = [](CCDMetadataImporter* importer) { delete importer; };
    CDatabase::setCDMetadataImporterProcs(procs);
    return true;
}();

} // namespace
