/*
 * Lets the user pick a channel count and, when the base sheet calls for its values, writes it to
 * the first audio track of the file description. Setup stores the description and seeds the
 * stepper, each change of the stepper refreshes the text beside it, and the description stays
 * untouched until the values are written. Setup has to run before that, because the write goes
 * through the stored description pointer.
 */
#include "AudioEditActionAddRemoveChannelsWindow.h"

#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "WidgetNames.h"

#include <QLabel>
#include <QSpinBox>

using WidgetNames::named;

namespace {

// Null for a description without an audio track.
CAudioTrackMediaInfo* sFirstAudioTrack(const CFileMediaInfo& fileMediaInfo)
{
    return (fileMediaInfo.getAudioTrackMediaInfoCount() > 0) ? fileMediaInfo.getAudioTrackMediaInfoAtIndex(0)
                                                             : nullptr;
}

} // namespace

AudioEditActionAddRemoveChannelsWindow::AudioEditActionAddRemoveChannelsWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionAddRemoveChannelsWindow", parent),
        mStepper(named(new QSpinBox(this), "stepper")),
        mChannelsTextField(named(new QLabel(this), "channelsTextField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    // The range is set before any value arrives, so a count outside 0 to 64 is clamped by the spin
    // box: 100 shows as 64.
    mStepper->setRange(0, kMaximumChannels);
    mChannelsTextField->setMinimumWidth(160);
    addRow("channelsLabel", {mStepper, mChannelsTextField});
    setRemoveButtonShown(false);
    connect(mStepper, &QSpinBox::valueChanged, this, [this] { stepperChanged(); });
    finishLayout();
}

void AudioEditActionAddRemoveChannelsWindow::setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                                                            CFileMediaInfo& fileMediaInfo)
{
    setAudioEditActionUIInfo(info);
    mFileMediaInfo = &fileMediaInfo;
    const CAudioTrackMediaInfo* track = sFirstAudioTrack(fileMediaInfo);
    // The special counts (any, unknown) lie above the range and show as its top.
    mStepper->setValue((track != nullptr) ? track->getChannelCount() : 0);
    // QSpinBox signals only real changes. A count of 0 equals the stepper's starting value and
    // sends no signal, so without this call the description text would stay blank.
    updateUI();
}

QString AudioEditActionAddRemoveChannelsWindow::getChannelsDescription(int channels) const
{
    switch (channels) {
        case 0: return getLocalizedString("channelsUnchanged");
        case 1: return getLocalizedString("channelsMono");
        case 2: return getLocalizedString("channelsStereo");
        default: return QString::number(channels);
    }
}

void AudioEditActionAddRemoveChannelsWindow::stepperChanged()
{
    updateUI();
}

void AudioEditActionAddRemoveChannelsWindow::updateUI()
{
    mChannelsTextField->setText(getChannelsDescription(mStepper->value()));
}

void AudioEditActionAddRemoveChannelsWindow::writeValues()
{
    // The track is looked up again here, so no track pointer has to stay valid while the sheet is
    // up. The stepper's 0 to 64 fits UInt16 without loss.
    if (CAudioTrackMediaInfo* track = sFirstAudioTrack(*mFileMediaInfo))
        track->setChannels(static_cast<UInt16>(mStepper->value()));
}
