/*
 * Turns the files of pending libraries into media assets, in short steps on a cooperative thread.
 * Each step works on the last pending record: it takes the folder's listing, collects the names
 * the library already knows, or takes one file's result. askAhead keeps the reader supplied, and
 * when the awaited result is not there the importer parks until the reader's event wakes it. Files
 * that share a base name are held back and joined into one asset per complete set of channels. The
 * listener may stop the import during an event, so a step checks for that before it goes on with
 * its record.
 */
#include "CMediaAssetImporter.h"

#include "Assertions.h"
#include "CApplication.h"
#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImportReader.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CPreferences.h"
#include "CSplitAudioFileRegistry.h"
#include "CString.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <vector>

const SUInt32Pref kImporterDecodeFilenameFlagPref("importerDecodeFilenameFlag", 1);
const SUInt32Pref kImporterErrorReportingModePref("importerErrorReportingMode", 2);
const SUInt32Pref kImporterImportFinderCommentFlagPref("importerImportFinderCommentFlag", 1);

namespace {

// Holds back new file jobs only. Listings add to the same count but are asked for regardless, so
// the count can go above 256.
constexpr UInt32 kMaximumAhead = 256;
constexpr UInt32 kListingsAhead = 2;
// Four milliseconds, tested between steps: a pass always completes the step it has begun and may
// run over.
constexpr std::chrono::microseconds kStepBudget(4000);
constexpr OSType kWakeKind = 'ImpW';

// The folders that are never libraries of sounds, however a listing meets them.
const char* const kSkippedFolderPaths[] = {"/private", "/cores", "/Network", "/Volumes", "/proc", "/sys", "/dev",
                                           "/run"};

// Names equal under the non-literal comparison (composed and decomposed forms alike) are one key.
struct SNameLess {
    bool operator()(const CString& name1, const CString& name2) const
    {
        return name1.compareTo(name2, CString::kCompareNonliteral) < 0;
    }
};

bool sEqualNames(const CString& name1, const CString& name2)
{
    return name1.compareTo(name2, CString::kCompareDefault) == 0;
}

// Owns the file info until makeAsset hands it to an asset and clears the pointer; if that never
// happens, the destructor frees it.
struct ImportFileRecord {
    CFileMediaInfo* fileInfo;
    CMediaFileMetadata metadata;
    CString baseName;
    CString splitSuffix;

    ~ImportFileRecord() { delete fileInfo; }
};

// A file still to do, and its read-ahead once asked for.
struct SFileSlot {
    // Owned through the slot: doFileStep takes it over, or drop deletes it.
    CFileX* mFile;
    CString mName;
    SImportReadJob* mJob;
};

// One library's way through the import: its folder is listed if the mode asks for it, its known
// names are collected, its files are done one by one, and its end is reported. The library itself
// is not owned, though sendRecordEnd may delete it.
struct ImportLibraryRecord {
    bool contentsRead = false;
    bool existingFilenamesRead = false;
    CMediaAssetLibrary* library;
    CString folderPath;
    // The base name that the deferred files have in common.
    CString pendingBaseName;
    // The number of the asset that holds the first file info of each name.
    std::map<CString, UInt32, SNameLess> existingFilenames;
    std::deque<SFileSlot> files;
    std::vector<std::unique_ptr<ImportFileRecord>> deferredFiles;
    UInt32 assetCount = 0;
    UInt32 mode;

    SImportReadJob* mListingJob = nullptr;
    bool mReadingContentsSent = false;
    // The files at the front of files whose read-ahead was asked for.
    size_t mRequestedCount = 0;

