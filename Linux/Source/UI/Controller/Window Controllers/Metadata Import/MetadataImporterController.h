// Runs the metadata table import from start to end: the setup step (for the database, or for the assets of a
// convert session), the template or the source file, the field identification, the confirmation, the progress
// while the job runs, and the delegate's one message at the end, however the run ended. Database runs show each
// step as an application-modal window that does not block; convert runs as sheets on the convert window.
//
// Setup -> (template -> setup)* -> file -> identification -> confirmation -> progress -> end; Back goes from the
// identification to the file; Cancel, the confirmation's third button, Stop and the job's end end the run.
// The column choices are stored before the confirmation is asked. Main thread only.

#pragma once

#include "CMediaAssetArray.h"
#include "MetadataImporterControllerStepWindow.h"

#include <QPointer>

#include <memory>

class CAudioConvertSession;
class CEvent;
class CEventHandler;
class CEventHandlerBridge;
class CMetadataImporter;
class CMetadataRegistry;
class MetadataImporterControllerDelegate;
class MetadataImporterIdentifyFieldsWindow;
class MetadataImporterProgressWindow;
class MetadataImporterSetupForAudioConvertSessionWindow;
class MetadataImporterSetupForDatabaseWindow;
class QWidget;

class MetadataImporterController : public MetadataImporterControllerStepWindow {
public:
    MetadataImporterController();
    ~MetadataImporterController() override;
    MetadataImporterController(const MetadataImporterController&) = delete;
    MetadataImporterController& operator=(const MetadataImporterController&) = delete;

    // A new run replaces the last one's job. The registry is not owned.
    void beginForDatabaseWithQFMetadataRegistry(CMetadataRegistry* registry);
    // The session's libraries by their folder paths, "/" between names, the shared registry; the steps are
    // sheets on the window. Neither is owned.
    void beginForAudioConvertSession(CAudioConvertSession& session, QWidget* parentWindow);

    void metadataImporterControllerStepWindowGenerateTemplateFile(QFWindow& window, int fileType) override;
    void metadataImporterControllerStepWindowSelectFile(QFWindow& window) override;
    void metadataImporterControllerStepWindowImport(QFWindow& window) override;
    void metadataImporterControllerStepWindowBack(QFWindow& window) override;
    void metadataImporterControllerStepWindowCancel(QFWindow& window) override;
    void metadataImporterControllerStepWindowStop(QFWindow& window) override;

    // The job's events: 'MeI1' progress, 'MeI2' the end.
    SError handleEvent(const CEvent* event);
    // The confirmation's button: 0 import, 1 back to the identification, anything else ends the run.
    void confirmationAlertDidEnd(int buttonIndex);

    MetadataImporterControllerDelegate* delegate() const { return mDelegate; }
    // Not owned.
    void setDelegate(MetadataImporterControllerDelegate* delegate) { mDelegate = delegate; }

    CMetadataImporter* metadataImporter() const { return mMetadataImporter.get(); }
    const CMediaAssetArray& modifiedMediaAssets() const { return mModifiedMediaAssets; }
    UInt32 totalAssetsUpdated() const { return mTotalAssetsUpdated; }
    int generateTemplateFileType() const { return mGenerateTemplateFileType; }
    QWidget* parentWindow() const { return mParentWindow; }

    // The step windows, made with the first run.
    MetadataImporterSetupForDatabaseWindow& setupForDatabaseWindow();
    MetadataImporterSetupForAudioConvertSessionWindow& setupForAudioConvertSessionWindow();
    MetadataImporterIdentifyFieldsWindow& identifyFieldsWindow();
    MetadataImporterProgressWindow& progressWindow();

protected:
    // Each run's job; tests put a job of their own in its place.
    virtual std::unique_ptr<CMetadataImporter> newMetadataImporter(CMetadataRegistry* registry,
            CEventHandler* listener, CMediaAssetArray* modifiedMediaAssets);

private:
    struct SBridgeTarget;

    void beginRun(CMetadataRegistry* registry);
    void loadWindows();
    QFWindow& setupWindow();
    void presentWindow(QFWindow& window);
    void endWindow(QFWindow& window);
    // What a panel or alert of a database run is put on: the step window that asked for it.
    QWidget* panelWindow(QFWindow& window) const;
    void showNoMediaAssetsMatched();
    // Once per run, on the next pass of the main loop.
    void tellDelegate();

    CMediaAssetArray mModifiedMediaAssets;
    std::unique_ptr<CMetadataImporter> mMetadataImporter;
    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    MetadataImporterControllerDelegate* mDelegate = nullptr;
    int mGenerateTemplateFileType = 0;
    UInt32 mTotalAssetsUpdated = 0;
    QPointer<QWidget> mParentWindow;
    bool mIsForAudioConvertSession = false;
    bool mHasToldDelegate = true;
    std::shared_ptr<int> mLifeToken;
    std::unique_ptr<MetadataImporterSetupForDatabaseWindow> mMetadataImporterSetupForDatabaseWindow;
    std::unique_ptr<MetadataImporterSetupForAudioConvertSessionWindow>
            mMetadataImporterSetupForAudioConvertSessionWindow;
    std::unique_ptr<MetadataImporterIdentifyFieldsWindow> mMetadataImporterIdentifyFieldsWindow;
    std::unique_ptr<MetadataImporterProgressWindow> mMetadataImporterProgressWindow;
};
