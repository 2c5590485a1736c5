/*
 * Takes the families one at a time: doWork reads the stored state and the scheme key once, then
 * passes both to scanFamily, which fills, sorts and restores a family's plug-ins before judging
 * those still due. A verdict reaches validate by one of two routes, a call carried to the main
 * thread or a pool of workers whose results are collected in list order. Only the scan's own
 * thread writes to the registry's plug-in records here. The main thread has to be serving calls
 * meanwhile, which runOnMainLoop arranges when nothing else does.
 */
#include "CAudioPluginRegistryFindPluginsThread.h"

#include "CArrayX.h"
#include "CAudioPluginRegistry.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CLogServices.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CStoredValues.h"
#include "XPreferences.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const SPref kSettingsPref("audioPluginFactorySettings64");
const SUInt32Pref kValidationKeyPref("audioPluginFactoryValidationKey", 0);
// Compared for equality only, so changing this number in either direction makes every plug-in due
// for validation again at the next scan.
constexpr UInt32 kValidationScheme = 3;
const CString kFamilyTypeKey("familyType");
const CString kPluginArrayKey("pluginArray");
const CString kNameKey("name");

// Carries the question to the main thread and the answer back. It lives on the waiting scan's
// stack, so it must not be used once that wait is over.
struct SValidation {
    CAudioPluginInfo::ValidationProc mProc;
    CString mName;
    bool mResult;
};

void* sValidateOnMainThread(void* userData)
{
    auto& validation = *static_cast<SValidation*>(userData);
    validation.mResult = validation.mProc(validation.mName);
    return nullptr;
}

// From the scan, which waits meanwhile.
bool sGetVerdictOnMainThread(const CAudioPluginInfo& info)
{
    SValidation validation{info.mValidationProc, info.mName, false};
    executeProcOnMainThread(sValidateOnMainThread, &validation);
    return validation.mResult;
}

void sLog(const char* text)
{
    CLogServices::logMessage(CString(text));
}

// The first entry with the family's type wins. Without a match the array is empty, so sRestore
// finds nothing and the plug-ins keep the values they were registered with.
CArrayX sGetStoredPlugins(const CArrayX& families, UInt32 familyType)
{
    for (UInt32 index = 0; index < families.getCount(); index++) {
        CDictionaryX family = families.getDictionaryAtIndex(index);
        if (family.getUInt32(kFamilyTypeKey, 0) == familyType)
            return CStoredValues::getArrayOf(family, kPluginArrayKey, CArrayX::kItemTypeDictionary);
    }
    return CArrayX();
}

// Whether stored settings were loaded.
bool sRestore(CAudioPluginInfo& info, const CArrayX& storedPlugins)
{
    // The first entry of that name settles it; a later duplicate is not looked at.
    for (UInt32 index = 0; index < storedPlugins.getCount(); index++) {
        CDictionaryX stored = storedPlugins.getDictionaryAtIndex(index);
        if (!stored.getString(kNameKey, CString::mEmpty).equals(info.mName, CString::kCompareDefault))
            continue;
        if (stored.getCount() == 0)
            return false;
        CAudioPluginRegistry::readAudioPluginInfo(info, stored);
        return true;
    }
    return false;
}

// Ends the main loop when the scan it waits for has ended.
class CScanEndHandler : public CEventHandler {
public:
    SError handleEvent(const CEvent& event) override
    {
        // Other kinds, such as progress, must pass without effect, or the loop would end while the
        // scan still needs the main thread.
        if (event.getKind() == CThreadX::kEndedKind)
            Host::CRunLoop::getMain().quit();
        return kNoError;
    }
};

} // namespace

// The workers take the validations in the order given; each one's reports are kept with it until the scan makes
// them. A worker reads only its own copy of the procedure and name, never the registry.
class CAudioPluginRegistryFindPluginsThread::CSideBySideValidations {
public:
    explicit CSideBySideValidations(const std::vector<CAudioPluginInfo*>& infos)
    {
        // The job list is complete before the first thread starts and does not change afterwards,
        // so workers can rely on its size and elements.
        for (const CAudioPluginInfo* info : infos)
            mJobs.push_back(std::make_unique<SJob>(SJob{info->mValidationProc, info->mName, {}}));
        // Never more threads than jobs: with 8 hardware threads, 3 jobs get 3 workers. Where the
        // hardware count is unknown and reported as 0, the limit is 2.
        size_t threadCount = std::min<size_t>(std::max(2u, std::thread::hardware_concurrency()), infos.size());
        for (size_t index = 0; index < threadCount; index++)
            mThreads.emplace_back([this] { work(); });
    }