    ImportLibraryRecord(CMediaAssetLibrary* library, UInt32 mode) :
            library(library), folderPath(library->getFolder().getPath()), mode(mode) {}
};

// Records are worked from the back, so what sorts first is done last. A folder comes before its
// subfolders and other paths run in descending order: /M, /M/B, /M/A is worked as A, B, M.
// Subfolders are thus finished before their parent, which lets sendRecordEnd see whether the
// parent ended up empty.
bool sComesBefore(const ImportLibraryRecord* a, const ImportLibraryRecord* b)
{
    if (a->folderPath.hasPrefix(b->folderPath))
        return false;
    if (b->folderPath.hasPrefix(a->folderPath))
        return true;

    return a->folderPath.compareTo(b->folderPath, CString::kCompareLocalized | CString::kCompareNonliteral) > 0;
}

// In the order of CFileX::compareByName; the collator looks at each name once, so that a folder of 10,000 files
// sorts within one short step.
void sSortByName(std::deque<SFileSlot>::iterator begin, std::deque<SFileSlot>::iterator end)
{
    if (end - begin < 2)
        return;
    TNArray<CString> names;
    // A multimap, because two files may have names that count as the same key.
    std::multimap<CString, CFileX*, SNameLess> files;
    for (auto slot = begin; slot != end; ++slot) {
        names.add(slot->mName);
        files.emplace(slot->mName, slot->mFile);
    }
    TArray<CString> sorted = CString::sorted(names, CString::kCompareDefault);
    for (UInt32 i = 0; i < sorted.getCount(); i++, ++begin) {
        // Each match is erased once used, so of two files with equal names each gets one slot. The
        // slot is written with a null job, so the range must not include files already asked for.
        auto file = files.find(sorted[i]);
        *begin = SFileSlot{file->second, file->first, nullptr};
        files.erase(file);
    }
}

bool sIsSkippedFolderPath(const CString& path)
{
    // Matches hidden entries at the root only: /.name is skipped, /Users/.name is not.
    if (path.hasPrefix(CString("/.")))
        return true;
    // The whole path must be equal, so /Volumes is skipped while a folder chosen inside it, such
    // as /Volumes/Disk, is not.
    for (const char* skipped : kSkippedFolderPaths)
        if (sEqualNames(path, CString(skipped)))
            return true;

    return false;
}

// Wakes the parked importer from the main loop when the reader has what it waits for.
class CImporterWaker : public CEventHandler {
public:
    explicit CImporterWaker(CThreadX& importer) : mImporter(importer) {}

    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() != kWakeKind)
            return CEvent::kNotHandledError;
        // A wake that comes during a pause is dropped without loss, because resume runs the
        // importer anyway and the result is still waiting at the reader.
        if (!mIsPaused)
            mImporter.runNow();

        return kNoError;
    }

    CThreadX& mImporter;
    bool mIsPaused = false;
};

} // namespace

struct CMediaAssetImporterInternals {
    explicit CMediaAssetImporterInternals(CThreadX& importer) : waker(importer), reader(&waker, kWakeKind) {}

    CMediaAssetArray importedAssets;
    // Used again for each file: sendFileEvent fills in library, name and count, and makeAsset adds
    // the asset and sends it.
    CEvent assetEvent{CMediaAssetImporter::kFileKind};
    CEventHandler* listener = nullptr;
    std::vector<ImportLibraryRecord*> pendingRecords;
    // False from a record added until the next sort; taking records out keeps the order.
    bool arePendingRecordsSorted = true;
    UInt32 options = 0;
    UInt32 filesProcessed = 0;

    // Declared before the reader, which posts to it. Members are destroyed in reverse order, so
    // the reader has joined its threads before the waker goes.
    CImporterWaker waker;
    CMediaAssetImportReader reader;
    // Asked for and not yet taken.
    UInt32 aheadCount = 0;
    // Changed by stop, which a listener may call in the middle of a step: the step then ends, and the records
    // stop ended wait in deadRecords until it has.
    UInt32 stopCount = 0;
    // The value of stopCount when the pass began. As it is a count, a listener that stops and
    // starts again within one event still leaves the two different, and the old step ends.
    UInt32 stepStopCount = 0;
    bool isStepping = false;
    std::vector<ImportLibraryRecord*> deadRecords;

    // Outside a step this is false, whatever the counts are.
    bool wasStopped() const { return isStepping && (stopCount != stepStopCount); }
    bool isCollectingNext() const
    {
        // Needs at least one pending record. True when the next step would be
        // collectExistingFilenames.
        const ImportLibraryRecord& record = *pendingRecords.back();
        return (((record.mode & CMediaAssetImporter::kModeListFolder) == 0) || record.contentsRead) &&
                !record.existingFilenamesRead;
    }

    void sortPendingRecords()
    {
        // Stable, so records with the same path keep the order they were added in.
        std::stable_sort(pendingRecords.begin(), pendingRecords.end(), sComesBefore);
        arePendingRecordsSorted = true;
    }

    void send(CEvent& event) { event.send(listener, true); }
    void sendFileEvent(ImportLibraryRecord& record, const CString& name, bool withAsset, CMediaAsset* asset);
    void sendRecordEnd(ImportLibraryRecord& record);

    void askAhead();
    // The first file info of that name in the library's asset that held it when the import began.
    CFileMediaInfo* findKnownFile(ImportLibraryRecord& record, const CString& name, CMediaAsset** asset = nullptr);
    void askFile(ImportLibraryRecord& record, SFileSlot& slot);
    void drop(ImportLibraryRecord* record);

