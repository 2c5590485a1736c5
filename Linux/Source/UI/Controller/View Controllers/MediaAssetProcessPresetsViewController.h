// The preset pop-up of the processing settings: "no preset" first, then every preset whose output format can be
// written here, in the preset list's order. It shows the first preset equal to the edited settings (or "no preset"),
// and choosing one copies it into the settings and tells the listener, so that the hosting pane shows them again.
// Main thread.

#pragma once

#include <QObject>

class CMediaAssetProcessSettings;
class MediaAssetProcessPresetsViewController;
class PopUpButton;
class QAction;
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
    MediaAssetProcessPresetsViewControllerListener* listener() const { return mListener; }
    void setListener(MediaAssetProcessPresetsViewControllerListener* listener) { mListener = listener; }

    // Rebinds to the settings, refills and selects.
    void setup(CMediaAssetProcessSettings* settings);
    void reloadPresetPopUpButton();
    void updatePresetPopUpButtonSelection();
    // The item's preset into the settings; "no preset" does nothing.
    void mainSelectPreset(QAction* item);

private:
    PopUpButton* mPresetPopUpButton;
    CMediaAssetProcessSettings* mSettings = nullptr;
    MediaAssetProcessPresetsViewControllerListener* mListener = nullptr;
};
