#include "ExportRegionsSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"

namespace {

constexpr UInt32 kRowMask = 0xF;
constexpr UInt32 kNamingShift = 4;

} // namespace

ExportRegionsSettingsWindow::ExportRegionsSettingsWindow() :
        OptionSettingsWindow("exportRegionsSettingsWindow", "exportRegionsWindowTitle")
{
    auto* sources = new QVBoxLayout;
    getRowsLayout().addLayout(sources);
    mExportOptionsMatrix = SettingsControls::buildMatrix(
            *this, *sources, "exportOptionsMatrix",
            {getText("regionsOwnTitle"), getText("regionsOwnKeepingSettingsTitle"),
             getText("regionsMadeWhenNoneTitle"), getText("regionsAlwaysMadeTitle")});
    mIncludeOriginalFilenameCheckBox = addCheckBox("includeOriginalFilenameCheckBox",
                                                   getText("includeOriginalFilenameTitle"));
    mIncludeOriginalFilenameDelimiterTextField = addRow("includeOriginalFilenameDelimiterTextField",
                                                        getText("delimiterTitle"), new QLineEdit);
    mTextTextField = addRow("textTextField", getText("regionsTextTitle"), new QLineEdit);
    auto* naming = new QVBoxLayout;
    getRowsLayout().addLayout(naming);
    mRegionNamingMatrix = SettingsControls::buildMatrix(*this, *naming, "regionNamingMatrix",
            {getText("regionNumberTitle"), getText("regionNameTitle")}, 1);
    mAutoRegionSettingsTitleTextField = addRow("autoRegionSettingsTitleTextField", QString(),
                                               new QLabel(getText("autoRegionSettingsTitle")));
    auto* controls = addRow("autoRegionSettings", QString(), new QWidget);
    mAutoRegionSettingsUIHelper.setOutlets(AutoRegionSettingsUIHelper::buildControls(*controls));

    SettingsControls::onRowChosen(mExportOptionsMatrix, *this, [this] { exportOptionsChanged(); });
    SettingsControls::onToggled(mIncludeOriginalFilenameCheckBox, *this, [this] { includeOriginalFilenameChanged(); });
}

void ExportRegionsSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    CExportRegionsSettings& regions = settings->mExportRegionsSettings;
    STimeFormat format = STimeFormat::forSettings(*settings);
    regions.mAutoRegionSettings.setSampleRate(format.mSampleRate);
    mStoredOptions = regions.mOptions;
    SettingsControls::selectRow(mExportOptionsMatrix, static_cast<int>(regions.mOptions & kRowMask));
    mIncludeOriginalFilenameCheckBox->setChecked(regions.mIncludeOriginalFilename);
    mIncludeOriginalFilenameDelimiterTextField->setText(
            SettingsControls::toQString(regions.mOriginalFilenameDelimiter));
    mTextTextField->setText(SettingsControls::toQString(regions.mText));
    SettingsControls::selectRow(mRegionNamingMatrix, static_cast<int>((regions.mOptions >> kNamingShift) & kRowMask));
    mAutoRegionSettingsUIHelper.setupUIWithSettings(&regions.mAutoRegionSettings, format.mSampleRate, format.mFlags);
    exportOptionsChanged();
    includeOriginalFilenameChanged();
}

void ExportRegionsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CExportRegionsSettings& regions = settings->mExportRegionsSettings;
    regions.mIncludeOriginalFilename = mIncludeOriginalFilenameCheckBox->isChecked();
    regions.mOriginalFilenameDelimiter =
            SettingsControls::toCString(mIncludeOriginalFilenameDelimiterTextField->text());
    regions.mText = SettingsControls::toCString(mTextTextField->text());
    auto source = static_cast<UInt32>(
            SettingsControls::getSelectedRow(mExportOptionsMatrix, static_cast<int>(mStoredOptions & kRowMask)));
    auto naming = static_cast<UInt32>(SettingsControls::getSelectedRow(
            mRegionNamingMatrix, static_cast<int>((mStoredOptions >> kNamingShift) & kRowMask)));
    regions.mOptions = source | (naming << kNamingShift);
    mAutoRegionSettingsUIHelper.collectUIToSettings(&regions.mAutoRegionSettings);
}

void ExportRegionsSettingsWindow::exportOptionsChanged()
{
    bool isAutomatic =
            SettingsControls::getSelectedRow(mExportOptionsMatrix, static_cast<int>(mStoredOptions & kRowMask)) != 0;
    mAutoRegionSettingsTitleTextField->setEnabled(isAutomatic);
    mAutoRegionSettingsUIHelper.setEnabled(isAutomatic);
}

void ExportRegionsSettingsWindow::includeOriginalFilenameChanged()
{
    mIncludeOriginalFilenameDelimiterTextField->setEnabled(mIncludeOriginalFilenameCheckBox->isChecked());
}