    // False while the reader has not yet done what the step needs.
    bool doStep();
    bool listFolder(ImportLibraryRecord& record);
    void collectExistingFilenames(ImportLibraryRecord& record);
    bool doFileStep(ImportLibraryRecord& record);
    void takeFileResult(ImportLibraryRecord& record, const CString& name, SImportReadJob& job);
    void refreshKnownFile(ImportLibraryRecord& record, const CString& name, SImportReadJob& job);
    void createAsset(ImportLibraryRecord& record, CFileMediaInfo* fileInfo, CMediaFileMetadata* metadata);
    void makeAsset(ImportLibraryRecord& record, std::vector<std::unique_ptr<ImportFileRecord>>& fileRecords,
                   const UInt16* channelMap);
    void flush(ImportLibraryRecord& record);
    void finishRecord(ImportLibraryRecord* record);
};

void CMediaAssetImporterInternals::sendFileEvent(ImportLibraryRecord& record, const CString& name, bool withAsset,
        CMediaAsset* asset)
{
    assetEvent.setObjectParameter(CMediaAssetImporter::kLibraryParameter, record.library);
    assetEvent.setStringParameter(CMediaAssetImporter::kFilenameParameter, name);
    assetEvent.setParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(UInt32), &filesProcessed);
    // Without this the event is only filled in, for makeAsset to send once there is an asset.
    if (withAsset) {
        assetEvent.setObjectParameter(CMediaAssetImporter::kAssetParameter, asset);
        send(assetEvent);
    }
}

void CMediaAssetImporterInternals::sendRecordEnd(ImportLibraryRecord& record)
{
    CMediaAssetLibrary* library = record.library;
    // A library with a parent but neither children nor assets is deleted when the mode allows it.
    // If A holds nothing but an empty B, B goes first and then A, now childless, goes too.
    if (((record.mode & CMediaAssetImporter::kModeRemoveWhenEmpty) != 0) && (library->getParent() != nullptr) &&
            (library->getChildCount() == 0) && (library->getMediaAssetCount() == 0)) {
        CEvent event(CMediaAssetImporter::kLibraryEmptyKind);
        event.setObjectParameter(CMediaAssetImporter::kLibraryParameter, library);
        // The listener has to let go of the library during this event, since it is deleted right
        // after; callers must not use record.library after this method either.
        send(event);
        delete library;
        return;
    }
    CEvent event(((record.mode & CMediaAssetImporter::kModeLibraryExisted) != 0) ?
            CMediaAssetImporter::kExistingLibraryEndedKind : CMediaAssetImporter::kLibraryEndedKind);
    event.setObjectParameter(CMediaAssetImporter::kLibraryParameter, library);
    event.setParameter(CMediaAssetImporter::kAssetCountParameter, 'magn', sizeof(UInt32), &record.assetCount);
    send(event);
}

CFileMediaInfo* CMediaAssetImporterInternals::findKnownFile(ImportLibraryRecord& record, const CString& name,
        CMediaAsset** asset)
{
    // The map holds asset numbers, not pointers, so an asset that has left the library since the
    // names were collected is looked up afresh and not reached through a stale pointer. The file
    // info is then searched by name, and null is returned if either is gone.
    auto known = record.existingFilenames.find(name);
    CMediaAsset* holder = (known != record.existingFilenames.end()) ?
            record.library->findMediaAssetByNumber(known->second) : nullptr;
    for (UInt32 i = 0; (holder != nullptr) && (i < holder->getFileMediaInfoCount()); i++)
        if (sEqualNames(holder->getFileMediaInfoAtIndex(i)->getFilename(), name)) {
            if (asset != nullptr)
                *asset = holder;
            return holder->getFileMediaInfoAtIndex(i);
        }

    return nullptr;
}

void CMediaAssetImporterInternals::askFile(ImportLibraryRecord& record, SFileSlot& slot)
{
    SImportReadJob* job = SImportReadJob::makeFileJob(*slot.mFile, slot.mName, options);
    const CFileMediaInfo* fileInfo = findKnownFile(record, slot.mName);
    // Without both values there is nothing to compare with, and the file is identified in full.
    if ((fileInfo != nullptr) && fileInfo->hasValue('FIda') && fileInfo->hasValue('FlMD'))
        job->setKnown(fileInfo->getUInt64('FIda'), fileInfo->getFloat64('FlMD'));
    slot.mJob = job;
    reader.ask(job);
    aheadCount++;
}

