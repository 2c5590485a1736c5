/*
 * Puts the database's questions to the user as alerts and file panels, and passes bigger jobs on
 * to the controllers that run them. Each alert is a constant record of key prefixes and button
 * indexes that one helper turns into an app-modal request; the entry points then translate the
 * clicked button into a bool or a code. Panels follow the same pattern: texts come from a key
 * prefix, and the caller's file or folder is assigned when a choice succeeds. The install step
 * fills two tables of procedures with these entry points, so it has to run before the database
 * code calls through them.
 */
#include "CDatabaseUI.h"

#include "AlertService.h"
#include "CD Ripper/CDRipperWindowController.h"
#include "CFileX.h"
#include "CFilesystemPath.h"
#include "CFolderX.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMediaInfoMetadataItems.h"
#include "DatabaseInterface.h"
#include "DatabaseUIController.h"
#include "FilePanels.h"
#include "FolderImportInterface.h"
#include "ITunesLibraryImporterUI.h"
#include "ImportFileIdentification.h"
#include "ImportUpdateFoldersFilesToDatabaseUI.h"
#include "LibraryNameForImportWindowController.h"
#include "LocalizedFormat.h"
#include "Metadata Import/CDMetadataImporterController.h"
#include "NSAlertAdditions.h"
#include "SmartSetSettingsWindowController.h"
#include "StringsTable.h"

namespace {

// Applies to items with a nonzero user field number; other columns take the shared default width.
constexpr UInt16 kUserFieldColumnWidth = 200;

// One question: its key prefix for one item or for several, the check box's key when it has one, and the
// buttons that Return and Escape click.
struct SConfirmation {
    // Prefix for exactly one item. The full keys are made by appending endings such as
    // "MessageText", so renaming a prefix means renaming its whole group in the strings table.
    const char* mOneItemPrefix;
    // Used for every count but one, zero included.
    const char* mSeveralItemsPrefix;
    // When true, the prefix must also have a "SuppressionButtonTitle" string.
    bool mHasSuppressionButton;
    // Counts from 0 in the order of the "ButtonTitles" text. Where a question removes something or
    // moves it to the Trash, this and the Escape index name the button that leaves the files or
    // items alone, so a stray Return destroys nothing.
    int mDefaultButtonIndex;
    int mEscapeButtonIndex;
};

// Remove, Cancel.
constexpr SConfirmation kRemoveLibraries{"removeMediaAssetLibrary", "removeMediaAssetLibraries", false, 1, 1};
constexpr SConfirmation kRemoveSets{"removeMediaAssetSet", "removeMediaAssetSets", false, 1, 1};
// The one question here with a check box; its state reaches the caller through
// confirmRemoveMediaAssets.
constexpr SConfirmation kRemoveAssets{"removeMediaAsset", "removeMediaAssets", true, 1, 1};
// Keep the files, move them to the Trash, Cancel.
constexpr SConfirmation kMoveFilesToTrash{"removeMediaAssetMoveFilesToTrash", "removeMediaAssetsMoveFilesToTrash",
                                          false, 2, 2};
// Keep the files, delete them now.
constexpr SConfirmation kRemoveFilesNow{"removeMediaAssetRemoveFilesNow", "removeMediaAssetRemoveFilesNow", false, 0,
                                        0};
// Merge, Replace, Cancel.
constexpr SConfirmation kImportDatabaseAction{"importDatabaseAction", "importDatabaseAction", false, 0, 2};

// Shared by the import filter, the export filter and the export suffix, so that an exported file
// can be picked again on import. Change it for all three or not at all.
constexpr const char* kDatabaseFileExtension = "qfdb";

// Builds the alert from the record and blocks until it is answered. With three items kRemoveAssets
// gives the prefix "removeMediaAssets", hence the keys "removeMediaAssetsMessageText",
// "removeMediaAssetsInfoText", "removeMediaAssetsButtonTitles" and
// "removeMediaAssetsSuppressionButtonTitle".
SAlertAnswer sAsk(const SConfirmation& confirmation, UInt32 itemCount,
                  const NSAlertAdditions::Replacements& replacements = {})
{
    CString prefix((itemCount == 1) ? confirmation.mOneItemPrefix : confirmation.mSeveralItemsPrefix);
    // Stays without a value for questions that have no check box.
    TOptional<CString> suppressionKey;
    if (confirmation.mHasSuppressionButton)
        suppressionKey = prefix + CString("SuppressionButtonTitle");
    SAlertRequest request;
    NSAlertAdditions::setupWithAlertStyleStringsTable(request, SAlertRequest::kStyleCritical,
            CString(CDatabaseUI::kStringsTable), std::string(), prefix + CString("MessageText"),
            prefix + CString("InfoText"), prefix + CString("ButtonTitles"), suppressionKey, replacements);
    // Assigned after the setup call, so the record's indexes stand whatever that call put there.
    request.mDefaultButtonIndex = confirmation.mDefaultButtonIndex;
    request.mEscapeButtonIndex = confirmation.mEscapeButtonIndex;
    return AlertService::getCurrent().runAppModal(request);
}

// The placeholder names the one item; several items take texts without it.
NSAlertAdditions::Replacements sNaming(UInt32 itemCount, const char* placeholder, const CString& name)
{
    // Must agree with the count test in sAsk: the one-item text holds the placeholder, and both
    // switch at exactly 1.
    if (itemCount != 1)
        return {};
    return {{CString(placeholder), name}};
}

CString sText(const CString& key)
{
    return StringsTable::getLocalizedString(CString(CDatabaseUI::kStringsTable), key);
}

CString sText(const char* key)
{
    return sText(CString(key));
}

// Panel requests hold std::string while the strings table gives CString; the result owns its bytes
// and does not depend on the argument's lifetime.
std::string sBytes(const CString& text)
{
    return text.getCString().getBytes();
}

// Title, message and prompt under the keys that begin with the prefix; a title given replaces the first.
SFilePanelRequest sRequest(const char* prefix, const TOptional<CString>& title = {})
{
    CString start(prefix);
    SFilePanelRequest request;
    // The title key is looked up only when no title was given. For "importDatabase" the three keys
    // are "importDatabaseTitle", "importDatabaseMessage" and "importDatabasePrompt".
    request.mTitle = sBytes(title.hasValue() ? *title : sText(start + CString("Title")));
    request.mMessage = sBytes(sText(start + CString("Message")));
    request.mPrompt = sBytes(sText(start + CString("Prompt")));
    return request;
}

// The first chosen path, or none on Cancel.
TOptional<std::string> sRunPanel(const SFilePanelRequest& request, bool isSave)
{
    std::vector<std::string> paths = FilePanels::runModal(request, isSave);
    // An empty list is how the panel reports Cancel.
    if (paths.empty())
        return {};
    return paths.front();
}

// Returns false on Cancel and leaves the file as it was, so callers may pass one that already
// holds a value.
bool sChooseFile(const SFilePanelRequest& request, bool isSave, CFileX& file)
{
    TOptional<std::string> path = sRunPanel(request, isSave);
    if (!path.hasValue())
        return false;
    file = CFileX(CURLCFImplementation(CString(path->c_str()), false, 0), 0);
    return true;
}

// Takes the request by non-const reference because it switches folder choice on in the caller's
// own copy. On Cancel the folder keeps its value.
bool sChooseFolder(SFilePanelRequest& request, CFolderX& folder)
{
    request.mCanChooseFolders = true;
    TOptional<std::string> path = sRunPanel(request, false);
    if (!path.hasValue())
        return false;
    folder = CFolderX(CURLCFImplementation(CString(path->c_str()), true, 0));
    return true;
}

// Also called with its result dropped, where only the access to the shared controller matters.
DatabaseUIController& sController()
{
    return DatabaseUIController::sharedDatabaseUIController();
}

} // namespace

