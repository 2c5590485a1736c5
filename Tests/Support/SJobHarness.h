// The stage the batch-job tests run on: the plain main loop, a clock that the events and the jobs both read, a
// listener that copies every event of a conversion job as it is delivered, and a scripted responder that stands in
// for the interface: it records each prompt and answers it on the next pass with the next scripted answer.
// An unscripted prompt fails the test. Log entries are kept by SLogRecorder.

#pragma once

#include "CEventHandler.h"
#include "CFolderX.h"
#include "CMediaAssetProcessor.h"
#include "CMediaFile.h"
#include "CTimeInfo.h"
#include "MediaAssetProcessorUI.h"
#include "SUniversalTime.h"
#include "../Platform/Events/EventTestSupport.h"
#include "SLogRecorder.h"
#include "TestUniversalTime.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace JobHarness {

inline std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// The loops' clock and the universal time move together: events throttle by one, jobs sleep by the other.
// A stopped clock holds the universal time too, for tests whose outcome hangs on time sliced by it: a stall of
// the machine then changes nothing. The clock runs again when it goes.
class SJobClock {
public:
    SJobClock() { set(EventTestSupport::kStartTime); }
    ~SJobClock() { TestClock::setUniversalTime(mNow); }
    void set(double time)
    {
        mNow = time;
        Host::CRunLoop::setCurrentTime(time);
        TestClock::setUniversalTime(time, mIsStopped);
    }
    void advance(double seconds) { set(mNow + seconds); }
    void stop()
    {
        mIsStopped = true;
        set(mNow);
    }
    double now() const { return mNow; }

private:
    double mNow = 0.0;
    bool mIsStopped = false;
};

// The main loop of the test; each pass moves the clock on by the step first.
class SJobStage {
public:
    explicit SJobStage(double passStep = 0.05) : mPassStep(passStep) {}

    // A pass rests a little after it runs, as a real loop waits for its timers: a job whose workers run returns
    // from its pass at once, and a pass count alone would then not give a loaded machine's workers time to end.
    void pump()
    {
        mClock.advance(mPassStep);
        mScope.runPass();
        mPasses++;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // False when the limit of passes came first.
    bool pumpUntil(const std::function<bool()>& condition, int limit = 100000)
    {
        for (int count = 0; count < limit; count++) {
            if (condition())
                return true;
            pump();
        }
        return condition();
    }

    EventTestSupport::SMainLoopScope mScope;
    SJobClock mClock;
    double mPassStep;
    int mPasses = 0;
    SLogRecorder mLog;
};

// One event of the job as it was at delivery.
struct SJobEvent {
    OSType mKind = 0;
    double mTime = 0.0;
    int mPass = 0;
    std::string mStartText;
    std::string mName;
    std::string mOutputNames;
    std::string mStatus;
    double mPosition = 0.0, mDoneTotal = 0.0, mLength = 0.0, mWorkTotal = 0.0;
    const void* mAsset = nullptr;
    std::vector<std::string> mFiles;
};

class SJobListener : public CEventHandler {
public:
    explicit SJobListener(const SJobStage& stage) : mStage(stage) {}

    SError handleEvent(const CEvent& event) override
    {
        SJobEvent copy;
        copy.mKind = event.getKind();
        copy.mTime = mStage.mClock.now();
        copy.mPass = mStage.mPasses;
        using P = CMediaAssetProcessor;
        auto text = [&event](OSType name) {
            return sText(*static_cast<const CString*>(event.getObjectParameter(name)));
        };
        auto seconds = [&event](OSType name) {
            return (double) static_cast<const CTimeInfo*>(event.getObjectParameter(name))->getSecondCount();
        };
        switch (event.getKind()) {
            case P::kKindStarted:
                copy.mStartText = text(P::kParameterStartText);
                break;
            case P::kKindProgress:
                copy.mName = text(P::kParameterName);
                copy.mOutputNames = text(P::kParameterOutputNames);
                copy.mStatus = text(P::kParameterStatus);
                copy.mPosition = seconds(P::kParameterPosition);
                copy.mDoneTotal = seconds(P::kParameterDoneTotal);
                copy.mLength = seconds(P::kParameterLength);
                copy.mWorkTotal = seconds(P::kParameterWorkTotal);
                copy.mAsset = event.getObjectParameter(P::kParameterAsset);
                break;
            case P::kKindItemDone: {
                copy.mAsset = event.getObjectParameter(P::kParameterAsset);
                copy.mLength = seconds(P::kParameterLength);
                auto* files = static_cast<const TPtrArray<CMediaFile*>*>(event.getObjectParameter(P::kParameterMediaFiles));
                for (CMediaFile* file : *files)
                    copy.mFiles.push_back(sText(file->getName()));
                break;
            }
            default:
                break;
        }
        mEvents.push_back(copy);
        if (mAction)
            mAction(mEvents.back());
        return kNoError;
    }

