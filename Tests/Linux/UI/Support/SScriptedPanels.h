// Scripted doubles of the alert and file panel services: each request is recorded, and answered with the next
// scripted answer on the next pass of the main loop (never from inside the request), as a user's click comes.

#pragma once

#include "AlertService.h"
#include "CRunLoop.h"
#include "FilePanels.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The queue of answers shared by the alert and panel doubles. Answer must offer a const deliver
// that takes the completion and calls it.
template <typename Answer, typename Completion> struct TScriptedAnswers {
    void answerNextPass(Completion completion)
    {
        // The test is marked as failed and the completion is dropped, so the caller gets no
        // callback.
        if (mAnswers.empty()) {
            ADD_FAILURE() << "a request without a scripted answer";
            return;
        }
        struct SCall {
            Completion mCompletion;
            Answer mAnswer;
            int* mPending;
        };
        // The answer leaves the queue when the request is made, not when it is delivered, so
        // answers match requests in the order of the calls. The call lives on the heap because
        // post takes a plain function and one pointer. It points at mPending, so this object must
        // outlive the calls it posted.
        auto* call = new SCall{std::move(completion), mAnswers.front(), &mPending};
        mAnswers.pop_front();
        mPending++;
        Host::CRunLoop::getMain().post([](void* userData) {
            // Frees the call after delivery. The count drops before the completion runs, so a
            // completion that makes another request already sees its own call as done.
            std::unique_ptr<SCall> call(static_cast<SCall*>(userData));
            (*call->mPending)--;
            call->mAnswer.deliver(call->mCompletion);
        }, call);
    }

    std::deque<Answer> mAnswers;
    int mPending = 0;
};

struct SScriptedAlertAnswer {
    SAlertAnswer mAnswer;
    void deliver(const AlertService::Completion& completion) const { completion(mAnswer); }
};

// Is the current alert service for as long as it lives. The destructor sets none and does not
// restore an earlier one, so two must not overlap.
struct SScriptedAlerts : AlertService {
    SScriptedAlerts() { AlertService::setCurrent(this); }
    ~SScriptedAlerts() override { AlertService::setCurrent(nullptr); }

    SAlertAnswer runAppModal(const SAlertRequest& request) override
    {
        mRequests.push_back(request);
        // Answers at once, from the same queue as the sheets. With nothing scripted it returns
        // button -1 and reports no failure, unlike beginSheet.
        SAlertAnswer answer = mScript.mAnswers.empty() ? SAlertAnswer{-1, false} : mScript.mAnswers.front().mAnswer;
        if (!mScript.mAnswers.empty())
            mScript.mAnswers.pop_front();
        return answer;
    }
    void beginSheet(const SAlertRequest& request, QWidget* window, Completion completion) override
    {
        mRequests.push_back(request);
        mScript.answerNextPass(std::move(completion));
    }
    void script(int buttonIndex, bool suppression = false) { mScript.mAnswers.push_back({{buttonIndex, suppression}}); }

    std::vector<SAlertRequest> mRequests;
    TScriptedAnswers<SScriptedAlertAnswer, Completion> mScript;
};

struct SScriptedPanelAnswer {
    bool mIsOK;
    std::string mPath;
    void deliver(const FilePanels::Completion& completion) const
    {
        completion(mIsOK, mIsOK ? std::vector<std::string>{mPath} : std::vector<std::string>{});
    }
};

struct SScriptedFilePanels : FilePanels {
    SScriptedFilePanels() { FilePanels::setCurrent(this); }
    ~SScriptedFilePanels() override { FilePanels::setCurrent(nullptr); }

    void beginSavePanel(const SFilePanelRequest& request, QWidget* window, Completion completion) override
    {
        mRequests.push_back(request);
        mScript.answerNextPass(std::move(completion));
    }
    void beginOpenPanel(const SFilePanelRequest& request, QWidget* window, Completion completion) override
    {
        // Open and save requests share one list and one queue, so mRequests does not tell which
        // kind was asked for.
        beginSavePanel(request, window, std::move(completion));
    }
    void scriptOK(const std::string& path) { mScript.mAnswers.push_back({true, path}); }
    void scriptCancel() { mScript.mAnswers.push_back({false, {}}); }

    std::vector<SFilePanelRequest> mRequests;
    TScriptedAnswers<SScriptedPanelAnswer, Completion> mScript;
};
