/*
 * Finds out whether the update feed offers a newer version and tells the user through modal
 * alerts. A request from the user or the single-shot timer reaches beginCheck, which builds the
 * feed address and starts a check thread; the thread's end comes back as an event to handleEvent,
 * which lets go of the check, sets the timer again and shows or logs the outcome. A set mCheck
 * marks a check as running and holds back both a second check and the timer. The switch, the
 * interval, the service address and the time of the last check are kept in the preferences, not in
 * members.
 */
#include "UpdaterInstance.h"

#include "CApplicationInfo.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CLogServices.h"
#include "CPreferences.h"
#include "CUpdateFeedCheckThread.h"
#include "NSAlertAdditions.h"
#include "QFAppDelegate.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const SStringPref kUpdateFeedServiceAddressPref{"updateFeedServiceAddress", CString::mEmpty};
constexpr SUInt32Pref kAutomaticallyChecksForUpdatesPref{"automaticallyChecksForUpdates", 0};
constexpr SFloat64Pref kUpdateCheckIntervalPref{"updateCheckInterval", UpdaterInstance::kDefaultUpdateCheckInterval};
constexpr SFloat64Pref kLastUpdateCheckTimePref{"lastUpdateCheckTime", 0.0};
// Shorter intervals would make a check of every launch a load on the service.
constexpr double kMinimumUpdateCheckInterval = 60.0 * 60.0;
// How soon an automatic check that the gate held back asks again.
constexpr int kGateRetryMilliseconds = 1000;

std::string sServiceAddress()
{
    return CPreferences::getString(kUpdateFeedServiceAddressPref, CString::mEmpty).getCString().getBytes();
}

double sNow()
{
    return (double) QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// The alert of the delegate's table under the keys of that prefix; the button clicked.
int sShowAlert(SAlertRequest::EStyle style, const char* keyPrefix, const NSAlertAdditions::Replacements& replacements)
{
    // The prefix "upToDate" gives the keys "upToDateMessageText", "upToDateInfoText" and
    // "upToDateButtonTitles", so the table needs all three for each prefix used below.
    std::string prefix(keyPrefix);
    return NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(style,
            CString(QFAppDelegate::kStringsTable), std::string(), CString((prefix + "MessageText").c_str()),
            CString((prefix + "InfoText").c_str()), CString((prefix + "ButtonTitles").c_str()), TOptional<CString>(),
            replacements, nullptr);
}

CString sShortVersion()
{
    return CString(Host::CApplicationInfo::getValue("CFBundleShortVersionString").c_str());
}

} // namespace

std::shared_ptr<UpdaterInstance> UpdaterInstance::create(const CString& applicationName)
{
    std::shared_ptr<UpdaterInstance> instance(new UpdaterInstance(applicationName));
    // The bridge needs a weak pointer to the instance, which exists only once a shared_ptr owns
    // it, so this can't move into the constructor. Being weak, it doesn't keep its own owner
    // alive.
    instance->mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(
            std::weak_ptr<CEventHandlerBridge::CInterfaceObject>(instance));
    return instance;
}

UpdaterInstance::UpdaterInstance(const CString& applicationName) :
    mApplicationName(applicationName), mAutomaticCheckTimer(std::make_unique<QTimer>()),
    mTimeLimitSeconds(CUpdateFeedCheckThread::kDefaultTimeLimitSeconds)
{
    mAutomaticCheckTimer->setSingleShot(true);
    // The timer belongs to the instance and is destroyed with it, so the captured this can't
    // outlive its object.
    QObject::connect(mAutomaticCheckTimer.get(), &QTimer::timeout, [this] { automaticCheckIsDue(); });
}

// The check's thread ends before the bridge it posts to.
UpdaterInstance::~UpdaterInstance()
{
    mCheck.reset();
}

bool UpdaterInstance::start(CString* outError)
{
    std::string address = sServiceAddress();
    // An empty address is accepted: start succeeds, but scheduleAutomaticCheck then sets no timer.
    // A refused address returns false before anything is scheduled.
    if (!address.empty() && !CUpdateFeed::isAllowedAddress(address)) {
        if (outError != nullptr)
            *outError = CErrorRegistry::getMessage(CUpdateFeed::kAddressRefusedError);
        return false;
    }
    scheduleAutomaticCheck();
    return true;
}

