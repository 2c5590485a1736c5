/*
 * Edits a copy of the insert-silence settings through a duration field, three location buttons and
 * a start field. An edit goes into the copy, then the whole copy goes to the plug-in, then
 * updateUI redraws the controls from the copy. Settings changed elsewhere come in through
 * pluginSettingsDidUpdate, which replaces the copy. setupWithPlugin has to run before any of this,
 * since the actions use the plug-in pointer it sets.
 */
#include "QFInsertSilenceAudioPluginUIViewController.h"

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

const bool sBound =
        TQFAudioPluginUIUnit<CQFInsertSilenceAudioPlugin, QFInsertSilenceAudioPluginUIViewController>::bind();

// The location is a number from 1 to 3 in these bits; the bits above them are carried along
// unchanged.
constexpr UInt32 kLocationMask = 0x0F;

} // namespace

QFInsertSilenceAudioPluginUIViewController::QFInsertSilenceAudioPluginUIViewController()
{
    buildView();
}

QFInsertSilenceAudioPluginUIViewController::~QFInsertSilenceAudioPluginUIViewController()
{
    // The group's clicks reach this controller; its buttons may stay in the container after it.
    for (const QPointer<QAbstractButton>& button : mLocationButtons) {
        // The pointer is null when the view has already deleted the button. A null receiver cuts
        // every connection of this button's clicked signal, the group's included.
        if (button != nullptr)
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    }
}

void QFInsertSilenceAudioPluginUIViewController::buildView()
{
    QWidget& view = getView();
    QGridLayout& grid = QFPluginUIControls::layOutView(view, getLogoColorView());

    mDurationTextField = named(new QLineEdit(&view), "durationTextField");
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "durationTitle"), &view), 0, 0);
    grid.addWidget(mDurationTextField, 0, 1);
    grid.addWidget(new QLabel(getLocalizedString(kNibName, "locationTitle"), &view), 1, 0, Qt::AlignTop);
    const char* const titles[] = {"beginningLocationTitle", "startLocationTitle", "endLocationTitle"};
    // The buttons take grid rows 1 to 3, the first one beside the location title, which leaves row
    // 4 for the start time. Their order fixes the stored value: button row 0 is location 1.
    for (int row = 0; row < 3; row++) {
        mLocationButtons[row] = new QRadioButton(getLocalizedString(kNibName, titles[row]), &view);
        mLocationButtons[row]->setObjectName(QStringLiteral("locationMatrixRow%1").arg(row));
        grid.addWidget(mLocationButtons[row], 1 + row, 1);
    }
    mLocationMatrix.setRadioButtons(mLocationButtons[0], mLocationButtons[1], mLocationButtons[2], nullptr);
    mLocationMatrix.setTarget([this](RadioButtonGroup&) { locationMatrixChanged(); });
    mStartTitleTextField = named(new QLabel(getLocalizedString(kNibName, "startTitle"), &view), "startTitleTextField");
    mStartTextField = named(new QLineEdit(&view), "startTextField");
    grid.addWidget(mStartTitleTextField, 4, 0);
    grid.addWidget(mStartTextField, 4, 1);

    SettingsControls::onEdited(mDurationTextField, *this, [this] { durationTextFieldChanged(); });
    SettingsControls::onEdited(mStartTextField, *this, [this] { startTextFieldChanged(); });
}

QAbstractButton* QFInsertSilenceAudioPluginUIViewController::getLocationButton(int row) const
{
    return mLocationButtons[row];
}

SError QFInsertSilenceAudioPluginUIViewController::setupWithPlugin(CQFInsertSilenceAudioPlugin& plugin,
                                                                   SPluginUIInfo& info)
{
    mPlugin = &plugin;
    mPluginSettings = plugin.getPluginSettings();
    mTimeInfoFlags = info.mTimeInfoFlags;
    // Only the copy changes: the plug-in gets the rescaled times with the next change.
    QFPluginUIControls::setSampleRate({&mPluginSettings.mDuration, &mPluginSettings.mStart}, info.mCurrentSampleRate);
    updateUI();
    placeViewInContainer(*static_cast<PluginContainerView*>(info.mContainerView));
    return kNoError;
}

void QFInsertSilenceAudioPluginUIViewController::pluginSettingsDidUpdate()
{
    mPluginSettings = mPlugin->getPluginSettings();
    updateUI();
}

void QFInsertSilenceAudioPluginUIViewController::updateUI()
{
    UInt32 location = mPluginSettings.mOptions & kLocationMask;
    QFPluginUIControls::showTime(*mDurationTextField, mPluginSettings.mDuration, mTimeInfoFlags);
    // A location outside 1 to 3 has no button, so the selection stays as it was. Options of 0x12
    // give location 2, which selects the button at index 1 and enables the start time.
    if ((location >= 1) && (location <= 3))
        mLocationMatrix.selectButtonAtIndex(static_cast<int>(location) - 1);
    mStartTitleTextField->setEnabled(location == 2);
    mStartTextField->setEnabled(location == 2);
    QFPluginUIControls::showTime(*mStartTextField, mPluginSettings.mStart, mTimeInfoFlags);
}

void QFInsertSilenceAudioPluginUIViewController::durationTextFieldChanged()
{
    // Only the copy's duration takes the typed text; the redraw that follows the hand-over writes
    // it back in the window's time format.
    QFPluginUIControls::readTime(*mDurationTextField, mPluginSettings.mDuration, mTimeInfoFlags);
    handSettingsToPlugin();
}

void QFInsertSilenceAudioPluginUIViewController::startTextFieldChanged()
{
    QFPluginUIControls::readTime(*mStartTextField, mPluginSettings.mStart, mTimeInfoFlags);
    handSettingsToPlugin();
}

void QFInsertSilenceAudioPluginUIViewController::locationMatrixChanged()
{
    int row = mLocationMatrix.indexOfSelectedButton();
    // Clearing the low four bits first keeps the old location from mixing with the new one:
    // options 0x21 with row 2 become 0x20 | 3 = 0x23.
    if (row < 3)
        mPluginSettings.mOptions = (mPluginSettings.mOptions & ~kLocationMask) | static_cast<UInt32>(row + 1);
    handSettingsToPlugin();
}

void QFInsertSilenceAudioPluginUIViewController::handSettingsToPlugin()
{
    // The redraw reads the copy, not the plug-in, and also switches the start field on or off
    // after a change of location.
    mPlugin->setSettings(mPluginSettings);
    updateUI();
}
