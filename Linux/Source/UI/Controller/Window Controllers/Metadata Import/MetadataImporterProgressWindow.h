// The metadata importer's progress: the row being imported ('MeI1' titles, 'MeI2' values, 'MeI3' the assets
// updated), Pause and Resume on the job, Stop told to the controller.

#pragma once

#include "ImporterProgressWindow.h"

class CMetadataImporter;
class MetadataImporterControllerStepWindow;

class MetadataImporterProgressWindow : public ImporterProgressWindow {
public:
    explicit MetadataImporterProgressWindow(QWidget* parent = nullptr);

    // Not owned.
    void setMetadataImporterController(MetadataImporterControllerStepWindow* controller) { mController = controller; }
    void setMetadataImporter(CMetadataImporter* metadataImporter) { mMetadataImporter = metadataImporter; }

protected:
    void pauseJob() override;
    void resumeJob() override;
    void stopJob() override;

private:
    CMetadataImporter* mMetadataImporter = nullptr;
    MetadataImporterControllerStepWindow* mController = nullptr;
};
