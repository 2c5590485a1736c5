// The program's side of the update check: where the feed is (the preference "updateFeedServiceAddress"; empty, as
// it is by default, means no service and no request), what each request sends (the application's version and
// build), the automatic checks (off by default, a day apart) and what the user is shown. A check runs on a thread
// of its own and its outcome comes back through the main loop. Nothing is downloaded or installed: a newer version
// is announced with a link to its release notes.
//
// Main thread only.

#pragma once

#include "CEventHandlerBridge.h"
#include "CString.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CUpdateFeedCheckThread;
class QTimer;
struct SUpdateFeedEntry;

class UpdaterInstance : public CEventHandlerBridge::CInterfaceObject,
                        public std::enable_shared_from_this<UpdaterInstance> {
public:
    // A parameter sent with every request, with the words a user would read for it.
    struct SFeedParameter {
        std::string mKey;
        std::string mDisplayKey;
        std::string mValue;
        std::string mDisplayValue;
    };

    static constexpr double kDefaultUpdateCheckInterval = 24.0 * 60.0 * 60.0;

    // Configured for the application of that name; start() begins the automatic checks.
    static std::shared_ptr<UpdaterInstance> create(const CString& applicationName);
    ~UpdaterInstance() override;
    UpdaterInstance(const UpdaterInstance&) = delete;
    UpdaterInstance& operator=(const UpdaterInstance&) = delete;

    // False, with the reason, when the service's address is one no request may go to; the commands still work
    // then and say so. With automatic checks on, the first comes once the gate lets it and the interval has
    // passed since the last one.
    bool start(CString* outError);
    // Asked before an automatic check; no check is made while it says no (the program has no window yet).
    void setCheckGate(std::function<bool()> gate);

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool isOn);
    double updateCheckInterval() const;
    void setUpdateCheckInterval(double seconds);

    // A check the user asked for: its outcome, whatever it is, is shown in an alert.
    void checkForUpdates();
    bool isChecking() const;
    // The seconds a check may take (30 unless changed).
    void setTimeLimit(double seconds);

    // The address a check asks, with the parameters in order; empty without a service.
    std::string getFeedURL() const;
    // The parameters added to the profile: the version and the build, in that order; none when no profile is
    // sent.
    static std::vector<SFeedParameter> feedParametersForUpdater(bool sendingProfile);
    // The release notes' address followed by "&fromVersion=" and the application's own version; empty when that
    // is no web address (only http and https open).
    static CString releaseNotesURLForUpdate(const CString& releaseNotesURL);

    // The end of a check.
    SError handleEvent(const CEvent* event) override;

private:
    explicit UpdaterInstance(const CString& applicationName);

    void beginCheck(bool isShownWhateverItFinds);
    void automaticCheckIsDue();
    void scheduleAutomaticCheck();
    void showNewerVersion(const SUpdateFeedEntry& entry);
    void reportFailure(const CString& text, bool isShown);

    CString mApplicationName;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CUpdateFeedCheckThread> mCheck;
    bool mIsCheckShownWhateverItFinds = false;
    std::function<bool()> mCheckGate;
    std::unique_ptr<QTimer> mAutomaticCheckTimer;
    double mTimeLimitSeconds;
};
