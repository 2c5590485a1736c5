#include "CDMetadataImporterIdentifyFieldsWindow.h"

#include "CArray.h"
#include "CCDMetadataImporter.h"
#include "CPreferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const SPref CDMetadataImporterIdentifyFieldsWindow::kColumnSelectionsPref(
        "importCDMetadataIdentifyFieldsColumnSelections");

CDMetadataImporterIdentifyFieldsWindow::CDMetadataImporterIdentifyFieldsWindow(QWidget* parent) :
        TIdentifyFieldsWindow("CDMetadataImporterUI", parent)
{
    setObjectName("CDMetadataImporterIdentifyFieldsWindow");
    setWindowTitle(localized("identifyFieldsWindowTitle"));
    auto* message = new QLabel(localized("identifyFieldsMessage"), this);
    message->setObjectName("messageTextField");
    message->setWordWrap(true);
    headerLayout()->addWidget(message);
    mCancelButton = new QPushButton(localized("cancelButtonTitle"), this);
    mCancelButton->setObjectName("cancelButton");
    buttonLayout()->addWidget(mCancelButton);
    buttonLayout()->addWidget(importButton());
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(importButton(), &QPushButton::clicked, this, [this] { import(); });
    // Escape and the close box cancel, as the Cancel button does.
    setShouldCloseHandler([this] {
        cancel();
        return false;
    });
    awakeFromNib();
}

void CDMetadataImporterIdentifyFieldsWindow::setCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter)
{
    setImporter(cdMetadataImporter);
    setUpForImporter();
}

void CDMetadataImporterIdentifyFieldsWindow::import()
{
    storeColumnSelections(importer()->getColumnMetadataIDs());
    if (mListener != nullptr)
        mListener->cdMetadataImporterIdentifyFieldsWindowImport(*this);
}

void CDMetadataImporterIdentifyFieldsWindow::cancel()
{
    if (mListener != nullptr)
        mListener->cdMetadataImporterIdentifyFieldsWindowCancel(*this);
}
