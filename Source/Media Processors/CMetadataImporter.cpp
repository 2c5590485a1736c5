/*
 * Imports table rows into media assets in short cooperative steps. The setters store their values
 * in the internals; doWork then makes the column maps once, opens the table and passes row after
 * row to importRow, which finds a library, finds an asset in it and stores the row's cells. The
 * find and store methods also append to the shared reportRow as they go, so the order in which
 * they are called is the order of the report's cells. A file-name look-up can run out of time: the
 * row is then held in waitingRow and tried again from the beginning in the next step. The template
 * writer uses the same settings, so that its output has the columns an import with them looks for.
 */
#include "CMetadataImporter.h"

#include "CArrayX.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "CRunLoop.h"
#include "CString.h"
#include "CTableRowReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The constructor of the static object below registers the messages during static initialization,
// so no caller has to do it before a run can fail.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CMetadataImporter::registerErrorMessages(); }
} sErrorMessagesRegistration;

// This ID and the three 'DB' IDs below serve twice: as the role given to a table column, and as
// the column read from an asset to compare with the cell.
constexpr UInt32 kCDTrackTextColumn = 'DBdt';
// Progress goes out at most this often (seconds, the main loop's clock).
constexpr Float64 kProgressInterval = 0.1;
// A run step imports rows for about this long, so that a table of many short rows does not pay a pass of the
// main loop a row; it ends sooner with a row whose progress goes out.
constexpr std::chrono::milliseconds kStepDuration(4);
// A library's file-name index is made over as many steps as it takes, looking at the clock after this many assets:
// made in one go, 100,000 assets would hold the main loop for a frame and more.
constexpr UInt32 kIndexSliceCount = 1024;
constexpr UInt32 kCDNameColumn = 'DBdi';
constexpr UInt32 kCDTrackColumn = 'DBtr';
constexpr UInt32 kCDIndexColumn = 'DBin';
// Must keep the order of the enum below, because sRoleOf returns a position in this array as the
// role: 'DBtr' stands at position 4, which is kRoleCDTrack.
constexpr UInt32 kRoleIDs[] = {CMetadataImporter::kLibraryColumn, CMetadataImporter::kFilenameColumn,
        kCDTrackTextColumn, kCDNameColumn, kCDTrackColumn, kCDIndexColumn};
// A new role goes before kRoleCount and also needs its own -1 in roleColumns: an element left out
// of that initializer would be 0, which means the table's first column.
enum : size_t { kRoleLibrary, kRoleFilename, kRoleCDTrackText, kRoleCDName, kRoleCDTrack, kRoleCDIndex, kRoleCount };

const CString kLibraryTitle("Library:");
const CString kFilenameTitle("Filename:");
const CString kCDTrackTextTitle("CD Name_Track_Index:");
const CString kCDNameTitle("CD Name:");
const CString kCDTrackTitle("Track:");
const CString kCDIndexTitle("Index:");

using SRow = TArray<CString>;

// Returns -1 for an ignored column as well as for a metadata item; isMetadataColumn tells the two
// apart.
SInt32 sRoleOf(UInt32 itemID)
{
    for (size_t role = 0; role < kRoleCount; role++)
        if (kRoleIDs[role] == itemID)
            return (SInt32) role;
    return -1;
}

// No value means that the role has no column (-1) or that the row is too short: with three cells,
// column 3 gives none. A cell that is there but empty does give a value, and callers treat the two
// differently.
TOptional<CString> sField(const SRow& row, SInt32 column)
{
    return ((column >= 0) && ((UInt32) column < row.getCount())) ? TOptional<CString>(row[(UInt32) column]) :
            TOptional<CString>();
}

// A quote inside a comma-separated cell is doubled: left single, it would switch quoting on for the cells after it.
SError sWriteRow(CFileX& file, UInt32 fileType, const std::vector<CString>& cells)
{
    CString separator = (fileType == CTableRowReader::kFileTypeComma) ? CString::mComma :
            (fileType == CTableRowReader::kFileTypeTab) ? CString::mTab : CString::mEmpty;
    CString line;
    for (size_t i = 0; i < cells.size(); i++) {
        if (i > 0)
            line += separator;
        // Comma-separated cells are quoted whether they need it or not, so a comma inside one does
        // not end it: the cell 7" mix, long is written as "7"" mix, long". Tab-separated cells are
        // written as they are.
        line += (fileType == CTableRowReader::kFileTypeComma) ?
                CString("\"") + cells[i].replacingSubStrings(CString("\""), CString("\"\"")) + CString("\"") : cells[i];
    }
    line += CString::mNewline;

    return file.writeString(line, CString::kEncodingUTF8);
}

} // namespace

