/*
 * Gives the shared field identification window the metadata importer's own messages and a Back
 * button. The constructor makes the message labels hidden; setMetadataImporter shows the one that
 * fits the run, then has the base set itself up from the same job. Back, Cancel and Import change
 * nothing here: each tells the controller, if one is set.
 */
#include "MetadataImporterIdentifyFieldsWindow.h"

#include "CMetadataImporter.h"
#include "CPreferences.h"
#include "MetadataImporterControllerStepWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const SPref MetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref("importMetadataIdentifyFieldsColumnSelections");

MetadataImporterIdentifyFieldsWindow::MetadataImporterIdentifyFieldsWindow(QWidget* parent) :
        TIdentifyFieldsWindow("MetadataImporterUI", parent)
{
    setObjectName("MetadataImporterIdentifyFieldsWindow");
    setWindowTitle(localized("identifyFieldsWindowTitle"));
    // The keys stand in EMessage order, because messageTextField() and setMetadataImporter find
    // the labels by that index.
    static const char* const sKeys[kMessageCount] = {"messageFilename", "messageCDName_Track_Index",
            "messageCDNameTrackIndex", "messageLibraryFilename", "messageLibraryCDName_Track_Index",
            "messageLibraryCDNameTrackIndex"};
    for (int i = 0; i < kMessageCount; i++) {
        mMessageTextFields[i] = new QLabel(localized(sKeys[i]), this);
        mMessageTextFields[i]->setObjectName(sKeys[i]);
        mMessageTextFields[i]->setWordWrap(true);
        mMessageTextFields[i]->hide();
        headerLayout()->addWidget(mMessageTextFields[i]);
    }
    mBackButton = new QPushButton(localized("backButtonTitle"), this);
    mBackButton->setObjectName("backButton");
    // Inserting at Cancel's own index puts Back directly before it.
    buttonLayout()->insertWidget(buttonLayout()->indexOf(cancelButton()), mBackButton);
    connect(mBackButton, &QPushButton::clicked, this, [this] { back(); });
    awakeFromNib();
}

void MetadataImporterIdentifyFieldsWindow::setMetadataImporter(CMetadataImporter* metadataImporter)
{
    setImporter(metadataImporter);
    for (QLabel* field : mMessageTextFields)
        field->hide();
    // The index is the identification, 0 to 2, plus 3 when the library mode is not 0:
    // identification 1 with a library mode gives 4, the messageLibraryCDName_Track_Index label.
    // The clamp turns a larger identification into 2, which keeps the index within the six labels.
    UInt32 identification = std::min<UInt32>(metadataImporter->getMediaAssetIdentification(), 2);
    bool hasLibraryColumn = metadataImporter->getIncludeChildLibraries() != 0;
    mMessageTextFields[identification + (hasLibraryColumn ? 3 : 0)]->show();
    setUpForImporter();
}

void MetadataImporterIdentifyFieldsWindow::import()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowImport(*this);
}

void MetadataImporterIdentifyFieldsWindow::back()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowBack(*this);
}

void MetadataImporterIdentifyFieldsWindow::cancel()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowCancel(*this);
}
