/*
 * Edits the export-loops part of the process settings in a form. The constructor builds the
 * controls, setupUIWithSettings loads them and collectUIToSettings writes them back. mStoredRow
 * carries the loaded matrix row from the loading to the collecting step, so loading comes first.
 * The delimiter field is enabled only while the original filename is included.
 */
#include "ExportLoopsSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "OptionSheetTexts.h"
#include "SettingsControlGroups.h"

ExportLoopsSettingsWindow::ExportLoopsSettingsWindow() :
        FormatSettingsWindow(OptionSheetTexts::get("exportLoopsWindowTitle"), OptionSheetTexts::get("optionSheetOKButtonTitle"),
                             OptionSheetTexts::get("optionSheetCancelButtonTitle"))
{
    setObjectName(QStringLiteral("exportLoopsSettingsWindow"));
    mIncludeOriginalFilenameCheckBox = addCheckBox("includeOriginalFilenameCheckBox",
                                                   OptionSheetTexts::get("includeOriginalFilenameTitle"));
    mIncludeOriginalFilenameDelimiterTextField = addRow("includeOriginalFilenameDelimiterTextField",
                                                        OptionSheetTexts::get("delimiterTitle"), new QLineEdit);
    mTextTextField = addRow("textTextField", OptionSheetTexts::get("loopsTextTitle"), new QLineEdit);
    auto* rows = new QVBoxLayout;
    getRowsLayout().addLayout(rows);
    mLoopIdentifierMatrix = SettingsControls::buildMatrix(*this, *rows, "loopIdentifierMatrix",
            {OptionSheetTexts::get("loopNumberTitle"), OptionSheetTexts::get("loopNameTitle")}, 1);
    SettingsControls::onToggled(mIncludeOriginalFilenameCheckBox, *this, [this] { includeOriginalFilenameChanged(); });
}

void ExportLoopsSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    const CExportLoopsSettings& loops = settings->mExportLoopsSettings;
    mIncludeOriginalFilenameCheckBox->setChecked(loops.mIncludeOriginalFilename);
    mIncludeOriginalFilenameDelimiterTextField->setText(SettingsControls::toQString(loops.mOriginalFilenameDelimiter));
    mTextTextField->setText(SettingsControls::toQString(loops.mText));
    // Only the low four bits choose the row: 0x21 gives 1.
    mStoredRow = loops.mOptions & 0xF;
    SettingsControls::selectRow(mLoopIdentifierMatrix, static_cast<int>(mStoredRow));
    // Called directly because setChecked emits no toggled signal when the box already has that
    // state, and the delimiter field would then keep its old enabling.
    includeOriginalFilenameChanged();
}

void ExportLoopsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CExportLoopsSettings& loops = settings->mExportLoopsSettings;
    loops.mIncludeOriginalFilename = mIncludeOriginalFilenameCheckBox->isChecked();
    // Taken even while the field is disabled, so unticking the box does not lose the delimiter.
    loops.mOriginalFilenameDelimiter = SettingsControls::toCString(mIncludeOriginalFilenameDelimiterTextField->text());
    loops.mText = SettingsControls::toCString(mTextTextField->text());
    loops.mOptions = static_cast<UInt32>(SettingsControls::getSelectedRow(mLoopIdentifierMatrix, static_cast<int>(mStoredRow)));
}

void ExportLoopsSettingsWindow::includeOriginalFilenameChanged()
{
    mIncludeOriginalFilenameDelimiterTextField->setEnabled(mIncludeOriginalFilenameCheckBox->isChecked());
}