// Holds the settings together with everything a run carries from one step to the next. The
// listener, the matched assets and the registry are borrowed pointers and are not deleted with it.
struct CMetadataImporterInternals {
    CMetadataImporterInternals(CMetadataRegistry* registry, CEventHandler* listener, CMediaAssetArray* matchedAssets) :
        listener(listener), matchedAssets(matchedAssets), registry(registry)
    {
        // Both arrays are attached once and the same event is sent for each row, so the arrays
        // must be cleared and refilled, not replaced. A listener that wants to keep a row has to
        // copy it.
        progressEvent.setObjectParameter(CMetadataImporter::kReportHeaderParameter, &reportHeader);
        progressEvent.setObjectParameter(CMetadataImporter::kReportRowParameter, &reportRow);
        progressEvent.setMinimumInterval(kProgressInterval);
    }

    bool isMetadataColumn(UInt32 itemID) const
    {
        // The registry is not asked, so an ID it has no item for counts as metadata too;
        // getColumnTitle has a fallback for that case.
        return (itemID != CMetadataImporter::kIgnoredColumn) && (sRoleOf(itemID) < 0);
    }
    CString getColumnTitle(UInt32 itemID) const;
    void makeReportHeader();
    bool openSourceFile();
    void send(OSType kind);
    void sendProgress(bool isLast);
    CMediaAssetLibrary* findLibraryByNamePath(const CString& path, bool firstIsSelf) const;
    CMediaAssetLibrary* findLibrary(const SRow& row, CString& libraryText);
    CMediaAsset* findMediaAsset(const SRow& row, CMediaAssetLibrary* library, const CString& libraryText);
    // The library's first asset of these file names, through an index made from the library's first look-up on
    // (a table of 100,000 rows must not walk 100,000 assets a row); made again when its count of assets changed.
    // Null, with isIndexPending set, while the index is not whole at the step's end.
    CMediaAsset* findNamedMediaAsset(const CMediaAssetLibrary& library, const CString& name);
    // Whether the library's index is whole, adding its next assets until it is or the step's time is up.
    bool extendNameIndex(const CMediaAssetLibrary& library);
    void storeValues(const SRow& row, CMediaAsset* mediaAsset);
    // False, with nothing done, when the row must wait for an index still being made.
    bool importRow(const SRow& row);
    std::vector<CString> getTemplateRow(const CMediaAsset& mediaAsset) const;

