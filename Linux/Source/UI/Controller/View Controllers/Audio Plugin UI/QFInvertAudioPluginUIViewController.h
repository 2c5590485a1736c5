// The invert plug-in's interface: one check box per channel, each editing its channel's bit of the settings copy's
// bitmap, at most 10 rows added by hand. Adding a row raises the copy's channel count and hands nothing over; the
// next check box hands count and bitmap to the plug-in. It has no master value, so it offers no mode buttons. Bits
// past the channel count are kept as they are. Nib and strings unit "QFInvertAudioPluginUI". Main thread only.

#pragma once

#include "QFAudioPluginUIChannelView.h"
#include "QFAudioPluginUIChannelViewListener.h"
#include "QFAudioPluginViewController.h"

#include "CQFInvertAudioPlugin.h"
#include "SError.h"

class QCheckBox;
class QLabel;

class QFInvertAudioPluginUIChannelView : public QFAudioPluginUIChannelView {
public:
    explicit QFInvertAudioPluginUIChannelView(QFAudioPluginUIChannelViewListener* listener);

    std::unique_ptr<QFAudioPluginUIChannelView> makeChannelView() const override;
    // Channel numbers count from 1 (to 64); the bitmap outlives the row's use of it.
    void setupWithChannelNumber(UInt16 channelNumber, UInt64& channelBitmap);
    void updateUI() override;

    QCheckBox& getCheckBox() const { return *mCheckBox; }
    QLabel& getChannelTextField() const { return *mChannelTextField; }

private:
    void checkBoxChanged();

    UInt64 mChannelMask = 0;
    UInt64* mChannelBitmapPtr = nullptr;
    QCheckBox* mCheckBox;
    QLabel* mChannelTextField;
};

class QFInvertAudioPluginUIViewController : public QFAudioPluginViewController,
                                            public QFAudioPluginUIChannelViewListener {
public:
    static constexpr UInt64 kMaxChannelsAllowed = 10;

    QFInvertAudioPluginUIViewController();

    SError setupWithPlugin(CQFInvertAudioPlugin& plugin, SPluginUIInfo& info);
    // The copy is read again and the rows follow its channel count (up to 10), redrawn.
    void pluginSettingsDidUpdate();
    CQFInvertAudioPlugin& plugin() const { return *mPlugin; }

    const CQFInvertAudioPluginSettings& getPluginSettings() const { return mPluginSettings; }

    void qfAudioPluginUIChannelViewSettingChanged(QFAudioPluginUIChannelView& channelView) override;

protected:
    UInt64 maxChannelsAllowed() const override { return kMaxChannelsAllowed; }
    void channelViewCreated(QFAudioPluginUIChannelView& channelView, UInt64 channelIndex) override;

private:
    void readPluginSettings();

    CQFInvertAudioPlugin* mPlugin = nullptr;
    CQFInvertAudioPluginSettings mPluginSettings;
};