void CDatabaseUI::getCDTrackAssetName(CString& outName, const CString& cdName, UInt8 track, UInt8 index)
{
    outName = sMakeCDNameTrackIndexKey(cdName, track, index);
}

void CDatabaseUI::getMetadataFamilyName(CString& outName)
{
    outName = getDatabaseFamilyName();
}

void CDatabaseUI::getDefaultUserFieldTitle(CString& outTitle, UInt32 itemID)
{
    outTitle = getDefaultDatabaseUserFieldTitle(itemID);
}

UInt16 CDatabaseUI::getDefaultColumnWidth(UInt32 itemID)
{
    // A user field number of 0 means the item is not a user field.
    return (getDatabaseUserFieldNumber(itemID) != 0) ? kUserFieldColumnWidth : sGetSharedDefaultColumnWidth();
}

bool CDatabaseUI::confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    UInt32 count = libraries.getCount();
    // The count test also guards the index: an empty list never reads element 0.
    CString name = (count == 1) ? libraries[0]->getDisplayName(false, false) : CString();
    // Button 0 is Remove; any other answer counts as a refusal.
    return sAsk(kRemoveLibraries, count, sNaming(count, "<MEDIASSETLIBRARYNAME>", name)).mButtonIndex == 0;
}

bool CDatabaseUI::confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    UInt32 count = sets.getCount();
    CString name = (count == 1) ? sets[0]->getName() : CString();
    return sAsk(kRemoveSets, count, sNaming(count, "<MEDIAASSETSETNAME>", name)).mButtonIndex == 0;
}

