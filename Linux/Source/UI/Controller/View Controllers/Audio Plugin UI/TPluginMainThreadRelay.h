// Calls about a plug-in that its engine makes on any thread (its processing thread, a thread of its own), carried
// to the main loop without waiting. The plug-in travels as its address only: on the main thread the handlers look
// it up by identity among the open editors, so a plug-in whose editor closed (or that is gone) gets nothing.
// Settings updates are coalesced, one per plug-in per pass of the main loop however many came; reports keep
// their order, each delivered once. A relay lives as long as the program, as the interface unit that holds it.

#pragma once

#include "CRunLoop.h"
#include "CString.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <typename TPlugin> class TPluginMainThreadRelay {
public:
    // Main thread; the plug-in only to compare, never to follow until it was found among the open editors.
    using SettingsDidUpdateProc = void (*)(const TPlugin* plugin);
    using ReportProc = void (*)(const TPlugin* plugin, const CString& message);

    TPluginMainThreadRelay(SettingsDidUpdateProc settingsDidUpdate, ReportProc report) :
        mSettingsDidUpdate(settingsDidUpdate), mReport(report)
    {
    }
    TPluginMainThreadRelay(const TPluginMainThreadRelay&) = delete;
    TPluginMainThreadRelay& operator=(const TPluginMainThreadRelay&) = delete;

    // Any thread.
    void postSettingsDidUpdate(const TPlugin& plugin)
    {
        std::lock_guard lock(mLock);
        if (std::find(mSettingsUpdates.begin(), mSettingsUpdates.end(), &plugin) == mSettingsUpdates.end())
            mSettingsUpdates.push_back(&plugin);
        postDeliveryLocked();
    }
    // Any thread; the message is copied as it is now.
    void postReport(const TPlugin& plugin, const CString& message)
    {
        std::string bytes(message.getCString().getBytes());
        std::lock_guard lock(mLock);
        mReports.emplace_back(&plugin, std::move(bytes));
        postDeliveryLocked();
    }

private:
    void postDeliveryLocked()
    {
        if (mIsPosted)
            return;
        mIsPosted = true;
        Host::CRunLoop::getMain().post([](void* relay) { static_cast<TPluginMainThreadRelay*>(relay)->deliver(); },
                                       this);
    }

    // What came until now; later calls go to the next pass. The handlers run outside the lock, since they may
    // show windows and run nested passes that post again.
    void deliver()
    {
        std::vector<const TPlugin*> settingsUpdates;
        std::vector<std::pair<const TPlugin*, std::string>> reports;
        {
            std::lock_guard lock(mLock);
            settingsUpdates.swap(mSettingsUpdates);
            reports.swap(mReports);
            mIsPosted = false;
        }
        for (const TPlugin* plugin : settingsUpdates)
            mSettingsDidUpdate(plugin);
        for (const auto& [plugin, message] : reports)
            mReport(plugin, CString(message.c_str()));
    }

    const SettingsDidUpdateProc mSettingsDidUpdate;
    const ReportProc mReport;
    std::mutex mLock;
    std::vector<const TPlugin*> mSettingsUpdates;
    std::vector<std::pair<const TPlugin*, std::string>> mReports;
    bool mIsPosted = false;
};
