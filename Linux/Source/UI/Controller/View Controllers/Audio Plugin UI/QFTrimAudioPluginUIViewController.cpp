/*
 * Edits a copy of the trim settings in one of three modes: times cut from the two ends, a maximum
 * length, or automatic trimming. The radio buttons write the mode into the options, the time
 * fields write their times, and a helper runs the automatic trimming's controls and reports their
 * changes to this controller as its listener. Each change hands the whole copy to the plug-in.
 * updateUI shows the mode and the times, while setupAutoTrimControls fills the helper's controls,
 * so new settings need both.
 */
#include "QFTrimAudioPluginUIViewController.h"

#include "PluginContainerView.h"
#include "QFPluginUIControls.h"
#include "SettingsControlGroups.h"
#include "SPluginUIInfo.h"
#include "TQFAudioPluginUIUnit.h"
#include "WidgetNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using QFPluginUIControls::getLocalizedString;
using WidgetNames::named;

namespace {

const bool sBound = TQFAudioPluginUIUnit<CQFTrimAudioPlugin, QFTrimAudioPluginUIViewController>::bind();

// The mode sits in the low four bits of the options; the other bits are kept when it changes.
constexpr UInt32 kModeMask = 0x0F;
constexpr UInt32 kModeSpecifiedTimes = 1;
constexpr UInt32 kModeAutoTrim = 2;
// The stored numbers do not follow the order on screen, where this mode comes before automatic
// trimming.
constexpr UInt32 kModeLimitToMaximumTime = 3;

} // namespace

QFTrimAudioPluginUIViewController::QFTrimAudioPluginUIViewController()
{
    buildView();
}

void QFTrimAudioPluginUIViewController::buildView()
{
    QWidget& view = getView();
    QGridLayout& grid = QFPluginUIControls::layOutView(view, getLogoColorView());

    // Grid rows 0 to 6 run from top to bottom, each mode's button directly above the controls that
    // belong to it.
    mSpecifiedTimesRadioButton = addRadioButton(grid, 0, "specifiedTimesRadioButton", "specifiedTimesTitle");
    mStRemoveFromBeginningTextField = addTimeField(grid, 1, "stRemoveFromBeginning", "removeFromBeginningTitle",
            mStRemoveFromBeginningTitleTextField,
            &QFTrimAudioPluginUIViewController::stRemoveFromBeginningTextFieldChanged);
    mStRemoveFromEndTextField = addTimeField(grid, 2, "stRemoveFromEnd", "removeFromEndTitle",
            mStRemoveFromEndTitleTextField, &QFTrimAudioPluginUIViewController::stRemoveFromEndTextFieldChanged);
    mLimitToMaximumTimeRadioButton = addRadioButton(grid, 3, "limitToMaximumTimeRadioButton",
                                                    "limitToMaximumTimeTitle");
    mLtmtMaximumTimeTextField = addTimeField(grid, 4, "ltmtMaximumTime", "maximumTimeTitle",
            mLtmtMaximumTimeTitleTextField, &QFTrimAudioPluginUIViewController::ltmtMaximumTimeTextFieldChanged);
    mAutoTrimRadioButton = addRadioButton(grid, 5, "autoTrimRadioButton", "autoTrimTitle");

    auto* autoTrimControls = named(new QWidget(&view), "autoTrimSettings");
    // The helper gets its controls before it gets a listener, and both before setupWithPlugin
    // fills them.
    mAutoTrimSettingsUIHelper.setOutlets(AutoTrimSettingsUIHelper::buildControls(*autoTrimControls));
    mAutoTrimSettingsUIHelper.setListener(this);
    grid.addWidget(autoTrimControls, 6, 0, 1, 2);
}

QAbstractButton* QFTrimAudioPluginUIViewController::addRadioButton(QGridLayout& grid, int row, const char* name,
                                                                   const char* titleKey)
{
    // All radio buttons share one handler and are told apart by their pointer, which the
    // connection captures.
    auto* button = named(new QRadioButton(getLocalizedString(kNibName, titleKey), &getView()), name);
    // updateUI alone decides which one is on, from the mode.
    button->setAutoExclusive(false);
    connect(button, &QAbstractButton::clicked, this, [this, button] { radioButtonChanged(button); });
    grid.addWidget(button, row, 0, 1, 2);
    return button;
}

// Returns the field and sets the title through the reference, so one call fills two members. The
// name is a stem: "ltmtMaximumTime" gives the objects "ltmtMaximumTimeTitleTextField" and
// "ltmtMaximumTimeTextField".
QLineEdit* QFTrimAudioPluginUIViewController::addTimeField(QGridLayout& grid, int row, const char* name,
        const char* titleKey, QLabel*& title, void (QFTrimAudioPluginUIViewController::*action)())
{
    QString outlet = QString::fromLatin1(name);
    title = new QLabel(getLocalizedString(kNibName, titleKey), &getView());
    title->setObjectName(outlet + QStringLiteral("TitleTextField"));
    auto* field = new QLineEdit(&getView());
    field->setObjectName(outlet + QStringLiteral("TextField"));
    // The action is a pointer to a member function, called on this controller after an edit.
    SettingsControls::onEdited(field, *this, [this, action] { (this->*action)(); });
    grid.addWidget(title, row, 0);
    grid.addWidget(field, row, 1);
    return field;
}

