/*
 * Runs the two steps of a CD metadata import and turns their outcome into a bool. A step hands the
 * job to its window and blocks in exec(); the window reports the user's answer or the job's end to
 * this controller as its listener, and the callback's done() code ends the loop and becomes
 * exec()'s result. The windows are kept and reused, so the job and the progress display are set
 * anew on each run.
 */
#include "CDMetadataImporterController.h"

namespace {

// These match QDialog's Accepted (1) and Rejected (0), so a dialog closed by a plain reject() also
// counts as cancelled.
constexpr int kModalCodeDone = 1;
constexpr int kModalCodeCancelled = 0;

} // namespace

CDMetadataImporterController& CDMetadataImporterController::sharedInstance()
{
    // Never deleted: its windows must not outlive the application object at exit.
    static auto* sShared = new CDMetadataImporterController();
    return *sShared;
}

CDMetadataImporterIdentifyFieldsWindow& CDMetadataImporterController::identifyFieldsWindow()
{
    if (mCDMetadataImporterIdentifyFieldsWindow == nullptr) {
        mCDMetadataImporterIdentifyFieldsWindow = new CDMetadataImporterIdentifyFieldsWindow();
        mCDMetadataImporterIdentifyFieldsWindow->setListener(this);
    }
    return *mCDMetadataImporterIdentifyFieldsWindow;
}

CDMetadataImporterProgressWindow& CDMetadataImporterController::progressWindow()
{
    if (mCDMetadataImporterProgressWindow == nullptr) {
        mCDMetadataImporterProgressWindow = new CDMetadataImporterProgressWindow();
        mCDMetadataImporterProgressWindow->setListener(this);
    }
    return *mCDMetadataImporterProgressWindow;
}

bool CDMetadataImporterController::identifyFieldsForCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter)
{
    CDMetadataImporterIdentifyFieldsWindow& window = identifyFieldsWindow();
    window.setCDMetadataImporter(cdMetadataImporter);
    window.setWindowModality(Qt::ApplicationModal);
    return window.exec() == kModalCodeDone;
}

bool CDMetadataImporterController::doImportForCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter)
{
    CDMetadataImporterProgressWindow& window = progressWindow();
    // The reset must come before the next call, which starts the job: done later, it could wipe
    // progress already shown.
    window.resetUI();
    window.setCDMetadataImporter(cdMetadataImporter);
    window.setWindowModality(Qt::ApplicationModal);
    // The result is taken before the alert and is not changed by it: a finished job that imported
    // 0 records still returns true.
    bool isDone = window.exec() == kModalCodeDone;
    window.showNoRecordsAlertIfNeeded();
    return isDone;
}

void CDMetadataImporterController::cdMetadataImporterIdentifyFieldsWindowImport(
        CDMetadataImporterIdentifyFieldsWindow& window)
{
    window.done(kModalCodeDone);
}

void CDMetadataImporterController::cdMetadataImporterIdentifyFieldsWindowCancel(
        CDMetadataImporterIdentifyFieldsWindow& window)
{
    window.done(kModalCodeCancelled);
}

void CDMetadataImporterController::cdMetadataImporterProgressWindowFinished(CDMetadataImporterProgressWindow& window)
{
    window.done(kModalCodeDone);
}

void CDMetadataImporterController::cdMetadataImporterProgressWindowStopped(CDMetadataImporterProgressWindow& window)
{
    window.done(kModalCodeCancelled);
}
