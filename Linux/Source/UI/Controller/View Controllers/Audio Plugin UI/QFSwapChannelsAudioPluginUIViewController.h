// The swap-channels plug-in's interface: two pop-up menus of the channels the settings offer, which never show
// the same channel (choosing in one the channel of the other moves the other to the first or the second
// channel), and a button that offers one channel more. An index past the channels selects nothing. Every change
// hands the whole settings copy to the plug-in. Main thread only.

#pragma once

#include "QFPluginUIViewController.h"

#include "CQFSwapChannelsAudioPlugin.h"

class PopUpButton;
class QPushButton;
struct SPluginUIInfo;

class QFSwapChannelsAudioPluginUIViewController : public QFPluginUIViewController {
public:
    static constexpr const char* kNibName = "QFSwapChannelsAudioPluginUI";

    QFSwapChannelsAudioPluginUIViewController();

    SError setupWithPlugin(CQFSwapChannelsAudioPlugin& plugin, SPluginUIInfo& info);
    void pluginSettingsDidUpdate();
    void updateUI();
    CQFSwapChannelsAudioPlugin& plugin() const { return *mPlugin; }

    // The controls' actions.
    void firstChannelChanged();
    void secondChannelChanged();
    void addChannel();

    const CQFSwapChannelsAudioPluginSettings& getPluginSettings() const { return mPluginSettings; }
    PopUpButton* getFirstChannelPopUpButton() const { return mFirstChannelPopUpButton; }
    PopUpButton* getSecondChannelPopUpButton() const { return mSecondChannelPopUpButton; }
    QPushButton* getAddChannelButton() const { return mAddChannelButton; }

private:
    void buildView();
    // The channel chosen in the menu; the other one moves off it when they meet.
    void channelChanged(const PopUpButton& button, UInt16& chosen, UInt16& other);
    void handSettingsToPlugin();

    CQFSwapChannelsAudioPlugin* mPlugin = nullptr;
    CQFSwapChannelsAudioPluginSettings mPluginSettings;
    // Kept as every interface keeps it; channels have no times.
    UInt32 mTimeInfoFlags = 0;
    PopUpButton* mFirstChannelPopUpButton = nullptr;
    PopUpButton* mSecondChannelPopUpButton = nullptr;
    QPushButton* mAddChannelButton = nullptr;
};
