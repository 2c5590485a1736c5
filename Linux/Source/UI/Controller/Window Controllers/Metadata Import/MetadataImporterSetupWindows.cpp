/*
 * Builds the two setup windows and carries their choices to the importer and the controller. The
 * base class makes the template type and the buttons, but each subclass makes the layout and must
 * call addStepControls in its constructor. In the database window a click first writes the choices
 * into the importer, then the base method tells the controller; the convert window goes straight
 * to the base method. The windows own neither the importer nor the controller, and without a
 * controller the buttons start no step.
 */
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

// The button is a child of the window, so Qt deletes it with the window; the row only places it.
QPushButton* sAddButton(QHBoxLayout& row, QWidget* window, const char* key, const char* name)
{
    auto* button = new QPushButton(sLocalized(key), window);
    button->setObjectName(name);
    row.addWidget(button);
    return button;
}

} // namespace

// Each button's id in the group is its index in mButtons, so the group's checked id is the row
// number. The group is exclusive, as QButtonGroup is by default, so checking one row turns the
// last one off.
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
    // checkedId() is -1 when no button is on, as with an empty list of titles; that reads as row
    // 0.
    return std::max(mGroup->checkedId(), 0);
}

// A row outside the list is ignored and the selection stays. Checking a button from code does not
// send idClicked, so a caller that changes the child libraries row this way has to call updateUI()
// itself.
void RadioMatrix::selectRow(int row)
{
    if ((row >= 0) && ((size_t) row < mButtons.size()))
        mButtons[(size_t) row]->setChecked(true);
}

MetadataImporterSetupWindow::MetadataImporterSetupWindow(QWidget* parent) : QFWindow(parent)
{
    setWindowTitle(sLocalized("setupWindowTitle"));
    // Closing counts as Cancel: the controller is told, and the false answer leaves it to the
    // controller to take the window away.
    setShouldCloseHandler([this] {
        cancel();
        return false;
    });
}

// Has to run before the template type or either button is used, because their pointers are null
// until then. The buttons call the virtual methods through lambdas, so a click on Generate
// Template or Select File in the database window reaches the override that configures the importer
// first.
void MetadataImporterSetupWindow::addStepControls(QVBoxLayout& layout)
{
    mTemplateFileTypeMatrix = sTemplateFileTypeMatrix(this);
    auto* templateRow = new QHBoxLayout();
    templateRow->addWidget(new QLabel(sLocalized("templateFileTypeTitle"), this));
    templateRow->addWidget(mTemplateFileTypeMatrix);
    templateRow->addStretch();
    layout.addLayout(templateRow);
    auto* row = new QHBoxLayout();
    QPushButton* cancelButton = sAddButton(*row, this, "cancelButtonTitle", "cancelButton");
    row->addStretch();
    mTemplateFileGenerateButton = sAddButton(*row, this, "generateTemplateButtonTitle", "generateTemplateButton");
    mSelectFileButton = sAddButton(*row, this, "selectFileButtonTitle", "selectFileButton");
    mSelectFileButton->setDefault(true);
    layout.addLayout(row);
    connect(mTemplateFileGenerateButton, &QPushButton::clicked, this, [this] { generateTemplateFile(); });
    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { selectFile(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

// The file type is read from the matrix at the click, so the controller gets the current choice:
// row 0 gives 0, row 1 gives 1.
void MetadataImporterSetupWindow::generateTemplateFile()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowGenerateTemplateFile(*this,
                                                                              sTemplateFileType(*mTemplateFileTypeMatrix));
}

void MetadataImporterSetupWindow::selectFile()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowSelectFile(*this);
}

void MetadataImporterSetupWindow::cancel()
{
    if (mController != nullptr)
        mController->metadataImporterControllerStepWindowCancel(*this);
}

// The outline view reports its selection to this window as its listener. updateUI() comes last,
// since it uses the matrices made here and the buttons made by addStepControls; with no library
// selected yet it hides the child library rows and disables both buttons.
MetadataImporterSetupForDatabaseWindow::MetadataImporterSetupForDatabaseWindow(QWidget* parent) :
        MetadataImporterSetupWindow(parent)
{
    setObjectName("MetadataImporterSetupForDatabaseWindow");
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
    // The handler hangs on clicked, not toggled, because clicked comes from the user alone: when
    // it turns the other boxes off with setChecked, it is not called again for them.
    for (QCheckBox* button : {mMediaAssetIdentificationFilenameButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton}) {
        switches->addWidget(button);
        connect(button, &QCheckBox::clicked, this, [this, button] { assetIdentificationMethodChanged(button); });
    }
    options->addLayout(switches, 2, 1);
    options->setColumnStretch(1, 1);
    layout->addLayout(options);
    // Only the child libraries matrix needs a handler, because its row decides whether the
    // separator is shown. The separator's own row is read later, in configureMetadataImporter().
    connect(mSelectLibraryIncludeChildLibrariesMatrix->group(), &QButtonGroup::idClicked, this,
            [this] { libraryIdentificationMethodChanged(); });

    addStepControls(*layout);
    resize(560, 560);
    awakeFromNib();
    updateUI();
}

// Only the identification goes back to its start. The selected library and the radio rows keep
// what the last run left in them, and updateUI() shows the controls for that library.
void MetadataImporterSetupForDatabaseWindow::setMetadataImporter(CMetadataImporter* metadataImporter)
{
    MetadataImporterSetupWindow::setMetadataImporter(metadataImporter);
    mMediaAssetIdentificationFilenameButton->setChecked(true);
    mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton->setChecked(false);
    mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton->setChecked(false);
    updateUI();
}

// The pointer is kept, not owned, and is used again when a button is clicked. Null means no
// selection and disables both buttons.
void MetadataImporterSetupForDatabaseWindow::qfMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
        QFMediaAssetLibrariesOutlineView&, CMediaAssetLibrary* library)
{
    mSelectedMediaAssetLibrary = library;
    updateUI();
}