    // Declared before progressEvent, as is reportRow, so that the event, which refers to both, is
    // destroyed before them.
    CArrayX reportHeader;
    CArrayX reportRow;
    CEvent progressEvent{CMetadataImporter::kRowImportedKind};
    CEventHandler* listener;
    CFileX sourceFile = gUntitledFile;
    // Over sourceFile while the run has it open.
    std::unique_ptr<CTableRowReader> reader;
    CMediaAssetArray* matchedAssets;
    CMetadataRegistry* registry;
    // Used both to look up paths from the table and to write them into a template, so a template
    // reads back while the separator stays the same.
    CString treePathSeparator = CString("/");
    // Minus infinity makes the first row's progress due whatever the clock reads, so the first row
    // imported ends its step.
    Float64 lastProgressTime = -INFINITY;
    // Set by pause and stop, so that a listener's pause ends the step at once.
    bool isSuspended = false;
    // A file-name index of one library, possibly half made. mIndexedCount is where the next slice
    // goes on, and nothing may be looked up before mIsWhole is set, or an asset not reached yet
    // would pass for a missing one.
    struct SNameIndex {
        // The library's count when the index was begun; a different count now means that the index
        // is out of date.
        UInt32 mAssetCount = 0;
        // The library's first assets in its order, up to its count when the index is whole.
        UInt32 mIndexedCount = 0;
        bool mIsWhole = false;
        // The pointers are not owned and hold good only while the assets exist, which is why
        // handleEvent empties the indexes when assets are removed.
        std::unordered_map<std::string, CMediaAsset*> mAssets;
    };
    // Set by doWork before the first row of a step; extendNameIndex measures against the same
    // moment, so index making and row import share one time allowance.
    std::chrono::steady_clock::time_point stepEnd;
    // Separates the two meanings of a null from findNamedMediaAsset: no such asset, or not known
    // yet.
    bool isIndexPending = false;
    // The row read last, when it waits for an index.
    TOptional<SRow> waitingRow;
    // Forgotten whenever assets leave the database or a session.
    std::map<const CMediaAssetLibrary*, SNameIndex> nameIndexes;
    UInt32 identification = CMetadataImporter::kIdentificationFilename;
    UInt32 libraryMode = CMetadataImporter::kLibraryModeIgnored;
    UInt32 fileType = CTableRowReader::kFileTypeDetect;
    // Indexed by table column; each element is a role ID, a metadata item ID or kIgnoredColumn.
    std::vector<UInt32> columnItems = {CMetadataImporter::kIgnoredColumn};
    CMediaAssetLibrary::Libraries libraries;
    // The reverse of columnItems for roles: the table column that holds each role, or -1 for none.
    SInt32 roleColumns[kRoleCount] = {-1, -1, -1, -1, -1, -1};
    // Holds table column numbers, not item IDs, in table order. The header and storeValues both
    // walk it, which keeps titles and cells in step.
    std::vector<UInt32> metadataColumns;
    UInt32 matchedCount = 0;
};

// An ID without a registry item is shown as its own text, so the column still has a title.
CString CMetadataImporterInternals::getColumnTitle(UInt32 itemID) const
{
    const CMetadataItem* item = registry->getItem(itemID);
    return ((item != nullptr) ? item->getName(1) : CString(itemID, CString::EOSTypeForm::kUnquoted)) + CString(":");
}

// doWork calls this while the header is empty, so columns and identification must be set before
// the first step. It appends to what is there, and a second call would double the header and the
// metadata columns. With the columns filename, ignored and one metadata item,
// roleColumns[kRoleFilename] becomes 0, metadataColumns becomes {2} and the header gets three
// titles: library, filename and the item's.
void CMetadataImporterInternals::makeReportHeader()
{
    for (UInt32 column = 0; column < columnItems.size(); column++) {
        SInt32 role = sRoleOf(columnItems[column]);
        if (role >= 0)
            roleColumns[role] = (SInt32) column;
        else if (isMetadataColumn(columnItems[column]))
            metadataColumns.push_back(column);
    }
    // Added even when no column has the library role, because findLibrary reports a library cell
    // for every row.
    reportHeader += kLibraryTitle;
    if (identification == CMetadataImporter::kIdentificationFilename)
        reportHeader += kFilenameTitle;
    else if (identification == CMetadataImporter::kIdentificationCDTrackText)
        reportHeader += kCDTrackTextTitle;
    else {
        reportHeader += kCDNameTitle;
        reportHeader += kCDTrackTitle;
        reportHeader += kCDIndexTitle;
    }
    for (UInt32 column : metadataColumns)
        reportHeader += getColumnTitle(columnItems[column]);
}

// Called at each step, but file and reader stay as they are between steps and over a pause, so
// reading goes on where it stopped.
bool CMetadataImporterInternals::openSourceFile()
{
    if (!sourceFile.isOpen() && (sourceFile.open(CFileX::kOpenModeRead) != kNoError))
        return false;
    if (reader == nullptr)
        reader = std::make_unique<CTableRowReader>(sourceFile, kMetadataImporterNotUTF8Error);
    return true;
}

void CMetadataImporterInternals::send(OSType kind)
{
    if (listener == nullptr)
        return;
    CEvent event(kind);
    event.send(listener);
}

void CMetadataImporterInternals::sendProgress(bool isLast)
{
    progressEvent.setParameter(CMetadataImporter::kMatchedCountParameter, 'magn', sizeof(UInt32), &matchedCount);
    if (listener != nullptr)
        progressEvent.send(listener, isLast);
}

