// Who hears how the plug-in settings window ended in its sheet use: after OK the plug-in keeps the settings, after
// Cancel it has its old ones back. The user data is the one the window was set up with.

#pragma once

class AudioPluginSettingsWindowController;

class AudioPluginSettingsWindowControllerListener {
public:
    virtual ~AudioPluginSettingsWindowControllerListener() = default;

    virtual void audioPluginSettingsWindowControllerPluginSettingsDidComplete(
            AudioPluginSettingsWindowController& controller, void* userData) = 0;
    virtual void audioPluginSettingsWindowControllerPluginSettingsDidCancel(
            AudioPluginSettingsWindowController& controller, void* userData) = 0;
};
