// The metadata importer's field identification: the message for the run's identification and library mode above
// the preview and the column pairs, and Back, Cancel and Import, each told to the controller.

#pragma once

#include "CMetadataImporter.h"
#include "IdentifyFieldsWindow.h"

class MetadataImporterControllerStepWindow;

class MetadataImporterIdentifyFieldsWindow
        : public TIdentifyFieldsWindow<CMetadataImporter, MetadataImporterIdentifyFieldsColumnRecord> {
public:
    // The order of the six message fields.
    enum EMessage { kMessageFilename, kMessageCDName_Track_Index, kMessageCDNameTrackIndex, kMessageLibraryFilename,
                    kMessageLibraryCDName_Track_Index, kMessageLibraryCDNameTrackIndex, kMessageCount };

    explicit MetadataImporterIdentifyFieldsWindow(QWidget* parent = nullptr);

    // Not owned.
    void setMetadataImporterController(MetadataImporterControllerStepWindow* controller) { mController = controller; }
    // Reads the preview, makes the column pairs and records, restores the saved choices. Not owned.
    void setMetadataImporter(CMetadataImporter* metadataImporter);

    QLabel* messageTextField(EMessage message) const { return mMessageTextFields[message]; }
    QPushButton* backButton() const { return mBackButton; }

    void import() override;
    void back();
    void cancel() override;

    static const SPref kColumnSelectionsPref;

protected:
    const SPref& columnSelectionsPref() const override { return kColumnSelectionsPref; }

private:
    MetadataImporterControllerStepWindow* mController = nullptr;
    QLabel* mMessageTextFields[kMessageCount];
    QPushButton* mBackButton;
};