void UpdaterInstance::setCheckGate(std::function<bool()> gate)
{
    mCheckGate = std::move(gate);
}

bool UpdaterInstance::automaticallyChecksForUpdates() const
{
    return CPreferences::getUInt32(kAutomaticallyChecksForUpdatesPref, CString::mEmpty) != 0;
}

void UpdaterInstance::setAutomaticallyChecksForUpdates(bool isOn)
{
    CPreferences::set(kAutomaticallyChecksForUpdatesPref, isOn ? 1U : 0U);
    scheduleAutomaticCheck();
}

double UpdaterInstance::updateCheckInterval() const
{
    double interval = CPreferences::getFloat64(kUpdateCheckIntervalPref, CString::mEmpty);
    // The bound is applied on reading, so a stored 600 s stays in the preferences but counts as
    // 3600 s. NaN or an infinite value gives the default.
    return std::isfinite(interval) ? std::max(interval, kMinimumUpdateCheckInterval) : kDefaultUpdateCheckInterval;
}

void UpdaterInstance::setUpdateCheckInterval(double seconds)
{
    CPreferences::set(kUpdateCheckIntervalPref, seconds);
    scheduleAutomaticCheck();
}

void UpdaterInstance::checkForUpdates()
{
    beginCheck(true);
}

bool UpdaterInstance::isChecking() const
{
    return mCheck != nullptr;
}

// Read when a check is created, so a new limit holds from the next check on.
void UpdaterInstance::setTimeLimit(double seconds)
{
    mTimeLimitSeconds = seconds;
}

std::string UpdaterInstance::getFeedURL() const
{
    std::string address = sServiceAddress();
    if (address.empty())
        return address;
    std::vector<std::pair<std::string, std::string>> parameters;
    for (const SFeedParameter& parameter : feedParametersForUpdater(true))
        parameters.emplace_back(parameter.mKey, parameter.mValue);
    return CUpdateFeed::makeFeedURL(address, mApplicationName.getCString().getBytes(), parameters);
}

std::vector<UpdaterInstance::SFeedParameter> UpdaterInstance::feedParametersForUpdater(bool sendingProfile)
{
    if (!sendingProfile)
        return {};
    std::string version = Host::CApplicationInfo::getValue("CFBundleShortVersionString");
    std::string build = Host::CApplicationInfo::getValue("CFBundleVersion");
    return {{"applicationVersion", "Application Version", version, version},
            {"applicationBuild", "Application Build", build, build}};
}

CString UpdaterInstance::releaseNotesURLForUpdate(const CString& releaseNotesURL)
{
    // The parameter is joined with "&", which fits an address that already has a query. The check
    // below covers the joined text; an address with another scheme or no host gives an empty
    // string, and the alert without notes is shown.
    CString text = releaseNotesURL + CString("&fromVersion=") + sShortVersion();
    QUrl url(QString::fromUtf8(text.getCString().getBytes()), QUrl::StrictMode);
    bool isWebAddress = url.isValid() && !url.host().isEmpty() &&
                        ((url.scheme() == QLatin1String("https")) || (url.scheme() == QLatin1String("http")));
    return isWebAddress ? text : CString();
}

// One check at a time: asked for again meanwhile, the running one is shown whatever it finds.
void UpdaterInstance::beginCheck(bool isShownWhateverItFinds)
{
    // The flag is set before the test for a running check, so a user's request during a silent
    // automatic check makes that check report its result.
    mIsCheckShownWhateverItFinds = mIsCheckShownWhateverItFinds || isShownWhateverItFinds;
    if (mCheck != nullptr)
        return;
    std::string url = getFeedURL();
    if (url.empty()) {
        reportFailure(CErrorRegistry::getMessage(CUpdateFeed::kNoAddressError), mIsCheckShownWhateverItFinds);
        // Cleared because no check will end to clear it; otherwise a later automatic check would
        // show its result as if the user had asked.
        mIsCheckShownWhateverItFinds = false;
        return;
    }
    // The schedule of the automatic checks counts from the last check; without them there is nothing to keep.
    if (automaticallyChecksForUpdates())
        CPreferences::set(kLastUpdateCheckTimePref, sNow());
    mCheck = std::make_unique<CUpdateFeedCheckThread>(url, Host::CApplicationInfo::getValue("CFBundleVersion"),
                                                      mEventHandlerBridge.get(), mTimeLimitSeconds);
}