// In the order the steps will take the results: the last record first, no files past a folder that is still to be
// listed (its subfolders come next) or a record whose known names are not collected yet, and the listings of the
// next two folders even with the files ahead at their limit, so that the lister runs beside this folder's files
// and never waits for a step.
void CMediaAssetImporterInternals::askAhead()
{
    UInt32 listingCount = 0;
    // Runs from the back, as the steps do. With M, M/B and M/A all unlisted, the listings of A and
    // B are asked for and M waits. Once A is listed and its names are collected, its files are
    // asked for, and then the listings of B and M.
    for (size_t i = pendingRecords.size(); i > 0; i--) {
        ImportLibraryRecord& record = *pendingRecords[i - 1];
        if (((record.mode & CMediaAssetImporter::kModeListFolder) != 0) && !record.contentsRead) {
            if (record.mListingJob == nullptr) {
                record.mListingJob = SImportReadJob::makeListingJob(record.library->getFolder());
                reader.ask(record.mListingJob);
                aheadCount++;
            }
            // Counts listings already under way as well as new ones, so repeated calls do not
            // reach further down the list.
            if (++listingCount == kListingsAhead)
                return;
            continue;
        }
        if ((listingCount > 0) || !record.existingFilenamesRead)
            return;
        // The slots before mRequestedCount have jobs and the rest have none. With 300 files and
        // nothing else ahead, 256 are asked for at first, and each one taken makes room for
        // another.
        for (; (record.mRequestedCount < record.files.size()) && (aheadCount < kMaximumAhead);
                record.mRequestedCount++)
            askFile(record, record.files[record.mRequestedCount]);
    }
}

// Gives up all that the record still has with the reader and frees its files. The record must
// already be out of pendingRecords.
void CMediaAssetImporterInternals::drop(ImportLibraryRecord* record)
{
    if (record->mListingJob != nullptr) {
        // Abandoned and not deleted, as a reader thread may be working on the job at this moment.
        reader.abandon(record->mListingJob);
        aheadCount--;
    }
    for (SFileSlot& slot : record->files) {
        if (slot.mJob != nullptr) {
            reader.abandon(slot.mJob);
            aheadCount--;
        }
        delete slot.mFile;
    }
    record->files.clear();
    record->mRequestedCount = 0;
    record->mListingJob = nullptr;
    // During a step, methods further up the call stack still hold a reference to the record, so
    // doWork deletes it once the step is over.
    if (isStepping)
        deadRecords.push_back(record);
    else
        delete record;
}

bool CMediaAssetImporterInternals::doStep()
{
    ImportLibraryRecord& record = *pendingRecords.back();
    // The order of the phases matters: the names must be known before a file is asked for or
    // taken, or known files would become new assets.
    if (((record.mode & CMediaAssetImporter::kModeListFolder) != 0) && !record.contentsRead)
        return listFolder(record);
    if (record.existingFilenamesRead)
        return doFileStep(record);
    collectExistingFilenames(record);

    return true;
}

