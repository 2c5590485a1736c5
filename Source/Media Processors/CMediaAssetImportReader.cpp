/*
 * Runs file jobs and folder listings on two threads, each with its own queue, for one client that
 * asks for jobs and later takes them. One mutex covers the passage of a job from the queue to its
 * done mark; while the job runs, the reader has it alone and works without the lock. The client
 * calls takeWhenDone, which names the awaited job, and then parkUntilDone, which arms the wake if
 * that job is still not done. The thread that finishes the awaited job posts the wake event.
 */
#include "CMediaAssetImportReader.h"

#include "CArray.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaFileMetadata.h"
#include "ImportFileIdentification.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <pthread.h>

namespace {

// Atomic because it is set on one thread while the reader threads load it.
std::atomic<void (*)()> sHook(nullptr);

} // namespace

SImportReadJob::SImportReadJob(EKind kind) : mKind(kind) {}

SImportReadJob::~SImportReadJob()
{
    // Only files still in the list are deleted: whoever takes them over must clear the list, or
    // they would be freed twice.
    for (SListedFile& file : mFiles)
        delete file.mFile;
}

SImportReadJob* SImportReadJob::makeListingJob(const CFolderX& folder)
{
    SImportReadJob* job = new SImportReadJob(EKind::kListing);
    // The job works on its own copy of the folder object, so the caller's may go away while the
    // reader is busy.
    job->mFolder = std::make_unique<CFolderX>(folder);

    return job;
}

SImportReadJob* SImportReadJob::makeFileJob(const CFileX& file, const CString& name, UInt32 options)
{
    SImportReadJob* job = new SImportReadJob(EKind::kFile);
    job->mFile = std::make_unique<CFileX>(file);
    job->mName = name;
    job->mOptions = options;

    return job;
}

void SImportReadJob::setKnown(UInt64 size, Float64 modificationDate)
{
    // To be called before the job is asked for, as the reader looks at these fields without a
    // lock.
    mIsKnown = true;
    mKnownSize = size;
    mKnownModificationDate = modificationDate;
}

void SImportReadJob::run()
{
    if (mKind == EKind::kListing)
        list();
    else
        readFile();
}

void SImportReadJob::list()
{
    TPtrArray<CFolderX*> folders;
    TPtrArray<CFileX*> files;
    mFolder->getContents(&folders, &files);
    for (CFolderX* folder : folders)
        mFolders.push_back(SFolder{std::unique_ptr<CFolderX>(folder), folder->isPackage(), folder->getPath()});
    // By name as the importer's steps take them, sorted here so that no step of theirs waits for the collator.
    if (files.getCount() < 2) {
        for (CFileX* file : files)
            mFiles.push_back(SListedFile{file, file->getName()});
        return;
    }
    // Found again by their text objects, which the sorted names share: no name is converted or compared again.
    TNArray<CString> names;
    std::unordered_map<const Host::CText*, CFileX*> byText;
    byText.reserve(files.getCount());
    for (CFileX* file : files) {
        names.add(file->getName());
        // The key comes from the copy held in names, which lives until the sorted names have been
        // looked up.
        byText.emplace(names[names.getCount() - 1].getOSString(), file);
    }
    for (const CString& name : CString::sorted(names, CString::kCompareDefault))
        mFiles.push_back(SListedFile{byText.at(name.getOSString()), name});
}

void SImportReadJob::readFile()
{
    // Hidden (or unreadable), links (also to folders, so links are never followed), FIFOs (an open would block),
    // sockets and devices are passed over alike.
    SFileXStatus status;
    // The name is tested first, so a hidden file costs no file access, and the kind is looked at
    // only when the status could be read.
    if (mName.hasPrefix(CString::mPeriod) || (mFile->getStatus(status) != kNoError) ||
            (status.mKind != SFileXStatus::kKindRegular)) {
        mResult = EResult::kPassedOver;
        return;
    }
    // Both values must match exactly: with a known size of 1000 and date of 5.0, a file of 1000
    // bytes dated 6.0 is identified again.
    if (mIsKnown && (status.mSize == mKnownSize) && (status.mModificationDate == mKnownModificationDate)) {
        mResult = EResult::kUnchanged;
        // Size and date say nothing about the comment, so it is read even for an unchanged file
        // when the options ask for it.
        if ((mOptions & 2) != 0)
            mComment = mFile->getFinderComment();
        return;
    }
    mFileInfo = std::make_unique<CFileMediaInfo>(nullptr);
    mMetadata = std::make_unique<CMediaFileMetadata>();
    if (sIDFile(mOptions, *mFile, *mFileInfo, *mMetadata)) {
        mResult = EResult::kIdentified;
        return;
    }
    mResult = EResult::kNotIdentified;
    // Only an identified job carries a file info and metadata, so whatever was filled in before
    // the failure is dropped.
    mFileInfo.reset();
    mMetadata.reset();
}

