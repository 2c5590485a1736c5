/*
 * Follows a running CD metadata import and reports how it ended. Setting a job connects the event
 * bridge and starts it; the job's events then come through the bridge to handleEvent(), which
 * updates the rows or closes the run. A finish and a stop by the user both detach the job before
 * the listener hears of it. A run without records is remembered in a flag, which the alert uses up
 * after the modal loop.
 */
#include "CDMetadataImporterProgressWindow.h"

#include "CCDMetadataImporter.h"
#include "CEvent.h"
#include "NSAlertAdditions.h"

// Passes the bridge's events on to the window. It holds a plain reference, so it must not be
// called after the window is gone.
struct CDMetadataImporterProgressWindow::SBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit SBridgeTarget(CDMetadataImporterProgressWindow& window) : mWindow(window) {}
    SError handleEvent(const CEvent* event) override { return mWindow.handleEvent(event); }

    CDMetadataImporterProgressWindow& mWindow;
};

CDMetadataImporterProgressWindow::CDMetadataImporterProgressWindow(QWidget* parent) :
        ImporterProgressWindow("CDMetadataImporterUI",
                {CCDMetadataImporter::kReportHeaderParameter, CCDMetadataImporter::kReportRowParameter,
                 CCDMetadataImporter::kRowCountParameter},
                parent),
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(mBridgeTarget))
{
    setObjectName("CDMetadataImporterProgressWindow");
}

CDMetadataImporterProgressWindow::~CDMetadataImporterProgressWindow()
{
    // The job holds a bare pointer to the bridge, which is destroyed right after this body.
    detachFromJob();
}

void CDMetadataImporterProgressWindow::setCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter)
{
    detachFromJob();
    mCDMetadataImporter = cdMetadataImporter;
    mFoundNoRecords = false;
    // The handler goes in before start(), so that the first events are not missed.
    mCDMetadataImporter->setEventHandler(mEventHandlerBridge.get());
    mCDMetadataImporter->start();
}

void CDMetadataImporterProgressWindow::detachFromJob()
{
    // The handler is cleared only if it is still this window's bridge; one set by somebody else
    // since then is left in place.
    if ((mCDMetadataImporter != nullptr) && (mCDMetadataImporter->getEventHandler() == mEventHandlerBridge.get()))
        mCDMetadataImporter->setEventHandler(nullptr);
    // Its owner deletes the job once the import returns.
    mCDMetadataImporter = nullptr;
}

SError CDMetadataImporterProgressWindow::handleEvent(const CEvent* event)
{
    switch (event->getKind()) {
        case CCDMetadataImporter::kProgressKind:
            updateUIFromEvent(*event);
            return kNoError;
        case CCDMetadataImporter::kFinishedKind: {
            // An event without the row count leaves this at 0 and is treated like a run that found
            // nothing.
            UInt32 count = 0;
            if (event->hasParameter(CCDMetadataImporter::kRowCountParameter))
                event->getParameter(CCDMetadataImporter::kRowCountParameter, 'magn', sizeof(count), &count);
            mFoundNoRecords = count == 0;
            // This must precede the listener call, which can end the modal loop and lead to the
            // job's deletion.
            detachFromJob();
            if (mListener != nullptr)
                mListener->cdMetadataImporterProgressWindowFinished(*this);
            return kNoError;
        }
        default:
            return CEvent::kNotHandledError;
    }
}

void CDMetadataImporterProgressWindow::showNoRecordsAlertIfNeeded()
{
    if (!mFoundNoRecords)
        return;
    // Cleared before the alert is shown, so a second call does nothing.
    mFoundNoRecords = false;
    NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleInformational, CString("CDMetadataImporterUI"), std::string(),
            CString("noMediaAssetRecordsFoundMessageText"), CString("noMediaAssetRecordsFoundInfoText"),
            CString("noMediaAssetRecordsFoundButtonTitles"), TOptional<CString>(), {}, nullptr);
}

void CDMetadataImporterProgressWindow::pauseJob()
{
    if (mCDMetadataImporter != nullptr)
        mCDMetadataImporter->pause();
}

void CDMetadataImporterProgressWindow::resumeJob()
{
    if (mCDMetadataImporter != nullptr)
        mCDMetadataImporter->runNow();
}

void CDMetadataImporterProgressWindow::stopJob()
{
    // The job is paused while its pointer is still known, since detaching forgets it. The
    // no-records flag stays false, so a stopped run brings up no alert.
    if (mCDMetadataImporter != nullptr)
        mCDMetadataImporter->pause();
    detachFromJob();
    if (mListener != nullptr)
        mListener->cdMetadataImporterProgressWindowStopped(*this);
}
