// The job that applies a table of metadata (tab- or comma-separated text) to the assets of chosen libraries, a few
// milliseconds of rows a run step on the main thread. A row names its asset by its file names (identification 0),
// by one text of CD name, track and index (1) or by CD name, track and index in three columns (2), and optionally
// its library; every other assigned column carries a value, stored through its item's text parsing. Rows that
// match nothing are reported and passed over. The job also writes a template table listing the chosen libraries' assets.
//
// Events (class 'Cust') to the listener, sent synchronously: 'MeI1' after each row, at most one per 0.1 s and
// once more at the end, with 'MeI1' the report header and 'MeI2' the row's report cells (CArrayX of strings,
// changed in place) and 'MeI3' ('magn') the rows matched so far; 'MeI2' when the run ends (the end of the table,
// a read error, a table that cannot be opened or is not UTF-8 text).

#pragma once

#include "CThreadX.h"

class CArrayX;
class CFileX;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMetadataRegistry;
class CString;
template <typename T> class TArray;
template <typename T> class TNArray;
template <typename T> class TNumericArray;
template <typename T> class TPtrArray;
struct CMetadataImporterInternals;

constexpr SError kMetadataImporterFileDoesNotExistError = makeError('Meta', 1);
constexpr SError kMetadataImporterNotUTF8Error = makeError('Meta', 2);

class CMetadataImporter : public CThreadX {
public:
    enum : UInt32 { kIdentificationFilename = 0, kIdentificationCDTrackText = 1, kIdentificationCDTrackColumns = 2 };
    // What the library column holds: ignored, a tree path below a chosen library (empty for the first), a tree
    // path starting with a chosen library's name, the library folder's path.
    enum : UInt32 { kLibraryModeIgnored = 0, kLibraryModeTreePathBelow = 1, kLibraryModeTreePath = 2,
        kLibraryModeFolderPath = 3 };

    static constexpr OSType kRowImportedKind = 'MeI1';
    static constexpr OSType kImportEndedKind = 'MeI2';
    static constexpr OSType kReportHeaderParameter = 'MeI1';
    static constexpr OSType kReportRowParameter = 'MeI2';
    static constexpr OSType kMatchedCountParameter = 'MeI3';

    // Column roles; any other ID is a metadata item of the registry.
    static constexpr UInt32 kIgnoredColumn = 'IGNR';
    static constexpr UInt32 kLibraryColumn = 'LNam';
    static constexpr UInt32 kFilenameColumn = 'FlNm';

    // Matched assets are added to the array when one is given; it is not owned.
    CMetadataImporter(CMetadataRegistry* registry, CEventHandler* listener, CMediaAssetArray* matchedAssets);
    ~CMetadataImporter() override;

    // 'AsRm' from anyone (assets left the database or a session): the job forgets where it found assets.
    SError handleEvent(const CEvent& event) override;

    CMetadataRegistry* getMetadataRegistry() const;
    UInt32 getIncludeChildLibraries() const;
    void setIncludeChildLibraries(UInt32 libraryMode);
    // The first is the default library.
    void setMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
    const TPtrArray<CMediaAssetLibrary*>& getMediaAssetLibraries() const;
    void setLibraryTreePathSeparator(const CString& separator);
    const CString& getLibraryTreePathSeparator() const;
    UInt32 getMediaAssetIdentification() const;
    void setMediaAssetIdentification(UInt32 identification);
    // File types: 0 tab-separated, 1 comma-separated, 2 detected from the first row read (and kept).
    void setSourceFile(const CFileX& file, UInt32 fileType);
    // Up to count rows from the start of the table; 'OSSt' -39 when it has fewer.
    SError readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows);
    // A column past the table grows it with ignored columns.
    void setColumnMetadataID(UInt32 column, UInt32 itemID);
    TNumericArray<unsigned int> getColumnMetadataIDs() const;
    // No role twice, the library column when the library mode needs one, the identification's columns and at
    // least one metadata column.
    bool canImport() const;
    SError generateTemplateFile(CFileX& file, UInt32 fileType);

    // Without a chosen library: the fatal path. Resumes a suspended run.
    SError start() override;
    void pause();
    // Suspends the run steps, as pause does.
    void stop(CCondition* wake = nullptr) override;
    // Rows for a few milliseconds, ending sooner after a row whose progress event goes out.
    UInt64 doWork() override;

    static void registerErrorMessages();

private:
    static constexpr UInt64 kAssetsRemovedEvent = ((UInt64) 'Cust' << 32) | 'AsRm';

    CMetadataImporterInternals* mInternals;
};
