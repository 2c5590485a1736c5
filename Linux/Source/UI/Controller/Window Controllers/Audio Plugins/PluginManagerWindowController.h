// The plug-in manager: an application-modal window listing every usable plug-in of every family with an
// "enabled" check box, each change written to the registry and saved at once; OK closes it. Main thread only.

#pragma once

class QFAudioPluginsOutlineView;
class QFWindow;
class QString;

class PluginManagerWindowController {
public:
    static constexpr const char* kStringsTable = "PluginManagerWindow";
    static constexpr const char* kWindowNibName = "PluginManagerWindow";

    // Shows the window of that name until OK (or the close box) ends its modal run, then closes it.
    static void showPluginManagerWindowControllerWithWindowNibName(const QString& nibName);

    // The window is built at once, centred, with its list in manager mode.
    explicit PluginManagerWindowController(const QString& nibName);
    ~PluginManagerWindowController();
    PluginManagerWindowController(const PluginManagerWindowController&) = delete;
    PluginManagerWindowController& operator=(const PluginManagerWindowController&) = delete;

    QFWindow& getWindow() const { return *mWindow; }
    QFAudioPluginsOutlineView& getAudioPluginsOutlineView() const { return *mAudioPluginsOutlineView; }

    void runModal();
    // Ends the modal run.
    void ok();

private:
    void buildWindow();

    QFWindow* mWindow;
    QFAudioPluginsOutlineView* mAudioPluginsOutlineView = nullptr;
};