// Empty because a double click does nothing beyond selecting; the step goes on from the buttons.
void MetadataImporterSetupForDatabaseWindow::qfMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(
        QFMediaAssetLibrariesOutlineView&, CMediaAssetLibrary*)
{
}

void MetadataImporterSetupForDatabaseWindow::libraryIdentificationMethodChanged()
{
    updateUI();
}

// Unlike radio buttons, the boxes can all be off: a click on the one that is on turns it off, and
// this leaves the others off too.
void MetadataImporterSetupForDatabaseWindow::assetIdentificationMethodChanged(QAbstractButton* sender)
{
    for (QCheckBox* button : {mMediaAssetIdentificationFilenameButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton,
                              mMediaAssetIdentificationCDNameTrackIndexAs3FieldsButton})
        if (button != sender)
            button->setChecked(false);
}

// The separator depends on the child libraries row, and that row on the library. A library with
// three children shows the child libraries choice; on row 0 the separator stays hidden, on row 1
// it appears. A library without children hides both.
void MetadataImporterSetupForDatabaseWindow::updateUI()
{
    bool hasLibrary = mSelectedMediaAssetLibrary != nullptr;
    bool hasChildren = hasLibrary && (mSelectedMediaAssetLibrary->getChildCount() > 0);
    bool showsSeparator = hasChildren && (mSelectLibraryIncludeChildLibrariesMatrix->selectedRow() != 0);
    mSelectLibraryIncludeChildLibrariesTitleTextField->setHidden(!hasChildren);
    mSelectLibraryIncludeChildLibrariesMatrix->setHidden(!hasChildren);
    mSelectLibraryLibraryTreePathSeparatorTitleTextField->setHidden(!showsSeparator);
    mSelectLibraryLibraryTreePathSeparatorMatrix->setHidden(!showsSeparator);
    templateFileGenerateButton()->setEnabled(hasLibrary);
    selectFileButton()->setEnabled(hasLibrary);
}

// Copies the window's choices into the importer as they stand at the click, so it has to run
// before the controller is told. Without an importer or a selected library it returns and leaves
// the importer's settings as they were.
void MetadataImporterSetupForDatabaseWindow::configureMetadataImporter()
{
    CMetadataImporter* importer = metadataImporter();
    if ((importer == nullptr) || (mSelectedMediaAssetLibrary == nullptr))
        return;
    // The importer takes a list, here with the selected library alone; its children come in
    // through the library mode, not as entries of their own.
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(mSelectedMediaAssetLibrary);
    importer->setMediaAssetLibraries(libraries);
    importer->setIncludeChildLibraries(
            (mSelectLibraryIncludeChildLibrariesMatrix->selectedRow() != 0) ? CMetadataImporter::kLibraryModeTreePathBelow
                                                                          : CMetadataImporter::kLibraryModeIgnored);
    // Row 1 gives a single backslash, row 0 a slash. It is set in either library mode.
    importer->setLibraryTreePathSeparator(
            CString((mSelectLibraryLibraryTreePathSeparatorMatrix->selectedRow() != 0) ? "\\" : "/"));
    // The three column form is the starting value, so it holds when the third box is on and also
    // when no box is on. The first two boxes replace it, file name before the one field form.
    UInt32 identification = CMetadataImporter::kIdentificationCDTrackColumns;
    if (mMediaAssetIdentificationFilenameButton->isChecked())
        identification = CMetadataImporter::kIdentificationFilename;
    else if (mMediaAssetIdentificationCDNameTrackIndexAs1FieldButton->isChecked())
        identification = CMetadataImporter::kIdentificationCDTrackText;
    importer->setMediaAssetIdentification(identification);
}

// The order matters: the base method tells the controller at once, and the importer must hold this
// window's choices by then.
void MetadataImporterSetupForDatabaseWindow::generateTemplateFile()
{
    configureMetadataImporter();
    MetadataImporterSetupWindow::generateTemplateFile();
}

void MetadataImporterSetupForDatabaseWindow::selectFile()
{
    configureMetadataImporter();
    MetadataImporterSetupWindow::selectFile();
}

// There is no library to choose, so nothing here disables the buttons and no updateUI() is needed:
// the template and the file can be asked for at once.
MetadataImporterSetupForAudioConvertSessionWindow::MetadataImporterSetupForAudioConvertSessionWindow(QWidget* parent) :
        MetadataImporterSetupWindow(parent)
{
    setObjectName("MetadataImporterSetupForAudioConvertSessionWindow");
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(sLocalized("convertSetupMessage"), this);
    message->setWordWrap(true);
    layout->addWidget(message);
    addStepControls(*layout);
    awakeFromNib();
}
