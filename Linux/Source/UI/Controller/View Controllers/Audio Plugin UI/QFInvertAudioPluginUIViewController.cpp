/*
 * Lets the user choose the channels to invert, with one check box row per channel. The controller
 * owns the settings copy, and each row holds a pointer to the copy's bitmap and the mask of its
 * own bit. A click changes the bitmap in place and then notifies the controller, which hands the
 * copy to the plug-in. Rows are made from a prototype and get their channel in channelViewCreated,
 * which has to come before they are drawn.
 */
#include "QFInvertAudioPluginUIViewController.h"

#include "PluginContainerView.h"
#include "QFPluginUIControls.h"
#include "SPluginUIInfo.h"
#include "TQFAudioPluginUIUnit.h"
#include "WidgetNames.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

using QFPluginUIControls::getLocalizedString;
using WidgetNames::named;

namespace {

constexpr const char* kUnit = "QFInvertAudioPluginUI";

const bool sBound = TQFAudioPluginUIUnit<CQFInvertAudioPlugin, QFInvertAudioPluginUIViewController>::bind();

} // namespace

QFInvertAudioPluginUIChannelView::QFInvertAudioPluginUIChannelView(QFAudioPluginUIChannelViewListener* listener) :
    QFAudioPluginUIChannelView(listener),
    mCheckBox(named(new QCheckBox(getLocalizedString(kUnit, "checkBoxTitle"), this), "checkBox")),
    mChannelTextField(named(new QLabel(this), "channelTextField"))
{
    QHBoxLayout& layout = layOutRow();
    layout.addWidget(mCheckBox);
    layout.addWidget(mChannelTextField);
    layout.addStretch();
    // Only clicked is watched: setChecked in updateUI does not emit it, so a redraw never reports
    // a change.
    connect(mCheckBox, &QCheckBox::clicked, this, [this] { checkBoxChanged(); });
}

// A new row takes over only the listener; its channel and bitmap come later from
// setupWithChannelNumber.
std::unique_ptr<QFAudioPluginUIChannelView> QFInvertAudioPluginUIChannelView::makeChannelView() const
{
    return std::make_unique<QFInvertAudioPluginUIChannelView>(getListener());
}

void QFInvertAudioPluginUIChannelView::setupWithChannelNumber(UInt16 channelNumber, UInt64& channelBitmap)
{
    // Channel 1 is bit 0, so channel 3 gives 1 << 2 = 4. The one is 64 bits wide because channels
    // past 32 would not fit an int's shift.
    mChannelMask = UInt64(1) << (channelNumber - 1);
    mChannelBitmapPtr = &channelBitmap;
    mChannelTextField->setText(QString::number(channelNumber));
    // Each row's box apart, for scripts: "checkBox1" for channel 1.
    mCheckBox->setObjectName(QStringLiteral("checkBox%1").arg(channelNumber));
}

void QFInvertAudioPluginUIChannelView::updateUI()
{
    mCheckBox->setChecked((*mChannelBitmapPtr & mChannelMask) != 0);
}

// The prototype stores nothing.
void QFInvertAudioPluginUIChannelView::checkBoxChanged()
{
    if (mChannelBitmapPtr == nullptr)
        return;
    // Only this row's bit changes: with bitmap 5, clearing channel 3 (mask 4) leaves 1.
    if (mCheckBox->isChecked())
        *mChannelBitmapPtr |= mChannelMask;
    else
        *mChannelBitmapPtr &= ~mChannelMask;
    settingChanged();
}

QFInvertAudioPluginUIViewController::QFInvertAudioPluginUIViewController()
{
    // This call comes first, since the two mode buttons hidden below are taken from these
    // controls.
    addChannelModeControls(nullptr, kUnit);
    getAllChannelsRadioButton()->hide();
    getChannelIndependentRadioButton()->hide();
    setChannelViewPrototype(std::make_unique<QFInvertAudioPluginUIChannelView>(this));
}

SError QFInvertAudioPluginUIViewController::setupWithPlugin(CQFInvertAudioPlugin& plugin, SPluginUIInfo& info)
{
    mPlugin = &plugin;
    readPluginSettings();
    setupWithIndependentChannelCount(mPluginSettings.mChannelCount);
    placeViewInContainer(*static_cast<PluginContainerView*>(info.mContainerView));
    return kNoError;
}

void QFInvertAudioPluginUIViewController::pluginSettingsDidUpdate()
{
    readPluginSettings();
    matchChannelViewCount(mPluginSettings.mChannelCount);
}

void QFInvertAudioPluginUIViewController::qfAudioPluginUIChannelViewSettingChanged(QFAudioPluginUIChannelView&)
{
    // The row has already written its bit into this copy, so there is nothing to collect.
    mPlugin->setSettings(mPluginSettings);
}

// A new row's channel is counted at once; the plug-in sees the count with the next check box.
void QFInvertAudioPluginUIViewController::channelViewCreated(QFAudioPluginUIChannelView& channelView,
                                                            UInt64 channelIndex)
{
    auto channelNumber = static_cast<UInt16>(channelIndex + 1);
    // The count only rises: index 2 with a count of 2 makes it 3, while index 0 leaves it at 2.
    if (mPluginSettings.mChannelCount < channelNumber)
        mPluginSettings.mChannelCount = channelNumber;
    static_cast<QFInvertAudioPluginUIChannelView&>(channelView)
            .setupWithChannelNumber(channelNumber, mPluginSettings.mChannelBitmap);
}

void QFInvertAudioPluginUIViewController::readPluginSettings()
{
    // Assigned into the same member, so the bitmap keeps its address and the pointers held by
    // existing rows stay valid.
    mPluginSettings = CQFInvertAudioPluginSettings(mPlugin->getSettings());
}
