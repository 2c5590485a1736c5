// Runs the smart-set editor for one set, application-modal: true exactly when the user pressed OK (even with
// nothing changed), and then the set holds the edited name and criteria; Cancel leaves it as it was.

#pragma once

class CMediaAssetSet;
class SmartSetSettingsWindow;

class SmartSetSettingsWindowController {
public:
    static constexpr int kCodeOK = 1;
    static constexpr int kCodeCancel = 0;

    static bool runModalWithMediaAssetSetAndReturnIfModified(CMediaAssetSet* set);

    SmartSetSettingsWindowController();
    ~SmartSetSettingsWindowController();
    SmartSetSettingsWindowController(const SmartSetSettingsWindowController&) = delete;
    SmartSetSettingsWindowController& operator=(const SmartSetSettingsWindowController&) = delete;

    SmartSetSettingsWindow& getWindow() const { return *mWindow; }
    bool runModal(CMediaAssetSet* set);
    void ok();
    void cancel();

private:
    SmartSetSettingsWindow* mWindow;
};
