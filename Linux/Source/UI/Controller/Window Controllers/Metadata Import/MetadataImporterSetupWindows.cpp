#include "MetadataImporterSetupWindows.h"

#include "CArray.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataImporter.h"
#include "MetadataImporterControllerStepWindow.h"
#include "PaneTexts.h"
#include "StringsTable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString sLocalized(const char* key)
{
    return PaneTexts::toQString(StringsTable::getLocalizedString(CString("MetadataImporterUI"), CString(key)));
}

RadioMatrix* sTemplateFileTypeMatrix(QWidget* parent)
{
    auto* matrix = new RadioMatrix({sLocalized("tabDelimitedTitle"), sLocalized("commaSeparatedTitle")}, parent);
    matrix->setObjectName("templateFileTypeMatrix");
    return matrix;
}

// Row 0 is tab-delimited; any other row comma-separated.
int sTemplateFileType(const RadioMatrix& matrix)
{
    return (matrix.selectedRow() == 0) ? 0 : 1;
}

QPushButton* sAddButton(QHBoxLayout& row, QWidget* window, const char* key, const char* name)
{
    auto* button = new QPushButton(sLocalized(key), window);
    button->setObjectName(name);
    row.addWidget(button);
    return button;
}

// The template type, Cancel, Generate Template and Select File, in the window's last row.
void sAddStepButtons(QVBoxLayout& layout, QWidget* window, RadioMatrix* templateMatrix, QPushButton** generate,
                     QPushButton** select, QPushButton** cancel)
{
    auto* templateRow = new QHBoxLayout();
    templateRow->addWidget(new QLabel(sLocalized("templateFileTypeTitle"), window));
    templateRow->addWidget(templateMatrix);
    templateRow->addStretch();
    layout.addLayout(templateRow);
    auto* row = new QHBoxLayout();
    *cancel = sAddButton(*row, window, "cancelButtonTitle", "cancelButton");
    row->addStretch();
    *generate = sAddButton(*row, window, "generateTemplateButtonTitle", "generateTemplateButton");
    *select = sAddButton(*row, window, "selectFileButtonTitle", "selectFileButton");
    (*select)->setDefault(true);
    layout.addLayout(row);
}

} // namespace

RadioMatrix::RadioMatrix(const std::vector<QString>& titles, QWidget* parent) :
        QWidget(parent), mGroup(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& title : titles) {
        auto* button = new QRadioButton(title, this);
        mGroup->addButton(button, (int) mButtons.size());
        mButtons.push_back(button);
        layout->addWidget(button);
    }
    selectRow(0);
}

int RadioMatrix::selectedRow() const
{
    return std::max(mGroup->checkedId(), 0);
}

void RadioMatrix::selectRow(int row)
{
    if ((row >= 0) && ((size_t) row < mButtons.size()))
        mButtons[(size_t) row]->setChecked(true);
}

