// The spot commands and the spotter's preferences: one menu of actions (each named by its action) that the owning
// windows insert in their menus, enabled from the assets, the edited file or the selection the owner reported
// last and from the workstations found (a workstation is there when its desktop entry is), each checked item
// marking the stored preference. A spot command asks the delegate to start the job; the S key spots the asset
// list to Logic, else to Pro Tools (multiple mono tracks with Option). Main thread only.

#pragma once

#include "CMediaAssetArray.h"
#include "CTimeInfo.h"
#include "MenuValidator.h"

#include <memory>

class CEditMediaFile;
class QMenu;
class QWidget;
class RegionSpotterUIControllerDelegate;
struct SKeyEvent;
struct SRegionSpotterCommand;

class RegionSpotterUIController : public MenuValidator {
public:
    // The window on which the storage-folder panel shows (not owned).
    explicit RegionSpotterUIController(QWidget* window = nullptr);
    ~RegionSpotterUIController() override;
    RegionSpotterUIController(const RegionSpotterUIController&) = delete;
    RegionSpotterUIController& operator=(const RegionSpotterUIController&) = delete;

    void setMediaAssets(const CMediaAssetArray& mediaAssets);
    // Not owned; null outside the editor.
    void setEditMediaFile(CEditMediaFile* editMediaFile) { mEditMediaFile = editMediaFile; }
    void setEditMediaFileSelectionDuration(const CTimeInfo& duration, UInt16 channelCount);

    RegionSpotterUIControllerDelegate* delegate() const { return mDelegate; }
    // Not owned.
    void setDelegate(RegionSpotterUIControllerDelegate* delegate) { mDelegate = delegate; }

    // Validated before each showing; the owner inserts it and keeps it no longer than the controller.
    QMenu& getMenu() const { return *mMenu; }
    // YES for S in any case and with any modifiers, also when no workstation is there to spot to.
    bool didHandleKeyDown(const SKeyEvent& event);
    // Enables (and checks) an action of the menu by its name; may change the title of the will-not-copy item.
    bool validateMenuItem(QAction& item) override;
    // Runs the action of that name, as its menu item would.
    void perform(const char* action);

private:
    bool isEnabled(const SRegionSpotterCommand& command) const;
    bool isMarked(const SRegionSpotterCommand& command) const;
    void changeFileStorageFolder();

    CMediaAssetArray mMediaAssets;
    CEditMediaFile* mEditMediaFile = nullptr;
    CTimeInfo mEditMediaFileSelectionDuration;
    UInt16 mEditMediaFileSelectionChannelCount = 0;
    RegionSpotterUIControllerDelegate* mDelegate = nullptr;
    QWidget* mWindow;
    std::unique_ptr<QMenu> mMenu;
};