bool CMediaAssetImporterInternals::listFolder(ImportLibraryRecord& record)
{
    // A step that finds the listing unfinished is repeated later, and the mark keeps the notice
    // from being sent again.
    if (!record.mReadingContentsSent) {
        record.mReadingContentsSent = true;
        CEvent event(CMediaAssetImporter::kFileKind);
        event.setObjectParameter(CMediaAssetImporter::kLibraryParameter, record.library);
        event.setStringParameter(CMediaAssetImporter::kFilenameParameter, CString("Reading contents..."));
        event.setObjectParameter(CMediaAssetImporter::kAssetParameter, nullptr);
        event.setParameter(CMediaAssetImporter::kFilesProcessedParameter, 'magn', sizeof(UInt32), &filesProcessed);
        send(event);
        // A stop has dropped this record and its listing job, so there is nothing left to wait
        // for; doWork sees the stop and ends the pass.
        if (wasStopped())
            return true;
    }
    // This record is the last one, where askAhead begins, so its listing is sure to have been
    // asked for afterwards.
    if (record.mListingJob == nullptr)
        askAhead();
    if (!reader.takeWhenDone(record.mListingJob))
        return false;

    std::unique_ptr<SImportReadJob> job(record.mListingJob);
    record.mListingJob = nullptr;
    aheadCount--;
    size_t pendingCount = pendingRecords.size();
    for (SImportReadJob::SFolder& folder : job->mFolders) {
        // A package is a folder on disk that is presented as one file, so it does not become a
        // library.
        if (folder.mIsPackage || sIsSkippedFolderPath(folder.mPath))
            continue;
        CString name = folder.mFolder->getName();
        CMediaAssetLibrary* child = record.library->findChildByFolderName(name);
        // Every mode bit but the lowest, for a child the library already has. A new child gets
        // just the two flags set below.
        UInt32 mode = 0xFFFFFFFE;
        if (child == nullptr) {
            // Made in its folder at once: made without one, it logs that it has no path (a thousand log writes
            // for a thousand subfolders).
            CDictionaryX location;
            location.setString(CMediaAssetLibrary::mFolderNameKey, name);
            child = record.library->addChildLibrary(location, CMediaAssetLibrary::kModeResolveBookmark);
            child->setName(name);
            child->setLocation(*folder.mFolder);
            mode = CMediaAssetImporter::kModeListFolder | CMediaAssetImporter::kModeRemoveWhenEmpty;
        }
        // The vector may move its pointers as it grows, but the records stay where they are, so
        // the reference to this one remains valid.
        pendingRecords.push_back(new ImportLibraryRecord(child, mode));
    }
    // The reader sorted the listing already.
    bool isSorted = record.files.empty();
    for (SImportReadJob::SListedFile& file : job->mFiles)
        record.files.push_back(SFileSlot{file.mFile, file.mName, nullptr});
    // The files now belong to the slots; left in the job, they would be deleted along with it.
    job->mFiles.clear();
    // Files given to addImportRecord were there first, so the two sorted runs have to be put into
    // one order.
    if (!isSorted)
        sSortByName(record.files.begin() + (std::ptrdiff_t) record.mRequestedCount, record.files.end());
    // Sorted again only when there is something new to place: a tree of a thousand folders would otherwise sort
    // a thousand records after each folder's listing.
    if ((pendingRecords.size() != pendingCount) || !arePendingRecordsSorted)
        sortPendingRecords();
    // Set once the files and subfolders are in place, as askAhead and doStep then treat the record
    // as listed.
    record.contentsRead = true;

    return true;
}

void CMediaAssetImporterInternals::collectExistingFilenames(ImportLibraryRecord& record)
{
    // Assets an import made come in name order: each name then goes in at the end after one comparison or two.
    CMediaAssetArray mediaAssets = record.library->getMediaAssets();
    // A key that is already there is left alone: if assets 3 and 7 both hold a.wav and 3 comes
    // first, the name leads to 3.
    for (CMediaAsset* mediaAsset : mediaAssets)
        for (UInt32 i = 0; i < mediaAsset->getFileMediaInfoCount(); i++)
            record.existingFilenames.emplace_hint(record.existingFilenames.end(),
                                                  mediaAsset->getFileMediaInfoAtIndex(i)->getFilename(),
                                                  mediaAsset->getNumber());
    record.existingFilenamesRead = true;
}

bool CMediaAssetImporterInternals::doFileStep(ImportLibraryRecord& record)
{
    // Ends a record that had no files to begin with; otherwise the step of the last file ends it
    // below.
    if (record.files.empty()) {
        finishRecord(&record);
        return true;
    }
    if (record.mRequestedCount == 0)
        askAhead();
    // The slot is copied and stays at the front until its job is done, so a step that has to wait
    // can simply be repeated.
    SFileSlot slot = record.files.front();
    if ((slot.mJob == nullptr) || !reader.takeWhenDone(slot.mJob))
        return false;

    record.files.pop_front();
    // The slot removed was one of those asked for, so the count shrinks with it and still marks
    // the first slot without a job.
    record.mRequestedCount--;
    aheadCount--;
    // With the slot gone from the deque, drop can no longer free these two, so they are held here
    // even if the listener stops the import below.
    std::unique_ptr<CFileX> file(slot.mFile);
    std::unique_ptr<SImportReadJob> job(slot.mJob);
    filesProcessed++;
    takeFileResult(record, slot.mName, *job);
    // The stop is tested first because stop also empties the files: the record would look finished
    // although it has already been ended.
    if (!wasStopped() && record.files.empty())
        finishRecord(&record);

    return true;
}

