// What the metadata importer's step windows tell the controller that runs them; it decides what comes next.

#pragma once

class QFWindow;

class MetadataImporterControllerStepWindow {
public:
    virtual ~MetadataImporterControllerStepWindow() = default;

    // File type 0 tab-delimited, 1 comma-separated.
    virtual void metadataImporterControllerStepWindowGenerateTemplateFile(QFWindow& window, int fileType) = 0;
    virtual void metadataImporterControllerStepWindowSelectFile(QFWindow& window) = 0;
    virtual void metadataImporterControllerStepWindowImport(QFWindow& window) = 0;
    virtual void metadataImporterControllerStepWindowBack(QFWindow& window) = 0;
    virtual void metadataImporterControllerStepWindowCancel(QFWindow& window) = 0;
    virtual void metadataImporterControllerStepWindowStop(QFWindow& window) = 0;
};
