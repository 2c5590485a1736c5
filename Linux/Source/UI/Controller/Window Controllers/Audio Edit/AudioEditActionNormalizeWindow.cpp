/*
 * Lets the user choose a method and a target level for normalizing and writes both straight into
 * the caller's settings. The constructor builds the form; setupWithAudioEditActionUIInfo must
 * follow before the controls are used, because the handlers, reset and updateUI work through the
 * two pointers it stores. A change runs from the control to its handler, through the pointer, and
 * on to updateUI, which redraws from the stored values. The sheet keeps no copy of the earlier
 * target or method, so cancelling here puts nothing back.
 */
#include "AudioEditActionNormalizeWindow.h"

#include "CAudioEditActionUI.h"
#include "LocalizedFormat.h"
#include "SettingsControlGroups.h"
#include "StringsTable.h"
#include "ValueSlider.h"
#include "WidgetNames.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

using WidgetNames::named;

AudioEditActionNormalizeWindow::AudioEditActionNormalizeWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionNormalizeWindow", parent),
        mCurrentPeakTextField(makeLabel("currentPeakTextField")),
        mCurrentRMSTextField(makeLabel("currentRMSTextField")),
        mMethodRMSMessageTextField(makeLabel("methodRMSMessageTextField")),
        mTargetLevelSlider(named(new ValueSlider(this), "targetLevelSlider")),
        mTargetLevelTextField(makeLabel("targetLevelTextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    // The method rows and the RMS message are stacked in one container widget, because addRow
    // would give each separate control a column of its own.
    auto* methods = named(new QWidget(this), "methodView");
    auto* rows = new QVBoxLayout(methods);
    rows->setContentsMargins(0, 0, 0, 0);
    mMethodMatrix = SettingsControls::buildMatrix(*this, *rows, "methodMatrix",
                                                  {getLocalizedString("methodPeakTitle"),
                                                   getLocalizedString("methodRMSTitle")});
    rows->addWidget(mMethodRMSMessageTextField);
    mMethodRMSMessageTextField->setWordWrap(true);
    mTargetLevelSlider->setMinValue(0.0);
    mTargetLevelSlider->setMaxValue(1.0);
    addRow("currentPeakLabel", {mCurrentPeakTextField});
    addRow("currentRMSLabel", {mCurrentRMSTextField});
    addRow("methodLabel", {methods});
    addRow("targetLevelLabel", {mTargetLevelSlider});
    addRow("targetLevelValueLabel", {mTargetLevelTextField});
    // Both handlers write through pointers that are null until the setup has run.
    SettingsControls::onRowChosen(mMethodMatrix, *this, [this] { methodChanged(); });
    SettingsControls::onMoved(mTargetLevelSlider, [this] { targetLevelChanged(); });
    mResetButton = addResetButton([this] { reset(); });
    finishLayout();
}

QLabel* AudioEditActionNormalizeWindow::makeLabel(const char* name)
{
    auto* label = named(new QLabel(this), name);
    label->setMinimumWidth(160);
    return label;
}

void AudioEditActionNormalizeWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionNormalizeSettingsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    // Raising a peak of 0.5 to full scale doubles the signal, so an RMS of 0.1 can reach at most
    // 0.1 / 0.5 = 0.2.
    mCurrentPeak = request.mPeakValue;
    // Silence cannot be raised: its reachable RMS is 0, not the quotient's NaN.
    mMaximumRMS = (request.mPeakValue != 0.0F) ? request.mRMSValue / request.mPeakValue : 0.0F;
    // These are the request's pointers, not copies, and they must be stored before the row and
    // slider below are set from them.
    mValue = request.mTargetLevel;
    mMethod = request.mMethod;
    mMethodDefault = request.mDefaultMethod;
    mCurrentPeakTextField->setText(SettingsControls::getLevelRangeText(request.mPeakValue));
    mCurrentRMSTextField->setText(SettingsControls::getLevelRangeText(request.mRMSValue));
    CString format = StringsTable::getLocalizedString(CString(kUnit), CString("methodRMSMessageFormat"));
    mMethodRMSMessageTextField->setText(SettingsControls::toQString(LocalizedFormat::format(
            format, {SettingsControls::toCString(SettingsControls::getDecibelText(mMaximumRMS)),
                     SettingsControls::toCString(SettingsControls::getPercentText(mMaximumRMS))})));
    selectMethodRow();
    mTargetLevelSlider->setDoubleValue(*mValue);
    updateUI();
}

void AudioEditActionNormalizeWindow::selectMethodRow()
{
    // Methods other than peak and RMS select no row.
    bool isKnown = (*mMethod == kMethodPeak) || (*mMethod == kMethodRMS);
    // Methods count from 1 and rows from 0: peak gives 1 - 1 = 0 and RMS gives 2 - 1 = 1.
    SettingsControls::selectRow(mMethodMatrix, isKnown ? static_cast<int>(*mMethod - kMethodPeak) : -1);
}

void AudioEditActionNormalizeWindow::methodChanged()
{
    // The id is -1 while no row is checked; the range test then leaves the stored method alone, so
    // a method unknown to this sheet is kept until the user picks a row.
    int row = mMethodMatrix->checkedId();
    if ((row == 0) || (row == 1))
        *mMethod = kMethodPeak + static_cast<UInt32>(row);
    updateUI();
}

void AudioEditActionNormalizeWindow::targetLevelChanged()
{
    *mValue = static_cast<Float32>(mTargetLevelSlider->getDoubleValue());
    updateUI();
}

void AudioEditActionNormalizeWindow::reset()
{
    *mMethod = mMethodDefault;
    // selectMethodRow reads the method through the pointer, so the default has to be stored first.
    selectMethodRow();
    *mValue = mCurrentPeak;
    mTargetLevelSlider->setDoubleValue(*mValue);
    updateUI();
}

bool AudioEditActionNormalizeWindow::isTargetLevelUnreachable() const
{
    // With a maximum of 0.2, a target of 0.25 is unreachable while exactly 0.2 is still fine.
    // Without the peak test, silence with its maximum of 0 would flag every target above 0.
    return (*mMethod == kMethodRMS) && (mCurrentPeak != 0.0F) && (*mValue > mMaximumRMS);
}

void AudioEditActionNormalizeWindow::updateUI()
{
    // The message states the highest reachable RMS, which has no bearing on a peak target.
    mMethodRMSMessageTextField->setEnabled(*mMethod == kMethodRMS);
    mTargetLevelTextField->setText(SettingsControls::getLevelRangeText(*mValue));
    // An empty palette gives the label back its inherited text colour.
    QPalette palette;
    if (isTargetLevelUnreachable())
        palette.setColor(QPalette::WindowText, Qt::red);
    mTargetLevelTextField->setPalette(palette);
}