bool CDatabaseUI::confirmRemoveMediaAssets(const CMediaAssetArray& mediaAssets, bool* outSuppress)
{
    SAlertAnswer answer = sAsk(kRemoveAssets, mediaAssets.getCount());
    // Written even when the user cancels, so the caller should check the returned bool before
    // acting on it. Null is accepted.
    if (outSuppress != nullptr)
        *outSuppress = answer.mIsSuppressionOn;
    return answer.mButtonIndex == 0;
}

// Two answers in one: the return value says whether to go on, outMove what happens to the files.
// Button 0 gives true with no move, button 1 true with a move, button 2 false with no move.
bool CDatabaseUI::askMoveFilesToTrash(const CMediaAssetArray& mediaAssets, bool* outMove)
{
    int button = sAsk(kMoveFilesToTrash, mediaAssets.getCount()).mButtonIndex;
    if (outMove != nullptr)
        *outMove = (button == 1);
    return (button == 0) || (button == 1);
}

bool CDatabaseUI::askRemoveFilesNow(UInt32 count)
{
    // Both prefixes of this question are the same, so the text does not vary with the number of
    // files. Button 1 deletes; Return and Escape click button 0, which keeps them.
    return sAsk(kRemoveFilesNow, 1).mButtonIndex == 1;
}

void CDatabaseUI::setup()
{
    sController();
}

// Points the database's and the folder import's procedure tables at the functions of this class.
// The lambdas capture nothing, so they depend on no object's lifetime, and a second call merely
// stores the same procedures again.
void CDatabaseUI::installInterfaceProcedures()
{
    SDatabaseInterface& database = SDatabaseInterface::sGet();
    // The comma operator evaluates sController() first and drops its result, so the shared
    // controller has been reached before the question runs. Every procedure below does likewise.
    database.mAskImportDatabaseAction = [] { return (sController(), askImportDatabaseAction()); };
    // Name and parent are dereferenced here, so callers must pass real addresses; the same goes
    // for the file, folder and library pointers below. The suppress and move pointers may be null,
    // as they are tested later.
    database.mAskNewMediaAssetSetName = [](CString* name, CMediaAssetSet** parent) {
        return (sController(), askNewMediaAssetSetName(*name, *parent));
    };
    database.mEditSmartSet = [](CMediaAssetSet* set) { return (sController(), editSmartSet(set)); };
    database.mRunExportDatabasePanel = [](CFileX* file) { return (sController(), askForDatabaseFileToExport(*file)); };
    database.mRunImportDatabasePanel = [](CFileX* file) { return (sController(), askForDatabaseFileToImport(*file)); };
    database.mStartMetadataImporter = [] { (sController(), startMetadataImporter()); };
    database.mBeginITunesLibraryImport = [] { (sController(), startITunesLibraryImport()); };
    database.mConfirmRemoveMediaAssets = [](const CMediaAssetArray& mediaAssets, bool* suppress) {
        return (sController(), confirmRemoveMediaAssets(mediaAssets, suppress));
    };
    database.mAskMoveFilesToTrash = [](const CMediaAssetArray& mediaAssets, bool* move) {
        return (sController(), askMoveFilesToTrash(mediaAssets, move));
    };
    database.mAskRemoveFilesNow = [](UInt32 count) { return (sController(), askRemoveFilesNow(count)); };
    database.mAskLibraryNameChoice = [](CString* name, bool allowMerge) {
        return (sController(), askLibraryNameForImport(*name, allowMerge));
    };
    database.mChooseReconnectFolder = [](CMediaAssetLibrary* library, CFolderX* folder) {
        return (sController(), askForLibraryFolderToReconnect(*library, *folder));
    };
    database.mChooseCDMetadataAssetFolder = [](const CString& libraryName, CFolderX* folder) {
        return (sController(), askForCDLibraryFolder(libraryName, *folder));
    };
    database.mIdentifyCDMetadataFields = [](CCDMetadataImporter* importer) {
        return (sController(), identifyCDMetadataFields(importer));
    };
    database.mDoCDMetadataImport = [](CCDMetadataImporter* importer) {
        return (sController(), importCDMetadata(importer));
    };

    SFolderImportInterface& folderImport = SFolderImportInterface::sGet();
    folderImport.mCancelFolderImport = [] { (sController(), cancelFolderFileImport()); };
    folderImport.mAddFolderImport = [](CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>& files) {
        (sController(), addFolderFileImport(library, mode, files));
    };
    folderImport.mStartFolderImport = [] { (sController(), startFolderFileImport()); };
}

bool CDatabaseUI::askForDatabaseFileToImport(CFileX& file)
{
    SFilePanelRequest request = sRequest("importDatabase");
    request.mAllowedExtensions = {kDatabaseFileExtension};
    request.mCanCreateFolders = false;
    return sChooseFile(request, false, file);
}

