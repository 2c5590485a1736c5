// The preset pop-up of the processing settings: "no preset" first, then every preset whose output format can be
// written here, in the preset list's order. It shows the first preset equal to the edited settings (or "no preset"),
// and choosing one copies it into the settings and tells the listener, so that the hosting pane shows them again.
// Its action menu, validated each time it opens, saves the settings as a new preset (named in a sheet) or over an
// existing one (after an alert), opens the sheet that renames and removes presets, and makes a droplet of the
// settings. Main thread.

#pragma once

#include "BasicTypes.h"

#include <QObject>

#include <vector>

class CMediaAssetProcessSettings;
class MediaAssetProcessPresetsViewController;
class PopUpButton;
class QAction;
class QMenu;
class QPushButton;
class QWidget;

class MediaAssetProcessPresetsViewControllerListener {
public:
    virtual ~MediaAssetProcessPresetsViewControllerListener() = default;

    // The settings now hold the chosen preset's.
    virtual void mediaAssetProcessPresetsViewControllerPresetChosen(MediaAssetProcessPresetsViewController& controller) = 0;
};

class MediaAssetProcessPresetsViewController : public QObject {
public:
    explicit MediaAssetProcessPresetsViewController(QWidget* parent = nullptr);
    ~MediaAssetProcessPresetsViewController() override;

    PopUpButton* getPresetPopUpButton() const { return mPresetPopUpButton; }
    QPushButton* getPresetActionPopUpButton() const { return mMainPresetActionPopUpButton; }
    QMenu* getPresetActionMenu() const { return mPresetActionMenu; }
    QAction* getCreatePresetMenuItem() const { return mCreatePresetMenuItem; }
    QAction* getUpdatePresetMenuItem() const { return mUpdatePresetMenuItem; }
    QMenu* getUpdatePresetMenu() const { return mUpdatePresetMenu; }
    QAction* getManagePresetsMenuItem() const { return mManagePresetsMenuItem; }
    QAction* getCreateDropletMenuItem() const { return mCreateDropletMenuItem; }
    MediaAssetProcessPresetsViewControllerListener* listener() const { return mListener; }
    void setListener(MediaAssetProcessPresetsViewControllerListener* listener) { mListener = listener; }

    // Rebinds to the settings, refills and selects.
    void setup(CMediaAssetProcessSettings* settings);
    void reloadPresetPopUpButton();
    void updatePresetPopUpButtonSelection();
    // The item's preset into the settings; "no preset" does nothing.
    void mainSelectPreset(QAction* item);
    // Enables the action menu's items by the pop-up's selection and refills the update submenu.
    void menuNeedsUpdate();
    // Asks for a name in a sheet on the pop-up's window; OK appends a preset of the settings.
    void mainCreatePreset();
    // Asks before the preset's settings become the edited ones.
    void mainUpdatePreset(UInt32 presetIndex);
    // The rename and remove sheet on the pop-up's window; when it ends the pop-up is refilled and reselected.
    void mainManagePresets();
    // Asks where to save a droplet of the settings and writes it there.
    void mainCreateDroplet();

private:
    void presetsDidChange();

    PopUpButton* mPresetPopUpButton;
    QPushButton* mMainPresetActionPopUpButton;
    QMenu* mPresetActionMenu;
    QAction* mCreatePresetMenuItem;
    QAction* mUpdatePresetMenuItem;
    QMenu* mUpdatePresetMenu;
    QAction* mManagePresetsMenuItem;
    QAction* mCreateDropletMenuItem;
    // The pop-up's item of each preset index at the last fill, or null for a preset left out.
    std::vector<QAction*> mPresetItems;
    CMediaAssetProcessSettings* mSettings = nullptr;
    MediaAssetProcessPresetsViewControllerListener* mListener = nullptr;
};
