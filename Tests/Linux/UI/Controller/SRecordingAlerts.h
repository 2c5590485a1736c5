// An alert service that records what it is asked to show and answers the first button at once.

#pragma once

#include "AlertService.h"

#include <mutex>
#include <string>
#include <vector>

struct SRecordingAlerts : AlertService {
    SRecordingAlerts() { AlertService::setCurrent(this); }
    ~SRecordingAlerts() override { AlertService::setCurrent(nullptr); }

    SAlertAnswer runAppModal(const SAlertRequest& request) override
    {
        std::lock_guard lock(mLock);
        mShown.push_back(request);
        return SAlertAnswer{0, false};
    }
    void beginSheet(const SAlertRequest& request, QWidget*, Completion completion) override
    {
        runAppModal(request);
        completion(SAlertAnswer{0, false});
    }

    std::vector<SAlertRequest> getShown()
    {
        std::lock_guard lock(mLock);
        return mShown;
    }

    std::mutex mLock;
    std::vector<SAlertRequest> mShown;
};
