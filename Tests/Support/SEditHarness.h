// The stage the edit-model tests run on, over the job stage (its main loop and clock): a scripted editor interface
// that records every request and answers on a later pass (an unscripted question fails the test), a listener that
// records the action ends "AEA1" (with their flags), "AEA2" and the analysis notices "AES1", WAVE fixtures, and
// the working file's frames as a vector.

#pragma once

#include "CAudioEditAction.h"
#include "CAudioEditActionUI.h"
#include "CAudioEditSession.h"
#include "CEditMediaFile.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CRunLoop.h"
#include "CTimeInfo.h"
#include "SJobHarness.h"
#include "../Media Files/SEditMediaFileFixtures.h"
#include "../Media Processors/ImportFixtures.h"
#include "../Platform/Events/EventTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EditHarness {

using JobHarness::SJobStage;
using JobHarness::sText;

// Every channel of the working file, the whole sound, interleaved.
inline std::vector<Float32> sFrames(CEditMediaFile& file)
{
    file.setReadRange(0, file.getDuration().getSampleCount());
    file.setReadChannels(file.getChannels(), (UInt32) ((1ULL << file.getChannels()) - 1));
    return sReadAll(file);
}

// One request the interface got, as it was then.
struct SEditRequest {
    std::string mKind;
    std::string mKey;
    std::string mText;
    int mPass = 0;
    SInt64 mCurrent = 0, mTotal = 0;
};

class SScriptedEditUI : public CAudioEditActionUIInterface {
public:
    explicit SScriptedEditUI(const SJobStage& stage) : mStage(stage) { CAudioEditActionUI::setInterface(this); }
    ~SScriptedEditUI() override
    {
        CAudioEditActionUI::setInterface(nullptr);
        *mAlive = false;
    }

    // The answers of later questions, in order (an answer code, 1 for cancelled sheets).
    void script(std::initializer_list<UInt32> answers) { mAnswers.insert(mAnswers.end(), answers); }
    // The next progress sheet is stopped by the user, on the next pass.
    void cancelProgressAtNextShow() { mCancelProgress = true; }

    void showProgressSheet(SAudioEditActionUIInfo*, const SAudioEditActionProgressUIInfo& progress) override
    {
        mRequests.push_back({"progress", "", sText(*progress.mMessage), mStage.mPasses, progress.mCurrentCount,
                             progress.mTotalCount});
        if (!mCancelProgress)
            return;
        mCancelProgress = false;
        later([proc = progress.mCancelProc, userData = progress.mUserData] { proc(userData); });
    }
    void hideProgressSheet(SAudioEditActionUIInfo*) override
    {
        mRequests.push_back({"hide", "", "", mStage.mPasses});
    }
    void showAlert(SAudioEditActionUIInfo*, const CString& table, const CString& key, const CString& names) override
    {
        mRequests.push_back({"alert", sText(table) + "." + sText(key), sText(names), mStage.mPasses});
    }
    void updateViews(SAudioEditActionUIInfo*, EAudioEditViewUpdate update, const CTimeInfo* start,
                     const CTimeInfo* duration, CEditMediaFile*) override
    {
        SEditRequest request{"view", std::to_string((int) update), "", mStage.mPasses};
        if ((start != nullptr) && (duration != nullptr)) {
            request.mCurrent = (SInt64) start->getSecondCount();
            request.mTotal = (SInt64) duration->getSecondCount();
        }
        mRequests.push_back(request);
    }

    void showSheet(SAudioEditActionUIInfo*, const CString& unit, FAudioEditActionCompletionProc completion,
                   void* userData) override
    {
        ask(sText(unit), completion, userData);
    }

    // A question of a sheet: answered on a later pass with the next scripted answer.
    void ask(const std::string& key, FAudioEditActionCompletionProc completion, void* userData,
             const std::string& text = std::string())
    {
        mRequests.push_back({"ask", key, text, mStage.mPasses});
        if (mAnswers.empty()) {
            ADD_FAILURE() << "unscripted request " << key;
            return;
        }
        UInt32 answer = mAnswers.front();
        mAnswers.pop_front();
        later([completion, userData, answer] { completion(userData, answer); });
    }

    // A settings or properties sheet: mRequestEdit (when set) edits what its record points at, as the window would.
    void showRequestSheet(SAudioEditActionUIInfo* info, const CString& unit,
                          const SAudioEditActionSheetRequest& request, FAudioEditActionCompletionProc completion,
                          void* userData) override
    {
        if (mRequestEdit)
            mRequestEdit(request);
        showSheet(info, unit, completion, userData);
    }

    // The format sheet edits the format with mFormatEdit (when set) and notes whether the type was fixed.
    void showFileFormatSheet(SAudioEditActionUIInfo*, const SAudioEditActionFileFormatUIInfo& request) override
    {
        if (mFormatEdit)
            mFormatEdit(*request.mFileMediaInfo);
        ask("AudioEditActionUI.fileFormat", request.mCompletionProc, request.mUserData,
            request.mFileTypeFixed ? "fixed" : "");
    }
    // The save panel chooses mChosenFile, the folder chooser mChosenFolder (when set).
    void showChooser(SAudioEditActionUIInfo*, const CString& unit, CFileX* file, CFolderX* folder,
                     FAudioEditActionCompletionProc completion, void* userData) override
    {
        if ((file != nullptr) && mChosenFile)
            *file = *mChosenFile;
        if ((folder != nullptr) && mChosenFolder)
            *folder = *mChosenFolder;
        ask(sText(unit) + ((file != nullptr) ? ".savePanel" : ".chooseFolder"), completion, userData);
    }
    void showPrompt(SAudioEditActionUIInfo*, const CString& table, const CString& key, const CString& names,
                    FAudioEditActionCompletionProc completion, void* userData) override
    {
        ask(sText(table) + "." + sText(key), completion, userData, sText(names));
    }

