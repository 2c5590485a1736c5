// The database's one interface object: its progress events become three panels (reading and writing run
// application-modal from their start to their end, analysis stays beside the user's work), it asks for a new
// set's name and parent, and it runs the database's metadata import wizard. Made on first use and kept for the
// program's life. Main thread only.
//
// The database sends 'DBR1' and 'DBW4' holding co-operative jobs and waits for its thread: the panel's loop nests
// the main loop, so the thread's posted progress and end events arrive inside it, and only 'DBR3' or 'DBW6' (sent
// after a failure too) ends it.

#pragma once

#include "CEventHandlerBridge.h"
#include "Metadata Import/MetadataImporterControllerDelegate.h"

#include <memory>

class CMediaAssetSet;
class CString;
class DatabaseNewMediaAssetSetWindow;
class DatabaseProgressPanel;

class DatabaseUIController : public CEventHandlerBridge::CInterfaceObject,
                             public MetadataImporterControllerDelegate {
public:
    static DatabaseUIController& sharedDatabaseUIController();
    // Tests: whether the shared controller was made.
    static bool hasSharedDatabaseUIController();

    DatabaseUIController();
    ~DatabaseUIController() override;
    DatabaseUIController(const DatabaseUIController&) = delete;
    DatabaseUIController& operator=(const DatabaseUIController&) = delete;

    // The nine database kinds; any other is not handled.
    SError handleEvent(const CEvent* event) override;

    // A new wizard over the database's registry, replacing an earlier one.
    void startMetadataImporterController();
    // The wizard goes on the next main-loop pass: it is still running the step that ended it.
    void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController& controller,
            const CMediaAssetArray& modifiedMediaAssets) override;
    MetadataImporterController* getMetadataImporterController() const { return mMetadataImporterController.get(); }

    // The new-set window, run application-modal: true on Create, with the name and the parent (null for the top
    // level) either way.
    bool databaseNewMediaAssetSetGetName(CString& name, CMediaAssetSet*& parent);
    void databaseNewMediaAssetSetCreate();
    void databaseNewMediaAssetSetCancel();

    DatabaseProgressPanel& getReadingDatabaseProgressPanel() const { return *mReadingDatabaseProgressPanel; }
    DatabaseProgressPanel& getWritingDatabaseProgressPanel() const { return *mWritingDatabaseProgressPanel; }
    DatabaseProgressPanel& getAnalysisDatabaseProgressPanel() const { return *mAnalysisDatabaseProgressPanel; }
    DatabaseNewMediaAssetSetWindow& getDatabaseNewMediaAssetSetWindow() const
    {
        return *mDatabaseNewMediaAssetSetWindow;
    }

private:
    void init(const std::shared_ptr<DatabaseUIController>& self);
    // Step 0 starts the panel's modal run, 1 shows progress, 2 ends the run.
    static void handleTransferEvent(DatabaseProgressPanel& panel, UInt32 step, const CEvent& event);
    static void runModal(DatabaseProgressPanel& panel);
    static void endModal(DatabaseProgressPanel& panel);

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<MetadataImporterController> mMetadataImporterController;
    std::unique_ptr<DatabaseProgressPanel> mReadingDatabaseProgressPanel;
    std::unique_ptr<DatabaseProgressPanel> mWritingDatabaseProgressPanel;
    std::unique_ptr<DatabaseProgressPanel> mAnalysisDatabaseProgressPanel;
    std::unique_ptr<DatabaseNewMediaAssetSetWindow> mDatabaseNewMediaAssetSetWindow;
};