// The chosen libraries are tried in their order and the first one with a match wins, so a path
// found below two of them goes to the earlier.
CMediaAssetLibrary* CMetadataImporterInternals::findLibraryByNamePath(const CString& path, bool firstIsSelf) const
{
    for (CMediaAssetLibrary* library : libraries) {
        CMediaAssetLibrary* found = library->findDescendantByNamePath(path, firstIsSelf, treePathSeparator);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// Appends exactly one report cell on either path. Null means that the named library was not found,
// or that the mode leaves the choice to findMediaAsset.
CMediaAssetLibrary* CMetadataImporterInternals::findLibrary(const SRow& row, CString& libraryText)
{
    TOptional<CString> field = sField(row, roleColumns[kRoleLibrary]);
    // No library column, or a row that ends before it: the default library is taken. Element 0 can
    // be relied on because start takes the fatal path when the list is empty.
    if (!field.hasValue()) {
        reportRow += libraries[0]->getDisplayName(false, false);
        return libraries[0];
    }
    libraryText = *field;
    reportRow += libraryText;
    switch (libraryMode) {
        case CMetadataImporter::kLibraryModeIgnored: return libraries[0];
        case CMetadataImporter::kLibraryModeTreePathBelow:
            // An empty cell stands for the first library itself, as getTemplateRow writes it, so
            // it must not be searched for as a path.
            return libraryText.isEmpty() ? libraries[0] : findLibraryByNamePath(libraryText, false);
        case CMetadataImporter::kLibraryModeTreePath: return findLibraryByNamePath(libraryText, true);
        // In folder-path mode several chosen libraries can have the same folder, so no single one
        // is returned; findMediaAsset tries each.
        default: return nullptr;
    }
}

// The identification's cells are reported in every library mode, so that report rows line up with the header.
CMediaAsset* CMetadataImporterInternals::findMediaAsset(const SRow& row, CMediaAssetLibrary* library,
        const CString& libraryText)
{
    if (identification == CMetadataImporter::kIdentificationFilename) {
        CString name = sField(row, roleColumns[kRoleFilename]).getValue(CString::mEmpty);
        reportRow += name;
        // A library whose index is still pending gives null here and a later one may give an
        // asset. That asset is not used: importRow sees isIndexPending and drops the result, so
        // the row waits and the earlier library keeps its precedence.
        if (libraryMode >= CMetadataImporter::kLibraryModeFolderPath) {
            for (CMediaAssetLibrary* chosen : libraries)
                if (chosen->getFolderPath() == libraryText)
                    if (CMediaAsset* mediaAsset = findNamedMediaAsset(*chosen, name))
                        return mediaAsset;
            return nullptr;
        }
        return (library != nullptr) ? findNamedMediaAsset(*library, name) : nullptr;
    }
    // The CD identifications work within one library, so in folder-path mode their rows are
    // reported but match nothing.
    bool canMatch = (library != nullptr) && (libraryMode < CMetadataImporter::kLibraryModeFolderPath);
    if (identification == CMetadataImporter::kIdentificationCDTrackText) {
        CString text = sField(row, roleColumns[kRoleCDTrackText]).getValue(CString::mEmpty);
        reportRow += text;
        // There is no index for this text: each row walks the library's assets up to the first
        // match.
        if (canMatch)
            for (CMediaAsset* mediaAsset : library->getMediaAssets())
                if (mediaAsset->getString(kCDTrackTextColumn) == text)
                    return mediaAsset;
        return nullptr;
    }

    TOptional<CString> name = sField(row, roleColumns[kRoleCDName]);
    TOptional<CString> track = sField(row, roleColumns[kRoleCDTrack]);
    TOptional<CString> index = sField(row, roleColumns[kRoleCDIndex]);
    bool hasFields = name.hasValue() && track.hasValue() && index.hasValue();
    // Three cells are appended in any case. If one of the fields is absent, all three are reported
    // blank, which keeps the metadata cells after them under their titles.
    for (const TOptional<CString>* field : {&name, &track, &index})
        reportRow += hasFields ? **field : CString::mEmpty;
    if (!hasFields || !canMatch)
        return nullptr;
    // Whole numbers: a track of 259 must not meet track 3.
    TOptional<UInt16> trackNumber = CTableRowReader::getUInt16(*track);
    TOptional<UInt16> indexNumber = CTableRowReader::getUInt16(*index);
    // Text that is not a number ends the search instead of being compared as some default number.
    if (!trackNumber.hasValue() || !indexNumber.hasValue())
        return nullptr;
    for (CMediaAsset* mediaAsset : library->getMediaAssets())
        if ((mediaAsset->getString(kCDNameColumn) == *name) &&
                (mediaAsset->getUInt16(kCDTrackColumn) == *trackNumber) &&
                (mediaAsset->getUInt16(kCDIndexColumn) == *indexNumber))
            return mediaAsset;
    return nullptr;
}

CMediaAsset* CMetadataImporterInternals::findNamedMediaAsset(const CMediaAssetLibrary& library, const CString& name)
{
    if (!extendNameIndex(library)) {
        isIndexPending = true;
        return nullptr;
    }
    // The entry exists by now, because extendNameIndex has just created or completed it.
    const SNameIndex& index = nameIndexes[&library];
    // The key must be formed just as extendNameIndex forms it, as the two are compared byte for
    // byte.
    auto found = index.mAssets.find(name.getCString().getBytes());
    return (found != index.mAssets.end()) ? found->second : nullptr;
}

// The assets are looked up again at each slice rather than kept between steps: they may be gone by then.
bool CMetadataImporterInternals::extendNameIndex(const CMediaAssetLibrary& library)
{
    SNameIndex& index = nameIndexes[&library];
    UInt32 count = library.getMediaAssetCount();
    // Catches assets added or removed by their number. One removed and another added leaves the
    // count equal, and for that case the index depends on the clearing in handleEvent. A half-made
    // index is thrown away here as well.
    if (index.mAssetCount != count) {
        index = SNameIndex();
        index.mAssetCount = count;
        index.mAssets.reserve(count);
    }
    if (index.mIsWhole)
        return true;
    CMediaAssetArray mediaAssets = library.getMediaAssets();
    // Goes on from the last slice. The clock is read only after a full slice, so each call gets at
    // least one slice further, even when the step's time is already up. With 3,000 assets it is
    // read after 1,024 and 2,048; the end of the library needs no check.
    while (index.mIndexedCount < count) {
        CMediaAsset* mediaAsset = mediaAssets[index.mIndexedCount++];
        // emplace leaves an existing key alone, so of several assets with the same names the first
        // in library order is kept.
        index.mAssets.emplace(mediaAsset->getFilenamesAsString().getCString().getBytes(), mediaAsset);
        if (((index.mIndexedCount % kIndexSliceCount) == 0) && (index.mIndexedCount < count) &&
                (std::chrono::steady_clock::now() >= stepEnd))
            return false;
    }
    index.mIsWhole = true;
    return true;
}

// Also called with a null asset, so that an unmatched row still reports a blank for each metadata
// column.
void CMetadataImporterInternals::storeValues(const SRow& row, CMediaAsset* mediaAsset)
{
    for (UInt32 column : metadataColumns) {
        TOptional<CString> field = sField(row, (SInt32) column);
        // A cell the row does not have leaves the asset's value untouched, whereas an empty cell
        // that is present is passed to the registry.
        if ((mediaAsset == nullptr) || !field.hasValue()) {
            reportRow += CString::mEmpty;
            continue;
        }
        registry->setValueFromString(columnItems[column], *field, *mediaAsset);
        reportRow += *field;
    }
}

bool CMetadataImporterInternals::importRow(const SRow& row)
{
    // Reset for each row, because a flag left from the previous attempt would hold the row back
    // for good.
    isIndexPending = false;
    CString libraryText;
    CMediaAssetLibrary* library = findLibrary(row, libraryText);
    CMediaAsset* mediaAsset = findMediaAsset(row, library, libraryText);
    // Must come before anything is counted or stored: the row is run again in full later and would
    // otherwise count twice. The report cells appended so far do no harm, since doWork clears them
    // before the next attempt.
    if (isIndexPending)
        return false;
    if (mediaAsset != nullptr) {
        if (matchedAssets != nullptr)
            matchedAssets->add(mediaAsset);
        // Counts rows, not assets: two rows that name the same asset add 2.
        matchedCount++;
    }
    storeValues(row, mediaAsset);
    return true;
}

// The cells must match the header of generateTemplateFile in number and order.
std::vector<CString> CMetadataImporterInternals::getTemplateRow(const CMediaAsset& mediaAsset) const
{
    // The asset's own library, which can be a descendant of the chosen one when child libraries
    // are listed.
    const CMediaAssetLibrary* library = mediaAsset.getMediaAssetLibrary();
    std::vector<CString> cells;
    switch (libraryMode) {
        case CMetadataImporter::kLibraryModeIgnored: cells.push_back(library->getName()); break;
        case CMetadataImporter::kLibraryModeTreePathBelow:
            // The first library is written as an empty cell, which findLibrary turns back into
            // that library.
            cells.push_back((library == libraries[0]) ? CString::mEmpty :
                    library->getTreePath(libraries[0], false, treePathSeparator));
            break;
        case CMetadataImporter::kLibraryModeTreePath:
            cells.push_back(library->getTreePath(nullptr, false, treePathSeparator));
            break;
        default: cells.push_back(library->getFolderPath()); break;
    }
    if (identification == CMetadataImporter::kIdentificationFilename)
        cells.push_back(mediaAsset.getFilenamesAsString());
    else if (identification == CMetadataImporter::kIdentificationCDTrackText)
        cells.push_back(mediaAsset.getString(kCDTrackTextColumn));
    else {
        cells.push_back(mediaAsset.getString(kCDNameColumn));
        cells.push_back(CString(mediaAsset.getUInt16(kCDTrackColumn)));
        cells.push_back(CString(mediaAsset.getUInt16(kCDIndexColumn)));
    }
    // Four blanks stand under the three metadata titles and the closing hint of the header; by
    // file name, that makes six cells in both.
    cells.insert(cells.end(), 4, CString::mEmpty);
    return cells;
}

CMetadataImporter::CMetadataImporter(CMetadataRegistry* registry, CEventHandler* listener,
        CMediaAssetArray* matchedAssets) :
    CThreadX(CString("Metadata Importer"), kFlagCooperative, nullptr),
    mInternals(new CMetadataImporterInternals(registry, listener, matchedAssets))
{
    CEvent::registerHandler(kAssetsRemovedEvent, this);
}

CMetadataImporter::~CMetadataImporter()
{
    // Unregistering comes first so that no removal event reaches the internals while they go away.
    // pause also has to precede the delete, as it writes to them.
    CEvent::unregisterHandlerFromAllEvents(this);
    pause();
    delete mInternals;
}

SError CMetadataImporter::handleEvent(const CEvent& event)
{
    if (event.getClassAndKind() != kAssetsRemovedEvent)
        return CThreadX::handleEvent(event);
    // Drops the indexes of all libraries, half-made ones included; they are made again at the next
    // look-up. A waiting row can stay, since it holds text and no asset pointers.
    mInternals->nameIndexes.clear();
    return kNoError;
}

CMetadataRegistry* CMetadataImporter::getMetadataRegistry() const
{
    return mInternals->registry;
}

// Returns one of the four library modes, not a yes or no.
UInt32 CMetadataImporter::getIncludeChildLibraries() const
{
    return mInternals->libraryMode;
}

void CMetadataImporter::setIncludeChildLibraries(UInt32 libraryMode)
{
    mInternals->libraryMode = libraryMode;
}

void CMetadataImporter::setMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    mInternals->libraries = libraries;
}

const TPtrArray<CMediaAssetLibrary*>& CMetadataImporter::getMediaAssetLibraries() const
{
    return mInternals->libraries;
}

void CMetadataImporter::setLibraryTreePathSeparator(const CString& separator)
{
    mInternals->treePathSeparator = separator;
}

const CString& CMetadataImporter::getLibraryTreePathSeparator() const
{
    return mInternals->treePathSeparator;
}

UInt32 CMetadataImporter::getMediaAssetIdentification() const
{
    return mInternals->identification;
}

void CMetadataImporter::setMediaAssetIdentification(UInt32 identification)
{
    mInternals->identification = identification;
}

void CMetadataImporter::setSourceFile(const CFileX& file, UInt32 fileType)
{
    // An open file refuses a new location.
    mInternals->reader.reset();
    // A row held back from the former table must not be imported ahead of the new table's first
    // row.
    mInternals->waitingRow.removeValue();
    mInternals->sourceFile.close();
    mInternals->sourceFile = file;
    mInternals->fileType = fileType;
}

SError CMetadataImporter::readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows)
{
    CFileX& file = mInternals->sourceFile;
    if (!file.doesExist())
        return kMetadataImporterFileDoesNotExistError;
    rows.removeAll();
    SError error = file.open(CFileX::kOpenModeRead);
    if (error != kNoError)
        return error;

    // The reader is a local one, but the file is the one the run reads from and is closed at the
    // end, so a preview belongs before the start of a run.
    CTableRowReader reader(file, kMetadataImporterNotUTF8Error);
    // Rows read before an error stay in the result: asking for five rows of a three-row table
    // gives three rows and an error.
    for (UInt32 i = 0; (i < count) && (error == kNoError); i++) {
        TArray<CString> row = reader.readRow(mInternals->fileType, error);
        if (error == kNoError)
            rows.add(row);
    }
    file.close();

    return error;
}

