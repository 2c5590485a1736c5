/*
 * Ties the shared progress window to a metadata import job: Pause and Resume act on the job
 * itself, while Stop goes to the controller, which owns the job. Each does nothing while its
 * pointer is null.
 */
#include "MetadataImporterProgressWindow.h"

#include "CMetadataImporter.h"
#include "MetadataImporterControllerStepWindow.h"

MetadataImporterProgressWindow::MetadataImporterProgressWindow(QWidget* parent) :
        ImporterProgressWindow("MetadataImporterUI",
                {CMetadataImporter::kReportHeaderParameter, CMetadataImporter::kReportRowParameter,
                 CMetadataImporter::kMatchedCountParameter},
                parent)
{
    setObjectName("MetadataImporterProgressWindow");
}

void MetadataImporterProgressWindow::pauseJob()
{
    if (mMetadataImporter != nullptr)
        mMetadataImporter->pause();
}

void MetadataImporterProgressWindow::resumeJob()
{
    if (mMetadataImporter != nullptr)
        mMetadataImporter->runNow();
}

// The job is not touched here, since ending it also ends the run.
void MetadataImporterProgressWindow::stopJob()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowStop(*this);
}
