/*
 * Shows the normalizing settings in a window and reads them back. The constructor builds the
 * method matrix and the four level rows, setupUIWithSettings() loads the values before the window
 * runs, and collectUIToSettings() writes the controls back afterwards. In between, the handlers
 * only keep the display consistent: the chosen level source enables or disables the slider and its
 * texts, and moving the slider rewrites both texts. The settings object is not kept, so a caller
 * that skips the collecting leaves it unchanged.
 */
#include "NormalizeSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "OptionSheetTexts.h"

#include <QRadioButton>

NormalizeSettingsWindow::NormalizeSettingsWindow() :
        FormatSettingsWindow(OptionSheetTexts::get("normalizeWindowTitle"), OptionSheetTexts::get("optionSheetOKButtonTitle"),
                             OptionSheetTexts::get("optionSheetCancelButtonTitle"))
{
    setObjectName(QStringLiteral("normalizeSettingsWindow"));
    auto* methods = new QHBoxLayout;
    getRowsLayout().addLayout(methods);
    mMethodMatrix = SettingsControls::buildMatrix(
            *this, *methods, "methodMatrix",
            {OptionSheetTexts::get("normalizePeakTitle"), OptionSheetTexts::get("normalizeRMSTitle")});
    // The order is part of the data: a button's index is what is stored as mSource, so 0 is the
    // specific level and 3 the highest. Reordering the titles would change the meaning of stored
    // settings.
    const char* titleKeys[] = {"normalizeSpecificLevelTitle", "normalizeLowestLevelTitle",
                               "normalizeAverageLevelTitle", "normalizeHighestLevelTitle"};
    for (int index = 0; index < 4; index++) {
        auto* button = new QRadioButton(OptionSheetTexts::get(titleKeys[index]));
        // Qt makes radio buttons under one parent exclude each other by itself; with that off, the
        // choice is left to mLevelRadioButtonGroup.
        button->setAutoExclusive(false);
        mLevelRadioButtons[index] = addRow(QStringLiteral("levelRadioButton%1").arg(index).toLatin1().constData(),
                                           QString(), button);
        if (index == 0) {
            // The row that addRow() has just appended is the last item of the rows layout, so it
            // must be fetched before another row is added. The slider and its two texts join the
            // first button there, and the slider's stretch of 2 gives it the spare width.
            auto* row = static_cast<QHBoxLayout*>(getRowsLayout().itemAt(getRowsLayout().count() - 1)->layout());
            mLevelSpecificValueSlider = new ValueSlider(this);
            mLevelSpecificValueSlider->setObjectName(QStringLiteral("levelSpecificValueSlider"));
            mLevelSpecificValueDBTextField = new QLabel(this);
            mLevelSpecificValueDBTextField->setObjectName(QStringLiteral("levelSpecificValueDBTextField"));
            mLevelSpecificValuePercentTextField = new QLabel(this);
            mLevelSpecificValuePercentTextField->setObjectName(QStringLiteral("levelSpecificValuePercentTextField"));
            row->addWidget(mLevelSpecificValueSlider, 2);
            row->addWidget(mLevelSpecificValueDBTextField);
            row->addWidget(mLevelSpecificValuePercentTextField);
        }
    }
    mLevelRadioButtonGroup.setRadioButtons(mLevelRadioButtons[0], mLevelRadioButtons[1], mLevelRadioButtons[2],
                                           mLevelRadioButtons[3]);
    SettingsControls::onRowChosen(mMethodMatrix, *this, [this] { methodChanged(); });
    SettingsControls::onMoved(mLevelSpecificValueSlider, [this] { levelSpecificValueSliderChanged(); });
}

void NormalizeSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    const CNormalizeSettings& normalize = settings->mNormalizeSettings;
    mStoredMethod = normalize.mMethod;
    // Methods count from 1 and matrix rows from 0: method 2 selects row 1.
    SettingsControls::selectRow(mMethodMatrix, normalize.mMethod - 1);
    mLevelRadioButtonGroup.selectButtonAtIndex(normalize.mSource);
    // The range is set before the value, so the slider already has its limits when the target
    // level arrives.
    mLevelSpecificValueSlider->setMinValue(0.0);
    mLevelSpecificValueSlider->setMaxValue(CNormalizeSettings::getMaximumTargetLevel());
    mLevelSpecificValueSlider->setDoubleValue(normalize.mTargetLevel);
    mLevelRadioButtonGroup.setTarget([this](RadioButtonGroup& /*group*/) { levelRadioButtonGroupChanged(); });
    // Both handlers are called directly, so the enabled state and the texts match the loaded
    // values even if setting the controls caused no callback.
    levelRadioButtonGroupChanged();
    levelSpecificValueSliderChanged();
}

void NormalizeSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CNormalizeSettings& normalize = settings->mNormalizeSettings;
    // Reverses the shift made on loading: row 1 is stored as method 2. The loaded method's row
    // goes along as the second argument.
    normalize.mMethod = SettingsControls::getSelectedRow(mMethodMatrix, mStoredMethod - 1) + 1;
    normalize.mSource = mLevelRadioButtonGroup.indexOfSelectedButton();
    // Written for every level source, so the specific level is kept even while another source is
    // chosen.
    normalize.mTargetLevel = static_cast<Float32>(mLevelSpecificValueSlider->getDoubleValue());
}

void NormalizeSettingsWindow::methodChanged()
{
    // Both methods share one maximum: the value stays.
    mLevelSpecificValueSlider->setMaxValue(CNormalizeSettings::getMaximumTargetLevel());
    levelSpecificValueSliderChanged();
}

// Any index other than 0 disables the three controls; the slider's value is not touched, so
// returning to the specific level shows it again.
void NormalizeSettingsWindow::levelRadioButtonGroupChanged()
{
    bool isSpecific = mLevelRadioButtonGroup.indexOfSelectedButton() == 0;
    for (QWidget* control : {static_cast<QWidget*>(mLevelSpecificValueSlider),
                             static_cast<QWidget*>(mLevelSpecificValueDBTextField),
                             static_cast<QWidget*>(mLevelSpecificValuePercentTextField)})
        control->setEnabled(isSpecific);
}

void NormalizeSettingsWindow::levelSpecificValueSliderChanged()
{
    // The texts are relative to the maximum: a slider at the maximum gives 1.0, one at half of it
    // 0.5.
    double level = mLevelSpecificValueSlider->getDoubleValue() / CNormalizeSettings::getMaximumTargetLevel();
    mLevelSpecificValueDBTextField->setText(SettingsControls::getDecibelText(level));
    mLevelSpecificValuePercentTextField->setText(SettingsControls::getPercentText(level));
}