SError QFTrimAudioPluginUIViewController::setupWithPlugin(CQFTrimAudioPlugin& plugin, SPluginUIInfo& info)
{
    mPlugin = &plugin;
    mPluginSettings = plugin.getPluginSettings();
    mTimeInfoFlags = info.mTimeInfoFlags;
    // Kept beyond the setup because pluginSettingsDidUpdate fills the helper's controls again and
    // needs the rate there.
    mCurrentSampleRate = info.mCurrentSampleRate;
    // Changes only the times of the copy; the plug-in sees them with the next change made here.
    QFPluginUIControls::setSampleRate(
            {&mPluginSettings.mBeginningTrimTime, &mPluginSettings.mEndTrimTime, &mPluginSettings.mMaximumTime},
            mCurrentSampleRate);
    setupAutoTrimControls();
    updateUI();
    placeViewInContainer(*static_cast<PluginContainerView*>(info.mContainerView));
    return kNoError;
}

void QFTrimAudioPluginUIViewController::pluginSettingsDidUpdate()
{
    // Replaces the whole copy, so an edit not yet handed over would be lost; the actions here hand
    // theirs over at once.
    mPluginSettings = mPlugin->getPluginSettings();
    setupAutoTrimControls();
    updateUI();
}

void QFTrimAudioPluginUIViewController::setupAutoTrimControls()
{
    CAutoTrimSettings& settings = mPluginSettings.mAutoTrimSettings;
    // With a usable rate the helper works on the copy's own record, so a rate it gives the
    // durations stays in the settings.
    if (mCurrentSampleRate > 0.0f) {
        mAutoTrimSettingsUIHelper.setupUIWithSettings(&settings, mCurrentSampleRate, mTimeInfoFlags);
        return;
    }
    // The helper gives the record's durations the rate: at one not above 0 it fills the controls from a copy, so
    // that the durations stay as stored.
    CAutoTrimSettings shown = settings;
    mAutoTrimSettingsUIHelper.setupUIWithSettings(&shown, mCurrentSampleRate, mTimeInfoFlags);
}

void QFTrimAudioPluginUIViewController::updateUI()
{
    // Options of 0x13 give mode 3. A mode other than 1 to 3 leaves all three buttons off and the
    // controls of every mode disabled.
    UInt32 mode = mPluginSettings.mOptions & kModeMask;
    bool specifiedTimes = mode == kModeSpecifiedTimes;
    mSpecifiedTimesRadioButton->setChecked(specifiedTimes);
    for (QWidget* control : std::initializer_list<QWidget*>{mStRemoveFromBeginningTitleTextField,
             mStRemoveFromBeginningTextField, mStRemoveFromEndTitleTextField, mStRemoveFromEndTextField})
        control->setEnabled(specifiedTimes);
    // The times are shown in every mode, so a disabled field still tells what its mode would use.
    QFPluginUIControls::showTime(*mStRemoveFromBeginningTextField, mPluginSettings.mBeginningTrimTime,
                                 mTimeInfoFlags);
    QFPluginUIControls::showTime(*mStRemoveFromEndTextField, mPluginSettings.mEndTrimTime, mTimeInfoFlags);

    bool limitToMaximumTime = mode == kModeLimitToMaximumTime;
    mLimitToMaximumTimeRadioButton->setChecked(limitToMaximumTime);
    mLtmtMaximumTimeTitleTextField->setEnabled(limitToMaximumTime);
    mLtmtMaximumTimeTextField->setEnabled(limitToMaximumTime);
    QFPluginUIControls::showTime(*mLtmtMaximumTimeTextField, mPluginSettings.mMaximumTime, mTimeInfoFlags);

    mAutoTrimRadioButton->setChecked(mode == kModeAutoTrim);
    // Only switches the helper's controls on or off; their values come from setupAutoTrimControls.
    mAutoTrimSettingsUIHelper.setEnabled(mode == kModeAutoTrim);
}

void QFTrimAudioPluginUIViewController::radioButtonChanged(const QAbstractButton* sender)
{
    // The automatic mode stands for the one button not tested below.
    UInt32 mode = kModeAutoTrim;
    if (sender == mSpecifiedTimesRadioButton)
        mode = kModeSpecifiedTimes;
    else if (sender == mLimitToMaximumTimeRadioButton)
        mode = kModeLimitToMaximumTime;
    // Options of 0x21 with the maximum time chosen become 0x20 | 3 = 0x23.
    mPluginSettings.mOptions = (mPluginSettings.mOptions & ~kModeMask) | mode;
    mPlugin->setSettings(mPluginSettings);
    // Needed even when the mode stays the same: without auto-exclusion, a click on the button that
    // is on turns it off, and this puts it on again.
    updateUI();
}

void QFTrimAudioPluginUIViewController::stRemoveFromBeginningTextFieldChanged()
{
    readTime(*mStRemoveFromBeginningTextField, mPluginSettings.mBeginningTrimTime);
}

void QFTrimAudioPluginUIViewController::stRemoveFromEndTextFieldChanged()
{
    readTime(*mStRemoveFromEndTextField, mPluginSettings.mEndTrimTime);
}

void QFTrimAudioPluginUIViewController::ltmtMaximumTimeTextFieldChanged()
{
    readTime(*mLtmtMaximumTimeTextField, mPluginSettings.mMaximumTime);
}

// The common end of the three time fields. The time has to be a member of the copy, since the copy
// is what goes to the plug-in; the redraw then shows the time as it was understood.
void QFTrimAudioPluginUIViewController::readTime(const QLineEdit& field, CTimeInfo& time)
{
    QFPluginUIControls::readTime(field, time, mTimeInfoFlags);
    mPlugin->setSettings(mPluginSettings);
    updateUI();
}

void QFTrimAudioPluginUIViewController::autoTrimSettingsUIHelperSettingsUIChanged(AutoTrimSettingsUIHelper&)
{
    // The mode and the three times are untouched here, so nothing that updateUI shows has changed
    // and no redraw follows.
    mAutoTrimSettingsUIHelper.collectUIToSettings(&mPluginSettings.mAutoTrimSettings);
    mPlugin->setSettings(mPluginSettings);
}
