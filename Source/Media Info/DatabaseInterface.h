// What the database asks of the library and search interface: modal questions, panels and editors. The
// interface fills the procedures at start-up and tests script them; one left unset answers as a user who
// cancels would. Also the texts of the database's metadata family that the interface owns.

#pragma once

#include "BasicTypes.h"

class CCDMetadataImporter;
class CFileX;
class CFolderX;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMediaAssetSet;
class CString;

struct SDatabaseInterface {
    enum : UInt32 { kImportMerge = 0, kImportReplace = 1, kImportCancel = 2 };
    enum : UInt32 { kLibraryNameNew = 0, kLibraryNameMerge = 1, kLibraryNameReplace = 2, kLibraryNameCancel = 3 };

    // What to do with the existing libraries on import.
    UInt32 (*mAskImportDatabaseAction)() = nullptr;
    // The new-set sheet: a name and a parent (null for the top level); true when the set is to be made.
    bool (*mAskNewMediaAssetSetName)(CString* name, CMediaAssetSet** parent) = nullptr;
    // The smart-set editor, run modally: true when the criteria were changed.
    bool (*mEditSmartSet)(CMediaAssetSet* set) = nullptr;
    // Save and open panels for database files: true with the chosen file.
    bool (*mRunExportDatabasePanel)(CFileX* file) = nullptr;
    bool (*mRunImportDatabasePanel)(CFileX* file) = nullptr;
    void (*mStartMetadataImporter)() = nullptr;
    void (*mBeginITunesLibraryImport)() = nullptr;
    // Removing assets: true when confirmed, and whether the user asked not to be asked again.
    bool (*mConfirmRemoveMediaAssets)(const CMediaAssetArray& mediaAssets, bool* suppress) = nullptr;
    // Their files: false cancels; true keeps them, or with move set sends them to the Trash.
    bool (*mAskMoveFilesToTrash)(const CMediaAssetArray& mediaAssets, bool* move) = nullptr;
    // True to delete at once the files that could not go to the Trash.
    bool (*mAskRemoveFilesNow)(UInt32 count) = nullptr;
    // A library name, possibly edited: one of the kLibraryName answers (merge only when allowed).
    UInt32 (*mAskLibraryNameChoice)(CString* name, bool allowMerge) = nullptr;
    // A new folder for a library: true with the chosen folder.
    bool (*mChooseReconnectFolder)(CMediaAssetLibrary* library, CFolderX* folder) = nullptr;
    // A CD metadata import: the folder of a new library's assets (true with the chosen folder), then the
    // assignment of items to the table's columns and the import run to its end, each false when cancelled.
    bool (*mChooseCDMetadataAssetFolder)(const CString& libraryName, CFolderX* folder) = nullptr;
    bool (*mIdentifyCDMetadataFields)(CCDMetadataImporter* importer) = nullptr;
    bool (*mDoCDMetadataImport)(CCDMetadataImporter* importer) = nullptr;

    // The process's one record.
    static SDatabaseInterface& sGet();

    // Each procedure, or the cancelling answer when it is unset.
    static UInt32 askImportDatabaseAction();
    static bool askNewMediaAssetSetName(CString* name, CMediaAssetSet** parent);
    static bool editSmartSet(CMediaAssetSet* set);
    static bool runExportDatabasePanel(CFileX* file);
    static bool runImportDatabasePanel(CFileX* file);
    static void startMetadataImporter();
    static void beginITunesLibraryImport();
    static bool confirmRemoveMediaAssets(const CMediaAssetArray& mediaAssets, bool* suppress);
    static bool askMoveFilesToTrash(const CMediaAssetArray& mediaAssets, bool* move);
    static bool askRemoveFilesNow(UInt32 count);
    static UInt32 askLibraryNameChoice(CString* name, bool allowMerge);
    static bool chooseReconnectFolder(CMediaAssetLibrary* library, CFolderX* folder);
    static bool chooseCDMetadataAssetFolder(const CString& libraryName, CFolderX* folder);
    static bool identifyCDMetadataFields(CCDMetadataImporter* importer);
    static bool doCDMetadataImport(CCDMetadataImporter* importer);
};

// "Database".
CString getDatabaseFamilyName();
// The built-in title of a user field 'DBu1' to 'DBuU': "Category", "Description", "Comment", then "User 4" to
// "User 30"; empty for other items.
CString getDefaultDatabaseUserFieldTitle(UInt32 itemID);
// The number of a user field, 1 to 30, or 0 for other items; and the item of a number.
UInt32 getDatabaseUserFieldNumber(UInt32 itemID);
UInt32 getDatabaseUserFieldItemID(UInt32 number);