MetadataImporterSetupForDatabaseWindow::MetadataImporterSetupForDatabaseWindow(QWidget* parent) : QFWindow(parent)
{
    setObjectName("MetadataImporterSetupForDatabaseWindow");
    setWindowTitle(sLocalized("setupWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(sLocalized("selectLibraryTitle"), this));
    mSelectLibraryOutlineView = new QFMediaAssetLibrariesOutlineView(this);
    mSelectLibraryOutlineView->setListener(this);
    layout->addWidget(mSelectLibraryOutlineView, 1);

    auto* options = new QGridLayout();
    mSelectLibraryIncludeChildLibrariesTitleTextField = new QLabel(sLocalized("includeChildLibrariesTitle"), this);
    mSelectLibraryIncludeChildLibrariesMatrix = new RadioMatrix(
            {sLocalized("thisLibraryTitle"), sLocalized("includeChildLibrariesRowTitle")}, this);
    mSelectLibraryIncludeChildLibrariesMatrix->setObjectName("includeChildLibrariesMatrix");
    mSelectLibraryLibraryTreePathSeparatorTitleTextField = new QLabel(sLocalized("libraryTreePathSeparatorTitle"), this);
    mSelectLibraryLibraryTreePathSeparatorMatrix = new RadioMatrix(
            {sLocalized("slashSeparatorTitle"), sLocalized("backslashSeparatorTitle")}, this);
    mSelectLibraryLibraryTreePathSeparatorMatrix->setObjectName("libraryTreePathSeparatorMatrix");
    options->addWidget(mSelectLibraryIncludeChildLibrariesTitleTextField, 0, 0, Qt::AlignTop);
    options->addWidget(mSelectLibraryIncludeChildLibrariesMatrix, 0, 1);
    options->addWidget(mSelectLibraryLibraryTreePathSeparatorTitleTextField, 1, 0, Qt::AlignTop);
    options->addWidget(mSelectLibraryLibraryTreePathSeparatorMatrix, 1, 1);

    options->addWidget(new QLabel(sLocalized("assetIdentificationTitle"), this), 2, 0, Qt::AlignTop);
    auto* switches = new QVBoxLayout();
    mMediaAssetIdentificationFilenameButton = new QCheckBox(sLocalized("identificationFilenameTitle"), this);
    mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton =
            new QCheckBox(sLocalized("identificationCDNameTrackIndexAs1FieldTitle"), this);
    mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton =
            new QCheckBox(sLocalized("identificationCDNameTrackIndexAs3FieldsTitle"), this);
    for (QCheckBox* button : {mMediaAssetIdentificationFilenameButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton}) {
        switches->addWidget(button);
        connect(button, &QCheckBox::clicked, this, [this, button] { assetIdentificationMethodChanged(button); });
    }
    options->addLayout(switches, 2, 1);
    options->setColumnStretch(1, 1);
    layout->addLayout(options);
    connect(mSelectLibraryIncludeChildLibrariesMatrix->group(), &QButtonGroup::idClicked, this,
            [this] { libraryIdentificationMethodChanged(); });

    mTemplateFileTypeMatrix = sTemplateFileTypeMatrix(this);
    QPushButton* cancelButton = nullptr;
    sAddStepButtons(*layout, this, mTemplateFileTypeMatrix, &mTemplateFileGenerateButton, &mSelectFileButton,
                    &cancelButton);
    connect(mTemplateFileGenerateButton, &QPushButton::clicked, this, [this] { generateTemplateFile(); });
    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { selectFile(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    setShouldCloseHandler([this] {
        cancel();
        return false;
    });
    resize(560, 560);
    awakeFromNib();
    updateUI();
}

void MetadataImporterSetupForDatabaseWindow::setMetadataImporter(CMetadataImporter* metadataImporter)
{
    mMetadataImporter = metadataImporter;
    mMediaAssetIdentificationFilenameButton->setChecked(true);
    mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton->setChecked(false);
    mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton->setChecked(false);
    updateUI();
}

void MetadataImporterSetupForDatabaseWindow::qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
        QFMediaAssetLibrariesOutlineView&, CMediaAssetLibrary* library)
{
    mSelectedMediaAssetLibrary = library;
    updateUI();
}

void MetadataImporterSetupForDatabaseWindow::qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
        QFMediaAssetLibrariesOutlineView&, CMediaAssetLibrary*)
{
}

void MetadataImporterSetupForDatabaseWindow::libraryIdentificationMethodChanged()
{
    updateUI();
}

void MetadataImporterSetupForDatabaseWindow::assetIdentificationMethodChanged(QAbstractButton* sender)
{
    for (QCheckBox* button : {mMediaAssetIdentificationFilenameButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton})
        if (button != sender)
            button->setChecked(false);
}

void MetadataImporterSetupForDatabaseWindow::updateUI()
{
    bool hasLibrary = mSelectedMediaAssetLibrary != nullptr;
    bool hasChildren = hasLibrary && (mSelectedMediaAssetLibrary->getChildCount() > 0);
    bool showsSeparator = hasChildren && (mSelectLibraryIncludeChildLibrariesMatrix->selectedRow() != 0);
    mSelectLibraryIncludeChildLibrariesTitleTextField->setHidden(!hasChildren);
    mSelectLibraryIncludeChildLibrariesMatrix->setHidden(!hasChildren);
    mSelectLibraryLibraryTreePathSeparatorTitleTextField->setHidden(!showsSeparator);
    mSelectLibraryLibraryTreePathSeparatorMatrix->setHidden(!showsSeparator);
    mTemplateFileGenerateButton->setEnabled(hasLibrary);
    mSelectFileButton->setEnabled(hasLibrary);
}

void MetadataImporterSetupForDatabaseWindow::configureMetadataImporter()
{
    if ((mMetadataImporter == nullptr) || (mSelectedMediaAssetLibrary == nullptr))
        return;
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(mSelectedMediaAssetLibrary);
    mMetadataImporter->setMediaAssetLibraries(libraries);
    mMetadataImporter->setIncludeChildLibraries(
            (mSelectLibraryIncludeChildLibrariesMatrix->selectedRow() != 0) ? CMetadataImporter::kLibraryModeTreePathBelow
                                                                          : CMetadataImporter::kLibraryModeIgnored);
    mMetadataImporter->setLibraryTreePathSeparator(
            CString((mSelectLibraryLibraryTreePathSeparatorMatrix->selectedRow() != 0) ? "\\" : "/"));
    UInt32 identification = CMetadataImporter::kIdentificationCDTrackColumns;
    if (mMediaAssetIdentificationFilenameButton->isChecked())
        identification = CMetadataImporter::kIdentificationFilename;
    else if (mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton->isChecked())
        identification = CMetadataImporter::kIdentificationCDTrackText;
    mMetadataImporter->setMediaAssetIdentification(identification);
}

void MetadataImporterSetupForDatabaseWindow::generateTemplateFile()
{
    configureMetadataImporter();
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowGenerateTemplateFile(*this,
                                                                              sTemplateFileType(*mTemplateFileTypeMatrix));
}

void MetadataImporterSetupForDatabaseWindow::selectFile()
{
    configureMetadataImporter();
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowSelectFile(*this);
}

void MetadataImporterSetupForDatabaseWindow::cancel()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowCancel(*this);
}

MetadataImporterSetupForAudioConvertSessionWindow::MetadataImporterSetupForAudioConvertSessionWindow(QWidget* parent) :
        QFWindow(parent)
{
    setObjectName("MetadataImporterSetupForAudioConvertSessionWindow");
    setWindowTitle(sLocalized("setupWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(sLocalized("convertSetupMessage"), this);
    message->setWordWrap(true);
    layout->addWidget(message);
    mTemplateFileTypeMatrix = sTemplateFileTypeMatrix(this);
    QPushButton* cancelButton = nullptr;
    sAddStepButtons(*layout, this, mTemplateFileTypeMatrix, &mTemplateFileGenerateButton, &mSelectFileButton,
                    &cancelButton);
    connect(mTemplateFileGenerateButton, &QPushButton::clicked, this, [this] { generateTemplateFile(); });
    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { selectFile(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    setShouldCloseHandler([this] {
        cancel();
        return false;
    });
    awakeFromNib();
}

void MetadataImporterSetupForAudioConvertSessionWindow::generateTemplateFile()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowGenerateTemplateFile(*this,
                                                                              sTemplateFileType(*mTemplateFileTypeMatrix));
}

void MetadataImporterSetupForAudioConvertSessionWindow::selectFile()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowSelectFile(*this);
}

void MetadataImporterSetupForAudioConvertSessionWindow::cancel()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowCancel(*this);
}