void CMetadataImporter::setColumnMetadataID(UInt32 column, UInt32 itemID)
{
    std::vector<UInt32>& columnItems = mInternals->columnItems;
    // Setting column 3 while there is just column 0 makes four, with columns 1 and 2 ignored. The
    // cast comes before the addition so that the sum is not computed in 32 bits.
    if (column >= columnItems.size())
        columnItems.resize((size_t) column + 1, kIgnoredColumn);
    columnItems[column] = itemID;
}

TNumericArray<unsigned int> CMetadataImporter::getColumnMetadataIDs() const
{
    TNumericArray<unsigned int> itemIDs;
    for (UInt32 itemID : mInternals->columnItems)
        itemIDs.add(itemID);
    return itemIDs;
}

// start does not ask this, so the caller has to before starting.
bool CMetadataImporter::canImport() const
{
    const CMetadataImporterInternals& internals = *mInternals;
    bool hasRole[kRoleCount] = {};
    bool hasMetadataColumn = false;
    for (UInt32 itemID : internals.columnItems) {
        SInt32 role = sRoleOf(itemID);
        if (role < 0) {
            hasMetadataColumn = hasMetadataColumn || internals.isMetadataColumn(itemID);
            continue;
        }
        // roleColumns has one place for each role, so of two columns with the same role one would
        // be silently passed over.
        if (hasRole[role])
            return false;
        hasRole[role] = true;
    }
    if ((internals.libraryMode != kLibraryModeIgnored) && !hasRole[kRoleLibrary])
        return false;
    // Columns belonging to another identification do not count against the import; their roles are
    // just not used.
    bool isIdentified = (internals.identification == kIdentificationFilename) ? hasRole[kRoleFilename] :
            (internals.identification == kIdentificationCDTrackText) ? hasRole[kRoleCDTrackText] :
            (hasRole[kRoleCDName] && hasRole[kRoleCDTrack] && hasRole[kRoleCDIndex]);

    return isIdentified && hasMetadataColumn;
}