    std::vector<SJobEvent> of(OSType kind) const
    {
        std::vector<SJobEvent> found;
        for (const SJobEvent& event : mEvents)
            if (event.mKind == kind)
                found.push_back(event);
        return found;
    }
    bool hasFinished() const { return !of(CMediaAssetProcessor::kKindFinished).empty(); }
    // "Pro1 Pro2 Pro3 ..." with runs of "Pro3" written once.
    std::string kinds(bool foldProgress = true) const
    {
        std::string kinds;
        for (const SJobEvent& event : mEvents) {
            std::string kind = EventTestSupport::sCodeText(event.mKind);
            if (foldProgress && (kind == "Pro3") && (kinds.size() >= 4) && (kinds.substr(kinds.size() - 4) == "Pro3"))
                continue;
            kinds += (kinds.empty() ? "" : " ") + kind;
        }
        return kinds;
    }

    const SJobStage& mStage;
    std::vector<SJobEvent> mEvents;
    // Runs inside the delivery, as a window would.
    std::function<void(const SJobEvent&)> mAction;
};

// Runs the reply on the next pass of the main loop, unless the flag's owner (a scripted interface) went first.
inline void sReplyLater(const std::shared_ptr<bool>& alive, std::function<void()> reply)
{
    struct SPending {
        std::shared_ptr<bool> mAlive;
        std::function<void()> mReply;
    };
    auto deliver = [](void* userData) {
        std::unique_ptr<SPending> pending(static_cast<SPending*>(userData));
        if (*pending->mAlive)
            pending->mReply();
    };
    Host::CRunLoop::getMain().post(deliver, new SPending{alive, std::move(reply)});
}

// The answers a user may give.
enum class EAnswer { kReplace, kReplaceAndRemember, kSkip, kSkipAndRemember, kStop, kContinue, kKeepTarget,
                     kLimitedTarget, kFolder, kCancel, kOK };

struct SPromptRecord {
    std::string mKey;
    std::string mValue;
    std::string mOtherValue;
};

// The answers a scripted responder gives, in order, each on a later pass; a prompt with none left fails the test.
class SScriptedAnswers {
public:
    ~SScriptedAnswers() { *mAlive = false; }

    void script(std::initializer_list<EAnswer> answers) { mAnswers.insert(mAnswers.end(), answers); }
    void scriptFolder(const CFolderX& folder)
    {
        mAnswers.push_back(EAnswer::kFolder);
        mFolder = folder;
    }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> keys;
        for (const SPromptRecord& prompt : mPrompts)
            keys.push_back(prompt.mKey);
        return keys;
    }

    std::vector<SPromptRecord> mPrompts;
    int mSheetShows = 0;
    int mSheetHides = 0;

protected:
    template <typename TJob, typename FReply> void answerLater(TJob& job, const std::string& key, FReply reply)
    {
        if (mAnswers.empty()) {
            ADD_FAILURE() << "unscripted prompt " << key;
            return;
        }
        EAnswer answer = mAnswers.front();
        mAnswers.pop_front();
        CFolderX folder = mFolder;
        sReplyLater(mAlive, [&job, key, answer, folder, reply] { reply(job, key, answer, folder); });
    }

private:
    std::deque<EAnswer> mAnswers;
    CFolderX mFolder;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

class SScriptedResponder : public CMediaAssetProcessorUIInterface, public SScriptedAnswers {
public:
    SScriptedResponder() { CMediaAssetProcessorUI::setInterface(this); }
    ~SScriptedResponder() override { CMediaAssetProcessorUI::setInterface(nullptr); }

