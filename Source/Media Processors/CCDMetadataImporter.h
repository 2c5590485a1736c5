// The job that reads a table of audio-CD track metadata (one row a track, tab- or comma-separated, chosen anew for
// every line) into a library of CD assets. Each row names a CD, a track and an index: the CD gets a child library
// of the chosen library (and a folder of that name, made valid, inside its folder), the track an asset without
// files known by its 'DBdt' text, and the row's other columns become values of that asset through their items.
// Running the same table again finds the same assets and overwrites their values.
//
// Rows without a CD name, or with a track or index outside 1 to 99 (read whole: "259" is not track 3), are passed
// over; an empty index means 1. A table that starts with a UTF-16 mark is refused ('CDMI' 2); a UTF-8 mark is
// dropped. A CD folder that cannot be made ends the run; what was made before stays.
//
// Co-operative, one row a step on the main thread; events (class 'Cust') are sent at once to the listener.

#pragma once

#include "CThreadX.h"

class CFileX;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMetadataRegistry;
class CString;
template <typename T> class TArray;
template <typename T> class TNArray;
template <typename T> class TNumericArray;
struct CCDMetadataImporterInternals;

class CCDMetadataImporter : public CThreadX {
public:
    // After each row (at most every 0.1 s), and once more when the table ends.
    // The items of a CD asset: the disc's name, its "name_track_index" key, the track and index numbers.
    static constexpr OSType kCDNameItemID = 'DBdi';
    static constexpr OSType kCDTrackIndexItemID = 'DBdt';
    static constexpr OSType kCDTrackItemID = 'DBtr';
    static constexpr OSType kCDIndexItemID = 'DBin';
    static constexpr OSType kProgressKind = 'CDI1';
    // The run ended: the end of the table, a read error, a table that does not open or a folder not made.
    static constexpr OSType kFinishedKind = 'CDI2';
    // CArrayX of strings: the report's column titles, and the cells of the row just handled.
    static constexpr OSType kReportHeaderParameter = 'CDI1';
    static constexpr OSType kReportRowParameter = 'CDI2';
    // 'magn' UInt32: the rows imported so far.
    static constexpr OSType kRowCountParameter = 'CDI3';

    static constexpr SError kSourceFileMissingError = makeError('CDMI', 1);
    static constexpr SError kNotUTF8Error = makeError('CDMI', 2);

    // None is owned. The new assets are appended to newAssets.
    CCDMetadataImporter(CFileX* sourceFile, CMediaAssetLibrary* cdLibrary, CMetadataRegistry* registry,
            CMediaAssetArray* newAssets);
    ~CCDMetadataImporter() override;

    // The registry the rows' values are parsed by; its families name the columns' items.
    CMetadataRegistry* getMetadataRegistry() const;

    // The first rows, each as its fields; the last read's error ('OSSt' -39 for a shorter table).
    SError readPreviewRows(UInt32 count, TNArray<TArray<CString>>& rows);
    // Columns past the end are added as 'IGNR'.
    void setColumnMetadataID(UInt32 column, UInt32 itemID);
    TNumericArray<unsigned int> getColumnMetadataIDs() const;
    // 'DBdi', 'DBtr' and 'DBin' each assigned exactly once.
    bool canImport() const;

    // Starts the job, or resumes its steps.
    SError start() override;
    // Both suspend the steps until the next start.
    void pause();
    void stop(CCondition* wake = nullptr) override;
    UInt64 doWork() override;

private:
    CCDMetadataImporterInternals* mInternals;
};
