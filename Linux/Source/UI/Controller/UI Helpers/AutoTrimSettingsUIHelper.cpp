/*
 * Lays out the controls of an automatic trim and carries a CAutoTrimSettings record into them and
 * back. After buildControls and setOutlets, setupUIWithSettings fills the controls, and
 * collectUIToSettings reads them out again. The two forms of updateUI divide the work: the one
 * without an argument refreshes enabling and texts and serves calls from the program, while the
 * one with a sender also tells the listener and serves the wired controls.
 */
#include "AutoTrimSettingsUIHelper.h"

#include "CAutoTrimSettings.h"
#include "StringsTable.h"

#include <QVBoxLayout>

namespace {

QString sLocalized(const char* key)
{
    return SettingsControls::toQString(
            StringsTable::getLocalizedString(CString("AutoTrimSettingsUIHelper"), CString(key)));
}

// Takes row 0 of its box across six columns, so the box's other controls start at row 1.
QCheckBox* sAddCheckBox(QGroupBox& box, QGridLayout& grid, const char* name, const char* titleKey)
{
    auto* checkBox = new QCheckBox(sLocalized(titleKey), &box);
    checkBox->setObjectName(QString::fromLatin1(name));
    grid.addWidget(checkBox, 0, 0, 1, 6);
    return checkBox;
}

// Hands back the new box's grid through the last parameter, overwriting the caller's pointer. The
// first column holds the titles' side and column 2 takes the spare width.
QGroupBox* sAddBox(QWidget& parent, QVBoxLayout& column, const char* name, const QString& title, QGridLayout*& grid)
{
    auto* box = new QGroupBox(title, &parent);
    box->setObjectName(QString::fromLatin1(name));
    grid = new QGridLayout(box);
    grid->setColumnStretch(2, 1);
    column.addWidget(box);
    return box;
}

} // namespace

AutoTrimSettingsUIHelper::SOutlets AutoTrimSettingsUIHelper::buildControls(QWidget& parent)
{
    SOutlets outlets;
    auto* column = new QVBoxLayout(&parent);
    QGridLayout* grid = nullptr;
    outlets.mTrimBeginningBox = sAddBox(parent, *column, "trimBeginningBox", QString(), grid);
    outlets.mTrimBeginningCheckBox = sAddCheckBox(*outlets.mTrimBeginningBox, *grid, "trimBeginningCheckBox",
                                                  "trimBeginningCheckBoxTitle");
    outlets.mPreRoll = STimeSliderControls::build(*outlets.mTrimBeginningBox, *grid, 1, "preRoll",
                                                  sLocalized("preRollTitle"));
    outlets.mFadeIn = SFadeControls::build(*outlets.mTrimBeginningBox, *grid, 2, "fadeIn",
                                           sLocalized("fadeInCheckBoxTitle"));
    // From here grid points into the threshold box, so whatever belongs to the beginning must be
    // built before this call.
    outlets.mThresholdBox = sAddBox(parent, *column, "thresholdBox", sLocalized("thresholdBoxTitle"), grid);
    outlets.mThreshold = SLevelSliderControls::build(*outlets.mThresholdBox, *grid, 0, "threshold",
                                                     sLocalized("thresholdTitle"));
    outlets.mTrimEndingBox = sAddBox(parent, *column, "trimEndingBox", QString(), grid);
    outlets.mTrimEndingCheckBox = sAddCheckBox(*outlets.mTrimEndingBox, *grid, "trimEndingCheckBox",
                                               "trimEndingCheckBoxTitle");
    outlets.mPostRoll = STimeSliderControls::build(*outlets.mTrimEndingBox, *grid, 1, "postRoll",
                                                   sLocalized("postRollTitle"));
    outlets.mFadeOut = SFadeControls::build(*outlets.mTrimEndingBox, *grid, 2, "fadeOut",
                                            sLocalized("fadeOutCheckBoxTitle"));
    return outlets;
}

void AutoTrimSettingsUIHelper::setOutlets(const SOutlets& outlets)
{
    mOutlets = outlets;
    // Passing this selects the form of updateUI that takes a sender, and so the one that informs
    // the listener.
    auto changed = [this] { updateUI(this); };
    // A reference to the member, so that controls wired before the set-up later see the format it
    // stores.
    auto format = [this]() -> const STimeFormat& { return mTimeFormat; };
    SettingsControls::onToggled(mOutlets.mTrimBeginningCheckBox, *this, changed);
    SettingsControls::onToggled(mOutlets.mTrimEndingCheckBox, *this, changed);
    mOutlets.mPreRoll.wire(*this, format, changed);
    mOutlets.mPostRoll.wire(*this, format, changed);
    mOutlets.mFadeIn.wire(*this, format, changed);
    mOutlets.mFadeOut.wire(*this, format, changed);
    mOutlets.mThreshold.wire(*this, changed);
}

