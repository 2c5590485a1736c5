// What a channel row tells its view controller: the row stored a new value in the controller's settings copy.

#pragma once

class QFAudioPluginUIChannelView;

class QFAudioPluginUIChannelViewListener {
public:
    virtual void qfAudioPluginUIChannelViewSettingChanged(QFAudioPluginUIChannelView& channelView) = 0;

protected:
    ~QFAudioPluginUIChannelViewListener() = default;
};