CMediaAssetImportReader::CMediaAssetImportReader(CEventHandler* waker, OSType wakeKind) :
        mWaker(waker), mWakeKind(wakeKind)
{
}

CMediaAssetImportReader::~CMediaAssetImportReader()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set under the lock, so that a thread cannot test its wait condition just before the
        // change and then sleep through the notification.
        mShouldQuit = true;
        for (SLane& lane : mLanes) {
            for (SImportReadJob* job : lane.mQueue)
                delete job;
            lane.mQueue.clear();
        }
    }
    // The lock is released by now: a thread needs it to finish its job and see the quit mark, so
    // joining with it held would never end.
    for (SLane& lane : mLanes) {
        lane.mCondition.notify_all();
        if (lane.mThread.joinable())
            lane.mThread.join();
    }
}

void CMediaAssetImportReader::start()
{
    // A thread that is joinable was started before, which makes repeated calls harmless. The lane
    // is captured by reference and stays put, being an element of a member array.
    for (SLane& lane : mLanes)
        if (!lane.mThread.joinable())
            lane.mThread = std::thread([this, &lane] { runJobs(lane); });
}

CMediaAssetImportReader::SLane& CMediaAssetImportReader::getLane(const SImportReadJob& job)
{
    return mLanes[(job.mKind == SImportReadJob::EKind::kListing) ? 1 : 0];
}

void CMediaAssetImportReader::ask(SImportReadJob* job)
{
    SLane& lane = getLane(*job);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        lane.mQueue.push_back(job);
    }
    lane.mCondition.notify_one();
}

bool CMediaAssetImportReader::takeWhenDone(SImportReadJob* job)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Taking a look cancels a wake armed earlier, since the caller is plainly running. After a
    // true result the reader no longer touches the job, so its results can be read without the
    // lock.
    mIsWakeArmed = false;
    mAwaited = job->mIsDone ? nullptr : job;

    return job->mIsDone;
}

bool CMediaAssetImportReader::parkUntilDone()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Looks at the done mark again under the lock that sets it: a job that finished since
    // takeWhenDone is noticed here, instead of leaving the caller parked with no wake to come.
    if ((mAwaited == nullptr) || mAwaited->mIsDone)
        return true;
    mIsWakeArmed = true;

    return false;
}

void CMediaAssetImportReader::abandon(SImportReadJob* job)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mAwaited == job) {
        mAwaited = nullptr;
        mIsWakeArmed = false;
    }
    // Three cases: a job still queued is removed and deleted, a finished one is deleted, and one
    // being run is only marked, because the reader is still using it.
    std::deque<SImportReadJob*>& queue = getLane(*job).mQueue;
    auto queued = std::find(queue.begin(), queue.end(), job);
    if (queued != queue.end()) {
        queue.erase(queued);
        delete job;
    } else if (job->mIsDone)
        delete job;
    else
        job->mIsAbandoned = true;
}

void CMediaAssetImportReader::setHook(void (*hook)())
{
    sHook.store(hook);
}

void CMediaAssetImportReader::runJobs(SLane& lane)
{
    // Linux allows thread names of 15 characters and a terminating null, which this one fills
    // exactly.
    pthread_setname_np(pthread_self(), "Media Asset Imp");
    CLogServices::setLogOnlyOnThisThread(true);
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        lane.mCondition.wait(lock, [this, &lane] { return mShouldQuit || !lane.mQueue.empty(); });
        if (mShouldQuit)
            return;
        SImportReadJob* job = lane.mQueue.front();
        lane.mQueue.pop_front();
        // The job runs without the lock, so the main thread can ask, take and abandon meanwhile.
        lock.unlock();
        if (void (*hook)() = sHook.load())
            hook();
        job->run();
        lock.lock();
        // Nobody waits for an abandoned job, so it is deleted here without a done mark or a wake.
        if (job->mIsAbandoned) {
            delete job;
            continue;
        }
        job->mIsDone = true;
        if (mIsWakeArmed && (mAwaited == job)) {
            // Disarmed before the event is posted, so each arming brings at most one wake.
            mIsWakeArmed = false;
            mAwaited = nullptr;
            CEvent event(mWakeKind);
            event.post(mWaker, true);
        }
    }
}