SError CMetadataImporter::generateTemplateFile(CFileX& file, UInt32 fileType)
{
    const CMetadataImporterInternals& internals = *mInternals;
    SError error = file.doesExist() ? file.remove() : kNoError;
    if (error == kNoError)
        error = file.open(CFileX::kOpenModeTemporaryWrite);
    if (error != kNoError)
        return error;

    static const char* const kLibraryTitles[] = {"Library Name (Optional For Import)", "Library Name or Tree Path",
            "Library Tree Path", "Library Folder Path"};
    // Titles stand in the order of the library modes, and a mode above 3 gets the folder path
    // title, as getTemplateRow's default case writes the folder path.
    std::vector<CString> header = {CString(kLibraryTitles[std::min<UInt32>(internals.libraryMode, 3)])};
    if (internals.identification == kIdentificationFilename)
        header.push_back(CString("Filename"));
    else if (internals.identification == kIdentificationCDTrackText)
        header.push_back(CString("CD_Track_Index"));
    else
        header.insert(header.end(), {CString("CD Name"), CString("Track"), CString("Index")});
    header.insert(header.end(), 3, CString("Metadata Name"));
    header.push_back(CString("Add more columns as desired"));
    error = sWriteRow(file, fileType, header);

    for (CMediaAssetLibrary* library : internals.libraries) {
        // With the library column ignored, rows are matched in a library's own assets, so assets
        // of child libraries are listed in the other modes only.
        CMediaAssetArray mediaAssets = (internals.libraryMode == kLibraryModeIgnored) ? library->getMediaAssets() :
                library->getAllMediaAssets();
        // The error is kept across libraries: after a failed write the remaining ones write
        // nothing.
        for (UInt32 i = 0; (i < mediaAssets.getCount()) && (error == kNoError); i++)
            error = sWriteRow(file, fileType, internals.getTemplateRow(*mediaAssets[i]));
    }
    // A failure to close counts as a failure to write, and the template is then removed.
    if (error == kNoError)
        error = file.close();
    // A template that could not be written whole is not left behind.
    if (error != kNoError) {
        file.close();
        file.remove();
    }

    return error;
}

