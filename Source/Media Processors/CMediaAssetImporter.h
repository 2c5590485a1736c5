// The job that turns folders and files into the assets of libraries. A caller queues one record per library (the
// library, a mode and optionally the files), names a listener and starts it; the run steps, on the main thread,
// list each folder (a child library per subfolder), identify each file, make one asset per file or per set of
// split mono files, refresh what the library already knew, remove child libraries that end up empty, and tell the
// listener all of it as events (class 'Cust'). It queues no analysis itself.
//
// Every file access (listings, the hidden, link and regular-file tests, identification) happens ahead on reader
// threads, "Media Asset Importer Reader", in the order the run steps will use the results, at most 256 files and
// the next two folders' listings ahead; the run steps apply them in order, as many as fit in 4 ms. With none
// ready the job parks and the reader wakes it through the main loop, so the main loop never waits for a disk. A
// known file whose size and modification date equal its file info's 'FIda' and 'FlMD' keeps its file info; only
// its comment is read again.
// Links, FIFOs, sockets and devices are passed over, so links are never followed.
//
// Modes: bit 1 the library existed ('Imp3' at its end instead of 'Imp2'), bit 2 list the folder and its subfolders,
// bit 4 remove the library when it ends with a parent and no children or assets. Options: bit 1 decodes CD name,
// track and index from file names, bit 2 reads file comments.

#pragma once

#include "CThreadX.h"

class CFileX;
class CMediaAssetLibrary;
template <typename T> class TPtrArray;
template <typename T> struct TNumberPref;
struct CMediaAssetImporterInternals;

class CMediaAssetImporter : public CThreadX {
public:
    enum : UInt32 { kModeLibraryExisted = 1, kModeListFolder = 2, kModeRemoveWhenEmpty = 4 };
    enum : UInt32 { kOptionDecodeFilename = 1, kOptionReadFinderComment = 2 };

    static constexpr OSType kStartedKind = 'Imp1';
    static constexpr OSType kLibraryEndedKind = 'Imp2';
    static constexpr OSType kExistingLibraryEndedKind = 'Imp3';
    static constexpr OSType kLibraryEmptyKind = 'Imp4';
    static constexpr OSType kFileKind = 'Imp5';
    static constexpr OSType kFinishedKind = 'Imp6';
    // 'magn' UInt32: the record's asset count.
    static constexpr OSType kAssetCountParameter = 'Imp1';
    // String: the file's name, or "Reading contents..." while a folder is listed.
    static constexpr OSType kFilenameParameter = 'Imp2';
    static constexpr OSType kLibraryParameter = 'Imp3';
    // The new asset, or null.
    static constexpr OSType kAssetParameter = 'Imp4';
    // The CMediaAssetArray of the assets made since the last start that found records.
    static constexpr OSType kImportedAssetsParameter = 'Imp5';
    // 'magn' UInt32: the files taken from the records since that start.
    static constexpr OSType kFilesProcessedParameter = 'Imp6';

    CMediaAssetImporter();
    ~CMediaAssetImporter() override;

    void setup(CEventHandler* listener, UInt32 options);
    // The files are copied and sorted by name; null for none.
    void addImportRecord(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>* files);
    // Without a listener: the fatal path. Without records: 'Imp6' at once, and the job stays stopped.
    SError start() override;
    // Running with at least one record pending.
    bool isRunning() const override;
    void pause();
    // Undoes pause: the next step comes now, and the reader's wakes are taken again.
    void resume();
    // Ends every pending record at once (their end events, no 'Imp6'; held-back files make no asset).
    void stop();
    UInt64 doWork() override;

private:
    CMediaAssetImporterInternals* mInternals;
};

// Callers add option 1 when "importerDecodeFilenameFlag" is 1 and option 2 when "importerImportFinderCommentFlag"
// is 1; a run step reports as "importerErrorReportingMode" says (gErrorReportingMode).
extern const TNumberPref<UInt32> kImporterDecodeFilenameFlagPref;
extern const TNumberPref<UInt32> kImporterErrorReportingModePref;
extern const TNumberPref<UInt32> kImporterImportFinderCommentFlagPref;

// Tests: called on the reader thread before each piece of its work.
void setMediaAssetImporterReaderHook(void (*hook)());
