// What the database asks of the interface: a few texts and widths that belong to it, the user's confirmation
// before libraries, sets or assets are removed, and the files, folders, names and windows of its imports. Each
// answers synchronously: panels and windows run application-modal and the texts come from the strings table
// "DatabaseUI"; the confirmations are critical alerts on which Escape and the close box answer no and no removing
// button is the default. Cancel leaves a file or folder argument as it was. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "CArray.h"

class CCDMetadataImporter;
class CFileX;
class CFolderX;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMediaAssetSet;
class CString;

namespace CDatabaseUI {

constexpr const char* kStringsTable = "DatabaseUI";

// The CD's name, the track and the index, two digits each: "Disc", 3, 1 give "Disc_03_01".
void getCDTrackAssetName(CString& outName, const CString& cdName, UInt8 track, UInt8 index);
// "Database".
void getMetadataFamilyName(CString& outName);
// The built-in title of a user field; empty for other items.
void getDefaultUserFieldTitle(CString& outTitle, UInt32 itemID);
// 200 for the thirty user fields, the asset lists' shared default for every other item.
UInt16 getDefaultColumnWidth(UInt32 itemID);

// True on the first button. One item names itself in the texts; none or several take the plural texts.
bool confirmRemoveMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
bool confirmRemoveMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets);
// True on the first button, with whether the "do not ask again" box was ticked.
bool confirmRemoveMediaAssets(const CMediaAssetArray& mediaAssets, bool* outSuppress);
// False to cancel; true to remove the assets, keeping their files or, with move set, sending them to the Trash.
bool askMoveFilesToTrash(const CMediaAssetArray& mediaAssets, bool* outMove);
// True to delete at once the files whose move to the Trash failed; the count is not shown.
bool askRemoveFilesNow(UInt32 count);

// Makes the shared interface controller, which shows the database's progress from then on.
void setup();
// Gives the database and the folder import these functions as their interface procedures; each makes the shared
// controller on its first call.
void installInterfaceProcedures();

// The database file panels ("qfdb"); true with the chosen file.
bool askForDatabaseFileToImport(CFileX& file);
bool askForDatabaseFileToExport(CFileX& file);
// 0 merge, 1 replace, 2 cancel.
UInt32 askImportDatabaseAction();
void startMetadataImporter();
void startITunesLibraryImport();
void addFolderFileImport(CMediaAssetLibrary* library, UInt32 options, const TPtrArray<CFileX*>& files);
void startFolderFileImport();
void cancelFolderFileImport();
// A CD's text file; true with it.
bool askForCDTextFile(CFileX& file);
// The folder of a new library's CD assets: with the box left ticked, its subfolder named after the library (a
// valid file name), made when missing; false on Cancel or when that subfolder cannot be made.
bool askForCDLibraryFolder(const CString& libraryName, CFolderX& folder);
bool identifyCDMetadataFields(CCDMetadataImporter* importer);
bool importCDMetadata(CCDMetadataImporter* importer);
// Rips the next disc with the shared ripper window.
void continueCDRipping();
// 0 new, 1 merge, 2 replace, 3 cancel.
UInt32 askLibraryNameForImport(CString& name, bool allowMerge);
bool askForLibraryFolderToReconnect(const CMediaAssetLibrary& library, CFolderX& folder);
// True on Create, with the name and the parent (null for the top level).
bool askNewMediaAssetSetName(CString& name, CMediaAssetSet*& parent);
// True when the smart set was changed.
bool editSmartSet(CMediaAssetSet* set);

} // namespace CDatabaseUI
