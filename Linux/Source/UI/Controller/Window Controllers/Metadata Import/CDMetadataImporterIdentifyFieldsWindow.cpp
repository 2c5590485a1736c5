/*
 * Lets the user match a CD metadata file's columns to metadata items before the import. The shared
 * base window does the work on the columns; this class supplies the strings table, the message
 * above them and the preference key. A job has to be set before Import is chosen, since the column
 * choices are read from it.
 */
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
    awakeFromNib();
}

void CDMetadataImporterIdentifyFieldsWindow::setCDMetadataImporter(CCDMetadataImporter* cdMetadataImporter)
{
    setImporter(cdMetadataImporter);
    setUpForImporter();
}

void CDMetadataImporterIdentifyFieldsWindow::import()
{
    // The choices are saved before the listener is told, because the listener may end the modal
    // loop. Cancel skips this step, so the stored choices stay as they were.
    storeColumnSelections(importer()->getColumnMetadataIDs());
    if (mListener != nullptr)
        mListener->cdMetadataImporterIdentifyFieldsWindowImport(*this);
}

void CDMetadataImporterIdentifyFieldsWindow::cancel()
{
    if (mListener != nullptr)
        mListener->cdMetadataImporterIdentifyFieldsWindowCancel(*this);
}
