// Runs the CD metadata import's two windows for the database, each in a modal loop: field identification (true
// for Import) and progress (true when the job finished; an import that found no records then shows its alert).
// One shared instance, its windows made on first use; both live for the rest of the program. Main thread only.

#pragma once

#include "CDMetadataImporterIdentifyFieldsWindow.h"
#include "CDMetadataImporterProgressWindow.h"

class CDMetadataImporterController : public CDMetadataImporterIdentifyFieldsWindowListener,
                                     public CDMetadataImporterProgressWindowListener {
public:
    static CDMetadataImporterController& sharedInstance();

    // Neither job is owned.
    bool identifyFieldsForCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter);
    bool doImportForCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter);

    CDMetadataImporterIdentifyFieldsWindow& identifyFieldsWindow();
    CDMetadataImporterProgressWindow& progressWindow();

    void cdMetadataImporterIdentifyFieldsWindowImport(CDMetadataImporterIdentifyFieldsWindow& window) override;
    void cdMetadataImporterIdentifyFieldsWindowCancel(CDMetadataImporterIdentifyFieldsWindow& window) override;
    void cdMetadataImporterProgressWindowFinished(CDMetadataImporterProgressWindow& window) override;
    void cdMetadataImporterProgressWindowStopped(CDMetadataImporterProgressWindow& window) override;

private:
    CDMetadataImporterController() = default;

    CDMetadataImporterIdentifyFieldsWindow* mCDMetadataImporterIdentifyFieldsWindow = nullptr;
    CDMetadataImporterProgressWindow* mCDMetadataImporterProgressWindow = nullptr;
};