UInt32 CDatabaseUI::askImportDatabaseAction()
{
    int button = sAsk(kImportDatabaseAction, 1).mButtonIndex;
    // The button index itself is the result for Merge (0) and Replace (1), so the order of the
    // button titles must keep matching the interface's codes. Any other index becomes the cancel
    // code.
    return ((button == 0) || (button == 1)) ? (UInt32) button : SDatabaseInterface::kImportCancel;
}

bool CDatabaseUI::askForDatabaseFileToExport(CFileX& file)
{
    SFilePanelRequest request = sRequest("exportDatabase");
    request.mAllowedExtensions = {kDatabaseFileExtension};
    // Import needs no suffix; a save panel does, for a name typed without an extension.
    request.mDefaultSuffix = kDatabaseFileExtension;
    request.mNameFieldValue = sBytes(sText("exportDatabaseInitialFilename"));
    return sChooseFile(request, true, file);
}

void CDatabaseUI::startMetadataImporter()
{
    sController().startMetadataImporterController();
}

void CDatabaseUI::startITunesLibraryImport()
{
    ITunesLibraryImporterUI::beginImport();
}

void CDatabaseUI::addFolderFileImport(CMediaAssetLibrary* library, UInt32 options, const TPtrArray<CFileX*>& files)
{
    ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary(library, options, files);
}

void CDatabaseUI::startFolderFileImport()
{
    ImportUpdateFoldersFilesToDatabaseUI::start();
}

void CDatabaseUI::cancelFolderFileImport()
{
    ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset();
}

bool CDatabaseUI::askForCDTextFile(CFileX& file)
{
    SFilePanelRequest request = sRequest("importCDTextFileChooseFile");
    request.mCanCreateFolders = false;
    return sChooseFile(request, false, file);
}

bool CDatabaseUI::askForCDLibraryFolder(const CString& libraryName, CFolderX& folder)
{
    SFilePanelRequest request = sRequest("importCDTextFileChooseMediaAssetFolder",
            LocalizedFormat::format(sText("importCDTextFileChooseMediaAssetFolderTitleFormat"), {libraryName}));
    // The panel gets this variable's address, so it must outlive the panel call; its value is read
    // after the panel has closed.
    bool makeSubfolder = true;
    request.mCheckBoxTitle = sBytes(
            sText("importCDTextFileChooseMediaAssetLibraryFolderCreateFolderCheckBoxFolderNameTextFormat")
                    .replacingSubStrings(CString("<FOLDERNAME>"), libraryName));
    request.mCheckBoxValue = &makeSubfolder;
    // Work happens on a local folder, so the caller's one is untouched if the user cancels or the
    // subfolder cannot be made.
    CFolderX chosen;
    if (!sChooseFolder(request, chosen))
        return false;
    if (makeSubfolder) {
        // The library's name comes from the CD's text: it names one folder inside the chosen one, never a path.
        CFolderX subfolder(chosen, CFilesystemPath::getValidName(libraryName, false));
        // A subfolder that already exists is reused, and creation is tried only when it is absent.
        // A failed creation returns false, which the caller cannot tell from Cancel.
        if (!subfolder.doesExist() && (subfolder.create() != kNoError))
            return false;
        chosen = subfolder;
    }
    folder = chosen;
    return true;
}

bool CDatabaseUI::identifyCDMetadataFields(CCDMetadataImporter* importer)
{
    return CDMetadataImporterController::sharedInstance().identifyFieldsForCDMetadataImporter(importer);
}

bool CDatabaseUI::importCDMetadata(CCDMetadataImporter* importer)
{
    return CDMetadataImporterController::sharedInstance().doImportForCDMetadataImporter(importer);
}

void CDatabaseUI::continueCDRipping()
{
    // Does not return until the ripper window's modal loop ends, unless a run is already going, in
    // which case it returns at once.
    CDRipperWindowController::sharedInstance().doCDRip();
}

UInt32 CDatabaseUI::askLibraryNameForImport(CString& name, bool allowMerge)
{
    return LibraryNameForImportWindowController::runModalAndReturnUserChoiceWithLibraryName(name, allowMerge);
}

// Picks the folder and nothing more: the library is const and serves just for the title, so
// reconnecting is left to the caller.
bool CDatabaseUI::askForLibraryFolderToReconnect(const CMediaAssetLibrary& library, CFolderX& folder)
{
    SFilePanelRequest request = sRequest("reconnectMediaAssetLibrary",
            LocalizedFormat::format(sText("reconnectMediaAssetLibraryTitleFormat"),
                                    {library.getDisplayName(false, false)}));
    return sChooseFolder(request, folder);
}

// The parent is a reference to a pointer, so the controller can replace the caller's choice of
// parent as well as the name.
bool CDatabaseUI::askNewMediaAssetSetName(CString& name, CMediaAssetSet*& parent)
{
    return sController().databaseNewMediaAssetSetGetName(name, parent);
}

bool CDatabaseUI::editSmartSet(CMediaAssetSet* set)
{
    return SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified(set);
}
