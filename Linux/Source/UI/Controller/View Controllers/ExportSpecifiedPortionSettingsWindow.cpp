/*
 * Edits which part of each asset is exported and how it fades. The set-up converts the settings'
 * times to the output's rate, then keeps its own copies of the duration and start, which the text
 * fields display and the edit handlers replace. Matrix and fade changes all lead to updateUI(),
 * which refreshes enabled states and fade texts. Collecting takes the two times from the copies
 * rather than from the fields' texts, so rounding in the display does not reach the settings.
 */
#include "ExportSpecifiedPortionSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "OptionSheetTexts.h"

ExportSpecifiedPortionSettingsWindow::ExportSpecifiedPortionSettingsWindow() :
        FormatSettingsWindow(OptionSheetTexts::get("exportPortionWindowTitle"), OptionSheetTexts::get("optionSheetOKButtonTitle"),
                             OptionSheetTexts::get("optionSheetCancelButtonTitle"))
{
    setObjectName(QStringLiteral("exportSpecifiedPortionSettingsWindow"));
    mDurationTextField = addRow("durationTextField", OptionSheetTexts::get("portionDurationTitle"), new QLineEdit);
    auto* rows = new QVBoxLayout;
    getRowsLayout().addLayout(rows);
    mPortionMatrix = SettingsControls::buildMatrix(*this, *rows, "portionMatrix",
                                                   {OptionSheetTexts::get("portionFromBeginningTitle"),
                                                    OptionSheetTexts::get("portionFromStartTitle"),
                                                    OptionSheetTexts::get("portionAtEndTitle")});
    // The row is added without a title, and its label is made separately and put in front of the
    // field, so that the label is a member that updateUI() can enable and disable. The code finds
    // the row as the last item of the rows layout and casts it to a horizontal layout, so nothing
    // may be added to that layout between these statements.
    mPortionMiddleStartTextField = addRow("portionMiddleStartTextField", QString(), new QLineEdit);
    mPortionMiddleStartTitleTextField = new QLabel(OptionSheetTexts::get("portionMiddleStartTitle"), this);
    mPortionMiddleStartTitleTextField->setObjectName(QStringLiteral("portionMiddleStartTitleTextField"));
    static_cast<QHBoxLayout*>(getRowsLayout().itemAt(getRowsLayout().count() - 1)->layout())
            ->insertWidget(0, mPortionMiddleStartTitleTextField);
    auto* fades = new QGridLayout;
    fades->setColumnStretch(2, 1);
    getRowsLayout().addLayout(fades);
    mFadeIn = SFadeControls::build(*this, *fades, 0, "fadeIn", OptionSheetTexts::get("fadeInCheckBoxTitle"));
    mFadeOut = SFadeControls::build(*this, *fades, 1, "fadeOut", OptionSheetTexts::get("fadeOutCheckBoxTitle"));

    auto update = [this] { updateUI(); };
    // Returns a reference to the member, so the fade controls read the format of the latest set-up
    // instead of the one present at construction.
    auto format = [this]() -> const STimeFormat& { return mTimeFormat; };
    SettingsControls::onRowChosen(mPortionMatrix, *this, update);
    mFadeIn.wire(*this, format, update);
    mFadeOut.wire(*this, format, update);
    SettingsControls::onEdited(mDurationTextField, *this, [this] { durationTimeChanged(); });
    SettingsControls::onEdited(mPortionMiddleStartTextField, *this, [this] { portionStartTimeChanged(); });
}

void ExportSpecifiedPortionSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    CExportSpecifiedPortionSettings& portion = settings->mExportSpecifiedPortionSettings;
    mTimeFormat = STimeFormat::forSettings(*settings);
    // All four times get the rate before any is copied or shown, so the copies below already carry
    // it.
    for (CTimeInfo* time : {&portion.mDuration, &portion.mStart, &portion.mFadeInDur, &portion.mFadeOutDur})
        time->setSampleRate(mTimeFormat.mSampleRate);
    mDuration = portion.mDuration;
    mStart = portion.mStart;
    mDurationTextField->setText(mTimeFormat.getText(mDuration));
    // The low four bits hold the choice counted from 1, while rows count from 0: choice 2 selects
    // row 1, the start time. A stored 0 gives -1, which is no row.
    SettingsControls::selectRow(mPortionMatrix, static_cast<int>(portion.mOptions & 0xF) - 1);
    mPortionMiddleStartTextField->setText(mTimeFormat.getText(mStart));
    // The check boxes stay silent until this method returns, so filling the fades does not run
    // their handlers while only one of them is set up. The single updateUI() at the end does that
    // work once.
    const QSignalBlocker fadeIn(mFadeIn.mCheckBox.data());
    const QSignalBlocker fadeOut(mFadeOut.mCheckBox.data());
    mFadeIn.setUp(portion.mDoFadeIn, portion.mFadeInType, portion.mFadeInDur.getSecondCount(), kFadeMaximum, true,
                  mTimeFormat);
    mFadeOut.setUp(portion.mDoFadeOut, portion.mFadeOutType, portion.mFadeOutDur.getSecondCount(), kFadeMaximum,
                   false, mTimeFormat);
    updateUI();
}

void ExportSpecifiedPortionSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CExportSpecifiedPortionSettings& portion = settings->mExportSpecifiedPortionSettings;
    mFadeIn.collect(portion.mDoFadeIn, portion.mFadeInType, portion.mFadeInDur);
    mFadeOut.collect(portion.mDoFadeOut, portion.mFadeOutType, portion.mFadeOutDur);
    portion.mDuration = mDuration;
    portion.mStart = mStart;
    // Without a selected row the stored options are left as they were. Otherwise row 2, the
    // portion at the end, is stored as 3.
    int row = SettingsControls::getSelectedRow(mPortionMatrix, -1);
    if (row >= 0)
        portion.mOptions = static_cast<UInt32>(row + 1);
}

void ExportSpecifiedPortionSettingsWindow::updateUI()
{
    // The start time matters only to row 1. With nothing selected, checkedId() is -1 and the start
    // controls are disabled.
    bool isFromStart = mPortionMatrix->checkedId() == 1;
    mPortionMiddleStartTitleTextField->setEnabled(isFromStart);
    mPortionMiddleStartTextField->setEnabled(isFromStart);
    mFadeIn.setEnabled(true);
    mFadeOut.setEnabled(true);
    mFadeIn.mDuration.showText(mTimeFormat);
    mFadeOut.mDuration.showText(mTimeFormat);
}

void ExportSpecifiedPortionSettingsWindow::durationTimeChanged()
{
    mDuration = mTimeFormat.getTime(mDurationTextField->text());
    mDurationTextField->setText(mTimeFormat.getText(mDuration));
}

void ExportSpecifiedPortionSettingsWindow::portionStartTimeChanged()
{
    mStart = mTimeFormat.getTime(mPortionMiddleStartTextField->text());
    mPortionMiddleStartTextField->setText(mTimeFormat.getText(mStart));
}
