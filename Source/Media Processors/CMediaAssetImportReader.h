// The importer's reader threads, "Media Asset Importer Reader": every file access of an import (folder listings, the
// hidden, link and regular-file tests, identification) runs on them, so that the importer's steps on the main
// thread only take results. File jobs run on one thread and listings on a second, each one job after another in
// the order they were asked for, so that the next folder is listed while the files of this one are read. The main
// thread asks, takes and abandons jobs; a job it waits for wakes it with an event posted to the waker once it is
// done. Reports made on the readers go to the log only.

#pragma once

#include "CString.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CEventHandler;
class CFileMediaInfo;
class CFileX;
class CFolderX;
class CMediaFileMetadata;

struct SImportReadJob {
    enum class EKind { kListing, kFile };
    // Passed over: hidden, a link, not a regular file, or gone.
    enum class EResult { kPassedOver, kNotIdentified, kIdentified, kUnchanged };

    struct SListedFile {
        CFileX* mFile;
        CString mName;
    };

    struct SFolder {
        std::unique_ptr<CFolderX> mFolder;
        bool mIsPackage;
        CString mPath;
    };

    static SImportReadJob* makeListingJob(const CFolderX& folder);
    // The name is the file's, made once by the importer.
    static SImportReadJob* makeFileJob(const CFileX& file, const CString& name, UInt32 options);
    ~SImportReadJob();

    // A file the library knows: when its size and modification date are still these, it is not identified again.
    void setKnown(UInt64 size, Float64 modificationDate);
    void run();

    EKind mKind;
    std::unique_ptr<CFolderX> mFolder;
    std::vector<SFolder> mFolders;
    // Owned until the importer takes them.
    std::vector<SListedFile> mFiles;

    std::unique_ptr<CFileX> mFile;
    CString mName;
    UInt32 mOptions = 0;
    bool mIsKnown = false;
    UInt64 mKnownSize = 0;
    Float64 mKnownModificationDate = 0.0;
    EResult mResult = EResult::kPassedOver;
    std::unique_ptr<CFileMediaInfo> mFileInfo;
    std::unique_ptr<CMediaFileMetadata> mMetadata;
    CString mComment;

    // The reader's lock guards these.
    bool mIsDone = false;
    bool mIsAbandoned = false;

private:
    explicit SImportReadJob(EKind kind);
    void list();
    void readFile();
};

class CMediaAssetImportReader {
public:
    CMediaAssetImportReader(CEventHandler* waker, OSType wakeKind);
    // Waits for the jobs in hand; jobs not begun are dropped.
    ~CMediaAssetImportReader();
    CMediaAssetImportReader(const CMediaAssetImportReader&) = delete;
    CMediaAssetImportReader& operator=(const CMediaAssetImportReader&) = delete;

    // The thread starts with the first call.
    void start();
    void ask(SImportReadJob* job);
    // True when the job is done: it is the caller's again. Otherwise it is the job parkUntilDone waits for.
    bool takeWhenDone(SImportReadJob* job);
    // False when the wake is armed: the caller parks. True when the awaited job got done meanwhile.
    bool parkUntilDone();
    // The job is deleted now, or by the reader once the work in hand ends.
    void abandon(SImportReadJob* job);

    // Tests: called on the reader threads before each job.
    static void setHook(void (*hook)());

private:
    // One thread and its queue: file jobs on one, listings on the other.
    struct SLane {
        std::condition_variable mCondition;
        std::deque<SImportReadJob*> mQueue;
        std::thread mThread;
    };

    SLane& getLane(const SImportReadJob& job);
    void runJobs(SLane& lane);

    CEventHandler* mWaker;
    OSType mWakeKind;
    // Guards both lanes' queues and the jobs' done and abandoned marks.
    std::mutex mMutex;
    SLane mLanes[2];
    SImportReadJob* mAwaited = nullptr;
    bool mIsWakeArmed = false;
    bool mShouldQuit = false;
};