SError CMetadataImporter::start()
{
    if (mInternals->libraries.isEmpty())
        CLogServices::logFatalError(makeError('Core', 'nil!'), __FILE__, "start", __LINE__);

    return startOrRunNow();
}

void CMetadataImporter::pause()
{
    // Parking by itself would not end the row loop of a step that is under way; doWork checks this
    // flag after each row.
    mInternals->isSuspended = true;
    park();
}

void CMetadataImporter::stop(CCondition*)
{
    pause();
}

UInt64 CMetadataImporter::doWork()
{
    CMetadataImporterInternals& internals = *mInternals;
    if (internals.reportHeader.getCount() == 0)
        internals.makeReportHeader();
    if (!internals.openSourceFile()) {
        // Pausing comes before the event so that a listener starting the job again from it is not
        // undone by a pause that follows. The other end of a run, below, keeps the same order.
        pause();
        internals.send(kImportEndedKind);
        return 0;
    }

    internals.stepEnd = std::chrono::steady_clock::now() + kStepDuration;
    // A step that runs has been resumed, so a flag left by an earlier pause must not end it after
    // one row.
    internals.isSuspended = false;
    for (;;) {
        internals.reportRow.removeAll();
        SError error = kNoError;
        SRow row;
        // The held row goes first, as the reader has already moved past it.
        if (internals.waitingRow.hasValue()) {
            row = *internals.waitingRow;
            internals.waitingRow.removeValue();
        } else
            row = internals.reader->readRow(internals.fileType, error);
        // The end of the table arrives as an error too, so this is where every run that could open
        // its file ends.
        if (error != kNoError) {
            // A table that is not UTF-8 text ends at once; any other end delivers the last progress first.
            if (error != kMetadataImporterNotUTF8Error)
                internals.sendProgress(true);
            pause();
            internals.send(kImportEndedKind);
            return 0;
        }

        if (!internals.importRow(row)) {
            // An index is left pending only when the step's time is up, so there is no point in
            // trying another row now.
            internals.waitingRow.setValue(row);
            break;
        }
        Float64 now = Host::CRunLoop::getCurrentTime();
        // Applies the event's own interval to guess whether this row's event goes out. It is
        // worked out before sending, so time spent in the listener does not affect it.
        bool isProgressDue = now > internals.lastProgressTime + kProgressInterval;
        internals.sendProgress(false);
        if (isProgressDue) {
            internals.lastProgressTime = now;
            break;
        }
        // Checked after the row, so that each step without a pending index gets at least one row
        // done. At half a millisecond a row, a step takes about eight rows unless progress falls
        // due.
        if (internals.isSuspended || (std::chrono::steady_clock::now() >= internals.stepEnd))
            break;
    }

    return 0;
}

void CMetadataImporter::registerErrorMessages()
{
    CErrorRegistry::registerMessage(kMetadataImporterFileDoesNotExistError,
            CString("The metadata table file does not exist."));
    CErrorRegistry::registerMessage(kMetadataImporterNotUTF8Error,
            CString("The metadata table must be UTF-8 text: save it again as UTF-8 tab- or comma-separated text."));
}
