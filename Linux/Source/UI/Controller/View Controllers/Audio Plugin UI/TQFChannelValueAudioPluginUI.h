// The shape the gain and DC-offset interfaces share: a master value that applies to all channels while the
// all-channels mode is on, and one row per channel value otherwise, at most 10 rows added by hand. Every control
// edits the interface's copy of the settings, which then goes to the plug-in whole; nothing comes back for the
// interface's own changes. A kind gives its plug-in, settings, strings unit and value format through TTraits:
//
//     TPlugin, TSettings, TChannelInfo, kUnit, kAddedChannelValue,
//     static bool& useMaster(TSettings&), static Float32& value(TChannelInfo&),
//     static const SQFChannelValueFormat& format()
//
// A row holds its channel's index, not its value: new settings rebuild the copy's channel list, and a row looks
// its value up in the copy each time it shows or stores it. Main thread only.

#pragma once

#include "QFAudioPluginUIChannelView.h"
#include "QFAudioPluginUIChannelViewListener.h"
#include "QFAudioPluginViewController.h"
#include "QFChannelValueControls.h"
#include "QFPluginUIControls.h"

#include "PluginContainerView.h"
#include "SError.h"
#include "SPluginUIInfo.h"
#include "WidgetNames.h"

#include <QBoxLayout>
#include <QLabel>

template <typename TTraits> class TQFChannelValueAudioPluginUIChannelView : public QFAudioPluginUIChannelView {
public:
    using TSettings = typename TTraits::TSettings;

    explicit TQFChannelValueAudioPluginUIChannelView(QFAudioPluginUIChannelViewListener* listener);

    std::unique_ptr<QFAudioPluginUIChannelView> makeChannelView() const override;
    // Channel numbers count from 1; the settings copy outlives the row's use of it.
    void setupWithChannelNumber(UInt64 channelNumber, TSettings& settings);
    void updateUI() override;

    QLabel& getChannelNumberTextField() const { return *mChannelNumberTextField; }

private:
    Float32& getChannelValue() const;
    void valueChosen(Float32 value);

    TSettings* mSettings = nullptr;
    UInt64 mChannelIndex = 0;
    QLabel* mChannelNumberTextField;
    QFChannelValueControls* mControls;
};

template <typename TTraits>
class TQFChannelValueAudioPluginUIViewController : public QFAudioPluginViewController,
                                                   public QFAudioPluginUIChannelViewListener {
public:
    using TPlugin = typename TTraits::TPlugin;
    using TSettings = typename TTraits::TSettings;
    using TChannelView = TQFChannelValueAudioPluginUIChannelView<TTraits>;

    static constexpr UInt64 kMaxChannelsAllowed = 10;

    TQFChannelValueAudioPluginUIViewController();

    SError setupWithPlugin(TPlugin& plugin, SPluginUIInfo& info);
    // The copy is read again; the rows follow its channel values (up to 10) and the mode its master flag.
    void pluginSettingsDidUpdate();
    TPlugin& plugin() const { return *mPlugin; }
    void updateUI() override;

    const TSettings& getPluginSettings() const { return mPluginSettings; }
    QFChannelValueControls& getAllChannelsControls() const { return *mAllChannelsControls; }

    void qfAudioPluginUIChannelViewSettingChanged(QFAudioPluginUIChannelView& channelView) override;

protected:
    void settingsChanged() override;
    UInt64 maxChannelsAllowed() const override { return kMaxChannelsAllowed; }
    void channelViewCreated(QFAudioPluginUIChannelView& channelView, UInt64 channelIndex) override;

private:
    void readPluginSettings();
    void handSettingsToPlugin();
    void allChannelsValueChosen(Float32 value);

    TPlugin* mPlugin = nullptr;
    TSettings mPluginSettings;
    QFChannelValueControls* mAllChannelsControls;
};

namespace QFChannelValueAudioPluginUILayout {

constexpr int kChannelNumberWidth = 24;

} // namespace QFChannelValueAudioPluginUILayout

template <typename TTraits>
TQFChannelValueAudioPluginUIChannelView<TTraits>::TQFChannelValueAudioPluginUIChannelView(
        QFAudioPluginUIChannelViewListener* listener) :
    QFAudioPluginUIChannelView(listener),
    mChannelNumberTextField(WidgetNames::named(new QLabel(this), "channelNumberTextField")),
    mControls(new QFChannelValueControls(TTraits::format(), TTraits::kUnit, false, this))
{
    QHBoxLayout& layout = layOutRow();
    layout.addWidget(WidgetNames::named(
            new QLabel(QFPluginUIControls::getLocalizedString(TTraits::kUnit, "channelTitle"), this),
            "channelTitleTextField"));
    mChannelNumberTextField->setFixedWidth(QFChannelValueAudioPluginUILayout::kChannelNumberWidth);
    layout.addWidget(mChannelNumberTextField);
    layout.addWidget(mControls);
    mControls->setAction(*this, [this](Float32 value) { valueChosen(value); });
}

