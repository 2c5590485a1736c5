// What the database asks of the library and search interface: modal questions, panels and editors. The
// interface fills the procedures at start-up and tests script them; one left unset answers as a user who
// cancels would. Also the texts of the database's metadata family that the interface owns.

#pragma once

#include "BasicTypes.h"

class CFileX;
class CMediaAssetSet;
class CString;

struct SDatabaseInterface {
    enum : UInt32 { kImportMerge = 0, kImportReplace = 1, kImportCancel = 2 };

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
};

// "Database".
CString getDatabaseFamilyName();
// The built-in title of a user field 'DBu1' to 'DBuU': "Category", "Description", "Comment", then "User 4" to
// "User 30"; empty for other items.
CString getDefaultDatabaseUserFieldTitle(UInt32 itemID);
// The number of a user field, 1 to 30, or 0 for other items; and the item of a number.
UInt32 getDatabaseUserFieldNumber(UInt32 itemID);
UInt32 getDatabaseUserFieldItemID(UInt32 number);