void CMediaAssetImporterInternals::takeFileResult(ImportLibraryRecord& record, const CString& name,
        SImportReadJob& job)
{
    switch (job.mResult) {
        case SImportReadJob::EResult::kPassedOver:
        case SImportReadJob::EResult::kNotIdentified:
            // No asset will come of this file, so the listener is told at once, with a null asset.
            sendFileEvent(record, name, true, nullptr);
            break;
        case SImportReadJob::EResult::kUnchanged:
            // Nothing is sent for an unchanged file; its progress shows in the count of the next
            // event that goes out.
            sendFileEvent(record, name, false, nullptr);
            refreshKnownFile(record, name, job);
            break;
        case SImportReadJob::EResult::kIdentified:
            sendFileEvent(record, name, false, nullptr);
            // A name the library already had updates the existing asset and makes no second one.
            if (record.existingFilenames.count(name) != 0) {
                refreshKnownFile(record, name, job);
                break;
            }
            // createAsset becomes the owner of both objects.
            createAsset(record, job.mFileInfo.release(), job.mMetadata.release());
            break;
    }
}

// The first file info of that name among the library's own assets takes the new one (or, for an unchanged file,
// only its comment).
void CMediaAssetImporterInternals::refreshKnownFile(ImportLibraryRecord& record, const CString& name,
        SImportReadJob& job)
{
    bool isIdentified = (job.mResult == SImportReadJob::EResult::kIdentified);
    // An unchanged file whose comment was not asked for has nothing new, and its asset is not
    // marked as modified.
    if (!isIdentified && ((options & CMediaAssetImporter::kOptionReadFinderComment) == 0))
        return;
    CMediaAsset* mediaAsset = nullptr;
    CFileMediaInfo* fileInfo = findKnownFile(record, name, &mediaAsset);
    if (fileInfo == nullptr)
        return;
    // Assigned into the existing object, so the asset keeps the same file info with new contents.
    if (isIdentified)
        *fileInfo = *job.mFileInfo;
    else if (job.mComment.isEmpty())
        fileInfo->removeValue('FlFC');
    else
        fileInfo->setString('FlFC', job.mComment);
    mediaAsset->setModified();
}

void CMediaAssetImporterInternals::makeAsset(ImportLibraryRecord& record,
        std::vector<std::unique_ptr<ImportFileRecord>>& fileRecords, const UInt16* channelMap)
{
    CMediaAsset* mediaAsset = new CMediaAsset(record.library);
    record.assetCount++;
    importedAssets.add(mediaAsset);
    if (channelMap != nullptr)
        mediaAsset->setAudioChannelMap(0, *channelMap);
    for (std::unique_ptr<ImportFileRecord>& fileRecord : fileRecords) {
        // The asset takes over the file info; the pointer is then cleared so that the record's
        // destructor does not delete it.
        mediaAsset->addFileMediaInfo(fileRecord->fileInfo);
        fileRecord->fileInfo = nullptr;
    }
    // The group must not be empty. For a split set the first entry is the file of channel 0, so
    // the asset takes that file's metadata.
    mediaAsset->getMediaFileMetadata() = fileRecords.front()->metadata;
    mediaAsset->updateAvailability();
    assetEvent.setObjectParameter(CMediaAssetImporter::kAssetParameter, mediaAsset);
    // Sent last, when the asset is complete, because the listener may use it or stop the import
    // here.
    send(assetEvent);
}

void CMediaAssetImporterInternals::createAsset(ImportLibraryRecord& record, CFileMediaInfo* fileInfo,
        CMediaFileMetadata* metadata)
{
    auto fileRecord = std::make_unique<ImportFileRecord>();
    fileRecord->fileInfo = fileInfo;
    fileRecord->metadata = *metadata;
    delete metadata;
    CMediaFileRegistry::separateFilename(fileInfo->getFilename(), &fileRecord->baseName, nullptr,
                                         &fileRecord->splitSuffix, -1);
    // Files arrive sorted by name, so those with one base name normally follow each other. Suppose
    // three mono files split into song with L, song with R, and tune: the first flushes nothing
    // and is deferred, the second joins it, and the third flushes both and begins a new group.
    if (sEqualNames(fileRecord->baseName, record.pendingBaseName)) {
        // Only a file with exactly one audio track of one channel and no video can be part of a
        // split set. Another file with the pending base name becomes an asset of its own at once.
        bool isMono = (fileInfo->getAudioTrackMediaInfoCount() == 1) && (fileInfo->getVideoTrackMediaInfoCount() == 0) &&
                (fileInfo->getAudioTrackMediaInfoAtIndex(0)->getChannelCount() == 1);
        if (isMono) {
            record.deferredFiles.push_back(std::move(fileRecord));
            return;
        }
        std::vector<std::unique_ptr<ImportFileRecord>> single;
        single.push_back(std::move(fileRecord));
        makeAsset(record, single, nullptr);
        return;
    }
    // The old group must be turned into assets before the pending base name changes, or files of
    // two names would be mixed.
    flush(record);
    if (wasStopped())
        return;
    record.pendingBaseName = fileRecord->baseName;
    record.deferredFiles.push_back(std::move(fileRecord));
}

