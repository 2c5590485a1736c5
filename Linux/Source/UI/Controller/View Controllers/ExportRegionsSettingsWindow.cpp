/*
 * Shows and stores the options of exporting one file per region. The constructor builds the rows
 * and connects the source matrix and the file name check box to the methods that enable dependent
 * controls. The set-up copies the settings into the controls and keeps the packed option word,
 * which later stands in for a matrix that has no selected row. Collecting reads the controls back
 * and packs both rows into that word again, so it relies on an earlier set-up.
 */
#include "ExportRegionsSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "OptionSheetTexts.h"

namespace {

// The option word holds two rows of four bits each: the region source in bits 0 to 3 and the
// naming in bits 4 to 7. For example, 0x21 means source row 1 and naming row 2.
constexpr UInt32 kRowMask = 0xF;
constexpr UInt32 kNamingShift = 4;

} // namespace

ExportRegionsSettingsWindow::ExportRegionsSettingsWindow() :
        FormatSettingsWindow(OptionSheetTexts::get("exportRegionsWindowTitle"), OptionSheetTexts::get("optionSheetOKButtonTitle"),
                             OptionSheetTexts::get("optionSheetCancelButtonTitle"))
{
    setObjectName(QStringLiteral("exportRegionsSettingsWindow"));
    auto* sources = new QVBoxLayout;
    getRowsLayout().addLayout(sources);
    mExportOptionsMatrix = SettingsControls::buildMatrix(
            *this, *sources, "exportOptionsMatrix",
            {OptionSheetTexts::get("regionsOwnTitle"), OptionSheetTexts::get("regionsOwnKeepingSettingsTitle"),
             OptionSheetTexts::get("regionsMadeWhenNoneTitle"), OptionSheetTexts::get("regionsAlwaysMadeTitle")});
    mIncludeOriginalFilenameCheckBox = addCheckBox("includeOriginalFilenameCheckBox",
                                                   OptionSheetTexts::get("includeOriginalFilenameTitle"));
    mIncludeOriginalFilenameDelimiterTextField = addRow("includeOriginalFilenameDelimiterTextField",
                                                        OptionSheetTexts::get("delimiterTitle"), new QLineEdit);
    mTextTextField = addRow("textTextField", OptionSheetTexts::get("regionsTextTitle"), new QLineEdit);
    auto* naming = new QVBoxLayout;
    getRowsLayout().addLayout(naming);
    // The last argument makes the row numbers start at 1, so a naming row of 0 in the settings
    // matches no button here, unlike in the source matrix above.
    mRegionNamingMatrix = SettingsControls::buildMatrix(*this, *naming, "regionNamingMatrix",
            {OptionSheetTexts::get("regionNumberTitle"), OptionSheetTexts::get("regionNameTitle")}, 1);
    mAutoRegionSettingsTitleTextField = addRow("autoRegionSettingsTitleTextField", QString(),
                                               new QLabel(OptionSheetTexts::get("autoRegionSettingsTitle")));
    auto* controls = addRow("autoRegionSettings", QString(), new QWidget);
    mAutoRegionSettingsUIHelper.setOutlets(AutoRegionSettingsUIHelper::buildControls(*controls));

    SettingsControls::onRowChosen(mExportOptionsMatrix, *this, [this] { exportOptionsChanged(); });
    SettingsControls::onToggled(mIncludeOriginalFilenameCheckBox, *this, [this] { includeOriginalFilenameChanged(); });
}

void ExportRegionsSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    CExportRegionsSettings& regions = settings->mExportRegionsSettings;
    STimeFormat format = STimeFormat::forSettings(*settings);
    // The automatic regions' times take the output's rate before the helper shows them with that
    // same rate below.
    regions.mAutoRegionSettings.setSampleRate(format.mSampleRate);
    // Kept before the matrices are filled, because exportOptionsChanged() falls back on it when
    // the stored source has no row.
    mStoredOptions = regions.mOptions;
    SettingsControls::selectRow(mExportOptionsMatrix, static_cast<int>(regions.mOptions & kRowMask));
    mIncludeOriginalFilenameCheckBox->setChecked(regions.mIncludeOriginalFilename);
    mIncludeOriginalFilenameDelimiterTextField->setText(SettingsControls::toQString(regions.mOriginalFilenameDelimiter));
    mTextTextField->setText(SettingsControls::toQString(regions.mText));
    SettingsControls::selectRow(mRegionNamingMatrix, static_cast<int>((regions.mOptions >> kNamingShift) & kRowMask));
    mAutoRegionSettingsUIHelper.setupUIWithSettings(&regions.mAutoRegionSettings, format.mSampleRate, format.mFlags);
    // Qt's check box signals only a real change of state, so a set-up that leaves a control as it
    // was may call no handler. Both are therefore called directly to bring the enabled states in
    // line with the new values.
    exportOptionsChanged();
    includeOriginalFilenameChanged();
}

void ExportRegionsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CExportRegionsSettings& regions = settings->mExportRegionsSettings;
    regions.mIncludeOriginalFilename = mIncludeOriginalFilenameCheckBox->isChecked();
    regions.mOriginalFilenameDelimiter = SettingsControls::toCString(mIncludeOriginalFilenameDelimiterTextField->text());
    regions.mText = SettingsControls::toCString(mTextTextField->text());
    auto source = static_cast<UInt32>(
            SettingsControls::getSelectedRow(mExportOptionsMatrix, static_cast<int>(mStoredOptions & kRowMask)));
    auto naming = static_cast<UInt32>(SettingsControls::getSelectedRow(
            mRegionNamingMatrix, static_cast<int>((mStoredOptions >> kNamingShift) & kRowMask)));
    // The word is rebuilt from the two rows alone: source 3 and naming 1 give 0x13. A matrix
    // without a selection contributes its stored four bits, so an unknown row survives OK.
    regions.mOptions = source | (naming << kNamingShift);
    mAutoRegionSettingsUIHelper.collectUIToSettings(&regions.mAutoRegionSettings);
}

void ExportRegionsSettingsWindow::exportOptionsChanged()
{
    // The stored row counts here as well: an unknown source such as 7 selects no button, yet still
    // enables the automatic regions' controls because it is not 0.
    bool isAutomatic =
            SettingsControls::getSelectedRow(mExportOptionsMatrix, static_cast<int>(mStoredOptions & kRowMask)) != 0;
    mAutoRegionSettingsTitleTextField->setEnabled(isAutomatic);
    mAutoRegionSettingsUIHelper.setEnabled(isAutomatic);
}

void ExportRegionsSettingsWindow::includeOriginalFilenameChanged()
{
    mIncludeOriginalFilenameDelimiterTextField->setEnabled(mIncludeOriginalFilenameCheckBox->isChecked());
}