template <typename TTraits>
std::unique_ptr<QFAudioPluginUIChannelView> TQFChannelValueAudioPluginUIChannelView<TTraits>::makeChannelView() const
{
    return std::make_unique<TQFChannelValueAudioPluginUIChannelView>(getListener());
}

template <typename TTraits>
void TQFChannelValueAudioPluginUIChannelView<TTraits>::setupWithChannelNumber(UInt64 channelNumber,
                                                                             TSettings& settings)
{
    mSettings = &settings;
    mChannelIndex = channelNumber - 1;
    mChannelNumberTextField->setText(QString::number(channelNumber));
}

template <typename TTraits> void TQFChannelValueAudioPluginUIChannelView<TTraits>::updateUI()
{
    mControls->showValue(getChannelValue());
}

template <typename TTraits> Float32& TQFChannelValueAudioPluginUIChannelView<TTraits>::getChannelValue() const
{
    return TTraits::value(*mSettings->mChannelInfos[static_cast<UInt32>(mChannelIndex)]);
}

// The prototype, and a row whose controller is gone, store nothing.
template <typename TTraits> void TQFChannelValueAudioPluginUIChannelView<TTraits>::valueChosen(Float32 value)
{
    if ((getListener() == nullptr) || (mSettings == nullptr))
        return;
    getChannelValue() = value;
    settingChanged();
}

template <typename TTraits>
TQFChannelValueAudioPluginUIViewController<TTraits>::TQFChannelValueAudioPluginUIViewController() :
    mAllChannelsControls(new QFChannelValueControls(TTraits::format(), TTraits::kUnit, true, &getView()))
{
    addChannelModeControls(mAllChannelsControls, TTraits::kUnit);
    mAllChannelsControls->setAction(*this, [this](Float32 value) { allChannelsValueChosen(value); });
    setChannelViewPrototype(std::make_unique<TChannelView>(this));
}

template <typename TTraits>
SError TQFChannelValueAudioPluginUIViewController<TTraits>::setupWithPlugin(TPlugin& plugin, SPluginUIInfo& info)
{
    mPlugin = &plugin;
    readPluginSettings();
    setupWithIndependentChannelCount(mPluginSettings.mChannelInfos.getCount());
    placeViewInContainer(*static_cast<PluginContainerView*>(info.mContainerView));
    return kNoError;
}

template <typename TTraits> void TQFChannelValueAudioPluginUIViewController<TTraits>::pluginSettingsDidUpdate()
{
    readPluginSettings();
    matchChannelViewCount(mPluginSettings.mChannelInfos.getCount());
}

template <typename TTraits> void TQFChannelValueAudioPluginUIViewController<TTraits>::updateUI()
{
    mAllChannelsControls->setEnabled(isAllChannelsSelected());
    mAllChannelsControls->showValue(TTraits::value(mPluginSettings.mMasterInfo));
    QFAudioPluginViewController::updateUI();
}

template <typename TTraits>
void TQFChannelValueAudioPluginUIViewController<TTraits>::qfAudioPluginUIChannelViewSettingChanged(
        QFAudioPluginUIChannelView&)
{
    handSettingsToPlugin();
}

template <typename TTraits> void TQFChannelValueAudioPluginUIViewController<TTraits>::settingsChanged()
{
    TTraits::useMaster(mPluginSettings) = isAllChannelsSelected();
    handSettingsToPlugin();
}

// Adding a row hands nothing over: its new value reaches the plug-in with the next change.
template <typename TTraits>
void TQFChannelValueAudioPluginUIViewController<TTraits>::channelViewCreated(QFAudioPluginUIChannelView& channelView,
                                                                            UInt64 channelIndex)
{
    while (mPluginSettings.mChannelInfos.getCount() < channelIndex + 1) {
        auto* channelInfo = new typename TTraits::TChannelInfo;
        TTraits::value(*channelInfo) = TTraits::kAddedChannelValue;
        mPluginSettings.mChannelInfos.add(channelInfo);
    }
    static_cast<TChannelView&>(channelView).setupWithChannelNumber(channelIndex + 1, mPluginSettings);
}

// The mode follows the copy's master flag, so that a radio button never shows what the plug-in does not do.
template <typename TTraits> void TQFChannelValueAudioPluginUIViewController<TTraits>::readPluginSettings()
{
    mPluginSettings = TSettings(mPlugin->getSettings());
    setAllChannelsSelected(TTraits::useMaster(mPluginSettings));
}

template <typename TTraits> void TQFChannelValueAudioPluginUIViewController<TTraits>::handSettingsToPlugin()
{
    mPlugin->setSettings(mPluginSettings);
}

template <typename TTraits>
void TQFChannelValueAudioPluginUIViewController<TTraits>::allChannelsValueChosen(Float32 value)
{
    TTraits::value(mPluginSettings.mMasterInfo) = value;
    handSettingsToPlugin();
    updateUI();
}