void CMediaAssetImporterInternals::flush(ImportLibraryRecord& record)
{
    std::vector<std::unique_ptr<ImportFileRecord>>& deferred = record.deferredFiles;
    // The number of sets still to try, from the last to the first; with nothing deferred the loop
    // is skipped.
    UInt32 n = deferred.empty() ? 0 : CSplitAudioFileRegistry::getExtensionSetCount(0);
    while (n > 0) {
        n--;
        const CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(n, nullptr, 0);
        UInt32 channelCount = (set != nullptr) ? CSplitAudioFileRegistry::getChannelCount(*set) : 0;
        if ((channelCount == 0) || (deferred.size() < channelCount))
            continue;
        std::vector<std::unique_ptr<ImportFileRecord>> group;
        for (UInt32 channel = 0; channel < channelCount; channel++) {
            CString extension = CSplitAudioFileRegistry::getExtensionAtIndex(*set, channel);
            // Takes the first file with this channel's suffix, so the group comes out in channel
            // order and each file is used once.
            auto found = std::find_if(deferred.begin(), deferred.end(),
                    [&](const std::unique_ptr<ImportFileRecord>& fileRecord) {
                        return sEqualNames(fileRecord->splitSuffix, extension);
                    });
            if (found != deferred.end()) {
                group.push_back(std::move(*found));
                deferred.erase(found);
            }
        }
        if (group.empty())
            continue;
        if (group.size() == channelCount) {
            UInt16 channelMap = CSplitAudioFileRegistry::getChannelMap(*set);
            makeAsset(record, group, &channelMap);
            if (wasStopped())
                return;
            // Starts again with all sets, as the files left over may complete another one. This
            // comes to an end because each asset takes at least one file out of the deferred list.
            n = CSplitAudioFileRegistry::getExtensionSetCount(0);
            continue;
        }
        // An incomplete group goes back for the other sets to try. With L and C deferred and a set
        // of L and R, L is taken out, R is not found, and the list becomes C, L.
        for (std::unique_ptr<ImportFileRecord>& fileRecord : group)
            deferred.push_back(std::move(fileRecord));
    }
    std::vector<std::unique_ptr<ImportFileRecord>> remaining;
    // Files that fit no set become single assets. They are moved out first, so the record's list
    // is empty before the listener is called, and a stop frees the rest with this local list.
    remaining.swap(deferred);
    for (std::unique_ptr<ImportFileRecord>& fileRecord : remaining) {
        std::vector<std::unique_ptr<ImportFileRecord>> single;
        single.push_back(std::move(fileRecord));
        makeAsset(record, single, nullptr);
        if (wasStopped())
            return;
    }
}

void CMediaAssetImporterInternals::finishRecord(ImportLibraryRecord* record)
{
    flush(*record);
    if (wasStopped())
        return;
    // Searched for, as a listener may have added records behind it. It is taken out before its end
    // is reported, so a stop during that event does not end it a second time.
    pendingRecords.erase(std::find(pendingRecords.begin(), pendingRecords.end(), record));
    sendRecordEnd(*record);
    drop(record);
}

CMediaAssetImporter::CMediaAssetImporter() :
        CThreadX(CString("Media Asset Importer"), kFlagCooperative, nullptr),
        mInternals(new CMediaAssetImporterInternals(*this))
{
}

CMediaAssetImporter::~CMediaAssetImporter()
{
    // Reports the end of each record still pending, so the listener must still exist at this
    // point.
    stop();
    delete mInternals;
}

void CMediaAssetImporter::setup(CEventHandler* listener, UInt32 options)
{
    mInternals->listener = listener;
    mInternals->options = options;
}

// The files are copied, so the caller keeps its array, which may be null when the folder's listing
// is to supply them. The library must stay alive until its end is reported.
void CMediaAssetImporter::addImportRecord(CMediaAssetLibrary* library, UInt32 mode, const TPtrArray<CFileX*>* files)
{
    ImportLibraryRecord* record = new ImportLibraryRecord(library, mode);
    for (UInt32 i = 0; (files != nullptr) && (i < files->getCount()); i++)
        record->files.push_back(SFileSlot{new CFileX(*(*files)[i]), (*files)[i]->getName(), nullptr});
    sSortByName(record->files.begin(), record->files.end());
    mInternals->pendingRecords.push_back(record);
    // Sorting is left to start or, while an import runs, to the next folder listing.
    mInternals->arePendingRecordsSorted = false;
}

