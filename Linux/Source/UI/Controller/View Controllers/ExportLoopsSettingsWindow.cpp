#include "ExportLoopsSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "SettingsControlGroups.h"

ExportLoopsSettingsWindow::ExportLoopsSettingsWindow() :
        OptionSettingsWindow("exportLoopsSettingsWindow", "exportLoopsWindowTitle")
{
    mIncludeOriginalFilenameCheckBox = addCheckBox("includeOriginalFilenameCheckBox",
                                                   getText("includeOriginalFilenameTitle"));
    mIncludeOriginalFilenameDelimiterTextField = addRow("includeOriginalFilenameDelimiterTextField",
                                                        getText("delimiterTitle"), new QLineEdit);
    mTextTextField = addRow("textTextField", getText("loopsTextTitle"), new QLineEdit);
    auto* rows = new QVBoxLayout;
    getRowsLayout().addLayout(rows);
    mLoopIdentifierMatrix = SettingsControls::buildMatrix(*this, *rows, "loopIdentifierMatrix",
            {getText("loopNumberTitle"), getText("loopNameTitle")}, 1);
    SettingsControls::onToggled(mIncludeOriginalFilenameCheckBox, *this, [this] { includeOriginalFilenameChanged(); });
}

void ExportLoopsSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    const CExportLoopsSettings& loops = settings->mExportLoopsSettings;
    mIncludeOriginalFilenameCheckBox->setChecked(loops.mIncludeOriginalFilename);
    mIncludeOriginalFilenameDelimiterTextField->setText(SettingsControls::toQString(loops.mOriginalFilenameDelimiter));
    mTextTextField->setText(SettingsControls::toQString(loops.mText));
    mStoredRow = loops.mOptions & 0xF;
    SettingsControls::selectRow(mLoopIdentifierMatrix, static_cast<int>(mStoredRow));
    includeOriginalFilenameChanged();
}

void ExportLoopsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CExportLoopsSettings& loops = settings->mExportLoopsSettings;
    loops.mIncludeOriginalFilename = mIncludeOriginalFilenameCheckBox->isChecked();
    loops.mOriginalFilenameDelimiter = SettingsControls::toCString(mIncludeOriginalFilenameDelimiterTextField->text());
    loops.mText = SettingsControls::toCString(mTextTextField->text());
    int row = SettingsControls::getSelectedRow(mLoopIdentifierMatrix, static_cast<int>(mStoredRow));
    loops.mOptions = static_cast<UInt32>(row);
}

void ExportLoopsSettingsWindow::includeOriginalFilenameChanged()
{
    mIncludeOriginalFilenameDelimiterTextField->setEnabled(mIncludeOriginalFilenameCheckBox->isChecked());
}