    // The channel, sample-rate and resample sheets edit their description with mFormatEdit too (when set).
    void showFileMediaInfoSheet(SAudioEditActionUIInfo*, const CString& unit, CFileMediaInfo* fileMediaInfo,
                                FAudioEditActionCompletionProc completion, void* userData) override
    {
        if (mFormatEdit)
            mFormatEdit(*fileMediaInfo);
        ask(sText(unit), completion, userData);
    }

    std::function<void(CFileMediaInfo&)> mFormatEdit;
    std::function<void(const SAudioEditActionSheetRequest&)> mRequestEdit;
    std::unique_ptr<CFileX> mChosenFile;
    std::unique_ptr<CFolderX> mChosenFolder;

    std::vector<SEditRequest> of(const std::string& kind) const
    {
        std::vector<SEditRequest> found;
        for (const SEditRequest& request : mRequests)
            if (request.mKind == kind)
                found.push_back(request);
        return found;
    }

    std::vector<SEditRequest> mRequests;

private:
    void later(std::function<void()> reply) { JobHarness::sReplyLater(mAlive, std::move(reply)); }

    const SJobStage& mStage;
    std::deque<UInt32> mAnswers;
    bool mCancelProgress = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// One event as it was delivered: its kind, the names of the "AEA1" flags set, in order, and the pass.
struct SEditEvent {
    OSType mKind = 0;
    std::vector<std::string> mFlags;
    int mPass = 0;
};

inline SEditEvent sCopyEvent(const CEvent& event, int pass)
{
    SEditEvent copy{event.getKind(), {}, pass};
    if (event.getKind() != CAudioEditAction::kFinishedKind)
        return copy;
    for (OSType name = CAudioEditAction::kSamplesChangedParameter; name <= CAudioEditAction::kContentSavedParameter;
         name++) {
        UInt32 value = 0;
        event.getParameter(name, 'magn', sizeof(value), &value);
        if (value != 0)
            copy.mFlags.push_back(EventTestSupport::sCodeText(name));
    }
    return copy;
}

// Records the events it gets; mAction runs inside the delivery, as the window's handler would.
class SEditListener : public CEventHandler {
public:
    explicit SEditListener(const SJobStage& stage) : mStage(stage) {}

    SError handleEvent(const CEvent& event) override
    {
        mEvents.push_back(sCopyEvent(event, mStage.mPasses));
        if (mAction)
            mAction(event);
        return kNoError;
    }

    std::vector<SEditEvent> of(OSType kind) const
    {
        std::vector<SEditEvent> found;
        for (const SEditEvent& event : mEvents)
            if (event.mKind == kind)
                found.push_back(event);
        return found;
    }
    bool hasEnded() const { return !of(CAudioEditAction::kFinishedKind).empty() || !of(CAudioEditAction::kFailedKind).empty(); }

    const SJobStage& mStage;
    std::vector<SEditEvent> mEvents;
    std::function<void(const CEvent&)> mAction;
};

// The window over a session: it records the events the session hands on and settles each action's end as the
// window does, noting when it would close.
class SEditWindow : public SEditListener {
public:
    SEditWindow(const SJobStage& stage, CAudioEditSession& session) : SEditListener(stage), mSession(session)
    {
        session.setEventHandler(this);
    }

    SError handleEvent(const CEvent& event) override
    {
        SEditListener::handleEvent(event);
        if (mSession.settleActionEnd(event))
            mClosed = true;
        return kNoError;
    }

    CAudioEditSession& mSession;
    bool mClosed = false;
};

inline std::string sName(const CString* name)
{
    return (name == nullptr) ? std::string("(none)") : sText(*name);
}

// A session shown in a window on its own stage: actions started through its factories run to their ends. The
// session is made once the stage runs, since its constructor may start an action.
struct SEditSessionStage {
    using FMakeSession = std::function<std::unique_ptr<CAudioEditSession>()>;
    static std::unique_ptr<CAudioEditSession> sNewSession() { return std::make_unique<CAudioEditSession>(); }
    explicit SEditSessionStage(const FMakeSession& make = sNewSession, double passStep = 0.05) :
            mStage(passStep), mSession(make()), mWindow(mStage, *mSession) {}

    CEditMediaFile& file() const { return *mSession->getAudioEditActionContext()->mEditMediaFile; }
    CTimeInfo samples(UInt64 count) const { return CTimeInfo(CTimeInfo::kFormatSamples, count, file().getSampleRate()); }
    // Pumps until no action runs; the events and requests stay for the test to read.
    bool settle(int passes = 100000)
    {
        return mStage.pumpUntil([this] { return !mSession->hasRunningAction(); }, passes);
    }

    SJobStage mStage;
    SScriptedEditUI mUI{mStage};
    std::unique_ptr<CAudioEditSession> mSession;
    SEditWindow mWindow;
};

} // namespace EditHarness