SError CMediaAssetImporter::start()
{
    if (mInternals->listener == nullptr)
        CLogServices::logFatalError(makeError('Core', 'nil!'), __FILE__, "start", __LINE__);

    // With nothing to do the listener gets the finished event directly, without a started event
    // and without a thread being run.
    if (mInternals->pendingRecords.empty()) {
        CEvent event(kFinishedKind);
        event.setObjectParameter(kImportedAssetsParameter, &mInternals->importedAssets);
        mInternals->send(event);
        return kNoError;
    }
    mInternals->sortPendingRecords();
    // The array collects the assets of a single run, so what the previous run left is taken out.
    mInternals->importedAssets.removeAll();
    mInternals->filesProcessed = 0;
    mInternals->waker.mIsPaused = false;
    // The reader's identification reads the registries that are made on first use: make them here.
    CSplitAudioFileRegistry::getExtensionSetCount(0);
    mInternals->reader.start();
    startOrRunNow();
    mInternals->askAhead();
    CEvent event(kStartedKind);
    mInternals->send(event);

    return kNoError;
}

bool CMediaAssetImporter::isRunning() const
{
    return CThreadX::isRunning() && !mInternals->pendingRecords.empty();
}

void CMediaAssetImporter::pause()
{
    // Set before parking, so that a wake from the reader cannot set the importer going again.
    mInternals->waker.mIsPaused = true;
    park();
}

void CMediaAssetImporter::resume()
{
    mInternals->waker.mIsPaused = false;
    // Runs even if the awaited result is not there yet; the step then finds that out and parks
    // again.
    runNow();
}

void CMediaAssetImporter::stop()
{
    CMediaAssetImporterInternals& internals = *mInternals;
    // Raised before anything else, so that a step this call was made from sees the stop when
    // control returns to it.
    internals.stopCount++;
    while (!internals.pendingRecords.empty()) {
        ImportLibraryRecord* record = internals.pendingRecords.back();
        // Taken out before its end is reported, so a listener that calls stop again from that
        // event does not meet the same record. Its deferred files are freed with it and do not
        // become assets.
        internals.pendingRecords.pop_back();
        internals.sendRecordEnd(*record);
        internals.drop(record);
    }
    if (CThreadX::isRunning())
        pause();
}

UInt64 CMediaAssetImporter::doWork()
{
    CMediaAssetImporterInternals& internals = *mInternals;
    if (internals.pendingRecords.empty())
        return 0;

    // The mode is global, so the importer's own setting holds for this pass only and is put back
    // at the end.
    SInt32 savedMode = gErrorReportingMode;
    gErrorReportingMode = (SInt32) CPreferences::getUInt32(kImporterErrorReportingModePref, CString::mEmpty);
    internals.isStepping = true;
    internals.stepStopCount = internals.stopCount;
    auto deadline = std::chrono::steady_clock::now() + kStepBudget;
    bool isWaiting = false;
    while (!internals.pendingRecords.empty() && !internals.wasStopped()) {
        // The step needs a result that is not there yet; going round again would only spin.
        if (!internals.doStep()) {
            isWaiting = true;
            break;
        }
        internals.askAhead();
        // Collecting a library's known names is a long step: it begins a pass of its own.
        if ((std::chrono::steady_clock::now() >= deadline) || internals.pendingRecords.empty() ||
                internals.isCollectingNext())
            break;
    }
    // Read before isStepping is cleared, since wasStopped answers false outside a step.
    bool wasStopped = internals.wasStopped();
    internals.isStepping = false;
    // No step refers to these records any longer, so they can go now.
    for (ImportLibraryRecord* record : internals.deadRecords)
        delete record;
    internals.deadRecords.clear();
    if (!wasStopped) {
        if (internals.pendingRecords.empty()) {
            // Paused before the event goes out: a listener that starts a new import from it clears
            // the pause again, and nothing afterwards undoes that.
            pause();
            CEvent event(kFinishedKind);
            event.setObjectParameter(kImportedAssetsParameter, &internals.importedAssets);
            internals.send(event);
        } else if (isWaiting && !internals.reader.parkUntilDone())
            // Parked: the reader's wake comes through the main loop once the awaited result is there.
            park();
    }
    gErrorReportingMode = savedMode;

    return 0;
}

// Gives access to the hook without the reader's class; null removes it, as the readers test the
// pointer before each job.
void setMediaAssetImporterReaderHook(void (*hook)())
{
    CMediaAssetImportReader::setHook(hook);
}