// Changes the record as well as the controls: it receives the sample rate before its durations are
// read in seconds. The helper becomes enabled, whatever setEnabled said before.
void AutoTrimSettingsUIHelper::setupUIWithSettings(CAutoTrimSettings* settings, Float32 sampleRate,
                                                   UInt32 timeInfoFlags)
{
    mEnabled = true;
    mTimeFormat = STimeFormat{sampleRate, timeInfoFlags};
    settings->setSampleRate(sampleRate);
    // Filled with their signals held, so that setting up is no change of the user's.
    const QSignalBlocker beginning(mOutlets.mTrimBeginningCheckBox.data());
    // Absent check boxes are no problem, as a QSignalBlocker accepts null. These two hold until
    // the function returns, the fades' blockers only to the end of their inner block.
    const QSignalBlocker ending(mOutlets.mTrimEndingCheckBox.data());
    SettingsControls::setOn(mOutlets.mTrimBeginningCheckBox, settings->mDoTrimBeginning);
    SettingsControls::setOn(mOutlets.mTrimEndingCheckBox, settings->mDoTrimEnding);
    mOutlets.mPreRoll.setUp(settings->mPreRollDur.getSecondCount(), kRollMaximum, mTimeFormat);
    mOutlets.mPostRoll.setUp(settings->mPostRollDur.getSecondCount(), kRollMaximum, mTimeFormat);
    {
        const QSignalBlocker fadeIn(mOutlets.mFadeIn.mCheckBox.data());
        const QSignalBlocker fadeOut(mOutlets.mFadeOut.mCheckBox.data());
        mOutlets.mFadeIn.setUp(settings->mDoFadeIn, settings->mFadeInType, settings->mFadeInDur.getSecondCount(),
                               kFadeMaximum, true, mTimeFormat);
        mOutlets.mFadeOut.setUp(settings->mDoFadeOut, settings->mFadeOutType,
                                settings->mFadeOutDur.getSecondCount(), kFadeMaximum, false, mTimeFormat);
    }
    mOutlets.mThreshold.setUp(settings->mThreshold);
    // The form without a sender, so that filling the controls is not reported to the listener as a
    // change.
    updateUI();
}

// Leaves a check box's value in the record untouched when that check box is absent. The fades' and
// rolls' values are collected even while their controls are disabled.
void AutoTrimSettingsUIHelper::collectUIToSettings(CAutoTrimSettings* settings) const
{
    if (mOutlets.mTrimBeginningCheckBox != nullptr)
        settings->mDoTrimBeginning = mOutlets.mTrimBeginningCheckBox->isChecked();
    if (mOutlets.mTrimEndingCheckBox != nullptr)
        settings->mDoTrimEnding = mOutlets.mTrimEndingCheckBox->isChecked();
    mOutlets.mPreRoll.collect(settings->mPreRollDur);
    mOutlets.mPostRoll.collect(settings->mPostRollDur);
    mOutlets.mFadeIn.collect(settings->mDoFadeIn, settings->mFadeInType, settings->mFadeInDur);
    mOutlets.mFadeOut.collect(settings->mDoFadeOut, settings->mFadeOutType, settings->mFadeOutDur);
    mOutlets.mThreshold.collect(settings->mThreshold);
}

// Refreshes the controls without telling the listener, since no setting has changed.
void AutoTrimSettingsUIHelper::setEnabled(bool enabled)
{
    mEnabled = enabled;
    updateUI();
}

// Each end follows its own check box, while the threshold depends on mEnabled alone. With the
// beginning checked and the ending not, the pre-roll and fade-in are usable, the post-roll and
// fade-out are not, and the threshold is.
void AutoTrimSettingsUIHelper::updateUI()
{
    bool beginning = mEnabled && SettingsControls::isOn(mOutlets.mTrimBeginningCheckBox);
    bool ending = mEnabled && SettingsControls::isOn(mOutlets.mTrimEndingCheckBox);
    SettingsControls::setEnabled(mOutlets.mTrimBeginningCheckBox, mEnabled);
    SettingsControls::setEnabled(mOutlets.mTrimEndingCheckBox, mEnabled);
    mOutlets.mThreshold.setEnabled(mEnabled);
    mOutlets.mPreRoll.setEnabled(beginning);
    mOutlets.mFadeIn.setEnabled(beginning);
    mOutlets.mPostRoll.setEnabled(ending);
    mOutlets.mFadeOut.setEnabled(ending);

    mOutlets.mPreRoll.showText(mTimeFormat);
    mOutlets.mFadeIn.mDuration.showText(mTimeFormat);
    mOutlets.mPostRoll.showText(mTimeFormat);
    mOutlets.mFadeOut.mDuration.showText(mTimeFormat);
    mOutlets.mThreshold.showTexts();
}

// The refresh comes first, so a listener that collects the settings at once finds the controls
// already consistent. Having no listener is allowed.
void AutoTrimSettingsUIHelper::updateUI(QObject* /*sender*/)
{
    updateUI();
    if (mListener != nullptr)
        mListener->autoTrimSettingsUIHelperSettingsUIChanged(*this);
}