SError UpdaterInstance::handleEvent(const CEvent* event)
{
    // The job parameter is compared with mCheck so that the end of any other thread is left
    // unhandled.
    if ((mCheck == nullptr) || (event->getKind() != CThreadX::kEndedKind) ||
        !event->hasParameter(CThreadX::kJobParameter) ||
        (event->getObjectParameter(CThreadX::kJobParameter) != mCheck.get()))
        return CEvent::kNotHandledError;
    // Moving the check out first matters: scheduleAutomaticCheck does nothing while mCheck is set.
    // The local pointer keeps the check alive for its outcome, entry and failure text.
    std::unique_ptr<CUpdateFeedCheckThread> check = std::move(mCheck);
    bool isShown = mIsCheckShownWhateverItFinds;
    mIsCheckShownWhateverItFinds = false;
    scheduleAutomaticCheck();
    switch (check->getOutcome()) {
        // A newer version is shown for automatic checks too; the other two outcomes open an alert
        // only when isShown is set.
        case CUpdateFeedCheckThread::kOutcomeNewer:
            showNewerVersion(check->getEntry());
            break;
        case CUpdateFeedCheckThread::kOutcomeUpToDate:
            if (isShown)
                (void) sShowAlert(SAlertRequest::kStyleInformational, "upToDate", {{CString("<CURRENTVERSION>"),
                                                                             sShortVersion()}});
            break;
        case CUpdateFeedCheckThread::kOutcomeFailed:
            reportFailure(check->getFailureText(), isShown);
            break;
    }
    return kNoError;
}

void UpdaterInstance::showNewerVersion(const SUpdateFeedEntry& entry)
{
    CString notesURL = entry.mReleaseNotesURL.isEmpty() ? CString()
                                                         : releaseNotesURLForUpdate(entry.mReleaseNotesURL);
    NSAlertAdditions::Replacements replacements = {{CString("<VERSION>"), entry.mShortVersionString},
                                                   {CString("<CURRENTVERSION>"), sShortVersion()}};
    if (notesURL.isEmpty()) {
        (void) sShowAlert(SAlertRequest::kStyleInformational, "updateAvailableWithoutNotes", replacements);
        return;
    }
    // Only the button with index 0 opens the notes.
    if (sShowAlert(SAlertRequest::kStyleInformational, "updateAvailable", replacements) == 0)
        (void) QFAppDelegate::openWebPage(notesURL.getCString().getBytes());
}

void UpdaterInstance::reportFailure(const CString& text, bool isShown)
{
    CLogServices::logMessage(CString("Update check failed: ") + text);
    if (isShown)
        (void) sShowAlert(SAlertRequest::kStyleWarning, "updateCheckFailed", {{CString("<ERROR>"), text}});
}

// With automatic checks on and a service set: when the interval has passed since the last check (at once when it
// has), as long as no check runs.
void UpdaterInstance::scheduleAutomaticCheck()
{
    mAutomaticCheckTimer->stop();
    if (!automaticallyChecksForUpdates() || sServiceAddress().empty() || (mCheck != nullptr))
        return;
    double last = CPreferences::getFloat64(kLastUpdateCheckTimePref, CString::mEmpty);
    // With an interval of 7200 s, a last check 1800 s ago leaves 5400 s; one 9000 s ago gives
    // -1800, raised to 0. The upper bound limits the wait to one interval when the stored time
    // lies in the future, as after the clock was set back.
    double wait = std::isfinite(last) ? std::clamp(last + updateCheckInterval() - sNow(), 0.0,
                                                   updateCheckInterval())
                                      : 0.0;
    // The cap keeps the milliseconds within the range of int.
    mAutomaticCheckTimer->start((int) std::min(wait * 1000.0, (double) INT32_MAX));
}

void UpdaterInstance::automaticCheckIsDue()
{
    // Without a gate the check starts at once. A user's request goes straight to beginCheck and
    // never asks the gate.
    if (mCheckGate && !mCheckGate()) {
        mAutomaticCheckTimer->start(kGateRetryMilliseconds);
        return;
    }
    beginCheck(false);
}
