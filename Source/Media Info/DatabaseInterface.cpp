/*
 * Gives the database one place to ask the user something, and ties user field numbers to item IDs.
 * Each wrapper takes its procedure from the record that sGet returns, tests it for null and passes
 * the arguments on unchanged. A procedure left null gives the cancel value, false or no action,
 * and the wrapper then leaves output parameters untouched. The procedures are looked up at each
 * call, so one set later takes effect at the next question. The user field functions depend on a
 * single rule for building item IDs, and the title is derived from the number.
 */
#include "DatabaseInterface.h"

#include "CString.h"

namespace {

// The 10th to 30th fields are numbered by the letters A to U.
constexpr char sFieldDigits[] = "123456789ABCDEFGHIJKLMNOPQRSTU";
// Must match the length of sFieldDigits: nine digits and 21 letters make 30. A larger count would
// take the string's terminating zero, or bytes past it, as a digit.
constexpr UInt32 kFieldCount = 30;

} // namespace

SDatabaseInterface& SDatabaseInterface::sGet()
{
    // Created at the first call with each procedure null, so wrappers can be called before
    // anything has filled the record.
    static SDatabaseInterface sInterface;
    return sInterface;
}

UInt32 SDatabaseInterface::askImportDatabaseAction()
{
    auto proc = sGet().mAskImportDatabaseAction;
    return (proc != nullptr) ? proc() : kImportCancel;
}

bool SDatabaseInterface::askNewMediaAssetSetName(CString* name, CMediaAssetSet** parent)
{
    auto proc = sGet().mAskNewMediaAssetSetName;
    return (proc != nullptr) && proc(name, parent);
}

bool SDatabaseInterface::editSmartSet(CMediaAssetSet* set)
{
    auto proc = sGet().mEditSmartSet;
    return (proc != nullptr) && proc(set);
}

bool SDatabaseInterface::runExportDatabasePanel(CFileX* file)
{
    auto proc = sGet().mRunExportDatabasePanel;
    return (proc != nullptr) && proc(file);
}

bool SDatabaseInterface::runImportDatabasePanel(CFileX* file)
{
    auto proc = sGet().mRunImportDatabasePanel;
    return (proc != nullptr) && proc(file);
}

void SDatabaseInterface::startMetadataImporter()
{
    if (sGet().mStartMetadataImporter != nullptr)
        sGet().mStartMetadataImporter();
}

void SDatabaseInterface::beginITunesLibraryImport()
{
    if (sGet().mBeginITunesLibraryImport != nullptr)
        sGet().mBeginITunesLibraryImport();
}

bool SDatabaseInterface::confirmRemoveMediaAssets(const CMediaAssetArray& mediaAssets, bool* suppress)
{
    auto proc = sGet().mConfirmRemoveMediaAssets;
    return (proc != nullptr) && proc(mediaAssets, suppress);
}

bool SDatabaseInterface::askMoveFilesToTrash(const CMediaAssetArray& mediaAssets, bool* move)
{
    auto proc = sGet().mAskMoveFilesToTrash;
    return (proc != nullptr) && proc(mediaAssets, move);
}

bool SDatabaseInterface::askRemoveFilesNow(UInt32 count)
{
    auto proc = sGet().mAskRemoveFilesNow;
    return (proc != nullptr) && proc(count);
}

UInt32 SDatabaseInterface::askLibraryNameChoice(CString* name, bool allowMerge)
{
    auto proc = sGet().mAskLibraryNameChoice;
    return (proc != nullptr) ? proc(name, allowMerge) : kLibraryNameCancel;
}

bool SDatabaseInterface::chooseReconnectFolder(CMediaAssetLibrary* library, CFolderX* folder)
{
    auto proc = sGet().mChooseReconnectFolder;
    return (proc != nullptr) && proc(library, folder);
}

bool SDatabaseInterface::chooseCDMetadataAssetFolder(const CString& libraryName, CFolderX* folder)
{
    auto proc = sGet().mChooseCDMetadataAssetFolder;
    return (proc != nullptr) && proc(libraryName, folder);
}

bool SDatabaseInterface::identifyCDMetadataFields(CCDMetadataImporter* importer)
{
    auto proc = sGet().mIdentifyCDMetadataFields;
    return (proc != nullptr) && proc(importer);
}

bool SDatabaseInterface::doCDMetadataImport(CCDMetadataImporter* importer)
{
    auto proc = sGet().mDoCDMetadataImport;
    return (proc != nullptr) && proc(importer);
}

CString getDatabaseFamilyName()
{
    return CString("Database");
}

CString getDefaultDatabaseUserFieldTitle(UInt32 itemID)
{
    static const char* const sNamed[] = {"Category", "Description", "Comment"};
    UInt32 number = getDatabaseUserFieldNumber(itemID);
    if (number == 0)
        return CString();
    // Numbers 1 to 3 index the named titles from 0, so 3 gives "Comment" and 4 gives "User 4".
    return (number <= 3) ? CString(sNamed[number - 1]) : CString::make("User %u", number);
}

UInt32 getDatabaseUserFieldNumber(UInt32 itemID)
{
    // Builds the item ID of each number and compares, so the ID format is written down in one
    // function. Starting at 1 matters: number 0 gives item 0, which would otherwise count as a
    // match.
    for (UInt32 number = 1; number <= kFieldCount; number++)
        if (getDatabaseUserFieldItemID(number) == itemID)
            return number;
    return 0;
}

UInt32 getDatabaseUserFieldItemID(UInt32 number)
{
    // The range test must come first, since number - 1 would wrap around for 0. Number 10 reads
    // index 9, "A", and gives 'DBuA'; number 30 gives 'DBuU'.
    return ((number == 0) || (number > kFieldCount)) ? 0 :
            (('D' << 24) | ('B' << 16) | ('u' << 8) | (UInt32) sFieldDigits[number - 1]);
}
