// The CD metadata importer's progress: it becomes the job's listener (through its own event bridge) and starts it,
// shows each row ('CDI1' titles, 'CDI2' values, 'CDI3' the rows imported), and tells its listener when the job
// ended or the user stopped it; from then on the job reaches nobody. Main thread only.

#pragma once

#include "CEventHandlerBridge.h"
#include "ImporterProgressWindow.h"

#include <memory>

class CCDMetadataImporter;
class CDMetadataImporterProgressWindow;

class CDMetadataImporterProgressWindowListener {
public:
    virtual ~CDMetadataImporterProgressWindowListener() = default;

    virtual void cdMetadataImporterProgressWindowFinished(CDMetadataImporterProgressWindow& window) = 0;
    virtual void cdMetadataImporterProgressWindowStopped(CDMetadataImporterProgressWindow& window) = 0;
};

class CDMetadataImporterProgressWindow : public ImporterProgressWindow {
public:
    explicit CDMetadataImporterProgressWindow(QWidget* parent = nullptr);
    ~CDMetadataImporterProgressWindow() override;

    // Not owned.
    void setListener(CDMetadataImporterProgressWindowListener* listener) { mListener = listener; }
    // Not owned: the window becomes its listener and starts it.
    void setCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter);

    SError handleEvent(const CEvent* event);
    // After the modal loop of a run that found no records: the informational alert, once.
    void showNoRecordsAlertIfNeeded();

protected:
    void pauseJob() override;
    void resumeJob() override;
    void stopJob() override;

private:
    struct SBridgeTarget;

    // The job reaches nobody from now on, and is forgotten.
    void detachFromJob();

    CCDMetadataImporter* mCDMetadataImporter = nullptr;
    CDMetadataImporterProgressWindowListener* mListener = nullptr;
    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    bool mFoundNoRecords = false;
};