    void showAlert(const SMediaAssetProcessorUIInfo&, CMediaAssetProcessor& job,
                   const SMediaAssetProcessorPrompt& prompt) override
    {
        std::string key = sText(prompt.mKey);
        mPrompts.push_back({key, sText(prompt.mValue), sText(prompt.mOtherValue)});
        answerLater(job, key);
    }
    void showFormatNotSupported(const SMediaAssetProcessorUIInfo&, CMediaAssetProcessor& job, CMediaAsset&,
                                CFileMediaInfo&) override
    {
        mPrompts.push_back({"formatNotSupported", "", ""});
        answerLater(job, "formatNotSupported");
    }
    void showChooseFolder(const SMediaAssetProcessorUIInfo&, CMediaAssetProcessor& job) override
    {
        mPrompts.push_back({"chooseFolder", "", ""});
        answerLater(job, "chooseFolder");
    }
    void showProgressSheet(const SMediaAssetProcessorUIInfo&) override { mSheetShows++; }
    void hideProgressSheet(const SMediaAssetProcessorUIInfo&) override { mSheetHides++; }

private:
    void answerLater(CMediaAssetProcessor& job, const std::string& key)
    {
        SScriptedAnswers::answerLater(job, key, sReply);
    }

    static void sReply(CMediaAssetProcessor& job, const std::string& key, EAnswer answer, const CFolderX& folder)
    {
        using P = CMediaAssetProcessor;
        bool remember = (answer == EAnswer::kReplaceAndRemember) || (answer == EAnswer::kSkipAndRemember);
        if ((key == "assetIsProtected") || (key == "cantFindFile") || (key == "fileHasNoAudio"))
            job.skipAsset();
        else if (key == "noExtensionSetDefined")
            job.skipItem();
        else if ((key == "overwritingSourceFile") || (key == "overwritingSourceFiles") || (key == "cantDeleteFile"))
            job.skipItemOrStop((answer == EAnswer::kStop) ? P::kAnswerStop : P::kAnswerSkip);
        else if (key == "filesAreIdentical")
            job.replyToCollision((answer == EAnswer::kStop) ? P::kAnswerStop : P::kAnswerContinue);
        else if (key == "normalizeWillClip")
            job.replyToNormalizeWillClip((answer == EAnswer::kStop) ? P::kAnswerStopNormalizing :
                                         (answer == EAnswer::kKeepTarget) ? P::kAnswerKeepTarget :
                                         P::kAnswerLimitedTarget);
        else if (key == "formatNotSupported")
            job.replyToFormatNotSupported((answer == EAnswer::kOK) ? P::kAnswerContinue : P::kAnswerSkip);
        else if (key == "chooseFolder")
            job.replyToChooseFolder(answer != EAnswer::kFolder, folder);
        else
            job.replyToOutputConflict((answer == EAnswer::kStop) ? P::kAnswerStop :
                                      ((answer == EAnswer::kReplace) || (answer == EAnswer::kReplaceAndRemember)) ?
                                      P::kAnswerOverwrite : P::kAnswerSkip, remember);
    }

};

} // namespace JobHarness

// The copier's stand-ins: a listener that copies each of its events as delivered and a scripted responder for its
// prompts, answering on the next pass as the processor's does.
#include "CMediaAssetCopier.h"
#include "CMediaAssetCopierUI.h"

namespace JobHarness {

struct SCopierEvent {
    OSType mKind = 0;
    int mPass = 0;
    std::string mStartText;
    UInt32 mFilesDone = 0, mFileCount = 0;
    UInt64 mFileBytesDone = 0, mFileSize = 0, mBytesDone = 0, mByteCount = 0;
    std::string mSourceName, mDestinationName;
};

class SCopierListener : public CEventHandler {
public:
    explicit SCopierListener(const SJobStage& stage) : mStage(stage) {}