    // Workers leave only when no job is left to take, so this waits for validations whose verdict
    // was not collected too. Destroying a thread that was not joined would terminate the program.
    ~CSideBySideValidations()
    {
        for (std::thread& thread : mThreads)
            thread.join();
    }

    // Waits for the next validation in order, makes its reports and answers its verdict.
    bool finishNext()
    {
        // May be called at most once per plug-in given to the constructor, as the position is not
        // checked against the end of the list.
        SJob& job = *mJobs[mFinished++];
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // The worker fills in the reports before it sets the flag under this mutex, so once
            // the flag is seen the reports are complete and can be read without the lock.
            mEnded.wait(lock, [&job] { return job.mIsDone; });
        }
        for (const SReport& report : job.mReports)
            CLogServices::report(report.mKind, report.mText);
        return job.mResult;
    }

private:
    struct SReport {
        CLogServices::EReportKind mKind;
        CString mText;
    };

    struct SJob {
        CAudioPluginInfo::ValidationProc mProc;
        CString mName;
        std::vector<SReport> mReports;
        bool mResult = false;
        bool mIsDone = false;
    };

    // Needs no lock: a job belongs to the one worker that took it, and the scan does not read the
    // list before the job is done.
    static void keepReport(CLogServices::EReportKind kind, const CString& text, void* job)
    {
        static_cast<SJob*>(job)->mReports.push_back(SReport{kind, text});
    }

    // The mutex is held while a job is taken or its result stored and released while the procedure
    // runs, which is what lets validations overlap. With 3 jobs and 2 workers, whichever worker
    // ends first takes the third.
    void work()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (mTaken < mJobs.size()) {
            SJob& job = *mJobs[mTaken++];
            lock.unlock();
            CLogServices::setCaptureOnThisThread(keepReport, &job);
            bool result = job.mProc(job.mName);
            // Ends the capture before the job is marked done, so that nothing can be added to the
            // reports once the scan may read them.
            CLogServices::setCaptureOnThisThread(nullptr, nullptr);
            lock.lock();
            job.mResult = result;
            job.mIsDone = true;
            mEnded.notify_all();
        }
    }

    std::vector<std::unique_ptr<SJob>> mJobs;
    size_t mTaken = 0;
    // Only the scan's.
    size_t mFinished = 0;
    // Guards mTaken and each job's mResult and mIsDone.
    std::mutex mMutex;
    std::condition_variable mEnded;
    std::vector<std::thread> mThreads;
};

CAudioPluginRegistryFindPluginsThread::CAudioPluginRegistryFindPluginsThread(UInt32 flags, CEventHandler* handler) :
    CThreadX(CString("Audio Plugin Registry Find Plugins"), flags & ~kFlagStartAtOnce, handler)
{
    // The flag is withheld from the base class because a thread started in its constructor could
    // reach doWork before this class's override is in place.
    if ((flags & kFlagStartAtOnce) != 0)
        start();
}

CAudioPluginRegistryFindPluginsThread::~CAudioPluginRegistryFindPluginsThread()
{
    // Done here rather than left to the base destructor, by which time the doWork override is
    // gone.
    stop();
}

void CAudioPluginRegistryFindPluginsThread::validate(CAudioPluginFamilyInfo& family, CAudioPluginInfo& info,
                                                     Float32 progress, CSideBySideValidations* sideBySide)
{
    postProgress(CString("Validating ") + family.mName + CString(" plugin: ") + info.mName, progress);
    sLog("\t\t\tValidating...");
    // finishNext is not told which plug-in is meant; its verdict fits info only because the calls
    // come in the order of the list the workers were given.
    bool isValid = (sideBySide != nullptr) ? sideBySide->finishNext() : sGetVerdictOnMainThread(info);
    // Means judged, not passed: a failed plug-in is marked too, and mIsUsable holds the outcome.
    info.mIsValidated = true;
    info.mIsUsable = isValid;
    if (isValid)
        gNewAudioPluginValidated = true;
    sLog(isValid ? "\t\t\tPassed" : "\t\t\tFailed");
}

