/*
 * Carries warnings and errors from the log services to the screen. sReport decides on the
 * reporting thread whether and how one is shown, and sDisplay carries that out on the main thread,
 * at once or from the main run loop's queue. The constructor registers the two procedures through
 * which reports come in.
 */
#include "CQFApplication.h"

#include "AlertService.h"
#include "ApplicationConstants.h"
#include "CApplicationInfo.h"
#include "CLogServices.h"
#include "CRunLoop.h"
#include "CThreadX.h"
#include "Application/LogWindowController.h"
#include "StringsTable.h"

#include <sys/stat.h>

namespace {

const char* const kStringsTable = "QFAppDelegate";

// mMode is 0 or 1, because sReport drops other modes before building one; sDisplay relies on this
// and treats everything but 1 as the alert.
struct SPendingReport {
    bool mIsError;
    SInt32 mMode;
    CString mMessage;
};

// Not through Resources: a missing icon would log an error, which would come back here.
bool sIsAlertIconPresent()
{
    std::string folder = Host::CApplicationInfo::getResourcesFolder();
    std::string path = folder + "/Images/" + std::string(sGetAlertIconName().getCString());
    struct stat status;

    return !folder.empty() && !sGetAlertIconName().isEmpty() && (stat(path.c_str(), &status) == 0) &&
            S_ISREG(status.st_mode);
}

void sDisplay(const SPendingReport& report)
{
    if (report.mMode == 1) {
        if (report.mIsError)
            sAddErrorToLogWindow(report.mMessage);
        else
            sAddWarningToLogWindow(report.mMessage);
    } else
        sShowReportAlert(report.mIsError, report.mMessage);
}

void sReport(bool isError, const CString& message)
{
    if (CLogServices::isAlertReportingSuppressed())
        return;
    // Read once, so that a mode change while the report is queued does not alter how it is shown.
    SInt32 mode = gErrorReportingMode.load();
    if ((mode != 0) && (mode != 1))
        return;

    // On the heap because a queued report outlives this call; whichever branch displays it also
    // deletes it.
    SPendingReport* report = new SPendingReport{isError, mode, message};
    if (CThreadX::isMainThread()) {
        sDisplay(*report);
        delete report;
        return;
    }
    Host::CRunLoop::getMain().post(
            [](void* userData) {
                SPendingReport* pending = static_cast<SPendingReport*>(userData);
                sDisplay(*pending);
                delete pending;
            },
            report);
}

} // namespace

CQFApplication::CQFApplication()
{
    sInstallReportingProcs();
}

void sInstallReportingProcs()
{
    CLogServices::addWarningProc(sWarningProc, nullptr);
    CLogServices::addErrorProc(sErrorProc, nullptr);
}

void sWarningProc(const CString& message, void* context)
{
    sReport(false, message);
}

void sErrorProc(const CString& message, void* context)
{
    sReport(true, message);
}

void sShowReportAlert(bool isError, const CString& message)
{
    // Without the icon file the alert is dropped silently; the log window's path does not depend
    // on it.
    if (!sIsAlertIconPresent())
        return;

    const StringsTable& strings = StringsTable::get(kStringsTable);
    SAlertRequest request;
    request.mStyle = SAlertRequest::kStyleCritical;
    request.mMessageText = strings.getString(CString(isError ? "errorAlertHeader" : "warningAlertHeader"));
    request.mInformativeText = message;
    request.mButtonTitles.push_back(strings.getString(CString("reportAlertButtonTitle")));
    AlertService::getCurrent().runAppModal(request);
}