    SError handleEvent(const CEvent& event) override
    {
        using C = CMediaAssetCopier;
        SCopierEvent copy;
        copy.mKind = event.getKind();
        copy.mPass = mStage.mPasses;
        if (copy.mKind == C::kKindStarted)
            copy.mStartText = sText(*static_cast<const CString*>(event.getObjectParameter(C::kParameterStartText)));
        if (copy.mKind == C::kKindProgress) {
            event.getParameter(C::kParameterFilesDone, 'magn', sizeof(UInt32), &copy.mFilesDone);
            event.getParameter(C::kParameterFileCount, 'magn', sizeof(UInt32), &copy.mFileCount);
            event.getParameter(C::kParameterFileBytesDone, 'ucom', sizeof(UInt64), &copy.mFileBytesDone);
            event.getParameter(C::kParameterFileSize, 'ucom', sizeof(UInt64), &copy.mFileSize);
            event.getParameter(C::kParameterBytesDone, 'ucom', sizeof(UInt64), &copy.mBytesDone);
            event.getParameter(C::kParameterByteCount, 'ucom', sizeof(UInt64), &copy.mByteCount);
            copy.mSourceName = sText(*static_cast<const CString*>(event.getObjectParameter(C::kParameterSourceName)));
            copy.mDestinationName =
                    sText(*static_cast<const CString*>(event.getObjectParameter(C::kParameterDestinationName)));
        }
        mEvents.push_back(copy);
        return kNoError;
    }

    std::vector<SCopierEvent> of(OSType kind) const
    {
        std::vector<SCopierEvent> found;
        for (const SCopierEvent& event : mEvents)
            if (event.mKind == kind)
                found.push_back(event);
        return found;
    }
    bool hasFinished() const { return !of(CMediaAssetCopier::kKindFinished).empty(); }

    const SJobStage& mStage;
    std::vector<SCopierEvent> mEvents;
};

class SScriptedCopierResponder : public CMediaAssetCopierUIInterface, public SScriptedAnswers {
public:
    SScriptedCopierResponder() { CMediaAssetCopierUI::setInterface(this); }
    ~SScriptedCopierResponder() override { CMediaAssetCopierUI::setInterface(nullptr); }

    void showAlert(const SMediaAssetProcessorUIInfo&, CMediaAssetCopier& copier,
                   const SMediaAssetProcessorPrompt& prompt) override
    {
        std::string key = sText(prompt.mKey);
        mPrompts.push_back({key, sText(prompt.mValue), ""});
        answerLater(copier, key);
    }
    void showChooseFolder(const SMediaAssetProcessorUIInfo&, CMediaAssetCopier& copier) override
    {
        mPrompts.push_back({"chooseFolder", "", ""});
        answerLater(copier, "chooseFolder");
    }
    void showProgressSheet(const SMediaAssetProcessorUIInfo&) override { mSheetShows++; }
    void hideProgressSheet(const SMediaAssetProcessorUIInfo&) override { mSheetHides++; }

private:
    void answerLater(CMediaAssetCopier& copier, const std::string& key)
    {
        SScriptedAnswers::answerLater(copier, key, sReply);
    }

    static void sReply(CMediaAssetCopier& copier, const std::string& key, EAnswer answer, const CFolderX& folder)
    {
        using C = CMediaAssetCopier;
        bool remember = (answer == EAnswer::kReplaceAndRemember) || (answer == EAnswer::kSkipAndRemember);
        UInt32 choice = (answer == EAnswer::kStop) ? C::kAnswerStop :
                ((answer == EAnswer::kReplace) || (answer == EAnswer::kReplaceAndRemember)) ? C::kAnswerReplace :
                C::kAnswerSkip;
        if (key == "cantFindFile")
            copier.replyToCantFindFile();
        else if (key == "cantDeleteFile")
            copier.replyToCantDeleteFile();
        else if ((key == "overwritingSourceFile") || (key == "overwritingSourceFiles"))
            copier.replyToOverwritingSource(choice);
        else if (key == "chooseFolder")
            copier.replyToChooseDestinationFolder(answer != EAnswer::kFolder, folder);
        else
            copier.replyToFileConflict(choice, remember);
    }

};

} // namespace JobHarness