void CAudioPluginRegistryFindPluginsThread::scanFamily(CAudioPluginFamilyInfo& family, Float32 progress,
                                                       Float32 share, const CArrayX& stored, bool isCurrentScheme)
{
    CLogServices::logMessage(CString("\t") + family.mName);
    postProgress(CString("Finding ") + family.mName + CString(" plugins..."), progress);
    sLog("\t\tInitializing...");
    // Registers the family's plug-ins, so sorting and restoring can only follow it.
    family.mInitProc();
    CArrayX storedPlugins = sGetStoredPlugins(stored, family.mFamilyType);
    if (storedPlugins.getCount() > 0)
        sLog("\t\tLoaded family settings");

    // The order must stay fixed from here on, since isLoaded and the workers' jobs are matched to
    // plug-ins by position.
    CAudioPluginRegistry::sortAudioPluginInfos(family);
    postProgress(CString("Loading ") + family.mName + CString(" plugins settings..."), progress);
    // Everything restored first, so that the validations to come are known before the first is due.
    std::vector<bool> isLoaded;
    std::vector<CAudioPluginInfo*> unvalidated;
    for (CAudioPluginInfo* info : family.mPlugins) {
        isLoaded.push_back(sRestore(*info, storedPlugins));
        // An outdated scheme discards only the validation; the restored enabled flag, default
        // settings and presets stay.
        if (!isCurrentScheme)
            info->mIsValidated = false;
        if (!info->mIsValidated)
            unvalidated.push_back(info);
    }
    // Destroyed on leaving this method, so a family's workers have ended before the next family's
    // init procedure runs.
    std::unique_ptr<CSideBySideValidations> sideBySide;
    if (family.mValidatesSideBySide && !unvalidated.empty())
        sideBySide = std::make_unique<CSideBySideValidations>(unvalidated);

    // With 3 families the share is 0.3 and the second starts at 0.4; if it has 4 plug-ins the step
    // is 0.075, so its third reports 0.55. The lower bound of 1 avoids dividing by zero for a
    // family without plug-ins.
    Float32 pluginShare = share / (Float32) std::max<UInt32>(family.mPlugins.getCount(), 1);
    for (UInt32 index = 0; index < family.mPlugins.getCount(); index++) {
        CAudioPluginInfo& info = *family.mPlugins[index];
        CLogServices::logMessage(CString("\t\t") + info.mName);
        if (isLoaded[index])
            sLog("\t\t\tLoaded settings");
        // Still the same condition that filled unvalidated, because validate changes the flag only
        // for the plug-in at hand. That keeps the calls and the jobs in step.
        if (!info.mIsValidated)
            validate(family, info, (Float32) index * pluginShare + progress, sideBySide.get());
        if (info.mIsUsable)
            CLogServices::logMessage(CString("\t\t\tLoaded with ") + CString(info.mPresets.getCount()) +
                                     CString(" user presets"));
        else
            sLog("\t\t\tIgnoring");
    }
}

UInt64 CAudioPluginRegistryFindPluginsThread::doWork()
{
    sLog("CAudioPluginRegistry - Starting up...");
    TPtrArray<CAudioPluginFamilyInfo*>* families = CAudioPluginRegistry::getAudioPluginFamilies();
    if ((families != nullptr) && !families->isEmpty()) {
        // Has to be read before the key is overwritten below, or the stored scheme would always
        // look current.
        bool isCurrentScheme = CPreferences::getUInt32(kValidationKeyPref, CString::mEmpty) == kValidationScheme;
        if (!isCurrentScheme)
            sLog("\tRedoing validation because the process has been updated");
        CPreferences::set(kValidationKeyPref, kValidationScheme);

        postProgress(CString("Loading Plugin settings..."), 0.0f);
        CArrayX stored = CStoredValues::getArrayOf(sGetArrayXPref(kSettingsPref, CString::mEmpty),
                CArrayX::kItemTypeDictionary);
        CAudioPluginRegistry::sortAudioPluginFamilies();
        // The first tenth of the progress belongs to loading the settings; the families divide the
        // remaining 0.9 equally, whatever their number of plug-ins.
        Float32 share = 0.9f / (Float32) families->getCount();
        for (UInt32 index = 0; index < families->getCount(); index++)
            scanFamily(*(*families)[index], (Float32) index * share + 0.1f, share, stored, isCurrentScheme);
    }
    // Has to precede the save, which writes nothing until the registry is marked started. Both
    // happen even when no family is registered.
    CAudioPluginRegistry::setStarted();
    CAudioPluginRegistry::saveAudioPluginInfos();
    sLog("\tCAudioPluginRegistry - Finished starting up");
    return 0;
}

void CAudioPluginRegistryFindPluginsThread::runOnMainLoop()
{
    // Declared before the scan so that it is destroyed after it and outlives the events sent to
    // it.
    CScanEndHandler handler;
    CAudioPluginRegistryFindPluginsThread scan(kFlagPostEvents, &handler);
    // If the thread does not start, no end event will come to quit the loop, so the loop is not
    // entered.
    if (scan.start() == kNoError)
        Host::CRunLoop::getMain().run();
}
